#include "testing/exchange.h"

#include "accounts/inputcheck.h"
#include "platform/codec.h"
#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace quiz {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kAnswerTag = "ANSWER:";

std::string_view withoutBom(std::string_view text) {
    return text.substr(0, kBom.size()) == kBom ? text.substr(kBom.size()) : text;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A choice line of Aiken: a capital letter, then ")" or ".".
bool isAikenChoice(std::string_view line) {
    return line.size() >= 2 && line[0] >= 'A' && line[0] <= 'Z' &&
           (line[1] == ')' || line[1] == '.');
}

// A text of the bank and the line to name when it cannot be stored.
struct TextAt {
    std::string text; // UTF-8
    int line = 0;
};

std::optional<SourceFault> toStored(const TextAt& in, bool stem, platform::StoredText& out) {
    if (const auto bad = platform::codec::firstUnencodable(in.text)) {
        if (*bad == 0xFFFD)
            return SourceFault{in.line, "текст не в кодировке UTF-8"};
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*bad));
        return SourceFault{in.line, "символа «" + platform::codec::utf8Of(*bad) + "» (" + code +
                                        ") нет в кодировке теста"};
    }
    std::string text = in.text;
    if (stem) {
        // A line break of the stem is stored as the system's own.
        std::string broken;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            if (text[i] == '\r' || text[i] == '\n')
                broken += "\r\n";
            else
                broken += text[i];
        }
        text = std::move(broken);
    } else if (text.find_first_of("\r\n") != std::string::npos) {
        return SourceFault{in.line, "вариант ответа занимает несколько строк"};
    }
    out = platform::codec::encode(text);
    if (const auto c = accounts::FirstControlCharacter(out, stem ? "\t\r\n" : "\t"))
        return SourceFault{in.line, "недопустимый управляющий символ (код " +
                                        std::to_string(static_cast<int>(*c)) + ")"};
    return std::nullopt;
}

// The question as a test file holds it, from the stem and 2 to 5 choices.
std::optional<SourceFault> makeQuestion(int line, const TextAt& stem,
                                        const std::vector<TextAt>& choices, std::size_t right,
                                        ImportResult& result) {
    ImportedQuestion q;
    q.line = line;
    if (trim(stem.text).empty())
        return SourceFault{stem.line, "нет текста вопроса"};
    if (auto fault = toStored(stem, true, q.stored.question.text))
        return fault;
    if (q.stored.question.text.size() > accounts::kLongestText)
        return SourceFault{stem.line, "текст вопроса длиннее 2047 символов"};
    for (std::size_t k = 0; k < choices.size(); ++k) {
        platform::StoredText text;
        if (auto fault = toStored(choices[k], false, text))
            return fault;
        auto& answer = q.stored.question.answers[k];
        answer = platform::asciiStored(std::string(1, static_cast<char>('A' + k)) + ") ") + text;
        if (k == right)
            answer += platform::StoredView::fromBytes(" ");
        if (answer.size() > accounts::kLongestText)
            return SourceFault{choices[k].line, "вариант ответа длиннее 2047 символов"};
    }
    q.stored.right = static_cast<int>(right) + 1;
    result.questions.push_back(std::move(q));
    return std::nullopt;
}

ImportResult failed(ImportResult result, int line, std::string message) {
    result.fault = SourceFault{line, std::move(message)};
    return result;
}

// ---- GIFT

enum class Markup { Plain, Html };

// The lines of one question: the bank's lines up to a blank line, without
// comments and categories.
struct Block {
    std::string text; // the lines joined with "\n"
    std::vector<int> lines;

    int lineAt(std::size_t offset) const {
        std::size_t breaks = 0;
        for (std::size_t i = 0; i < offset && i < text.size(); ++i)
            breaks += text[i] == '\n';
        return lines[std::min(breaks, lines.size() - 1)];
    }
};

