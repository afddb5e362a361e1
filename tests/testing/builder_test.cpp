/*
 * Tests of BuildTestFile, which turns a line-based source into a scrambled test file. A source
 * holds question lines, answer lines "A)" to "E)", "*" marks, separators of eight asterisks and
 * optional type lines. Each fixture build writes source.txt, builds it into a named test with one
 * shared BuilderScratch, and reads single keys back through ReadScrambled, or the whole file
 * through ScrambledFile and ReadWholeTestFile. Further tests cover name checks, refusal to replace
 * files that are not test files, write errors, and byte equality with a replay of line-by-line
 * writes. Two more run a built file through a test session and check how an existing test is
 * described before it is replaced.
 */
#include "accounts/scrambled.h"
#include "banktests.h"
#include "platform/codec.h"
#include "platform/rtlerror.h"
#include "support/checked.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testing/builder.h"
#include "testing/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace quiz;
using accounts::ReadScrambled;

namespace {

// Wraps a stored name as a NewTestName through testsupport::accepted, for names the tests expect
// the checks to pass.
NewTestName testName(platform::StoredView name) {
    return testsupport::accepted<NewTestName>(name);
}

// Scratch lives as long as the fixture, so within one test each build starts from what the
// previous build left in it.
class Builder : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    BuilderScratch scratch;

    // Each call replaces source.txt, so only the latest source is ever built. The scratch carries
    // over from earlier builds in the same test.
    BuildResult build(const std::string& source, const std::string& name = "Test1") {
        testsupport::spit(dir.path() / "source.txt", source);
        return BuildTestFile(dir.file("source.txt"), testName(testsupport::stored(name)), scratch);
    }
    // Reads one key of one section of Test1.ini and returns its bytes, e.g. section "1", key "q"
    // for the first question's text or section "inf", key "vsego" for the count.
    std::string value(const std::string& section, const std::string& key) {
        return ReadScrambled(testsupport::stored(section), key, "\\Test1.ini").bytes();
    }
};

// Uses CR LF line ends and an eight-asterisk separator between two five-answer questions, which
// must give two sections and a count of 2.
TEST_F(Builder, SevenLineExampleWritesBothQuestionsAndCountsThem) {
    const auto r = build("Q1\r\nA) x*\r\nB) y\r\nC) c\r\nD) d\r\nE) e\r\n********\r\n"
                         "Q2\r\nA) z\r\nB) w*\r\nC) c2\r\nD) d2\r\nE) e2\r\n");
    ASSERT_FALSE(r.fault) << r.fault->message;
    EXPECT_EQ(r.questions, 2);
    EXPECT_EQ(value("1", "q"), "Q1");
    // The mark is replaced by a blank, not removed: "A) x*" is stored as "A) x ", while the
    // unmarked "B) y" stays as written.
    EXPECT_EQ(value("1", "a1"), "A) x ");
    EXPECT_EQ(value("1", "a2"), "B) y");
    // ap holds the number of the marked letter: A gives 1, and B in the second question gives 2.
    EXPECT_EQ(value("1", "ap"), "1");
    EXPECT_EQ(value("2", "a1"), "A) z");
    EXPECT_EQ(value("2", "a2"), "B) w ");
    EXPECT_EQ(value("2", "ap"), "2");
    EXPECT_EQ(value("inf", "vsego"), "2") << "every question is asked";
    // After the build, scratch field 7 holds the number of the last question written.
    EXPECT_EQ(scratch.values[7], "2"_st);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".Test1.ini.lock") &&
                 std::filesystem::exists(dir.path() / "Edit8.ini"));
}

