#include "platform/codec.h"
#include "platform/rtlerror.h"
#include "support/checked.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testing/exchange.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quiz;

namespace {

// A built test file as text: one line a question, "q|a1|a2|a3|a4|a5|ap".
std::string dump(const std::string& path) {
    const WholeTestFile whole = ReadWholeTestFile(path);
    if (whole.refusal)
        return "refused: " + *whole.refusal;
    std::string out;
    for (const StoredQuestion& q : whole.questions) {
        out += platform::codec::decode(q.question.text);
        for (const auto& a : q.question.answers)
            out += "|" + platform::codec::decode(a);
        out += "|" + std::to_string(q.right) + "\n";
    }
    return out;
}

std::string skippedList(const std::vector<SkippedQuestion>& skipped) {
    std::string out;
    for (const auto& s : skipped)
        out += std::to_string(s.line) + " " + s.type + "\n";
    return out;
}

class Exchange : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    BuilderScratch scratch;

    BuildResult build(const std::string& source, const std::string& name = "Test1") {
        testsupport::spit(dir.path() / "bank.txt", source);
        return BuildTestFile(dir.file("bank.txt"),
                             testsupport::testName(platform::codec::encode(name)), scratch);
    }
    std::string built(const std::string& name = "Test1") { return dump(dir.file(name + ".ini")); }
};

struct Built {
    const char* name;
    std::string source;
    std::string questions; // as dump() shows them
    std::string skipped = {};
};

struct Refused {
    const char* name;
    std::string source;
    int line;
    const char* fault;
};

TEST(ExchangeFormat, IsToldByContent) {
    const struct {
        const char* name;
        std::string source;
        SourceFormat format;
    } cases[] = {
        {"the builder's own source", "Q\r\nA) a*\r\nB) b\r\n********\r\n", SourceFormat::Own},
        {"own source with braces in a question", "f(x) = {x | x > 0}\r\nA) a*\r\n",
         SourceFormat::Own},
        {"own source naming ANSWER inside a line", "Q ANSWER: A\r\nA) a*\r\n", SourceFormat::Own},
        {"Aiken", "Q\nA) a\nB) b\nANSWER: A\n", SourceFormat::Aiken},
        {"Aiken with a byte-order mark and blanks", "\xEF\xBB\xBFQ\nA) a\nB) b\n  ANSWER: B\n",
         SourceFormat::Aiken},
        {"GIFT multiple choice", "Q {=a ~b}", SourceFormat::Gift},
        {"GIFT with only a true-false question", "// c\n::t:: Q {T}\n", SourceFormat::Gift},
        {"GIFT essay after a byte-order mark", "\xEF\xBB\xBFQ {}", SourceFormat::Gift},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectSourceFormat(c.source), c.format) << c.name;
}

