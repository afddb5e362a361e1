#pragma once

#include "testing/options.h"

#include <QWidget>

class QCheckBox;
class QSpinBox;

namespace quiz {

// The options of the test being built, under the builder window's fields:
// ShuffleQuestions, ShuffleAnswers, DrawCount (0 for all), TimeLimit in
// minutes (0 for none) and AttemptLimit, the attempts a student may start
// (0 for no limit). Kept from one build to the next, as the fields are.
class OptionsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 158;

    explicit OptionsPanel(QWidget* parent);

    TestOptions options() const;
    void setOptions(const TestOptions& options);

private:
    QCheckBox* ShuffleQuestions;
    QCheckBox* ShuffleAnswers;
    QSpinBox* DrawCount;
    QSpinBox* TimeLimit;
    QSpinBox* AttemptLimit;
};

} // namespace quiz
