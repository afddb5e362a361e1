/*
 * Builds the administrator settings screen, with fields for the login, the password, a repeat of
 * the password and the report file name, plus Apply and Back buttons. The owner fills the fields
 * through fill and reads them back through the four accessors. The buttons only emit signals, and
 * the owner validates and saves.
 */
#include "accounts/settingsscreen.h"

#include "widgets/ui.h"

#include <QLineEdit>
#include <QToolButton>

namespace accounts {

using namespace widgets::ui;

SettingsScreen::SettingsScreen(QWidget* parent)
    : Screen("Panel7", kSkyBlue, QRect(1, 1, 920, 736), parent) {
    setFont(fontOf(kSansSerif, 13, false));
    const QFont text = fontOf(kSansSerif, 16);
    const QFont button = fontOf(kSansSerif, 19);

    label(this, "Label30", QStringLiteral("Введите логин администратора:"), 18, 22, text);
    Edit3 = storedTextEdit(edit(this, "Edit3", QRect(16, 50, 345, 28), text));
    label(this, "Label31", QStringLiteral("Введите пароль администратора"), 18, 88, text);
    Edit4 = storedTextEdit(edit(this, "Edit4", QRect(16, 116, 345, 28), text, true));
    label(this, "Label32", QStringLiteral("Введите пароль еще раз:"), 14, 152, text);
    Edit5 = storedTextEdit(edit(this, "Edit5", QRect(16, 180, 345, 28), text, true));
    label(this, "Label33", QStringLiteral("Укажите имя файл отчета"), 22, 220, text);
    Edit6 = storedTextEdit(edit(this, "Edit6", QRect(16, 246, 345, 28), text));
    // Design texts, until the settings are loaded.
    fill(QStringLiteral("Edit3"), QStringLiteral("Edit4"), QStringLiteral("Edit6"));
    Edit5->setText(QStringLiteral("Edit5"));

    auto* apply = speedButton(this, "SpeedButton7", QStringLiteral("Применить"),
                              QRect(19, 292, 174, 61), button, kBlack, image("apply.png"), true);
    auto* back = speedButton(this, "SpeedButton6", QStringLiteral("Назад"),
                             QRect(203, 290, 174, 63), button, kBlack, image("back32.png"), true);
    picture(this, "Image3", image("settings.jpg"), QRect(448, 32, 433, 321));
    label(this, "Label36", QStringLiteral("3D модельдеу"), 48, 480, fontOf(kTimes, 37));

    // Both buttons only re-emit signals; nothing is checked or saved on this screen.
    connect(apply, &QToolButton::clicked, this, &SettingsScreen::applyClicked);
    connect(back, &QToolButton::clicked, this, &SettingsScreen::backClicked);
}

// The password goes into both Edit4 and Edit5, so a screen just filled always shows a matching
// confirmation.
void SettingsScreen::fill(const QString& login, const QString& password,
                          const QString& reportFile) {
    Edit3->setText(login);
    Edit4->setText(password);
    Edit5->setText(password);
    Edit6->setText(reportFile);
}

QString SettingsScreen::login() const {
    return Edit3->text();
}
QString SettingsScreen::password() const {
    return Edit4->text();
}
// Edit5 is the repeat field, kept apart from password() so the two typed entries can be compared.
QString SettingsScreen::passwordAgain() const {
    return Edit5->text();
}
QString SettingsScreen::reportFile() const {
    return Edit6->text();
}

} // namespace accounts
