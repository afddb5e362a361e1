#include "accounts/adminsettings.h"

#include "accounts/inputcheck.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace accounts {

AdminSettings parseSettingsLine(platform::StoredView line) {
    std::string fields[3];
    std::size_t field = 0;
    for (const char c : line.bytes()) {
        if (c == '|')
            ++field;
        else if (field < 3)
            fields[field] += c;
    }
    return {platform::StoredText::fromBytes(std::move(fields[0])),
            platform::StoredText::fromBytes(std::move(fields[1])),
            platform::StoredText::fromBytes(std::move(fields[2]))};
}

void LoadAdminSettings(SessionState& state) {
    const std::string text =
        platform::readFile(platform::nativeName(kSettingsFile), platform::FileErrors::RunTime);
    const AdminSettings s =
        parseSettingsLine(platform::StoredView::fromBytes(platform::firstLine(text)));
    state.AdminLogin = s.login;
    state.AdminPassword = s.password;
    state.ReportFile = s.reportFile;
    state.AdminSettingsLoaded = true;
}

SaveSettingsResult CheckSettingsField(platform::StoredView field) {
    if (field.bytes().find('|') != std::string_view::npos)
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

SaveSettingsResult SaveAdminSettings(platform::StoredView login, platform::StoredView password,
                                     platform::StoredView passwordAgain,
                                     platform::StoredView reportFile) {
    if (password != passwordAgain)
        return SaveSettingsResult::PasswordsDiffer;
    for (const auto field : {login, passwordAgain, reportFile}) {
        if (const auto refusal = CheckSettingsField(field); refusal != SaveSettingsResult::Saved)
            return refusal;
    }
    std::string line(login.bytes());
    line.append("|").append(passwordAgain.bytes()).append("|").append(reportFile.bytes());
    line.append("\r\n");
    platform::replaceFile(platform::nativeName(kSettingsFile), line, platform::FileErrors::RunTime);
    return SaveSettingsResult::Saved;
}

} // namespace accounts
