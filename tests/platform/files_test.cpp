/*
 * Checks the file layer: line splitting on CR, LF and CR LF at any length, and writeReplacing from
 * pieces, including in place under a hard link. It also checks that replaceFile leaves no
 * temporary file, the run-time error texts for missing, uncreatable and read-only files, and that
 * an append starts on a fresh line. WholeFile reads, reuse of buffers from takeBuffer, and lookup
 * of fixed backslash paths without regard to letter case come last. Each test works in its own
 * TempDir.
 */
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/rtlerror.h"
#include "support/failure.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <optional>

using namespace platform;

namespace {

using testsupport::failure;

TEST(Files, SplitLinesAcceptsEveryLineEnd) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\n", {""}},
        {" a \r\n", {" a "}},
    };
    // A trailing line end adds no empty line, while "\n" alone is one empty line and CR LF counts
    // as one end; spaces are kept.
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
    // Only the first line comes back, with its '|' kept.
    EXPECT_EQ(firstLine("one|two\r\nthree"), "one|two");
    const std::string a70(70, 'a');
    const std::string b300(300, 'b');
    const std::string c600(600, 'c');
    // Lines longer than the search's first look and than its steps.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } longLines[] = {
        {"CR LF after 70 bytes", a70 + "\r\n" + b300, {a70, b300}},
        {"CR after 300 bytes, LF much later", b300 + "\r" + c600 + "\n", {b300, c600}},
        {"LF after 600 bytes, CR later", c600 + "\n" + a70 + "\r", {c600, a70}},
        {"no line end in 600 bytes", c600, {c600}},
    };
    // A lone CR ends a line even when an LF comes much later.
    for (const auto& c : longLines)
        EXPECT_EQ(splitLines(c.text), c.lines) << c.name;
}

TEST(Files, PiecesBecomeTheWholeFileOnEveryWay) {
    testsupport::TempDir dir;
    std::vector<std::string> parts;
    std::string whole;
    for (int i = 0; i < 5000; ++i) {
        // Every seventh part is empty, so empty pieces in a long run are covered too.
        parts.push_back(i % 7 == 0 ? "" : "[s" + std::to_string(i) + "]\r\nkey=value\r\n");
        whole += parts.back();
    }
    // The views point into parts, which must outlive them.
    const std::vector<std::string_view> pieces(parts.begin(), parts.end());
    const std::string large(100000, 'L');
    const std::string largeAndSmall = large + "=" + large + "\r\n" + large;
    const struct {
        const char* name;
        bool hardLinked; // written where the file lies
        std::vector<std::string_view> pieces;
        std::string expected;
    } cases[] = {
        {"one piece", false, {"only\r\n"}, "only\r\n"},
        {"many pieces", false, pieces, whole},
        {"many pieces in place", true, pieces, whole},
        {"shorter in place", true, {"a", "", "b"}, "ab"},
        // Large pieces go out where they lie, between the small ones.
        {"large and small", false, {large, "=", large, "\r\n", "", large}, largeAndSmall},
        {"large first and last", false, {large, "=4\r\n", large}, large + "=4\r\n" + large},
        {"no pieces", false, {}, ""},
    };
    for (const auto& c : cases) {
        const std::string f = dir.file("test1.ini");
        const std::string link = dir.file("link.ini");
        // The old content is 43 bytes, longer than some results, so a write that did not cut the
        // file would leave its tail, as "shorter in place" would show.
        std::filesystem::remove(f);
        std::filesystem::remove(link);
        testsupport::spit(f, "old content that is long enough to be cut\r\n");
        // A hard link shares the file's data, so the link check below holds only if the new
        // content goes into the file both names share.
        if (c.hardLinked)
            std::filesystem::create_hard_link(f, link);
        // writeReplacing gives 0 in each of these cases.
        EXPECT_EQ(writeReplacing(f, c.pieces), 0) << c.name;
        EXPECT_EQ(testsupport::slurp(f), c.expected) << c.name;
        if (c.hardLinked) {
            EXPECT_EQ(testsupport::slurp(link), c.expected)
                << c.name << ": the link still shares it";
        }
    }
}

TEST(Files, ReplaceLeavesOnlyTheNewContent) {
    testsupport::TempDir dir;
    const std::string f = dir.file("users");
    replaceFile(f, "a\r\n", FileErrors::Stream);
    replaceFile(f, "b\r\n", FileErrors::Stream);
    EXPECT_EQ(testsupport::slurp(f), "b\r\n");
    // Only "users" may remain in the folder after two replaces.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file stays behind";
}

