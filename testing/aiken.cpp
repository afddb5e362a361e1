#include "testing/aiken.h"

#include "platform/files.h"

#include <cctype>
#include <vector>

namespace quiz {

using namespace bank;

namespace {

constexpr std::string_view kAnswerTag = "ANSWER:";

// A capital letter at the start of the text, as Latin, and its length in
// bytes. The Cyrillic А, В, С and Е look the same and come from a Russian
// keyboard unseen, so they stand for their Latin twins.
std::optional<std::pair<char, std::size_t>> letterAt(std::string_view text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        return std::make_pair(text[0], std::size_t{1});
    static constexpr std::pair<std::string_view, char> kTwins[] = {
        {"\xD0\x90", 'A'}, {"\xD0\x92", 'B'}, {"\xD0\xA1", 'C'}, {"\xD0\x95", 'E'}};
    for (const auto& [cyrillic, latin] : kTwins) {
        if (StartsWith(text, cyrillic))
            return std::make_pair(latin, cyrillic.size());
    }
    return std::nullopt;
}

// The letter of a choice line, a capital letter then ")" or ".", and where
// its text starts.
std::optional<std::pair<char, std::size_t>> choiceAt(std::string_view line) {
    const auto letter = letterAt(line);
    if (!letter || letter->second >= line.size() ||
        (line[letter->second] != ')' && line[letter->second] != '.'))
        return std::nullopt;
    return std::make_pair(letter->first, letter->second + 1);
}

bool isChoice(std::string_view line) {
    return choiceAt(line).has_value();
}

// The letter of an answer line, "ANSWER: B" in any letter case, blanks
// before the colon or none, or "ANSWER B" without it; a zero char when the
// line has no letter after the colon. Nothing for a line of another kind.
std::optional<char> answerLine(std::string_view line) {
    if (line.size() < 6)
        return std::nullopt;
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = line[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != kAnswerTag[i])
            return std::nullopt;
    }
    std::string_view rest = line.substr(6);
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    const bool colon = !rest.empty() && rest.front() == ':';
    if (colon)
        rest = Trimmed(rest.substr(1));
    const auto twin = letterAt(rest);
    // Without the colon only a lone letter: "Answer the question" is a stem.
    if (!colon && (rest.size() != 1 || !std::isalpha(static_cast<unsigned char>(rest[0]))) &&
        !(twin && twin->second == rest.size()))
        return std::nullopt;
    if (rest.empty())
        return '\0';
    if (twin)
        return twin->first;
    const char letter = rest.front();
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// An answer line that gives just its letter: what tells a bank from the
// builder's own source, in which "Answer: ..." may begin a question.
bool isPlainAnswerLine(std::string_view line) {
    const auto letter = answerLine(line);
    return letter && *letter >= 'A' && *letter <= 'Z' &&
           !std::isalpha(static_cast<unsigned char>(line.size() > 1 ? line[line.size() - 2] : ' '));
}

struct Choice {
    char letter;
    TextAt text;
};

// The question being read, and the first thing wrong with it.
struct Open {
    int line;
    TextAt stem;
    std::vector<Choice> choices;
    std::optional<SourceFault> broken;

    void fail(int at, std::string why) {
        if (!broken)
            broken = SourceFault{at, std::move(why)};
    }
};

} // namespace

bool LooksLikeAiken(std::string_view bytes) {
    for (const auto& line : platform::splitLines(WithoutBom(bytes))) {
        if (isPlainAnswerLine(Trimmed(line)))
            return true;
    }
    return false;
}

// Reads on past a question it cannot take, as the reference platform does:
// the broken one is named with its first fault and the next starts afresh.
ImportResult ReadAiken(std::string_view utf8, const ReadProgress& progress) {
    ImportResult result;
    std::optional<Open> open;
    const auto finish = [&] {
        if (open && open->broken)
            result.broken.push_back(*open->broken);
        open.reset();
    };
    const auto lines = platform::splitLines(WithoutBom(utf8));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (progress && !progress(i, lines.size()))
            return result;
        const int number = static_cast<int>(i + 1);
        const std::string_view t = Trimmed(lines[i]);
        if (t.empty())
            continue;
        if (const auto letter = answerLine(t)) {
            if (!open) {
                result.broken.push_back(SourceFault{number, "строка «ANSWER:» стоит без вопроса"});
                continue;
            }
            std::optional<std::size_t> right;
            for (std::size_t k = 0; k < open->choices.size(); ++k) {
                if (open->choices[k].letter == *letter)
                    right = k;
            }
            if (!right) {
                // Named as written, a letter of another alphabet whole.
                const std::size_t colon = t.find(':');
                open->fail(number,
                           "у вопроса нет варианта «" +
                               std::string(Trimmed(t.substr(colon == t.npos ? 6 : colon + 1))) +
                               "»");
            }
            if (open->choices.size() < 2)
                open->fail(open->line, "меньше двух вариантов ответа");
            if (!open->broken) {
                std::vector<TextAt> choices;
                for (const auto& c : open->choices)
                    choices.push_back(c.text);
                if (auto fault = MakeQuestion(open->line, open->stem, choices, *right, result))
                    open->broken = fault;
            }
            finish();
            continue;
        }
        if (const auto choice = choiceAt(t)) {
            const char letter = choice->first;
            if (!open) {
                open = Open{number, TextAt{}, {}, {}};
                open->fail(number, "вариант ответа стоит до вопроса");
            }
            if (open->choices.size() == 5)
                open->fail(number, "больше пяти вариантов ответа");
            for (const auto& c : open->choices) {
                if (c.letter == letter)
                    open->fail(number, std::string("вариант ") + letter + " повторяется");
            }
            const std::string_view text = Trimmed(t.substr(choice->second));
            if (text.empty())
                open->fail(number, "пустой вариант ответа");
            open->choices.push_back(Choice{letter, TextAt{std::string(text), number}});
            continue;
        }
        if (open && open->choices.empty() && !open->broken)
            open->fail(number, "текст вопроса должен занимать одну строку, а здесь ждали "
                               "вариант ответа");
        if (open)
            open->fail(open->line, "вопрос не закончен строкой «ANSWER: …»");
        finish();
        open = Open{number, TextAt{std::string(t), number}, {}, {}};
    }
    if (open)
        open->fail(open->line, "вопрос не закончен строкой «ANSWER: …»");
    finish();
    return result;
}

std::optional<std::string> WriteAiken(const PlainQuestion& q, std::string& out) {
    if (q.stem.find_first_of("\r\n") != std::string::npos)
        return "в Aiken текст вопроса — одна строка, а в этом вопросе их несколько";
    if (isChoice(q.stem) || answerLine(q.stem))
        return "в Aiken текст вопроса прочтётся как вариант ответа";
    out += q.stem + "\r\n";
    for (std::size_t k = 0; k < q.choices.size(); ++k)
        out += std::string(1, static_cast<char>('A' + k)) + ") " + q.choices[k] + "\r\n";
    out += std::string(kAnswerTag) + " " + static_cast<char>('A' + q.right) + "\r\n\r\n";
    return std::nullopt;
}

} // namespace quiz
