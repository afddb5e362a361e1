#include "progress/analysis.h"

#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "progress/csv.h"
#include "testing/session.h"
#include "testing/testfile.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>
#include <unordered_map>

namespace progress {

namespace {

constexpr std::string_view kSeparator = " | ";

// Hex digits' values, -1 for any other byte.
struct HexTable {
    signed char value[256];
    constexpr HexTable() : value() {
        for (int c = 0; c < 256; ++c)
            value[c] = -1;
        for (int c = 0; c < 10; ++c)
            value['0' + c] = static_cast<signed char>(c);
        for (int c = 0; c < 6; ++c) {
            value['a' + c] = static_cast<signed char>(10 + c);
            value['A' + c] = static_cast<signed char>(10 + c);
        }
    }
};
constexpr HexTable kHex;

int hexValue(char c) {
    return kHex.value[static_cast<unsigned char>(c)];
}

// "section:chosen:right:hash" items, one space between them: the section
// of up to nine digits, the answers one digit each (several right answers:
// the letters ticked, or "0" for none, and the right letters), the hash
// eight hex digits.
// One answer field up to its ':': a digit 0 to 5, or letters "A" to "E" in
// order as a set.
bool parseField(const char*& p, const char* end, std::uint8_t& digit, std::uint8_t& set,
                bool& letters) {
    const char* start = p;
    while (p < end && *p != ':')
        ++p;
    if (p == end || p == start)
        return false;
    const std::string_view field(start, static_cast<std::size_t>(p - start));
    letters = field[0] >= 'A' && field[0] <= 'E';
    if (!letters) {
        if (field.size() != 1 || field[0] < '0' || field[0] > '5')
            return false;
        digit = static_cast<std::uint8_t>(field[0] - '0');
    } else {
        int last = -1;
        for (const char c : field) {
            const int k = c - 'A';
            if (k <= last || k > 4)
                return false;
            set = static_cast<std::uint8_t>(set | 1u << k);
            last = k;
        }
    }
    ++p;
    return true;
}

// A typed answer's fields after the "T": its escaped text up to ':', then
// "1" or "0" and ':'.
bool parseTyped(const char*& p, const char* end, LoggedAnswer& a) {
    const char* start = ++p;
    while (p < end && *p != ':')
        ++p;
    if (end - p < 3 || (p[1] != '0' && p[1] != '1') || p[2] != ':')
        return false;
    a.typed = true;
    a.typedText = std::string_view(start, static_cast<std::size_t>(p - start));
    a.typedRight = p[1] == '1';
    p += 3;
    return true;
}

// The fields "M310:M123:" of a matching question: the right item chosen
// for each pair in order, then the pairs, 2 to 5 of them.
bool parseMatching(const char*& p, const char* end, LoggedAnswer& a) {
    const auto field = [&](std::string_view& out) {
        const char* start = p;
        while (p < end && *p != ':')
            ++p;
        if (p == end || p - start < 3 || *start != 'M')
            return false;
        out = std::string_view(start + 1, static_cast<std::size_t>(p - start - 1));
        ++p;
        return true;
    };
    std::string_view chosen;
    std::string_view pairs;
    if (!field(chosen) || !field(pairs) || chosen.size() != pairs.size() || pairs.size() > 5)
        return false;
    int last = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const int pair = pairs[i] - '0';
        const int item = chosen[i] - '0';
        if (pair <= last || pair > 5 || item < 0 || item > 5)
            return false;
        a.pairSet = static_cast<std::uint8_t>(a.pairSet | 1u << (pair - 1));
        a.matched[static_cast<std::size_t>(pair - 1)] = static_cast<std::uint8_t>(item);
        last = pair;
    }
    return true;
}

bool parseAnswers(std::string_view text, std::vector<LoggedAnswer>& into) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        LoggedAnswer a;
        const char* digits = p;
        unsigned d = 0;
        while (p < end && (d = static_cast<unsigned>(*p - '0')) < 10 && p - digits < 9) {
            a.section = a.section * 10 + static_cast<int>(d);
            ++p;
        }
        if (p == digits || p == end || *p != ':')
            return false;
        ++p;
        if (p < end && *p == 'T') {
            if (!parseTyped(p, end, a))
                return false;
        } else if (p < end && *p == 'M') {
            if (!parseMatching(p, end, a))
                return false;
        } else {
            bool chosenLetters = false;
            bool rightLetters = false;
            if (!parseField(p, end, a.chosen, a.chosenSet, chosenLetters) ||
                !parseField(p, end, a.right, a.rightSet, rightLetters))
                return false;
            // Only a set's "none" may be a digit beside letters.
            if (chosenLetters != rightLetters && (chosenLetters || a.chosen != 0))
                return false;
        }
        if (end - p < 8)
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
        a.hash = hash;
        into.push_back(a);
    }
    return true;
}

} // namespace

