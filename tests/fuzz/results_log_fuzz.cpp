// The results log: a composed line holds the user, the time, the date, the
// test and the mark in order; appending adds exactly the line and CR LF after
// whatever the file held; the viewer reads the file back whole.
#include "fuzzsupport.h"
#include "platform/codec.h"
#include "progress/resultslog.h"

namespace {

struct FixedClock : progress::Clock {
    progress::LocalTime t;
    progress::LocalTime now() const override { return t; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::workDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    FixedClock clock;
    clock.t = {in.ConsumeIntegralInRange(1, 9999), in.ConsumeIntegralInRange(1, 12),
               in.ConsumeIntegralInRange(1, 31),   in.ConsumeIntegralInRange(0, 23),
               in.ConsumeIntegralInRange(0, 59),   in.ConsumeIntegralInRange(0, 59)};
    const int mark = in.ConsumeIntegralInRange(1, 5);
    // Log names stay inside the work folder: letters, digits, blanks, dots
    // and stored Kazakh letters only.
    std::string name = in.ConsumeRandomLengthString(16);
    for (char& c : name) {
        static const char kAllowed[] = "abcXYZ019 ._\x8d\x9d\xa3\xbc";
        c = kAllowed[static_cast<unsigned char>(c) % (sizeof kAllowed - 1)];
    }
    const progress::PictureFormats formats(
        in.ConsumeRandomLengthString(24), in.ConsumeRandomLengthString(24),
        in.ConsumeRandomLengthString(4), in.ConsumeRandomLengthString(4));
    const platform::StoredText user =
        platform::StoredText::fromBytes(in.ConsumeRandomLengthString(64));
    const std::string test = "test" + std::to_string(in.ConsumeIntegralInRange(1, 7));
    const std::string existing = in.ConsumeRemainingBytesAsString();

    const std::string line = progress::ComposeLogLine(user, clock, formats, test, mark).bytes();
    const std::string time = formats.longTime(clock.t).bytes();
    const std::string date = formats.shortDate(clock.t).bytes();
    FUZZ_CHECK(line == user.bytes() + " | " + time + " | " + date + " | " + test + " | " +
                           std::to_string(mark));

    const platform::StoredText report = platform::StoredText::fromBytes("log " + name + ".txt");
    // The settings hold the name as stored text; the file is named in UTF-8.
    const std::string path = fuzzsupport::file(platform::codec::decode(report));
    fuzzsupport::remove(path);
    if (!existing.empty())
        fuzzsupport::spit(path, existing);
    progress::AppendToResultsLog(report, platform::StoredView::fromBytes(line));
    FUZZ_CHECK(fuzzsupport::slurp(path) == existing + line + "\r\n");
    progress::AppendToResultsLog(report, platform::StoredView::fromBytes(line));
    FUZZ_CHECK(progress::LoadResultsLog(report).bytes() ==
               existing + line + "\r\n" + line + "\r\n");
    fuzzsupport::remove(path);
    return 0;
}
