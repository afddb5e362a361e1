#include "testing/exchange.h"

#include "accounts/inputcheck.h"
#include "platform/codec.h"
#include "platform/files.h"

#include <cstdio>

namespace quiz {

namespace bank {

std::string_view WithoutBom(std::string_view text) {
    return StartsWith(text, kBom) ? text.substr(kBom.size()) : text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {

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

} // namespace

std::optional<SourceFault> MakeQuestion(int line, const TextAt& stem,
                                        const std::vector<TextAt>& choices, std::size_t right,
                                        ImportResult& result) {
    ImportedQuestion q;
    q.line = line;
    if (Trimmed(stem.text).empty())
        return SourceFault{stem.line, "нет текста вопроса"};
    if (auto fault = toStored(stem, true, q.stored.question.text))
        return fault;
    if (q.stored.question.text.size() > accounts::kLongestText)
        return SourceFault{stem.line, accounts::LongerThanLongest("текст вопроса")};
    for (std::size_t k = 0; k < choices.size(); ++k) {
        platform::StoredText text;
        if (auto fault = toStored(choices[k], false, text))
            return fault;
        auto& answer = q.stored.question.answers[k];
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
    out = PlainQuestion{};
    out.stem = std::string(Trimmed(platform::codec::decode(stored.question.text)));
    if (out.stem.empty())
        return "нет текста вопроса";
    for (std::size_t k = 0; k < stored.question.answers.size(); ++k) {
        std::string a = platform::codec::decode(stored.question.answers[k]);
        // The prefix and the right answer's blank that the builder adds.
        if (a.size() >= 2 && a[0] == static_cast<char>('A' + k) && a[1] == ')')
            a.erase(0, a.size() > 2 && a[2] == ' ' ? 3 : 2);
        const bool isRight = static_cast<int>(k) + 1 == stored.right;
        if (isRight && !a.empty() && a.back() == ' ')
            a.pop_back();
        a = std::string(Trimmed(a));
        if (a.empty()) {
            if (isRight)
                return "правильный ответ пуст";
            continue;
        }
        if (a.find_first_of("\r\n") != std::string::npos)
            return "ответ занимает несколько строк";
        if (isRight)
            out.right = out.choices.size();
        out.choices.push_back(std::move(a));
    }
    if (out.choices.size() < 2)
        return "меньше двух ответов";
    return std::nullopt;
}

} // namespace bank

} // namespace quiz
