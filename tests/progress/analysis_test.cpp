#include "progress/analysis.h"
#include "support/registration.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testing/testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace progress;

namespace {

// --- Reading the answers file ---

TEST(AnswersLog, MissingFileReadsAsEmpty) {
    testsupport::TempDir dir;
    const AnswersLog log = LoadAnswersLog();
    EXPECT_TRUE(log.attempts.empty());
    EXPECT_EQ(log.skippedLines, 0u);
}

TEST(AnswersLog, LinesNotInTheFormAreLeftOut) {
    // A line whose head is not in the form is skipped as the file is read; one
    // whose list of answers is not, when its test is analysed.
    enum Outcome { Kept, SkippedAtRead, LeftOutOfAnalysis };
    const struct {
        const char* name;
        std::string line;
        Outcome outcome;
    } cases[] = {
        {"a good line", "u | 2026-09-01 10:05:07 | test2 | 1:2:3:0000abcd", Kept},
        {"upper-case hash", "u | 2026-09-01 10:05:07 | test2 | 1:2:3:0000ABCD", Kept},
        {"LF only", "u | 2026-09-01 10:05:07 | test2 | 1:2:3:0000abcd\n", Kept},
        {"a name with bars",
         "u | 2026-09-01 10:05:07 | v | 2026-09-01 10:05:07 | test2 | "
         "1:2:3:0000abcd",
         Kept},
        {"a test beyond 7", "u | 2026-09-01 10:05:07 | test8 | 1:2:3:0000abcd", SkippedAtRead},
        {"no test name", "u | 2026-09-01 10:05:07 | x | 1:2:3:0000abcd", SkippedAtRead},
        {"no question", "u | 2026-09-01 10:05:07 | test2 |", SkippedAtRead},
        {"date cut", "u | 2026-09-01 | test2 | 1:2:3:0000abcd", SkippedAtRead},
        {"no user field", "2026-09-01 10:05:07 | test2 | 1:2:3:0000abcd", SkippedAtRead},
        {"the results log's line", "u | 10:05:07 | 01.09.2026 | test2 | 4", SkippedAtRead},
        {"short hash", "u | 2026-09-01 10:05:07 | test2 | 1:2:3:abcd", LeftOutOfAnalysis},
        {"answer 6", "u | 2026-09-01 10:05:07 | test2 | 1:6:3:0000abcd", LeftOutOfAnalysis},
        {"a trailing space", "u | 2026-09-01 10:05:07 | test2 | 1:2:3:0000abcd ",
         LeftOutOfAnalysis},
        {"two spaces", "u | 2026-09-01 10:05:07 | test2 | 1:2:3:0000abcd  1:2:3:0000abcd",
         LeftOutOfAnalysis},
        {"torn in the middle", "u | 2026-09-01 10:05:07 | test2 | 1:2:3:0000a", LeftOutOfAnalysis},
        {"a question twice", "u | 2026-09-01 10:05:07 | test2 | 1:2:3:0000abcd 1:2:3:0000abcd",
         LeftOutOfAnalysis},
        {"a section twice in two forms",
         "u | 2026-09-01 10:05:07 | test2 | 1:2:3:0000abcd 2:1:1:00000001 1:4:4:0000ffff",
         LeftOutOfAnalysis},
        {"a typed answer", "u | 2026-09-01 10:05:07 | test2 | 1:T%F8ar:0:0000abcd", Kept},
        {"a typed answer neither right nor wrong",
         "u | 2026-09-01 10:05:07 | test2 | 1:Tx:2:0000abcd", LeftOutOfAnalysis},
        {"a typed answer cut", "u | 2026-09-01 10:05:07 | test2 | 1:Tx", LeftOutOfAnalysis},
        {"matching", "u | 2026-09-01 10:05:07 | test2 | 1:M310:M123:0000abcd", Kept},
        {"matching, two pairs apart", "u | 2026-09-01 10:05:07 | test2 | 1:M05:M25:0000abcd", Kept},
        {"matching, one pair", "u | 2026-09-01 10:05:07 | test2 | 1:M1:M1:0000abcd",
         LeftOutOfAnalysis},
        {"matching, lengths differ", "u | 2026-09-01 10:05:07 | test2 | 1:M31:M123:0000abcd",
         LeftOutOfAnalysis},
        {"matching, pairs out of order", "u | 2026-09-01 10:05:07 | test2 | 1:M12:M21:0000abcd",
         LeftOutOfAnalysis},
        {"matching, item 6", "u | 2026-09-01 10:05:07 | test2 | 1:M16:M12:0000abcd",
         LeftOutOfAnalysis},
        {"matching beside a choice", "u | 2026-09-01 10:05:07 | test2 | 1:M12:1:0000abcd",
         LeftOutOfAnalysis},
        {"a large section twice",
         "u | 2026-09-01 10:05:07 | test2 | 123456789:2:3:0000abcd 123456789:2:3:0000abcd",
         LeftOutOfAnalysis},
    };
    for (const auto& c : cases) {
        const std::string text = "ok | 2026-09-01 10:00:00 | test2 | 1:1:1:00000001\r\n" + c.line +
                                 "\r\nok2 | 2026-09-01 10:00:00 | test2 | 1:1:1:00000001";
        const AnswersLog log = ParseAnswersLog(text);
        EXPECT_EQ(log.attempts.size(), c.outcome == SkippedAtRead ? 2u : 3u) << c.name;
        EXPECT_EQ(log.skippedLines, c.outcome == SkippedAtRead ? 1u : 0u) << c.name;
        const TestAnalysis a = AnalyseTest(log, 2, AttemptChoice::All);
        EXPECT_EQ(a.attempts, c.outcome == Kept ? 3 : 2) << c.name;
        EXPECT_EQ(a.unreadable, c.outcome == LeftOutOfAnalysis ? 1 : 0) << c.name;
        int asked = 0;
        for (const auto& q : a.questions)
            asked += q.asked;
        EXPECT_EQ(asked, c.outcome == Kept ? 3 : 2) << c.name << ": no part of it counted";
    }
}

// --- The analysis ---

// One line of the answers file: "section:chosen:right:hash" items.
std::string line(const std::string& user, int test, const std::string& items) {
    return user + " | 2026-09-01 10:00:00 | test" + std::to_string(test) + " | " + items + "\r\n";
}

// Four questions (keys B, A, C, E) taken by six students; S1 took it twice.
// The answers chosen, last attempts:
//        Q1 Q2 Q3 Q4   right  share
//   S1   B  A  C  E    4      100
//   S2   B  A  C  A    3       75
//   S3   B  A  D  B    2       50
//   S4   B  C  D  A    1       25
//   S5   B  C  D  -    1       25
//   S6   B  C  D  A    1       25
std::string sixStudentsOnce(const std::string& suffix) {
    std::string text;
    if (suffix.empty())
        text += line("S1", 3, "1:1:2:00000011 2:1:1:00000022 3:1:3:00000033 4:1:5:00000044");
    for (const auto& [user, answers] :
         std::vector<std::pair<std::string, std::string>>{{"S1", "2 1 3 5"},
                                                          {"S2", "2 1 3 1"},
                                                          {"S3", "2 1 4 2"},
                                                          {"S4", "2 3 4 1"},
                                                          {"S5", "2 3 4 0"},
                                                          {"S6", "2 3 4 1"}}) {
        const std::string c = answers;
        text += line(user + suffix, 3,
                     std::string("1:") + c[0] + ":2:00000011 2:" + c[2] + ":1:00000022 3:" + c[4] +
                         ":3:00000033 4:" + c[6] + ":5:00000044");
    }
    return text;
}

// With copies, each student stands that many times under names of their own
// ("S1", "S1b", "S1c" ...): the same shares over more attempts.
std::string sixStudents(int copies = 1) {
    std::string text;
    for (int copy = 0; copy < copies; ++copy) {
        const std::string suffix = copy == 0 ? "" : std::string(1, static_cast<char>('a' + copy));
        text += sixStudentsOnce(suffix);
    }
    // Another test's line changes nothing here.
    text += line("S1", 4, "1:1:1:00000011");
    return text;
}

TEST(Analysis, SixStudentsLastAttempts) {
    // Six attempts are too few for remarks; twelve with the same shares give them.
    for (const int copies : {1, 2}) {
        const AnswersLog log = ParseAnswersLog(sixStudents(copies));
        const TestAnalysis a = AnalyseTest(log, 3, AttemptChoice::LastOfEach);
        EXPECT_EQ(a.attempts, 6 * copies);
        EXPECT_DOUBLE_EQ(a.meanShare, 50.0);
        const std::string m = std::to_string(copies);
        EXPECT_EQ(AnalysisSummary(a), "Попыток: " + std::to_string(6 * copies) +
                                          "; верных ответов в среднем: 50,0%; оценки: 5 — " + m +
                                          ", 4 — " + m + ", 3 — " + m + ", 2 — " +
                                          std::to_string(3 * copies) + ", 1 — 0");
        ASSERT_EQ(a.questions.size(), 4u);
        const struct {
            int section, right, correct;
            std::array<int, 6> chosen;
            const char* facility;
            const char* flags;
        } expected[] = {
            {1, 2, 6, {0, 0, 6, 0, 0, 0}, "100,0", "слишком лёгкий"},
            {2, 1, 3, {0, 3, 0, 3, 0, 0}, "50,0", ""},
            {3, 3, 2, {0, 0, 0, 2, 4, 0}, "33,3", "ответ D выбирают чаще верного"},
            {4,
             5,
             1,
             {1, 3, 1, 0, 0, 1},
             "16,7",
             "слишком трудный или неверный ключ?; ответ A выбирают чаще верного"},
        };
        for (std::size_t i = 0; i < 4; ++i) {
            const QuestionStats& q = a.questions[i];
            const auto& e = expected[i];
            std::array<int, 6> chosen = e.chosen;
            for (int& c : chosen)
                c *= copies;
            EXPECT_EQ(q.section, e.section) << i;
            EXPECT_EQ(q.right, e.right) << i;
            EXPECT_EQ(q.asked, 6 * copies) << i;
            EXPECT_EQ(q.correct, e.correct * copies) << i;
            EXPECT_EQ(q.chosen, chosen) << i;
            EXPECT_EQ(FormatPercent(q.facility()), e.facility) << i;
            EXPECT_EQ(QuestionFlags(q), copies == 1 ? "" : e.flags) << i;
            EXPECT_FALSE(q.discrimination.has_value()) << i << ": fewer than 30 attempts";
        }
    }
}

// Timed out or ended as they stood: the questions after the last answer were
// never shown, but for the first of them. ("-" no answer.)
TEST(Analysis, OnlyTheQuestionsPutBeforeTheStudentCount) {
    const struct {
        const char* name;
        const char* chosen; // per question in the order asked
        std::size_t reached;
    } cases[] = {
        {"all answered", "1234", 4},
        {"the last one on screen", "123-", 4},
        {"two never reached", "12--", 3},
        {"none answered: the first on screen", "----", 1},
        {"a gap before an answer was shown", "1-3-", 4},
        {"one question, unanswered", "-", 1},
        {"no questions", "", 0},
    };
    for (const auto& c : cases) {
        std::vector<LoggedAnswer> answers;
        for (const char* p = c.chosen; *p != 0; ++p)
            answers.push_back({static_cast<int>(answers.size()) + 1,
                               static_cast<std::uint8_t>(*p == '-' ? 0 : *p - '0'), 1, 0});
        EXPECT_EQ(QuestionsReached(answers), c.reached) << c.name;
    }

    // One attempt ran out of time at question 2 of 5; another drew three
    // questions (2, 4, 5) of the five and answered them all.
    std::string text = line("A", 1,
                            "1:1:1:00000001 2:0:1:00000002 3:0:1:00000003 4:0:1:00000004 "
                            "5:0:1:00000005");
    text += line("B", 1, "5:1:1:00000005 2:2:1:00000002 4:1:1:00000004");
    const TestAnalysis a = AnalyseTest(ParseAnswersLog(text), 1, AttemptChoice::All);
    EXPECT_EQ(a.attempts, 2);
    EXPECT_EQ(a.marks[2], 1) << "A's 1 of 5 is graded as it was";
    EXPECT_EQ(a.marks[4], 1) << "B's 2 of 3";
    EXPECT_DOUBLE_EQ(a.meanShare, (20.0 + 200.0 / 3) / 2);
    const struct {
        int section, asked, unanswered, correct;
    } expected[] = {{1, 1, 0, 1}, {2, 2, 1, 0}, {4, 1, 0, 1}, {5, 1, 0, 1}};
    ASSERT_EQ(a.questions.size(), std::size(expected)) << "question 3 nobody saw";
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(a.questions[i].section, expected[i].section) << i;
        EXPECT_EQ(a.questions[i].asked, expected[i].asked) << i;
        EXPECT_EQ(a.questions[i].chosen[0], expected[i].unanswered) << i;
        EXPECT_EQ(a.questions[i].correct, expected[i].correct) << i;
        EXPECT_EQ(QuestionFlags(a.questions[i]), "") << i << ": too few attempts to tell";
    }
    EXPECT_EQ(AskedNote(a.questions[1]), "Вопрос задан в 2 попытках; без ответа — 1");
    EXPECT_EQ(AskedNote(a.questions[0]), "Вопрос задан в 1 попытке");
}

