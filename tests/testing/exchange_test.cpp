/*
 * Checks how question banks move between the builder and the Aiken and GIFT formats.
 * DetectSourceFormat must tell a source's format from its content alone. ExportTestFile must write
 * a built test file with each format's escapes, and refuse inputs it cannot serve. An exported
 * bank built again must give the same test file. Most tests use the Exchange fixture: build writes
 * a test file under dir, by default Test1.ini, and built reads its questions back, so a test that
 * builds twice removes the earlier file first. The last two tests feed banks in several byte
 * encodings and check what is read or refused.
 */
#include "banktests.h"
#include "platform/rtlerror.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace quiz;
using namespace banktests;

namespace {

// The cases expect braces, a mid-line ANSWER, or a stem beginning "Answer:" to leave a starred
// source as the builder's own, while a closing ANSWER line after lettered choices makes it Aiken.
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
        {"Aiken with \"Answer: C\"", "Q\r\nA) a\r\nB) b\r\nC) c\r\nAnswer: C\r\n",
         SourceFormat::Aiken},
        {"own source with a question on answers", "Answer the question\r\nA) a*\r\n",
         SourceFormat::Own},
        {"own source with a question that begins \"Answer:\"", "Answer: what is it?\r\nA) a*\r\n",
         SourceFormat::Own},
        {"Aiken with a byte-order mark and blanks", "\xEF\xBB\xBFQ\nA) a\nB) b\n  ANSWER: B\n",
         SourceFormat::Aiken},
        {"GIFT multiple choice", "Q {=a ~b}", SourceFormat::Gift},
        {"GIFT with only a true-false question", "// c\n::t:: Q {T}\n", SourceFormat::Gift},
        {"GIFT essay after a byte-order mark", "\xEF\xBB\xBFQ {}", SourceFormat::Gift},
        {"GIFT of cloze questions only", "Fill in:\nI {1:SA:=am} here.\n", SourceFormat::Gift},
        {"GIFT of titled descriptions only", "::Intro:: Read the text.\n\n::B:: And this.",
         SourceFormat::Gift},
    };
    // The case name goes into the failure message, so a mismatch says which source was misjudged.
    for (const auto& c : cases)
        EXPECT_EQ(DetectSourceFormat(c.source), c.format) << c.name;
}

TEST_F(Exchange, ExportWritesEachFormatWithItsEscapes) {
    // The builder's own source is stored text.
    ASSERT_FALSE(build(platform::codec::encode("Сколько {x}: 50% = #1?\r\nA) a~b\r\nB) c\\d*\r\n"
                                               "C) //c\r\nD) d\r\nE) e\r\n")
                           .bytes())
                     .fault);
    // Aiken keeps the text as written, drops the star and names the starred choice in a closing
    // ANSWER line, here B.
    const auto aiken =
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.txt"), ExchangeFormat::Aiken);
    // The streamed message is evaluated only when the assertion fails, that is, only when refusal
    // holds a message.
    ASSERT_FALSE(aiken.refusal) << *aiken.refusal;
    EXPECT_EQ(aiken.questions, 1);
    EXPECT_EQ(testsupport::slurp(dir.path() / "out.txt"),
              "Сколько {x}: 50% = #1?\r\nA) a~b\r\nB) c\\d\r\nC) //c\r\nD) d\r\nE) e\r\n"
              "ANSWER: B\r\n\r\n");
    // GIFT escapes braces, colon, equals, hash, tilde and backslash with a backslash, so "c\d"
    // goes out as "=c\\d"; percent signs and "//" inside a choice are left as they are.
    const auto gift =
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.gift"), ExchangeFormat::Gift);
    ASSERT_FALSE(gift.refusal) << *gift.refusal;
    EXPECT_EQ(testsupport::slurp(dir.path() / "out.gift"),
              "Сколько \\{x\\}\\: 50% \\= \\#1? {\r\n~a\\~b\r\n=c\\\\d\r\n~//c\r\n~d\r\n~e\r\n"
              "}\r\n\r\n");
}