TEST_F(Exchange, AikenBanksBuild) {
    const Built cases[] = {
        {"choices with ) or . and an optional blank, lines trimmed",
         "  Что такое полигон?  \n A) Точка\nB.Грань \nC. Ребро\nANSWER: B\n",
         "Что такое полигон?|A) Точка|B) Грань |C) Ребро|||2\n"},
        {"byte-order mark, CR LF, Kazakh letters, five choices, blank lines between",
         "\xEF\xBB\xBF"
         "Қай әріп?\r\nA) Ә\r\nB) Ғ\r\nC) Қ\r\nD) Ң\r\nE) Ө\r\nANSWER: E\r\n\r\n\r\n"
         "Второй\r\n\r\nA) да\r\nB) нет\r\nANSWER: A\r\n",
         "Қай әріп?|A) Ә|B) Ғ|C) Қ|D) Ң|E) Ө |5\n"
         "Второй|A) да |B) нет||||1\n"},
        {"the answer letter names its choice, choices keep their order",
         "Q\nB) bee\nA) ay\nANSWER: A\n", "Q|A) bee|B) ay ||||2\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.path() / "Test1.ini");
        const auto r = build(c.source);
        ASSERT_FALSE(r.fault) << c.name << ": line " << r.fault->line << " " << r.fault->message;
        EXPECT_EQ(built(), c.questions) << c.name;
        EXPECT_TRUE(r.skipped.empty()) << c.name;
    }
}

TEST_F(Exchange, AikenFaultsNameTheirLineAndWriteNothing) {
    const Refused cases[] = {
        {"unfinished question at the end", "Q1\nA) a\nB) b\nANSWER: A\n\nQ\nA) a\nB) b\n", 6,
         "не закончен"},
        {"unfinished question before the next one", "Q1\nA) a\nB) b\nQ2\nA) a\nB) b\nANSWER: A\n",
         1, "не закончен"},
        {"choice before a stem", "\nA) a\nQ\nANSWER: A\n", 2, "до вопроса"},
        {"answer letter without its choice", "Q\nA) a\nB) b\nANSWER: C\n", 4, "нет варианта «C»"},
        {"answer line without a question", "ANSWER: A\n", 1, "без вопроса"},
        {"six choices", "Q\nA) a\nB) b\nC) c\nD) d\nE) e\nF) f\nANSWER: A\n", 7, "больше пяти"},
        {"one choice", "Q\nA) a\nANSWER: A\n", 1, "меньше двух"},
        {"a stem of two lines", "Q\nmore of it\nA) a\nB) b\nANSWER: A\n", 2, "одну строку"},
        {"small letters are no choices", "Q\na) a\nb) b\nANSWER: A\n", 2, "одну строку"},
        {"a repeated letter", "Q\nA) a\nA) b\nANSWER: A\n", 3, "повторяется"},
        {"an empty choice", "Q\nA)\nB) b\nANSWER: B\n", 2, "пустой"},
        {"a character the code page lacks", "Q\nA) a\nB) 漢字\nANSWER: A\n", 3,
         "символа «漢» (U+6F22) нет в кодировке теста"},
        {"a stored-code-page file instead of UTF-8",
         "\xC2\xEE\xEF\xF0\xEE\xF1\nA) a\nB) b\nANSWER: A\n", 1, "не в кодировке UTF-8"},
        {"a control character", "Q\x1b\nA) a\nB) b\nANSWER: A\n", 1, "(код 27)"},
    };
    for (const auto& c : cases) {
        const auto r = build(c.source);
        ASSERT_TRUE(r.fault) << c.name;
        EXPECT_EQ(r.fault->line, c.line) << c.name;
        EXPECT_NE(r.fault->message.find(c.fault), std::string::npos)
            << c.name << ": " << r.fault->message;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "Test1.ini")) << c.name;
        EXPECT_EQ(scratch.values[0], "Edit1"_st) << c.name;
    }
}

