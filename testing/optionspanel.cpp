/*
 * Builds the panel of test options from fixed-position children, two check boxes and three spin
 * boxes, each with a caption in Kazakh and Russian, and moves a TestOptions in and out of them.
 * options() reads the widgets in the order of TestOptions' fields and setOptions writes the same
 * fields back. Spin boxes start at 0, so the panel never yields a negative option.
 */
#include "testing/optionspanel.h"

#include "widgets/ui.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

namespace quiz {

using namespace widgets::ui;

namespace {

// The box is owned by parent through Qt's parent chain; its text is white and its place fixed.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, const QRect& box,
                    const QFont& font) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setFont(font);
    setTextColour(c, kWhite);
    c->setGeometry(box);
    return c;
}

// The range starts at 0, matching options where 0 means all, none or no limit.
QSpinBox* spinBox(QWidget* parent, const char* name, int maximum, const QRect& box,
                  const QFont& font) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setFont(font);
    s->setRange(0, maximum);
    s->setGeometry(box);
    return s;
}

} // namespace

OptionsPanel::OptionsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OptionsPanel"));
    // The height is kHeight so the window can place the panel by it.
    resize(611, kHeight);
    const QFont text = fontOf(kSansSerif, 14);
    ShuffleQuestions = checkBox(this, "ShuffleQuestions",
                                QStringLiteral("Сұрақтарды араластыру / Перемешивать вопросы"),
                                QRect(24, 4, 561, 24), text);
    ShuffleAnswers = checkBox(this, "ShuffleAnswers",
                              QStringLiteral("Жауаптарды араластыру / Перемешивать ответы"),
                              QRect(24, 32, 561, 24), text);
    // Each caption stands level with its spin box.
    label(this, "DrawCountLabel", QStringLiteral("Сұрақ саны / Вопросов в попытке"),
          QRect(24, 62, 300, 26), text, kWhite)
        ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Four digits at most for the number of questions drawn.
    DrawCount = spinBox(this, "DrawCount", 9999, QRect(330, 62, 80, 26), text);
    DrawCount->setToolTip(QStringLiteral("0 — барлығы / все"));
    label(this, "TimeLimitLabel", QStringLiteral("Уақыт, мин / Время, мин"), QRect(24, 92, 300, 24),
          text, kWhite);
    TimeLimit = spinBox(this, "TimeLimit", 999, QRect(330, 90, 80, 26), text);
    TimeLimit->setToolTip(QStringLiteral("0 — шектеусіз / без ограничения"));
    label(this, "AttemptLimitLabel", QStringLiteral("Талпыныс саны / Число попыток"),
          QRect(24, 122, 300, 24), text, kWhite);
    AttemptLimit = spinBox(this, "AttemptLimit", 99, QRect(330, 120, 80, 26), text);
    AttemptLimit->setToolTip(QStringLiteral("0 — шектеусіз / без ограничения"));
}

TestOptions OptionsPanel::options() const {
    // The braces follow the order of TestOptions' fields; moving a field would mix the values up.
    return {ShuffleQuestions->isChecked(), ShuffleAnswers->isChecked(), DrawCount->value(),
            TimeLimit->value(), AttemptLimit->value()};
}

} // namespace quiz

namespace quiz {

void OptionsPanel::setOptions(const TestOptions& o) {
    ShuffleQuestions->setChecked(o.shuffleQuestions);
    ShuffleAnswers->setChecked(o.shuffleAnswers);
    // QSpinBox clamps a value out of its range, so a stored draw above 9999 shows as 9999.
    DrawCount->setValue(o.draw);
    TimeLimit->setValue(o.minutes);
    AttemptLimit->setValue(o.attempts);
}

} // namespace quiz
