#include "testing/gift.h"

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/htmltext.h"
#include "testing/testfile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace quiz {

using namespace bank;

namespace {

// [plain] and [markdown] text is shown as written, [html] read as HTML; text
// of no format, or [moodle], as HTML where it holds tags of formatting, as
// teachers write "<b>" in plain banks, its line breaks kept.
enum class Markup { Plain, Auto, Html };

constexpr std::size_t npos = std::string::npos;

// The lines of one question, without comments: from its first line to the
// line of its closing brace, or to a blank line when it has no braces.
struct Block {
    std::string text; // the lines joined with "\n"
    std::vector<int> lines;

    int lineAt(std::size_t offset) const {
        std::size_t breaks = 0;
        for (std::size_t i = 0; i < offset && i < text.size(); ++i)
            breaks += text[i] == '\n';
        return lines[std::min(breaks, lines.size() - 1)];
    }
    void add(std::string_view line, int number) {
        if (!lines.empty())
            text += '\n';
        text += line;
        lines.push_back(number);
    }
};

bool isComment(std::string_view trimmed) {
    return StartsWith(trimmed, "//");
}

bool isCategory(std::string_view trimmed) {
    return StartsWith(trimmed, "$CATEGORY:");
}

// Where a question stands towards its braces after a line.
enum class Braces { None, Open, Closed };

// The braces of the line, from the state before it.
Braces bracesAfter(std::string_view line, Braces state) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '{' && state == Braces::None) {
            state = Braces::Open;
        } else if (line[i] == '}' && state == Braces::Open) {
            state = Braces::Closed;
        }
    }
    return state;
}

// Whether the brace at open holds embedded answers, "{1:MC:~a~=b}" or
// "{:SHORTANSWER:=c}": a cloze question, with gaps over several lines.
bool clozeAt(std::string_view s, std::size_t open) {
    std::size_t i = open + 1;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    if (i >= s.size() || s[i] != ':')
        return false;
    const std::size_t type = ++i;
    while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || s[i] == '_'))
        ++i;
    return i > type && i < s.size() && s[i] == ':';
}

bool hasCloze(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '{' && clozeAt(s, i))
            return true;
    }
    return false;
}

// The first line from i on that is neither blank nor a comment, or the
// number of lines.
std::size_t nextContent(const std::vector<std::string>& lines, std::size_t i) {
    for (; i < lines.size(); ++i) {
        const std::string_view t = Trimmed(lines[i]);
        if (!t.empty() && !isComment(t))
            return i;
    }
    return lines.size();
}

// Whether that line goes on with the answers of an open brace: a bank often
// leaves a blank line before "}".
bool goesOnWithAnswers(const std::vector<std::string>& lines, std::size_t i) {
    return i < lines.size() &&
           std::string_view("}~=#%").find(Trimmed(lines[i]).front()) != std::string_view::npos;
}

// Whether a line goes on with a question whose brace is closed: a cloze
// question's gaps run over its lines, and a missing word question's text
// goes on after its answers, on lines without braces of their own.
bool goesOnAfterBrace(const std::string& text, std::string_view line) {
    if (hasCloze(text))
        return true;
    std::size_t close = npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '}')
            close = i;
    }
    return close != npos && !Trimmed(std::string_view(text).substr(close + 1)).empty() &&
           bracesAfter(line, Braces::None) == Braces::None;
}