TEST(Analysis, RemarksWaitForTenAttemptsAndTheNotesSaySo) {
    const struct {
        const char* name;
        int asked, correct;
        const char* flags;
        const char* flagsNote;
        const char* discriminationNote;
    } cases[] = {
        {"one attempt, wrong", 1, 0, "",
         "Вопрос задан в 1 попытке; замечания — когда он задан не менее чем в 10 попытках",
         "Вопрос задан в 1 попытке; различение — когда он задан не менее чем в 30 попытках"},
        {"nine attempts, all wrong", 9, 0, "",
         "Вопрос задан в 9 попытках; замечания — когда он задан не менее чем в 10 попытках",
         "Вопрос задан в 9 попытках; различение — когда он задан не менее чем в 30 попытках"},
        {"ten attempts, all wrong", 10, 0, "слишком трудный или неверный ключ?", "",
         "Вопрос задан в 10 попытках; различение — когда он задан не менее чем в 30 попытках"},
        {"ten attempts, all right", 10, 10, "слишком лёгкий", "",
         "Вопрос задан в 10 попытках; различение — когда он задан не менее чем в 30 попытках"},
        {"21 attempts", 21, 10, "", "",
         "Вопрос задан в 21 попытке; различение — когда он задан не менее чем в 30 попытках"},
        {"29 attempts", 29, 10, "", "",
         "Вопрос задан в 29 попытках; различение — когда он задан не менее чем в 30 попытках"},
        {"30 attempts", 30, 10, "", "", ""},
    };
    for (const auto& c : cases) {
        QuestionStats q;
        q.section = 1;
        q.right = 1;
        q.asked = c.asked;
        q.correct = c.correct;
        q.chosen = {c.asked - c.correct, c.correct, 0, 0, 0, 0};
        EXPECT_EQ(QuestionFlags(q), c.flags) << c.name;
        EXPECT_EQ(FlagsNote(q), c.flagsNote) << c.name;
        EXPECT_EQ(DiscriminationNote(q), c.discriminationNote) << c.name;
    }
    EXPECT_EQ(FlagsColumnNote(), "Замечания даются вопросу, заданному не менее чем в 10 попытках");
    EXPECT_NE(DiscriminationColumnNote().find("не менее чем в 30 попытках"), std::string::npos);
}

