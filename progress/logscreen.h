#pragma once

#include "widgets/screen.h"

class QPlainTextEdit;

namespace progress {

// The results log screen Panel6: the log's lines in Memo2.
class LogScreen : public widgets::Screen {
    Q_OBJECT
public:
    explicit LogScreen(QWidget* parent);

    void setText(const QString& text);
    QString text() const;

signals:
    void backClicked();

private:
    QPlainTextEdit* Memo2;
};

} // namespace progress
