/*
 * Tests which stored picture names PictureNameFault accepts, and what each reader does with a
 * picture. ReadWholeTestFile refuses a file over a bad picture name but not over a picture that
 * does not exist. BuildTestFile reads [img ...] lines and copies the named files beside the built
 * test. GIFT import takes a picture from an HTML img tag, and export writes it back. The
 * PictureBuild fixture puts each source and its pictures in a "sources" folder inside a temporary
 * directory and builds Test1 into that directory, where the built file and the copies are checked.
 * Round trips export, re-import and compare each question's stored text and picture.
 */
#include "accounts/scrambled.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "support/checked.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testfiles.h"
#include "testing/banks.h"
#include "testing/builder.h"
#include "testing/gift.h"
#include "testing/testfile.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quiz;

namespace {

// Gives the stored form of UTF-8 text, so expectations compare with what the files actually hold.
platform::StoredText st(std::string_view utf8) {
    return platform::codec::encode(utf8);
}

// Each case is a picture name and whether it must pass. The kinds accepted are png, jpeg or jpg
// and svg, in any letter case. Both slash and backslash separate folder parts, so an empty part, a
// parent part or a part ending in a dot is refused wherever it stands.
TEST(PictureNames, PlainRelativeNamesOfThreeKindsStand) {
    const struct {
        const char* name;
        const char* picture;
        bool stands;
    } cases[] = {
        {"png", "viewport.png", true},
        {"jpeg, upper case", "Render.JPEG", true},
        {"jpg", "material.jpg", true},
        {"svg", "cube.Svg", true},
        {"Cyrillic name", "Бүйірлік көрініс.png", true},
        {"subfolder", "img/mod\\bevel.png", true},
        {"empty", "", false},
        {"no extension", "viewport", false},
        {"another kind", "viewport.gif", false},
        {"extension only in the middle", "cube.svg.txt", false},
        {"absolute", "/tmp/cube.png", false},
        {"absolute, Windows", "\\cube.png", false},
        {"drive", "C:cube.png", false},
        {"parent folder", "../cube.png", false},
        {"parent folder inside", "a\\..\\..\\cube.png", false},
        {"empty part", "a//cube.png", false},
        {"forbidden character", "cube?.png", false},
        {"control character", "cu\tbe.png", false},
        {"device name", "con.png", false},
        {"part ending in a dot", "a.\\cube.png", false},
    };
    // PictureNameFault yields nothing for a good name, so its negation is what is compared; the
    // case name labels any failing check.
    for (const auto& c : cases)
        EXPECT_EQ(!PictureNameFault(st(c.picture).bytes()), c.stands) << c.name;
}

// Sets the picture key in one question section of test1, written through WriteScrambled as every
// key of a test file is.
void writePicture(const char* section, std::string_view picture) {
    accounts::WriteScrambled(testsupport::stored(section), kPictureKey, st(picture),
                             TestFileName("test1"));
}

// Question 1 names a picture file that does not exist, and the read still succeeds with the name
// kept as stored. A name PictureNameFault refuses makes the whole file refused, with no questions
// returned.
TEST(PictureNames, ABadNameRefusesTheFileByQuestionAMissingFileDoesNot) {
    testsupport::TempDir dir;
    testsupport::writeTestFile("test1", {{"Бірінші", "1"}, {"Екінші", "2"}}, "2");
    writePicture("1", "жоқ.png"); // no such file: the screen tells it
    const auto path = platform::profilePath(TestFileName("test1"));
    WholeTestFile whole = ReadWholeTestFile(path);
    ASSERT_FALSE(whole.refusal) << *whole.refusal;
    // Only section 1 was given a picture; question 2 reads with an empty one.
    EXPECT_EQ(whole.questions[0].question.picture, st("жоқ.png"));
    EXPECT_TRUE(whole.questions[1].question.picture.empty());

    // A parent-folder part in section 2: the refusal names question 2 and quotes the name exactly
    // as stored, backslashes included.
    writePicture("2", "..\\secret.png");
    whole = ReadWholeTestFile(path);
    ASSERT_TRUE(whole.refusal);
    EXPECT_NE(whole.refusal->find("в вопросе 2 рисунок \"..\\secret.png\""), std::string::npos)
        << *whole.refusal;
    EXPECT_TRUE(whole.questions.empty());
}

// A picture's first bytes as its kind begins, then some of its body.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(3000, '\x11');
// The filler byte differs from kPng's, so a copy of one picture cannot compare equal to the other.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(3000, '\x22');
// An SVG is recognised by its text rather than by leading bytes, so this is a complete small
// document.
const std::string kSvg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                         "width=\"40\" height=\"30\"><rect width=\"40\" height=\"30\"/></svg>\n";

// A source in a folder of its own beside its pictures; the test is built in
// the current directory, as into data/tests.
class PictureBuild : public ::testing::Test {
protected:
    // The build writes into this directory, and the pictures are copied here too.
    testsupport::TempDir dir;
    quiz::BuilderScratch scratch;
    // Initialised from dir.path(), so dir must stay declared above it.
    std::filesystem::path sources = dir.path() / "sources";

