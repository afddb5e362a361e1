#pragma once

#include "accounts/sessionstate.h"
#include "platform/storedtext.h"

#include <string>
#include <string_view>

namespace accounts {

inline constexpr std::string_view kSettingsFile = "data\\info\\tumb.db";

inline constexpr std::string_view kPasswordCheckMessage = "Проверьте пароль!";
inline constexpr std::string_view kSettingsBarMessage =
    "Логин, пароль и имя файла отчета не должны содержать символ \"|\"!";
inline constexpr std::string_view kSettingsControlMessage =
    "Логин, пароль и имя файла отчета не должны содержать переводов строки и других управляющих "
    "символов!";
inline constexpr std::string_view kSettingsTooLongMessage =
    "Логин, пароль и имя файла отчета не должны быть длиннее 2047 символов!";

struct AdminSettings {
    platform::StoredText login;
    platform::StoredText password;
    platform::StoredText reportFile;
};

// "login|password|log name": blanks kept, a missing field empty; the reader
// has room for three fields, so text after a third "|" is dropped.
AdminSettings parseSettingsLine(platform::StoredView line);

// Reads the first line of the settings file into the session. Throws the run
// time's I/O error ("File not found") when the file cannot be read; the
// session is then left as it was.
void LoadAdminSettings(SessionState& state);

enum class SaveSettingsResult {
    Saved,
    PasswordsDiffer,
    FieldHasBar,
    FieldHasControlCharacter,
    FieldTooLong
};

// Whether a field can stand in the settings line (Saved) or why not: a "|"
// or a control character (CR and LF among them) would break the line and
// so change who signs in; a longer text would not read back whole.
SaveSettingsResult CheckSettingsField(platform::StoredView field);
// The message of a refusal; empty for Saved.
std::string_view SaveSettingsMessage(SaveSettingsResult result);

// Replaces the settings file with one line from the four edits' texts; the
// running session keeps the settings it loaded. Writes nothing unless Saved.
SaveSettingsResult SaveAdminSettings(platform::StoredView login, platform::StoredView password,
                                     platform::StoredView passwordAgain,
                                     platform::StoredView reportFile);

} // namespace accounts
