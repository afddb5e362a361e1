#include "testing/builder.h"

#include "accounts/inputcheck.h"
#include "accounts/scrambled.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"
#include "testing/aiken.h"
#include "testing/banks.h"
#include "testing/exchange.h"
#include "testing/gift.h"
#include "testing/testfile.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>
#include <variant>
#include <vector>

namespace quiz {

namespace {

namespace fs = std::filesystem;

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

// A line of its own right after a question line, before its answers, asks
// for another type; without one a question is one choice, as it always was.
constexpr std::string_view kSeveralLine = "[several]";
constexpr std::string_view kTrueFalseLine = "[truefalse]";
constexpr std::string_view kTypedLine = "[typed]";
constexpr std::string_view kNumberLine = "[number]";
constexpr std::string_view kMatchingLine = "[matching]";
// A pair of a matching question: "A) Сфера -> Sphere"; "E) -> Torus" is a
// right item offered in every list that matches no left one.
constexpr std::string_view kPairArrow = "->";

// The type that a type line names, or nothing for a line of no type.
std::optional<QuestionType> typeOfLine(std::string_view line) {
    static constexpr std::pair<std::string_view, QuestionType> kLines[] = {
        {kSeveralLine, QuestionType::Several},   {kTrueFalseLine, QuestionType::TrueFalse},
        {kTypedLine, QuestionType::Typed},       {kNumberLine, QuestionType::Number},
        {kMatchingLine, QuestionType::Matching},
    };
    for (const auto& [written, type] : kLines) {
        if (line == written)
            return type;
    }
    return std::nullopt;
}

// A picture line "[img viewport.png]" names the question's picture, a file
// beside the source; it stands after the question line, before or after its
// type line.
constexpr std::string_view kPictureLineStart = "[img ";

bool isPictureLine(std::string_view line) {
    return line.size() > kPictureLineStart.size() + 1 &&
           line.substr(0, kPictureLineStart.size()) == kPictureLineStart && line.back() == ']';
}

// The picture's file name that a picture line gives, blanks around it left out.
std::string_view pictureOf(std::string_view line) {
    line = line.substr(kPictureLineStart.size(), line.size() - kPictureLineStart.size() - 1);
    const auto first = line.find_first_not_of(' ');
    return first == std::string_view::npos
               ? std::string_view()
               : line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// Which lines are type lines: the first non-empty line after a question line
// when it is written in square brackets, and next to it picture lines and a
// type line after a picture line.
// In a source without them every such question would lack its answers, so
// older sources read as they always did.
std::vector<bool> typeLinesOf(const std::vector<platform::StoredText>& lines) {
    std::vector<bool> typeLine(lines.size(), false);
    bool afterQuestion = false;
    bool afterPicture = false; // the run of type lines holds a picture line
    bool afterType = false;    // and one of another kind
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i].bytes();
        if (line.empty())
            continue;
        const bool bracketed = line.size() >= 2 && line.front() == '[' && line.back() == ']';
        const bool picture = isPictureLine(line);
        typeLine[i] = bracketed && (afterQuestion || (picture && (afterType || afterPicture)) ||
                                    (!picture && afterPicture && !afterType));
        afterPicture = typeLine[i] && (picture || (afterPicture && !afterQuestion));
        afterType = typeLine[i] && (!picture || (afterType && !afterQuestion));
        afterQuestion = !typeLine[i] && isQuestion(line);
    }
    return typeLine;
}

// A weight written after an answer's "*": a whole or decimal percent of -100
// to 100, an optional "%" after it.
enum class WeightKind { None, Weight, Bad };
struct WrittenWeight {
    WeightKind kind = WeightKind::None;
    double percent = 0;
    std::size_t star = 0;
};

WrittenWeight weightOf(std::string_view line) {
    const std::size_t star = line.rfind('*');
    if (star == std::string_view::npos || star < 2 || star + 1 == line.size())
        return {};
    std::string_view rest = line.substr(star + 1);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Text with blanks after a "*" is the answer's own ("2*3 = 6").
    if (!(digit(rest.front()) || rest.front() == '-') || rest.find(' ') != std::string_view::npos)
        return {};
    if (rest.back() == '%')
        rest.remove_suffix(1);
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative)
        rest.remove_prefix(1);
    double whole = 0;
    double scale = 0; // the place of the next decimal digit, 0 before the point
    std::size_t digits = 0;
    for (const char c : rest) {
        if (c == '.' && scale == 0 && digits > 0) {
            scale = 0.1;
        } else if (digit(c) && digits < 6) {
            ++digits;
            if (scale == 0) {
                whole = whole * 10 + (c - '0');
            } else {
                whole += scale * (c - '0');
                scale /= 10;
            }
        } else {
            return {WeightKind::Bad, 0, star};
        }
    }
    if (digits == 0 || scale == 0.1 || whole > 100)
        return {WeightKind::Bad, 0, star};
    return {WeightKind::Weight, negative ? -whole : whole, star};
}