// A type line after the question line asks for another type than one
// choice; without one, marks and "*" in answers mean what they always did.
TEST_F(Builder, TypeLinesMakeQuestionsOfOtherTypes) {
    // Fills in D and E so that the one-choice and several cases each have all five answers.
    const std::string rest = "D) d\nE) e\n";
    // ap lists the numbers of the right answers in letter order. With A and C marked, several
    // gives "13", but one choice keeps only the later mark, "3". With weights, only answers above
    // zero count: A 50, B -100, C 50 gives "13". The w key lists five values joined by ";", 0 for
    // unweighted answers, with "%" dropped. True/false stores by letter, so B written before A
    // still lands in a2.
    const struct {
        const char* name;
        std::string source;
        QuestionType type;
        std::string ap;
        std::string weights; // "w", empty for none
        std::string a1, a2;
    } cases[] = {
        {"two marks without a type line: one choice, the later wins",
         "Q\nA) x*\nB) y\nC) c*\n" + rest, QuestionType::OneChoice, "3", "", "A) x ", "B) y"},
        {"a weight-like text in one choice is the answer's own", "Q\nA) 2*50\nB) y*\nC) c\n" + rest,
         QuestionType::OneChoice, "2", "", "A) 2*50", "B) y "},
        {"several, all or nothing", "Q\n[several]\nA) x*\nB) y\nC) c*\n" + rest,
         QuestionType::Several, "13", "", "A) x ", "B) y"},
        {"several with one right answer", "Q\n[several]\nA) x\nB) y*\nC) c\n" + rest,
         QuestionType::Several, "2", "", "A) x", "B) y "},
        {"type line after empty lines", "Q\n\n[several]\n\nA) x*\nB) y*\nC) c\n" + rest,
         QuestionType::Several, "12", "", "A) x ", "B) y "},
        {"an answer written again keeps only its own mark",
         "Q\n[several]\nA) x*\nB) y*\nC) c\nA) x\n" + rest, QuestionType::Several, "2", "", "A) x",
         "B) y "},
        {"weights", "Q\n[several]\nA) x*50\nB) y*-100\nC) c*50%\n" + rest, QuestionType::Several,
         "13", "50;-100;50;0;0", "A) x ", "B) y"},
        {"decimal weights", "Q\n[several]\nA) x*33.3\nB) y*33.3\nC) c*33.4\n" + rest,
         QuestionType::Several, "123", "33.3;33.3;33.4;0;0", "A) x ", "B) y "},
        {"a text with blanks after * is no weight",
         "Q\n[several]\nA) 2*3 = 6*\nB) y\nC) c\n" + rest, QuestionType::Several, "1", "",
         "A) 2*3 = 6 ", "B) y"},
        {"true/false, false right", "Q\n[truefalse]\nA) Верно\nB) Неверно*\n",
         QuestionType::TrueFalse, "2", "", "A) Верно", "B) Неверно "},
        {"true/false, the later mark wins", "Q\n[truefalse]\nA) Верно*\nB) Неверно*\n",
         QuestionType::TrueFalse, "2", "", "A) Верно ", "B) Неверно "},
        {"true/false, true right", "Q\n[truefalse]\nB) Неверно\nA) Верно*\n",
         QuestionType::TrueFalse, "1", "", "A) Верно ", "B) Неверно"},
    };
    for (const auto& c : cases) {
        // A rebuild leaves sections it does not write, as the replacement test shows. Removing the
        // file first keeps a type or w key from an earlier case out of this case's checks.
        std::filesystem::remove(dir.path() / "Test1.ini");
        const auto r = build(c.source);
        ASSERT_FALSE(r.fault) << c.name << ": line " << r.fault->line << " " << r.fault->message;
        EXPECT_EQ(r.questions, 1) << c.name;
        EXPECT_EQ(value("1", "q"), "Q") << c.name;
        EXPECT_EQ(value("1", "ap"), c.ap) << c.name;
        EXPECT_EQ(value("1", "a1"), c.a1) << c.name;
        EXPECT_EQ(value("1", "a2"), c.a2) << c.name;
        const accounts::ScrambledFile file(dir.file("Test1.ini"));
        // Only types other than one choice write a type key. A one-choice question keeps exactly
        // the keys it always had.
        EXPECT_EQ(file.has("1", "type"), c.type != QuestionType::OneChoice)
            << c.name << ": nothing new for one choice";
        if (c.type != QuestionType::OneChoice) {
            EXPECT_EQ(value("1", "type"), TypeName(c.type)) << c.name;
        }
        // The w key is written only when the source gave weights.
        EXPECT_EQ(file.has("1", kWeightsKey), !c.weights.empty()) << c.name;
        if (!c.weights.empty()) {
            EXPECT_EQ(value("1", kWeightsKey), c.weights) << c.name;
        }
        // Reading the whole file back must accept it and report the same type for the first
        // question.
        const WholeTestFile whole = ReadWholeTestFile(dir.file("Test1.ini"));
        ASSERT_FALSE(whole.refusal) << c.name << ": " << *whole.refusal;
        EXPECT_EQ(whole.questions.at(0).key.type, c.type) << c.name;
    }
}