std::vector<Block> giftBlocks(std::string_view utf8) {
    std::vector<Block> blocks;
    Block current;
    const auto lines = platform::splitLines(withoutBom(utf8));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view t = trim(lines[i]);
        if (t.empty()) {
            if (!current.lines.empty())
                blocks.push_back(std::move(current));
            current = Block{};
            continue;
        }
        if (startsWith(t, "//") || startsWith(t, "$CATEGORY:"))
            continue;
        if (!current.lines.empty())
            current.text += '\n';
        current.text += lines[i];
        current.lines.push_back(static_cast<int>(i + 1));
    }
    if (!current.lines.empty())
        blocks.push_back(std::move(current));
    return blocks;
}

constexpr std::size_t npos = std::string::npos;

// The first of the characters that no backslash escapes, from..to.
std::size_t findUnescaped(std::string_view s, std::size_t from, std::size_t to,
                          std::string_view chars) {
    for (std::size_t i = from; i < to && i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
            continue;
        }
        if (chars.find(s[i]) != std::string_view::npos)
            return i;
    }
    return npos;
}

std::size_t findUnescapedPair(std::string_view s, std::size_t from, std::string_view pair) {
    for (std::size_t i = from; i + 1 < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
            continue;
        }
        if (s[i] == pair[0] && s[i + 1] == pair[1])
            return i;
    }
    return npos;
}