TEST(Files, FailuresCarryTheRunTimeTexts) {
    testsupport::TempDir dir;
    const std::string missing = dir.file("missing");
    // RunTime gives the short text; Stream gives the longer one that names the path.
    EXPECT_EQ(failure([&] { readFile(missing, FileErrors::RunTime); }), "File not found");
    EXPECT_EQ(failure([&] { readFile(missing, FileErrors::Stream); }),
              "Cannot open file \"" + missing + "\". The system cannot find the file specified");
    const std::string inMissingFolder = dir.file("none") + "/users";
    EXPECT_EQ(failure([&] { replaceFile(inMissingFolder, "x", FileErrors::Stream); }),
              "Cannot create file \"" + inMissingFolder +
                  "\". The system cannot find the file specified");

    const std::string locked = dir.file("locked");
    replaceFile(locked, "keep", FileErrors::RunTime);
    // With the file read-only, both replace and append must fail, and the content must stay
    // "keep".
    testsupport::makeReadOnly(locked);
    EXPECT_EQ(failure([&] { replaceFile(locked, "new", FileErrors::RunTime); }),
              "File access denied");
    EXPECT_EQ(failure([&] { appendToFile(locked, "new"); }), "File access denied");
    EXPECT_EQ(testsupport::slurp(locked), "keep");
}

TEST(Files, AppendStartsOnALineOfItsOwn) {
    testsupport::TempDir dir;
    const std::string line = "bob | 10:05:00 | 01.09.2026 | test2 | 4\r\n";
    const struct {
        const char* name;
        std::optional<std::string> before; // none: no file yet
        std::string after;
    } cases[] = {
        {"no file", std::nullopt, line},
        {"empty file", "", line},
        {"after a whole line", "ann\r\n", "ann\r\n" + line},
        {"after a line ended by LF", "ann\n", "ann\n" + line},
        {"after a line ended by CR", "ann\r", "ann\r" + line},
        {"after a torn line", "ann\r\nbo", "ann\r\nbo\r\n" + line},
        {"after a hand edit without a line end", "edited", "edited\r\n" + line},
    };
    for (const auto& c : cases) {
        const std::string f = dir.file("log.txt");
        std::filesystem::remove(f);
        if (c.before)
            testsupport::spit(f, *c.before);
        // When the last byte is not CR or LF, CR LF is added before the line; a file ended by a
        // lone CR or LF is left as it is.
        appendToFile(f, line);
        EXPECT_EQ(testsupport::slurp(f), c.after) << c.name;
    }
}

TEST(Files, WholeFileReadsEveryByteOrNothing) {
    testsupport::TempDir dir;
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"zero bytes and line ends", std::string("a\0\r\n\xC0\n", 6)},
        {"larger than any read piece", std::string(300000, 'x') + "end"},
    };
    for (const auto& c : cases) {
        const std::string f = dir.file(c.name);
        testsupport::spit(f, c.content);
        const WholeFile whole(f);
        EXPECT_TRUE(whole.exists()) << c.name;
        EXPECT_EQ(whole.text(), c.content) << c.name;
    }
    // A missing file, even one under a missing folder, gives exists false and empty text.
    for (const std::string& missing : {dir.file("none"), dir.file("none") + "/users"}) {
        const WholeFile whole(missing);
        EXPECT_FALSE(whole.exists()) << missing;
        EXPECT_TRUE(whole.text().empty()) << missing;
    }
    // A folder in the file's place cannot be read: the run time's error.
    std::filesystem::create_directories(dir.path() / "folder");
    EXPECT_NE(failure([&] { WholeFile(dir.file("folder")); }), "no failure");
}

TEST(Files, WholeReadsReuseTheirRoomAndReadOnlyTheFile) {
    testsupport::TempDir dir;
    const std::string big = dir.file("big");
    const std::string small = dir.file("small");
    const std::string bigContent = std::string(200000, 'x') + "end";
    testsupport::spit(big, bigContent);
    testsupport::spit(small, "short\r\n");
    // Each read sees its own file alone, whatever room an earlier one left.
    for (const auto& [path, content] :
         {std::pair{big, bigContent}, std::pair{small, std::string("short\r\n")},
          std::pair{big, bigContent}}) {
        EXPECT_EQ(WholeFile(path).text(), content) << path;
        EXPECT_EQ(readFile(path, FileErrors::RunTime), content) << path;
    }
    std::string kept = "left over from before, longer than the small file";
    // The overload replaces the given string's content, whatever its earlier length.
    readFile(small, FileErrors::RunTime, kept);
    EXPECT_EQ(kept, "short\r\n");
    readFile(big, FileErrors::RunTime, kept);
    EXPECT_EQ(kept, bigContent);
    EXPECT_EQ(failure([&] { readFile(dir.file("missing"), FileErrors::RunTime, kept); }),
              "File not found");

    // Room given back is taken again rather than asked of the system anew.
    KeptBuffer first = takeBuffer(50000000);
    const char* const room = first.get();
    EXPECT_GE(first.get_deleter().capacity, 50000000u);
    first.reset();
    const KeptBuffer second = takeBuffer(49000000);
    EXPECT_EQ(second.get(), room);
}

TEST(Files, FixedNamesAreFoundWithoutRegardToLetterCase) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Data" / "Tests");
    testsupport::spit(dir.path() / "Data" / "Tests" / "Test1.ini", "x");
    // The backslash path in lower case must find "Data/Tests/Test1.ini" as created.
    EXPECT_EQ(readFile(profilePath("\\data\\tests\\test1.ini"), FileErrors::RunTime), "x");
}

} // namespace