// A typed answer or a number: every answer line is accepted, its text without
// the "A) " and blanks around it; the answers of the question before are left
// behind.
TEST_F(Builder, TypedAnswersAndNumbersKeepTheAcceptedOnes) {
    // ap lists the letters given, e.g. A, B and D give "124". Letters not given stay empty. Number
    // answers have their decimal comma stored as a point: "3,5:0,1" becomes "3.5:0.1".
    const struct {
        const char* name;
        std::string source; // after a question of five answers
        QuestionType type;
        std::string ap;
        std::array<std::string, 5> answers;
    } cases[] = {
        {"one word", "[typed]\nA) сфера\n", QuestionType::Typed, "1", {"сфера", "", "", "", ""}},
        {"blanks around and a mark dropped",
         "[typed]\nA)   куб  фигура  *\nC) Әліпби\n",
         QuestionType::Typed,
         "13",
         {"куб  фигура", "", "Әліпби", "", ""}},
        {"five answers",
         "[typed]\nA) a\nB) b\nC) c\nD) d\nE) e\n",
         QuestionType::Typed,
         "12345",
         {"a", "b", "c", "d", "e"}},
        {"an answer written again replaces it",
         "[typed]\nA) a\nA) b\n",
         QuestionType::Typed,
         "1",
         {"b", "", "", "", ""}},
        {"exact number", "[number]\nA) 3.5\n", QuestionType::Number, "1", {"3.5", "", "", "", ""}},
        {"comma, tolerance and range",
         "[number]\nA) 3,5:0,1\nB) -1..1\nD) 0\n",
         QuestionType::Number,
         "124",
         {"3.5:0.1", "-1..1", "", "0", ""}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.path() / "Test1.ini");
        // Q0 with five answers comes first, so the question under test is section "2". Its unset
        // letters must stay empty and not keep Q0's answers.
        const auto r = build("Q0\nA) x*\nB) y\nC) z\nD) w\nE) v\nQ\n" + c.source);
        ASSERT_FALSE(r.fault) << c.name << ": line " << r.fault->line << " " << r.fault->message;
        EXPECT_EQ(value("2", "type"), TypeName(c.type)) << c.name;
        EXPECT_EQ(value("2", "ap"), c.ap) << c.name;
        // Skips the first key, so k = 0 checks a1 and k = 4 checks a5.
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_EQ(value("2", kQuestionKeys[k + 1]), c.answers[k]) << c.name << " a" << k + 1;
        const WholeTestFile whole = ReadWholeTestFile(dir.file("Test1.ini"));
        ASSERT_FALSE(whole.refusal) << c.name << ": " << *whole.refusal;
        EXPECT_EQ(whole.questions.at(1).key.type, c.type) << c.name;
    }
}

// A question of one type next to one of another: each keeps its own keys.
TEST_F(Builder, TypesMixInOneSource) {
    const auto r = build("Q1\n[several]\nA) x*\nB) y\nC) c*\nD) d\nE) e\n"
                         "Q2\nA) z\nB) w*\nC) c2\nD) d2\nE) e2\n"
                         "Q3\n[truefalse]\nA) t*\nB) f\n");
    ASSERT_FALSE(r.fault) << r.fault->message;
    EXPECT_EQ(r.questions, 3);
    EXPECT_EQ(value("1", "type"), "several");
    EXPECT_EQ(value("2", "ap"), "2");
    EXPECT_EQ(value("3", "ap"), "1");
    EXPECT_EQ(value("3", "a3"), "C) c2") << "true/false keeps the scratch of C to E";
    const accounts::ScrambledFile file(dir.file("Test1.ini"));
    // Q2 sits between two typed questions but is one choice, so it still gets no type key.
    EXPECT_FALSE(file.has("2", "type"));
    EXPECT_EQ(value("3", "type"), "truefalse");
}

// The typed name is stored text; the file is named in the system's own
// encoding, so every program finds it by that name.
TEST_F(Builder, NamesInCyrillicAndKazakhNameTheFileAsTyped) {
    // Each name is encoded to stored text for the build. The folder listing is then turned back
    // into UTF-8, which must show the name exactly as typed.
    for (const std::string name :
         {"Тест 3", "Введите название теста (Test1-Test10)", "Сынақ ӘҒҚҢӨҰҮҺ әғқңөұүһ"}) {
        SCOPED_TRACE(name);
        testsupport::spit(dir.path() / "source.txt", "Q1\nA) a*\nB) b\nC) c\nD) d\nE) e\n");
        ASSERT_FALSE(
            BuildTestFile(dir.file("source.txt"), testName(platform::codec::encode(name)), scratch)
                .fault);
        const auto file = dir.path() / platform::fsPath(name + ".ini");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(platform::utf8Path(entry.path().filename()));
        EXPECT_NE(std::find(names.begin(), names.end(), name + ".ini"), names.end());
        // The reader finds the file through the same leading-backslash path form it uses for
        // Test1.ini.
        EXPECT_EQ(ReadScrambled("1"_st, "q", "\\" + name + ".ini"), "Q1"_st);
        // remove returns true only when a file existed at that path, which shows that fsPath names
        // the file the build wrote.
        EXPECT_TRUE(std::filesystem::remove(file));
    }
}

