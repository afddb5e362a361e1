#include "testing/testscreen.h"

#include "app/ui.h"

#include <QPlainTextEdit>

namespace quiz {

using namespace app::ui;

void AnswerButton::mouseDoubleClickEvent(QMouseEvent* event) {
    QRadioButton::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

TestScreen::TestScreen(QWidget* parent)
    : Screen("Panel3", kSkyBlue, QRect(0, 0, 921, 737), parent) {
    setFont(fontOf(kTimes, 12, false));
    const QFont text = fontOf(kTimes, 13);

    label(this, "Label39", QStringLiteral("Выделение ответа двойным нажатием клавиш мыши!!!"), 344,
          8, text);
    label(this, "Label34", QStringLiteral("Вопрос:"), 16, 16, text);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(text);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setGeometry(32, 32, 849, 137);
    QPalette white = Memo1->palette();
    white.setColor(QPalette::Base, QColor::fromRgb(kWhite));
    Memo1->setPalette(white);

    auto* Panel5 = new QFrame(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel5->setFont(fontOf(kSansSerif, 19));
    setBackground(Panel5, kSilver);
    Panel5->setGeometry(16, 176, 860, 540);

    const QFont answerFont = fontOf(kTimes, 16);
    static constexpr const char* kLetters[] = {"Label44", "Label45", "Label46", "Label47",
                                               "Label48"};
    static constexpr const char* kButtons[] = {"RadioButton1", "RadioButton2", "RadioButton3",
                                               "RadioButton4", "RadioButton5"};
    static constexpr int kLabelTops[] = {32, 72, 120, 176, 224};
    static constexpr int kButtonTops[] = {34, 80, 126, 180, 226};
    for (int i = 0; i < 5; ++i) {
        label(Panel5, kLetters[i], QString(QChar(u'A' + i)), 32, kLabelTops[i], answerFont);
        auto* b = new AnswerButton(Panel5);
        b->setObjectName(QString::fromLatin1(kButtons[i]));
        b->setFont(answerFont);
        b->setGeometry(50, kButtonTops[i], 800, 17);
        answers_[static_cast<std::size_t>(i)] = b;
    }
    // The common answer handler's button: never visible.
    auto* b6 = new AnswerButton(Panel5);
    b6->setObjectName(QStringLiteral("RadioButton6"));
    b6->hide();
}

void TestScreen::showQuestion(const QString& question, const QStringList& answers) {
    Memo1->setPlainText(question);
    for (int k = 0; k < 5; ++k)
        answers_[static_cast<std::size_t>(k)]->setText(answers.value(k));
}

void TestScreen::colourMemoAsScreen() {
    QPalette p = Memo1->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Window));
    Memo1->setPalette(p);
}

QString TestScreen::question() const {
    return Memo1->toPlainText();
}

QString TestScreen::answer(int k) const {
    return answerButton(k)->text();
}

} // namespace quiz
