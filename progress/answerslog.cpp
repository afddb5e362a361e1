#include "progress/answerslog.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <cstdio>

namespace progress {

std::uint32_t QuestionHash(platform::StoredView text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text.bytes()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

platform::StoredText ComposeAnswersLine(platform::StoredView user, const LocalTime& when,
                                        std::string_view test,
                                        const std::vector<quiz::AnsweredQuestion>& asked) {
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
        if (q.several) {
            char hash[16];
            std::snprintf(hash, sizeof hash, "%08lx",
                          static_cast<unsigned long>(QuestionHash(q.text)));
            rest += " " + std::to_string(q.section) + ":" + letters(q.chosen) + ":" +
                    letters(q.rightAnswer) + ":" + hash;
            continue;
        }
        char item[64];
        std::snprintf(item, sizeof item, " %d:%d:%d:%08lx", q.section, q.chosen, q.rightAnswer,
                      static_cast<unsigned long>(QuestionHash(q.text)));
        rest += item;
    }
    return platform::StoredText(user) + platform::asciiStored(rest);
}

void AppendToAnswersLog(platform::StoredView user, const LocalTime& when, std::string_view test,
                        const std::vector<quiz::AnsweredQuestion>& asked, const std::string& file) {
    std::string line = ComposeAnswersLine(user, when, test, asked).bytes();
    line.append("\r\n");
    platform::appendToFile(platform::nativeName(file), line);
}

} // namespace progress