TEST_F(Exchange, ExportLeavesOutEmptyAnswersAndMarksWhatCouldBeMisread) {
    // The "// q" line is a GIFT comment, and "[x]" and "[html]" open the stems.
    ASSERT_FALSE(build("[x] first\nsecond {=a ~b}\n\n// q\n[html]//c<br> {~d =e ~f}").fault);
    const auto gift =
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.gift"), ExchangeFormat::Gift);
    ASSERT_FALSE(gift.refusal) << *gift.refusal;
    // The first stem gains "[plain]" so that its leading "[x]" is not read as a format marker, and
    // its line break is written as "\n". The second loses its tag and gains "[plain]" so that
    // "//c" is not read as a comment. Only the two and three real choices are written, not the
    // built file's empty slots.
    EXPECT_EQ(testsupport::slurp(dir.path() / "out.gift"),
              "[plain][x] first\\nsecond {\r\n=a\r\n~b\r\n}\r\n\r\n"
              "[plain]//c {\r\n~d\r\n=e\r\n~f\r\n}\r\n\r\n");
}

// Answers that carry letters of their own, or begin like a format marker,
// come back from either format as they went out.
TEST_F(Exchange, ExportKeepsWhatTheReadersWouldTakeAway) {
    // Choices that begin with "A. ", "B) " and so on, or with "[plain]", must survive both exports
    // without a reader stripping them as letters or markers.
    ASSERT_FALSE(build(platform::codec::encode("Q\r\nA) A. one*\r\nB) B) two\r\nC) C. three"
                                               "\r\nD) [plain]four\r\nE) E. five\r\n")
                           .bytes())
                     .fault);
    const std::string original = built();
    for (const auto format : {ExchangeFormat::Aiken, ExchangeFormat::Gift}) {
        const auto out = ExportTestFile(dir.file("Test1.ini"), dir.file("out.txt"), format);
        ASSERT_FALSE(out.refusal) << *out.refusal;
        // The export is built under the name "Again", so it can be compared with the first build
        // without overwriting it.
        ASSERT_FALSE(build(testsupport::slurp(dir.path() / "out.txt"), "Again").fault);
        EXPECT_EQ(built("Again"), original);
        // Removing Again.ini lets the next format's build start from nothing.
        std::filesystem::remove(dir.path() / "Again.ini");
    }
    // Tags typed as text stay text, in a stem, a choice and a typed answer.
    std::filesystem::remove(dir.path() / "Test1.ini");
    // "[plain]" on the stem and on a choice keeps their tags as literal text.
    ASSERT_FALSE(build("[plain]Тег <b> жирный? {=[plain]<b>x</b> ~<i>}\n\n"
                       "[plain]Тег <br>? {=[plain]<br> =<p>}\n")
                     .fault);
    const std::string tags = built();
    // This confirms the tags were stored as text before the export, so the round trip compares
    // like with like.
    ASSERT_NE(tags.find("Тег <b> жирный?|A) <b>x</b> |B) <i>"), std::string::npos) << tags;
    ExportTestFile(dir.file("Test1.ini"), dir.file("out.gift"), ExchangeFormat::Gift);
    ASSERT_FALSE(build(testsupport::slurp(dir.path() / "out.gift"), "Again").fault);
    EXPECT_EQ(built("Again"), tags);
    std::filesystem::remove(dir.path() / "Again.ini");

    // No letters of their own in all answers: nothing added.
    std::filesystem::remove(dir.path() / "Test1.ini");
    ASSERT_FALSE(build("Q {=A. Lincoln ~Washington}").fault);
    ExportTestFile(dir.file("Test1.ini"), dir.file("out.gift"), ExchangeFormat::Gift);
    // "A. Lincoln" goes out unchanged because not every answer carries a letter.
    EXPECT_EQ(testsupport::slurp(dir.path() / "out.gift"),
              "Q {\r\n=A. Lincoln\r\n~Washington\r\n}\r\n\r\n");
}