namespace {

// Of a matching question: whether any list was chosen in, and how many
// pairs were matched right.
bool anyMatched(const LoggedAnswer& a) {
    return std::any_of(a.matched.begin(), a.matched.end(), [](std::uint8_t m) { return m != 0; });
}

int pairsRight(const LoggedAnswer& a) {
    int right = 0;
    for (std::size_t k = 0; k < a.matched.size(); ++k)
        right += (a.pairSet >> k & 1u) != 0 && a.matched[k] == k + 1 ? 1 : 0;
    return right;
}

} // namespace

bool LoggedRight(const LoggedAnswer& a) {
    if (a.typed)
        return a.typedRight;
    if (a.pairSet != 0)
        return pairsRight(a) == static_cast<int>(std::bitset<5>(a.pairSet).count());
    if (a.rightSet != 0)
        return a.chosenSet == a.rightSet;
    return a.chosen != 0 && a.chosen == a.right;
}

namespace {

// Whether a section stands twice in an attempt, which asks each question once:
// counted twice, it would weigh double in every figure of the question.
bool repeatsSection(const std::vector<LoggedAnswer>& answers) {
    // Tests hold fewer sections than this; larger numbers are sorted.
    constexpr int kFewSections = 1024;
    std::bitset<kFewSections> seen;
    std::vector<int> large;
    for (const LoggedAnswer& a : answers) {
        if (a.section >= kFewSections) {
            large.push_back(a.section);
        } else if (seen[static_cast<std::size_t>(a.section)]) {
            return true;
        } else {
            seen[static_cast<std::size_t>(a.section)] = true;
        }
    }
    std::sort(large.begin(), large.end());
    return std::adjacent_find(large.begin(), large.end()) != large.end();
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

// The fields of a line: user (left in line), when, test, answers. Most
// names hold no "|": the separators are then the line's only three bars,
// found by a byte search rather than a parse of the long list of answers;
// otherwise from the end.
bool splitLine(std::string_view& line, std::string_view& answers, std::string_view& test,
               std::string_view& when) {
    const char* begin = line.data();
    const char* end = begin + line.size();
    // A fourth bar tells of a name that holds the fields' form itself.
    const char* bars[4] = {}; // the ones not found stay null
    const char* from = begin;
    for (auto& bar : bars) {
        const void* at =
            from < end ? std::memchr(from, '|', static_cast<std::size_t>(end - from)) : nullptr;
        bar = static_cast<const char*>(at);
        if (bar == nullptr)
            break;
        from = bar + 1;
    }
    if (bars[2] != nullptr && bars[3] == nullptr && bars[0] > begin && bars[0][-1] == ' ' &&
        bars[1][-1] == ' ' && bars[2][-1] == ' ' && bars[1] - bars[0] == 2 + 19 + 1 &&
        bars[0][1] == ' ' && bars[1][1] == ' ' && (bars[2] + 1 == end || bars[2][1] == ' ')) {
        const auto at = [&](const char* p) { return static_cast<std::size_t>(p - begin); };
        when = line.substr(at(bars[0]) + 2, 19);
        test = line.substr(at(bars[1]) + 2, at(bars[2]) - at(bars[1]) - 3);
        answers = bars[2] + 1 == end ? std::string_view() : line.substr(at(bars[2]) + 2);
        // Otherwise a name with bars looked like the fields: from the end then.
        if (when[4] == '-' && when[13] == ':' && quiz::TestNumber(test) > 0) {
            line = line.substr(0, at(bars[0]) - 1);
            return true;
        }
    }
    if (line.size() >= 2 && line.substr(line.size() - 2) == " |")
        line.remove_suffix(2);
    else if (!takeLastField(line, answers))
        return false;
    return takeLastField(line, test) && takeLastField(line, when);
}

} // namespace

namespace {

void parseLines(AnswersLog& log) {
    const std::string_view text = log.text;
    std::unordered_map<std::string_view, std::uint32_t> users;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = platform::lineEnd(text, from);
        std::string_view line = text.substr(from, end - from);
        from = platform::nextLine(text, end);
        if (line.empty())
            continue;

        // An attempt without questions ends in " |" and has nothing to count.
        std::string_view answers;
        std::string_view test;
        std::string_view when;
        const bool split = splitLine(line, answers, test, when);
        const int number = split ? quiz::TestNumber(test) : 0;
        if (when.size() != 19 || number < 1 || number > kAnalysisTests || answers.empty()) {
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
        attempt.answersAt = static_cast<std::size_t>(answers.data() - text.data());
        attempt.answersLength = answers.size();
        log.attempts.push_back(attempt);
    }
}

// The attempts of a name made before its present registration are an earlier
// account's, removed since: they get a user of their own, so that a user's
// last attempt is never one of the account before.
void separateEarlierAccounts(AnswersLog& log, std::string_view usersFile) {
    if (log.users.empty() || usersFile.empty())
        return;
    std::vector<std::optional<std::int64_t>> registered;
    const platform::ProfileScan scan(
        usersFile, {accounts::kRegistrationKey},
        [&](std::size_t, std::string_view, const platform::ProfileScan::Values& values) {
            registered.push_back(values[0]
                                     ? accounts::RegistrationTime(accounts::Unscramble(*values[0]))
                                     : std::nullopt);
        });
    std::vector<std::string> since(log.users.size());
    for (std::size_t u = 0; u < log.users.size(); ++u) {
        const std::size_t i = scan.find(log.users[u].bytes());
        if (i != platform::ProfileScan::npos && registered[i])
            since[u] = IsoDateTime(LocalTimeOf(*registered[i]));
    }
    std::vector<std::uint32_t> earlier(log.users.size(), 0);
    for (LoggedAttempt& a : log.attempts) {
        if (since[a.user].empty() || !(a.whenText() < since[a.user]))
            continue;
        if (earlier[a.user] == 0) {
            earlier[a.user] = static_cast<std::uint32_t>(log.users.size());
            log.users.push_back(log.users[a.user]);
        }
        a.user = earlier[a.user];
    }
}

} // namespace

AnswersLog ParseAnswersLog(std::string text, std::string_view usersFile) {
    auto owned = std::make_shared<const std::string>(std::move(text));
    AnswersLog log;
    log.text = *owned;
    log.owner = std::move(owned);
    parseLines(log);
    separateEarlierAccounts(log, usersFile);
    return log;
}

AnswersLog LoadAnswersLog(const std::string& file) {
    auto whole = std::make_shared<const platform::WholeFile>(platform::nativeName(file));
    AnswersLog log;
    log.text = whole->text();
    log.owner = std::move(whole);
    parseLines(log);
    const platform::WholeFile users(platform::profilePath(accounts::kUsersFile));
    separateEarlierAccounts(log, users.text());
    return log;
}

bool AttemptAnswers(const AnswersLog& log, const LoggedAttempt& attempt,
                    std::vector<LoggedAnswer>& into) {
    into.clear();
    if (parseAnswers(log.text.substr(attempt.answersAt, attempt.answersLength), into) &&
        !repeatsSection(into))
        return true;
    into.clear();
    return false;
}

// The letter of one choice, or those of a set of several right answers.
std::string lettersOf(int number, unsigned set) {
    return set == 0 ? AnswerLetter(number) : AnswerLetters(set);
}

std::string MatchedText(const LoggedAnswer& a, bool right) {
    std::string text;
    for (std::size_t k = 0; k < a.matched.size(); ++k) {
        if ((a.pairSet >> k & 1u) == 0)
            continue;
        const int item = right ? static_cast<int>(k) + 1 : a.matched[k];
        text += (text.empty() ? "" : " ") + AnswerLetter(static_cast<int>(k) + 1) + "→" +
                (item == 0 ? std::string("—") : AnswerLetter(item));
    }
    return text;
}

namespace {

// The answer given or the right one as the answers' table tells it: the
// letters, the text typed, or the pairs.
std::string answerText(const LoggedAnswer& a, bool right) {
    if (a.pairSet != 0)
        return MatchedText(a, right);
    if (a.typed && !right) {
        const auto typed = UnescapedAnswer(a.typedText);
        return typed ? platform::codec::decode(*typed) : std::string(a.typedText);
    }
    return right ? lettersOf(a.right, a.rightSet) : lettersOf(a.chosen, a.chosenSet);
}

} // namespace

std::size_t QuestionsReached(const std::vector<LoggedAnswer>& answers) {
    std::size_t reached = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // Several right answers: any box ticked.
        if (answers[i].chosen != 0 || answers[i].chosenSet != 0 || !answers[i].typedText.empty() ||
            (answers[i].pairSet != 0 && anyMatched(answers[i])))
            reached = i + 1;
    }
    // The one on the screen when the attempt ended, if any was left.
    return std::min(reached + 1, answers.size());
}