    // Creates the img subfolder as well, so sources can name pictures inside it.
    void SetUp() override { std::filesystem::create_directories(sources / "img"); }
    // u8path keeps non-ASCII names such as the Cyrillic ones intact on every platform.
    void put(const std::string& name, const std::string& bytes) {
        testsupport::spit(sources / std::filesystem::u8path(name), bytes);
    }
    // Writes the source under the given name and builds it as Test1. The fixture's scratch is
    // reused across builds in one test. GIFT sources are given a .gift name.
    BuildResult build(const std::string& source, const std::string& file = "source.txt") {
        put(file, source);
        return BuildTestFile(platform::utf8Path(sources / file),
                             testsupport::accepted<NewTestName>("Test1"_st), scratch);
    }
    // Reads a file from the test directory, where the build puts its picture copies.
    std::string copied(const std::string& name) {
        return testsupport::slurp(dir.path() / std::filesystem::u8path(name));
    }
};

// Five answer lines; the asterisk marks A as the right one.
const std::string kAnswers = "A) x*\nB) y\nC) c\nD) d\nE) e\n";

// Five questions: a picture at the top level, one in img named with a backslash and an upper-case
// extension, an svg on a true/false question, none, and a name padded with spaces inside the
// brackets. The source opens with a UTF-8 byte-order mark, and the first question must still be
// read.
TEST_F(PictureBuild, PictureLinesNameTheFilesAndTheBuildCopiesThem) {
    put("viewport.png", kPng);
    put("img/Материал.JPG", kJpeg);
    put("cube.svg", kSvg);
    // Saved as UTF-8 with its mark, as Notepad saves Kazakh text.
    const auto r = build("\xEF\xBB\xBFКөрініс / Вид?\n[img viewport.png]\n" + kAnswers +
                         "Материал?\n[several]\n[img img\\Материал.JPG]\n" + kAnswers +
                         "Текше / Куб?\n[img cube.svg]\n[truefalse]\nA) Верно*\nB) Неверно\n"
                         "Без рисунка\n" +
                         kAnswers + "Тот же рисунок\n[img  viewport.png ]\n" + kAnswers);
    // The fault carries the 1-based source line and a message; both are shown if the build fails.
    ASSERT_FALSE(r.fault) << r.fault->line << ": " << r.fault->message;
    EXPECT_EQ(r.questions, 5);
    const WholeTestFile whole = ReadWholeTestFile(dir.file("Test1.ini"));
    ASSERT_FALSE(whole.refusal) << *whole.refusal;
    // Stored pictures keep the source's backslash and letter case. The padded name of question 5
    // is stored trimmed to "viewport.png".
    const struct {
        const char* picture;
        QuestionType type;
    } expected[] = {{"viewport.png", QuestionType::OneChoice},
                    {"img\\Материал.JPG", QuestionType::Several},
                    {"cube.svg", QuestionType::TrueFalse},
                    {"", QuestionType::OneChoice},
                    {"viewport.png", QuestionType::OneChoice}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(whole.questions[i].question.picture, st(expected[i].picture)) << i + 1;
        EXPECT_EQ(whole.questions[i].key.type, expected[i].type) << i + 1;
    }
    // Section "4" is the question with no [img] line: its key must be absent, not merely empty.
    EXPECT_FALSE(accounts::ScrambledFile(dir.file("Test1.ini")).has("4", kPictureKey))
        << "a question without a picture writes no key";
    // Each picture is copied byte for byte, keeping its subfolder.
    EXPECT_EQ(copied("viewport.png"), kPng);
    EXPECT_EQ(copied("img/Материал.JPG"), kJpeg);
    EXPECT_EQ(copied("cube.svg"), kSvg);

    // Built again without pictures, the sections lose them.
    const auto again = build("Көрініс / Вид?\n" + kAnswers);
    // Rebuilding the same Test1 without an [img] line leaves question 1 with no picture, so no old
    // key survives the rebuild.
    ASSERT_FALSE(again.fault) << again.fault->message;
    EXPECT_TRUE(ReadWholeTestFile(dir.file("Test1.ini")).questions[0].question.picture.empty());
}

TEST_F(PictureBuild, ABadOrMissingPictureRefusesTheBuildAtItsLine) {
    put("viewport.png", kPng);
    // Text content under a png name, so its bytes do not match its kind.
    put("notes.png", "just text, no picture");
    const struct {
        const char* name;
        std::string source;
        int line;
        const char* says;
    } cases[] = {
        {"missing file", "Q\n[img nowhere.png]\n" + kAnswers, 2, "не найден"},
        {"another kind than its name", "Q\n[img notes.png]\n" + kAnswers, 2,
         "не является рисунком"},
        {"parent folder", "Q\n[several]\n[img ../viewport.png]\n" + kAnswers, 3, "имя файла"},
        {"not a picture's ending", "Q\n[img viewport.bmp]\n" + kAnswers, 2, "имя файла"},
        {"empty name", "Q\n[img ]\n" + kAnswers, 2, "неизвестный тип"},
        {"a second question's missing picture",
         "Q\n" + kAnswers + "R\n\n[img gone.svg]\n" + kAnswers, 9, "gone.svg"},
        {"two picture lines", "Q\n[img viewport.png]\n[several]\n[img viewport.png]\n" + kAnswers,
         4, "уже есть рисунок"},
    };
    for (const auto& c : cases) {
        // Every case builds into the same directory; since none may leave output, no case can see
        // another's files.
        const auto r = build(c.source);
        ASSERT_TRUE(r.fault) << c.name;
        EXPECT_EQ(r.fault->line, c.line) << c.name << ": " << r.fault->message;
        EXPECT_NE(r.fault->message.find(c.says), std::string::npos)
            << c.name << ": " << r.fault->message;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "Test1.ini")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "viewport.png")) << c.name;
    }
}