// A missing source is refused by message, and no output file is created.
TEST_F(Exchange, ExportRefusesAFileThatServesNoTestAndReportsAnUnwritableTarget) {
    const auto missing =
        ExportTestFile(dir.file("none.ini"), dir.file("out.txt"), ExchangeFormat::Gift);
    ASSERT_TRUE(missing.refusal);
    EXPECT_NE(missing.refusal->find("не найден"), std::string::npos) << *missing.refusal;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt"));

    // A file that exists but cannot be read is said to be so, not to lack its
    // number of questions.
    std::filesystem::create_directory(dir.path() / "folder.ini");
    // A directory named like a test file exists but cannot be read as a file.
    const auto unreadable =
        ExportTestFile(dir.file("folder.ini"), dir.file("out.txt"), ExchangeFormat::Gift);
    ASSERT_TRUE(unreadable.refusal);
    EXPECT_EQ(*unreadable.refusal, "Файл теста \"" + dir.file("folder.ini") +
                                       "\" не удалось прочитать: File access denied!");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt"));

    // A real test file is built first, so the only thing left to fail is the target folder, which
    // throws instead of returning a refusal.
    ASSERT_FALSE(build("Q {=a ~b}").fault);
    EXPECT_THROW(ExportTestFile(dir.file("Test1.ini"), dir.file("no/such/folder/out.txt"),
                                ExchangeFormat::Gift),
                 platform::RtlError);
}

// The course's sample tests, built as the build builds them, go out to each
// format and come back as the very same files.
class SampleRoundTrip : public ::testing::TestWithParam<std::tuple<int, ExchangeFormat>> {};

// Each run builds one course sample into original/, exports it to bank.txt, builds that bank again
// into again/, and compares the two results.
TEST_P(SampleRoundTrip, BuildsTheSameFile) {
    const auto [number, format] = GetParam();
    const std::string name = "test" + std::to_string(number);
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "original");
    std::filesystem::create_directories(dir.path() / "again");
    // BuildTestFile writes its .ini into the current directory, so each build switches directory
    // first to keep the two results apart.
    std::filesystem::current_path(dir.path() / "original");
    BuilderScratch fresh;
    ASSERT_FALSE(BuildTestFile(COURSE_SOURCES_DIR "/" + name + ".txt",
                               testsupport::testName(platform::asciiStored(name)), fresh)
                     .fault);
    const std::string original = dir.file("original/" + name + ".ini");
    const auto exported = ExportTestFile(original, dir.file("bank.txt"), format);
    ASSERT_FALSE(exported.refusal) << *exported.refusal;
    // Each sample is expected to export ten questions.
    EXPECT_EQ(exported.questions, 10);

    std::filesystem::current_path(dir.path() / "again");
    BuilderScratch again;
    const auto r = BuildTestFile(dir.file("bank.txt"),
                                 testsupport::testName(platform::asciiStored(name)), again);
    ASSERT_FALSE(r.fault) << r.fault->line << " " << r.fault->message;
    // No question of the exported bank may be skipped by the rebuild.
    EXPECT_TRUE(r.skipped.empty());
    EXPECT_EQ(testsupport::slurp(dir.path() / "again" / (name + ".ini")),
              testsupport::slurp(original));
    // The two files must match byte for byte, and so must their dumps.
    EXPECT_EQ(dump(dir.file("again/" + name + ".ini")), dump(original));
}

// Range is half-open, so samples 1 to 7 run in each of the two formats, fourteen cases named like
// "test3_Gift".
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

