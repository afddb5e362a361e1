#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/codec.h"
#include "progress/register.h"
#include "support/registration.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unordered_set>

using namespace progress;

namespace {

void store(const std::string& name, const std::vector<std::string>& marks,
           bool withPassword = true) {
    if (withPassword)
        accounts::WriteScrambled(testsupport::stored(name), "password", "pw"_st,
                                 accounts::kUsersFile);
    for (std::size_t i = 0; i < marks.size(); ++i)
        accounts::WriteScrambled(testsupport::stored(name), "test" + std::to_string(i + 1),
                                 testsupport::stored(marks[i]), accounts::kUsersFile);
}

// The marks of a row as the table shows them: "" for 0 and for
// registration's "1", "?" for no integer.
std::vector<std::string> shownMarks(const RegisterRow& row) {
    std::vector<std::string> out;
    for (const auto& m : row.marks)
        out.push_back(!m.integer                       ? "?"
                      : m.value == 0 || m.registration ? ""
                                                       : std::to_string(m.value));
    return out;
}

void writeLog(const std::string& utf8Lines) {
    testsupport::spit(std::filesystem::current_path() / "report.txt",
                      platform::codec::encode(utf8Lines).bytes());
}

std::vector<std::string> names(const std::vector<RegisterRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.name.bytes());
    return out;
}

TEST(Register, RowsInListOrderThenUnlistedSections) {
    testsupport::TempDir dir;
    const std::string aigul = platform::codec::encode("Айгүл").bytes();
    store("Bolat", {"5", "4", "2", "0", "258", "x", "3"});
    store(aigul, {"1", "0", "0", "0", "0", "0", "0"});
    store("Unlisted", {"4"});          // tests 2 to 7 have no key at all
    store("admin", {"5", "5"}, false); // the administrator's marks: no account
    // A listed name without a section, a name in another letter case, a
    // name listed twice.
    testsupport::spit(dir.path() / "users", "Ghost\r\n" + aigul + "\r\nbolat\r\nBolat\r\n");

    const auto rows = LoadRegister("report.txt"_st);
    ASSERT_EQ(names(rows), (std::vector<std::string>{aigul, "Bolat", "Unlisted"}));
    EXPECT_EQ(shownMarks(rows[1]), (std::vector<std::string>{"5", "4", "2", "", "2", "?", "3"}));
    // No log line of hers for test 1: the "1" is registration's.
    EXPECT_EQ(shownMarks(rows[0]), (std::vector<std::string>{"", "", "", "", "", "", ""}));
    EXPECT_EQ(shownMarks(rows[2]), (std::vector<std::string>{"4", "?", "?", "?", "?", "?", "?"}));
    EXPECT_FALSE(rows[0].mean().has_value());
    EXPECT_EQ(rows[0].testsPassed(), 0);
    EXPECT_EQ(rows[1].testsPassed(), 3); // 5, 4 and 3; not 2 nor 258

    // 5, 4, 2 and 258 (= 2) count; 0 and "x" count nowhere.
    ASSERT_TRUE(rows[1].mean().has_value());
    EXPECT_EQ(FormatMean(*rows[1].mean()), "3,2");
    EXPECT_FALSE(RegisterRow{}.mean().has_value());

    const MarkCounts counts = CountMarks(rows);
    EXPECT_EQ(counts[0][5], 1);
    EXPECT_EQ(counts[0][4], 1);
    EXPECT_EQ(counts[0][1], 0);
    EXPECT_EQ(counts[4][2], 1);
    EXPECT_EQ(counts[3], (std::array<int, 6>{}));
    EXPECT_EQ(counts[5], (std::array<int, 6>{}));
}

TEST(Register, MissingFilesReadAsEmpty) {
    testsupport::TempDir dir;
    EXPECT_TRUE(LoadRegister("report.txt"_st).empty());
    store("Bolat", {"5"});
    EXPECT_EQ(names(LoadRegister("report.txt"_st)), std::vector<std::string>{"Bolat"});
}

TEST(Register, GroupIsReadWithTheRow) {
    testsupport::TempDir dir;
    store("Bolat", {"5"});
    store("Dana", {"4"});
    const platform::StoredText group = platform::codec::encode("ИС-21");
    accounts::WriteScrambled("Dana"_st, accounts::kGroupKey, group, accounts::kUsersFile);
    // A section from before groups has none.
    const auto rows = LoadRegister("report.txt"_st);
    ASSERT_EQ(names(rows), (std::vector<std::string>{"Bolat", "Dana"}));
    EXPECT_EQ(rows[0].group, ""_st);
    EXPECT_EQ(rows[1].group, group);
}