// The source lies in the test directory itself, so each picture's source and destination are one
// file. The build must succeed and leave its bytes unchanged.
TEST_F(PictureBuild, ASourceBesideTheTestHasItsPicturesInPlace) {
    // Built where its source lies: the picture is already in place.
    testsupport::spit(dir.path() / "viewport.png", kPng);
    testsupport::spit(dir.path() / "source.txt", "Q\n[img viewport.png]\n" + kAnswers);
    // dir.file names a file in the test directory, which is also where the build writes.
    const auto r = BuildTestFile(dir.file("source.txt"),
                                 testsupport::accepted<NewTestName>("Test1"_st), scratch);
    ASSERT_FALSE(r.fault) << r.fault->message;
    EXPECT_EQ(copied("viewport.png"), kPng);
}

// Six GIFT questions. The img tag is found in any letter case and with either quote kind.
// "@@PLUGINFILE@@/" and the %20 escape are removed, so "bevel%202.jpg" is stored as "bevel 2.jpg".
// An equals sign escaped with a backslash stays inside the tag. Stem text is kept without its
// tags, "<p>Какой это вид?</p>..." giving "Какой это вид?".
TEST_F(PictureBuild, GiftPicturesComeInFromHtmlAndGoBackOut) {
    put("viewport.png", kPng);
    put("bevel 2.jpg", kJpeg);
    const auto r =
        build("::Вид:: [html]<p>Какой это вид?</p><p><IMG class=\"x\" SRC=\"viewport.png\" "
              "alt\\=\"\"></p> {=Сверху ~Спереди ~Сбоку}\n\n"
              "[html]Фаска? <img src='@@PLUGINFILE@@/bevel%202.jpg'> {T}\n\n"
              "Без рисунка <img src=\"viewport.png\"> {=a ~b}\n\n"
              "[html]Дене? <img src=\"viewport.png\"> {=сфера =шар}\n\n"
              "[html]Жұптар <img src=\"viewport.png\"> {=a -> 1 =b -> 2}\n\n"
              "<b>Фаска</b> без формата <img src=\"bevel 2.jpg\"> {=a ~b}\n",
              "bank.gift");
    ASSERT_FALSE(r.fault) << r.fault->line << ": " << r.fault->message;
    const WholeTestFile whole = ReadWholeTestFile(dir.file("Test1.ini"));
    // Question 4 has two "=" answers and question 5 has "->" pairs; their types are checked below.
    ASSERT_EQ(whole.questions.size(), 6u);
    EXPECT_EQ(whole.questions[3].key.type, QuestionType::Typed);
    EXPECT_EQ(whole.questions[4].key.type, QuestionType::Matching);
    EXPECT_EQ(whole.questions[5].question.picture, st("bevel 2.jpg"))
        << "text of no format with formatting is HTML";
    EXPECT_EQ(whole.questions[5].question.text, st("Фаска без формата"));
    EXPECT_EQ(whole.questions[0].question.text, st("Какой это вид?"));
    EXPECT_EQ(whole.questions[0].question.picture, st("viewport.png"));
    EXPECT_EQ(whole.questions[1].question.picture, st("bevel 2.jpg"));
    EXPECT_EQ(whole.questions[1].question.text, st("Фаска?"));
    EXPECT_TRUE(whole.questions[2].question.picture.empty()) << "plain text keeps its tag as text";
    EXPECT_EQ(copied("bevel 2.jpg"), kJpeg);

    // Export puts the picture back as an img tag after the text, joined by <br>, with the tag's
    // equals sign escaped as GIFT requires.
    const ExportResult gift = ExportQuestions(whole.questions, ExchangeFormat::Gift);
    ASSERT_FALSE(gift.refusal) << *gift.refusal;
    EXPECT_NE(gift.text.find("[html]Какой это вид?<br><img src\\=\"viewport.png\">"),
              std::string::npos)
        << gift.text;
    // Re-importing the export must give every question back with the same text and picture.
    const ImportResult back = ReadGift(gift.text);
    ASSERT_EQ(back.questions.size(), 6u) << gift.text;
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(back.questions[i].stored.question.text, whole.questions[i].question.text) << i;
        EXPECT_EQ(back.questions[i].stored.question.picture, whole.questions[i].question.picture)
            << i;
    }
    // Aiken has no place for a picture, so export refuses, naming question 1, the first that has
    // one.
    const ExportResult aiken = ExportQuestions(whole.questions, ExchangeFormat::Aiken);
    ASSERT_TRUE(aiken.refusal);
    EXPECT_EQ(*aiken.refusal, "Вопрос 1: в формате Aiken нет рисунков");
}

