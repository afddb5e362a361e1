/*
 * Converts between bank text and the test file's stored questions, for both the Aiken and the GIFT
 * readers and writers. Reading first passes the raw bytes through ReadSourceText, which settles
 * the encoding from a byte-order mark. ReadBankText then turns the result into UTF-8, falling back
 * to the code page. A reader hands each stem and its choices to MakeQuestion or
 * MakeAcceptedQuestion; these check every text through toStored and append the question to the
 * ImportResult. Writing goes through ToPlain, which removes the prefixes and the right-answer
 * blank that MakeQuestion adds, and each fault carries the bank line of the text it concerns.
 */
#include "testing/exchange.h"

#include "accounts/inputcheck.h"
#include "platform/codec.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace quiz {

namespace bank {

// Only the UTF-8 mark is removed; a text made of those three bytes alone becomes empty.
std::string_view WithoutBom(std::string_view text) {
    return StartsWith(text, kBom) ? text.substr(kBom.size()) : text;
}

// substr clamps to the text's length, so a prefix longer than the text compares unequal instead of
// throwing.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Only the four blanks of IsBlank are stripped; other whitespace, such as a form feed, stays.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {

int lineAtEnd(std::string_view text) {
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

SourceText ReadSourceText(std::string_view bytes) {
    SourceText source;
    // The UTF-32 little-endian mark begins with the UTF-16 one, FF FE, so it is tested first;
    // otherwise such a file would be read as UTF-16.
    if (StartsWith(bytes, std::string_view("\xFF\xFE\0\0", 4)) ||
        StartsWith(bytes, std::string_view("\0\0\xFE\xFF", 4))) {
        source.fault = SourceFault{1, "файл в кодировке UTF-32, а читаются UTF-8, UTF-16 и "
                                      "Windows-1251"};
        return source;
    }
    const bool little = StartsWith(bytes, "\xFF\xFE");
    if (little || StartsWith(bytes, "\xFE\xFF")) {
        // The two mark bytes are skipped, and the second argument is true for the big-endian mark
        // FE FF.
        auto utf16 = platform::codec::fromUtf16(bytes.substr(2), !little);
        source.unicode = true;
        if (!utf16.complete) {
            // The line is counted over the part that did decode, so it names where decoding
            // stopped.
            source.fault = SourceFault{lineAtEnd(utf16.utf8),
                                       "текст в кодировке UTF-16 испорчен (неполный символ)"};
            return source;
        }
        source.text = std::move(utf16.utf8);
        return source;
    }
    // With no mark the bytes stay as they are, and unicode records only whether the UTF-8 mark was
    // present.
    source.unicode = StartsWith(bytes, kBom);
    source.text = std::string(WithoutBom(bytes));
    return source;
}

BankText ReadBankText(SourceText source) {
    BankText bank;
    // Assigns and tests in one step: a fault of the source passes through with no text.
    if ((bank.fault = source.fault))
        return bank;
    // Mostly UTF-8 is UTF-8 with a few bad bytes, which the questions that
    // hold them are refused for; text in the code page forms few sequences.
    const auto utf8 = platform::codec::countUtf8(source.text);
    // A marked file, clean UTF-8, or one with more multibyte sequences than bad bytes stays UTF-8.
    // For example, 5 sequences against 3 bad bytes is kept as UTF-8, while 2 against 3 falls
    // through to the code page.
    if (source.unicode || utf8.invalid == 0 || utf8.multibyte > utf8.invalid) {
        bank.utf8 = std::move(source.text);
        return bank;
    }
    // A byte that the code page leaves unassigned says it is none of these.
    const std::size_t unassigned = source.text.find('\x98');
    if (unassigned != std::string::npos) {
        // Names the line of the first such byte, counting the breaks before it plus one.
        bank.fault = SourceFault{lineAtEnd(std::string_view(source.text).substr(0, unassigned)),
                                 "текст ни в кодировке UTF-8, ни в кодировке Windows-1251 "
                                 "(байт 98)"};
        return bank;
    }
    // All other text is decoded from the code page, and codePage tells the caller that this
    // happened.
    bank.utf8 = platform::codec::decode(platform::StoredView::fromBytes(source.text));
    bank.codePage = kCodePageMessage;
    return bank;
}

std::optional<std::string> WhyNotStorable(std::string_view utf8) {
    const auto bad = platform::codec::firstUnencodable(utf8);
    if (!bad)
        return std::nullopt;
    // A replacement character U+FFFD is reported as text that is not UTF-8, rather than as a
    // character missing from the code page.
    if (*bad == 0xFFFD)
        return "текст не в кодировке UTF-8";
    char code[16];
    // %04X pads to at least four hex digits: 0x41 gives U+0041, and 0x1F600 gives U+1F600.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*bad));
    return "символа «" + platform::codec::utf8Of(*bad) + "» (" + code + ") нет в кодировке теста";
}

namespace {

std::optional<SourceFault> toStored(const TextAt& in, bool stem, platform::StoredText& out) {
    if (auto why = WhyNotStorable(in.text))
        return SourceFault{in.line, std::move(*why)};
    std::string text = in.text;
    if (stem) {
        // A line break of the stem is stored as the system's own.
        std::string broken;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The CR of a CR LF pair is skipped, and the LF after it emits the pair. As a result,
            // "a\nb\rc\r\nd" becomes "a\r\nb\r\nc\r\nd" with no doubled break.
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
    // Control characters are checked on the encoded bytes: a stem may keep tab, CR and LF, an
    // answer only tab.
    if (const auto c = accounts::FirstControlCharacter(out, stem ? "\t\r\n" : "\t"))
        return SourceFault{in.line, "недопустимый управляющий символ (код " +
                                        std::to_string(static_cast<int>(*c)) + ")"};
    return std::nullopt;
}

// The letter that a choice starts with as a list of its own ("A. ", "b) ",
// "В) "), in capitals, and where the text after it starts; a Latin or a
// Cyrillic letter.
std::optional<std::pair<char32_t, std::size_t>> ownLetter(std::string_view text) {
    char32_t letter = 0;
    std::size_t at = 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // A Latin letter needs size > 2 so that text[1] and text[2] exist for the ")" or "." and blank
    // checks.
    if (text.size() > 2 &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
        letter = static_cast<char32_t>(text[0] >= 'a' ? text[0] - 'a' + 'A' : text[0]);
        at = 1;
    } else if (text.size() > 3 && (byte(0) == 0xD0 || byte(0) == 0xD1) &&
               (byte(1) & 0xC0) == 0x80) {
        // Decodes the pair: "б" is D0 B1, which gives (0x10 << 6) | 0x31 = 0x431, and the step
        // below turns that into 0x411.
        const char32_t cp = ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
        // Only 0x410 to 0x44F count, capitals then small letters; a letter outside this range,
        // such as Ё, gives nothing.
        if (cp < 0x410 || cp > 0x44F)
            return std::nullopt;
        // In this range each small letter sits 0x20 above its capital.
        letter = cp >= 0x430 ? cp - 0x20 : cp;
        at = 2;
    } else {
        return std::nullopt;
    }
    // The letter must be followed by ")" or "." and then a blank; the returned start lies just
    // past that blank.
    if ((text[at] != ')' && text[at] != '.') || !IsBlank(text[at + 1]))
        return std::nullopt;
    return std::make_pair(letter, at + 2);
}

// Where the text of each choice starts past its own letter, when every one
// has a letter of its own, each another, and text after it.
template <typename Choices, typename TextOf>
std::optional<std::vector<std::size_t>> ownLetters(const Choices& choices, TextOf textOf) {
    // Latin "A" and Cyrillic "А" are different code points, so they count as different letters.
    std::vector<char32_t> seen;
    std::vector<std::size_t> starts;
    for (const auto& choice : choices) {
        const std::string_view text = textOf(choice);
        const auto own = ownLetter(text);
        // One choice with no letter, a repeated letter, or nothing after its letter keeps every
        // letter in place. The order of the letters does not matter, and an empty list yields an
        // empty vector.
        if (!own || std::find(seen.begin(), seen.end(), own->first) != seen.end() ||
            Trimmed(text.substr(own->second)).empty())
            return std::nullopt;
        seen.push_back(own->first);
        starts.push_back(own->second);
    }
    return starts;
}

// Choices that all carry letters of their own ("A. Liam", "C) Только")
// would show two letters on the test screen: theirs are dropped.
std::vector<TextAt> withoutOwnLetters(const std::vector<TextAt>& choices) {
    const auto starts =
        ownLetters(choices, [](const TextAt& c) { return std::string_view(c.text); });
    if (!starts)
        return choices;
    std::vector<TextAt> out;
    for (std::size_t k = 0; k < choices.size(); ++k)
        out.push_back(
            TextAt{std::string(Trimmed(std::string_view(choices[k].text).substr((*starts)[k]))),
                   choices[k].line});
    return out;
}

std::optional<SourceFault> storedStem(const TextAt& stem, platform::StoredText& out) {
    // A stem made only of blanks is refused before it is encoded.
    if (Trimmed(stem.text).empty())
        return SourceFault{stem.line, "нет текста вопроса"};
    if (auto fault = toStored(stem, true, out))
        return fault;
    // The limit applies to the stored bytes, after line breaks have become CR LF.
    if (out.size() > accounts::kLongestText)
        return SourceFault{stem.line, accounts::LongerThanLongest("текст вопроса")};
    return std::nullopt;
}

} // namespace

std::optional<SourceFault> MakeAcceptedQuestion(int line, const TextAt& stem,
                                                const std::vector<TextAt>& accepted,
                                                QuestionType type, ImportResult& result) {
    ImportedQuestion q;
    q.line = line;
    if (auto fault = storedStem(stem, q.stored.question.text))
        return fault;
    // Each stored answer sets its bit: three accepted answers give listed 7. Answers past the
    // fifth are not stored, and the GIFT readers refuse more than five before calling this.
    unsigned listed = 0;
    for (std::size_t k = 0; k < accepted.size() && k < 5; ++k) {
        auto& answer = q.stored.question.answers[k];
        if (auto fault = toStored(accepted[k], false, answer))
            return fault;
        if (answer.size() > accounts::kLongestText)
            return SourceFault{accepted[k].line, accounts::LongerThanLongest("ответ")};
        listed |= 1u << k;
    }
    q.stored.key = {type, listed, std::nullopt};
    result.questions.push_back(std::move(q));
    return std::nullopt;
}

std::optional<SourceFault> MakeQuestion(int line, const TextAt& stem,
                                        const std::vector<TextAt>& given, std::size_t right,
                                        ImportResult& result) {
    // Own letters come off first, so the prefix added below is the only one.
    const std::vector<TextAt> choices = withoutOwnLetters(given);
    ImportedQuestion q;
    q.line = line;
    if (auto fault = storedStem(stem, q.stored.question.text))
        return fault;
    for (std::size_t k = 0; k < choices.size(); ++k) {
        platform::StoredText text;
        if (auto fault = toStored(choices[k], false, text))
            return fault;
        auto& answer = q.stored.question.answers[k];
        // For example, right = 1 and the choice "шар" store "B) шар " with right set to 2; the
        // length limit counts the prefix and the blank.
        answer = platform::asciiStored(std::string(1, static_cast<char>('A' + k)) + ") ") + text;
        if (k == right)
            answer += platform::StoredView::fromBytes(" ");
        if (answer.size() > accounts::kLongestText)
            return SourceFault{choices[k].line, accounts::LongerThanLongest("вариант ответа")};
    }
    q.stored.right = static_cast<int>(right) + 1;
    result.questions.push_back(std::move(q));
    return std::nullopt;
}

ImportResult Failed(ImportResult result, int line, std::string message) {
    result.fault = SourceFault{line, std::move(message)};
    return result;
}

std::optional<std::string> ToPlain(const StoredQuestion& stored, PlainQuestion& out) {
    // out is reset first, so a refused question leaves nothing of an earlier one behind.
    out = PlainQuestion{};
    out.stem = std::string(Trimmed(platform::codec::decode(stored.question.text)));
    if (out.stem.empty())
        return "нет текста вопроса";
    // Typed answers and numbers list their accepted ones by bit in key.right, stored without a
    // prefix.
    if (IsTyped(stored.key.type)) {
        out.type = stored.key.type;
        for (std::size_t k = 0; k < stored.question.answers.size(); ++k) {
            if ((stored.key.right & (1u << k)) != 0)
                out.choices.emplace_back(
                    Trimmed(platform::codec::decode(stored.question.answers[k])));
        }
        return out.choices.empty() ? std::optional<std::string>("нет принимаемого ответа")
                                   : std::nullopt;
    }
    for (std::size_t k = 0; k < stored.question.answers.size(); ++k) {
        std::string a = platform::codec::decode(stored.question.answers[k]);
        // The prefix and the right answer's blank that the builder adds.
        if (a.size() >= 2 && a[0] == static_cast<char>('A' + k) && a[1] == ')')
            a.erase(0, a.size() > 2 && a[2] == ' ' ? 3 : 2);
        const bool several = stored.key.type == QuestionType::Several;
        const bool isRight =
            several ? (stored.key.right & (1u << k)) != 0 : static_cast<int>(k) + 1 == stored.right;
        if (isRight && !a.empty() && a.back() == ' ')
            a.pop_back();
        a = std::string(Trimmed(a));
        // An empty wrong answer is an unused slot and is skipped, so out.right counts kept choices
        // only: with slot 0 empty and slot 2 right, out.right is 1.
        if (a.empty()) {
            if (isRight)
                return "правильный ответ пуст";
            continue;
        }
        if (a.find_first_of("\r\n") != std::string::npos)
            return "ответ занимает несколько строк";
        if (isRight && !several)
            out.right = out.choices.size();
        if (several) {
            // rights is the number of set bits: 0b101 gives 2. With no weights in the file, each
            // right choice then weighs 50 and each wrong one -100.
            int rights = 0;
            for (unsigned set = stored.key.right; set != 0; set >>= 1)
                rights += static_cast<int>(set & 1u);
            out.weights.push_back(stored.key.weights ? (*stored.key.weights)[k]
                                  : isRight          ? 100.0 / rights
                                                     : -100.0);
        }
        out.choices.push_back(std::move(a));
    }
    out.type = stored.key.type;
    out.picture = platform::codec::decode(stored.question.picture);
    // A true-or-false question returns before the two-choice check.
    if (out.type == QuestionType::TrueFalse)
        return std::nullopt;
    if (out.choices.size() < 2)
        return "меньше двух ответов";
    // Letters of their own would be dropped when read back: they go out
    // behind letters that will be.
    if (ownLetters(out.choices, [](const std::string& c) { return std::string_view(c); })) {
        for (std::size_t k = 0; k < out.choices.size(); ++k)
            out.choices[k] = std::string(1, static_cast<char>('A' + k)) + ") " + out.choices[k];
    }
    return std::nullopt;
}

} // namespace bank

} // namespace quiz
