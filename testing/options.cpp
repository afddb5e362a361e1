/*
 * Reads a test file's options from its scrambled "inf" section and turns them into a plain list of
 * numbers; any stored value that is not a short plain decimal counts as 0.
 */
#include "testing/options.h"

#include "accounts/scrambled.h"

namespace quiz {

int OptionValue(std::string_view text) {
    // Nine digits at most keeps n within int: 999999999 is below 2^31.
    if (text.empty() || text.size() > 9)
        return 0;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

TestOptions ReadTestOptions(std::string_view file) {
    const accounts::ScrambledSection inf(platform::StoredView::fromBytes("inf"), file);
    const auto value = [&](const char* key) { return OptionValue(inf.read(key).bytes()); };
    TestOptions o;
    // Any positive value turns a shuffle on.
    o.shuffleQuestions = value(kOptionKeys[0]) > 0;
    o.shuffleAnswers = value(kOptionKeys[1]) > 0;
    o.draw = value(kOptionKeys[2]);
    o.minutes = value(kOptionKeys[3]);
    o.attempts = value(kOptionKeys[4]);
    return o;
}

std::array<int, 5> OptionValues(const TestOptions& options) {
    return {options.shuffleQuestions ? 1 : 0, options.shuffleAnswers ? 1 : 0, options.draw,
            options.minutes, options.attempts};
}

} // namespace quiz