std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[i + 1];
            if (std::string_view(":#={}~\\").find(c) != std::string_view::npos) {
                out += c;
                ++i;
                continue;
            }
            if (c == 'n') {
                out += '\n';
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// "&amp;", "&#1179;", "&#x4D9;" and the like; nothing when it is none.
std::optional<std::string> entity(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> kNamed[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    for (const auto& [n, text] : kNamed) {
        if (name == n)
            return std::string(text);
    }
    if (name.size() < 2 || name[0] != '#')
        return std::nullopt;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits(name.substr(hex ? 2 : 1));
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    if (*end != '\0' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return platform::codec::utf8Of(static_cast<char32_t>(cp));
}

// HTML as plain text: tags removed, a line break for "<br>" and at the end of
// a paragraph, entities decoded, other white space as one blank.
std::string fromHtml(std::string_view html) {
    std::string spaced;
    for (const char c : html) {
        if (isSpace(c)) {
            if (spaced.empty() || spaced.back() != ' ')
                spaced += ' ';
        } else {
            spaced += c;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < spaced.size(); ++i) {
        const char c = spaced[i];
        if (c == '<') {
            const std::size_t close = spaced.find('>', i);
            const std::string_view rest = std::string_view(spaced).substr(i + 1);
            const bool tag = close != npos && !rest.empty() &&
                             (std::isalpha(static_cast<unsigned char>(rest[0])) || rest[0] == '/' ||
                              rest[0] == '!');
            if (tag) {
                const std::string name = lowerAscii(spaced.substr(i + 1, close - i - 1));
                if (startsWith(name, "br") || name == "/p" || name == "/div")
                    out += '\n';
                i = close;
                continue;
            }
        } else if (c == '&') {
            const std::size_t semi = spaced.find(';', i);
            if (semi != npos && semi - i <= 10) {
                if (auto text = entity(std::string_view(spaced).substr(i + 1, semi - i - 1))) {
                    out += *text;
                    i = semi;
                    continue;
                }
            }
        }
        out += c;
    }
    // Blanks at the ends of the lines.
    std::string lines;
    std::size_t start = 0;
    while (start <= out.size()) {
        const std::size_t end = std::min(out.find('\n', start), out.size());
        lines += trim(std::string_view(out).substr(start, end - start));
        if (end < out.size())
            lines += '\n';
        start = end + 1;
    }
    return lines;
}

// The text of a stem or a choice: escapes resolved, markup read, trimmed.
TextAt giftText(const Block& block, std::size_t from, std::size_t to, Markup markup) {
    const std::string_view raw = std::string_view(block.text).substr(from, to - from);
    std::string text = unescape(raw);
    if (markup == Markup::Html)
        text = fromHtml(text);
    // The line of a character that cannot be stored, when it stands in the
    // text as written.
    int line = block.lineAt(from);
    for (std::size_t start = 0; start < raw.size();) {
        const std::size_t end = std::min(raw.find('\n', start), raw.size());
        if (platform::codec::firstUnencodable(raw.substr(start, end - start))) {
            line = block.lineAt(from + start);
            break;
        }
        start = end + 1;
    }
    return TextAt{std::string(trim(text)), line};
}

struct GiftAnswer {
    char mark = '~';
    std::size_t at = 0;   // of the mark
    std::size_t from = 0; // the text, without the weight and the feedback
    std::size_t to = 0;
    std::optional<double> weight;
};

// A weight "%50%" or "%-33.3%" at the start of an answer.
std::optional<double> weightAt(std::string_view s, std::size_t& at) {
    if (at >= s.size() || s[at] != '%')
        return std::nullopt;
    const std::size_t close = s.find('%', at + 1);
    if (close == npos)
        return std::nullopt;
    const std::string number(s.substr(at + 1, close - at - 1));
    if (number.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || (c == '-' && i == 0)))
            return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (*end != '\0')
        return std::nullopt;
    at = close + 1;
    return value;
}

std::optional<SourceFault> readGiftBlock(const Block& block, ImportResult& result) {
    const std::string_view b = block.text;
    const int line = block.lines.front();
    const auto skipSpace = [&](std::size_t at) {
        while (at < b.size() && isSpace(b[at]))
            ++at;
        return at;
    };
    std::size_t pos = skipSpace(0);
    if (b.substr(pos, 2) == "::") {
        const std::size_t end = findUnescapedPair(b, pos + 2, "::");
        if (end == npos)
            return SourceFault{line, "название вопроса не закрыто «::»"};
        pos = skipSpace(end + 2);
    }
    Markup markup = Markup::Plain;
    if (pos < b.size() && b[pos] == '[') {
        const std::size_t close = b.find(']', pos);
        if (close != npos) {
            const std::string tag = lowerAscii(b.substr(pos + 1, close - pos - 1));
            if (tag == "html" || tag == "moodle" || tag == "plain" || tag == "markdown") {
                markup = tag == "html" ? Markup::Html : Markup::Plain;
                pos = close + 1;
            }
        }
    }
    const std::size_t open = findUnescaped(b, pos, b.size(), "{");
    const auto skip = [&](const char* type) {
        result.skipped.push_back(SkippedQuestion{line, type});
        return std::nullopt;
    };
    if (open == npos)
        return skip("описание");
    const std::size_t close = findUnescaped(b, open + 1, b.size(), "}");
    if (close == npos)
        return SourceFault{block.lineAt(open), "нет закрывающей фигурной скобки «}»"};
    if (!trim(b.substr(close + 1)).empty())
        return skip("вопрос с пропущенным словом");
    const std::string_view inner = trim(b.substr(open + 1, close - open - 1));
    if (inner.empty())
        return skip("эссе");
    if (inner[0] == '#')
        return skip("числовой ответ");
    if (findUnescaped(b, open + 1, close, "~") == npos) {
        if (findUnescaped(b, open + 1, close, "=") != npos &&
            b.substr(open + 1, close - open - 1).find("->") != std::string_view::npos)
            return skip("на соответствие");
        const std::size_t feedback = findUnescaped(inner, 0, inner.size(), "#");
        const std::string_view word = trim(inner.substr(0, feedback));
        if (word == "T" || word == "TRUE" || word == "F" || word == "FALSE")
            return skip("верно/неверно");
        return skip("короткий ответ");
    }

    // Multiple choice: each answer from its "=" or "~" to the next.
    std::vector<GiftAnswer> answers;
    const std::size_t first = findUnescaped(b, open + 1, close, "=~");
    if (!trim(b.substr(open + 1, first - open - 1)).empty())
        return SourceFault{block.lineAt(open), "текст перед первым ответом в «{ }»"};
    for (std::size_t at = first; at < close;) {
        const std::size_t next = std::min(findUnescaped(b, at + 1, close, "=~"), close);
        GiftAnswer a;
        a.mark = b[at];
        a.at = at;
        std::size_t text = skipSpace(at + 1);
        a.weight = weightAt(b, text);
        a.from = text;
        a.to = std::min(findUnescaped(b, text, next, "#"), next);
        answers.push_back(a);
        at = next;
    }
    int rights = 0;
    std::size_t right = 0;
    for (std::size_t k = 0; k < answers.size(); ++k) {
        const auto& a = answers[k];
        const double weight = a.weight.value_or(a.mark == '=' ? 100.0 : 0.0);
        if (weight > 0 && weight < 100)
            return skip("несколько правильных ответов");
        if (weight >= 100) {
            ++rights;
            right = k;
        }
    }
    if (rights > 1)
        return skip("несколько правильных ответов");
    if (rights == 0)
        return SourceFault{block.lineAt(open), "нет правильного ответа («=» или «~%100%»)"};
    if (answers.size() > 5)
        return SourceFault{block.lineAt(answers[5].at), "больше пяти вариантов ответа"};
    if (answers.size() < 2)
        return SourceFault{block.lineAt(open), "меньше двух вариантов ответа"};
    std::vector<TextAt> choices;
    for (const auto& a : answers) {
        choices.push_back(giftText(block, a.from, a.to, markup));
        if (choices.back().text.empty())
            return SourceFault{block.lineAt(a.at), "пустой вариант ответа"};
    }
    TextAt stem = giftText(block, pos, open, markup);
    if (stem.text.empty())
        stem.line = line;
    return makeQuestion(line, stem, choices, right, result);
}

// ---- export

std::string giftEscaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\r' || c == '\n')
            out += "\\n";
        else if (std::string_view(":#={}~\\").find(c) != std::string_view::npos)
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

std::string questionRefusal(std::size_t number, const std::string& why) {
    return "Вопрос " + std::to_string(number) + ": " + why;
}

} // namespace

SourceFormat DetectSourceFormat(std::string_view bytes) {
    for (const auto& line : platform::splitLines(withoutBom(bytes))) {
        if (startsWith(trim(line), kAnswerTag))
            return SourceFormat::Aiken;
    }
    for (const Block& block : giftBlocks(bytes)) {
        const std::string_view b = block.text;
        const std::size_t open = findUnescaped(b, 0, b.size(), "{");
        if (open == npos)
            continue;
        const std::size_t close = findUnescaped(b, open + 1, b.size(), "}");
        if (close == npos)
            continue;
        const std::string_view inner = trim(b.substr(open + 1, close - open - 1));
        const std::string_view word = trim(inner.substr(0, inner.find('#')));
        if (inner.empty() || inner[0] == '=' || inner[0] == '~' || inner[0] == '#' || word == "T" ||
            word == "TRUE" || word == "F" || word == "FALSE")
            return SourceFormat::Gift;
    }
    return SourceFormat::Own;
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
    const auto lines = platform::splitLines(withoutBom(utf8));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (progress && !progress(i, lines.size()))
            return result;
        const int number = static_cast<int>(i + 1);
        const std::string_view t = trim(lines[i]);
        if (t.empty())
            continue;
        if (startsWith(t, kAnswerTag)) {
            if (!open)
                return failed(std::move(result), number, "строка «ANSWER:» стоит без вопроса");
            const std::string_view letter = trim(t.substr(kAnswerTag.size()));
            std::optional<std::size_t> right;
            for (std::size_t k = 0; k < open->choices.size(); ++k) {
                if (letter.size() == 1 && open->choices[k].letter == letter[0])
                    right = k;
            }
            if (!right)
                return failed(std::move(result), number,
                              "у вопроса нет варианта «" + std::string(letter) + "»");
            if (open->choices.size() < 2)
                return failed(std::move(result), open->line, "меньше двух вариантов ответа");
            std::vector<TextAt> choices;
            for (const auto& c : open->choices)
                choices.push_back(c.text);
            if (auto fault = makeQuestion(open->line, open->stem, choices, *right, result)) {
                result.fault = fault;
                return result;
            }
            open.reset();
            continue;
        }
        if (isAikenChoice(t)) {
            if (!open)
                return failed(std::move(result), number, "вариант ответа стоит до вопроса");
            if (open->choices.size() == 5)
                return failed(std::move(result), number, "больше пяти вариантов ответа");
            for (const auto& c : open->choices) {
                if (c.letter == t[0])
                    return failed(std::move(result), number,
                                  std::string("вариант ") + t[0] + " повторяется");
            }
            const std::string_view text = trim(t.substr(2));
            if (text.empty())
                return failed(std::move(result), number, "пустой вариант ответа");
            open->choices.push_back(Choice{t[0], TextAt{std::string(text), number}});
            continue;
        }
        if (open && open->choices.empty())
            return failed(std::move(result), number,
                          "текст вопроса должен занимать одну строку, а здесь ждали "
                          "вариант ответа");
        if (open)
            return failed(std::move(result), open->line, "вопрос не закончен строкой «ANSWER: …»");
        open = Open{number, TextAt{std::string(t), number}, {}};
    }
    if (open)
        return failed(std::move(result), open->line, "вопрос не закончен строкой «ANSWER: …»");
    return result;
}

ImportResult ReadGift(std::string_view utf8, const ReadProgress& progress) {
    ImportResult result;
    const std::vector<Block> blocks = giftBlocks(utf8);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (progress && !progress(i, blocks.size()))
            return result;
        if (auto fault = readGiftBlock(blocks[i], result)) {
            result.fault = fault;
            return result;
        }
    }
    return result;
}

