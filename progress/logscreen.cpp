#include "progress/logscreen.h"

#include "widgets/ui.h"

#include <QPlainTextEdit>
#include <QToolButton>

namespace progress {

using namespace widgets::ui;

LogScreen::LogScreen(QWidget* parent)
    : Screen("Panel6", kButtonFace, QRect(1, 1, 920, 736), parent) {
    auto* back =
        speedButton(this, "SpeedButton5", QStringLiteral("<<Назад"), QRect(302, 404, 161, 22),
                    fontOf(kSansSerif, 11, false), kBlack, QString(), true);
    // The log ends above the back button, so that the button can be reached,
    // and scrolls when it is longer than the screen.
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo2->setGeometry(4, 2, 912, 398);

    connect(back, &QToolButton::clicked, this, &LogScreen::backClicked);
}

void LogScreen::setText(const QString& text) {
    Memo2->setPlainText(text);
}

QString LogScreen::text() const {
    return Memo2->toPlainText();
}

} // namespace progress