// The shared answers mark E, so ap is 5 unless a line marked later changes it.
TEST_F(Builder, LineKinds) {
    const std::string answers = "A) a\nB) b\nC) c\nD) d\nE) e*\n";
    const struct {
        const char* name;
        std::string source;
        std::vector<std::string> questions; // "q" of each section
        // A line ending in "*" whose first character is A to E sets ap, even when it is a question
        // line. "Cat*" gives 3 because no later answer is marked. Only exactly eight asterisks
        // make a separator; seven, nine or eight plus a blank are question text. A trailing blank
        // after "*" means the line is not marked.
        std::string ap1;
    } cases[] = {
        {"question ending in * keeps it and sets ap", "Cats?*\n" + answers, {"Cats?*"}, "5"},
        {"question starting with C and marked",
         "Cat*\nA) a\nB) b\nC) c\nD) d\nE) e\n",
         {"Cat*"},
         "3"},
        {"seven asterisks are a question", "*******\n" + answers, {"*******"}, "5"},
        {"nine asterisks are a question", "*********\n" + answers, {"*********"}, "5"},
        {"separator with a blank is a question", "******** \n" + answers, {"******** "}, "5"},
        {"Cyrillic A makes a question line",
         "Q\n" + answers + "\xC0) a*\n" + answers,
         {"Q", "\xC0) a*"},
         "5"},
        {"marked line ending in * and a blank is not marked",
         "Q\nA) a*\nB) b* \nC) c\nD) d\nE) e\n",
         {"Q"},
         "1"},
        {"empty lines and separators before the first question are skipped",
         "\n********\n\nQ\n" + answers,
         {"Q"},
         "5"},
        {"repeated letter replaces, later mark wins",
         "Q\nA) a*\nB) b\nC) c\nD) d\nE) e\nA) again\nD) dd*\n",
         {"Q"},
         "4"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.path() / "Test1.ini");
        const auto r = build(c.source);
        ASSERT_FALSE(r.fault) << c.name << ": line " << r.fault->line << " " << r.fault->message;
        EXPECT_EQ(r.questions, static_cast<int>(c.questions.size())) << c.name;
        for (std::size_t i = 0; i < c.questions.size(); ++i)
            EXPECT_EQ(value(std::to_string(i + 1), "q"), c.questions[i]) << c.name;
        EXPECT_EQ(value("1", "ap"), c.ap1) << c.name;
        // No test section is ever named Edit8, so reading it gives the value for a missing key.
        EXPECT_EQ(value("Edit8", "q"), accounts::missingKeyValue().bytes()) << c.name;
    }
}