ExportResult ExportQuestions(const std::vector<StoredQuestion>& questions, ExchangeFormat format) {
    ExportResult result;
    std::string out;
    for (std::size_t n = 1; n <= questions.size(); ++n) {
        const StoredQuestion& q = questions[n - 1];
        const auto refuse = [&](const std::string& why) {
            result.refusal = questionRefusal(n, why);
            result.text.clear();
            return result;
        };
        const std::string stem(trim(platform::codec::decode(q.question.text)));
        if (stem.empty())
            return refuse("нет текста вопроса");
        std::vector<std::string> choices;
        std::size_t right = 0;
        for (std::size_t k = 0; k < q.question.answers.size(); ++k) {
            std::string a = platform::codec::decode(q.question.answers[k]);
            // The prefix and the right answer's blank that the builder adds.
            if (a.size() >= 2 && a[0] == static_cast<char>('A' + k) && a[1] == ')')
                a.erase(0, a.size() > 2 && a[2] == ' ' ? 3 : 2);
            const bool isRight = static_cast<int>(k) + 1 == q.right;
            if (isRight && !a.empty() && a.back() == ' ')
                a.pop_back();
            a = std::string(trim(a));
            if (a.empty()) {
                if (isRight)
                    return refuse("правильный ответ пуст");
                continue;
            }
            if (a.find_first_of("\r\n") != std::string::npos)
                return refuse("ответ занимает несколько строк");
            if (isRight)
                right = choices.size();
            choices.push_back(std::move(a));
        }
        if (choices.size() < 2)
            return refuse("меньше двух ответов");
        if (format == ExchangeFormat::Aiken) {
            if (stem.find_first_of("\r\n") != std::string::npos)
                return refuse("в Aiken текст вопроса — одна строка, а в этом вопросе их несколько");
            if (isAikenChoice(stem) || startsWith(stem, kAnswerTag))
                return refuse("в Aiken текст вопроса прочтётся как вариант ответа");
            out += stem + "\r\n";
            for (std::size_t k = 0; k < choices.size(); ++k)
                out += std::string(1, static_cast<char>('A' + k)) + ") " + choices[k] + "\r\n";
            out += std::string(kAnswerTag) + " " + static_cast<char>('A' + right) + "\r\n\r\n";
        } else {
            std::string escaped = giftEscaped(stem);
            // Else a comment line or a format tag of its own.
            if (startsWith(escaped, "//") || startsWith(escaped, "["))
                escaped = "[plain]" + escaped;
            out += escaped + " {\r\n";
            for (std::size_t k = 0; k < choices.size(); ++k)
                out += (k == right ? "=" : "~") + giftEscaped(choices[k]) + "\r\n";
            out += "}\r\n\r\n";
        }
        ++result.questions;
    }
    result.text = std::move(out);
    return result;
}

ExportResult ExportTestFile(const std::string& testFile, const std::string& target,
                            ExchangeFormat format) {
    const WholeTestFile whole = ReadWholeTestFile(testFile);
    if (whole.refusal) {
        ExportResult refused;
        refused.refusal = whole.refusal;
        return refused;
    }
    ExportResult result = ExportQuestions(whole.questions, format);
    if (!result.refusal)
        platform::replaceFile(target, result.text, platform::FileErrors::Stream);
    return result;
}

} // namespace quiz