TEST_F(Exchange, GiftBanksBuild) {
    const Built cases[] = {
        {"title, one right answer, fewer than five choices",
         "::Q1:: Что такое полигон? {=грань ~точка ~ребро}",
         "Что такое полигон?|A) грань |B) точка|C) ребро|||1\n"},
        {"a ~%100% answer is the right one, negative weights are wrong",
         "Q {~%-50%a ~%100%b ~%0%c}", "Q|A) a|B) b |C) c|||2\n"},
        {"feedback after # is dropped", "Q {=a#Иә! ~b#Жоқ\n####жалпы}", "Q|A) a |B) b||||1\n"},
        {"escapes", "a\\:b \\#1 \\=2 \\{3\\} \\~4 \\\\5\\nnext {=\\{x\\} ~\\~y ~\\\\z}",
         "a:b #1 =2 {3} ~4 \\5\r\nnext|A) {x} |B) ~y|C) \\z|||1\n"},
        {"a backslash before any other character stays", "Q\\? {=a\\b ~c}",
         "Q\\?|A) a\\b |B) c||||1\n"},
        {"[html]: tags removed, <br> a line break, entities decoded",
         "[html]<p>Line <b>one</b><br/>two &amp; &lt;three&gt; &#1179;&#x4D9;</p> "
         "{=<i>a</i>&nbsp;b ~<p>c</p>}",
         "Line one\r\ntwo & <three> қә|A) a b |B) c||||1\n"},
        {"other formats as written", "::t::[markdown]**bold** <b>x</b> {=a ~b}",
         "**bold** <b>x</b>|A) a |B) b||||1\n"},
        {"a stem of several lines keeps its line breaks, answers on lines of their own",
         "Бірінші жол\nвторая строка {\n  =иә\n  ~жоқ\n}\n",
         "Бірінші жол\r\nвторая строка|A) иә |B) жоқ||||1\n"},
        {"comments, categories and blank lines between questions",
         "// комментарий\n$CATEGORY: $course$/top/x\n\n\nQ1 {=a ~b}\n// между\n\n\nQ2 {~a "
         "=b ~c ~d ~e}",
         "Q1|A) a |B) b||||1\nQ2|A) a|B) b |C) c|D) d|E) e|2\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.path() / "Test1.ini");
        const auto r = build(c.source);
        ASSERT_FALSE(r.fault) << c.name << ": line " << r.fault->line << " " << r.fault->message;
        EXPECT_EQ(built(), c.questions) << c.name;
        EXPECT_TRUE(r.skipped.empty()) << c.name;
    }
}

TEST_F(Exchange, GiftQuestionsOfOtherTypesAreLeftOutWithTheirLine) {
    const struct {
        const char* name;
        std::string other;
        const char* type;
    } cases[] = {
        {"true or false", "Земля круглая? {T}", "верно/неверно"},
        {"true or false with feedback", "Земля плоская? {FALSE#Нет#Да}", "верно/неверно"},
        {"short answer", "Ось глубины? {=Z =z}", "короткий ответ"},
        {"matching", "Сопоставьте {=a -> 1 =b -> 2}", "на соответствие"},
        {"numerical", "Прямой угол? {#90:0}", "числовой ответ"},
        {"essay", "Опишите рендеринг {}", "эссе"},
        {"several right answers by weight", "Q {~%50%a ~%50%b ~%-100%c}",
         "несколько правильных ответов"},
        {"two right answers", "Q {=a =b ~c}", "несколько правильных ответов"},
        {"missing word", "Кітап {=оқылды ~жазылды} кеше.", "вопрос с пропущенным словом"},
        {"text without answers", "Просто текст", "описание"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.path() / "Test1.ini");
        // The multiple-choice question keeps GIFT recognised whatever the other is.
        const auto r = build("Q {=a ~b}\n\n// x\n" + c.other + "\n");
        ASSERT_FALSE(r.fault) << c.name << ": " << r.fault->message;
        EXPECT_EQ(built(), "Q|A) a |B) b||||1\n") << c.name;
        EXPECT_EQ(skippedList(r.skipped), "4 " + std::string(c.type) + "\n") << c.name;
        EXPECT_EQ(BuildDoneMessage(r),
                  "Создание тестов успешно завершено.\n" + r.file +
                      "\nВопросы других типов не вошли в тест:\nСтрока 4: " + std::string(c.type))
            << c.name;
    }
}

TEST_F(Exchange, GiftFaultsNameTheirLineAndWriteNothing) {
    const Refused cases[] = {
        {"no closing brace", "Q1 {=a ~b}\n\nQ {=a\n~b\n", 3, "нет закрывающей"},
        {"six choices", "Q {\n=a\n~b\n~c\n~d\n~e\n~f\n}", 7, "больше пяти"},
        {"no right answer", "Q {\n~a ~b}", 1, "нет правильного"},
        {"one choice", "Q {~%100%a}", 1, "меньше двух"},
        {"unclosed title", "::Q1 Q {=a ~b}", 1, "«::»"},
        {"an empty choice", "Q {\n=a\n~\n~b}", 3, "пустой"},
        {"no stem", "\n{=a ~b}", 2, "нет текста вопроса"},
        {"a choice of two lines", "Q {=a\\nb ~c}", 1, "несколько строк"},
        {"a character the code page lacks, on its own line", "Q {\n=a\n~b 漢\n}", 3,
         "символа «漢» (U+6F22)"},
        {"a character the code page lacks in the stem", "Stem\nzwei 😀 {=a ~b}", 2, "(U+1F600)"},
        {"text between the brace and the first answer", "Q1 {=a ~b}\n\nQ {x =a ~b}", 3,
         "перед первым"},
        {"only questions of other types", "Q {T}\n\nR {}\n", 3,
         "нет ни одного вопроса с выбором одного ответа (вопросов других типов: 2)"},
    };
    for (const auto& c : cases) {
        const auto r = build(c.source);
        ASSERT_TRUE(r.fault) << c.name;
        EXPECT_EQ(r.fault->line, c.line) << c.name << ": " << r.fault->message;
        EXPECT_NE(r.fault->message.find(c.fault), std::string::npos)
            << c.name << ": " << r.fault->message;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "Test1.ini")) << c.name;
    }
}