// A question ends at its closing brace; the next one starts on the next line
// that is not blank, a comment or a category, blank line between or not,
// unless the question goes on after its brace. One without braces ends at a
// blank line, a category or a title "::" that starts a line.
std::vector<Block> giftBlocks(std::string_view utf8) {
    std::vector<Block> blocks;
    Block current;
    Braces braces = Braces::None;
    const auto close = [&] {
        if (!current.lines.empty())
            blocks.push_back(std::move(current));
        current = Block{};
        braces = Braces::None;
    };
    const auto lines = platform::splitLines(WithoutBom(utf8));
    // The line that a run of blank lines within braces leads to, looked for
    // once a run.
    std::size_t content = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view t = Trimmed(lines[i]);
        const int number = static_cast<int>(i + 1);
        if (isComment(t))
            continue;
        // A title or a category starts anew even while a brace is open: the
        // question left open is named for its brace, the next one is read.
        if (braces == Braces::Open && (StartsWith(t, "::") || isCategory(t)))
            close();
        if (braces == Braces::Open) {
            if (t.empty() && content <= i)
                content = nextContent(lines, i);
            if (t.empty() && !goesOnWithAnswers(lines, content))
                close();
            else if (!t.empty())
                current.add(lines[i], number);
            if (!current.lines.empty())
                braces = bracesAfter(lines[i], braces);
            continue;
        }
        if (t.empty() || isCategory(t)) {
            close();
            continue;
        }
        if (braces == Braces::Closed && !StartsWith(t, "::") &&
            goesOnAfterBrace(current.text, lines[i])) {
            current.add(lines[i], number);
            braces = bracesAfter(lines[i], Braces::None);
            if (braces == Braces::None)
                braces = Braces::Closed;
            continue;
        }
        if (braces == Braces::Closed || StartsWith(t, "::"))
            close();
        current.add(lines[i], number);
        braces = bracesAfter(lines[i], braces);
    }
    close();
    return blocks;
}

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

// Whether the text holds a tag of formatting, "<b>", "</i>", "<br/>", "<p
// style=...>"; a "<" of a comparison, or a tag never closed, does not count.
bool holdsFormatting(std::string_view text) {
    static constexpr std::string_view kTags[] = {
        "a",     "b",  "big", "blockquote", "br",    "code", "div",    "em",  "font",
        "h1",    "h2", "h3",  "h4",         "h5",    "h6",   "hr",     "i",   "li",
        "ol",    "p",  "pre", "s",          "small", "span", "strong", "sub", "sup",
        "table", "td", "th",  "tr",         "tt",    "u",    "ul"};
    for (std::size_t at = text.find('<'); at != npos; at = text.find('<', at + 1)) {
        std::size_t name = at + 1;
        if (name < text.size() && text[name] == '/')
            ++name;
        std::size_t end = name;
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
            ++end;
        if (end >= text.size() || std::string_view(" \t/>").find(text[end]) == npos)
            continue;
        // A tag closes before the next one opens.
        const std::size_t gt = text.find('>', end);
        if (gt == npos || text.find('<', end) < gt)
            continue;
        const std::string tag = lowerAscii(text.substr(name, end - name));
        if (std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags))
            return true;
    }
    return false;
}

// The text as read: escapes resolved, markup read, trimmed.
std::string readText(std::string_view raw, Markup markup) {
    std::string text = unescape(raw);
    if (markup == Markup::Auto && holdsFormatting(text)) {
        std::string lines;
        for (const char c : text)
            lines += c == '\n' ? std::string("<br>") : std::string(1, c);
        text = std::move(lines);
        markup = Markup::Html;
    }
    if (markup == Markup::Html)
        text = platform::html::readerText(text).text;
    return std::string(Trimmed(text));
}

// The line of the first character from..to that cannot be stored, as the
// text stands written, or 0.
int unstorableLine(const Block& block, std::size_t from, std::size_t to) {
    const std::string_view raw = std::string_view(block.text).substr(from, to - from);
    for (std::size_t start = 0; start < raw.size();) {
        const std::size_t end = std::min(raw.find('\n', start), raw.size());
        if (platform::codec::firstUnencodable(raw.substr(start, end - start)))
            return block.lineAt(from + start);
        start = end + 1;
    }
    return 0;
}

// The text of a stem or a choice, at the line to name when it cannot be
// stored.
TextAt giftText(const Block& block, std::size_t from, std::size_t to, Markup markup) {
    const int line = unstorableLine(block, from, to);
    return TextAt{readText(std::string_view(block.text).substr(from, to - from), markup),
                  line != 0 ? line : block.lineAt(from)};
}

// A format marker "[html]", "[moodle]", "[plain]" or "[markdown]" at pos,
// which is then past it. Only [html] is read as markup.
std::optional<Markup> markupAt(std::string_view s, std::size_t& pos) {
    if (pos >= s.size() || s[pos] != '[')
        return std::nullopt;
    const std::size_t close = s.find(']', pos);
    if (close == npos)
        return std::nullopt;
    const std::string tag = lowerAscii(s.substr(pos + 1, close - pos - 1));
    if (tag != "html" && tag != "moodle" && tag != "plain" && tag != "markdown")
        return std::nullopt;
    pos = close + 1;
    return tag == "html" ? Markup::Html : tag == "moodle" ? Markup::Auto : Markup::Plain;
}

