// The results log: a composed line holds the user, the time, the date, the
// test and the mark in order; appending adds exactly the line and CR LF after
// whatever the file held (found whatever the letter case of its name); the
// viewer reads the file back whole; the register finds the user of every
// whole "test1" line, whatever the name holds, and nothing but what the
// rightmost four separators leave of a line.
//
// The input steers from its end (the provider's integers) and gives text from
// its front: the lengths of the composed lines' users, those users, and the
// rest as raw log text. A log file with as many zero bytes after it as there
// are steering bytes is a seed of raw lines alone.
#include "fuzzsupport.h"
#include "platform/codec.h"
#include "progress/register.h"
#include "progress/resultslog.h"

#include <cctype>
#include <set>
#include <vector>

namespace {

struct FixedClock : progress::Clock {
    progress::LocalTime t;
    progress::LocalTime now() const override { return t; }
};

constexpr std::string_view kSeparator = " | ";

std::string picture(FuzzedDataProvider& in, std::initializer_list<const char*> usual) {
    const auto pick = in.ConsumeIntegralInRange<std::size_t>(0, usual.size());
    if (pick < usual.size())
        return usual.begin()[pick];
    return in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 24));
}

struct Composed {
    std::string user;
    std::string line;
    bool test1 = false;
    // Neither the time nor the date holds a bar or a line end: the user is
    // then all before the rightmost four separators.
    bool plainFields = false;
};

Composed compose(FuzzedDataProvider& in, const FixedClock& clock,
                 const progress::PictureFormats& formats) {
    Composed c;
    c.user = fuzzsupport::logUser(in, in.ConsumeIntegral<std::uint8_t>());
    const int number = in.ConsumeIntegralInRange(0, 10);
    const int mark = in.ConsumeIntegralInRange(0, 9);
    const std::string test = "test" + std::to_string(number);
    const std::string time = formats.longTime(clock.t).bytes();
    const std::string date = formats.shortDate(clock.t).bytes();
    c.line = progress::ComposeLogLine(platform::StoredView::fromBytes(c.user), clock, formats, test,
                                      mark)
                 .bytes();
    FUZZ_CHECK(c.line ==
               c.user + " | " + time + " | " + date + " | " + test + " | " + std::to_string(mark));
    c.test1 = number == 1;
    c.plainFields = (time + date).find_first_of("|\r\n") == std::string::npos;
    return c;
}

std::string folded(std::string_view bytes) {
    std::string out;
    for (const char c : bytes)
        out += static_cast<char>(platform::codec::foldCase(static_cast<unsigned char>(c)));
    return out;
}

// Every place of the separator, overlapping ones too; the user is what lies
// before the fourth from the right that does not overlap the one after it.
std::set<std::string> referenceUsersWithTest1(std::string_view text) {
    std::set<std::string> users;
    for (const std::string& line : fuzzsupport::lines(text)) {
        std::vector<std::size_t> at;
        for (std::size_t p = line.find(kSeparator); p != std::string::npos;
             p = line.find(kSeparator, p + 1))
            at.push_back(p);
        std::vector<std::size_t> fields; // from the right
        std::size_t limit = line.size();
        for (std::size_t i = at.size(); i-- > 0 && fields.size() < 4;) {
            if (at[i] + kSeparator.size() <= limit) {
                fields.push_back(at[i]);
                limit = at[i];
            }
        }
        if (fields.size() == 4 && line.substr(fields[1] + kSeparator.size(),
                                              fields[0] - fields[1] - kSeparator.size()) == "test1")
            users.insert(folded(line.substr(0, fields[3])));
    }
    return users;
}

