#include "accounts/scrambled.h"
#include "accounts/sessionstate.h"
#include "banktests.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "testing/attempt.h"
#include "testing/session.h"

#include <gtest/gtest.h>

// Matching questions as the builder's own source, GIFT and a test ask them.
using namespace quiz;
using namespace banktests;

namespace {

// A source in the test files' code page, as the builder's own sources are.
std::string cp(std::string_view utf8) {
    return std::string(platform::codec::encode(utf8).bytes());
}

// A source and the pairs it builds, as Pairs::pairs() gives them.
struct Written {
    const char* name;
    std::string source;
    std::string pairs;
};

class Pairs : public Exchange {
protected:
    // Each source builds one matching question of its pairs.
    template <std::size_t N> void expectPairs(const Written (&cases)[N]) {
        for (const auto& c : cases) {
            std::filesystem::remove(dir.path() / "Test1.ini");
            const auto r = build(c.source);
            ASSERT_FALSE(r.fault) << c.name << ": line " << r.fault->line << " "
                                  << r.fault->message;
            EXPECT_TRUE(r.skipped.empty()) << c.name;
            EXPECT_EQ(value("1", "type"), "matching") << c.name;
            EXPECT_EQ(pairs(), c.pairs) << c.name;
            const WholeTestFile whole = ReadWholeTestFile(dir.file("Test1.ini"));
            ASSERT_FALSE(whole.refusal) << c.name << ": " << *whole.refusal;
        }
    }
    std::string value(const std::string& section, const std::string& key) {
        const accounts::ScrambledFile file(dir.file("Test1.ini"));
        return file.has(section, key) ? platform::codec::decode(file.read(section, key)) : "";
    }
    // The question's pairs as "m1=a1,m2=a2,...|ap", an extra right item as "=a".
    std::string pairs(const std::string& section = "1") {
        std::string out;
        for (int k = 1; k <= 5; ++k) {
            const std::string right = value(section, "a" + std::to_string(k));
            if (!right.empty())
                out += (out.empty() ? "" : ",") + value(section, "m" + std::to_string(k)) + "=" +
                       right;
        }
        return out + "|" + value(section, "ap");
    }
};

TEST_F(Pairs, SourcePairsBecomeTheKeysOfTheTestFile) {
    const Written cases[] = {
        {"two pairs", cp("Q\n[matching]\nA) Сфера -> Sphere\nB) Куб -> Cube\n"),
         "Сфера=Sphere,Куб=Cube|12"},
        {"five pairs, blanks around the arrow taken off",
         "Q\n[matching]\nA) a->1\nB)  b  ->  2 \nC) c -> 3\nD) d -> 4\nE) e -> 5\n",
         "a=1,b=2,c=3,d=4,e=5|12345"},
        {"an extra right item", cp("Q\n[matching]\nA) a -> 1\nB) -> Тор\nC) c -> 3\n"),
         "a=1,=Тор,c=3|13"},
        {"a right item with an arrow of its own", "Q\n[matching]\nA) a -> x -> y\nB) b -> z\n",
         "a=x -> y,b=z|12"},
        {"a pair written again replaces its letter",
         "Q\n[matching]\nA) a -> 1\nB) b -> 2\nA) -> 3\nC) c -> 1\n", "=3,b=2,c=1|23"},
    };
    expectPairs(cases);
}

// The builder keeps a question's answers for the next one that lacks them;
// a matching question never lists what it did not write, and the keys of
// one choice after it are the old ones.
TEST_F(Pairs, AQuestionBesideOthersTakesNothingOfTheirs) {
    const auto r = build(cp("Q1\nA) x*\nB) y\nC) c\nD) d\nE) e\n"
                            "Q2\n[matching]\nA) a -> 1\nB) b -> 2\n"
                            "Q3\nA) z\nB) w*\nC) c3\nD) d3\nE) e3\n"));
    ASSERT_FALSE(r.fault) << r.fault->message;
    EXPECT_EQ(pairs("2"), "a=1,b=2|12");
    EXPECT_EQ(value("3", "a1"), "A) z");
    EXPECT_EQ(value("3", "ap"), "2");
    const accounts::ScrambledFile file(dir.file("Test1.ini"));
    EXPECT_FALSE(file.has("1", "m1"));
    EXPECT_FALSE(file.has("3", "m1"));
    EXPECT_FALSE(file.has("3", "type"));
}

// A test rebuilt over itself: a section's left items go with its matching
// question, whatever stands there after.
TEST_F(Pairs, ARebuiltSectionKeepsNoLeftItemsOfItsFormerQuestion) {
    ASSERT_FALSE(build(cp("Q1\n[matching]\nA) a -> 1\nB) b -> 2\nC) c -> 3\n"
                          "Q2\n[matching]\nA) a -> 1\nB) b -> 2\nC) c -> 3\n"))
                     .fault);
    ASSERT_FALSE(build(cp("Q1\nA) x*\nB) y\nC) c\nD) d\nE) e\n"
                          "Q2\n[matching]\nA) x -> 1\nC) -> 3\nB) y -> 2\n"))
                     .fault);
    EXPECT_EQ(value("1", "type"), "");
    EXPECT_EQ(value("1", "m1"), "");
    EXPECT_EQ(pairs("2"), "x=1,y=2,=3|12");
    const WholeTestFile whole = ReadWholeTestFile(dir.file("Test1.ini"));
    ASSERT_FALSE(whole.refusal) << *whole.refusal;
    EXPECT_EQ(whole.questions[0].key.type, QuestionType::OneChoice);
    EXPECT_EQ(whole.questions[1].key.right, 3u);
}

TEST_F(Pairs, FaultyPairsAreRefusedWithTheirLine) {
    const Refused cases[] = {
        {"one pair", cp("Q\n[matching]\nA) a -> 1\nB) -> 2\n"), 1, "меньше двух пар"},
        {"no pair at all", cp("Q\n[matching]\n"), 1, "меньше двух пар"},
        {"a sixth pair",
         cp("Q\n[matching]\nA) a -> 1\nB) b -> 2\nC) c -> 3\nD) d -> 4\nE) e -> 5\nF) f -> 6\n"), 8,
         "не больше пяти пар"},
        {"no arrow", cp("Q\n[matching]\nA) a -> 1\nB) b = 2\n"), 4, "пара"},
        {"an empty right item", cp("Q\n[matching]\nA) a -> 1\nB) b -> \n"), 4, "нет правой части"},
        {"two equal right items", cp("Q\n[matching]\nA) a -> Куб\nB) b -> 2\nC) c ->  КУБ\n"), 5,
         "повторяет"},
        {"an extra right item equal to a pair's",
         cp("Q\n[matching]\nA) a -> 1\nB) b -> 2\nE) -> 2\n"), 5, "повторяет"},
        {"an unknown type line names matching", cp("Q\n[match]\nA) a -> 1\n"), 2, "[matching]"},
    };
    expectRefused(cases, true);
}

TEST_F(Pairs, GiftPairsAreReadWithTheirExtraItems) {
    const Written cases[] = {
        {"three pairs on their lines",
         "::M:: Сопоставьте {\n=Куб -> Cube\n=Шар -> Sphere\n"
         "=Тор -> Torus\n}\n",
         "Куб=Cube,Шар=Sphere,Тор=Torus|123"},
        {"two pairs on one line, as the platforms would not take", "Q {=a -> 1 =b -> 2}",
         "a=1,b=2|12"},
        {"an extra right item", "Q {=a -> 1 =b -> 2 = -> 3}", "a=1,b=2,=3|12"},
        {"escapes and html", "Q {=[html]a &amp; b -> 1 =c\\=d -> 2\\{x\\}}", "a & b=1,c=d=2{x}|12"},
    };
    expectPairs(cases);
    const Refused refused[] = {
        {"one pair and an extra item", "Q {=a -> 1 = -> 2}", 1, "меньше двух пар"},
        {"a pair without its arrow", "Q {\n=a -> 1\n=b 2\n}", 3, "без «->»"},
        {"six items", "Q {\n=a -> 1\n=b -> 2\n=c -> 3\n=d -> 4\n=e -> 5\n=f -> 6\n}", 7,
         "больше пяти"},
        {"equal right items", "Q {\n=a -> x\n=b -> X\n}", 3, "повторяет"},
        {"an empty right item", "Q {\n=a -> 1\n=b ->\n}", 3, "нет правой части"},
    };
    std::filesystem::remove(dir.path() / "Test1.ini");
    expectRefused(refused, false);
}

TEST_F(Pairs, GiftGoesOutAndComesBackTheSameAikenRefuses) {
    const std::string source = cp("Q\n[matching]\nA) [x] a -> 1\nB) b: c -> {2}\nC) -> 3\n"
                                  "D) Куб -> Cube\n");
    ASSERT_FALSE(build(source).fault);
    const std::string first = pairs();
    EXPECT_EQ(first, "[x] a=1,b: c={2},=3,Куб=Cube|124");
    const ExportResult gift =
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.gift"), ExchangeFormat::Gift);
    ASSERT_FALSE(gift.refusal) << *gift.refusal;
    EXPECT_NE(gift.text.find("=b\\: c -> \\{2\\}\r\n= -> 3\r\n"), std::string::npos) << gift.text;
    std::filesystem::remove(dir.path() / "Test1.ini");
    const auto back = build(gift.text);
    ASSERT_FALSE(back.fault) << back.fault->line << " " << back.fault->message;
    EXPECT_EQ(pairs(), first);
    const ExportResult aiken =
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.txt"), ExchangeFormat::Aiken);
    ASSERT_TRUE(aiken.refusal);
    EXPECT_NE(aiken.refusal->find("Вопрос 1: в формате Aiken"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt"));
}

// The lists are shuffled by the attempt: the places chosen give the right
// items through its order; each pair counts its share.
TEST_F(Pairs, PairsAnsweredScoreTheirShare) {
    ASSERT_FALSE(build(cp("Q\n[matching]\nA) a -> 1\nB) b -> 2\nC) c -> 3\nD) d -> 4\n"
                          "E) -> 5\n"))
                     .fault);
    std::filesystem::create_directories(dir.path() / "data" / "tests");
    std::filesystem::rename(dir.path() / "Test1.ini", dir.path() / "data" / "tests" / "test1.ini");
    Attempt attempt;
    attempt.questions = {1};
    // The lists show 5 3 1 4 2: the right item 1 at place 3, 2 at 5, 3 at 2, 4 at 4.
    attempt.letters = {{5, 3, 1, 4, 2}};
    const struct {
        const char* name;
        std::array<int, 5> places;
        double score;
        std::array<int, 5> matched;
    } cases[] = {
        {"all right", {3, 5, 2, 4, 0}, 1.0, {1, 2, 3, 4, 0}},
        {"some right", {3, 5, 4, 2, 0}, 0.5, {1, 2, 4, 3, 0}},
        {"none right", {5, 3, 4, 2, 0}, 0.0, {2, 1, 4, 3, 0}},
        {"unanswered", {0, 0, 0, 0, 0}, 0.0, {0, 0, 0, 0, 0}},
        {"the extra item chosen", {1, 5, 2, 4, 0}, 0.75, {5, 2, 3, 4, 0}},
        {"one list left empty", {3, 0, 2, 4, 0}, 0.75, {1, 0, 3, 4, 0}},
    };
    for (const auto& c : cases) {
        accounts::SessionState state;
        state.CurrentTest = "test1";
        TestRecord record;
        ShownQuestion asked = StartTest(state, &record, &attempt);
        ASSERT_EQ(asked.key.type, QuestionType::Matching) << c.name;
        EXPECT_EQ(platform::codec::decode(asked.answers[0]), "5") << c.name;
        EXPECT_EQ(Answer(state, GivenAnswer::Matched(c.places), asked, &record, &attempt),
                  AnswerResult::Finished)
            << c.name;
        EXPECT_DOUBLE_EQ(state.CorrectCount + state.PartialPoints, c.score) << c.name;
        ASSERT_EQ(record.answers.size(), 1u) << c.name;
        EXPECT_EQ(record.answers[0].matched, c.matched) << c.name;
    }
}

} // namespace
