/*
 * Builds a test file for the tests. Each question gets its own numbered section holding its text,
 * five filler answers lettered A) to E) and the given ap value, and the count goes into the inf
 * section.
 */
#pragma once

#include "accounts/scrambled.h"
#include "support/stored.h"
#include "testing/testfile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct QuestionSpec {
    std::string text;
    std::string ap; // "1" to "5"
};

// Writes a test file under data/tests of the current directory.
inline void writeTestFile(const std::string& test, const std::vector<QuestionSpec>& questions,
                          const std::string& vsego) {
    std::filesystem::create_directories("data/tests");
    const std::string file = quiz::TestFileName(test);
    // Sections are numbered from 1, so question i is written to section i + 1.
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const platform::StoredText s = testsupport::stored(std::to_string(i + 1));
        accounts::WriteScrambled(s, "q", testsupport::stored(questions[i].text), file);
        for (int k = 1; k <= 5; ++k)
            accounts::WriteScrambled(s, "a" + std::to_string(k),
                                     testsupport::stored(std::string(1, char('A' + k - 1)) +
                                                         ") answer " + std::to_string(k)),
                                     file);
        accounts::WriteScrambled(s, "ap", testsupport::stored(questions[i].ap), file);
    }
    // vsego is written as given, not taken from questions.size(), so a caller can write a count
    // that differs from the questions written.
    accounts::WriteScrambled("inf"_st, "vsego", testsupport::stored(vsego), file);
}

} // namespace testsupport
