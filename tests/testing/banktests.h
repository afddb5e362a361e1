#pragma once

// What the tests of the Aiken and GIFT banks share: a bank built through the
// builder as the window builds it, and the test file it made as text.
#include "platform/codec.h"
#include "support/checked.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testing/banks.h"
#include "testing/builder.h"
#include "testing/exchange.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace banktests {

using namespace quiz;

// A built test file as text: one line a question, "q|a1|a2|a3|a4|a5|ap".
inline std::string dump(const std::string& path) {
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

inline std::string skippedList(const std::vector<SkippedQuestion>& skipped) {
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

} // namespace banktests