TEST_F(Builder, FaultySourcesAreRefusedWithTheirLineAndWriteNothing) {
    const banktests::Refused cases[] = {
        {"no question at all", "\n********\n\n", 3, "нет ни одного вопроса"},
        {"empty source is numbered 1", "", 1, "нет ни одного вопроса"},
        {"no question numbered by the last line", "\n\n********", 3, "нет ни одного вопроса"},
        {"escape in an answer", "Q\nA) a*\nB) b\x1b\nC) c\nD) d\nE) e\n", 3,
         "управляющий символ (код 27)"},
        // Earlier in the file a zero byte is taken for a file that is no text.
        {"zero byte past the first 64 KB", "Q\n" + std::string(65536, 'x') + std::string("\0\n", 2),
         2, "управляющий символ (код 0)"},
        {"control fault before a later structural one", "A) a\x7f\n", 1,
         "управляющий символ (код 127)"},
        {"a line longer than a read gives back",
         "Q\n" + std::string(2048, 'x') + "\nA) a*\nB) b\nC) c\nD) d\nE) e\n", 2,
         "длиннее 2047 символов"},
        {"answer before the first question", "\nA) a*\nQ\n", 2, "до первого вопроса"},
        {"missing answer", "Q1\nA) a*\nB) b\nC) c\nD) d\nE) e\nQ2\nA) a\nB) b*\nC) c\nE) e\n", 7,
         "нет ответа D)"},
        {"no marked answer", "Q1\nA) a\nB) b\nC) c\nD) d\nE) e\n", 1, "не отмечен"},
        {"unknown type line", "Q\n[multi]\nA) a*\nB) b\nC) c\nD) d\nE) e\n", 2,
         "неизвестный тип вопроса"},
        {"weight above 100", "Q\n[several]\nA) a*150\nB) b\nC) c\nD) d\nE) e\n", 3, "вес ответа"},
        {"weight of letters", "Q\n[several]\nA) a*5O\nB) b\nC) c\nD) d\nE) e\n", 3, "вес ответа"},
        {"weight ending in a point", "Q\n[several]\nA) a*50.\nB) b\nC) c\nD) d\nE) e\n", 3,
         "вес ответа"},
        {"no weight above 0", "Q\n[several]\nA) a*-50\nB) b*0\nC) c\nD) d\nE) e\n", 1,
         "не отмечен"},
        {"bare marks beside weights", "Q\n[several]\nA) a*\nB) b*50\nC) c\nD) d\nE) e\n", 1,
         "с весами"},
        {"several without a mark", "Q\n[several]\nA) a\nB) b\nC) c\nD) d\nE) e\n", 1, "не отмечен"},
        {"true/false with a third answer", "Q\n[truefalse]\nA) a*\nB) b\nC) c\n", 5,
         "только ответы A)"},
        {"true/false without B", "Q\n[truefalse]\nA) a*\n", 1, "нет ответа B)"},
        {"true/false marked on the question line", "Cats?*\n[truefalse]\nA) a\nB) b\n", 1,
         "не отмечен"},
        {"typed without answers", "Q\n[typed]\n********\n", 1, "нет принимаемого ответа"},
        {"typed answer left empty", "Q\n[typed]\nA) x\nB)  *\n", 4, "пустой принимаемый"},
        {"a sixth typed answer", "Q\n[typed]\nA) a\nB) b\nC) c\nD) d\nE) e\nF) f\n", 8,
         "не больше пяти"},
        {"number of letters", "Q\n[number]\nA) 3\nB) три\n", 4, "не число"},
        {"number with two points", "Q\n[number]\nA) 3.1.4\n", 3, "не число"},
        {"range the wrong way round", "Q\n[number]\nA) 5..1\n", 3, "от меньшего числа"},
        {"range with a word", "Q\n[number]\nA) 1..пять\n", 3, "два числа через \"..\""},
        {"negative tolerance", "Q\n[number]\nA) 3:-0.1\n", 3, "допуск не может"},
        {"tolerance of letters", "Q\n[number]\nA) 3:x\n", 3, "два числа через \":\""},
        {"number without answers", "Q1\n[number]\nQ2\nA) a*\nB) b\nC) c\nD) d\nE) e\n", 1,
         "нет принимаемого ответа"},
    };
    // Passing the scratch also checks that a refused source leaves scratch field 0 as "Edit1".
    banktests::expectRefused(
        cases, [this](const std::string& source) { return build(source); },
        dir.path() / "Test1.ini", &scratch);
}

// With the "A) " prefix the answer line is 2044 + 3 = 2047 characters, the longest accepted. Tabs
// are stored unchanged, and a marked line keeps its tab with the "*" turned into a blank.
TEST_F(Builder, TabsAndTheLongestLinesAreStoredAsTheyStand) {
    const std::string longest(2047 - 3, 'y');
    const auto r = build("Q\tone\nA) " + longest + "\nB) b\tb*\nC) c\nD) d\nE) e\n");
    ASSERT_FALSE(r.fault) << r.fault->message;
    EXPECT_EQ(value("1", "q"), "Q\tone");
    EXPECT_EQ(value("1", "a1"), "A) " + longest);
    EXPECT_EQ(value("1", "a2"), "B) b\tb ");
}