TEST_F(Exchange, BankOfALargePlatform) {
    const std::string bank = testsupport::slurp(EXCHANGE_FIXTURES_DIR "/platform_bank.gift");
    ASSERT_FALSE(bank.empty());
    const auto r = build(bank);
    ASSERT_FALSE(r.fault) << r.fault->line << " " << r.fault->message;
    EXPECT_EQ(built(),
              "Үшөлшемді модельдегі полигон дегеніміз не?|A) Төбелермен шектелген жазық бет "
              "|B) Текстура файлы|C) Камера & жарық|||1\n"
              "Сколько вершин у куба?\r\nВыберите один ответ:|A) 6|B) 8 |C) 12|D) 4||2\n"
              "Какой формат хранит сцену Blender?\r\n(расширение файла)|A) .blend |B) .obj"
              "|C) .fbx=.FBX|D) .stl|E) .3ds|1\n"
              "Какой оператор означает «равно» в выражении a = b {c}?|A) = (знак равенства) "
              "|B) ~ (тильда)|C) # (решётка)|D) \\ (обратная косая)|E) : (двоеточие)|1\n");
    EXPECT_EQ(skippedList(r.skipped), "24 верно/неверно\n36 короткий ответ\n39 на соответствие\n"
                                      "46 числовой ответ\n49 эссе\n"
                                      "54 несколько правильных ответов\n");
    EXPECT_EQ(r.questions, 4);
}

TEST_F(Exchange, ExportWritesEachFormatWithItsEscapes) {
    // The builder's own source is stored text.
    ASSERT_FALSE(build(platform::codec::encode("Сколько {x}: 50% = #1?\r\nA) a~b\r\nB) c\\d*\r\n"
                                               "C) //c\r\nD) d\r\nE) e\r\n")
                           .bytes())
                     .fault);
    const auto aiken =
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.txt"), ExchangeFormat::Aiken);
    ASSERT_FALSE(aiken.refusal) << *aiken.refusal;
    EXPECT_EQ(aiken.questions, 1);
    EXPECT_EQ(testsupport::slurp(dir.path() / "out.txt"),
              "Сколько {x}: 50% = #1?\r\nA) a~b\r\nB) c\\d\r\nC) //c\r\nD) d\r\nE) e\r\n"
              "ANSWER: B\r\n\r\n");
    const auto gift =
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.gift"), ExchangeFormat::Gift);
    ASSERT_FALSE(gift.refusal) << *gift.refusal;
    EXPECT_EQ(testsupport::slurp(dir.path() / "out.gift"),
              "Сколько \\{x\\}\\: 50% \\= \\#1? {\r\n~a\\~b\r\n=c\\\\d\r\n~//c\r\n~d\r\n~e\r\n"
              "}\r\n\r\n");
}

TEST_F(Exchange, ExportLeavesOutEmptyAnswersAndMarksWhatCouldBeMisread) {
    ASSERT_FALSE(build("[x] first\nsecond {=a ~b}\n\n// q\n[html]//c<br> {~d =e ~f}").fault);
    const auto gift =
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.gift"), ExchangeFormat::Gift);
    ASSERT_FALSE(gift.refusal) << *gift.refusal;
    EXPECT_EQ(testsupport::slurp(dir.path() / "out.gift"),
              "[plain][x] first\\nsecond {\r\n=a\r\n~b\r\n}\r\n\r\n"
              "[plain]//c {\r\n~d\r\n=e\r\n~f\r\n}\r\n\r\n");
}