TEST(Register, ReadsAsTheIniReaderDoes) {
    testsupport::TempDir dir;
    const auto s = [](const char* plain) {
        return accounts::Scramble(platform::StoredView::fromBytes(plain));
    };
    // Blanks before a header and around a key, a lone CR and a bare LF as
    // line ends, a second section of the same name and a second key: only the
    // first of each is read, as GetPrivateProfileString would.
    testsupport::spit(dir.path() / "users.ini",
                      "  [Bolat]\r\npassword=" + s("pw") + "\r TEST1 =" + s("4") + "\ntest1=" +
                          s("5") + "\r\ntest2=" + s(" -1") + "\r\n[bolat]\r\ntest3=" + s("5") +
                          "\r\n[Dana]\r\nPassword=" + s("pw") + "\r\ntest2=" + s("$10") + "\r\n");
    const auto rows = LoadRegister("report.txt"_st);
    ASSERT_EQ(names(rows), (std::vector<std::string>{"Bolat", "Dana"}));
    EXPECT_EQ(shownMarks(rows[0]), (std::vector<std::string>{"4", "255", "?", "?", "?", "?", "?"}));
    EXPECT_EQ(shownMarks(rows[1]), (std::vector<std::string>{"?", "16", "?", "?", "?", "?", "?"}));
    // Each agrees with the progress screen's reader.
    EXPECT_EQ(accounts::ReadScrambled("Bolat"_st, "test1", accounts::kUsersFile), "4"_st);
}

TEST(Register, ABracketInsideAValueStartsNoSection) {
    testsupport::TempDir dir;
    // "@" scrambles to "[": a password full of them, in a section whose
    // marks are all read before it ends.
    store("Erlan", {"5", "5", "5", "5", "5", "5", "5", "4"});
    accounts::WriteScrambled("Erlan"_st, "password", "@x]@"_st, accounts::kUsersFile);
    accounts::WriteScrambled("Erlan"_st, "test1", "3"_st, accounts::kUsersFile);
    store("Farida", {"2"});
    ASSERT_NE(testsupport::slurp(dir.path() / "users.ini").find("=[c"), std::string::npos);
    const auto rows = LoadRegister("report.txt"_st);
    ASSERT_EQ(names(rows), (std::vector<std::string>{"Erlan", "Farida"}));
    EXPECT_EQ(shownMarks(rows[0]), (std::vector<std::string>{"3", "5", "5", "5", "5", "5", "5"}));
    EXPECT_EQ(shownMarks(rows[1])[0], "2");
}