struct GiftAnswer {
    Markup markup = Markup::Plain;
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

std::size_t skipBlanks(std::string_view b, std::size_t at) {
    while (at < b.size() && IsBlank(b[at]))
        ++at;
    return at;
}

// The answers from the mark at first to the brace at close, each from its "="
// or "~" to the next.
std::vector<GiftAnswer> answersIn(std::string_view b, std::size_t first, std::size_t close,
                                  Markup markup) {
    std::vector<GiftAnswer> answers;
    for (std::size_t at = first; at < close;) {
        const std::size_t next = std::min(findUnescaped(b, at + 1, close, "=~"), close);
        // "~=a": "=" starts a right answer wherever it stands, so the "~"
        // before it holds nothing.
        if (b[at] == '~' && next < close && b[next] == '=' &&
            Trimmed(b.substr(at + 1, next - at - 1)).empty()) {
            at = next;
            continue;
        }
        GiftAnswer a;
        a.mark = b[at];
        a.at = at;
        std::size_t text = skipBlanks(b, at + 1);
        a.weight = weightAt(b, text);
        text = skipBlanks(b, text);
        a.markup = markupAt(b, text).value_or(markup);
        a.from = text;
        a.to = std::min(findUnescaped(b, text, next, "#"), next);
        answers.push_back(a);
        at = next;
    }
    return answers;
}

// A short answer or a number takes the answers that earn all the points: an
// answer of partial credit would be accepted whole, so it is left out.
bool earnsAll(const GiftAnswer& a) {
    return a.mark == '=' && a.weight.value_or(100.0) >= 100.0;
}

// What a missing word question shows where its answers stand.
constexpr std::string_view kGap = "_____";

// The stem before the brace at open; a missing word question's text goes on
// after the brace at close, with a gap where its answers stand. An empty stem
// names the question's first line.
TextAt giftStem(const Block& block, std::size_t pos, std::size_t open, std::size_t close,
                Markup markup) {
    const std::string_view b = block.text;
    TextAt stem = giftText(block, pos, open, markup);
    if (!Trimmed(b.substr(close + 1)).empty()) {
        stem.text = readText(std::string(b.substr(pos, open - pos)) + std::string(kGap) +
                                 std::string(b.substr(close + 1)),
                             markup);
        if (unstorableLine(block, pos, open) == 0 &&
            unstorableLine(block, close + 1, b.size()) != 0)
            stem.line = unstorableLine(block, close + 1, b.size());
    }
    if (stem.text.empty())
        stem.line = block.lines.front();
    return stem;
}

// A short answer "{=сфера =шар}": every answer that earns all the points is
// accepted as typed.
std::optional<SourceFault> readGiftTyped(const Block& block, const TextAt& stem, std::size_t open,
                                         std::size_t close, Markup markup, ImportResult& result) {
    const std::string_view b = block.text;
    std::vector<TextAt> accepted;
    for (const GiftAnswer& a :
         answersIn(b, findUnescaped(b, open + 1, close, "="), close, markup)) {
        if (!earnsAll(a))
            continue;
        accepted.push_back(giftText(block, a.from, a.to, a.markup));
        if (accepted.back().text.empty())
            return SourceFault{block.lineAt(a.at), "пустой ответ"};
        if (accepted.size() > 5)
            return SourceFault{block.lineAt(a.at), "больше пяти принимаемых ответов"};
    }
    if (accepted.empty())
        return SourceFault{block.lineAt(open), "нет ответа на полный балл («=»)"};
    return MakeAcceptedQuestion(block.lines.front(), stem, accepted, QuestionType::Typed, result);
}

// A number "{#3:0.1}", "{#1..5}", "{#3}" or several "{#=3:0.1 =4:0}".
std::optional<SourceFault> readGiftNumber(const Block& block, const TextAt& stem, std::size_t open,
                                          std::size_t close, Markup markup, ImportResult& result) {
    const std::string_view b = block.text;
    const std::size_t hash = findUnescaped(b, open + 1, close, "#");
    const std::size_t first = skipBlanks(b, hash + 1);
    std::vector<GiftAnswer> answers;
    if (first < close && (b[first] == '=' || b[first] == '~')) {
        answers = answersIn(b, first, close, markup);
    } else {
        GiftAnswer one;
        one.mark = '=';
        one.at = hash;
        one.from = first;
        one.to = std::min(findUnescaped(b, first, close, "#"), close);
        answers.push_back(one);
    }
    std::vector<TextAt> accepted;
    for (const GiftAnswer& a : answers) {
        if (!earnsAll(a))
            continue;
        std::string value(Trimmed(unescape(b.substr(a.from, a.to - a.from))));
        std::replace(value.begin(), value.end(), ',', '.');
        if (!NumberRangeOf(value))
            return SourceFault{block.lineAt(a.at),
                               "«" + value +
                                   "» — не число: пишут число (3.5), с допуском (3:0.1) или "
                                   "промежуток (1..5)"};
        accepted.push_back(TextAt{value, block.lineAt(a.at)});
        if (accepted.size() > 5)
            return SourceFault{block.lineAt(a.at), "больше пяти принимаемых чисел"};
    }
    if (accepted.empty())
        return SourceFault{block.lineAt(open), "нет числа на полный балл"};
    return MakeAcceptedQuestion(block.lines.front(), stem, accepted, QuestionType::Number, result);
}

constexpr std::string_view kArrow = "->";

// Matching, "{=left -> right ...}": each pair from its "=" to the next; one
// with nothing before "->" is a right item offered in every list.
std::optional<SourceFault> readMatching(const Block& block, int line, std::size_t stemAt,
                                        std::size_t open, std::size_t close, Markup markup,
                                        ImportResult& result) {
    const std::string_view b = block.text;
    const std::size_t first = findUnescaped(b, open + 1, close, "=");
    if (!Trimmed(b.substr(open + 1, first - open - 1)).empty())
        return SourceFault{block.lineAt(open), "текст перед первой парой в «{ }»"};
    std::vector<PairAt> pairs;
    for (std::size_t at = first; at < close;) {
        const std::size_t next = std::min(findUnescaped(b, at + 1, close, "="), close);
        const std::size_t end = std::min(findUnescaped(b, at + 1, next, "#"), next);
        const std::size_t arrow = b.substr(0, end).find(kArrow, at + 1);
        if (arrow == npos)
            return SourceFault{block.lineAt(at), "пара без «->»"};
        std::size_t from = at + 1;
        while (from < arrow && IsBlank(b[from]))
            ++from;
        const Markup own = markupAt(b, from).value_or(markup);
        pairs.push_back(
            {giftText(block, from, arrow, own), giftText(block, arrow + kArrow.size(), end, own)});
        at = next;
    }
    TextAt stem = giftText(block, stemAt, open, markup);
    if (stem.text.empty())
        stem.line = line;
    return MakeMatching(line, stem, pairs, result);
}

std::optional<SourceFault> readGiftBlock(const Block& block, ImportResult& result) {
    const std::string_view b = block.text;
    const int line = block.lines.front();
    const auto skipSpace = [&](std::size_t at) { return skipBlanks(b, at); };
    std::size_t pos = skipSpace(0);
    if (b.substr(pos, 2) == "::") {
        const std::size_t end = findUnescapedPair(b, pos + 2, "::");
        if (end == npos)
            return SourceFault{line, "название вопроса не закрыто «::»"};
        pos = skipSpace(end + 2);
    }
    const Markup markup = markupAt(b, pos).value_or(Markup::Auto);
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
    if (clozeAt(b, open))
        return skip("вопрос с вложенными ответами (Cloze)");
    // A missing word question is asked with a gap where its answers stand;
    // one of several gaps is none that a test asks.
    if (findUnescaped(b, close + 1, b.size(), "{") != npos)
        return skip("вопрос с несколькими пропусками");
    const std::string_view inner = Trimmed(b.substr(open + 1, close - open - 1));
    if (inner.empty())
        return skip("эссе");
    const TextAt stem = giftStem(block, pos, open, close, markup);
    if (inner[0] == '#')
        return readGiftNumber(block, stem, open, close, markup, result);
    if (findUnescaped(b, open + 1, close, "~") == npos) {
        if (findUnescaped(b, open + 1, close, "=") != npos &&
            b.substr(open + 1, close - open - 1).find(kArrow) != std::string_view::npos)
            return readMatching(block, line, pos, open, close, markup, result);
        const std::size_t feedback = findUnescaped(inner, 0, inner.size(), "#");
        const std::string_view word = Trimmed(inner.substr(0, feedback));
        if (word == "T" || word == "TRUE" || word == "F" || word == "FALSE") {
            const std::size_t right = word[0] == 'T' ? 0 : 1;
            const int at = block.lineAt(open);
            if (auto fault = MakeQuestion(
                    line, stem, {{std::string(kTrueCaption), at}, {std::string(kFalseCaption), at}},
                    right, result))
                return fault;
            result.questions.back().stored.key = {QuestionType::TrueFalse, 1u << right, {}};
            return std::nullopt;
        }
        if (inner[0] != '=')
            return skip("короткий ответ");
        return readGiftTyped(block, stem, open, close, markup, result);
    }

    // Multiple choice: each answer from its "=" or "~" to the next.
    const std::size_t first = findUnescaped(b, open + 1, close, "=~");
    if (!Trimmed(b.substr(open + 1, first - open - 1)).empty())
        return SourceFault{block.lineAt(skipSpace(open + 1)), "текст перед первым ответом в «{ }»"};
    const std::vector<GiftAnswer> answers = answersIn(b, first, close, markup);
    int rights = 0;
    std::size_t right = 0;
    bool partial = false;
    bool weighed = false; // a weight written: partial credit, else all or nothing
    std::array<double, 5> weights{};
    unsigned rightSet = 0;
    for (std::size_t k = 0; k < answers.size(); ++k) {
        const auto& a = answers[k];
        const double weight = a.weight.value_or(a.mark == '=' ? 100.0 : 0.0);
        if (weight < -100 || weight > 100)
            return SourceFault{block.lineAt(a.at), "вес ответа вне пределов от -100% до 100%"};
        partial = partial || (weight > 0 && weight < 100);
        weighed = weighed || a.weight.has_value();
        if (k < weights.size()) {
            weights[k] = weight;
            rightSet |= weight > 0 ? 1u << k : 0u;
        }
        if (weight >= 100) {
            ++rights;
            right = k;
        }
    }
    // Several right answers: each with its share of the points.
    const bool several = partial || rights > 1;
    if (several && rightSet != 0 && answers.size() <= 5)
        right = static_cast<std::size_t>(AnswerDigits(rightSet) % 10 - 1);
    else if (rights == 0)
        return SourceFault{block.lineAt(open), "нет правильного ответа («=» или «~%100%»)"};
    if (answers.size() > 5)
        return SourceFault{block.lineAt(answers[5].at), "больше пяти вариантов ответа"};
    if (answers.size() < 2)
        return SourceFault{block.lineAt(open), "меньше двух вариантов ответа"};
    std::vector<TextAt> choices;
    for (const auto& a : answers) {
        choices.push_back(giftText(block, a.from, a.to, a.markup));
        if (choices.back().text.empty())
            return SourceFault{block.lineAt(a.at), "пустой вариант ответа"};
    }
    if (auto fault = MakeQuestion(line, stem, choices, right, result))
        return fault;
    if (several) {
        StoredQuestion& q = result.questions.back().stored;
        for (std::size_t k = 0; k < choices.size(); ++k) {
            // Every right answer ends with the builder's blank, as the one does.
            if ((rightSet & (1u << k)) != 0 && k != right)
                q.question.answers[k] += platform::StoredView::fromBytes(" ");
        }
        q.key = {QuestionType::Several, rightSet,
                 weighed ? std::optional<std::array<double, 5>>(weights) : std::nullopt};
        q.right = 0;
    }
    return std::nullopt;
}

// --- Pictures ---

// The picture's name a platform writes into its exports before the file's own.
constexpr std::string_view kPluginFile = "@@PLUGINFILE@@/";

// The value of the tag's attribute "src", entities and %XX escapes read.
std::optional<std::string> srcOf(std::string_view tag) {
    const std::string lower = lowerAscii(tag);
    for (std::size_t at = lower.find("src"); at != npos; at = lower.find("src", at + 3)) {
        if (!IsBlank(lower[at - 1]))
            continue;
        std::size_t pos = at + 3;
        while (pos < tag.size() && IsBlank(tag[pos]))
            ++pos;
        if (pos >= tag.size() || tag[pos] != '=')
            continue;
        ++pos;
        while (pos < tag.size() && IsBlank(tag[pos]))
            ++pos;
        const bool quoted = pos < tag.size() && (tag[pos] == '"' || tag[pos] == '\'');
        const std::size_t end =
            quoted ? tag.find(tag[pos], pos + 1) : tag.find_first_of(" \t\n>", pos);
        const std::string_view value =
            tag.substr(pos + (quoted ? 1 : 0), std::min(end, tag.size()) - pos - (quoted ? 1 : 0));
        std::string text = platform::html::readerText(value).text;
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto hex = [&](std::size_t k) {
                return k < text.size() && std::isxdigit(static_cast<unsigned char>(text[k]));
            };
            if (text[i] == '%' && hex(i + 1) && hex(i + 2)) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    return std::nullopt;
}

// Takes the picture of an HTML stem, its <img src="viewport.png">, as the
// question's picture: a file beside the bank. The tag itself leaves no text.
// A platform's placeholder keeps its file's name, which must then stand
// beside the bank; an address or more than one picture breaks the question.
std::optional<SourceFault> takePicture(const Block& block, StoredQuestion& q) {
    const std::string_view b = block.text;
    std::size_t pos = 0;
    while (pos < b.size() && IsBlank(b[pos]))
        ++pos;
    if (b.substr(pos, 2) == "::")
        pos = findUnescapedPair(b, pos + 2, "::") + 2;
    while (pos < b.size() && IsBlank(b[pos]))
        ++pos;
    const Markup markup = markupAt(b, pos).value_or(Markup::Auto);
    const std::size_t open = findUnescaped(b, pos, b.size(), "{");
    const std::string stem = unescape(b.substr(pos, open - pos));
    // Text of no format is HTML only where it holds formatting besides.
    if (markup == Markup::Plain || (markup == Markup::Auto && !holdsFormatting(stem)))
        return std::nullopt;
    const std::string lower = lowerAscii(stem);
    const int line = block.lineAt(pos);
    std::optional<std::string> src;
    for (std::size_t at = lower.find("<img"); at != npos; at = lower.find("<img", at + 4)) {
        if (at + 4 < lower.size() && !IsBlank(lower[at + 4]) && lower[at + 4] != '>' &&
            lower[at + 4] != '/')
            continue;
        if (src)
            return SourceFault{line, "в вопросе больше одного рисунка"};
        src = srcOf(std::string_view(stem).substr(at, stem.find('>', at) - at)).value_or("");
    }
    if (!src)
        return std::nullopt;
    std::string name = *src;
    if (StartsWith(name, kPluginFile))
        name.erase(0, name.rfind('/') + 1);
    if (name.find("://") != npos || StartsWith(lowerAscii(name), "data:"))
        return SourceFault{line, "рисунок \"" + name.substr(0, 60) +
                                     "\" — не файл: нужен файл рядом с банком (<img "
                                     "src=\"рисунок.png\">)"};
    if (auto why = WhyNotStorable(name))
        return SourceFault{line, "рисунок \"" + name + "\": " + *why};
    platform::StoredText stored = platform::codec::encode(name);
    if (auto why = PictureNameFault(stored.bytes()))
        return SourceFault{line, std::move(*why)};
    q.question.picture = std::move(stored);
    return std::nullopt;
}

// The stem of a question with a picture, as [html] text read back the same.
std::string htmlStem(std::string_view stem, std::string_view picture) {
    std::string out = "[html]";
    const auto escaped = [](std::string_view text, bool lineBreaks) {
        std::string html;
        for (const char c : text) {
            switch (c) {
            case '&':
                html += "&amp;";
                break;
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            case '"':
                html += "&quot;";
                break;
            case '\r':
                break;
            case '\n':
                html += lineBreaks ? "<br>" : "";
                break;
            default:
                html += c;
            }
        }
        return html;
    };
    std::string name(picture);
    std::replace(name.begin(), name.end(), '\\', '/');
    return out + escaped(stem, true) + "<br><img src=\"" + escaped(name, false) + "\">";
}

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

// An answer escaped, [plain] where it would else read as a format marker of
// its own or as formatting, or, after a stem in [html], as HTML that reads
// otherwise ("a  b", "&amp;").
std::string answerWritten(std::string_view text, bool afterHtml) {
    const std::string escaped = giftEscaped(text);
    if (StartsWith(escaped, "[") || holdsFormatting(text) ||
        (afterHtml && platform::html::readerText(text).text != text))
        return "[plain]" + escaped;
    return escaped;
}

// A short answer "{=a =b}"; a number "{#3:0.1}", or "{#=3:0.1 =1..5}" with more.
void writeGiftAccepted(const PlainQuestion& q, const std::string& stem, std::string& out) {
    const bool number = q.type == QuestionType::Number;
    out += stem + (number ? " {#" : " {");
    for (std::size_t k = 0; k < q.choices.size(); ++k) {
        if (k > 0)
            out += ' ';
        if (number) {
            out += (q.choices.size() > 1 ? "=" : "") + q.choices[k];
            continue;
        }
        out += "=" + answerWritten(q.choices[k], !q.picture.empty());
    }
    out += "}\r\n\r\n";
}

} // namespace

bool LooksLikeGift(std::string_view bytes) {
    for (const Block& block : giftBlocks(bytes)) {
        const std::string_view b = block.text;
        // A bank of cloze questions and descriptions only is GIFT too, told
        // by its gaps or by a title "::...::" that opens a question.
        if (hasCloze(b) || (StartsWith(b, "::") && findUnescapedPair(b, 2, "::") != npos))
            return true;
        const std::size_t open = findUnescaped(b, 0, b.size(), "{");
        if (open == npos)
            continue;
        const std::size_t close = findUnescaped(b, open + 1, b.size(), "}");
        if (close == npos)
            continue;
        const std::string_view inner = Trimmed(b.substr(open + 1, close - open - 1));
        const std::string_view word = Trimmed(inner.substr(0, inner.find('#')));
        if (inner.empty() || inner[0] == '=' || inner[0] == '~' || inner[0] == '#' || word == "T" ||
            word == "TRUE" || word == "F" || word == "FALSE")
            return true;
    }
    return false;
}

ImportResult ReadGift(std::string_view utf8, const ReadProgress& progress) {
    ImportResult result;
    const std::vector<Block> blocks = giftBlocks(utf8);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (progress && !progress(i, blocks.size()))
            return result;
        // One broken question keeps no other from being read.
        const std::size_t before = result.questions.size();
        auto fault = readGiftBlock(blocks[i], result);
        if (!fault && result.questions.size() > before &&
            (fault = takePicture(blocks[i], result.questions.back().stored)))
            result.questions.pop_back();
        if (fault)
            result.broken.push_back(std::move(*fault));
    }
    return result;
}