TEST_F(Exchange, AikenRefusesWhatItCannotHoldAndWritesNothing) {
    ASSERT_FALSE(build("Q1 {=a ~b}\n\nQ2\nline two {=a ~b}").fault);
    const auto aiken =
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.txt"), ExchangeFormat::Aiken);
    ASSERT_TRUE(aiken.refusal);
    EXPECT_EQ(*aiken.refusal, "Вопрос 2: в Aiken текст вопроса — одна строка, а в этом вопросе "
                              "их несколько");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt"));
    EXPECT_FALSE(
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.gift"), ExchangeFormat::Gift).refusal);

    std::filesystem::remove(dir.path() / "Test1.ini");
    ASSERT_FALSE(build("A. Lincoln?\nA) a*\nB) b\nC) c\nD) d\nE) e\n").fault);
    EXPECT_EQ(
        *ExportTestFile(dir.file("Test1.ini"), dir.file("out.txt"), ExchangeFormat::Aiken).refusal,
        "Вопрос 1: в Aiken текст вопроса прочтётся как вариант ответа");
}

TEST_F(Exchange, ExportRefusesAFileThatServesNoTestAndReportsAnUnwritableTarget) {
    const auto missing =
        ExportTestFile(dir.file("none.ini"), dir.file("out.txt"), ExchangeFormat::Gift);
    ASSERT_TRUE(missing.refusal);
    EXPECT_NE(missing.refusal->find("не найден"), std::string::npos) << *missing.refusal;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt"));

    // A file that exists but cannot be read is said to be so, not to lack its
    // number of questions.
    std::filesystem::create_directory(dir.path() / "folder.ini");
    const auto unreadable =
        ExportTestFile(dir.file("folder.ini"), dir.file("out.txt"), ExchangeFormat::Gift);
    ASSERT_TRUE(unreadable.refusal);
    EXPECT_EQ(*unreadable.refusal, "Файл теста \"" + dir.file("folder.ini") +
                                       "\" не удалось прочитать: File access denied!");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt"));

    ASSERT_FALSE(build("Q {=a ~b}").fault);
    EXPECT_THROW(ExportTestFile(dir.file("Test1.ini"), dir.file("no/such/folder/out.txt"),
                                ExchangeFormat::Gift),
                 platform::RtlError);
}

// The course's sample tests, built as the build builds them, go out to each
// format and come back as the very same files.
class SampleRoundTrip : public ::testing::TestWithParam<std::tuple<int, ExchangeFormat>> {};

TEST_P(SampleRoundTrip, BuildsTheSameFile) {
    const auto [number, format] = GetParam();
    const std::string name = "test" + std::to_string(number);
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "original");
    std::filesystem::create_directories(dir.path() / "again");
    std::filesystem::current_path(dir.path() / "original");
    BuilderScratch fresh;
    ASSERT_FALSE(BuildTestFile(COURSE_SOURCES_DIR "/" + name + ".txt",
                               testsupport::testName(platform::asciiStored(name)), fresh)
                     .fault);
    const std::string original = dir.file("original/" + name + ".ini");
    const auto exported = ExportTestFile(original, dir.file("bank.txt"), format);
    ASSERT_FALSE(exported.refusal) << *exported.refusal;
    EXPECT_EQ(exported.questions, 10);

    std::filesystem::current_path(dir.path() / "again");
    BuilderScratch again;
    const auto r = BuildTestFile(dir.file("bank.txt"),
                                 testsupport::testName(platform::asciiStored(name)), again);
    ASSERT_FALSE(r.fault) << r.fault->line << " " << r.fault->message;
    EXPECT_TRUE(r.skipped.empty());
    EXPECT_EQ(testsupport::slurp(dir.path() / "again" / (name + ".ini")),
              testsupport::slurp(original));
    EXPECT_EQ(dump(dir.file("again/" + name + ".ini")), dump(original));
}

INSTANTIATE_TEST_SUITE_P(Course, SampleRoundTrip,
                         ::testing::Combine(::testing::Range(1, 8),
                                            ::testing::Values(ExchangeFormat::Aiken,
                                                              ExchangeFormat::Gift)),
                         [](const ::testing::TestParamInfo<SampleRoundTrip::ParamType>& info) {
                             return "test" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == ExchangeFormat::Aiken ? "_Aiken"
                                                                                      : "_Gift");
                         });

} // namespace