// Stems holding characters that HTML or GIFT give meaning to: <, &, braces, "=", "~", "#",
// brackets, quotes, a backslash, "//" and a CRLF break. A picture forces the stem out as HTML, and
// each must still come back unchanged.
TEST(GiftPictures, StemsWithMarkupCharactersComeBackAsTheyWere) {
    const char* stems[] = {"a < b && c > d", "x = {1} ~ 2: #3", "Бірінші жол\r\nвторая строка",
                           "[plain] \"quoted\" \\ back", "// not a comment"};
    for (const char* stem : stems) {
        StoredQuestion q;
        q.question.text = st(stem);
        // Answer A keeps a trailing space; the last three answer slots are empty.
        q.question.answers = {st("A) Иә "), st("B) Жоқ"), st(""), st(""), st("")};
        q.question.picture = st("суреттер\\1 кадр.png");
        q.right = 1;
        const ExportResult gift = ExportQuestions({q}, ExchangeFormat::Gift);
        ASSERT_FALSE(gift.refusal) << stem;
        const ImportResult back = ReadGift(gift.text);
        ASSERT_EQ(back.questions.size(), 1u) << stem << "\n" << gift.text;
        EXPECT_EQ(platform::codec::decode(back.questions[0].stored.question.text), stem)
            << gift.text;
        // The picture's backslash separator comes back as a forward slash.
        EXPECT_EQ(back.questions[0].stored.question.picture, st("суреттер/1 кадр.png"))
            << gift.text;
    }
}