struct OpenQuestion {
    int line = 0;
    QuestionType type = QuestionType::OneChoice;
    std::array<bool, 5> answers{};
    bool marked = false;  // one choice: any marked line, the question's own too
    unsigned plain = 0;   // other types: answers marked with a bare "*"
    unsigned weighed = 0; // several: answers given a weight
    std::array<double, 5> weights{};
    int lastMark = 0;             // true/false: the later marked answer, 1 or 2
    platform::StoredText picture; // its picture line's file name
    // Matching: each pair's left item (empty for an extra right item), its
    // right item and the line it stands on.
    std::array<std::string, 5> lefts;
    std::array<std::string, 5> rights;
    std::array<int, 5> lines{};
};

// A pair's line, "A) left -> right": the right item it keeps, its left one
// in the question, or why it cannot stand.
std::variant<std::string, SourceFault> takePair(OpenQuestion& q, std::size_t at,
                                                std::string_view line, int number) {
    const std::string_view text = line.substr(2);
    const std::size_t arrow = text.find(kPairArrow);
    if (arrow == std::string_view::npos)
        return SourceFault{number, "в вопросе на соответствие ответ — пара: "
                                   "A) левая часть -> правая часть"};
    std::string right = std::string(bank::Trimmed(text.substr(arrow + kPairArrow.size())));
    if (right.empty())
        return SourceFault{number, "у пары нет правой части (после \"->\")"};
    q.lefts[at] = std::string(bank::Trimmed(text.substr(0, arrow)));
    q.rights[at] = right;
    q.lines[at] = number;
    return right;
}

// Why an accepted number cannot stand, or nothing: "3.5", "3:0.1" or "1..5".
std::optional<std::string> numberFault(std::string_view text) {
    if (NumberRangeOf(text))
        return std::nullopt;
    if (const auto dots = text.find(".."); dots != std::string_view::npos) {
        if (TypedNumber(text.substr(0, dots)) && TypedNumber(text.substr(dots + 2)))
            return "промежуток пишут от меньшего числа к большему (1..5)";
        return "промежуток — два числа через \"..\" (1..5)";
    }
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        if (TypedNumber(text.substr(0, colon)) && TypedNumber(text.substr(colon + 1)))
            return "допуск не может быть отрицательным (3:0.1)";
        return "число с допуском — два числа через \":\" (3:0.1)";
    }
    return "не число: пишут число (3.5), число с допуском (3:0.1) или промежуток (1..5)";
}

// A typed answer or number: every answer line is an accepted one, its text
// after "A) " without the blanks around it; a "*" after it marks nothing more.
// A number keeps a point where a comma was typed.
std::variant<std::string, SourceFault> takeAccepted(OpenQuestion& q, int k, std::string_view line,
                                                    int number) {
    std::string_view text = line.substr(2);
    if (!text.empty() && text.back() == '*')
        text.remove_suffix(1);
    std::string accepted(bank::Trimmed(text));
    if (accepted.empty())
        return SourceFault{number, "пустой принимаемый ответ"};
    if (q.type == QuestionType::Number) {
        std::replace(accepted.begin(), accepted.end(), ',', '.');
        if (auto why = numberFault(accepted))
            return SourceFault{number, std::move(*why)};
    }
    q.plain |= 1u << k;
    return accepted;
}

// A line "F) ..." and on, where a typed answer or number would take a sixth.
bool beyondFifthAnswer(std::string_view line) {
    return line.size() >= 2 && line[0] > 'E' && line[0] <= 'Z' && line[1] == ')';
}

// Takes an answer line into the question; the text the answer keeps, or why
// the line cannot stand.
std::variant<std::string, SourceFault> takeAnswer(OpenQuestion& q, int k, std::string_view line,
                                                  int number) {
    const auto at = static_cast<std::size_t>(k);
    const unsigned bit = 1u << k;
    q.answers[at] = true;
    if (IsTyped(q.type))
        return takeAccepted(q, k, line, number);
    if (q.type == QuestionType::Matching)
        return takePair(q, at, line, number);
    std::string answer(line);
    if (q.type == QuestionType::OneChoice) {
        if (answer.back() == '*')
            answer.back() = ' ';
        return answer;
    }
    if (q.type == QuestionType::TrueFalse) {
        if (k > 1)
            return SourceFault{number, "у вопроса «верно/неверно» только ответы A) (верно) и "
                                       "B) (неверно)"};
        if (answer.back() == '*') {
            q.lastMark = k + 1;
            answer.back() = ' ';
        }
        return answer;
    }
    // An answer written again keeps only its own mark.
    q.plain &= ~bit;
    q.weighed &= ~bit;
    q.weights[at] = 0;
    if (answer.back() == '*') {
        answer.back() = ' ';
        q.plain |= bit;
        return answer;
    }
    const WrittenWeight weight = weightOf(line);
    if (weight.kind == WeightKind::Bad)
        return SourceFault{number, "вес ответа после \"*\" — число от -100 до 100"};
    if (weight.kind == WeightKind::Weight) {
        q.weighed |= bit;
        q.weights[at] = weight.percent;
        answer.resize(weight.star);
        // A right answer ends with the blank of its mark, as a marked one does.
        if (weight.percent > 0)
            answer += ' ';
    }
    return answer;
}

