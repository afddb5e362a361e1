// The answers log and the question analysis: the file read from disk and
// from memory alike; every whole attempt line as the program writes it reads
// back with its user, time, test and answers, whatever the name holds; each
// test's analysis counts every attempt once (or each user's last), and its
// questions' counts are the sums of the answers of the attempts counted; the
// current test file's question texts are those it holds.
//
// The input steers from its end (the provider's integers) and gives text from
// its front: the test file's question texts (or the file itself), the users,
// and the rest as raw lines of the log. A log file with zero bytes after it
// is a seed of raw lines alone.
#include "accounts/scrambled.h"
#include "fuzzsupport.h"
#include "progress/analysis.h"
#include "testing/testfile.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

progress::LocalTime when(FuzzedDataProvider& in) {
    // Within the widths of the stamp: the program's clock gives no other.
    return {in.ConsumeIntegralInRange(0, 9999), in.ConsumeIntegralInRange(0, 99),
            in.ConsumeIntegralInRange(0, 99),   in.ConsumeIntegralInRange(0, 99),
            in.ConsumeIntegralInRange(0, 99),   in.ConsumeIntegralInRange(0, 99)};
}

std::string stamp(const progress::LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

// A user, at times followed by what looks like the fields after it: a time
// and a test (16), an answer (32).
std::string user(FuzzedDataProvider& in) {
    const auto shape = in.ConsumeIntegral<std::uint8_t>();
    std::string u = fuzzsupport::logUser(in, shape);
    if (shape & 16)
        u += " | " + stamp(when(in)) + " | test" + std::to_string(in.ConsumeIntegralInRange(0, 9));
    if (shape & 32)
        u += " | 1:1:1:00000000";
    return u;
}

// A question's form: its section, text and key.
using Form = std::tuple<int, std::uint32_t, int, unsigned>;

struct Attempt {
    std::string user;
    progress::LocalTime when;
    std::string test;
    std::vector<quiz::AnsweredQuestion> asked;
    std::size_t at = 0;        // where its line starts in the log
    std::size_t length = 0;    // without its line end
    bool expectedRead = false; // whole, in the form, of a test 1 to 7
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::filesystem::create_directories(fuzzsupport::workDir() / "data" / "tests");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);

    // The test file as it stands: missing, a small one of questions from the
    // input (a section may lack its question, and the count may not be the
    // number of sections), or raw bytes.
    const int fileTest = in.ConsumeIntegralInRange(1, 7);
    const int fileKind = in.ConsumeIntegralInRange(0, 3);
    std::vector<std::string> texts(1); // by section, 0 unused
    std::vector<bool> hasText(1);
    std::string testFile;
    std::optional<int> total;
    if (fileKind == 1 || fileKind == 2) {
        const int sections = in.ConsumeIntegralInRange(0, 6);
        for (int s = 1; s <= sections; ++s) {
            const bool has = in.ConsumeIntegralInRange(0, 7) != 0;
            std::string text = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 40));
            // The builder takes no byte that scrambles to a line end or a zero.
            for (char& c : text) {
                const auto scrambled = static_cast<char>(static_cast<unsigned char>(c) ^ 0x1B);
                if (scrambled == '\r' || scrambled == '\n' || scrambled == '\0')
                    c = '?';
            }
            if (!has)
                text.clear();
            texts.push_back(text);
            hasText.push_back(has);
            testFile += "[" + std::to_string(s) + "]\r\n";
            if (has)
                testFile +=
                    "q=" + accounts::Scramble(platform::StoredView::fromBytes(text)) + "\r\n";
            testFile += "ap=" + accounts::Scramble(platform::asciiStored("1")) + "\r\n";
        }
        // The count as written, and the sections read for it: none when it
        // is no integer, at most a thousand.
        static const struct {
            const char* text;
            int read;
        } kTotals[] = {{"-1", 0}, {"x", 0}, {"", 0}, {"1001", 1000}, {"+3", 3}, {"0", 0}};
        const auto pick =
            fileKind == 1 ? std::size(kTotals) : in.ConsumeIntegralInRange<std::size_t>(0, 5);
        const bool own = pick == std::size(kTotals);
        testFile += "[inf]\r\nvsego=" +
                    accounts::Scramble(platform::asciiStored(
                        own ? std::to_string(sections) : std::string(kTotals[pick].text))) +
                    "\r\n";
        total = own ? sections : kTotals[pick].read;
    } else if (fileKind == 3) {
        testFile = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 300));
    }

    // The attempts, written as the program writes them, some cut short or
    // torn (run on by the next line), with raw lines among them.
    std::vector<Attempt> attempts(in.ConsumeIntegralInRange(0, 16));
    std::vector<std::string> ends;
    for (Attempt& a : attempts) {
        a.user = user(in);
        const bool validWhen = in.ConsumeIntegralInRange(0, 7) != 0;
        a.when = when(in);
        if (!validWhen)
            a.when.year = in.ConsumeIntegralInRange(10000, 99999);
        const int testNumber = in.ConsumeIntegralInRange(0, 12);
        a.test = "test" + std::to_string(testNumber);
        bool inForm = validWhen && testNumber >= 1 && testNumber <= 7;
        a.asked.resize(in.ConsumeIntegralInRange(0, 10));
        inForm = inForm && !a.asked.empty();
        // An attempt asks each question once.
        std::set<int> sections;
        for (std::size_t n = 0; n < a.asked.size(); ++n) {
            quiz::AnsweredQuestion& q = a.asked[n];
            // In order, shuffled (and at times repeated), large, any.
            const int sectionKind = in.ConsumeIntegralInRange(0, 7);
            q.section = sectionKind < 4    ? static_cast<int>(n) + 1
                        : sectionKind < 6  ? in.ConsumeIntegralInRange(1, 8)
                        : sectionKind == 6 ? in.ConsumeIntegralInRange(0, 999999999)
                                           : in.ConsumeIntegral<int>();
            q.chosen = in.ConsumeIntegralInRange(0, 5);
            q.rightAnswer = in.ConsumeIntegralInRange(0, 5);
            // Several right answers: the sets in their digits' form.
            q.several = in.ConsumeIntegralInRange(0, 3) == 0;
            if (q.several) {
                q.chosen = quiz::AnswerDigits(in.ConsumeIntegralInRange(0u, 31u));
                q.rightAnswer = quiz::AnswerDigits(in.ConsumeIntegralInRange(1u, 31u));
            } else if (in.ConsumeIntegralInRange(0, 7) == 0) {
                // Matching: two to five pairs, any right item chosen for each.
                q.type = quiz::QuestionType::Matching;
                q.pairs = in.ConsumeIntegralInRange(0u, 31u);
                if (std::bitset<5>(q.pairs).count() < 2)
                    q.pairs |= 3u;
                for (std::size_t k = 0; k < 5; ++k)
                    q.matched[k] = (q.pairs >> k) & 1u ? in.ConsumeIntegralInRange(0, 5) : 0;
                q.chosen = 0;
                q.rightAnswer = quiz::AnswerDigits(q.pairs);
            } else if (in.ConsumeIntegralInRange(0, 15) == 0) {
                q.chosen = in.ConsumeIntegralInRange(-1, 12);
                q.rightAnswer = in.ConsumeIntegralInRange(-1, 12);
            }
            const auto s = static_cast<std::size_t>(q.section);
            // The current form of the question, or one the test had before.
            q.text = platform::StoredText::fromBytes(
                q.section >= 0 && s < texts.size() && in.ConsumeBool()
                    ? texts[s]
                    : "before " + std::to_string(in.ConsumeIntegral<std::uint8_t>()));
            inForm = inForm && sections.insert(q.section).second && q.section >= 0 &&
                     q.section <= 999999999 &&
                     (q.several || q.pairs != 0 ||
                      (q.chosen >= 0 && q.chosen <= 5 && q.rightAnswer >= 0 && q.rightAnswer <= 5));
        }
        static const char* const kEnds[] = {"\r\n", "\n", "\r", "\n\r", ""};
        const auto end = in.ConsumeIntegralInRange<std::size_t>(0, std::size(kEnds));
        a.expectedRead = inForm && end < std::size(kEnds) - 1;
        ends.push_back(end < std::size(kEnds) ? kEnds[end] : "");
        if (end == std::size(kEnds))
            a.length = in.ConsumeIntegralInRange<std::size_t>(0, 300);
        else
            a.length = std::string::npos;
    }
    const auto rawAt = in.ConsumeIntegralInRange<std::size_t>(0, attempts.size());
    const std::string raw = in.ConsumeRemainingBytesAsString();

    std::string text;
    for (std::size_t i = 0; i <= attempts.size(); ++i) {
        if (i == rawAt)
            text += raw;
        if (i == attempts.size())
            break;
        Attempt& a = attempts[i];
        std::string line = progress::ComposeAnswersLine(platform::StoredView::fromBytes(a.user),
                                                        a.when, a.test, a.asked)
                               .bytes();
        if (a.length < line.size()) {
            // Cut short, as a line written to the end of a full disk.
            line.resize(a.length);
            ends[i] = "\r\n";
            a.expectedRead = false;
        }
        a.expectedRead =
            a.expectedRead && (text.empty() || text.back() == '\r' || text.back() == '\n');
        a.at = text.size();
        a.length = line.size();
        text += line + ends[i];
    }

    // Read from memory and from the file, alike.
    const std::string logFile = fuzzsupport::file("answers.log");
    fuzzsupport::spit(logFile, text);
    const progress::AnswersLog log = progress::ParseAnswersLog(text);
    {
        const progress::AnswersLog loaded = progress::LoadAnswersLog(logFile);
        FUZZ_CHECK(loaded.text == log.text);
        FUZZ_CHECK(loaded.users == log.users);
        FUZZ_CHECK(loaded.skippedLines == log.skippedLines);
        FUZZ_CHECK(loaded.attempts.size() == log.attempts.size());
        for (std::size_t i = 0; i < log.attempts.size(); ++i) {
            const auto& x = log.attempts[i];
            const auto& y = loaded.attempts[i];
            FUZZ_CHECK(std::tie(x.user, x.test, x.when, x.answersAt, x.answersLength) ==
                       std::tie(y.user, y.test, y.when, y.answersAt, y.answersLength));
        }
    }

    std::size_t lines = 0;
    for (const std::string& line : fuzzsupport::lines(text))
        lines += !line.empty();
    FUZZ_CHECK(log.attempts.size() + log.skippedLines == lines);
    for (const progress::LoggedAttempt& a : log.attempts) {
        FUZZ_CHECK(a.user < log.users.size());
        FUZZ_CHECK(a.test >= 1 && a.test <= progress::kAnalysisTests);
        FUZZ_CHECK(a.answersLength > 0 && a.answersAt + a.answersLength <= text.size());
    }

    // Every whole line in the form reads back as written.
    std::vector<progress::LoggedAnswer> answers;
    for (const Attempt& a : attempts) {
        if (!a.expectedRead)
            continue;
        const auto found = std::find_if(log.attempts.begin(), log.attempts.end(), [&](auto& l) {
            return l.answersAt >= a.at && l.answersAt < a.at + a.length;
        });
        FUZZ_CHECK(found != log.attempts.end());
        FUZZ_CHECK(log.users[found->user].bytes() == a.user);
        FUZZ_CHECK(found->whenText() == stamp(a.when));
        FUZZ_CHECK(found->test == quiz::TestNumber(a.test));
        FUZZ_CHECK(progress::AttemptAnswers(log, *found, answers));
        FUZZ_CHECK(answers.size() == a.asked.size());
        for (std::size_t i = 0; i < answers.size(); ++i) {
            FUZZ_CHECK(answers[i].section == a.asked[i].section);
            const quiz::AnsweredQuestion& q = a.asked[i];
            const bool listed = q.several || q.pairs != 0;
            FUZZ_CHECK(answers[i].chosen == (listed ? 0 : q.chosen));
            FUZZ_CHECK(answers[i].right == (listed ? 0 : q.rightAnswer));
            FUZZ_CHECK(answers[i].pairSet == q.pairs);
            for (std::size_t k = 0; k < 5; ++k)
                FUZZ_CHECK(answers[i].matched[k] == q.matched[k]);
            FUZZ_CHECK(answers[i].chosenSet == (q.several ? quiz::AnswerSet(q.chosen) : 0u));
            FUZZ_CHECK(answers[i].rightSet == (q.several ? quiz::AnswerSet(q.rightAnswer) : 0u));
            FUZZ_CHECK(answers[i].hash == progress::QuestionHash(a.asked[i].text));
        }
    }

    // Each test's analysis against sums over the attempts it counts.
    std::size_t counted = 0;
    for (int test = 1; test <= progress::kAnalysisTests; ++test) {
        std::vector<std::uint32_t> all;
        std::map<std::uint32_t, std::uint32_t> lastOfUser;
        for (std::uint32_t i = 0; i < log.attempts.size(); ++i) {
            if (log.attempts[i].test == test) {
                all.push_back(i);
                lastOfUser[log.attempts[i].user] = i;
            }
        }
        std::vector<std::uint32_t> last;
        for (const auto& [u, i] : lastOfUser)
            last.push_back(i);
        std::sort(last.begin(), last.end());
        counted += all.size();

        for (const auto choice :
             {progress::AttemptChoice::All, progress::AttemptChoice::LastOfEach}) {
            const progress::TestAnalysis a = progress::AnalyseTest(log, test, choice);
            std::vector<std::uint32_t> readable;
            int unreadable = 0;
            // (section, hash, right) -> asked, correct, chosen
            std::map<Form, progress::QuestionStats> sums;
            std::map<Form, int> attemptsAsking;
            std::array<int, 6> marks{};
            double shares = 0;
            for (const std::uint32_t i : choice == progress::AttemptChoice::All ? all : last) {
                if (!progress::AttemptAnswers(log, log.attempts[i], answers)) {
                    ++unreadable;
                    continue;
                }
                readable.push_back(i);
                int right = 0;
                std::map<Form, bool> asking;
                // Answers come in order: the questions after the last one
                // answered (any box ticked), but for the one then on screen,
                // were never shown and count in the mark alone.
                std::size_t shown = 0;
                // Matching: any list chosen in.
                const auto matchedAny = [](const progress::LoggedAnswer& x) {
                    return x.matched != std::array<std::uint8_t, 5>{};
                };
                for (std::size_t k = 0; k < answers.size(); ++k) {
                    if (answers[k].chosen != 0 || answers[k].chosenSet != 0 ||
                        matchedAny(answers[k]))
                        shown = k + 1;
                }
                shown = std::min(shown + 1, answers.size());
                for (std::size_t k = 0; k < answers.size(); ++k) {
                    const progress::LoggedAnswer& x = answers[k];
                    // Several right answers: right when exactly they are
                    // ticked, and each one ticked counts.
                    // Matching: right when every pair is.
                    bool pairsOk = true;
                    for (std::size_t p = 0; p < 5; ++p)
                        pairsOk =
                            pairsOk && (((x.pairSet >> p) & 1u) == 0 || x.matched[p] == p + 1);
                    const bool ok = x.pairSet != 0    ? pairsOk
                                    : x.rightSet != 0 ? x.chosenSet == x.rightSet
                                                      : x.chosen != 0 && x.chosen == x.right;
                    right += ok;
                    if (k >= shown)
                        continue;
                    const Form key{x.section, x.hash, static_cast<int>(x.right),
                                   x.rightSet | static_cast<unsigned>(x.pairSet) << 8};
                    progress::QuestionStats& q = sums[key];
                    ++q.asked;
                    q.correct += ok;
                    for (std::size_t p = 0; p < 5; ++p)
                        q.pairsRight[p] += ((x.pairSet >> p) & 1u) != 0 && x.matched[p] == p + 1;
                    q.chosen[0] += x.pairSet != 0 && !matchedAny(x);
                    if (x.rightSet == 0 && x.pairSet == 0)
                        ++q.chosen[x.chosen];
                    for (std::size_t k = 0; k < 5 && x.rightSet != 0; ++k)
                        q.chosen[k + 1] += (x.chosenSet >> k) & 1u;
                    q.chosen[0] += x.rightSet != 0 && x.chosenSet == 0;
                    asking[key] = true;
                }
                for (const auto& [key, yes] : asking)
                    ++attemptsAsking[key];
                const int asked = static_cast<int>(answers.size());
                FUZZ_CHECK(asked > 0);
                shares += 100.0 * right / asked;
                ++marks[static_cast<std::size_t>(quiz::MarkFor(right, asked))];
            }
            FUZZ_CHECK(a.attemptIndexes == readable);
            FUZZ_CHECK(a.unreadable == unreadable);
            FUZZ_CHECK(a.attempts == static_cast<int>(readable.size()));
            FUZZ_CHECK(a.marks == marks);
            FUZZ_CHECK(std::isfinite(a.meanShare) && a.meanShare >= 0 && a.meanShare <= 100);
            if (a.attempts > 0)
                FUZZ_CHECK(std::fabs(a.meanShare - shares / a.attempts) < 1e-6);
            FUZZ_CHECK(a.questions.size() == sums.size());
            std::map<int, int> versions;
            for (std::size_t r = 0; r < a.questions.size(); ++r) {
                const progress::QuestionStats& q = a.questions[r];
                const Form key{q.section, q.hash, q.right, q.rightSet | q.pairs << 8};
                FUZZ_CHECK(sums.count(key) == 1);
                const progress::QuestionStats& s = sums[key];
                FUZZ_CHECK(q.asked == s.asked && q.correct == s.correct && q.chosen == s.chosen);
                FUZZ_CHECK(q.pairsRight == s.pairsRight);
                // An attempt counts once for each question it asked.
                FUZZ_CHECK(q.asked <= attemptsAsking[key]);
                if (q.pairs != 0) {
                    // Right means every pair right.
                    for (std::size_t k = 0; k < 5; ++k) {
                        if ((q.pairs >> k) & 1u)
                            FUZZ_CHECK(q.correct <= q.pairsRight[k]);
                    }
                } else if (q.rightSet == 0) {
                    FUZZ_CHECK(q.correct ==
                               (q.right >= 1 ? q.chosen[static_cast<std::size_t>(q.right)] : 0));
                } else {
                    FUZZ_CHECK(q.right == 0);
                    for (std::size_t k = 0; k < 5; ++k) {
                        if ((q.rightSet >> k) & 1u)
                            FUZZ_CHECK(q.correct <= q.chosen[k + 1]);
                    }
                }
                FUZZ_CHECK(q.facility() >= 0 && q.facility() <= 100);
                FUZZ_CHECK(q.version == ++versions[q.section]);
                if (r > 0)
                    FUZZ_CHECK(
                        std::make_pair(a.questions[r - 1].section, a.questions[r - 1].version) <
                        std::make_pair(q.section, q.version));
                if (q.discrimination)
                    FUZZ_CHECK(q.asked >= progress::kDiscriminationMinimum &&
                               std::fabs(*q.discrimination) <= 100 + 1e-6);
                const int stronger = q.strongerDistractor();
                FUZZ_CHECK(stronger == 0 ||
                           (stronger != q.right && stronger >= 1 && stronger <= 5 &&
                            ((q.rightSet >> (stronger - 1)) & 1u) == 0));
                progress::QuestionFlags(q);
            }
            for (const progress::QuestionStats& q : a.questions)
                FUZZ_CHECK(q.versions == versions[q.section]);
            progress::AnalysisSummary(a);
        }
    }
    FUZZ_CHECK(counted == log.attempts.size());

    // The question texts of the test file as it stands.
    const std::string testPath =
        fuzzsupport::file("data/tests/test" + std::to_string(fileTest) + ".ini");
    if (fileKind == 0)
        fuzzsupport::remove(testPath);
    else
        fuzzsupport::spit(testPath, testFile);
    const std::vector<platform::StoredText> current = progress::CurrentQuestionTexts(fileTest);
    FUZZ_CHECK(!current.empty() && current.size() <= 1001);
    FUZZ_CHECK(current[0].empty());
    if (fileKind == 0)
        FUZZ_CHECK(current.size() == 1);
    if (total) {
        FUZZ_CHECK(current.size() == static_cast<std::size_t>(*total) + 1);
        for (std::size_t s = 1; s < current.size(); ++s)
            FUZZ_CHECK(current[s].bytes() == (s < texts.size() ? texts[s] : std::string()));
    }
    fuzzsupport::remove(testPath);
    fuzzsupport::remove(logFile);
    return 0;
}
