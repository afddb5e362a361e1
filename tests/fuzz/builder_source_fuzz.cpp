// The builder's source parser: a source is refused with a line of its own
// and nothing written, or the file built from it passes the test file check
// and holds each question, its five answers and its right answer as the
// source's lines give them.
#include "fuzzsupport.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "testing/banks.h"
#include "testing/builder.h"
#include "testing/exchange.h"
#include "testing/testfile.h"

#include <algorithm>
#include <array>

namespace {

int answerIndex(std::string_view line) {
    if (line.size() < 2 || line[1] != ')' || line[0] < 'A' || line[0] > 'E')
        return -1;
    return line[0] - 'A';
}

struct SourceQuestion {
    std::string text;
    std::array<std::string, 5> answers;
    std::string right;
};

// The questions as the source format reads.
std::vector<SourceQuestion> questionsOf(const std::vector<std::string>& lines) {
    std::vector<SourceQuestion> questions;
    for (const auto& line : lines) {
        if (line.empty())
            continue;
        const int k = answerIndex(line);
        if (k < 0 && line != "********")
            questions.push_back({line, {}, {}});
        if (questions.empty())
            continue;
        auto& q = questions.back();
        if (k >= 0) {
            q.answers[static_cast<std::size_t>(k)] = line;
            if (line.back() == '*')
                q.answers[static_cast<std::size_t>(k)].back() = ' ';
        }
        if (line.back() == '*' && line != "********" && line[0] >= 'A' && line[0] <= 'E')
            q.right = std::string(1, static_cast<char>('1' + (line[0] - 'A')));
    }
    return questions;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::workDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    // A source saved as Unicode (a byte-order mark) is read as its text;
    // banks of Aiken and GIFT have a target of their own.
    const quiz::bank::SourceText decoded = quiz::bank::ReadSourceText(source);
    if (quiz::DetectSourceFormat(decoded.text) != quiz::SourceFormat::Own)
        return 0;
    const std::string sourcePath = fuzzsupport::file("source.txt");
    const std::string built = fuzzsupport::file("Test1.ini");
    fuzzsupport::spit(sourcePath, source);
    fuzzsupport::remove(built);

    quiz::BuilderScratch scratch;
    const auto name = quiz::NewTestName::parse(platform::StoredView::fromBytes("Test1"));
    FUZZ_CHECK(bool(name));
    const quiz::BuildResult result = quiz::BuildTestFile(sourcePath, *name, scratch);
    // A zero byte early in a file without the byte-order mark of UTF-16 makes
    // it no text, as do the first bytes of some binary formats.
    const std::string_view head = std::string_view(source).substr(0, 64 * 1024);
    if (head.find('\0') != std::string_view::npos && head.substr(0, 2) != "\xFF\xFE" &&
        head.substr(0, 2) != "\xFE\xFF")
        FUZZ_CHECK(result.refusal);
    if (result.refusal) {
        FUZZ_CHECK(result.refusal->find("не является текстовым") != std::string::npos);
        FUZZ_CHECK(!fuzzsupport::exists(built));
        return 0;
    }
    std::vector<std::string> lines = platform::splitLines(decoded.text);
    if (result.fault) {
        FUZZ_CHECK(!fuzzsupport::exists(built));
        FUZZ_CHECK(result.fault->line >= 1);
        // A broken UTF-16 text is named at the line it breaks in, of a
        // text that was never read whole.
        FUZZ_CHECK(static_cast<std::size_t>(result.fault->line) <=
                   std::max({std::size_t{1}, lines.size(), platform::splitLines(source).size()}));
        FUZZ_CHECK(!result.fault->message.empty());
        return 0;
    }
    FUZZ_CHECK(!decoded.fault);
    if (decoded.unicode) {
        for (auto& line : lines)
            line = platform::codec::encode(line).bytes();
    }
    const auto questions = questionsOf(lines);
    FUZZ_CHECK(result.questions == static_cast<int>(questions.size()));
    FUZZ_CHECK(!quiz::CheckTestFile("\\Test1.ini"));
    FUZZ_CHECK(quiz::ReadQuestionTotal("\\Test1.ini") == result.questions);
    for (std::size_t n = 0; n < questions.size(); ++n) {
        const int number = static_cast<int>(n + 1);
        const quiz::StoredQuestion q = quiz::ReadQuestion("\\Test1.ini", number);
        FUZZ_CHECK(q.question.text.bytes() == questions[n].text);
        for (std::size_t k = 0; k < q.question.answers.size(); ++k)
            FUZZ_CHECK(q.question.answers[k].bytes() == questions[n].answers[k]);
        FUZZ_CHECK(std::to_string(q.right) == questions[n].right);
    }
    return 0;
}
