#pragma once

#include <string>

namespace quiz {

// What keeps a source or a bank from making a test file, at its line.
struct SourceFault {
    int line = 0; // 1-based
    std::string message;
};

// A question of a bank that a test of this program cannot hold (true or
// false, short answer and the like), left out of the test.
struct SkippedQuestion {
    int line = 0;     // 1-based
    std::string type; // what kind of question it is, in words
};

} // namespace quiz
