// The test file loader: a file that passes the start check carries a test
// session through every question to a mark, whatever is answered, without a
// failure on the way.
#include "fuzzsupport.h"
#include "platform/rtlerror.h"
#include "testing/session.h"
#include "testing/testfile.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::filesystem::create_directories(fuzzsupport::workDir() / "data" / "tests");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto answers = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 64));
    fuzzsupport::spit(fuzzsupport::file("data/tests/test1.ini"),
                      in.ConsumeRemainingBytesAsString());

    const std::string file = quiz::TestFileName("test1");
    if (const auto fault = quiz::CheckTestFile(file)) {
        FUZZ_CHECK(!fault->empty());
        return 0;
    }
    accounts::SessionState state;
    state.CurrentTest = "test1";
    try {
        quiz::ShownQuestion q = quiz::StartTest(state);
        for (std::size_t n = 0;; ++n) {
            const std::uint8_t byte = n < answers.size() ? answers[n] : 1;
            // One choice and true/false take a place (0: no answer); several
            // right answers take the places ticked, none to all five; typed
            // answers a few bytes; matching a place (0 to 5) in each list.
            quiz::GivenAnswer given(q.key.type == quiz::QuestionType::Several
                                        ? quiz::AnswerDigits(byte % 32u)
                                        : byte % 6);
            if (quiz::IsTyped(q.key.type))
                given = quiz::GivenAnswer::Typed(platform::StoredText::fromBytes(
                    std::string(reinterpret_cast<const char*>(answers.data()),
                                std::min<std::size_t>(answers.size(), byte % 8u))));
            if (q.key.type == quiz::QuestionType::Matching) {
                std::array<int, 5> places{};
                for (std::size_t k = 0; k < places.size(); ++k)
                    places[k] = (byte >> k) % 6;
                given = quiz::GivenAnswer::Matched(places);
            }
            if (quiz::Answer(state, given, q) == quiz::AnswerResult::Finished)
                break;
            FUZZ_CHECK(state.QuestionNo <= state.QuestionTotal);
        }
        quiz::GradeTest(state);
    } catch (const platform::RtlError& e) {
        std::fprintf(stderr, "failed mid-test: %s\n", e.what());
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(state.QuestionNo == state.QuestionTotal + 1);
    FUZZ_CHECK(state.CorrectCount >= 0 && state.CorrectCount <= state.QuestionTotal);
    // A question scored in part adds less than 1, never below 0.
    FUZZ_CHECK(state.PartialPoints >= 0 &&
               state.CorrectCount + state.PartialPoints <= state.QuestionTotal + 1e-9);
    FUZZ_CHECK(state.Mark >= 1 && state.Mark <= 5);
    FUZZ_CHECK(state.UserMarks[1] == state.Mark);
    return 0;
}
