#pragma once

#include "app/screen.h"

#include <QRadioButton>
#include <QStringList>

#include <array>

class QPlainTextEdit;

namespace quiz {

// An answer button: a single click only marks it, a double-click answers.
class AnswerButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The test screen Panel3: the question in Memo1 and the five answers
// RadioButton1 to RadioButton5 on Panel5.
class TestScreen : public app::Screen {
    Q_OBJECT
public:
    explicit TestScreen(QWidget* parent);

    void showQuestion(const QString& question, const QStringList& answers);
    // Memo1 takes the screen's colour once a test has started.
    void colourMemoAsScreen();

    QString question() const;
    QString answer(int k) const;
    AnswerButton* answerButton(int k) const { return answers_[static_cast<std::size_t>(k - 1)]; }

private:
    QPlainTextEdit* Memo1;
    std::array<AnswerButton*, 5> answers_{};
};

} // namespace quiz