// The name names a file beside the source: it must be a plain file name on
// every system, never a way into another folder nor a device.
TEST(BuilderInput, TestNames) {
    // Device names are refused in any letter case, also with one or more extensions or a blank
    // before the extension ("aux .x"). Longer or altered forms such as LPT10, COMA, CONIN or
    // CLOCK$1 pass. The limit is 2047 bytes.
    const struct {
        const char* name;
        std::string text;
        std::string_view refusal; // empty: accepted
    } cases[] = {
        {"plain", "Test1", ""},
        {"Cyrillic with a blank", "\xd2\xe5\xf1\xf2 3", ""},
        {"the prompt text", "\xc2\xe2\xe5\xe4\xe8\xf2\xe5 (Test1-Test10)", ""},
        {"a dot inside", "test.1", ""},
        {"device-like but longer", "CONSOLE", ""},
        {"LPT10 is no device", "LPT10", ""},
        {"COM with a letter is no device", "COMA", ""},
        {"CONIN without its dollar is no device", "CONIN", ""},
        {"a dollar elsewhere", "CLOCK$1", ""},
        {"empty", "", kTestNameEmptyMessage},
        {"CR LF", "Test\r\n1", kTestNameControlMessage},
        {"tab", "Test\t1", kTestNameControlMessage},
        {"backslashes up two folders", "..\\..\\evil", kTestNameFolderMessage},
        {"slash", "tests/evil", kTestNameFolderMessage},
        {"drive colon", "C:evil", kTestNameFolderMessage},
        {"asterisk", "Test*", kTestNameFolderMessage},
        {"question mark", "Test?", kTestNameFolderMessage},
        {"quote", "\"Test\"", kTestNameFolderMessage},
        {"angle brackets", "<Test>", kTestNameFolderMessage},
        {"bar", "Test|1", kTestNameFolderMessage},
        {"dot", ".", kTestNameEndMessage},
        {"two dots", "..", kTestNameEndMessage},
        {"final dot", "Test1.", kTestNameEndMessage},
        {"final blank", "Test1 ", kTestNameEndMessage},
        {"CON", "CON", kTestNameDeviceMessage},
        {"prn in small letters", "prn", kTestNameDeviceMessage},
        {"Aux", "Aux", kTestNameDeviceMessage},
        {"NUL", "NUL", kTestNameDeviceMessage},
        {"COM1", "COM1", kTestNameDeviceMessage},
        {"com9", "com9", kTestNameDeviceMessage},
        {"LPT1", "LPT1", kTestNameDeviceMessage},
        {"lPt9", "lPt9", kTestNameDeviceMessage},
        {"COM0", "COM0", kTestNameDeviceMessage},
        {"lpt0", "lpt0", kTestNameDeviceMessage},
        {"CONIN$", "CONIN$", kTestNameDeviceMessage},
        {"conout$ with an extension", "conout$.ini", kTestNameDeviceMessage},
        {"Clock$", "Clock$", kTestNameDeviceMessage},
        {"CLOCK$ with a blank before the extension", "CLOCK$ .txt", kTestNameDeviceMessage},
        {"with an extension", "con.txt", kTestNameDeviceMessage},
        {"with two extensions", "NUL.tar.gz", kTestNameDeviceMessage},
        {"blank before the extension", "aux .x", kTestNameDeviceMessage},
        {"2047 bytes", std::string(2047, 't'), ""},
        {"2048 bytes", std::string(2048, 't'), kTestNameTooLongMessage},
    };
    for (const auto& c : cases) {
        const auto checked = NewTestName::parse(testsupport::stored(c.text));
        // refusal() is empty for an accepted name, matching the empty string_view in those cases.
        EXPECT_EQ(checked.refusal(), c.refusal) << c.name;
        if (checked) {
            // An accepted name keeps its text unchanged.
            EXPECT_EQ(checked->text(), testsupport::stored(c.text)) << c.name;
        }
    }
}

// "users" beside the source would be the program's own users file.
TEST_F(Builder, NeverReplacesAFileThatIsNoTestFile) {
    const std::string source = "Q\nA) a\nB) b\nC) c\nD) d\nE) e*\n";
    // The users file gets scrambled entries, one of them in an inf section, but no vsego key. It
    // must still not count as a test file.
    accounts::WriteScrambled("Aigul"_st, "password", "pw"_st, "\\users.ini");
    accounts::WriteScrambled("inf"_st, "password", "pw"_st, "\\users.ini");
    // The other cases write plain INI text or nothing. Neither an inf section without vsego nor an
    // unscrambled vsego makes a test file.
    const struct {
        const char* name;
        const char* file;
        const char* bytes; // none: as written above
    } cases[] = {
        {"the users file", "users", nullptr},
        {"a text file", "notes", "hello\r\n"},
        {"an empty file", "empty", ""},
        {"an inf section without vsego", "noCount", "[inf]\r\nother=1\r\n"},
        {"vsego that is not scrambled", "plain", "[inf]\r\nvsego=5\r\n"},
    };
    for (const auto& c : cases) {
        const auto file = dir.path() / (std::string(c.file) + ".ini");
        // The users case keeps the file written above instead of overwriting it.
        if (c.bytes != nullptr)
            testsupport::spit(file, c.bytes);
        // The bytes are read before the build so that the refusal can be shown to leave the file
        // unchanged.
        const std::string before = testsupport::slurp(file);
        const auto r = build(source, c.file);
        ASSERT_TRUE(r.refusal) << c.name;
        EXPECT_NE(r.refusal->find(std::string(c.file) + ".ini"), std::string::npos)
            << c.name << ": " << *r.refusal;
        EXPECT_EQ(testsupport::slurp(file), before) << c.name;
        EXPECT_EQ(scratch.values[0], "Edit1"_st) << c.name;
    }
    // A test file is rebuilt, whatever letter case its name is typed in.
    ASSERT_FALSE(build(source, "Test1").refusal);
    const auto r = build("R\nA) a\nB) b\nC) c\nD) d\nE) e*\n", "TEST1");
    EXPECT_FALSE(r.refusal);
    EXPECT_EQ(value("1", "q"), "R");
}

