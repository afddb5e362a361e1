#pragma once

#include <array>
#include <string_view>

namespace quiz {

// The options of a test file, keys of its "inf" section stored scrambled like
// every value. A missing option, or one that is no integer, is off, so a file
// written before they existed runs as it always did.
struct TestOptions {
    bool shuffleQuestions = false; // "shuffleq": a new order of the questions each attempt
    bool shuffleAnswers = false;   // "shufflea": a new order of each question's answers
    int draw = 0;                  // "draw": questions asked per attempt; 0 for all
    int minutes = 0;               // "minutes": the attempt's time limit; 0 for none
    int attempts = 0;              // "attempts": attempts a student may start; 0 for no limit

    // Whether an attempt differs from the file as stored (the limit of
    // attempts changes only who may start one).
    bool any() const { return shuffleQuestions || shuffleAnswers || draw > 0 || minutes > 0; }
    bool operator==(const TestOptions& o) const {
        return shuffleQuestions == o.shuffleQuestions && shuffleAnswers == o.shuffleAnswers &&
               draw == o.draw && minutes == o.minutes && attempts == o.attempts;
    }
};

inline constexpr std::array<const char*, 5> kOptionKeys = {"shuffleq", "shufflea", "draw",
                                                           "minutes", "attempts"};

// The option's number: a plain decimal of at most nine digits, nothing else;
// anything else (a sign, a blank, the missing-key value) is off and gives 0.
int OptionValue(std::string_view text);

// The options of the test file (a relative INI name, as for every read).
TestOptions ReadTestOptions(std::string_view file);

// The options as the values of kOptionKeys, in order.
std::array<int, 5> OptionValues(const TestOptions& options);

} // namespace quiz
