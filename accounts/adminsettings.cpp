#include "accounts/adminsettings.h"

#include "accounts/inputcheck.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace accounts {

AdminSettings parseSettingsLine(std::string_view line) {
    std::string fields[3];
    std::size_t field = 0;
    for (const char c : line) {
        if (c == '|')
            ++field;
        else if (field < 3)
            fields[field] += c;
    }
    return {fields[0], fields[1], fields[2]};
}

void LoadAdminSettings(SessionState& state) {
    const std::string text =
        platform::readFile(platform::nativeName(kSettingsFile), platform::FileErrors::RunTime);
    const AdminSettings s = parseSettingsLine(platform::firstLine(text));
    state.AdminLogin = s.login;
    state.AdminPassword = s.password;
    state.ReportFile = s.reportFile;
    state.AdminSettingsLoaded = true;
}

SaveSettingsResult CheckSettingsField(std::string_view field) {
    if (field.find('|') != std::string_view::npos)
        return SaveSettingsResult::FieldHasBar;
    if (FirstControlCharacter(field))
        return SaveSettingsResult::FieldHasControlCharacter;
    if (field.size() > kLongestText)
        return SaveSettingsResult::FieldTooLong;
    return SaveSettingsResult::Saved;
}

std::string_view SaveSettingsMessage(SaveSettingsResult result) {
    switch (result) {
    case SaveSettingsResult::Saved:
        break;
    case SaveSettingsResult::PasswordsDiffer:
        return kPasswordCheckMessage;
    case SaveSettingsResult::FieldHasBar:
        return kSettingsBarMessage;
    case SaveSettingsResult::FieldHasControlCharacter:
        return kSettingsControlMessage;
    case SaveSettingsResult::FieldTooLong:
        return kSettingsTooLongMessage;
    }
    return {};
}

SaveSettingsResult SaveAdminSettings(std::string_view login, std::string_view password,
                                     std::string_view passwordAgain, std::string_view reportFile) {
    if (password != passwordAgain)
        return SaveSettingsResult::PasswordsDiffer;
    for (const auto field : {login, passwordAgain, reportFile}) {
        if (const auto refusal = CheckSettingsField(field); refusal != SaveSettingsResult::Saved)
            return refusal;
    }
    std::string line(login);
    line.append("|").append(passwordAgain).append("|").append(reportFile).append("\r\n");
    platform::replaceFile(platform::nativeName(kSettingsFile), line, platform::FileErrors::RunTime);
    return SaveSettingsResult::Saved;
}

} // namespace accounts