// A "1" of test 1 is a mark only when the log has a line of that user for
// test 1; every other mark is one whatever the log says.
TEST(Register, RegistrationOneIsNoMark) {
    const struct {
        const char* row;
        std::vector<std::string> marks;
        const char* logLines;
        std::vector<std::string> shown;
    } cases[] = {
        {"registration only", {"1", "0"}, "", {"", ""}},
        {"a real 1 with its line",
         {"1", "0"},
         "Айгүл | 9:05:30 | 17.05.2019 | test1 | 1\r\n",
         {"1", ""}},
        {"the line in another letter case",
         {"1"},
         "АЙГҮЛ | 9:05 | 17.05.2019 | test1 | 1\r\n",
         {"1"}},
        {"a line of another test only",
         {"1", "1"},
         "Айгүл | 9:05 | 17.05.2019 | test2 | 1\r\n",
         {"", "1"}},
        {"a line of another user only",
         {"1"},
         "Айгүлжан | 9:05 | 17.05.2019 | test1 | 1\r\n",
         {""}},
        {"a 4 needs no line", {"4"}, "", {"4"}},
        {"a stored 257 is 1 too", {"257"}, "", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        testsupport::TempDir dir;
        store(platform::codec::encode("Айгүл").bytes(), c.marks);
        if (*c.logLines != '\0')
            writeLog(c.logLines);
        const auto rows = LoadRegister("report.txt"_st);
        ASSERT_EQ(rows.size(), 1u);
        std::vector<std::string> shown = shownMarks(rows[0]);
        shown.resize(c.shown.size());
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(Register, LogUserIsAllBeforeTheLastFourSeparators) {
    const PictureFormats formats("H:mm", "d.M.yyyy");
    const auto users =
        UsersWithTest1(platform::codec::encode("a | b | 9:05 | 1.1.2019 | test1 | 1\r\n"
                                               "Бекзат | 9:05 | 1.1.2019 | test1 | 3\n"
                                               "short | test1 | 1\r\n"
                                               "c | 9:05 | 1.1.2019 | test10 | 1\r"
                                               "Дана | 9:05 | 1.1.2019 | test1 | 2")
                           .bytes(),
                       LogTimeReader(formats));
    std::unordered_set<std::string> found;
    for (const auto& [user, when] : users)
        found.insert(user);
    EXPECT_EQ(found,
              (std::unordered_set<std::string>{"a | b", platform::codec::encode("бекзат").bytes(),
                                               platform::codec::encode("дана").bytes()}));
}

// Log lines are read back as the formats that wrote them.
TEST(Register, LogTimesReadBackAsWritten) {
    const LocalTime afternoon{2026, 9, 1, 14, 5, 30};
    const LocalTime morning{2026, 9, 1, 0, 5, 30};
    const struct {
        const char* name;
        PictureFormats formats;
    } cases[] = {
        {"day first, 24 hours", PictureFormats("H:mm:ss", "dd.MM.yyyy")},
        {"month first, 12 hours", PictureFormats("h:mm:ss tt", "M/d/yy")},
        {"year first", PictureFormats("HH:mm:ss", "yyyy-MM-dd")},
        {"12 hours, Russian marks",
         PictureFormats("h:mm:ss tt", "dd.MM.yyyy", platform::codec::encode("ДП").bytes(),
                        platform::codec::encode("ПП").bytes())},
    };
    for (const auto& c : cases) {
        const LogTimeReader reader(c.formats);
        for (const LocalTime& t : {afternoon, morning}) {
            const auto read =
                reader.read(c.formats.longTime(t).bytes(), c.formats.shortDate(t).bytes());
            ASSERT_TRUE(read.has_value()) << c.name;
            EXPECT_FALSE(*read < t || t < *read) << c.name << " at " << t.hour;
        }
    }
    // A line written under formats of another order does not fit.
    const LogTimeReader reader(PictureFormats("H:mm:ss", "dd.MM.yyyy"));
    EXPECT_FALSE(reader.read("2:05:30 PM", "9/1/26").has_value());
}

// A name registered again after its account was removed does not inherit
// the old account's line for test 1: its "1" is still registration's.
TEST(Register, NameRegisteredAgainStartsWithoutTheOldLines) {
    testsupport::TempDir dir;
    const LocalTime at = testsupport::registeredAt("Bolat"_st);
    const PictureFormats formats("H:mm:ss", "dd.MM.yyyy");
    const auto line = [&](const LocalTime& t) {
        return "Bolat | " + formats.longTime(t).bytes() + " | " + formats.shortDate(t).bytes() +
               " | test1 | 1\r\n";
    };
    const LocalTime yearBefore{at.year - 1, at.month, at.day, at.hour, at.minute, at.second};
    const LocalTime yearAfter{at.year + 1, at.month, at.day, at.hour, at.minute, at.second};

    writeLog(line(yearBefore));
    EXPECT_TRUE(LoadRegister("report.txt"_st, formats).front().marks[0].registration);
    writeLog(line(yearBefore) + line(yearAfter));
    EXPECT_FALSE(LoadRegister("report.txt"_st, formats).front().marks[0].registration);
    // A line that the formats cannot read back counts, as it always has.
    writeLog("Bolat | 9:05 PM | 13/13/13 | test1 | 1\r\n");
    EXPECT_FALSE(LoadRegister("report.txt"_st, formats).front().marks[0].registration);
}

TEST(Register, NoLogNameMeansNoLog) {
    testsupport::TempDir dir;
    store("Bolat", {"1"});
    // A file named by nothing is not read, even when one such exists.
    writeLog("Bolat | 9:05 | 1.1.2019 | test1 | 1\r\n");
    EXPECT_TRUE(LoadRegister(platform::StoredView()).front().marks[0].registration);
    EXPECT_FALSE(LoadRegister("report.txt"_st).front().marks[0].registration);
}

TEST(Register, GroupSummary) {
    testsupport::TempDir dir;
    store("A", {"5", "4", "0"});
    store("B", {"3", "0", "2"});
    store("C", {"1", "x"}); // registration's 1, no integer: no mark at all
    const auto rows = LoadRegister("report.txt"_st);
    ASSERT_EQ(rows.size(), 3u);
    const GroupSummary g = SummarizeGroup(rows);
    ASSERT_TRUE(g.testMeans[0] && g.testMeans[1] && g.testMeans[2]);
    EXPECT_DOUBLE_EQ(*g.testMeans[0], 4.0);
    EXPECT_DOUBLE_EQ(*g.testMeans[1], 4.0);
    EXPECT_DOUBLE_EQ(*g.testMeans[2], 2.0);
    EXPECT_FALSE(g.testMeans[3].has_value());
    // Every mark weighs the same: (5 + 4 + 3 + 2) / 4.
    ASSERT_TRUE(g.mean.has_value());
    EXPECT_DOUBLE_EQ(*g.mean, 3.5);
    // Passed: A two, B one, C none.
    ASSERT_TRUE(g.testsPassed.has_value());
    EXPECT_DOUBLE_EQ(*g.testsPassed, 1.0);

    const GroupSummary none = SummarizeGroup({});
    EXPECT_FALSE(none.mean || none.testsPassed || none.testMeans[0]);
}

TEST(Register, MeanHasOneDecimal) {
    const struct {
        double mean;
        const char* text;
    } cases[] = {{5, "5,0"}, {4.25, "4,3"}, {11.0 / 3, "3,7"}, {1.04, "1,0"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatMean(c.mean), c.text) << c.mean;
}

} // namespace