// S1's first attempt was made by an account of that name removed since; the
// name was registered again before the second. The first stays an attempt
// of its own among the last ones.
TEST(Analysis, EarlierAccountOfANameIsAnotherUser) {
    testsupport::TempDir dir;
    const LocalTime registered = testsupport::registeredAt("s1"_st);
    char later[32];
    std::snprintf(later, sizeof later, "%04d-01-01 00:00:00", registered.year + 1);
    std::string text = sixStudents();
    // S1's second attempt (the same answers) is of the present account.
    const std::string old = "S1 | 2026-09-01 10:00:00 | test3 | 1:2:2";
    const auto at = text.find(old);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, old.size(), std::string("S1 | ") + later + " | test3 | 1:2:2");
    const AnswersLog log = ParseAnswersLog(text, testsupport::slurp(dir.path() / "users.ini"));
    EXPECT_EQ(AnalyseTest(log, 3, AttemptChoice::LastOfEach).attempts, 7);
    // Without the users file the name is one user, as before.
    EXPECT_EQ(AnalyseTest(ParseAnswersLog(text), 3, AttemptChoice::LastOfEach).attempts, 6);
}

TEST(Analysis, AllAttemptsCountTheEarlierOneToo) {
    const TestAnalysis a = AnalyseTest(ParseAnswersLog(sixStudents()), 3, AttemptChoice::All);
    EXPECT_EQ(a.attempts, 7);
    EXPECT_EQ(a.marks[2], 4) << "S1's first attempt, 1 of 4, beside three";
    EXPECT_EQ(a.questions[0].asked, 7);
    EXPECT_EQ(a.questions[0].correct, 6);
    EXPECT_EQ(FormatPercent(a.questions[0].facility()), "85,7");
    EXPECT_EQ(QuestionFlags(a.questions[0]), "") << "no longer over 95%";
    EXPECT_EQ(a.attemptIndexes.size(), 7u);
}