// The answers of a question with a picture follow its [html] stem: text that
// HTML would read otherwise goes out as [plain].
TEST(GiftPictures, AnswersAfterAnHtmlStemComeBackAsTheyWere) {
    // Double spaces, entity-like text, "<" and a tag: each would change if read as HTML.
    const char* answers[] = {"Спереди  сбоку", "a &amp; b", "x < y", "<b>", "plain"};
    for (const char* answer : answers) {
        StoredQuestion q;
        q.question.text = st("Вид?");
        // The tested text follows the "B) " place of the second answer.
        q.question.answers = {st("A) Иә "), st(std::string("B) ") + answer), st(""), st(""),
                              st("")};
        q.question.picture = st("вид.png");
        q.right = 1;
        const ExportResult gift = ExportQuestions({q}, ExchangeFormat::Gift);
        ASSERT_FALSE(gift.refusal) << answer;
        const ImportResult back = ReadGift(gift.text);
        ASSERT_EQ(back.questions.size(), 1u) << gift.text;
        EXPECT_EQ(back.questions[0].stored.question.answers[1], q.question.answers[1]) << gift.text;
    }
}

TEST(GiftPictures, AddressesAndSecondPicturesBreakTheQuestion) {
    const struct {
        const char* name;
        const char* stem;
        const char* says;
    } cases[] = {
        {"an address", "[html]Q <img src=\"https://example.org/x.png\">", "не файл"},
        {"inline data", "[html]Q <img src=\"data:image/png;base64,AAAA\">", "не файл"},
        {"two pictures", "[html]<img src=\"a.png\"> Q <img src=\"b.png\">", "больше одного"},
        {"parent folder", "[html]Q <img src=\"../a.png\">", "имя файла"},
        {"no source", "[html]Q <img alt\\=\"a\">", "имя файла"},
        {"not storable", "[html]Q <img src=\"画.png\">", "画"},
    };
    for (const auto& c : cases) {
        const ImportResult r = ReadGift(std::string("Right {=a ~b}\n\n") + c.stem + " {=a ~b}\n");
        ASSERT_EQ(r.questions.size(), 1u) << c.name;
        ASSERT_EQ(r.broken.size(), 1u) << c.name;
        EXPECT_EQ(r.broken[0].line, 3) << c.name;
        EXPECT_NE(r.broken[0].message.find(c.says), std::string::npos)
            << c.name << ": " << r.broken[0].message;
    }
}

// The stored name is taken relative to the test file's folder: "img\\куб.svg" beside
// "\\data\\tests\\test1.ini" gives the profile path of "\\data\\tests\\img\\куб.svg".
TEST(PicturePaths, BesideTheTestFile) {
    EXPECT_EQ(PicturePath("\\data\\tests\\test1.ini", st("img\\куб.svg")),
              platform::profilePath("\\data\\tests\\img\\куб.svg"));
}

} // namespace
