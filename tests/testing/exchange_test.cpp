#include "banktests.h"
#include "platform/rtlerror.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace quiz;
using namespace banktests;

namespace {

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