// The right answers of a question of another type than one choice.
AnswerKey keyOf(const OpenQuestion& q) {
    if (q.type == QuestionType::Matching) {
        unsigned pairs = 0;
        for (std::size_t k = 0; k < q.lefts.size(); ++k)
            pairs |= q.answers[k] && !q.lefts[k].empty() ? 1u << k : 0u;
        return {q.type, pairs, std::nullopt};
    }
    if (q.type == QuestionType::TrueFalse)
        return {q.type, q.lastMark > 0 ? 1u << (q.lastMark - 1) : 0u, std::nullopt};
    if (q.weighed == 0)
        return {q.type, q.plain, std::nullopt};
    unsigned right = 0;
    for (std::size_t k = 0; k < q.weights.size(); ++k)
        right |= q.weights[k] > 0 ? 1u << k : 0u;
    return {q.type, right, q.weights};
}

// A pair past E ("F) x -> y"), which would read as a question of its own.
bool looksLikePair(std::string_view line) {
    return beyondFifthAnswer(line) && line.find(kPairArrow) != std::string_view::npos;
}

// Two to five pairs, their right items (the extra ones too) told apart as
// the screen's lists and the file's check tell them.
std::optional<SourceFault> checkPairs(const OpenQuestion& q) {
    int pairs = 0;
    for (std::size_t k = 0; k < q.answers.size(); ++k)
        pairs += q.answers[k] && !q.lefts[k].empty() ? 1 : 0;
    if (pairs < 2)
        return SourceFault{q.line, "у вопроса на соответствие меньше двух пар"};
    for (std::size_t k = 0; k < q.answers.size(); ++k) {
        for (std::size_t j = 0; j < k; ++j) {
            if (q.answers[k] && q.answers[j] &&
                TypedForm(platform::StoredView::fromBytes(q.rights[k])) ==
                    TypedForm(platform::StoredView::fromBytes(q.rights[j])))
                return SourceFault{std::max(q.lines[k], q.lines[j]),
                                   "правая часть пары повторяет другую: в списке их не различить"};
        }
    }
    return std::nullopt;
}

std::optional<SourceFault> checkQuestion(const OpenQuestion& q) {
    if (IsTyped(q.type)) {
        if (q.plain == 0)
            return SourceFault{q.line, "у вопроса нет принимаемого ответа (строка \"A) ...\")"};
        return std::nullopt;
    }
    if (q.type == QuestionType::Matching)
        return checkPairs(q);
    const std::size_t needed = q.type == QuestionType::TrueFalse ? 2 : q.answers.size();
    for (std::size_t k = 0; k < needed; ++k) {
        if (!q.answers[k])
            return SourceFault{q.line, std::string("у вопроса нет ответа ") + kLetters[k] + ")"};
    }
    if (q.type == QuestionType::OneChoice ? !q.marked : keyOf(q).right == 0)
        return SourceFault{q.line, "у вопроса не отмечен правильный ответ (\"*\" в конце строки)"};
    if (q.plain != 0 && q.weighed != 0)
        return SourceFault{q.line, "у вопроса с весами вес пишут после \"*\" у каждого "
                                   "отмеченного ответа (\"*50\")"};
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

// The message with the file's name and what is wrong with it; the second
// place first, since a file's name may hold "%s" itself.
std::string withFile(std::string_view message, const std::string& file, const std::string& what) {
    std::string text(message);
    text.replace(text.rfind("%s"), 2, what);
    text.replace(text.find("%s"), 2, file);
    return text;
}

// What the first bytes of a file say it is, when that is no text. A byte
// order mark of UTF-16, whose text is full of zero bytes, says text.
std::optional<std::string> binaryKind(std::string_view head) {
    if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF")
        return std::nullopt;
    static const std::pair<std::string_view, const char*> kSignatures[] = {
        {"%PDF-", "это документ PDF"},
        {"PK\x03\x04", "это архив ZIP, как и документы DOCX, XLSX, ODT"},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "это документ Word или Excel (DOC, XLS)"},
        {"\x89PNG", "это рисунок PNG"},
        {"\xFF\xD8\xFF", "это рисунок JPEG"},
        {"GIF8", "это рисунок GIF"},
        {"Rar!\x1A\x07", "это архив RAR"},
        {"7z\xBC\xAF\x27\x1C", "это архив 7z"},
        {"\x1F\x8B\x08", "это архив gzip"},
        {"\x7F"
         "ELF",
         "это программа"},
    };
    for (const auto& [signature, kind] : kSignatures) {
        if (head.substr(0, signature.size()) == signature)
            return kind;
    }
    if (head.find('\0') == std::string_view::npos)
        return std::nullopt;
    if (head.substr(0, 2) == "MZ")
        return "это программа Windows";
    return "в нём есть двоичные данные";
}

