// The readers of Aiken and GIFT banks: a bank is refused with a line of its
// own, or every question it gives is one a test can ask (a stem, 2 to 5
// answers from A on with their prefix, the right one among them; or 2 to 5
// pairs), and a question written back out as GIFT reads in again as the same
// question.
#include "fuzzsupport.h"
#include "platform/files.h"
#include "testing/aiken.h"
#include "testing/banks.h"
#include "testing/exchange.h"
#include "testing/gift.h"

#include "platform/codec.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace {

// A matching question: its right items in order without a gap, of one line
// each and told apart; two pairs at least, each with its left item.
void checkPairs(const quiz::StoredQuestion& q) {
    FUZZ_CHECK(q.right == 0 && !q.key.weights);
    FUZZ_CHECK(std::bitset<5>(q.key.right).count() >= 2);
    std::size_t items = 0;
    for (std::size_t k = 0; k < 5; ++k) {
        const std::string& right = q.question.answers[k].bytes();
        if (right.empty()) {
            FUZZ_CHECK(((q.key.right >> k) & 1u) == 0);
            continue;
        }
        FUZZ_CHECK(items++ == k);
        FUZZ_CHECK(right.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(q.question.lefts[k].empty() == (((q.key.right >> k) & 1u) == 0));
        for (std::size_t j = 0; j < k; ++j)
            FUZZ_CHECK(quiz::TypedForm(q.question.answers[j]) !=
                       quiz::TypedForm(q.question.answers[k]));
    }
}

void checkQuestions(const quiz::ImportResult& result, std::size_t lineCount) {
    const int last = static_cast<int>(std::max<std::size_t>(1, lineCount));
    if (result.fault) {
        FUZZ_CHECK(result.fault->line >= 1 && result.fault->line <= last);
        FUZZ_CHECK(!result.fault->message.empty());
        return;
    }
    for (const auto& s : result.skipped)
        FUZZ_CHECK(s.line >= 1 && s.line <= last && !s.type.empty());
    for (const auto& b : result.broken)
        FUZZ_CHECK(b.line >= 1 && b.line <= last && !b.message.empty());
    for (const auto& imported : result.questions) {
        FUZZ_CHECK(imported.line >= 1 && imported.line <= last);
        const quiz::StoredQuestion& q = imported.stored;
        FUZZ_CHECK(!q.question.text.empty());
        if (q.key.type == quiz::QuestionType::Matching) {
            checkPairs(q);
            continue;
        }
        if (quiz::IsTyped(q.key.type)) {
            // Accepted answers as written, without a prefix.
            FUZZ_CHECK(!q.question.answers[0].empty());
            for (const auto& a : q.question.answers)
                FUZZ_CHECK(a.bytes().find_first_of("\r\n") == std::string::npos);
            continue;
        }
        std::size_t shown = 0;
        for (std::size_t k = 0; k < q.question.answers.size(); ++k) {
            const std::string& a = q.question.answers[k].bytes();
            if (a.empty())
                continue;
            FUZZ_CHECK(shown == k); // no gap before an answer
            ++shown;
            FUZZ_CHECK(a.size() > 3 && a[0] == static_cast<char>('A' + k) && a[1] == ')');
            FUZZ_CHECK(a.find_first_of("\r\n") == std::string::npos);
        }
        FUZZ_CHECK(shown >= 2);
        // Every right answer ends with the builder's blank.
        const bool one = q.key.type == quiz::QuestionType::OneChoice;
        const unsigned rights = !one                           ? q.key.right
                                : q.right >= 1 && q.right <= 5 ? 1u << (q.right - 1)
                                                               : 0u;
        FUZZ_CHECK(rights != 0 && rights < (1u << shown));
        for (std::size_t k = 0; k < shown; ++k) {
            const std::string& a = q.question.answers[k].bytes();
            if ((rights & (1u << k)) != 0)
                FUZZ_CHECK(a.back() == ' ');
        }
        switch (q.key.type) {
        case quiz::QuestionType::Several:
            FUZZ_CHECK(q.right == 0);
            if (q.key.weights) {
                for (std::size_t k = 0; k < 5; ++k) {
                    const double w = (*q.key.weights)[k];
                    FUZZ_CHECK(w >= -100 && w <= 100);
                    FUZZ_CHECK((w > 0) == ((q.key.right & (1u << k)) != 0));
                }
            }
            break;
        case quiz::QuestionType::TrueFalse:
            FUZZ_CHECK(shown == 2 && !q.key.weights);
            FUZZ_CHECK(q.right >= 1 && q.right <= 2 && q.key.right == 1u << (q.right - 1));
            break;
        case quiz::QuestionType::OneChoice:
            FUZZ_CHECK(q.right >= 1 && q.right <= 5 && !q.key.weights);
            FUZZ_CHECK(q.key.right == 0 || q.key.right == 1u << (q.right - 1));
            break;
        case quiz::QuestionType::Typed:
        case quiz::QuestionType::Number:
        case quiz::QuestionType::Matching:
            FUZZ_CHECK(false); // no bank gives these as choices
            break;
        }
    }
}

// A choice that begins with "%" would read back as a weight.
bool writesBack(const quiz::StoredQuestion& q) {
    // A left item holding the arrow (as HTML may give it) is refused.
    for (const auto& left : q.question.lefts) {
        if (platform::codec::decode(left).find("->") != std::string::npos)
            return false;
    }
    for (const auto& a : q.question.answers) {
        if (a.size() > 3 && a.bytes()[3] == '%')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bank(reinterpret_cast<const char*>(data), size);
    const std::size_t lines = platform::splitLines(bank).size();
    checkQuestions(quiz::ReadAiken(bank), lines);
    const quiz::ImportResult gift = quiz::ReadGift(bank);
    checkQuestions(gift, lines);
    if (gift.fault)
        return 0;
    std::vector<quiz::StoredQuestion> questions;
    for (const auto& imported : gift.questions) {
        if (writesBack(imported.stored))
            questions.push_back(imported.stored);
    }
    const quiz::ExportResult out = quiz::ExportQuestions(questions, quiz::ExchangeFormat::Gift);
    FUZZ_CHECK(!out.refusal);
    const quiz::ImportResult again = quiz::ReadGift(out.text);
    FUZZ_CHECK(!again.fault && again.skipped.empty());
    FUZZ_CHECK(again.questions.size() == questions.size());
    for (std::size_t n = 0; n < questions.size(); ++n) {
        const auto& a = again.questions[n].stored;
        FUZZ_CHECK(a.question.text == questions[n].question.text);
        const quiz::StoredQuestion& was = questions[n];
        FUZZ_CHECK(a.right == was.right);
        FUZZ_CHECK(a.key.type == was.key.type && a.key.right == was.key.right);
        // All or nothing goes out as equal shares; weights come back as written.
        if (was.key.weights) {
            FUZZ_CHECK(a.key.weights.has_value());
            for (std::size_t k = 0; k < 5; ++k)
                FUZZ_CHECK(std::abs((*a.key.weights)[k] - (*was.key.weights)[k]) < 1e-3);
        }
        for (std::size_t k = 0; k < a.question.answers.size(); ++k) {
            FUZZ_CHECK(a.question.answers[k] == questions[n].question.answers[k]);
            FUZZ_CHECK(a.question.lefts[k] == questions[n].question.lefts[k]);
        }
    }
    return 0;
}
