#include "testing/aiken.h"

#include "platform/files.h"

#include <vector>

namespace quiz {

using namespace bank;

namespace {

constexpr std::string_view kAnswerTag = "ANSWER:";

// A choice line: a capital letter, then ")" or ".".
bool isChoice(std::string_view line) {
    return line.size() >= 2 && line[0] >= 'A' && line[0] <= 'Z' &&
           (line[1] == ')' || line[1] == '.');
}

} // namespace

bool LooksLikeAiken(std::string_view bytes) {
    for (const auto& line : platform::splitLines(WithoutBom(bytes))) {
        if (StartsWith(Trimmed(line), kAnswerTag))
            return true;
    }
    return false;
}

ImportResult ReadAiken(std::string_view utf8, const ReadProgress& progress) {
    ImportResult result;
    struct Choice {
        char letter;
        TextAt text;
    };
    struct Open {
        int line;
        TextAt stem;
        std::vector<Choice> choices;
    };
    std::optional<Open> open;
    const auto lines = platform::splitLines(WithoutBom(utf8));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (progress && !progress(i, lines.size()))
            return result;
        const int number = static_cast<int>(i + 1);
        const std::string_view t = Trimmed(lines[i]);
        if (t.empty())
            continue;
        if (StartsWith(t, kAnswerTag)) {
            if (!open)
                return Failed(std::move(result), number, "строка «ANSWER:» стоит без вопроса");
            const std::string_view letter = Trimmed(t.substr(kAnswerTag.size()));
            std::optional<std::size_t> right;
            for (std::size_t k = 0; k < open->choices.size(); ++k) {
                if (letter.size() == 1 && open->choices[k].letter == letter[0])
                    right = k;
            }
            if (!right)
                return Failed(std::move(result), number,
                              "у вопроса нет варианта «" + std::string(letter) + "»");
            if (open->choices.size() < 2)
                return Failed(std::move(result), open->line, "меньше двух вариантов ответа");
            std::vector<TextAt> choices;
            for (const auto& c : open->choices)
                choices.push_back(c.text);
            if (auto fault = MakeQuestion(open->line, open->stem, choices, *right, result)) {
                result.fault = fault;
                return result;
            }
            open.reset();
            continue;
        }
        if (isChoice(t)) {
            if (!open)
                return Failed(std::move(result), number, "вариант ответа стоит до вопроса");
            if (open->choices.size() == 5)
                return Failed(std::move(result), number, "больше пяти вариантов ответа");
            for (const auto& c : open->choices) {
                if (c.letter == t[0])
                    return Failed(std::move(result), number,
                                  std::string("вариант ") + t[0] + " повторяется");
            }
            const std::string_view text = Trimmed(t.substr(2));
            if (text.empty())
                return Failed(std::move(result), number, "пустой вариант ответа");
            open->choices.push_back(Choice{t[0], TextAt{std::string(text), number}});
            continue;
        }
        if (open && open->choices.empty())
            return Failed(std::move(result), number,
                          "текст вопроса должен занимать одну строку, а здесь ждали "
                          "вариант ответа");
        if (open)
            return Failed(std::move(result), open->line, "вопрос не закончен строкой «ANSWER: …»");
        open = Open{number, TextAt{std::string(t), number}, {}};
    }
    if (open)
        return Failed(std::move(result), open->line, "вопрос не закончен строкой «ANSWER: …»");
    return result;
}

std::optional<std::string> WriteAiken(const PlainQuestion& q, std::string& out) {
    if (q.stem.find_first_of("\r\n") != std::string::npos)
        return "в Aiken текст вопроса — одна строка, а в этом вопросе их несколько";
    if (isChoice(q.stem) || StartsWith(q.stem, kAnswerTag))
        return "в Aiken текст вопроса прочтётся как вариант ответа";
    out += q.stem + "\r\n";
    for (std::size_t k = 0; k < q.choices.size(); ++k)
        out += std::string(1, static_cast<char>('A' + k)) + ") " + q.choices[k] + "\r\n";
    out += std::string(kAnswerTag) + " " + static_cast<char>('A' + q.right) + "\r\n\r\n";
    return std::nullopt;
}

} // namespace quiz