// Why the source is not to be read, told before it is read whole: larger
// than the limit by the file system's word, or first bytes that no text has.
// A file that cannot be looked at is left to the read, which names its error.
std::optional<std::string> refuseSource(const std::string& path) {
    const fs::path file = platform::resolveCase(platform::fsPath(path));
    const std::string shown = platform::utf8Path(file.filename());
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) {
        const std::uintmax_t size = fs::file_size(file, ec);
        if (!ec && size > kLargestSourceBytes) {
            // Tenths of a megabyte, rounded up: just over the limit is not "20,0".
            constexpr std::uintmax_t kMegabyte = 1024 * 1024;
            const std::uintmax_t tenths = (size * 10 + kMegabyte - 1) / kMegabyte;
            return withFile(kSourceTooLargeMessage, shown,
                            std::to_string(tenths / 10) + "," + std::to_string(tenths % 10));
        }
    }
    platform::ChunkReader reader(path);
    std::string head(64 * 1024, '\0');
    head.resize(reader.read(head.data(), head.size()));
    if (const auto kind = binaryKind(head))
        return withFile(kSourceNotTextMessage, shown, *kind);
    return std::nullopt;
}

// The reports of a build: each part of it takes a share of the whole.
class Steps {
public:
    explicit Steps(const BuildProgress& progress) : progress_(progress) {}

    bool cancelled() const { return progress_.cancel != nullptr && progress_.cancel->load(); }

    // done of total within the shares from..to; false when the build is to
    // stop.
    bool at(int from, int to, std::size_t done, std::size_t total) {
        const int percent =
            from + (total == 0 ? 0
                               : static_cast<int>(static_cast<unsigned long long>(to - from) *
                                                  done / total));
        if (percent > reported_ && progress_.report) {
            reported_ = percent;
            progress_.report(percent);
        }
        return !cancelled();
    }

private:
    const BuildProgress& progress_;
    int reported_ = -1;
};

// The shares of the whole: reading a bank, then building its questions.
constexpr int kReadShare = 60;

BuildResult cancelledBuild() {
    BuildResult result;
    result.cancelled = true;
    return result;
}

std::size_t countLines(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();
         at = platform::nextLine(text, platform::lineEnd(text, at)))
        ++count;
    return count;
}

// The message with its two "%s" replaced by the numbers, in order.
std::string withNumbers(std::string_view message, std::size_t first, std::size_t second) {
    std::string text(message);
    for (const std::size_t n : {first, second})
        text.replace(text.find("%s"), 2, std::to_string(n));
    return text;
}

std::string lineOf(int line, const std::string& why) {
    return "Строка " + std::to_string(line) + ": " + why;
}

// The questions that a build left out, with their line and why: those that
// could not be read, then those of other types.
struct LeftOut {
    std::string header;
    std::vector<std::string> lines;
};

std::vector<LeftOut> leftOut(const BuildResult& result) {
    std::vector<LeftOut> sections;
    if (!result.broken.empty()) {
        sections.push_back({"Вопросы с ошибками не вошли в тест", {}});
        for (const SourceFault& f : result.broken)
            sections.back().lines.push_back(lineOf(f.line, f.message));
    }
    if (!result.skipped.empty()) {
        sections.push_back({"Вопросы других типов не вошли в тест", {}});
        for (const SkippedQuestion& s : result.skipped)
            sections.back().lines.push_back(lineOf(s.line, s.type));
    }
    return sections;
}

// The left items of a matching question's pairs, those it lacks emptied.
void writeLefts(accounts::ScrambledBatch& batch, platform::StoredView section,
                const std::array<platform::StoredText, 5>& lefts) {
    for (std::size_t k = 0; k < lefts.size(); ++k) {
        if (!lefts[k].empty() || batch.read(section, kLeftKeys[k]))
            batch.write(section, kLeftKeys[k], lefts[k]);
    }
}

