/*
 * Builds the sign-in panel, with a user-name field, a password field and three buttons for
 * sign-in, registration and deletion. Each button only emits a signal for the owner to act on. The
 * owner reads userName() and password() when handling a signal. Keyboard focus is limited to
 * switching between the two fields.
 */
#include "accounts/signinscreen.h"

#include "widgets/ui.h"

#include <QLineEdit>
#include <QToolButton>

namespace accounts {

using namespace widgets::ui;

SignInScreen::SignInScreen(QWidget* parent)
    : Screen("Panel4", kScrollBarGrey, QRect(0, 0, 921, 737), parent) {
    const QFont caption = fontOf(kGeorgia, 19, true, true);
    const QFont typed = fontOf(kSansSerif, 16);
    const QFont button = fontOf(kTimes, 21);

    label(this, "Label37", QStringLiteral("Авторизация:"), 200, 16, fontOf(kTimes, 32), kBlue);
    label(this, "Label1", QStringLiteral("Қолданушы"), 27, 63, caption);
    Edit2 = storedTextEdit(edit(this, "Edit2", QRect(195, 59, 342, 28), typed));
    label(this, "Label2", QStringLiteral("Пароль:"), 27, 107, caption);
    MaskEdit1 = storedTextEdit(edit(this, "MaskEdit1", QRect(195, 109, 342, 28), typed, true));
    label(this, "Label38", QStringLiteral("Егер сіз тіркелген болсаңыз, басыңыз:"), 24, 176,
          caption);
    auto* signIn = speedButton(this, "SpeedButton3", QStringLiteral("Әрі қарай>>"),
                               QRect(491, 165, 286, 60), button, kRed, image("next.png"), false);
    auto* add = speedButton(this, "SpeedButton1", QStringLiteral("Жаңа қолданушы"),
                            QRect(203, 240, 294, 65), button, kBlack, image("user-add.png"), false);
    auto* remove =
        speedButton(this, "SpeedButton2", QStringLiteral("Қолданушыны жою"),
                    QRect(200, 320, 297, 65), button, kBlack, image("user-delete.png"), false);
    // With this order set, the override below can treat the two fields as a closed pair.
    setTabOrder(Edit2, MaskEdit1);

    // A click only emits; the owner reads the fields and does the work.
    connect(signIn, &QToolButton::clicked, this, &SignInScreen::signInClicked);
    connect(add, &QToolButton::clicked, this, &SignInScreen::registerClicked);
    connect(remove, &QToolButton::clicked, this, &SignInScreen::deleteClicked);
}

// Tab or Shift+Tab from either field always lands on the other one, so with two fields both keys
// alternate between them. Returning true tells Qt the move was handled, so focus never reaches the
// buttons from the keyboard. Anywhere else, the default handling applies.
bool SignInScreen::focusNextPrevChild(bool next) {
    if (Edit2->hasFocus()) {
        MaskEdit1->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    if (MaskEdit1->hasFocus()) {
        Edit2->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return Screen::focusNextPrevChild(next);
}

QString SignInScreen::userName() const {
    return Edit2->text();
}

QString SignInScreen::password() const {
    return MaskEdit1->text();
}

} // namespace accounts