namespace {

// The text as UTF-16 with its byte-order mark.
std::string utf16(std::string_view utf8, bool bigEndian) {
    // The byte-order mark is written first, in the chosen byte order.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const auto unit = [&](unsigned u) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, otherwise four.
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. For bytes D0 9F this gives (0x10 << 6) | 0x1F = 0x41F.
        unsigned cp = extra == 0 ? c : c & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        i += 1 + extra;
        // Code points above the Basic Multilingual Plane become a surrogate pair. For U+1F600,
        // 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

const std::string kAikenBank = "Қай әріп?\r\nA) Ә\r\nB) Ғ\r\nANSWER: B\r\n";
// The built line stores the correct choice by its number, so ANSWER: B becomes 2.
const std::string kAikenBuilt = "Қай әріп?|A) Ә|B) Ғ ||||2\n";

} // namespace

// Each case is built from raw bytes. The done message must mention Windows-1251 exactly when the
// bank was read in that code page.
TEST_F(Exchange, BanksInTheEncodingsTeachersSave) {
    const struct {
        const char* name;
        std::string bytes;
        std::string questions;
        bool codePage;
    } cases[] = {
        {"UTF-8", kAikenBank, kAikenBuilt, false},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF" + kAikenBank, kAikenBuilt, false},
        {"UTF-16 little-endian (Notepad's Unicode)", utf16(kAikenBank, false), kAikenBuilt, false},
        {"UTF-16 big-endian, GIFT", utf16("::t:: Вопрос {=да ~нет}", true),
         "Вопрос|A) да |B) нет||||1\n", false},
        {"the test files' code page (ANSI on a Russian Windows)",
         "\xC2\xEE\xEF\xF0\xEE\xF1 \xAB\xF4\xE0\xE9\xEB\xBB?\r\nA) \xE4\xE0\r\nB) "
         "\xED\xE5\xF2\r\nANSWER: A\r\n",
         "Вопрос «файл»?|A) да |B) нет||||1\n", true},
        {"the builder's own source as UTF-16",
         utf16("Вопрос\r\nA) а*\r\nB) б\r\nC) в\r\nD) г\r\nE) д\r\n", false),
         "Вопрос|A) а |B) б|C) в|D) г|E) д|1\n", false},
    };
    for (const auto& c : cases) {
        // Each case starts without the previous case's file.
        std::filesystem::remove(dir.path() / "Test1.ini");
        const auto r = build(c.bytes);
        ASSERT_FALSE(r.fault || r.refusal) << c.name;
        EXPECT_EQ(built(), c.questions) << c.name;
        EXPECT_EQ(BuildDoneMessage(r).find("прочитан в кодировке Windows-1251") !=
                      std::string::npos,
                  c.codePage)
            << c.name << ": " << BuildDoneMessage(r);
    }
}

TEST_F(Exchange, FilesInNoEncodingReadAreRefusedByTheirProblem) {
    std::string cut = utf16(kAikenBank, false);
    // Dropping the last byte leaves an odd byte count, so the final UTF-16 unit is cut in half.
    cut.pop_back();
    // The UTF-32 bytes are built with an explicit length of 8, because the embedded zero bytes
    // would otherwise end the string early.
    const Refused cases[] = {
        {"UTF-16 cut in the middle of a character", cut, 4, "UTF-16 испорчен"},
        {"UTF-16 with a character the code page lacks", utf16("Q 😀\nA) a\nB) b\nANSWER: A", false),
         1, "символа «😀» (U+1F600)"},
        {"UTF-32", std::string("\xFF\xFE\0\0Q\0\0\0", 8), 1, "UTF-32"},
        {"UTF-8 with a stray byte stays UTF-8, its question named",
         "Вопрос один? {=да ~нет}\nВопрос два? {=да ~н\xFF\xFEет}\n", 2, "не в кодировке UTF-8"},
        {"neither UTF-8 nor the code page", "Q\r\nA) \xE4\x98\r\nB) b\r\nANSWER: A\r\n", 2,
         "ни в кодировке UTF-8, ни в кодировке Windows-1251"},
    };
    expectRefused(cases, true);
}
