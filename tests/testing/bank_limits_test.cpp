// What keeps a source or a bank from exhausting the machine: files too large
// or not text are refused before they are read, a build can be stopped at any
// point without writing, and a long list of left-out questions is cut.
#include "support/checked.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testing/builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

using namespace quiz;

namespace {

// Each test gets its own temporary folder. One BuilderScratch is kept across that test's builds,
// so its fields can be checked after a refused or cancelled build.
class BankLimits : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    BuilderScratch scratch;

    // Always builds into a test named Test1 with default options and the given progress. The
    // result is Test1.ini in the same folder, which written() looks for.
    BuildResult build(const std::string& file, const BuildProgress& progress = {}) {
        return BuildTestFile(dir.file(file), testsupport::testName("Test1"_st), scratch, {},
                             progress);
    }
    // True when Test1.ini exists. A refused or cancelled build over no earlier file must leave
    // this false.
    bool written() const { return std::filesystem::exists(dir.path() / "Test1.ini"); }
};

// A file of that size whose bytes are never written: on disk it takes
// nothing, and reading it would give zero bytes.
void sparse(const std::filesystem::path& file, std::uintmax_t size) {
    // Writing an empty file first makes it exist, since resize_file works only on an existing
    // file.
    testsupport::spit(file, "");
    std::filesystem::resize_file(file, size);
}

// Builds a GIFT bank: multipleChoice questions ::q1::, ::q2:: and so on, each with one right (=)
// and two wrong (~) answers, then otherTypes true/false questions {T}, each question followed by a
// blank line. bankOf(2, 1) holds ::q1::, ::q2:: and "Верно 1? {T}".
std::string bankOf(int multipleChoice, int otherTypes) {
    std::string bank;
    for (int i = 1; i <= multipleChoice; ++i)
        bank += "::q" + std::to_string(i) + ":: Вопрос " + std::to_string(i) +
                "? {\n=да\n~нет\n~может быть\n}\n\n";
    for (int i = 1; i <= otherTypes; ++i)
        bank += "Верно " + std::to_string(i) + "? {T}\n\n";
    return bank;
}

