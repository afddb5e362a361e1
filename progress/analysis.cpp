#include "progress/analysis.h"

#include "accounts/scrambled.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/rtlerror.h"
#include "testing/session.h"
#include "testing/testfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

namespace progress {

namespace {

constexpr std::string_view kSeparator = " | ";

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits up to the stop character; false when there are none, or too many.
bool readNumber(const char*& p, const char* end, char stop, int& value) {
    value = 0;
    const char* from = p;
    while (p < end && *p >= '0' && *p <= '9' && p - from < 9)
        value = value * 10 + (*p++ - '0');
    if (p == from || p >= end || *p != stop)
        return false;
    ++p;
    return true;
}

// "section:chosen:right:hash" items, one space between them.
bool parseAnswers(std::string_view text, std::vector<LoggedAnswer>& into) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        LoggedAnswer a;
        int chosen = 0;
        int right = 0;
        if (!readNumber(p, end, ':', a.section) || !readNumber(p, end, ':', chosen) ||
            !readNumber(p, end, ':', right) || chosen > 5 || right > 5 || end - p < 8)
            return false;
        std::uint32_t hash = 0;
        for (int i = 0; i < 8; ++i) {
            const int v = hexValue(p[i]);
            if (v < 0)
                return false;
            hash = hash << 4 | static_cast<std::uint32_t>(v);
        }
        p += 8;
        if (p < end) {
            if (*p != ' ' || p + 1 == end)
                return false;
            ++p;
        }
        a.chosen = static_cast<std::uint8_t>(chosen);
        a.right = static_cast<std::uint8_t>(right);
        a.hash = hash;
        into.push_back(a);
    }
    return true;
}

// Takes the field after the line's last separator; false when there is none.
bool takeLastField(std::string_view& line, std::string_view& field) {
    const auto at = line.rfind(kSeparator);
    if (at == std::string_view::npos)
        return false;
    field = line.substr(at + kSeparator.size());
    line = line.substr(0, at);
    return true;
}

} // namespace

AnswersLog ParseAnswersLog(std::string_view text) {
    AnswersLog log;
    // About one question in every twenty bytes of a usual line.
    log.answers.reserve(text.size() / 20);
    std::unordered_map<std::string_view, std::uint32_t> users;
    std::size_t from = 0;
    while (from < text.size()) {
        const char* start = text.data() + from;
        const void* nl = std::memchr(start, '\n', text.size() - from);
        const std::size_t end =
            nl == nullptr ? text.size()
                          : static_cast<std::size_t>(static_cast<const char*>(nl) - text.data());
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;

        // An attempt without questions ends in " |" and has nothing to count.
        std::string_view answers;
        std::string_view test;
        std::string_view when;
        const bool split =
            takeLastField(line, answers) && takeLastField(line, test) && takeLastField(line, when);
        const int number = split ? quiz::TestNumber(test) : 0;
        const std::size_t before = log.answers.size();
        if (when.size() != 19 || number < 1 || number > kAnalysisTests || answers.empty() ||
            !parseAnswers(answers, log.answers)) {
            log.answers.resize(before);
            ++log.skippedLines;
            continue;
        }
        LoggedAttempt attempt;
        const auto [it, added] = users.emplace(line, static_cast<std::uint32_t>(log.users.size()));
        if (added)
            log.users.push_back(platform::StoredText::fromBytes(std::string(line)));
        attempt.user = it->second;
        attempt.test = number;
        std::copy(when.begin(), when.end(), attempt.when.begin());
        attempt.first = static_cast<std::uint32_t>(before);
        attempt.count = static_cast<std::uint32_t>(log.answers.size() - before);
        log.attempts.push_back(attempt);
    }
    return log;
}

AnswersLog LoadAnswersLog(const std::string& file) {
    const platform::WholeFile whole(platform::nativeName(file));
    return ParseAnswersLog(whole.text());
}

int QuestionStats::strongerDistractor() const {
    int best = 0;
    for (int a = 1; a <= 5; ++a) {
        if (a != right &&
            chosen[static_cast<std::size_t>(a)] > chosen[static_cast<std::size_t>(right)] &&
            (best == 0 ||
             chosen[static_cast<std::size_t>(a)] > chosen[static_cast<std::size_t>(best)]))
            best = a;
    }
    return best;
}

