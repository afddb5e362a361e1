#include "testing/builder.h"

#include "accounts/inputcheck.h"
#include "accounts/scrambled.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "testing/testfile.h"

#include <algorithm>

namespace quiz {

namespace {

constexpr std::string_view kSeparator = "********";
constexpr std::string_view kLetters = "ABCDE";

// The answer letter's index (0 for A), or -1 for a line of another kind.
int answerIndex(std::string_view line) {
    if (line.size() < 2 || line[1] != ')')
        return -1;
    const auto at = kLetters.find(line[0]);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool isQuestion(std::string_view line) {
    return !line.empty() && answerIndex(line) < 0 && line != kSeparator;
}

// The right answer that a marked line gives ("1" to "5"), if any.
std::optional<char> markedAnswer(std::string_view line) {
    if (line.empty() || line.back() != '*' || line == kSeparator)
        return std::nullopt;
    const auto at = kLetters.find(line.front());
    if (at == std::string_view::npos)
        return std::nullopt;
    return static_cast<char>('1' + at);
}

struct OpenQuestion {
    int line = 0;
    std::array<bool, 5> answers{};
    bool marked = false;
};

std::optional<SourceFault> checkQuestion(const OpenQuestion& q) {
    for (std::size_t k = 0; k < q.answers.size(); ++k) {
        if (!q.answers[k])
            return SourceFault{q.line, std::string("у вопроса нет ответа ") + kLetters[k] + ")"};
    }
    if (!q.marked)
        return SourceFault{q.line, "у вопроса не отмечен правильный ответ (\"*\" в конце строки)"};
    return std::nullopt;
}

} // namespace

std::optional<std::string_view> CheckTestName(platform::StoredView name) {
    if (accounts::FirstControlCharacter(name))
        return kTestNameControlMessage;
    if (name.size() > accounts::kLongestText)
        return kTestNameTooLongMessage;
    return std::nullopt;
}

std::optional<SourceFault> CheckSourceLine(platform::StoredView line, int number) {
    if (const auto c = accounts::FirstControlCharacter(line, "\t"))
        return SourceFault{number, "недопустимый управляющий символ (код " +
                                       std::to_string(static_cast<int>(*c)) + ")"};
    if (line.size() > accounts::kLongestText)
        return SourceFault{number, "строка длиннее 2047 символов"};
    return std::nullopt;
}

std::optional<SourceFault> CheckSource(const std::vector<platform::StoredText>& lines) {
    std::optional<OpenQuestion> open;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i].bytes();
        const int number = static_cast<int>(i + 1);
        if (auto fault = CheckSourceLine(lines[i], number))
            return fault;
        if (isQuestion(line)) {
            if (open) {
                if (auto fault = checkQuestion(*open))
                    return fault;
            }
            open = OpenQuestion{number, {}, false};
        } else if (answerIndex(line) >= 0) {
            if (!open)
                return SourceFault{number, "ответ стоит до первого вопроса"};
            open->answers[static_cast<std::size_t>(answerIndex(line))] = true;
        }
        if (open && markedAnswer(line))
            open->marked = true;
    }
    if (!open)
        return SourceFault{std::max(1, static_cast<int>(lines.size())),
                           "в файле нет ни одного вопроса"};
    return checkQuestion(*open);
}

BuildResult BuildTestFile(const std::string& sourcePath, platform::StoredView name,
                          BuilderScratch& scratch) {
    std::vector<platform::StoredText> lines;
    for (auto& line :
         platform::splitLines(platform::readFile(sourcePath, platform::FileErrors::RunTime)))
        lines.push_back(platform::StoredText::fromBytes(std::move(line)));
    BuildResult result;
    if ((result.fault = CheckSource(lines)))
        return result;

    auto& v = scratch.values;
    BuilderScratch working = scratch;
    // A path is the system's own text (UTF-8 here).
    const std::string file = platform::profilePath("\\" + platform::codec::decode(name) + ".ini");
    platform::ProfileBatch batch(file);
    int counter = 0;
    // Every line from the first question on writes the seven keys of the
    // question's section; within one question they only replace each other,
    // so writing them once, at the question's last line, leaves the same file.
    const auto writeQuestion = [&](const BuilderScratch& w) {
        for (std::size_t k = 0; k < kQuestionKeys.size(); ++k)
            batch.write(w.values[7].bytes(), kQuestionKeys[k],
                        accounts::crypt(w.values[k].bytes(), accounts::kScrambleKey));
    };
    for (const platform::StoredText& stored : lines) {
        const std::string_view line = stored.bytes();
        auto& w = working.values;
        if (!line.empty()) {
            if (const int k = answerIndex(line); k >= 0) {
                std::string answer(line);
                if (answer.back() == '*')
                    answer.back() = ' ';
                w[static_cast<std::size_t>(1 + k)] = platform::StoredText::fromBytes(answer);
            } else if (line != kSeparator) {
                if (counter > 0)
                    writeQuestion(working);
                w[0] = stored;
                ++counter;
                w[7] = platform::asciiStored(std::to_string(counter));
            }
            if (const auto right = markedAnswer(line))
                w[6] = platform::asciiStored(std::string(1, *right));
        }
    }
    if (counter > 0)
        writeQuestion(working);
    batch.write("inf", "vsego", accounts::crypt(std::to_string(counter), accounts::kScrambleKey));
    batch.save();
    v = working.values;
    result.questions = counter;
    result.file = file;
    return result;
}

} // namespace quiz