// Every case must be refused with a message that quotes the file's name and states its problem.
// The refusal is not a fault, no Test1.ini appears, and scratch field 0 still reads "Edit1".
TEST_F(BankLimits, LargeOrBinaryFilesAreRefusedBeforeTheirRead) {
    // The zero byte sits at offset 60000, inside the first 64 KB. The answer line after it is
    // valid, so only the zero byte can cause the refusal.
    const std::string nulAt60k = std::string(60000, 'x') + '\0' + "\nA) a*\n";
    // bytes is a std::string so that embedded zero bytes survive. Cases holding "\0" give an
    // explicit length, 10 or 6, because a plain C string would end at the first zero. 25u << 20 is
    // 25 × 1,048,576 = 26,214,400 bytes, reported as "25,0 МБ".
    const struct {
        const char* name;
        const char* file;
        std::string bytes;         // written as they stand, unless sparseSize is set
        std::uintmax_t sparseSize; // a sparse file of that many bytes
        const char* problem;
    } cases[] = {
        {"a sparse file of 25 MB is refused by its size alone",
         "big.gift",
         {},
         25u << 20,
         "слишком большой (25,0 МБ)"},
        {"one byte over 20 MB",
         "over.txt",
         {},
         kLargestSourceBytes + 1,
         "слишком большой (20,1 МБ)"},
        {"exactly 20 MB passes the size check, then its zero bytes are no text",
         "limit.txt",
         {},
         kLargestSourceBytes,
         "в нём есть двоичные данные"},
        {"a zero byte at the start", "data.bin", std::string("Q\0?\nA) a*\n", 10), 0,
         "в нём есть двоичные данные"},
        {"a zero byte late in the first 64 KB", "late.txt", nulAt60k, 0,
         "в нём есть двоичные данные"},
        {"a PDF without a zero byte", "test.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", 0,
         "это документ PDF"},
        {"a Word document of today (a ZIP)", "test.docx", "PK\x03\x04\x14\x06", 0, "ZIP"},
        {"a Word document of old", "test.doc", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 x", 0, "DOC, XLS"},
        {"a picture", "photo.png", "\x89PNG\r\n\x1A\n", 0, "это рисунок PNG"},
        {"a program", "setup.exe", std::string("MZ\x90\0\x03\0", 6), 0, "это программа"},
        {"a name with a placeholder of its own", "%s.pdf", "%PDF-1.7\n", 0, "это документ PDF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.path() / c.file;
        // A nonzero sparseSize selects a sparse file; zero writes bytes as they stand.
        if (c.sparseSize)
            sparse(file, c.sparseSize);
        else
            testsupport::spit(file, c.bytes);
        const auto r = build(c.file);
        // Asserted so that *r.refusal below is read only when it is set.
        ASSERT_TRUE(r.refusal);
        // The quoted name must come through literally, even "%s.pdf", whose name holds a
        // placeholder.
        EXPECT_NE(r.refusal->find("Файл \"" + std::string(c.file) + "\""), std::string::npos)
            << *r.refusal;
        EXPECT_NE(r.refusal->find(c.problem), std::string::npos) << *r.refusal;
        // A refused file yields only a refusal and never reaches the line-by-line check, so fault
        // stays empty.
        EXPECT_FALSE(r.fault);
        EXPECT_FALSE(written());
        EXPECT_EQ(scratch.values[0], "Edit1"_st);
        // Removing the file keeps only one case's file in the folder at a time, including the
        // sparse ones of 20 MB and more.
        std::filesystem::remove(file);
    }
}

// Content that passes the first-64 KB check is read as text, however odd it is: no refusal, and
// the source's own line check reports the fault.
TEST_F(BankLimits, TextIsReadWhateverItsSize) {
    // The first case puts its zero byte at offset 70002, past 65536. Each UTF-16 case holds only a
    // byte-order mark, "Q" and a newline, so once decoded it is a question without answers, and
    // the fault is the missing A).
    const struct {
        const char* name;
        std::string bytes;
        const char* fault; // what the source's own check then says
    } cases[] = {
        {"a zero byte past the first 64 KB is a fault of its line",
         "Q\n" + std::string(70000, 'x') + std::string("\0\n", 2), "(код 0)"},
        // Read as the text it holds; not taken for a binary file.
        {"UTF-16 with its byte-order mark", std::string("\xFF\xFEQ\0\n\0", 6),
         "у вопроса нет ответа A)"},
        {"UTF-16 big-endian with its byte-order mark", std::string("\xFE\xFF\0Q\0\n", 6),
         "у вопроса нет ответа A)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::spit(dir.path() / "source.txt", c.bytes);
        const auto r = build("source.txt");
        EXPECT_FALSE(r.refusal) << *r.refusal;
        // Asserted so that r.fault->message below is read only when a fault exists.
        ASSERT_TRUE(r.fault);
        EXPECT_NE(r.fault->message.find(c.fault), std::string::npos) << r.fault->message;
    }
    // A bank of 5,000 questions is far below the limit.
    const std::string large = bankOf(5000, 0);
    // The bank must be under a fifth of the limit, so the build below uses a large source that is
    // still accepted.
    EXPECT_LT(large.size() * 5, kLargestSourceBytes);
    testsupport::spit(dir.path() / "large.gift", large);
    const auto r = build("large.gift");
    ASSERT_FALSE(r.refusal) << *r.refusal;
    ASSERT_FALSE(r.fault) << r.fault->message;
    // All 5000 multiple-choice questions are counted; none are left out.
    EXPECT_EQ(r.questions, 5000);
}

// Every point that a build reports at, for a bank, the builder's own format
// and a rebuild over an existing test file: a cancel there leaves everything
// as it was.
TEST_F(BankLimits, ACancelAtAnyReportedPointWritesNothing) {
    // The builder's own format: 40 questions of five answers each, with B marked.
    std::string own;
    for (int i = 1; i <= 40; ++i)
        own += "Q" + std::to_string(i) + "\nA) a\nB) b*\nC) c\nD) d\nE) e\n";
    // Each case covers one source format. existing adds an earlier Test1.ini that every cancelled
    // rebuild must leave byte for byte.
    const struct {
        const char* name;
        std::string source;
        bool existing; // Test1.ini built before from another source
    } cases[] = {
        {"a GIFT bank with questions of other types", bankOf(60, 5), false},
        {"an Aiken bank",
         [] {
             std::string aiken;
             for (int i = 1; i <= 50; ++i)
                 aiken += "Q" + std::to_string(i) + "\nA) a\nB) b\nANSWER: B\n\n";
             return aiken;
         }(),
         false},
        {"the builder's own format", own, false},
        {"a rebuild of an existing test file", bankOf(60, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing any Test1.ini from the previous case makes the snapshot below reflect only this
        // case's setup.
        std::filesystem::remove(dir.path() / "Test1.ini");
        if (c.existing) {
            testsupport::spit(dir.path() / "before.txt", "Old\nA) a*\nB) b\nC) c\nD) d\nE) e\n");
            // This earlier build uses the fixture's scratch, so scratchBefore below records the
            // state after it.
            ASSERT_FALSE(build("before.txt").fault);
        }
        // Snapshot of Test1.ini and of the scratch, which every cancelled build must leave
        // unchanged.
        const std::string before = testsupport::slurp(dir.path() / "Test1.ini");
        const BuilderScratch scratchBefore = scratch;
        testsupport::spit(dir.path() / "source.txt", c.source);

        // The points of a whole build, in a folder of their own.
        std::vector<int> points;
        {
            // The full build uses its own folder and scratch, so the file and scratch under test
            // are untouched while every reported percentage is recorded.
            testsupport::TempDir other;
            testsupport::spit(other.path() / "source.txt", c.source);
            BuilderScratch s;
            const auto whole =
                BuildTestFile(other.file("source.txt"), testsupport::testName("Test1"_st), s, {},
                              {[&](int percent) { points.push_back(percent); }, nullptr});
            ASSERT_FALSE(whole.fault) << whole.fault->message;
            EXPECT_FALSE(whole.cancelled);
        }
        // The reports must be at least ten, strictly rising (sorted with no equal neighbours), and
        // run from 0 up to below 100.
        ASSERT_GE(points.size(), 10u) << "reports along the reading and the building";
        EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));
        EXPECT_EQ(std::adjacent_find(points.begin(), points.end()), points.end());
        EXPECT_GE(points.front(), 0);
        EXPECT_LT(points.back(), 100);

        // k < points.size() cancels at report k; the extra round with k == points.size() sets the
        // flag before the build starts.
        for (std::size_t k = 0; k <= points.size(); ++k) {
            SCOPED_TRACE("cancelled at report " + std::to_string(k));
            // The last round is cancelled before the build starts.
            std::atomic<bool> cancel{k == points.size()};
            std::size_t reported = 0;
            // The callback counts reports and raises the flag at the k-th, counting from 0. Even
            // when k is the last report, r.cancelled must be true, so the flag is checked again
            // after the final report and before anything is written.
            const auto r = build("source.txt", {[&](int) {
                                                    if (reported++ == k)
                                                        cancel = true;
                                                },
                                                &cancel});
            EXPECT_TRUE(r.cancelled);
            EXPECT_FALSE(r.fault);
            // A cancelled build counts no questions.
            EXPECT_EQ(r.questions, 0);
            // Test1.ini exists only if it existed before, and then with the same bytes.
            EXPECT_EQ(written(), c.existing);
            EXPECT_EQ(testsupport::slurp(dir.path() / "Test1.ini"), before);
            EXPECT_EQ(scratch.values, scratchBefore.values);
        }
    }
}

// The message lists up to 19 skipped lines whole. From 20 on it shows 18 and a line "… и ещё N"
// with N = skipped − 18, so 50000 gives 49982. The message never exceeds 22 lines.
TEST_F(BankLimits, ManyQuestionsLeftOutAreListedInShortAndInFull) {
    const struct {
        const char* name;
        int skipped;
        int listed;       // in the message
        const char* rest; // the line after them, if any
    } cases[] = {
        {"nineteen fit whole", 19, 19, nullptr},
        {"twenty are cut", 20, 18, "… и ещё 2"},
        {"fifty thousand", 50000, 18, "… и ещё 49982"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildResult result;
        result.questions = 1;
        result.file = dir.file("Test1.ini");
        for (int i = 0; i < c.skipped; ++i)
            result.skipped.push_back({3 + 2 * i, "верно/неверно"});
        const std::string message = BuildDoneMessage(result);
        const auto lines = platform::splitLines(message);
        EXPECT_LE(lines.size(), 22u) << message;
        // rfind with position 0 matches only lines that start with "Строка ".
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("Строка ", 0) == 0; }),
                  c.listed);
        // Uncut, the last line is the last skipped question; cut, it is the "… и ещё" line.
        EXPECT_EQ(lines.back(),
                  c.rest ? c.rest
                         : "Строка " + std::to_string(1 + 2 * c.skipped) + ": верно/неверно");
        // SkippedListCut must agree with whether the message was cut.
        EXPECT_EQ(SkippedListCut(result), c.rest != nullptr);

        // The full list always holds every skipped line after one header line, so it has skipped +
        // 1 lines.
        const std::string full = SkippedListText(result);
        const auto all = platform::splitLines(full);
        ASSERT_EQ(all.size(), static_cast<std::size_t>(c.skipped) + 1);
        // The header starts with the UTF-8 byte-order mark and names the test file.
        EXPECT_EQ(all.front(), "\xEF\xBB\xBF"
                               "Вопросы других типов не вошли в тест " +
                                   result.file + ":");
        EXPECT_EQ(all[1], "Строка 3: верно/неверно");
        EXPECT_EQ(all.back(), "Строка " + std::to_string(1 + 2 * c.skipped) + ": верно/неверно");
        // Lines are joined with CR LF.
        EXPECT_NE(full.find("\r\n"), std::string::npos) << "lines for Notepad";
    }
}

} // namespace