// Two questions that agree (or disagree) in a+d of n attempts, and a third
// that everyone gets right. With 2x2 counts a (both right), b (first only),
// c (second only), d (neither), the correlation of the first question's
// score with the share right on the rest (the second question and a constant
// one) is (ad - bc) / sqrt((a+b)(c+d)(a+c)(b+d)).
std::string pairs(int a, int b, int c, int d) {
    std::string text;
    int n = 0;
    const auto add = [&](int count, int x1, int x2) {
        for (int i = 0; i < count; ++i)
            text += line("U" + std::to_string(++n), 1,
                         "1:" + std::string(x1 ? "1" : "2") + ":1:0000000a 2:" +
                             std::string(x2 ? "1" : "2") + ":1:0000000b 3:3:3:0000000c");
    };
    add(a, 1, 1);
    add(b, 1, 0);
    add(c, 0, 1);
    add(d, 0, 0);
    return text;
}

TEST(Analysis, DiscriminationAgainstTheHandComputedValue) {
    const struct {
        const char* name;
        int a, b, c, d;
        std::optional<double> expected;
        bool flagged;
    } cases[] = {
        // (144 - 9) / sqrt(15 * 15 * 15 * 15) = 135 / 225
        {"agreeing, 30 attempts", 12, 3, 3, 12, 60.0, false},
        // (9 - 144) / 225
        {"disagreeing, 30 attempts", 3, 12, 12, 3, -60.0, true},
        // (169 - 12) / sqrt(17 * 16 * 16 * 17) = 157 / 272
        {"33 attempts", 13, 4, 3, 13, 100.0 * 157 / 272, false},
        {"29 attempts", 12, 3, 3, 11, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const TestAnalysis a =
            AnalyseTest(ParseAnswersLog(pairs(c.a, c.b, c.c, c.d)), 1, AttemptChoice::All);
        ASSERT_EQ(a.questions.size(), 3u) << c.name;
        const QuestionStats& q = a.questions[0];
        EXPECT_EQ(q.asked, c.a + c.b + c.c + c.d) << c.name;
        ASSERT_EQ(q.discrimination.has_value(), c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_NEAR(*q.discrimination, *c.expected, 1e-9) << c.name;
        }
        EXPECT_EQ(QuestionFlags(q).find("отрицательное различение") != std::string::npos, c.flagged)
            << c.name;
        // Everyone right: no variance, no index even over 30.
        EXPECT_FALSE(a.questions[2].discrimination.has_value()) << c.name;
    }
}

TEST(Analysis, RebuiltTestsQuestionsAreToldApartByTheirHash) {
    std::string text;
    text += line("A", 2, "1:1:1:000000aa 2:2:2:000000bb");
    text += line("B", 2, "1:1:1:000000aa 2:2:2:000000bb");
    // Rebuilt: section 1 holds another question, section 2 is unchanged.
    text += line("C", 2, "1:3:4:000000cc 2:2:2:000000bb");
    const TestAnalysis a = AnalyseTest(ParseAnswersLog(text), 2, AttemptChoice::All);
    ASSERT_EQ(a.questions.size(), 3u);
    EXPECT_EQ(a.questions[0].section, 1);
    EXPECT_EQ(a.questions[0].hash, 0xaau);
    EXPECT_EQ(a.questions[0].asked, 2);
    EXPECT_EQ(a.questions[0].version, 1);
    EXPECT_EQ(a.questions[0].versions, 2);
    EXPECT_EQ(a.questions[1].section, 1);
    EXPECT_EQ(a.questions[1].hash, 0xccu);
    EXPECT_EQ(a.questions[1].asked, 1);
    EXPECT_EQ(a.questions[1].right, 4);
    EXPECT_EQ(a.questions[1].chosen[3], 1);
    EXPECT_EQ(a.questions[1].version, 2);
    EXPECT_EQ(a.questions[2].section, 2);
    EXPECT_EQ(a.questions[2].asked, 3);
    EXPECT_EQ(a.questions[2].versions, 1);
}

// A form is the question's text and its key together: each attempt below
// meets section 1 in the form given, and section 2 unchanged.
TEST(Analysis, FormsOfASectionDifferInTextOrKey) {
    const struct {
        const char* name;
        std::vector<std::string> forms; // "chosen:right:hash" of section 1, attempt by attempt
        std::vector<int> asked;         // per row of section 1, by first appearance
    } cases[] = {
        {"one form", {"1:1:000000aa", "2:1:000000aa"}, {2}},
        {"another text", {"1:1:000000aa", "1:1:000000bb", "1:1:000000aa"}, {2, 1}},
        {"another key", {"1:1:000000aa", "1:2:000000aa"}, {1, 1}},
        {"several right answers of another set", {"AC:AC:000000aa", "AC:AB:000000aa"}, {1, 1}},
        {"several right answers of one set", {"AC:AC:000000aa", "0:AC:000000aa"}, {2}},
        {"the key of one and the text of another",
         {"1:1:000000aa", "1:2:000000bb", "1:2:000000aa", "1:1:000000bb"},
         {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        std::string text;
        for (std::size_t i = 0; i < c.forms.size(); ++i)
            text += line("U" + std::to_string(i), 2, "1:" + c.forms[i] + " 2:1:1:00000002");
        const TestAnalysis a = AnalyseTest(ParseAnswersLog(text), 2, AttemptChoice::All);
        ASSERT_EQ(a.questions.size(), c.asked.size() + 1) << c.name;
        for (std::size_t r = 0; r < c.asked.size(); ++r) {
            EXPECT_EQ(a.questions[r].section, 1) << c.name;
            EXPECT_EQ(a.questions[r].version, static_cast<int>(r) + 1) << c.name;
            EXPECT_EQ(a.questions[r].versions, static_cast<int>(c.asked.size())) << c.name;
            EXPECT_EQ(a.questions[r].asked, c.asked[r]) << c.name << ", row " << r;
        }
        EXPECT_EQ(a.questions.back().asked, static_cast<int>(c.forms.size())) << c.name;
        EXPECT_EQ(a.questions.back().versions, 1) << c.name;
    }
}

// The answers' table lists every question of an attempt in the order asked;
// those it never reached say so rather than pass for unanswered.
TEST(Analysis, AnswersTableTellsQuestionsNeverReached) {
    // "Әсел" ran out of time on question 2 of 4; B answered all but the last.
    std::string text =
        line("\xA3\xF1\xE5\xEB", 1, "3:2:2:0000abcd 1:0:4:00000001 4:0:1:00000002 2:0:3:00000003");
    text += line("B", 1, "1:4:4:00000001 2:1:3:00000003 3:2:2:0000abcd 4:0:1:00000002");
    const AnswersLog log = ParseAnswersLog(text);
    const TestAnalysis a = AnalyseTest(log, 1, AttemptChoice::All);
    const CsvRows rows = AnswersCsvRows(log, a.attemptIndexes);
    const CsvRows expected = {
        {"Пользователь", "Дата и время", "Тест", "№ по порядку", "№ вопроса", "Код вопроса",
         "Ответ", "Верный ответ", "Верно"},
        {"Әсел", "2026-09-01 10:00:00", "test1", "1", "3", "0000abcd", "B", "B", "1"},
        {"Әсел", "2026-09-01 10:00:00", "test1", "2", "1", "00000001", "", "D", "0"},
        {"Әсел", "2026-09-01 10:00:00", "test1", "3", "4", "00000002", "не показан", "A", ""},
        {"Әсел", "2026-09-01 10:00:00", "test1", "4", "2", "00000003", "не показан", "C", ""},
        {"B", "2026-09-01 10:00:00", "test1", "1", "1", "00000001", "D", "D", "1"},
        {"B", "2026-09-01 10:00:00", "test1", "2", "2", "00000003", "A", "C", "0"},
        {"B", "2026-09-01 10:00:00", "test1", "3", "3", "0000abcd", "B", "B", "1"},
        {"B", "2026-09-01 10:00:00", "test1", "4", "4", "00000002", "", "A", "0"},
    };
    EXPECT_EQ(rows, expected);
    // The rows of a question agree with its figures: shown as often as asked.
    for (const QuestionStats& q : a.questions) {
        const auto shown = std::count_if(rows.begin() + 1, rows.end(), [&](const auto& row) {
            return row[4] == std::to_string(q.section) && !row[8].empty();
        });
        EXPECT_EQ(shown, q.asked) << "section " << q.section;
    }
    EXPECT_EQ(AnswersCsvRows(log, {}).size(), 1u) << "the header alone";
}

// Several right answers: a box ticked is an answer, the table gives the
// letters, and a wrong answer ticked more often than a right one is named.
TEST(Analysis, SeveralRightAnswersCountEachBoxTicked) {
    std::string text = line("A", 1, "1:AC:AC:00000001 2:0:AB:00000002 3:0:1:00000003");
    text += line("B", 1, "1:B:AC:00000001 2:AB:AB:00000002 3:1:1:00000003");
    text += line("C", 1, "1:BC:AC:00000001 2:B:AB:00000002 3:2:1:00000003");
    const AnswersLog log = ParseAnswersLog(text);
    const TestAnalysis a = AnalyseTest(log, 1, AttemptChoice::All);
    ASSERT_EQ(a.questions.size(), 3u);
    const QuestionStats& q = a.questions[0];
    EXPECT_EQ(q.rightSet, 5u);
    EXPECT_EQ(q.correct, 1);
    EXPECT_EQ(q.chosen, (std::array<int, 6>{0, 1, 2, 2, 0, 0}));
    EXPECT_EQ(q.strongerDistractor(), 2) << "B ticked more often than A";
    EXPECT_EQ(a.questions[2].asked, 2) << "A never reached question 3";
    const CsvRows rows = AnswersCsvRows(log, a.attemptIndexes);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"A", "2026-09-01 10:00:00", "test1", "1", "1",
                                                 "00000001", "AC", "AC", "1"}));
    EXPECT_EQ(rows[2][6], "");
    EXPECT_EQ(rows[2][7], "AB");
    EXPECT_EQ(rows[3][6], "не показан");
}