void WriteGift(const PlainQuestion& q, std::string& out) {
    std::string escaped = giftEscaped(q.stem);
    // Else a comment line, a format tag of its own, or formatting read.
    if (StartsWith(escaped, "//") || StartsWith(escaped, "[") || holdsFormatting(q.stem))
        escaped = "[plain]" + escaped;
    if (!q.picture.empty())
        escaped = giftEscaped(htmlStem(q.stem, q.picture));
    if (q.type == QuestionType::TrueFalse) {
        out += escaped + (q.right == 0 ? " {T}" : " {F}") + "\r\n\r\n";
        return;
    }
    if (IsTyped(q.type)) {
        writeGiftAccepted(q, escaped, out);
        return;
    }
    if (q.type == QuestionType::Matching) {
        out += escaped + " {\r\n";
        for (std::size_t k = 0; k < q.choices.size(); ++k) {
            std::string left = giftEscaped(q.lefts[k]);
            // Else a format marker of its own.
            if (StartsWith(left, "["))
                left = "[plain]" + left;
            out += "=" + left + " -> " + giftEscaped(q.choices[k]) + "\r\n";
        }
        out += "}\r\n\r\n";
        return;
    }
    out += escaped + " {\r\n";
    for (std::size_t k = 0; k < q.choices.size(); ++k) {
        const std::string choice = answerWritten(q.choices[k], !q.picture.empty());
        if (q.type == QuestionType::Several) {
            char weight[32];
            std::snprintf(weight, sizeof weight, "~%%%g%%", q.weights[k]);
            out += weight + choice + "\r\n";
            continue;
        }
        out += (k == q.right ? "=" : "~") + choice + "\r\n";
    }
    out += "}\r\n\r\n";
}

} // namespace quiz