// A missing source throws platform::RtlError rather than returning a fault.
TEST_F(Builder, MissingSourceAndRefusedWriteLeaveTheFileAsItWas) {
    EXPECT_THROW(BuildTestFile(dir.file("nothing.txt"), testName("Test1"_st), scratch),
                 platform::RtlError);
    build("Q\nA) a\nB) b\nC) c\nD) d\nE) e*\n");
    const std::string before = testsupport::slurp(dir.path() / "Test1.ini");
    // Making the existing test file read-only forces the write to fail. The build must throw with
    // the file's path and leave its bytes as they were.
    testsupport::makeReadOnly(dir.path() / "Test1.ini");
    try {
        build("R\nA) a\nB) b\nC) c\nD) d\nE) e*\n");
        FAIL() << "built into a read-only file";
    } catch (const platform::RtlError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.file("Test1.ini"));
    }
    EXPECT_EQ(testsupport::slurp(dir.path() / "Test1.ini"), before);
}

// The per-line algorithm, written out: seven writes for every line from the
// first question on, then the count. One build must leave the same bytes.
TEST_F(Builder, OneReplacementLeavesTheBytesOfTheLineByLineWrites) {
    // Four questions are built first, so Test1.ini holds sections 1 to 4. The later two-question
    // build leaves sections 3 and 4 but sets vsego to 2.
    std::string longer;
    for (int i = 1; i <= 4; ++i)
        longer += "Long " + std::to_string(i) + "\nA) a\nB) b*\nC) c\nD) d\nE) e\n\n";
    build(longer);
    const std::string shorter =
        "First\nB) b*\nA) a\nC) c*\nD) d\nE) e\n********\nSecond\nA) a*\nB) b\nC) c\nD) d\nE) e\n";
    // Reference.ini starts as a copy of the four-question file. The replay below then writes over
    // it as the old line-by-line way would.
    std::filesystem::copy_file(dir.path() / "Test1.ini", dir.path() / "Reference.ini");
    build(shorter);

    // The key order matches the scratch fields: 0 is q, 1 to 5 are a1 to a5, 6 is ap, and field 7
    // names the section to write.
    const char* keys[] = {"q", "a1", "a2", "a3", "a4", "a5", "ap"};
    BuilderScratch s;
    int counter = 0;
    // An answer line fills its letter's field, with a mark turned into a blank. Any other line
    // except the separator starts a new section number. A line ending in "*" that starts with A to
    // E sets ap, e.g. "C) c*" sets a3 to "C) c " and ap to "3". All seven keys are rewritten after
    // every line, separator included.
    for (const std::string line : {"First", "B) b*", "A) a", "C) c*", "D) d", "E) e", "********",
                                   "Second", "A) a*", "B) b", "C) c", "D) d", "E) e"}) {
        if (line[1] == ')')
            s.values[1 + (line[0] - 'A')] = testsupport::stored(
                line.back() == '*' ? line.substr(0, line.size() - 1) + " " : line);
        else if (line != "********") {
            s.values[0] = testsupport::stored(line);
            s.values[7] = testsupport::stored(std::to_string(++counter));
        }
        if (line.back() == '*' && line != "********" && line[0] >= 'A' && line[0] <= 'E')
            s.values[6] = testsupport::stored(std::string(1, char('1' + line[0] - 'A')));
        for (int k = 0; k < 7; ++k)
            accounts::WriteScrambled(s.values[7], keys[k], s.values[k], "\\Reference.ini");
    }
    // The count goes last, after all the per-line writes.
    accounts::WriteScrambled("inf"_st, "vsego", testsupport::stored(std::to_string(counter)),
                             "\\Reference.ini");

    // The single build must leave exactly the bytes of the replay, not merely the same values.
    EXPECT_EQ(testsupport::slurp(dir.path() / "Test1.ini"),
              testsupport::slurp(dir.path() / "Reference.ini"));
    EXPECT_EQ(value("3", "q"), "Long 3") << "sections of the longer build stay";
    EXPECT_EQ(value("inf", "vsego"), "2");
}

