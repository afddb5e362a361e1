/*
 * Writes the answers log. ComposeAnswersLine turns one graded attempt into a line, tagging each
 * asked question with its section, choice, right answer and QuestionHash. AppendToAnswersLog adds
 * the line ending and appends that line to the file. EscapedAnswer and UnescapedAnswer are inverse
 * percent codings that keep a typed answer free of blanks, colons and bars, so a reader can split
 * items on those.
 */
#include "progress/answerslog.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/strtoint.h"

#include <cstdio>

namespace progress {

std::uint32_t QuestionHash(platform::StoredView text) {
    // 2166136261 and 16777619 are the 32-bit FNV-1a offset basis and prime. Each byte is xored in
    // before the multiply, and unsigned wrap-around keeps the hash in 32 bits.
    std::uint32_t hash = 2166136261u;
    for (const char c : text.bytes()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string EscapedAnswer(platform::StoredView typed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : typed.bytes()) {
        const auto b = static_cast<unsigned char>(c);
        // A blank becomes "%20" and a colon "%3A". The percent sign itself is escaped, so every
        // "%" in the output starts a code.
        if (b <= 0x20 || b >= 0x7f || c == '%' || c == ':' || c == '|') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<platform::StoredText> UnescapedAnswer(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A "%" needs two more characters after it, so a trailing "%" or "%4" gives nothing.
        if (i + 2 >= text.size())
            return std::nullopt;
        // Only the capitals that EscapedAnswer writes.
        const auto digit = [](char c) {
            return c >= 'a' && c <= 'f' ? -1 : platform::HexDigitValue(c);
        };
        const int high = digit(text[i + 1]);
        const int low = digit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%CA" becomes the byte 0xCA; i then skips the two digits.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return platform::StoredText::fromBytes(out);
}

platform::StoredText ComposeAnswersLine(platform::StoredView user, const LocalTime& when,
                                        std::string_view test,
                                        const std::vector<quiz::AnsweredQuestion>& asked) {
    // Zero-padded fixed-width fields give a 19-character stamp, well inside the buffer.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month,
                  when.day, when.hour, when.minute, when.second);
    std::string rest = " | ";
    rest += stamp;
    rest += " | ";
    rest += test;
    rest += " |";
    // Several right answers go as letters, so that their items differ from
    // one choice's digits: " 3:AC:BC:hash", none ticked " 3:0:BC:hash".
    const auto letters = [](int digits) {
        std::string text;
        for (const char c : std::to_string(digits))
            text += static_cast<char>('A' + (c - '1'));
        return digits == 0 ? std::string("0") : text;
    };
    for (const auto& q : asked) {
        const auto put = [&](const std::string& chosen, const std::string& right) {
            char hash[16];
            std::snprintf(hash, sizeof hash, "%08lx",
                          static_cast<unsigned long>(QuestionHash(q.text)));
            rest += " " + std::to_string(q.section) + ":" + chosen + ":" + right + ":" + hash;
        };
        if (q.several) {
            put(letters(q.chosen), letters(q.rightAnswer));
            continue;
        }
        if (quiz::IsTyped(q.type)) {
            put("T" + EscapedAnswer(q.typed), q.right ? "1" : "0");
            continue;
        }
        if (q.type == quiz::QuestionType::Matching) {
            std::string chosen = "M";
            // Only pairs whose bit is set in the mask add a digit, so pairs 0b111 with matched 3,
            // 1, 0 give "M310".
            for (std::size_t k = 0; k < q.matched.size(); ++k) {
                if ((q.pairs & (1u << k)) != 0)
                    chosen += static_cast<char>('0' + q.matched[k]);
            }
            put(chosen, "M" + std::to_string(q.rightAnswer));
            continue;
        }
        // A single-choice question keeps plain numbers: section 1, chosen 2, right 2 gives "
        // 1:2:2:" followed by the hash.
        char item[64];
        std::snprintf(item, sizeof item, " %d:%d:%d:%08lx", q.section, q.chosen, q.rightAnswer,
                      static_cast<unsigned long>(QuestionHash(q.text)));
        rest += item;
    }
    // The user's stored bytes go first, unescaped, and the ASCII rest is appended after them.
    return platform::StoredText(user) + platform::asciiStored(rest);
}

void AppendToAnswersLog(platform::StoredView user, const LocalTime& when, std::string_view test,
                        const std::vector<quiz::AnsweredQuestion>& asked, const std::string& file) {
    std::string line = ComposeAnswersLine(user, when, test, asked).bytes();
    // Each line ends in CR LF.
    line.append("\r\n");
    platform::appendToFile(platform::nativeName(file), line);
}

} // namespace progress
