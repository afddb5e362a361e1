// The settings line: the reader against a plain split at "|", and saving then
// loading: three fields are refused, or load back exactly as typed and name
// an administrator, so no field can change who signs in at the next start.
#include "accounts/adminsettings.h"
#include "fuzzsupport.h"

#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::filesystem::create_directories(fuzzsupport::workDir() / "data" / "info");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // About one input in sixteen gives a confirming password that differs by a trailing "x", which
    // parse must refuse.
    const bool differ = in.ConsumeIntegralInRange(0, 15) == 0;
    std::string fields[3];
    for (auto& f : fields)
        f = in.ConsumeRandomLengthString(2100);
    const std::string rest = in.ConsumeRemainingBytesAsString();

    std::string expected[3];
    std::size_t field = 0;
    // Each "|" starts the next field and bytes past the third are dropped; "a|b|c|d" gives "a",
    // "b" and "c".
    for (const char c : rest) {
        if (c == '|')
            ++field;
        else if (field < 3)
            expected[field] += c;
    }
    const auto parsed = accounts::parseSettingsLine(platform::StoredView::fromBytes(rest));
    FUZZ_CHECK(parsed.login.bytes() == expected[0]);
    FUZZ_CHECK(parsed.password.bytes() == expected[1]);
    FUZZ_CHECK(parsed.reportFile.bytes() == expected[2]);

    const std::string file = fuzzsupport::file("data/info/tumb.db");
    // The file starts with a valid line, which a successful save must replace.
    const std::string before = "admin|secret|report.txt\r\n";
    fuzzsupport::spit(file, before);
    const std::string again = differ ? fields[1] + "x" : fields[1];
    const auto stored = [](const std::string& bytes) {
        return platform::StoredView::fromBytes(bytes);
    };
    const auto settings = accounts::NewAdminSettings::parse(stored(fields[0]), stored(fields[1]),
                                                            stored(again), stored(fields[2]));
    // A refusal must carry a message. With matching passwords it is allowed only for an empty
    // login or password, a login starting with the UTF-8 byte order mark, or a field that
    // SettingsField rejects.
    if (!settings) {
        FUZZ_CHECK(!settings.refusal().empty());
        if (!differ)
            FUZZ_CHECK(fields[0].empty() || fields[1].empty() ||
                       fields[0].rfind("\xEF\xBB\xBF", 0) == 0 ||
                       !accounts::SettingsField::parse(stored(fields[0])) ||
                       !accounts::SettingsField::parse(stored(fields[1])) ||
                       !accounts::SettingsField::parse(stored(fields[2])));
        return 0;
    }
    // Accepted settings mean the passwords matched; once saved and loaded, all three fields must
    // come back exactly and the state must be usable.
    FUZZ_CHECK(!differ);
    accounts::SaveAdminSettings(*settings);
    accounts::SessionState state;
    accounts::LoadAdminSettings(state);
    FUZZ_CHECK(state.AdminSettingsLoaded);
    FUZZ_CHECK(state.AdminLogin.bytes() == fields[0]);
    FUZZ_CHECK(state.AdminPassword.bytes() == fields[1]);
    FUZZ_CHECK(state.ReportFile.bytes() == fields[2]);
    FUZZ_CHECK(accounts::AdminSettingsUsable(state));
    return 0;
}
