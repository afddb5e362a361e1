/*
 * Keeps the administrator's login, password and report file name as one "|"-separated line in the
 * settings file. LoadAdminSettings reads that line into the session, and AdminSettingsUsable tells
 * whether it named an administrator. To save, a screen's four typed texts first pass
 * NewAdminSettings::parse, whose fields are SettingsField values. SaveAdminSettings then writes
 * them back as the one line, and no field can hold a "|" or a line break that would split it
 * differently.
 */
#include "accounts/adminsettings.h"

#include "accounts/inputcheck.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace accounts {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

AdminSettings parseSettingsLine(platform::StoredView line) {
    // There are only three slots, and field < 3 below drops everything after them: "a|b|c|d" gives
    // "a", "b", "c", and "a" alone gives "a", "", "".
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
    const std::string file =
        platform::readFile(platform::nativeName(kSettingsFile), platform::FileErrors::RunTime);
    std::string_view text = file;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    const AdminSettings s =
        parseSettingsLine(platform::StoredView::fromBytes(platform::firstLine(text)));
    state.AdminLogin = s.login;
    state.AdminPassword = s.password;
    state.ReportFile = s.reportFile;
    state.AdminSettingsLoaded = true;
}

bool AdminSettingsUsable(const SessionState& state) {
    return state.AdminSettingsLoaded && !state.AdminLogin.empty() && !state.AdminPassword.empty();
}

Checked<SettingsField> SettingsField::parse(platform::StoredView field) {
    if (field.bytes().find('|') != std::string_view::npos)
        return Refusal{kSettingsBarMessage};
    if (FirstControlCharacter(field))
        return Refusal{kSettingsControlMessage};
    if (field.size() > kLongestText)
        return Refusal{kSettingsTooLongMessage};
    return SettingsField(field);
}

Checked<NewAdminSettings> NewAdminSettings::parse(platform::StoredView login,
                                                  platform::StoredView password,
                                                  platform::StoredView passwordAgain,
                                                  platform::StoredView reportFile) {
    if (password != passwordAgain)
        return Refusal{kPasswordCheckMessage};
    // An empty login or password would leave nobody able to sign in as the
    // administrator at the next start.
    if (login.empty())
        return Refusal{kEmptyLoginMessage};
    // The reader strips these bytes from the file's start, so a login beginning with them would be
    // saved but read back shorter.
    if (login.bytes().substr(0, kByteOrderMark.size()) == kByteOrderMark)
        return Refusal{kLoginMarkMessage};
    auto checkedLogin = SettingsField::parse(login);
    if (!checkedLogin)
        return Refusal{checkedLogin.refusal()};
    // The two entries are equal by this point, so testing the repeat tests the password too.
    if (passwordAgain.empty())
        return Refusal{kEmptyAdminPasswordMessage};
    auto checkedPassword = SettingsField::parse(passwordAgain);
    if (!checkedPassword)
        return Refusal{checkedPassword.refusal()};
    // The report file name may be empty; only its content is checked.
    auto checkedReport = SettingsField::parse(reportFile);
    if (!checkedReport)
        return Refusal{checkedReport.refusal()};
    return NewAdminSettings(*std::move(checkedLogin), *std::move(checkedPassword),
                            *std::move(checkedReport));
}

void SaveAdminSettings(const NewAdminSettings& settings) {
    // Joined in the order parseSettingsLine reads them back: login, password, report file.
    std::string line(settings.login().view().bytes());
    line.append("|").append(settings.password().view().bytes());
    line.append("|").append(settings.reportFile().view().bytes());
    line.append("\r\n");
    platform::replaceFile(platform::nativeName(kSettingsFile), line, platform::FileErrors::RunTime);
}

} // namespace accounts