// The keys of a question's type. A question of one choice keeps the keys it
// always had, unless the file it replaces gave its section others: they are
// then emptied, which reads as none. Left items go with a matching question;
// one read of the type before tells whether the section held them.
void writeTypeKeys(accounts::ScrambledBatch& batch, platform::StoredView section,
                   const AnswerKey& key, const std::array<platform::StoredText, 5>& lefts) {
    const auto put = [&](const char* name, const std::string& value) {
        if (!value.empty() || batch.read(section, name))
            batch.write(section, name, platform::asciiStored(value));
    };
    const bool matching = key.type == QuestionType::Matching;
    const auto before = matching ? std::nullopt : batch.read(section, "type");
    const std::string type(TypeName(key.type));
    if (!type.empty() || before)
        batch.write(section, "type", platform::asciiStored(type));
    put(kWeightsKey, key.type == QuestionType::Several && key.weights ? WeightsText(*key.weights)
                                                                      : std::string());
    if (matching || (before && before->bytes() == kMatchingType))
        writeLefts(batch, section, lefts);
}

// --- Pictures ---

// The picture's key; emptied, as a type key is, where the file it replaces
// gave the section one.
void writePictureKey(accounts::ScrambledBatch& batch, platform::StoredView section,
                     platform::StoredView picture) {
    if (!picture.empty() || batch.read(section, kPictureKey))
        batch.write(section, kPictureKey, picture);
}

// A picture that a question names, and the source line that names it.
struct NamedPicture {
    platform::StoredText name;
    int line = 0;
};

// A picture read from the source's folder, to be written beside the test.
struct PictureCopy {
    std::string to; // UTF-8 path
    std::string bytes;
};

// Whether the bytes begin as a file of the kind that the name's ending says.
bool looksLike(std::string_view name, std::string_view bytes) {
    std::string end(name.substr(name.rfind('.') + 1));
    for (char& c : end)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (end == "png")
        return bytes.substr(0, 4) == "\x89PNG";
    if (end == "svg")
        return bytes.substr(0, 4096).find("<svg") != std::string_view::npos;
    return bytes.substr(0, 3) == "\xFF\xD8\xFF";
}

// Reads every picture named from the folder of the source, for the folder of
// the test file (the current directory): the built test then holds all it
// shows. A picture missing, unreadable, too large or of another kind than its
// name says refuses the build at the line naming it. One already in place
// (the source beside the test) is not copied.
std::variant<std::vector<PictureCopy>, SourceFault>
readPictures(const std::string& sourcePath, const std::vector<NamedPicture>& named) {
    const fs::path from = platform::fsPath(sourcePath).parent_path();
    const fs::path to = platform::fsPath(platform::currentDirectory());
    std::vector<PictureCopy> copies;
    std::vector<platform::StoredText> seen;
    for (const NamedPicture& picture : named) {
        if (std::find(seen.begin(), seen.end(), picture.name) != seen.end())
            continue;
        seen.push_back(picture.name);
        const std::string shown = platform::codec::decode(picture.name);
        const fs::path relative = platform::fsPath(platform::nativeName(shown));
        const fs::path source = platform::resolveCase(from / relative);
        const auto fault = [&](const std::string& why) {
            return SourceFault{picture.line, "рисунок \"" + shown + "\" " + why};
        };
        std::error_code ec;
        if (!fs::is_regular_file(source, ec))
            return fault("не найден в папке файла-источника");
        if (fs::file_size(source, ec) > kLargestSourceBytes)
            return fault("больше 20 МБ");
        const fs::path target = to / relative;
        if (fs::equivalent(source, target, ec))
            continue;
        PictureCopy copy{platform::utf8Path(target), {}};
        try {
            copy.bytes =
                platform::readFile(platform::utf8Path(source), platform::FileErrors::RunTime);
        } catch (const platform::RtlError& e) {
            return fault("не прочитан: " + std::string(e.what()));
        }
        if (!looksLike(picture.name.bytes(), copy.bytes))
            return fault("не является рисунком этого типа");
        copies.push_back(std::move(copy));
    }
    return copies;
}

// Writes the pictures read, each in one replacement, making their folders.
void writePictures(const std::vector<PictureCopy>& copies) {
    for (const PictureCopy& copy : copies) {
        const fs::path folder = platform::fsPath(copy.to).parent_path();
        const fs::path here = platform::fsPath(platform::currentDirectory());
        fs::path made = here;
        for (const auto& part : folder.lexically_relative(here)) {
            made /= part;
            if (part != ".")
                platform::makeSharedFolder(platform::utf8Path(made));
        }
        platform::replaceFile(copy.to, copy.bytes, platform::FileErrors::RunTime);
    }
}

// The pictures of a source of the builder's own format, by their lines.
std::vector<NamedPicture> picturesOf(const std::vector<platform::StoredText>& lines,
                                     const std::vector<bool>& typeLine) {
    std::vector<NamedPicture> named;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (typeLine[i] && isPictureLine(lines[i].bytes()))
            named.push_back(
                {platform::StoredText::fromBytes(std::string(pictureOf(lines[i].bytes()))),
                 static_cast<int>(i + 1)});
    }
    return named;
}