bool endsLine(std::string_view text) {
    return text.empty() || text.back() == '\r' || text.back() == '\n';
}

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
    const std::string timePicture = picture(in, {"H:mm:ss", "HH:mm:ss", "h:mm:ss tt", "tt h:mm"});
    const std::string datePicture =
        picture(in, {"dd.MM.yyyy", "d.M.yy", "yyyy-MM-dd", "M/d/yyyy", "dd MMM yyyy"});
    static const char* const kDayHalves[][2] = {{"AM", "PM"}, {"", ""}, {"\xC4\xCF", "\xCF\xCF"}};
    const auto& half = kDayHalves[in.ConsumeIntegralInRange(0, 2)];
    const progress::PictureFormats formats(timePicture, datePicture, half[0], half[1]);

    // The lines the log holds already: composed ones, whole, cut short or
    // torn (without a line end, so that the next runs on), and raw text
    // among them.
    struct Existing {
        Composed composed;
        bool whole = false;
    };
    std::vector<Existing> existing(in.ConsumeIntegralInRange(0, 8));
    for (Existing& e : existing) {
        e.composed = compose(in, clock, formats);
        static const char* const kEnds[] = {"\r\n", "\n", "\r", "\n\r", ""};
        const auto end = in.ConsumeIntegralInRange<std::size_t>(0, std::size(kEnds));
        if (end == std::size(kEnds)) {
            e.composed.line.resize(
                in.ConsumeIntegralInRange<std::size_t>(0, e.composed.line.size()));
            e.composed.line += "\r\n";
        } else {
            e.whole = *kEnds[end] != '\0';
            e.composed.line += kEnds[end];
        }
    }
    const auto rawAt = in.ConsumeIntegralInRange<std::size_t>(0, existing.size());
    const Composed appended = compose(in, clock, formats);

    static const char* const kLogNames[] = {"log.txt", "results.log", "log \x8d\xbc.txt",
                                            "Log 2026.TXT"};
    const platform::StoredText report =
        platform::StoredText::fromBytes(kLogNames[in.ConsumeIntegralInRange(0, 3)]);
    const bool otherCase = in.ConsumeBool();
    const std::string raw = in.ConsumeRemainingBytesAsString();

    std::string before;
    std::vector<const Composed*> expected;
    for (std::size_t i = 0; i <= existing.size(); ++i) {
        if (i == rawAt)
            before += raw;
        if (i == existing.size())
            break;
        const Existing& e = existing[i];
        if (e.whole && endsLine(before))
            expected.push_back(&e.composed);
        before += e.composed.line;
    }
    // An append after a torn last line starts a line of its own.
    const std::string lineEnd = endsLine(before) ? "" : "\r\n";
    expected.push_back(&appended);

    // The settings hold the name as stored text; the file is named in UTF-8,
    // and one that differs only in letter case is the log.
    std::string name = platform::codec::decode(report);
    if (otherCase && !before.empty()) {
        for (char& c : name)
            c = static_cast<char>(std::isupper(static_cast<unsigned char>(c))
                                      ? std::tolower(static_cast<unsigned char>(c))
                                      : std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string path = fuzzsupport::file(name);
    if (!before.empty())
        fuzzsupport::spit(path, before);
    const std::string line = appended.line;
    progress::AppendToResultsLog(report, platform::StoredView::fromBytes(line));
    FUZZ_CHECK(fuzzsupport::slurp(path) == before + lineEnd + line + "\r\n");
    progress::AppendToResultsLog(report, platform::StoredView::fromBytes(line));
    const std::string after = before + lineEnd + line + "\r\n" + line + "\r\n";
    FUZZ_CHECK(progress::LoadResultsLog(report).bytes() == after);
    // The log and its lock file, and nothing else.
    FUZZ_CHECK(fuzzsupport::folderEntries() == (std::set<std::string>{name, "." + name + ".lock"}));
    fuzzsupport::clearFolder();

    std::set<std::string> found;
    for (const auto& [user, when] :
         progress::UsersWithTest1(after, progress::LogTimeReader(formats)))
        found.insert(user);
    FUZZ_CHECK(found == referenceUsersWithTest1(after));
    for (const Composed* c : expected) {
        if (c->test1 && c->plainFields)
            FUZZ_CHECK(found.count(folded(c->user)) == 1);
    }
    return 0;
}