int QuestionStats::strongerDistractor() const {
    if (pairs != 0)
        return 0; // a wrong right item is no answer of its own
    const auto isRight = [&](int a) {
        return rightSet != 0 ? ((rightSet >> (a - 1)) & 1u) != 0 : a == right;
    };
    int least =
        rightSet != 0 ? std::numeric_limits<int>::max() : chosen[static_cast<std::size_t>(right)];
    for (int a = 1; a <= 5; ++a) {
        if (rightSet != 0 && isRight(a))
            least = std::min(least, chosen[static_cast<std::size_t>(a)]);
    }
    int best = 0;
    for (int a = 1; a <= 5; ++a) {
        if (!isRight(a) && chosen[static_cast<std::size_t>(a)] > least &&
            (best == 0 ||
             chosen[static_cast<std::size_t>(a)] > chosen[static_cast<std::size_t>(best)]))
            best = a;
    }
    return best;
}

namespace {

// The attempts of the test that the choice counts, in file order.
std::vector<std::uint32_t> chosenAttempts(const AnswersLog& log, int test, AttemptChoice choice) {
    std::vector<std::uint32_t> chosen;
    if (choice == AttemptChoice::All) {
        for (std::size_t i = 0; i < log.attempts.size(); ++i) {
            if (log.attempts[i].test == test)
                chosen.push_back(static_cast<std::uint32_t>(i));
        }
        return chosen;
    }
    std::vector<bool> seen(log.users.size(), false);
    for (std::size_t i = log.attempts.size(); i-- > 0;) {
        const LoggedAttempt& a = log.attempts[i];
        if (a.test == test && !seen[a.user]) {
            seen[a.user] = true;
            chosen.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::reverse(chosen.begin(), chosen.end());
    return chosen;
}

bool answeredRight(const LoggedAnswer& a) {
    return LoggedRight(a);
}

// The questions' figures gathered attempt by attempt: a row per form of a
// section, found through hash maps, so that a section met in many forms (a
// bank drawn from, a test rebuilt often) costs no more per answer than one.
class QuestionTally {
public:
    explicit QuestionTally(std::vector<QuestionStats>& rows) : rows_(rows) {}

    // The answers of one attempt that it put before the student; right and
    // asked are the attempt's own, every question counted.
    void count(const std::vector<LoggedAnswer>& answers, int right, int asked) {
        for (const LoggedAnswer& a : answers) {
            const std::size_t row = rowOf(a);
            QuestionStats& q = rows_[row];
            const int x = answeredRight(a);
            ++q.asked;
            q.correct += x;
            if (a.typed) {
                q.typed = true;
                if (a.typedText.empty())
                    ++q.chosen[0];
                else if (!a.typedRight)
                    countWrong(row, a.typedText);
            } else if (a.pairSet != 0) {
                for (std::size_t k = 0; k < q.pairsRight.size(); ++k)
                    q.pairsRight[k] += (a.pairSet >> k & 1u) != 0 && a.matched[k] == k + 1;
                q.chosen[0] += anyMatched(a) ? 0 : 1;
            } else if (a.rightSet == 0) {
                ++q.chosen[a.chosen];
            } else {
                // Each answer ticked counts; none ticked counts as no answer.
                for (std::size_t k = 0; k < 5; ++k)
                    q.chosen[k + 1] += (a.chosenSet >> k) & 1u;
                q.chosen[0] += a.chosenSet == 0 ? 1 : 0;
            }
            if (asked > 1)
                sums_[row].add(x, static_cast<double>(right - x) / (asked - 1));
        }
    }

    // The figures told once every attempt is counted: the section's number of
    // forms and the discrimination.
    void finish() {
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            QuestionStats& q = rows_[row];
            q.versions = sections_[q.section].forms;
            if (q.asked >= kDiscriminationMinimum)
                q.discrimination = sums_[row].correlation();
            if (row < wrong_.size())
                q.wrongTyped = mostOften(wrong_[row]);
        }
    }

private:
    // The sums of the correlation of x (the question's score) with y (the
    // share right on the rest of the attempt).
    struct Sums {
        double n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;

        void add(int score, double rest) {
            n += 1;
            x += score;
            y += rest;
            xx += score;
            yy += rest * rest;
            xy += score * rest;
        }
        std::optional<double> correlation() const {
            const double cov = n * xy - x * y;
            const double vx = n * xx - x * x;
            const double vy = n * yy - y * y;
            // Scores that never vary say nothing of the question.
            if (vx > 1e-9 && vy > 1e-9)
                return 100.0 * cov / std::sqrt(vx * vy);
            return std::nullopt;
        }
    };

    // A section's forms: most sections have one, found at once; the others
    // by their text's hash and their key, both whole in the map's key.
    struct Section {
        std::size_t firstRow = 0;
        int forms = 0;
        std::unordered_map<std::uint64_t, std::size_t> otherRows;
    };

    std::size_t rowOf(const LoggedAnswer& a) {
        Section& section = sections_[a.section];
        if (section.forms > 0) {
            const QuestionStats& first = rows_[section.firstRow];
            if (first.hash == a.hash && first.right == a.right && first.rightSet == a.rightSet &&
                first.pairs == a.pairSet)
                return section.firstRow;
        }
        // One choice keeps 1 to 5 in the low bits, several right answers
        // their set above them.
        // Matching, its pairs above those.
        const std::uint64_t form = static_cast<std::uint64_t>(a.hash) << 24 |
                                   static_cast<std::uint64_t>(a.pairSet) << 16 |
                                   static_cast<std::uint64_t>(a.rightSet) << 8 | a.right;
        if (section.forms > 1) {
            const auto it = section.otherRows.find(form);
            if (it != section.otherRows.end())
                return it->second;
        }
        const std::size_t row = rows_.size();
        if (section.forms == 0)
            section.firstRow = row;
        else
            section.otherRows.emplace(form, row);
        QuestionStats q;
        q.section = a.section;
        q.hash = a.hash;
        q.right = a.right;
        q.rightSet = a.rightSet;
        q.pairs = a.pairSet;
        q.version = ++section.forms;
        rows_.push_back(q);
        sums_.emplace_back();
        return row;
    }

    // A wrong typed answer: as first typed, how often, and when first met.
    struct Wrong {
        platform::StoredText first;
        int count = 0;
        std::size_t order = 0;
    };
    using Wrongs = std::unordered_map<std::string, Wrong>;

    void countWrong(std::size_t row, std::string_view logged) {
        const auto typed = UnescapedAnswer(logged);
        if (!typed)
            return;
        if (wrong_.size() <= row)
            wrong_.resize(row + 1);
        // The same number however written, else the same text as compared.
        const auto number = quiz::TypedNumber(typed->bytes());
        char key[40];
        if (number)
            std::snprintf(key, sizeof key, "%.15g", *number);
        Wrong& w = wrong_[row][number ? "#" + std::string(key) : quiz::TypedForm(*typed)];
        if (w.count++ == 0) {
            w.first = *typed;
            w.order = wrong_[row].size();
        }
    }

    static std::vector<std::pair<platform::StoredText, int>> mostOften(const Wrongs& wrongs) {
        std::vector<const Wrong*> sorted;
        for (const auto& [form, w] : wrongs)
            sorted.push_back(&w);
        std::sort(sorted.begin(), sorted.end(), [](const Wrong* a, const Wrong* b) {
            return std::tie(b->count, a->order) < std::tie(a->count, b->order);
        });
        std::vector<std::pair<platform::StoredText, int>> shown;
        for (std::size_t i = 0; i < sorted.size() && i < kWrongTypedShown; ++i)
            shown.emplace_back(sorted[i]->first, sorted[i]->count);
        return shown;
    }

    std::vector<QuestionStats>& rows_;
    std::vector<Sums> sums_;
    std::vector<Wrongs> wrong_; // by row, as far as rows have any
    std::unordered_map<int, Section> sections_;
};

} // namespace

TestAnalysis AnalyseTest(const AnswersLog& log, int test, AttemptChoice choice) {
    TestAnalysis result;
    QuestionTally tally(result.questions);
    double shares = 0;
    std::vector<LoggedAnswer> answers;
    for (const std::uint32_t i : chosenAttempts(log, test, choice)) {
        if (!AttemptAnswers(log, log.attempts[i], answers)) {
            ++result.unreadable;
            continue;
        }
        result.attemptIndexes.push_back(i);
        const int right =
            static_cast<int>(std::count_if(answers.begin(), answers.end(), answeredRight));
        const int asked = static_cast<int>(answers.size());
        ++result.attempts;
        shares += 100.0 * right / asked;
        ++result.marks[static_cast<std::size_t>(quiz::MarkFor(right, asked))];
        // The questions never put before the student are no one's to judge;
        // the attempt's share still counts them, as its mark did.
        answers.resize(QuestionsReached(answers));
        tally.count(answers, right, asked);
    }
    if (result.attempts > 0)
        result.meanShare = shares / result.attempts;
    tally.finish();
    // By section, then by form; no two rows share both.
    std::sort(result.questions.begin(), result.questions.end(),
              [](const QuestionStats& a, const QuestionStats& b) {
                  return std::tie(a.section, a.version) < std::tie(b.section, b.version);
              });
    return result;
}

CsvRows AnswersCsvRows(const AnswersLog& log, const std::vector<std::uint32_t>& attemptIndexes) {
    CsvRows rows{{"Пользователь", "Дата и время", "Тест", "№ по порядку", "№ вопроса",
                  "Код вопроса", "Ответ", "Верный ответ", "Верно"}};
    std::vector<LoggedAnswer> answers;
    for (const std::uint32_t i : attemptIndexes) {
        const LoggedAttempt& attempt = log.attempts[i];
        const std::string user = platform::codec::decode(log.users[attempt.user]);
        AttemptAnswers(log, attempt, answers);
        const std::size_t reached = QuestionsReached(answers);
        for (std::size_t k = 0; k < answers.size(); ++k) {
            const LoggedAnswer& a = answers[k];
            char code[9];
            std::snprintf(code, sizeof code, "%08x", static_cast<unsigned>(a.hash));
            // One never reached was not left unanswered either.
            const bool shown = k < reached;
            rows.push_back({user, std::string(attempt.whenText()),
                            "test" + std::to_string(attempt.test), std::to_string(k + 1),
                            std::to_string(a.section), code,
                            shown ? answerText(a, false) : std::string(kNotReached),
                            answerText(a, true), shown ? (answeredRight(a) ? "1" : "0") : ""});
        }
    }
    return rows;
}

std::vector<platform::StoredText> CurrentQuestionTexts(int test) {
    return quiz::ReadQuestionTexts(quiz::TestFileName(quiz::TestName(test)));
}

std::string AnswerLetter(int number) {
    return number >= 1 && number <= 5 ? std::string(1, static_cast<char>('A' + number - 1))
                                      : std::string();
}

std::string AnswerLetters(unsigned set) {
    std::string letters;
    for (int k = 0; k < 5; ++k) {
        if ((set >> k) & 1u)
            letters += static_cast<char>('A' + k);
    }
    return letters;
}

std::string FormatPercent(double value) {
    const long tenths = std::lround(value * 10.0);
    const long whole = std::labs(tenths) / 10;
    return std::string(tenths < 0 ? "-" : "") + std::to_string(whole) + "," +
           std::to_string(std::labs(tenths) % 10);
}

std::string QuestionFlags(const QuestionStats& q) {
    std::vector<std::string> reasons;
    if (q.asked < kFlagMinimum)
        return {};
    if (q.facility() < 20.0)
        reasons.emplace_back("слишком трудный или неверный ключ?");
    if (q.facility() > 95.0)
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

namespace {

// "в 1 попытке", "в 3 попытках".
std::string inAttempts(int n) {
    return "в " + std::to_string(n) + (n % 10 == 1 && n % 100 != 11 ? " попытке" : " попытках");
}

} // namespace

std::string WrongTypedNote(const QuestionStats& q) {
    std::string text;
    for (const auto& [typed, count] : q.wrongTyped)
        text += (text.empty() ? "Частые неверные ответы: «" : ", «") +
                platform::codec::decode(typed) + "» — " + std::to_string(count);
    return text;
}

std::string FlagsNote(const QuestionStats& q) {
    if (q.asked >= kFlagMinimum)
        return {};
    return "Вопрос задан " + inAttempts(q.asked) + "; замечания — когда он задан не менее чем " +
           inAttempts(kFlagMinimum);
}

std::string DiscriminationNote(const QuestionStats& q) {
    if (q.asked >= kDiscriminationMinimum)
        return {};
    return "Вопрос задан " + inAttempts(q.asked) + "; различение — когда он задан не менее чем " +
           inAttempts(kDiscriminationMinimum);
}

std::string PairNote(const QuestionStats& q, int pair) {
    if (pair < 1 || pair > 5 || (q.pairs >> (pair - 1) & 1u) == 0)
        return {};
    const int right = q.pairsRight[static_cast<std::size_t>(pair - 1)];
    return "Пара " + AnswerLetter(pair) + " сопоставлена верно " + inAttempts(right) + " из " +
           std::to_string(q.asked);
}

std::string AskedNote(const QuestionStats& q) {
    std::string text = "Вопрос задан " + inAttempts(q.asked);
    if (q.chosen[0] > 0)
        text += "; без ответа — " + std::to_string(q.chosen[0]);
    return text;
}

std::string AskedColumnNote() {
    return "В скольких попытках вопрос был показан, оставленные без ответа включая; вопросы, до "
           "которых попытка не дошла, не считаются";
}

std::string FlagsColumnNote() {
    return "Замечания даются вопросу, заданному не менее чем " + inAttempts(kFlagMinimum);
}

std::string DiscriminationColumnNote() {
    return "Различение: насколько верный ответ на вопрос идёт вместе с успехом в остальной "
           "попытке (от −100 до 100); показывается для вопроса, заданного не менее чем " +
           inAttempts(kDiscriminationMinimum);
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