// A test from a bank's multiple-choice questions, numbered from 1 in the
// bank's order; every one of them is asked.
BuildResult buildFromBank(ImportResult bank, std::size_t lineCount, platform::StoredView name,
                          BuilderScratch& scratch, const TestOptions& options, Steps& steps,
                          BrokenQuestions brokenOnes, const std::string& sourcePath) {
    if (steps.cancelled())
        return cancelledBuild();
    BuildResult result;
    result.fromBank = true;
    result.skipped = std::move(bank.skipped);
    result.broken = std::move(bank.broken);
    if ((result.fault = bank.fault))
        return result;
    if (!result.broken.empty() &&
        (brokenOnes == BrokenQuestions::Refuse || bank.questions.empty())) {
        result.fault = result.broken.front();
        result.readable = static_cast<int>(bank.questions.size());
        return result;
    }
    if (bank.questions.empty()) {
        std::string message = "в файле нет ни одного вопроса с выбором одного ответа";
        if (!result.skipped.empty())
            message += " (вопросов других типов: " + std::to_string(result.skipped.size()) + ")";
        result.fault = SourceFault{std::max(1, static_cast<int>(lineCount)), message};
        return result;
    }
    if ((result.optionsFault = CheckOptions(options, static_cast<int>(bank.questions.size()))))
        return result;
    std::vector<NamedPicture> named;
    for (const ImportedQuestion& imported : bank.questions) {
        if (!imported.stored.question.picture.empty())
            named.push_back({imported.stored.question.picture, imported.line});
    }
    auto pictures = readPictures(sourcePath, named);
    if (const auto* fault = std::get_if<SourceFault>(&pictures)) {
        result.fault = *fault;
        return result;
    }
    const std::string path = fileOf(name);
    accounts::ScrambledBatch batch(path);
    // A cancel while another copy held the lock.
    if (steps.cancelled())
        return cancelledBuild();
    if (refuseNonTestFile(name, path, result))
        return result;
    BuilderScratch working = scratch;
    int counter = 0;
    for (const ImportedQuestion& imported : bank.questions) {
        if (!steps.at(kReadShare, 100, static_cast<std::size_t>(counter), bank.questions.size()))
            return cancelledBuild();
        const StoredQuestion& q = imported.stored;
        auto& w = working.values;
        w[0] = q.question.text;
        for (std::size_t k = 0; k < q.question.answers.size(); ++k)
            w[1 + k] = q.question.answers[k];
        const bool listed = ListsAnswers(q.key.type);
        w[6] = platform::asciiStored(std::to_string(listed ? AnswerDigits(q.key.right) : q.right));
        w[7] = platform::asciiStored(std::to_string(++counter));
        for (std::size_t k = 0; k < kQuestionKeys.size(); ++k)
            batch.write(w[7], kQuestionKeys[k], w[k]);
        writeTypeKeys(batch, w[7], q.key, q.question.lefts);
        writePictureKey(batch, w[7], q.question.picture);
    }
    batch.write(kInf, "vsego", platform::asciiStored(std::to_string(counter)));
    writeOptions(batch, options);
    if (steps.cancelled())
        return cancelledBuild();
    writePictures(std::get<std::vector<PictureCopy>>(pictures));
    batch.save();
    result.file = path;
    scratch = working;
    result.questions = counter;
    return result;
}

} // namespace

std::string BuildDoneMessage(const BuildResult& result) {
    // The file lands beside its source, so where it went is said.
    std::vector<std::string> lines{std::string(kBuildDoneMessage)};
    if (!result.file.empty())
        lines.push_back(result.file);
    if (result.fromBank)
        lines.push_back(withNumbers(kBankCountMessage, static_cast<std::size_t>(result.questions),
                                    result.skipped.size() + result.broken.size()));
    if (!result.codePage.empty())
        lines.push_back(result.codePage);
    // A bank may leave out tens of thousands, more than a screen can show.
    const bool cut = SkippedListCut(result);
    std::size_t hidden = 0;
    for (const auto& section : leftOut(result)) {
        for (std::size_t i = 0; i <= section.lines.size(); ++i) {
            if (cut && lines.size() == kMessageLines - 1)
                hidden += i == 0 ? 0 : 1;
            else
                lines.push_back(i == 0 ? section.header + ":" : section.lines[i - 1]);
        }
    }
    if (cut)
        lines.push_back("… и ещё " + std::to_string(hidden));
    std::string message;
    for (const std::string& line : lines)
        message += (message.empty() ? "" : "\n") + line;
    return message;
}

