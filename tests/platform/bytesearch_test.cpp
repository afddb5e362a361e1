/*
 * Checks the byte-search routines against plain std::string_view searches. First come the one-byte
 * and eight-byte word scans for a byte and for a line end. Then, on each search path that can be
 * forced (Portable, Sse2, Avx2), it checks the core line splitter, the one-step short-line probe,
 * the header candidates and the INI readers. Every text is copied into an Exact block so that the
 * address sanitizer reports a read past its end. The path tests switch the process-wide search
 * path in SetUp and put it back in TearDown; a path that cannot be set is skipped, not failed.
 */
#include "platform/bytesearch.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::bytesearch;

namespace platform::bytesearch {
// Declared in the enum's own namespace so that gtest finds it by argument-dependent lookup and
// prints a SearchPath parameter by name in failure messages.
void PrintTo(SearchPath path, std::ostream* out) {
    *out << (path == SearchPath::Portable ? "Portable"
             : path == SearchPath::Sse2   ? "Sse2"
                                          : "Avx2");
}
} // namespace platform::bytesearch

namespace {

// A copy of a text in a block of exactly its size, so that the address
// sanitizer sees a search that reads past the text's end.
class Exact {
public:
    explicit Exact(std::string_view text) : bytes_(new char[text.size() + 1]), size_(text.size()) {
        // Only text.size() bytes are written and no terminator is added, so the view's end is the
        // only bound a search may rely on.
        text.copy(bytes_.get(), text.size());
    }
    std::string_view view() const { return {bytes_.get(), size_}; }

private:
    // One byte more, never in the view: new char[0] would be no block at all.
    std::unique_ptr<char[]> bytes_;
    // Kept apart from the block, since the block is one byte longer than the view.
    std::size_t size_;
};

// The plain answers the searches must give.
std::size_t firstOf(std::string_view text, std::size_t from, std::size_t to, char c) {
    // Cutting the text at `to` hides matches at or past the span's end; a from at or past `to`
    // finds nothing. Example: "x=x", from 3, to 2 gives the substring "x=", find('=', 3) gives
    // npos, so the answer is 2.
    const std::size_t at = text.substr(0, to).find(c, from);
    // No match gives `to`, not npos, which is the answer findShort must give too.
    return at == std::string_view::npos ? to : at;
}
std::size_t firstLineEnd(std::string_view text, std::size_t from) {
    // A from past the end also gives npos, and so the text's size.
    const std::size_t at = text.find_first_of("\r\n", from);
    return at == std::string_view::npos ? text.size() : at;
}
std::vector<std::size_t> headersIn(std::string_view text, std::string_view name) {
    std::vector<std::size_t> at;
    // The bound keeps '[', the name and ']' inside the text: for "[ab]" and the name "ab", only i
    // = 0 passes (0 + 2 + 2 <= 4). This is the brute-force reference for headersFound.
    for (std::size_t i = 0; i + name.size() + 2 <= text.size(); ++i) {
        if (text[i] == '[' && text[i + 1 + name.size()] == ']' &&
            codec::equalsIgnoreCase(text.substr(i + 1, name.size()), name))
            at.push_back(i);
    }
    return at;
}

// Gives gtest parameter names and failure messages; "?" covers a value outside the three
// enumerators.
const char* pathName(SearchPath path) {
    switch (path) {
    case SearchPath::Portable:
        return "Portable";
    case SearchPath::Sse2:
        return "Sse2";
    case SearchPath::Avx2:
        return "Avx2";
    }
    return "?";
}

// Texts of filler with one byte put at every offset across the 8-, 16-, 32-
// and 64-byte steps, and spans that end before, at and after it.
struct Placed {
    std::string text;
    std::size_t at;
};
std::vector<Placed> everyOffset(char filler, std::string_view put) {
    std::vector<Placed> out;
    // Sizes run 1 to 70 one by one, then 83, 96, 109, 122 and 135. Every offset within the 8-,
    // 16-, 32- and 64-byte widths is covered, and so are texts a few steps long.
    for (std::size_t size = 1; size <= 140; size += (size < 70 ? 1 : 13)) {
        // Only offsets where the whole put fits, so a two-byte CR LF is never cut at the end.
        for (std::size_t at = 0; at + put.size() <= size; ++at) {
            std::string text(size, filler);
            text.replace(at, put.size(), put);
            out.push_back({text, at});
        }
    }
    return out;
}

// The word scans, eight bytes to a step and one byte at a time.
template <bool Words> void expectScansAnswerPlainly(const char* variant) {
    SCOPED_TRACE(variant);
    const struct {
        const char* name;
        std::string text;
        std::size_t from, to;
        char c;
    } cases[] = {
        {"empty", "", 0, 0, '='},
        {"one byte that matches", "=", 0, 1, '='},
        {"one byte that does not", "x", 0, 1, '='},
        {"no match in many steps", std::string(300, 'x'), 0, 300, '='},
        {"match past the span's end is not seen", "xxxx=xxxxxxxxxxx", 0, 4, '='},
        {"match at the span's start", "xx=x", 2, 4, '='},
        {"zero byte", std::string("ab\0c", 4), 0, 4, '\0'},
        {"high byte", "ab\xFF\x7F", 0, 4, '\x7F'},
        {"from past to", "x=x", 3, 2, '='},
    };
    for (const auto& c : cases) {
        const Exact text(c.text);
        // No match must give `to`, as in firstOf, including the case where from is past to.
        EXPECT_EQ(findShort<Words>(text.view(), c.from, c.to, c.c),
                  firstOf(text.view(), c.from, c.to, c.c))
            << c.name;
    }
    for (const auto& p : everyOffset('x', "=")) {
        const Exact text(p.text);
        const std::string_view v = text.view();
        // From the start, at the byte and just after it; a from of p.at + 1 with a `to` of p.at
        // makes from past to.
        for (std::size_t from : {std::size_t{0}, p.at, p.at + 1}) {
            // `to` at p.at excludes the byte, p.at + 1 includes it as the span's last byte, and
            // v.size() reaches the text's end.
            for (std::size_t to : {p.at, p.at + 1, v.size()}) {
                ASSERT_EQ(findShort<Words>(v, from, to, '='), firstOf(v, from, to, '='))
                    << p.text.size() << " bytes, '=' at " << p.at << " from " << from << " to "
                    << to;
            }
        }
    }
    // For CR LF, a from of p.at + 1 starts on the LF, which must then be the answer.
    for (const std::string end : {"\r", "\n", "\r\n"}) {
        for (const auto& p : everyOffset('x', end)) {
            const Exact text(p.text);
            for (std::size_t from : {std::size_t{0}, p.at, p.at + 1})
                ASSERT_EQ(lineEndAt<Words>(text.view(), from), firstLineEnd(text.view(), from))
                    << p.text.size() << " bytes, line end at " << p.at << " from " << from;
        }
    }
    // Lines longer than a step, with only one kind of line end after them.
    for (const std::string end : {"\r", "\n", ""}) {
        // With the empty end there is no line end at all, so the answer must be the text's size,
        // 1700.
        const std::string text = std::string(1000, 'x') + end + std::string(700, 'y');
        const Exact exact(text);
        EXPECT_EQ(lineEndAt<Words>(exact.view(), 3), firstLineEnd(text, 3));
    }
}

TEST(ByteScans, AnswerAsAPlainSearchOneByteOrEightAtAStep) {
    expectScansAnswerPlainly<false>("one byte at a step");
#if defined(__GNUC__)
    // The eight-byte variant is only exercised where __GNUC__ is defined.
    expectScansAnswerPlainly<true>("eight bytes at a step");
#endif
}

TEST(ByteScans, RefusedPathLeavesThePathAsItWas) {
    // The path in effect must itself be available, and Portable always is.
    const SearchPath before = searchPath();
    EXPECT_TRUE(searchPathAvailable(before));
    EXPECT_TRUE(searchPathAvailable(SearchPath::Portable));
    for (const SearchPath path : {SearchPath::Portable, SearchPath::Sse2, SearchPath::Avx2}) {
        // Each attempt starts from the same path, so a refused path can be compared with `before`.
        ASSERT_TRUE(setSearchPath(before));
        EXPECT_EQ(setSearchPath(path), searchPathAvailable(path)) << pathName(path);
        // A path that is refused must leave the current path as it was.
        EXPECT_EQ(searchPath(), searchPathAvailable(path) ? path : before) << pathName(path);
    }
    // Puts the process-wide path back for the tests that follow.
    setSearchPath(before);
}

// Every path, forced whatever the processor has; a path it lacks is skipped.
class EveryPath : public ::testing::TestWithParam<SearchPath> {
protected:
    void SetUp() override {
        // A refused path skips the test instead of failing it, so one suite runs on any processor.
        if (!setSearchPath(GetParam()))
            GTEST_SKIP() << pathName(GetParam()) << " is not built in or the processor lacks it";
    }
    void TearDown() override { setSearchPath(before_); }

private:
    // Initialised at construction, before SetUp switches the path, so TearDown restores the path
    // that was in effect before.
    SearchPath before_ = searchPath();
};

// Test names get the path's name as their suffix.
INSTANTIATE_TEST_SUITE_P(ByteSearch, EveryPath,
                         ::testing::Values(SearchPath::Portable, SearchPath::Sse2,
                                           SearchPath::Avx2),
                         [](const auto& info) { return std::string(pathName(info.param)); });

struct Short {
    bool found;
    std::size_t length, mark;
    // When nothing is found, length and mark are ignored, so {false, 0, 0} matches whatever
    // shortLine left in the line.
    bool operator==(const Short& o) const {
        return found == o.found && (!found || (length == o.length && mark == o.mark));
    }
};
std::ostream& operator<<(std::ostream& out, const Short& s) {
    return s.found ? out << "line of " << s.length << ", mark at " << s.mark : out << "none";
}
// Turns the run-time parameter into the template argument that shortLine needs.
Short shortLineOf(std::string_view text, std::size_t start, SearchPath path) {
    ShortLine line;
    bool found = false;
    switch (path) {
    case SearchPath::Portable:
        found = shortLine<SearchPath::Portable>(text, start, '=', line);
        break;
    case SearchPath::Sse2:
        found = shortLine<SearchPath::Sse2>(text, start, '=', line);
        break;
    case SearchPath::Avx2:
        found = shortLine<SearchPath::Avx2>(text, start, '=', line);
        break;
    }
    return {found, line.length, line.mark};
}

// The line splitter of the core goes the path chosen, for lines of any length.
TEST_P(EveryPath, LineEndIsTheFirstCrOrLfAtAnyLength) {
    // Unlike the word scans, platform::lineEnd goes whichever path is currently set.
    for (const std::string end : {"\r", "\n", "\r\n"}) {
        for (const auto& p : everyOffset('x', end)) {
            const Exact text(p.text);
            for (std::size_t from : {std::size_t{0}, p.at, p.at + 1})
                ASSERT_EQ(platform::lineEnd(text.view(), from), firstLineEnd(text.view(), from))
                    << p.text.size() << " bytes, line end at " << p.at << " from " << from;
        }
    }
    for (const std::string end : {"\r", "\n", ""}) {
        const std::string text = std::string(1000, 'x') + end + std::string(700, 'y');
        const Exact exact(text);
        // The froms include the line end itself (1000), just past it (1001) and the text's end
        // (1700), where the answer is 1700.
        for (std::size_t from : {0, 3, 999, 1000, 1001, 1700})
            EXPECT_EQ(platform::lineEnd(exact.view(), from), firstLineEnd(text, from))
                << end.size() << "-byte line end, from " << from;
    }
}

// shortLine looks at 16 bytes from start. It finds the line only when a CR or LF lies within them,
// so "k=v\r\n" fails for lack of 16 bytes; "k=vvvvvvvvvvvvv\n" has its LF at 15 and is found,
// while one more v puts the LF at 16 and it is not.
TEST_P(EveryPath, ShortLineFindsItsEndAndFirstMarkInOneStep) {
    const std::string pad(16, 'p');
    const struct {
        const char* name;
        std::string text;
        Short expected;
    } cases[] = {
        {"entry ended by CR LF", "key=value\r\n" + pad, {true, 9, 3}},
        {"entry ended by LF", "k=v\n" + pad, {true, 3, 1}},
        {"entry ended by CR", "k=v\r" + pad, {true, 3, 1}},
        {"first mark of two", "a=b=c\r\n" + pad, {true, 5, 1}},
        {"no mark", "abc\r\n" + pad, {true, 3, 3}},
        {"mark only after the line end", "abc\r\nk=v" + pad, {true, 3, 3}},
        {"empty line", "\r\n" + pad, {true, 0, 0}},
        {"line end at the step's last byte", "k=vvvvvvvvvvvvv\n" + pad, {true, 15, 1}},
        {"no line end within the step", "k=vvvvvvvvvvvvvv\n" + pad, {false, 0, 0}},
        {"fewer than 16 bytes left", "k=v\r\n", {false, 0, 0}},
        {"exactly 16 bytes", "k=vvvvvvvvvvvv\r\n", {true, 14, 1}},
        {"empty text", "", {false, 0, 0}},
    };
    for (const auto& c : cases) {
        const Exact text(c.text);
        EXPECT_EQ(shortLineOf(text.view(), 0, GetParam()), c.expected) << c.name;
    }
    // Every line end and mark within the step, at every start in a text.
    for (std::size_t start = 0; start < 40; start += 13) {
        for (std::size_t end = 0; end < 18; ++end) {
            for (std::size_t mark = 0; mark < 18; ++mark) {
                std::string text(start + 34, 'x');
                text[start + end] = '\n';
                // When mark equals end, the '\n' holds that place and no '=' is written, so the
                // expected mark is the line's length.
                if (mark != end)
                    text[start + mark] = '=';
                const Exact exact(text);
                const bool found = end < 16;
                // A line end at 16 or 17 lies outside the step and is not found; a mark after the
                // line end is not counted, so the expected mark is min(mark, end).
                const Short expected{found, end, std::min(mark, end)};
                ASSERT_EQ(shortLineOf(exact.view(), start, GetParam()), expected)
                    << "start " << start << " end " << end << " mark " << mark;
            }
        }
    }
}

// The places a search finds, checked in full as the caller does: every
// header of the name, and only those.
std::vector<std::size_t> headersFound(std::string_view text, std::string_view name,
                                      SearchPath path) {
    // next returns candidate '[' positions at or after its start, and a position at or past the
    // text's size ends the loop. A candidate need not be a header, so each is checked in full
    // here.
    const HeaderCandidates candidates(name, codec::foldTable(), path);
    std::vector<std::size_t> found;
    for (std::size_t at = candidates.next(text, 0); at < text.size();
         at = candidates.next(text, at + 1)) {
        EXPECT_EQ(text[at], '[') << at;
        // The first check keeps the ']' index inside the text when a candidate lies near its end.
        if (at + name.size() + 1 < text.size() && text[at + name.size() + 1] == ']' &&
            codec::equalsIgnoreCase(text.substr(at + 1, name.size()), name))
            found.push_back(at);
    }
    return found;
}

TEST_P(EveryPath, HeaderSearchFindsEveryHeaderOfTheName) {
    // "[user1]" starts at 0 and "[User12]" at 14, after "[user1]\r\n" (9 bytes) and "a=1\r\n" (5
    // bytes).
    const std::string users = "[user1]\r\na=1\r\n[User12]\r\nb=2\r\n";
    const struct {
        const char* name;
        std::string text;
        std::string section;
        std::vector<std::size_t> expected;
    } cases[] = {
        {"empty text", "", "user1", {}},
        {"one byte", "[", "u", {}},
        {"no header", std::string(200, 'x'), "user1", {}},
        {"either letter case", "[USER1]\n[user1]\n[uSeR1]", "User1", {0, 8, 16}},
        {"name that is a prefix of another", users, "user1", {0}},
        {"name that another is a prefix of", users, "USER12", {14}},
        {"closing bracket missing", "[user1\r\n[user1 ]\r\n", "user1", {}},
        {"at the very end of the text", std::string(61, ';') + "[Name]", "name", {61}},
        {"cut short at the end", std::string(61, ';') + "[name", "name", {}},
        {"bracket as the last byte", std::string(63, ';') + "[", "name", {}},
        {"Cyrillic letters in either case",
         "[\xDF\xF1]\n[\xFF\xD1]\n[\xFF\xF2]",
         "\xFF\xF1",
         {0, 5}},
        {"inside a line", "k=[v]\r\n x[v]", "V", {2, 9}},
        {"brackets only", "[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", "[", {10}},
    };
    for (const auto& c : cases) {
        const Exact text(c.text);
        EXPECT_EQ(headersFound(text.view(), c.section, GetParam()), c.expected) << c.name;
    }
    // One header at every offset, among brackets and last letters that are not it.
    for (const char* name : {"q", "ab", "user7", "\xC0\xE1"}) {
        const std::string header = "[" + std::string(name) + "]";
        for (const auto& p : everyOffset('[', header)) {
            std::string text = p.text;
            // Outside the header, bytes 2, 7, 12 and so on become 'Q' at odd places and '7' at
            // even ones, and the rest stays '['; the answer must equal the brute-force headersIn.
            for (std::size_t i = 2; i < text.size(); i += 5) {
                if (i < p.at || i >= p.at + header.size())
                    text[i] = i % 2 ? 'Q' : '7';
            }
            const Exact exact(text);
            ASSERT_EQ(headersFound(exact.view(), name, GetParam()), headersIn(text, name))
                << name << " in " << text;
        }
    }
}

// The INI readers give the same answers on every path.
TEST_P(EveryPath, IniReadsAgreeWithThePortablePath) {
    // A fixed seed gives the same text on every run and every path.
    std::mt19937 rng(5);
    const std::vector<std::string> lines = {"k=v",
                                            " k = w",
                                            "[s]",
                                            "[S]x]",
                                            "kk==",
                                            "; note",
                                            "",
                                            "[s",
                                            "x[s]",
                                            "k",
                                            "long=" + std::string(40, 'l'),
                                            "key1=value\t",
                                            "\xC0=\xE0",
                                            "[\xC0\xE1]"};
    const std::vector<std::string> ends = {"\r\n", "\n", "\r"};
    std::string text;
    // A header "[s0]", "[s10]" and so on through "[s2990]" follows every tenth line, so "s990" and
    // "s2990" exist, "S0" is found only by ignoring letter case, and "s3000" is absent.
    for (int i = 0; i < 3000; ++i) {
        text += lines[rng() % lines.size()] + ends[rng() % ends.size()];
        if (i % 10 == 0)
            text += "[s" + std::to_string(i) + "]\r\n";
    }
    testsupport::TempDir dir;
    const std::string ini = dir.file("t.ini");
    testsupport::spit(ini, text);
    const std::vector<std::string> sections = {"s", "S0", "s990", "s2990", "\xE0\xC1", "s3000"};
    const std::vector<std::string> keys = {"k", "KK", "long", "key1", "\xE0", "none"};
    const auto readAll = [&] {
        std::vector<std::string> out;
        for (const auto& s : sections) {
            for (const auto& k : keys)
                out.push_back(GetPrivateProfileString(s, k, "<none>", ini));
        }
        const ProfileScan scan(
            text, {"k", "long"},
            [&](std::size_t, std::string_view name, const ProfileScan::Values& values) {
                out.emplace_back(name);
                for (const auto& v : values)
                    out.push_back(v ? std::string(*v) : "-");
            });
        return out;
    };
    const std::vector<std::string> got = readAll();
    // The second read runs on Portable, and TearDown restores the path afterwards.
    ASSERT_TRUE(setSearchPath(SearchPath::Portable));
    EXPECT_EQ(got, readAll());
}

} // namespace