TEST_F(Builder, BuiltFileServesATest) {
    std::filesystem::create_directories(dir.path() / "data" / "tests");
    // The build runs with data/tests as the current folder and still writes Test4.ini beside the
    // source, because the source path is given in full. The session then runs from the temporary
    // folder.
    std::filesystem::current_path(dir.path() / "data" / "tests");
    testsupport::spit(dir.path() / "source.txt",
                      "Q1\nA) a\nB) b*\nC) c\nD) d\nE) e\nQ2\nA) a\nB) b\nC) c\nD) d*\nE) e\n");
    ASSERT_FALSE(BuildTestFile(dir.file("source.txt"), testName("Test4"_st), scratch).fault);
    std::filesystem::current_path(dir.path());
    accounts::SessionState state;
    // "test4" is in small letters, yet the session finds the file the builder named Test4.
    state.CurrentTest = "test4"; // the builder's capital letter is found too
    EXPECT_FALSE(CheckTestFile(CurrentTestFile(state)));
    ShownQuestion asked = StartTest(state);
    EXPECT_EQ(asked.text, "Q1"_st);
    // 2 and 4 are the numbers of the marked B and D. Both answers are right, so the grade is 5.
    EXPECT_EQ(Answer(state, 2, asked), AnswerResult::NextQuestion);
    EXPECT_EQ(Answer(state, 4, asked), AnswerResult::Finished);
    GradeTest(state);
    EXPECT_EQ(state.Mark, 5);
}

} // namespace

namespace {

// What a build of a name would replace is found and told before it is.
TEST_F(Builder, AnExistingTestIsFoundWithWhatItHolds) {
    // No file and an INI without test keys both give nothing, so only a real test file is offered
    // for replacement.
    const NewTestName name = testName(testsupport::stored("Test1"));
    EXPECT_FALSE(FindExistingTest(name)) << "no file";
    testsupport::spit(dir.path() / "Test1.ini", "[notes]\r\nx=1\r\n");
    EXPECT_FALSE(FindExistingTest(name)) << "no test file";
    std::filesystem::remove(dir.path() / "Test1.ini");

    const std::string source = "Q1\r\nA) a*\r\nB) b\r\nC) c\r\nD) d\r\nE) e\r\n"
                               "Q2\r\nA) a\r\nB) b*\r\nC) c\r\nD) d\r\nE) e\r\n";
    // Options appear in the summary only when set: the third case lists answer shuffling alone
    // because its other fields are false or zero. The summary always starts with the question
    // count.
    const struct {
        const char* name;
        TestOptions options;
        const char* holds;
    } cases[] = {
        {"no options", {}, "вопросов: 2"},
        {"every option",
         {true, true, 1, 20, 2},
         "вопросов: 2, в попытке: 1, время: 20 мин, попыток: 2, вопросы перемешиваются, ответы "
         "перемешиваются"},
        {"answers shuffled only", {false, true, 0, 0, 0}, "вопросов: 2, ответы перемешиваются"},
    };
    testsupport::spit(dir.path() / "source.txt", source);
    for (const auto& c : cases) {
        // The same name is rebuilt for each case. FindExistingTest must return the file, the
        // question count 2 and exactly the options of the latest build.
        ASSERT_FALSE(BuildTestFile(dir.file("source.txt"), name, scratch, c.options).fault);
        const auto existing = FindExistingTest(name);
        ASSERT_TRUE(existing) << c.name;
        EXPECT_EQ(existing->file, dir.file("Test1.ini")) << c.name;
        EXPECT_EQ(existing->questions, 2) << c.name;
        EXPECT_EQ(existing->options, c.options) << c.name;
        EXPECT_EQ(ReplaceTestQuestion(*existing), "Тест \"" + dir.file("Test1.ini") +
                                                      "\" уже существует (" + c.holds +
                                                      "). Заменить его новым?")
            << c.name;
    }
}

} // namespace