bool SkippedListCut(const BuildResult& result) {
    std::size_t lines = 1 + (result.file.empty() ? 0 : 1) + (result.fromBank ? 1 : 0) +
                        (result.codePage.empty() ? 0 : 1);
    for (const auto& section : leftOut(result))
        lines += 1 + section.lines.size();
    return lines > kMessageLines;
}

std::string SkippedListText(const BuildResult& result) {
    std::string text = "\xEF\xBB\xBF";
    for (const auto& section : leftOut(result)) {
        text += section.header + " " + result.file + ":\r\n";
        for (const std::string& line : section.lines)
            text += line + "\r\n";
    }
    return text;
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
    if (platform::isDeviceName(name))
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

std::optional<ExistingTest> FindExistingTest(const NewTestName& name) {
    const std::string path = fileOf(name);
    std::error_code ec;
    if (!fs::exists(platform::resolveCase(platform::fsPath(path)), ec))
        return std::nullopt;
    ExistingTest test;
    test.file = path;
    try {
        if (!IsTestFile(path))
            return std::nullopt;
        test.questions = platform::StrToInt(accounts::ScrambledFile(path).read("inf", "vsego"));
    } catch (const platform::RtlError&) {
        return std::nullopt;
    }
    test.options = ReadTestOptions("\\" + fileNameOf(name));
    return test;
}

std::string ReplaceTestQuestion(const ExistingTest& test) {
    const TestOptions& o = test.options;
    std::string holds = "вопросов: " + std::to_string(test.questions);
    if (o.draw > 0)
        holds += ", в попытке: " + std::to_string(o.draw);
    if (o.minutes > 0)
        holds += ", время: " + std::to_string(o.minutes) + " мин";
    if (o.attempts > 0)
        holds += ", попыток: " + std::to_string(o.attempts);
    if (o.shuffleQuestions)
        holds += ", вопросы перемешиваются";
    if (o.shuffleAnswers)
        holds += ", ответы перемешиваются";
    return withFile(kReplaceTestMessage, test.file, holds);
}

std::optional<SourceFault> CheckSourceLine(platform::StoredView line, int number) {
    if (const auto c = accounts::FirstControlCharacter(line, "\t"))
        return SourceFault{number, "недопустимый управляющий символ (код " +
                                       std::to_string(static_cast<int>(*c)) + ")"};
    if (line.size() > accounts::kLongestText)
        return SourceFault{number, accounts::LongerThanLongest("строка")};
    return std::nullopt;
}

std::optional<SourceFault> CheckSource(const std::vector<platform::StoredText>& lines) {
    const std::vector<bool> typeLine = typeLinesOf(lines);
    std::optional<OpenQuestion> open;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i].bytes();
        const int number = static_cast<int>(i + 1);
        if (auto fault = CheckSourceLine(lines[i], number))
            return fault;
        if (typeLine[i] && isPictureLine(line)) {
            if (!open->picture.empty())
                return SourceFault{number, "у вопроса уже есть рисунок"};
            if (auto why = PictureNameFault(pictureOf(line)))
                return SourceFault{number, std::move(*why)};
            open->picture = platform::StoredText::fromBytes(std::string(pictureOf(line)));
            continue;
        }
        if (typeLine[i]) {
            const auto type = typeOfLine(line);
            if (!type)
                return SourceFault{number,
                                   "неизвестный тип вопроса: после вопроса пишут "
                                   "[several], [truefalse], [typed], [number] или [matching]"};
            open->type = *type;
            continue;
        }
        if (open && IsTyped(open->type) && beyondFifthAnswer(line))
            return SourceFault{number, "принимаемых ответов не больше пяти, A) - E)"};
        if (isQuestion(line)) {
            if (open && open->type == QuestionType::Matching && looksLikePair(line))
                return SourceFault{number, "в вопросе на соответствие не больше пяти пар, A) - E)"};
            if (open) {
                if (auto fault = checkQuestion(*open))
                    return fault;
            }
            open = OpenQuestion{};
            open->line = number;
        } else if (const int k = answerIndex(line); k >= 0) {
            if (!open)
                return SourceFault{number, "ответ стоит до первого вопроса"};
            auto taken = takeAnswer(*open, k, line, number);
            if (const auto* fault = std::get_if<SourceFault>(&taken))
                return *fault;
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
                          BuilderScratch& scratch, const TestOptions& options,
                          const BuildProgress& progress, BrokenQuestions brokenOnes) {
    Steps steps(progress);
    if (!steps.at(0, 0, 0, 0))
        return cancelledBuild();
    if (auto refusal = refuseSource(sourcePath)) {
        BuildResult result;
        result.refusal = std::move(refusal);
        return result;
    }
    const bank::SourceText source =
        bank::ReadSourceText(platform::readFile(sourcePath, platform::FileErrors::RunTime));
    if (source.fault) {
        BuildResult refused;
        refused.fault = source.fault;
        return refused;
    }
    const SourceFormat format = DetectSourceFormat(source.text);
    if (steps.cancelled())
        return cancelledBuild();
    if (format != SourceFormat::Own) {
        const bank::BankText text = bank::ReadBankText(source);
        if (text.fault) {
            BuildResult refused;
            refused.fault = text.fault;
            return refused;
        }
        const ReadProgress reading = [&](std::size_t done, std::size_t total) {
            return steps.at(0, kReadShare, done, total);
        };
        BuildResult result = buildFromBank(
            format == SourceFormat::Aiken ? ReadAiken(text.utf8, reading)
                                          : ReadGift(text.utf8, reading),
            countLines(text.utf8), name, scratch, options, steps, brokenOnes, sourcePath);
        result.codePage = text.codePage;
        return result;
    }
    std::vector<platform::StoredText> lines;
    const auto sourceLines = platform::splitLines(source.text);
    for (std::size_t i = 0; i < sourceLines.size(); ++i) {
        // A source saved as Unicode holds the same text as one in the code page.
        if (source.unicode) {
            if (auto why = bank::WhyNotStorable(sourceLines[i])) {
                BuildResult refused;
                refused.fault = SourceFault{static_cast<int>(i + 1), std::move(*why)};
                return refused;
            }
            lines.push_back(platform::codec::encode(sourceLines[i]));
        } else {
            lines.push_back(platform::StoredText::fromBytes(sourceLines[i]));
        }
    }
    BuildResult result;
    if ((result.fault = CheckSource(lines)))
        return result;
    const std::vector<bool> typeLine = typeLinesOf(lines);
    int questions = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        questions += !typeLine[i] && isQuestion(lines[i].bytes()) ? 1 : 0;
    if ((result.optionsFault = CheckOptions(options, questions)))
        return result;
    auto pictures = readPictures(sourcePath, picturesOf(lines, typeLine));
    if (const auto* fault = std::get_if<SourceFault>(&pictures)) {
        result.fault = *fault;
        return result;
    }

    auto& v = scratch.values;
    BuilderScratch working = scratch;
    const std::string path = fileOf(name);
    accounts::ScrambledBatch batch(path);
    if (steps.cancelled())
        return cancelledBuild();
    if (refuseNonTestFile(name, path, result))
        return result;
    int counter = 0;
    // Every line from the first question on writes the seven keys of the
    // question's section; within one question they only replace each other,
    // so writing them once, at the question's last line, leaves the same file.
    // The question being read: its type and, for other types than one
    // choice, its marks and weights.
    OpenQuestion open;
    const auto writeQuestion = [&](BuilderScratch& w) {
        AnswerKey key;
        if (open.type != QuestionType::OneChoice) {
            key = keyOf(open);
            w.values[6] = platform::asciiStored(std::to_string(AnswerDigits(key.right)));
        }
        std::array<platform::StoredText, 5> lefts;
        for (std::size_t k = 0; k < lefts.size() && open.type == QuestionType::Matching; ++k)
            lefts[k] = platform::StoredText::fromBytes(open.lefts[k]);
        // The accepted ones or the pairs only: an answer of the question
        // before is none.
        if (IsTyped(open.type) || open.type == QuestionType::Matching) {
            for (std::size_t k = 0; k < open.answers.size(); ++k) {
                if (!open.answers[k])
                    w.values[1 + k] = platform::StoredText();
            }
        }
        for (std::size_t k = 0; k < kQuestionKeys.size(); ++k)
            batch.write(w.values[7], kQuestionKeys[k], w.values[k]);
        writeTypeKeys(batch, w.values[7], key, lefts);
        writePictureKey(batch, w.values[7], open.picture);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!steps.at(0, 100, i, lines.size()))
            return cancelledBuild();
        const platform::StoredText& stored = lines[i];
        const std::string_view line = stored.bytes();
        auto& w = working.values;
        if (typeLine[i] && isPictureLine(line)) {
            open.picture = platform::StoredText::fromBytes(std::string(pictureOf(line)));
        } else if (typeLine[i]) {
            open.type = typeOfLine(line).value_or(QuestionType::OneChoice);
        } else if (!line.empty()) {
            if (const int k = answerIndex(line); k >= 0) {
                // Checked above: every answer line stands.
                auto taken = takeAnswer(open, k, line, static_cast<int>(i + 1));
                w[static_cast<std::size_t>(1 + k)] =
                    platform::StoredText::fromBytes(std::get<std::string>(taken));
            } else if (line != kSeparator) {
                if (counter > 0)
                    writeQuestion(working);
                open = OpenQuestion{};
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
    if (steps.cancelled())
        return cancelledBuild();
    writePictures(std::get<std::vector<PictureCopy>>(pictures));
    batch.save();
    v = working.values;
    result.questions = counter;
    result.file = path;
    return result;
}

} // namespace quiz
