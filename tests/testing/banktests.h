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

// Each source refused at its line with its reason, no test file written and,
// where a scratch is given, its fields left as they were.
template <typename Build, std::size_t N>
void expectRefused(const Refused (&cases)[N], Build build, const std::filesystem::path& file,
                   const BuilderScratch* scratch = nullptr) {
    for (const auto& c : cases) {
        const auto r = build(c.source);
        ASSERT_TRUE(r.fault) << c.name;
        EXPECT_EQ(r.fault->line, c.line) << c.name << ": " << r.fault->message;
        EXPECT_NE(r.fault->message.find(c.fault), std::string::npos)
            << c.name << ": " << r.fault->message;
        EXPECT_FALSE(std::filesystem::exists(file)) << c.name;
        if (scratch != nullptr) {
            EXPECT_EQ(scratch->values[0], platform::StoredText::fromBytes("Edit1")) << c.name;
        }
    }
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

    // Each source builds into exactly its questions, nothing left out.
    template <std::size_t N> void expectBuilt(const Built (&cases)[N]) {
        for (const auto& c : cases) {
            std::filesystem::remove(dir.path() / "Test1.ini");
            const auto r = build(c.source);
            ASSERT_FALSE(r.fault) << c.name << ": line " << r.fault->line << " "
                                  << r.fault->message;
            EXPECT_EQ(built(), c.questions) << c.name;
            EXPECT_TRUE(r.skipped.empty()) << c.name;
        }
    }
    template <std::size_t N> void expectRefused(const Refused (&cases)[N], bool scratchKept) {
        banktests::expectRefused(
            cases, [this](const std::string& source) { return build(source); },
            dir.path() / "Test1.ini", scratchKept ? &scratch : nullptr);
    }
};

} // namespace banktests
