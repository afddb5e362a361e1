#include "testing/builder.h"

#include "accounts/inputcheck.h"
#include "accounts/scrambled.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"
#include "testing/exchange.h"
#include "testing/testfile.h"

#include <algorithm>
#include <filesystem>

namespace quiz {

namespace {

constexpr std::string_view kSeparator = "********";
const platform::StoredText kInf = platform::asciiStored("inf");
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

// The options that are on; an option left on by an earlier build of the same
// file is turned off, so a file without options stays as it always was.
void writeOptions(accounts::ScrambledBatch& batch, const TestOptions& options) {
    const auto values = OptionValues(options);
    for (std::size_t k = 0; k < kOptionKeys.size(); ++k) {
        if (values[k] != 0 || batch.read(kInf, kOptionKeys[k]))
            batch.write(kInf, kOptionKeys[k], platform::asciiStored(std::to_string(values[k])));
    }
}

std::string fileNameOf(platform::StoredView name) {
    // A path is the system's own text (UTF-8 here).
    return platform::codec::decode(name) + ".ini";
}

std::string fileOf(platform::StoredView name) {
    return platform::profilePath("\\" + fileNameOf(name));
}

// Called under the file's lock: what stands there now is what would be
// replaced. True, with the refusal set, when that is no test file.
bool refuseNonTestFile(platform::StoredView name, const std::string& path, BuildResult& result) {
    std::error_code ec;
    if (!std::filesystem::exists(platform::resolveCase(platform::fsPath(path)), ec) ||
        IsTestFile(path))
        return false;
    std::string message(kNotATestFileMessage);
    message.replace(message.find("%s"), 2, fileNameOf(name));
    result.refusal = std::move(message);
    return true;
}

// A test from a bank's multiple-choice questions, numbered from 1 in the
// bank's order; every one of them is asked.
BuildResult buildFromBank(ImportResult bank, std::size_t lineCount, platform::StoredView name,
                          BuilderScratch& scratch, const TestOptions& options) {
    BuildResult result;
    result.skipped = std::move(bank.skipped);
    if ((result.fault = bank.fault))
        return result;
    if (bank.questions.empty()) {
        std::string message = "в файле нет ни одного вопроса с выбором одного ответа";
        if (!result.skipped.empty())
            message += " (вопросов других типов: " + std::to_string(result.skipped.size()) + ")";
        result.fault = SourceFault{std::max(1, static_cast<int>(lineCount)), message};
        return result;
    }
    if ((result.optionsFault = CheckOptions(options, static_cast<int>(bank.questions.size()))))
        return result;
    const std::string path = fileOf(name);
    accounts::ScrambledBatch batch(path);
    if (refuseNonTestFile(name, path, result))
        return result;
    BuilderScratch working = scratch;
    int counter = 0;
    for (const ImportedQuestion& imported : bank.questions) {
        const StoredQuestion& q = imported.stored;
        auto& w = working.values;
        w[0] = q.question.text;
        for (std::size_t k = 0; k < q.question.answers.size(); ++k)
            w[1 + k] = q.question.answers[k];
        w[6] = platform::asciiStored(std::to_string(q.right));
        w[7] = platform::asciiStored(std::to_string(++counter));
        for (std::size_t k = 0; k < kQuestionKeys.size(); ++k)
            batch.write(w[7], kQuestionKeys[k], w[k]);
    }
    batch.write(kInf, "vsego", platform::asciiStored(std::to_string(counter)));
    writeOptions(batch, options);
    batch.save();
    result.file = path;
    scratch = working;
    result.questions = counter;
    return result;
}

// Windows opens the device of such a name, whatever follows its first dot.
bool isDeviceName(std::string_view name) {
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"}) {
        if (base == device)
            return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

} // namespace

std::string BuildDoneMessage(const BuildResult& result) {
    // The file lands beside its source, so where it went is said.
    std::string message(kBuildDoneMessage);
    if (!result.file.empty())
        message += "\n" + result.file;
    if (!result.skipped.empty())
        message += "\nВопросы других типов не вошли в тест:";
    for (const SkippedQuestion& s : result.skipped)
        message += "\nСтрока " + std::to_string(s.line) + ": " + s.type;
    return message;
}

accounts::Checked<NewTestName> NewTestName::parse(platform::StoredView stored) {
    using accounts::Refusal;
    const std::string_view name = stored.bytes();
    if (name.empty())
        return Refusal{kTestNameEmptyMessage};
    if (accounts::FirstControlCharacter(stored))
        return Refusal{kTestNameControlMessage};
    // A folder in the name would put the file elsewhere ("..\..\evil");
    // Windows refuses the rest of these in any file name.
    if (name.find_first_of("\\/:*?\"<>|") != std::string_view::npos)
        return Refusal{kTestNameFolderMessage};
    // Windows drops a final dot or blank, so "users." would be users.ini.
    if (name.back() == '.' || name.back() == ' ')
        return Refusal{kTestNameEndMessage};
    if (isDeviceName(name))
        return Refusal{kTestNameDeviceMessage};
    if (name.size() > accounts::kLongestText)
        return Refusal{kTestNameTooLongMessage};
    return NewTestName(stored);
}

bool IsTestFile(const std::string& path) {
    const accounts::ScrambledFile file(path);
    if (!file.readError().empty())
        throw platform::RtlError(file.readError());
    if (!file.has("inf", "vsego"))
        return false;
    try {
        platform::StrToInt(file.read("inf", "vsego"));
    } catch (const platform::RtlError&) {
        return false;
    }
    return true;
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

std::optional<std::string> CheckOptions(const TestOptions& options, int questions) {
    if (options.draw > questions)
        return "Вопросов в попытке (" + std::to_string(options.draw) +
               ") больше, чем вопросов в файле теста (" + std::to_string(questions) + ")!";
    return std::nullopt;
}

BuildResult BuildTestFile(const std::string& sourcePath, const NewTestName& name,
                          BuilderScratch& scratch, const TestOptions& options) {
    const std::string source = platform::readFile(sourcePath, platform::FileErrors::RunTime);
    const SourceFormat format = DetectSourceFormat(source);
    if (format != SourceFormat::Own)
        return buildFromBank(format == SourceFormat::Aiken ? ReadAiken(source) : ReadGift(source),
                             platform::splitLines(source).size(), name, scratch, options);
    std::vector<platform::StoredText> lines;
    for (auto& line : platform::splitLines(source))
        lines.push_back(platform::StoredText::fromBytes(std::move(line)));
    BuildResult result;
    if ((result.fault = CheckSource(lines)))
        return result;
    const int questions = static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [](const auto& l) { return isQuestion(l.bytes()); }));
    if ((result.optionsFault = CheckOptions(options, questions)))
        return result;

    auto& v = scratch.values;
    BuilderScratch working = scratch;
    const std::string path = fileOf(name);
    accounts::ScrambledBatch batch(path);
    if (refuseNonTestFile(name, path, result))
        return result;
    int counter = 0;
    // Every line from the first question on writes the seven keys of the
    // question's section; within one question they only replace each other,
    // so writing them once, at the question's last line, leaves the same file.
    const auto writeQuestion = [&](const BuilderScratch& w) {
        for (std::size_t k = 0; k < kQuestionKeys.size(); ++k)
            batch.write(w.values[7], kQuestionKeys[k], w.values[k]);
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
    batch.write(kInf, "vsego", platform::asciiStored(std::to_string(counter)));
    writeOptions(batch, options);
    batch.save();
    v = working.values;
    result.questions = counter;
    result.file = path;
    return result;
}

} // namespace quiz