// Typed answers and numbers: right or wrong as logged, and the wrong ones
// given most often named, the same once trimmed and case folded (or the same
// number) counted together, as first typed.
TEST(Analysis, TypedAnswersNameTheWrongOnesGivenMostOften) {
    // "%C1%E0%EB%EB" is "Балл" in the code page, "%E1%E0%EB%EB" "балл".
    const char* const answers[] = {
        "1:T%D1%F4%E5%F0%E0:1:00000001 2:T3.5:1:00000002", // Сфера, 3.5
        "1:T%C1%E0%EB%EB:0:00000001 2:T3%2C50:1:00000002", // Балл, 3,50
        "1:T%20%E1%E0%EB%EB:0:00000001 2:T4:0:00000002",   // " балл", 4
        "1:T%F8%E0%F0:0:00000001 2:T4.0:0:00000002",       // шар, 4.0
        "1:T:0:00000001 2:T-1:0:00000002",                 // nothing, -1
        "1:T%F8%E0%F0:0:00000001 2:T:0:00000002",          // шар, nothing
        "1:Tx:0:00000001 2:T:0:00000002",
        "1:Ty:0:00000001 2:T:0:00000002",
    };
    std::string text;
    for (std::size_t i = 0; i < std::size(answers); ++i)
        text += line(std::string(1, static_cast<char>('A' + i)), 1, answers[i]);
    const AnswersLog log = ParseAnswersLog(text);
    const TestAnalysis a = AnalyseTest(log, 1, AttemptChoice::All);
    ASSERT_EQ(a.unreadable, 0);
    ASSERT_EQ(a.questions.size(), 2u);
    const QuestionStats& word = a.questions[0];
    EXPECT_TRUE(word.typed);
    EXPECT_EQ(word.asked, 8);
    EXPECT_EQ(word.correct, 1);
    EXPECT_EQ(word.chosen[0], 1) << "left empty";
    EXPECT_EQ(WrongTypedNote(word), "Частые неверные ответы: «Балл» — 2, «шар» — 2, «x» — 1");
    const QuestionStats& number = a.questions[1];
    EXPECT_EQ(number.correct, 2);
    EXPECT_EQ(number.asked, 8);
    EXPECT_EQ(number.chosen[0], 3) << "left empty";
    EXPECT_EQ(WrongTypedNote(number), "Частые неверные ответы: «4» — 2, «-1» — 1");
    EXPECT_EQ(a.questions[1].strongerDistractor(), 0);
    const CsvRows rows = AnswersCsvRows(log, a.attemptIndexes);
    EXPECT_EQ(rows[1][6], "Сфера");
    EXPECT_EQ(rows[1][8], "1");
    EXPECT_EQ(rows[4][6], "3,50");
    EXPECT_EQ(rows[9][6], "");
    EXPECT_EQ(rows[9][8], "0");
}

