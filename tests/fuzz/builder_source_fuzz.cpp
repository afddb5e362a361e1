// The builder's source parser: a source is refused with a line of its own
// and nothing written, or the file built from it passes the test file check
// and holds each question, its five answers and its right answer as the
// source's lines give them (a matching question its pairs).
#include "fuzzsupport.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "testing/banks.h"
#include "testing/builder.h"
#include "testing/exchange.h"
#include "testing/testfile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <regex>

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
    quiz::QuestionType type = quiz::QuestionType::OneChoice;
    unsigned rightSet = 0;              // other types: the answers marked
    std::array<double, 5> weights{};    // several: the weights written
    unsigned weighed = 0;               // several: the answers given one
    std::array<std::string, 5> lefts{}; // matching: each pair's left item
    unsigned written = 0;               // matching: the letters written
};

// Blanks and tabs around a part of a pair left out.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    return first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "*50", "*-12.5%": the weight after an answer's last "*", as a regular
// expression reads it; nothing when the rest is the answer's own text.
enum class Weight { None, Good, Bad };
Weight weightOf(const std::string& line, double& percent, std::size_t& star) {
    star = line.rfind('*');
    if (star == std::string::npos || star < 2 || star + 1 == line.size())
        return Weight::None;
    const std::string rest = line.substr(star + 1);
    if (rest.find(' ') != std::string::npos ||
        !(rest[0] == '-' || std::isdigit(static_cast<unsigned char>(rest[0]))))
        return Weight::None;
    static const std::regex shape("-?([0-9]+)(\\.([0-9]+))?%?");
    std::smatch m;
    if (!std::regex_match(rest, m, shape) || m[1].length() + m[3].length() > 6)
        return Weight::Bad;
    percent = std::stod(m[0].str().substr(0, m[0].length() - (rest.back() == '%' ? 1 : 0)));
    return std::abs(percent) > 100 ? Weight::Bad : Weight::Good;
}

// The questions as the source format reads; `refused` when some line cannot
// stand.
std::vector<SourceQuestion> questionsOf(const std::vector<std::string>& lines, bool& refused) {
    std::vector<SourceQuestion> questions;
    bool afterQuestion = false;
    for (const auto& line : lines) {
        if (line.empty())
            continue;
        if (afterQuestion && line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            afterQuestion = false;
            if (line == "[several]")
                questions.back().type = quiz::QuestionType::Several;
            else if (line == "[truefalse]")
                questions.back().type = quiz::QuestionType::TrueFalse;
            else if (line == "[matching]")
                questions.back().type = quiz::QuestionType::Matching;
            else
                refused = true;
            continue;
        }
        const int k = answerIndex(line);
        afterQuestion = k < 0 && line != "********";
        if (afterQuestion)
            questions.push_back({line, {}, {}});
        if (questions.empty())
            continue;
        auto& q = questions.back();
        const bool marked = line.back() == '*' && line != "********";
        if (k >= 0) {
            const auto at = static_cast<std::size_t>(k);
            const unsigned bit = 1u << k;
            std::string& answer = q.answers[at];
            answer = line;
            if (marked)
                answer.back() = ' ';
            if (q.type == quiz::QuestionType::Matching) {
                // "left -> right": the right item as the answer, a left one
                // making it a pair.
                const std::size_t arrow = line.find("->", 2);
                refused = refused || arrow == std::string::npos;
                if (arrow != std::string::npos) {
                    answer = trimmed(line.substr(arrow + 2));
                    q.lefts[at] = trimmed(line.substr(2, arrow - 2));
                    q.rightSet = q.lefts[at].empty() ? q.rightSet & ~bit : q.rightSet | bit;
                }
                q.written |= bit;
            } else if (q.type == quiz::QuestionType::TrueFalse) {
                refused = refused || k > 1;
                if (marked)
                    q.rightSet = bit;
            } else if (q.type == quiz::QuestionType::Several) {
                q.rightSet = marked ? q.rightSet | bit : q.rightSet & ~bit;
                q.weighed &= ~bit;
                q.weights[at] = 0;
                double percent = 0;
                std::size_t star = 0;
                const Weight w = marked ? Weight::None : weightOf(line, percent, star);
                refused = refused || w == Weight::Bad;
                if (w == Weight::Good) {
                    q.weighed |= bit;
                    q.weights[at] = percent;
                    answer = line.substr(0, star) + (percent > 0 ? " " : "");
                }
            }
        }
        if (marked && line[0] >= 'A' && line[0] <= 'E')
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
    bool refused = false;
    const auto questions = questionsOf(lines, refused);
    FUZZ_CHECK(!refused);
    FUZZ_CHECK(result.questions == static_cast<int>(questions.size()));
    FUZZ_CHECK(!quiz::CheckTestFile("\\Test1.ini"));
    FUZZ_CHECK(quiz::ReadQuestionTotal("\\Test1.ini") == result.questions);
    for (std::size_t n = 0; n < questions.size(); ++n) {
        const int number = static_cast<int>(n + 1);
        const SourceQuestion& s = questions[n];
        const quiz::StoredQuestion q = quiz::ReadQuestion("\\Test1.ini", number);
        FUZZ_CHECK(q.question.text.bytes() == s.text);
        FUZZ_CHECK(q.key.type == s.type);
        // Matching: the pairs written and nothing else.
        if (s.type == quiz::QuestionType::Matching) {
            FUZZ_CHECK(q.key.right == s.rightSet && q.right == 0);
            for (std::size_t k = 0; k < 5; ++k) {
                FUZZ_CHECK(q.question.answers[k].bytes() == s.answers[k]);
                FUZZ_CHECK(q.question.lefts[k].bytes() == s.lefts[k]);
                FUZZ_CHECK(!s.answers[k].empty() == (((s.written >> k) & 1u) != 0));
            }
            continue;
        }
        // True/false keeps the scratch answers C to E, written or not.
        const std::size_t own = s.type == quiz::QuestionType::TrueFalse ? 2 : 5;
        for (std::size_t k = 0; k < own; ++k)
            FUZZ_CHECK(q.question.answers[k].bytes() == s.answers[k]);
        if (s.type == quiz::QuestionType::OneChoice) {
            FUZZ_CHECK(std::to_string(q.right) == s.right);
            continue;
        }
        unsigned right = s.rightSet;
        if (s.weighed != 0) {
            right = 0;
            for (std::size_t k = 0; k < 5; ++k)
                right |= s.weights[k] > 0 ? 1u << k : 0u;
        }
        FUZZ_CHECK(q.key.right == right);
        FUZZ_CHECK(q.key.weights.has_value() == (s.weighed != 0));
        if (q.key.weights) {
            for (std::size_t k = 0; k < 5; ++k)
                FUZZ_CHECK(std::abs((*q.key.weights)[k] - s.weights[k]) < 1e-6);
        }
    }
    return 0;
}
