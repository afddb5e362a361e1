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
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
    EXPECT_EQ(firstLine("one|two\r\nthree"), "one|two");
}

TEST(Files, ReplaceLeavesOnlyTheNewContent) {
    testsupport::TempDir dir;
    const std::string f = dir.file("users");
    replaceFile(f, "a\r\n", FileErrors::Stream);
    replaceFile(f, "b\r\n", FileErrors::Stream);
    EXPECT_EQ(testsupport::slurp(f), "b\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file stays behind";
}

TEST(Files, FailuresCarryTheRunTimeTexts) {
    testsupport::TempDir dir;
    const std::string missing = dir.file("missing");
    EXPECT_EQ(failure([&] { readFile(missing, FileErrors::RunTime); }), "File not found");
    EXPECT_EQ(failure([&] { readFile(missing, FileErrors::Stream); }),
              "Cannot open file \"" + missing + "\". The system cannot find the file specified");
    const std::string inMissingFolder = dir.file("none") + "/users";
    EXPECT_EQ(failure([&] { replaceFile(inMissingFolder, "x", FileErrors::Stream); }),
              "Cannot create file \"" + inMissingFolder +
                  "\". The system cannot find the file specified");

    const std::string locked = dir.file("locked");
    replaceFile(locked, "keep", FileErrors::RunTime);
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
    for (const std::string& missing : {dir.file("none"), dir.file("none") + "/users"}) {
        const WholeFile whole(missing);
        EXPECT_FALSE(whole.exists()) << missing;
        EXPECT_TRUE(whole.text().empty()) << missing;
    }
    // A folder in the file's place cannot be read: the run time's error.
    std::filesystem::create_directories(dir.path() / "folder");
    EXPECT_NE(failure([&] { WholeFile(dir.file("folder")); }), "no failure");
}

TEST(Files, FixedNamesAreFoundWithoutRegardToLetterCase) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Data" / "Tests");
    testsupport::spit(dir.path() / "Data" / "Tests" / "Test1.ini", "x");
    EXPECT_EQ(readFile(profilePath("\\data\\tests\\test1.ini"), FileErrors::RunTime), "x");
}

} // namespace