// Matching: right only with every pair right; each pair's count of right
// matches; none chosen is no answer.
TEST(Analysis, MatchingCountsEachPairMatchedRight) {
    std::string text = line("A", 1, "1:M123:M123:00000001 2:1:1:00000002");
    text += line("B", 1, "1:M133:M123:00000001 2:2:1:00000002");
    text += line("C", 1, "1:M000:M123:00000001 2:1:1:00000002");
    text += line("D", 1, "1:M21:M12:00000001");
    const AnswersLog log = ParseAnswersLog(text);
    const TestAnalysis a = AnalyseTest(log, 1, AttemptChoice::All);
    ASSERT_EQ(a.questions.size(), 3u) << "the pairs tell the forms apart";
    const QuestionStats& q = a.questions[0];
    EXPECT_EQ(q.pairs, 7u);
    EXPECT_EQ(q.asked, 3);
    EXPECT_EQ(q.correct, 1);
    EXPECT_EQ(q.pairsRight, (std::array<int, 5>{2, 1, 2, 0, 0}));
    EXPECT_EQ(q.chosen[0], 1);
    EXPECT_EQ(q.strongerDistractor(), 0);
    EXPECT_EQ(PairNote(q, 2), "Пара B сопоставлена верно в 1 попытке из 3");
    EXPECT_EQ(PairNote(q, 4), "");
    EXPECT_EQ(a.questions[1].pairs, 3u);
    EXPECT_EQ(a.questions[1].pairsRight, (std::array<int, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(a.questions[2].asked, 3) << "C's attempt reached question 2 though none chosen in 1";
    const CsvRows rows = AnswersCsvRows(log, a.attemptIndexes);
    EXPECT_EQ(rows[3][6], "A→A B→C C→C");
    EXPECT_EQ(rows[3][7], "A→A B→B C→C");
    EXPECT_EQ(rows[3][8], "0");
    EXPECT_EQ(rows[5][6], "A→— B→— C→—");
}

TEST(Analysis, NoAttemptsOfTheTest) {
    const TestAnalysis a = AnalyseTest(ParseAnswersLog(sixStudents()), 5, AttemptChoice::All);
    EXPECT_EQ(a.attempts, 0);
    EXPECT_TRUE(a.questions.empty());
    EXPECT_EQ(AnalysisSummary(a), "Попыток: 0");
}

// How many texts a file gives is the test file reader's (quiz::ReadQuestionTexts).
TEST(Analysis, CurrentQuestionTextsAreThoseOfTheTestsFile) {
    testsupport::TempDir dir;
    testsupport::writeTestFile("test4", {{"Q1", "1"}, {"\xA3\xBC", "2"}}, "2");
    testsupport::writeTestFile("test3", {{"other", "1"}}, "1");
    const auto texts = CurrentQuestionTexts(4);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].bytes(), "Q1");
    EXPECT_EQ(texts[2].bytes(), "\xA3\xBC");
    EXPECT_EQ(CurrentQuestionTexts(5).size(), 1u) << "no file";
}

} // namespace