TestAnalysis AnalyseTest(const AnswersLog& log, int test, AttemptChoice choice) {
    TestAnalysis result;
    if (choice == AttemptChoice::All) {
        for (std::size_t i = 0; i < log.attempts.size(); ++i) {
            if (log.attempts[i].test == test)
                result.attemptIndexes.push_back(static_cast<std::uint32_t>(i));
        }
    } else {
        std::vector<bool> seen(log.users.size(), false);
        for (std::size_t i = log.attempts.size(); i-- > 0;) {
            const LoggedAttempt& a = log.attempts[i];
            if (a.test == test && !seen[a.user]) {
                seen[a.user] = true;
                result.attemptIndexes.push_back(static_cast<std::uint32_t>(i));
            }
        }
        std::reverse(result.attemptIndexes.begin(), result.attemptIndexes.end());
    }

    // The sums of the correlation of x (the question's score) with X (the
    // share right on the rest of the attempt).
    struct Sums {
        double n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
    };
    using Key = std::tuple<int, std::uint32_t, int>; // section, hash, key
    std::map<Key, std::size_t> index;
    std::vector<Sums> sums;
    std::map<int, int> formsOfSection;
    double shares = 0;
    for (const std::uint32_t i : result.attemptIndexes) {
        const LoggedAttempt& attempt = log.attempts[i];
        const LoggedAnswer* answers = log.answers.data() + attempt.first;
        int right = 0;
        for (std::uint32_t k = 0; k < attempt.count; ++k)
            right += answers[k].chosen != 0 && answers[k].chosen == answers[k].right;
        const int asked = static_cast<int>(attempt.count);
        ++result.attempts;
        shares += 100.0 * right / asked;
        ++result.marks[static_cast<std::size_t>(quiz::MarkFor(right, asked))];
        for (std::uint32_t k = 0; k < attempt.count; ++k) {
            const LoggedAnswer& a = answers[k];
            const auto [it, added] = index.emplace(Key{a.section, a.hash, a.right}, sums.size());
            if (added) {
                QuestionStats q;
                q.section = a.section;
                q.hash = a.hash;
                q.right = a.right;
                q.version = ++formsOfSection[a.section];
                result.questions.push_back(q);
                sums.emplace_back();
            }
            QuestionStats& q = result.questions[it->second];
            const int x = a.chosen != 0 && a.chosen == a.right;
            ++q.asked;
            q.correct += x;
            ++q.chosen[a.chosen];
            if (asked > 1) {
                Sums& s = sums[it->second];
                const double y = static_cast<double>(right - x) / (asked - 1);
                s.n += 1;
                s.x += x;
                s.y += y;
                s.xx += x;
                s.yy += y * y;
                s.xy += x * y;
            }
        }
    }
    if (result.attempts > 0)
        result.meanShare = shares / result.attempts;

    for (std::size_t q = 0; q < result.questions.size(); ++q) {
        QuestionStats& stats = result.questions[q];
        stats.versions = formsOfSection[stats.section];
        const Sums& s = sums[q];
        if (stats.asked < kDiscriminationMinimum)
            continue;
        const double cov = s.n * s.xy - s.x * s.y;
        const double vx = s.n * s.xx - s.x * s.x;
        const double vy = s.n * s.yy - s.y * s.y;
        // Scores that never vary say nothing of the question.
        if (vx > 1e-9 && vy > 1e-9)
            stats.discrimination = 100.0 * cov / std::sqrt(vx * vy);
    }
    std::vector<std::size_t> order(result.questions.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& qa = result.questions[a];
        const auto& qb = result.questions[b];
        return std::tie(qa.section, qa.version) < std::tie(qb.section, qb.version);
    });
    std::vector<QuestionStats> sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order)
        sorted.push_back(result.questions[i]);
    result.questions = std::move(sorted);
    return result;
}

std::vector<platform::StoredText> CurrentQuestionTexts(int test) {
    // A test file holds a few dozen questions; more is no test file.
    constexpr int kMostQuestions = 1000;
    std::vector<platform::StoredText> texts(1);
    const std::string file = quiz::TestFileName(quiz::TestName(test));
    try {
        const int total = std::min(quiz::ReadQuestionTotal(file), kMostQuestions);
        for (int s = 1; s <= total; ++s) {
            const accounts::ScrambledSection section(platform::asciiStored(std::to_string(s)),
                                                     file);
            texts.push_back(section.has("q") ? section.read("q") : platform::StoredText());
        }
    } catch (const platform::RtlError&) {
        // A missing or damaged file: the rows show no text.
    }
    return texts;
}

std::string AnswerLetter(int number) {
    return number >= 1 && number <= 5 ? std::string(1, static_cast<char>('A' + number - 1))
                                      : std::string();
}

std::string FormatPercent(double value) {
    const long tenths = std::lround(value * 10.0);
    const long whole = std::labs(tenths) / 10;
    return std::string(tenths < 0 ? "-" : "") + std::to_string(whole) + "," +
           std::to_string(std::labs(tenths) % 10);
}

std::string QuestionFlags(const QuestionStats& q) {
    std::vector<std::string> reasons;
    if (q.asked > 0 && q.facility() < 20.0)
        reasons.emplace_back("слишком трудный или неверный ключ?");
    if (q.asked > 0 && q.facility() > 95.0)
        reasons.emplace_back("слишком лёгкий");
    if (const int other = q.strongerDistractor())
        reasons.push_back("ответ " + AnswerLetter(other) + " выбирают чаще верного");
    if (q.discrimination && *q.discrimination < 0)
        reasons.emplace_back("отрицательное различение");
    std::string text;
    for (const auto& r : reasons)
        text += (text.empty() ? "" : "; ") + r;
    return text;
}

std::string AnalysisSummary(const TestAnalysis& a) {
    std::string text = "Попыток: " + std::to_string(a.attempts);
    if (a.attempts == 0)
        return text;
    text += "; верных ответов в среднем: " + FormatPercent(a.meanShare) + "%; оценки: ";
    for (int m = 5; m >= 1; --m) {
        text += std::to_string(m) + " — " + std::to_string(a.marks[static_cast<std::size_t>(m)]);
        if (m > 1)
            text += ", ";
    }
    return text;
}

} // namespace progress
