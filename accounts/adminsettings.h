#pragma once

#include "accounts/inputcheck.h"
#include "accounts/sessionstate.h"
#include "platform/storedtext.h"

#include <string>
#include <string_view>

namespace accounts {

inline constexpr std::string_view kSettingsFile = "data\\info\\tumb.db";

inline constexpr std::string_view kSettingsBarMessage =
    "Логин, пароль и имя файла отчета не должны содержать символ \"|\"!";
inline constexpr std::string_view kSettingsControlMessage =
    "Логин, пароль и имя файла отчета не должны содержать переводов строки и других управляющих "
    "символов!";
inline constexpr LimitMessage
    kSettingsTooLong("Логин, пароль и имя файла отчета не должны быть длиннее ", " символов!");
inline constexpr std::string_view kSettingsTooLongMessage = kSettingsTooLong.view();
inline constexpr std::string_view kEmptyLoginMessage = "Введите логин администратора!";
inline constexpr std::string_view kEmptyAdminPasswordMessage = "Введите пароль администратора!";
inline constexpr std::string_view kLoginMarkMessage =
    "Логин администратора не должен начинаться с символов \"п»ү\"!";

struct AdminSettings {
    platform::StoredText login;
    platform::StoredText password;
    platform::StoredText reportFile;
};

// "login|password|log name": blanks kept, a missing field empty; the reader
// has room for three fields, so text after a third "|" is dropped.
AdminSettings parseSettingsLine(platform::StoredView line);

// Reads the first line of the settings file into the session; a leading
// UTF-8 byte-order mark (a file saved by a text editor) is skipped. Throws
// the run time's I/O error ("File not found") when the file cannot be read;
// the session is then left as it was.
void LoadAdminSettings(SessionState& state);

// Whether the loaded settings name an administrator: the file was read and
// gave a login and a password. Otherwise nobody signs in as the
// administrator.
bool AdminSettingsUsable(const SessionState& state);

// One field of the settings line. Refused: a "|" or a control character (CR
// and LF among them), which would break the line and so change who signs
// in; a text longer than a read gives back whole.
class SettingsField : public CheckedText {
public:
    static Checked<SettingsField> parse(platform::StoredView field);

private:
    using CheckedText::CheckedText;
};

// What the settings screen may save: the password typed twice alike
// ("Проверьте пароль!"), a login and a password that are not empty, a login
// that does not begin with the bytes of a UTF-8 byte-order mark (which the
// reader skips), and three fields that can stand in the line.
class NewAdminSettings {
public:
    static Checked<NewAdminSettings> parse(platform::StoredView login,
                                           platform::StoredView password,
                                           platform::StoredView passwordAgain,
                                           platform::StoredView reportFile);
    const SettingsField& login() const { return login_; }
    const SettingsField& password() const { return password_; }
    const SettingsField& reportFile() const { return reportFile_; }

private:
    NewAdminSettings(SettingsField login, SettingsField password, SettingsField reportFile)
        : login_(std::move(login)), password_(std::move(password)),
          reportFile_(std::move(reportFile)) {}
    SettingsField login_;
    SettingsField password_;
    SettingsField reportFile_;
};

// Replaces the settings file with the one line; the running session keeps
// the settings it loaded. Throws the run time's I/O error when the file
// cannot be written, which leaves it as it was.
void SaveAdminSettings(const NewAdminSettings& settings);

} // namespace accounts
