#pragma once

#include "testing/testfile.h"
#include "widgets/screen.h"

#include <QByteArray>
#include <QImage>
#include <QRadioButton>
#include <QStringList>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QValidator;

namespace quiz {

// An answer button: a single click only marks it, a double-click with the
// left button answers.
class AnswerButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;

    // Answers with this button as its double-click does.
    void answer() { emit doubleClicked(); }

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The test screen Panel3: the question in Memo1 and the five answers
// RadioButton1 to RadioButton5 on Panel5. The screen keeps the keyboard
// focus during a test: 1-5 or A-E mark an answer, Up and Down move the mark,
// Enter, Return or Space answer with the marked button. A question of
// several right answers shows check boxes CheckBox1 to CheckBox5 instead,
// the keys tick and untick them, and AnswerButton or Enter answers. A typed
// answer or a number is typed into AnswerEdit, which then holds the focus,
// and AnswerButton or Enter answers.
class TestScreen : public widgets::Screen {
    Q_OBJECT
public:
    explicit TestScreen(QWidget* parent);

    // Shows a question with no answer marked; its empty answers are not
    // shown, and the keys' hint names the places that are.
    void showQuestion(const QString& question, const QStringList& answers, bool several = false);
    // A question answered by typing: AnswerEdit, empty, and AnswerButton
    // instead of the answers; a number's edit takes digits, a sign and a
    // point or comma only.
    void showTypedQuestion(const QString& question, bool number);
    QLineEdit* answerEdit() const { return AnswerEdit; }
    // Memo1 takes the screen's colour once a test has started.
    void colourMemoAsScreen();

    QString question() const;
    QString answer(int k) const;
    AnswerButton* answerButton(int k) const { return answers_[static_cast<std::size_t>(k - 1)]; }
    // The marked answer, 1 to 5, or 0 when none is.
    int markedAnswer() const;
    QCheckBox* checkBox(int k) const { return boxes_[static_cast<std::size_t>(k - 1)]; }
    // The places ticked, as AnswerDigits gives them (A and C: 13); 0 for none.
    int tickedAnswers() const;
    // What AnswerButton answers with: the boxes ticked, or the text typed.
    GivenAnswer givenAnswer() const;

    // The countdown of a timed test, red within its last minute; hidden for
    // a test without a time limit.
    void showTimeLeft(const QString& text, bool lastMinute);
    void hideTimeLeft();

    // The question's picture (PNG, JPEG or SVG) in PictureLabel, beside the
    // question and above the answers, scaled to the room the screen has; an
    // empty path hides it. A file missing or unreadable shows a short note
    // with the name instead.
    void showPicture(const QString& path, const QString& name);
    QLabel* pictureLabel() const { return PictureLabel; }

signals:
    // AnswerButton, or Enter, answers a question of several right answers or
    // one answered by typing; an empty typed answer only once the student
    // has said so.
    void ticksAnswered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void mark(int k);
    // The next answer shown from answer from on, in that direction, or from.
    int nextShown(int from, int step) const;
    void clearMarks();
    void toggle(int k);
    void answerPushed();
    void showAnswerEdit(bool shown);
    bool several_ = false;
    bool typed_ = false;
    QLineEdit* AnswerEdit;
    QValidator* textValidator_;
    QValidator* numberValidator_;
    std::array<QCheckBox*, 5> boxes_{};
    QPushButton* answerPush_;

    QPlainTextEdit* Memo1;
    std::array<AnswerButton*, 5> answers_{};
    std::array<QLabel*, 5> letters_{};
    QLabel* KeyHintLabel;
    QLabel* TimeLabel;
    bool timeInRed_ = false;

    // Places the question, the picture and the answers for the room there is,
    // and draws the picture at its size there.
    void layOutPicture();
    QLabel* PictureLabel;
    QFrame* Panel5;
    QImage raster_;  // the picture read, when a raster one
    QByteArray svg_; // or its SVG text
};

} // namespace quiz
