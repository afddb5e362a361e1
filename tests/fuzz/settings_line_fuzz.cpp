// The settings line: the reader against a plain split at "|", and saving then
// loading: three fields are refused with nothing written, or load back
// exactly as typed, so no field can change who signs in at the next start.
#include "accounts/adminsettings.h"
#include "fuzzsupport.h"

#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::filesystem::create_directories(fuzzsupport::workDir() / "data" / "info");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool differ = in.ConsumeIntegralInRange(0, 15) == 0;
    std::string fields[3];
    for (auto& f : fields)
        f = in.ConsumeRandomLengthString(2100);
    const std::string rest = in.ConsumeRemainingBytesAsString();

    std::string expected[3];
    std::size_t field = 0;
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
    const std::string before = "admin|secret|report.txt\r\n";
    fuzzsupport::spit(file, before);
    const std::string again = differ ? fields[1] + "x" : fields[1];
    const auto result = accounts::SaveAdminSettings(
        platform::StoredView::fromBytes(fields[0]), platform::StoredView::fromBytes(fields[1]),
        platform::StoredView::fromBytes(again), platform::StoredView::fromBytes(fields[2]));
    if (result != accounts::SaveSettingsResult::Saved) {
        FUZZ_CHECK(fuzzsupport::slurp(file) == before);
        FUZZ_CHECK(!accounts::SaveSettingsMessage(result).empty());
        if (!differ)
            FUZZ_CHECK(accounts::CheckSettingsField(platform::StoredView::fromBytes(fields[0])) ==
                           result ||
                       accounts::CheckSettingsField(platform::StoredView::fromBytes(fields[1])) ==
                           result ||
                       accounts::CheckSettingsField(platform::StoredView::fromBytes(fields[2])) ==
                           result);
        return 0;
    }
    FUZZ_CHECK(!differ);
    accounts::SessionState state;
    accounts::LoadAdminSettings(state);
    FUZZ_CHECK(state.AdminSettingsLoaded);
    FUZZ_CHECK(state.AdminLogin.bytes() == fields[0]);
    FUZZ_CHECK(state.AdminPassword.bytes() == fields[1]);
    FUZZ_CHECK(state.ReportFile.bytes() == fields[2]);
    return 0;
}
