/*
 * Keeps each running graded attempt as a small text file of key=value lines in the shared attempts
 * folder, one file per student, named by the hex of the case-folded user name. ComposeKeptAttempt
 * and ParseKeptAttempt turn a KeptAttempt into those lines and back, writing names and typed texts
 * as lower-case hex, and accept a text only when it opens with "attempt=1" and closes with
 * "end=1". KeepAttempt, KeepAnswer, TakeOverAttempt and CloseKeptAttempt each go through
 * LockedAttempt, which makes the folder, takes the file's lock, reads the current state, then
 * writes or removes it while the lock is held. The holder field decides which copy of the program
 * may still add answers.
 */
#include "testing/keptattempt.h"

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>

namespace fs = std::filesystem;

namespace quiz {

namespace {

// Only files ending in this are read back by LoadKeptAttempts.
constexpr std::string_view kFileEnd = ".txt";
// Shared by hex() and NewAttemptHolder, so both write only lower-case digits.
constexpr char kHexDigits[] = "0123456789abcdef";

// Two digits per byte, high half first: byte 0xA7 gives "a7"; an empty input gives an empty text.
std::string hex(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
    }
    return out;
}

// Only the lower case that hex() writes.
int hexValue(char c) {
    // Upper-case letters are refused so each byte has one spelling; unhex treats any negative
    // result as a bad digit.
    return c >= 'A' && c <= 'F' ? -1 : platform::HexDigitValue(c);
}

// An odd length is refused; each pair reads high then low, so "4f" gives 4*16+15 = 79. An empty
// text gives an empty string, which callers reject where a value is required.
std::optional<std::string> unhex(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

// from_chars must use up the whole text: "12x" stops at 'x' and is refused, and a value out of T's
// range sets an error and is refused too. The empty text is checked apart.
template <typename T> std::optional<T> number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Comma-separated whole numbers; an empty text is an empty list.
std::optional<std::vector<int>> numbers(std::string_view text) {
    // "3,1,2" gives {3,1,2}. A trailing comma is accepted ("3," gives {3}, since the rest is then
    // empty), but a leading or doubled comma puts an empty item to number() and refuses the list.
    std::vector<int> out;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto value = number<int>(text.substr(0, comma));
        if (!value)
            return std::nullopt;
        out.push_back(*value);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return out;
}

// The inverse of numbers(): an empty vector gives an empty text.
std::string joined(const std::vector<int>& values) {
    std::string out;
    for (const int v : values) {
        if (!out.empty())
            out += ',';
        out += std::to_string(v);
    }
    return out;
}

// An answer given as its item of the "answers" line: a choice as its number,
// a typed text as "t" and its bytes in hex, a matching as "m" and the five
// places chosen.
std::string givenItem(const GivenAnswer& given) {
    // The typed text is tested first, so it wins over anything in matched. A matching counts only
    // if some place is non-zero: {2,0,1,0,0} gives "m20100"; an all-zero matching falls through to
    // the chosen number, where no choice writes "0".
    if (!given.typed.empty())
        return "t" + hex(given.typed.bytes());
    if (std::any_of(given.matched.begin(), given.matched.end(), [](int p) { return p != 0; })) {
        std::string item = "m";
        for (const int place : given.matched)
            item += static_cast<char>('0' + place);
        return item;
    }
    return std::to_string(given.chosen);
}

// Reverses givenItem. An empty typed text is refused, as givenItem writes "t" only for a non-empty
// one. A matching item must be exactly "m" plus five digits 0 to 5. Otherwise the whole item must
// be a number, and a non-zero one is accepted only when AnswerSet gives it a non-zero set.
std::optional<GivenAnswer> givenOf(std::string_view item) {
    if (!item.empty() && item[0] == 't') {
        const auto bytes = unhex(item.substr(1));
        if (!bytes || bytes->empty())
            return std::nullopt;
        return GivenAnswer::Typed(platform::StoredText::fromBytes(*bytes));
    }
    if (!item.empty() && item[0] == 'm') {
        std::array<int, 5> places{};
        if (item.size() != 6)
            return std::nullopt;
        for (std::size_t k = 0; k < places.size(); ++k) {
            if (item[k + 1] < '0' || item[k + 1] > '5')
                return std::nullopt;
            places[k] = item[k + 1] - '0';
        }
        return GivenAnswer::Matched(places);
    }
    const auto chosen = number<int>(item);
    if (!chosen || (*chosen != 0 && AnswerSet(*chosen) == 0))
        return std::nullopt;
    return GivenAnswer(*chosen);
}

// No item can hold a comma (hex digits, place digits, decimal numbers), so answersOf can split at
// every comma.
std::string joinedAnswers(const std::vector<GivenAnswer>& answers) {
    std::string out;
    for (const auto& given : answers) {
        if (!out.empty())
            out += ',';
        out += givenItem(given);
    }
    return out;
}

// One bad item refuses the whole line, so a damaged file reads as no open attempt.
std::optional<std::vector<GivenAnswer>> answersOf(std::string_view text) {
    std::vector<GivenAnswer> out;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto given = givenOf(text.substr(0, comma));
        if (!given)
            return std::nullopt;
        out.push_back(*given);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return out;
}

std::string attemptsFolder() {
    return platform::nativeName(kAttemptsFolder);
}

// The folder is made by the first copy that keeps an attempt there.
std::string madeAttemptsFolder() {
    const std::string folder = attemptsFolder();
    platform::makeSharedFolder(folder);
    return folder;
}

// A missing file and one that does not parse both give nothing.
std::optional<KeptAttempt> readKept(const std::string& path) {
    const platform::WholeFile file(path);
    if (!file.exists())
        return std::nullopt;
    return ParseKeptAttempt(file.text());
}

// The whole text is replaced in one call; with FileErrors::RunTime a failed write is raised rather
// than ignored.
void writeKept(const std::string& path, const KeptAttempt& attempt) {
    platform::replaceFile(path, ComposeKeptAttempt(attempt), platform::FileErrors::RunTime);
}

// The attempt's file under its lock, for one change.
class LockedAttempt {
public:
    // The order matters: the folder must exist before the lock is taken in it, and the file is
    // read only once the lock is held, so the state read cannot be changed by another copy until
    // this object is destroyed. A lock error is thrown before anything is read.
    explicit LockedAttempt(platform::StoredView user) : path_(KeptAttemptPath(user)) {
        madeAttemptsFolder();
        lock_.emplace(path_);
        if (lock_->error())
            platform::throwIoError(lock_->error());
        attempt_ = readKept(path_);
    }
    std::optional<KeptAttempt>& attempt() { return attempt_; }
    // Needs attempt_ to hold a value; every caller checks it or assigns it first.
    void write() { writeKept(path_, *attempt_); }
    // A file already gone is no error (remove returns false with no error code). An error code
    // carrying no value is reported as EIO.
    void remove() {
        std::error_code ec;
        if (!fs::remove(platform::fsPath(path_), ec) && ec)
            platform::throwIoError(ec.value() ? ec.value() : EIO);
    }

private:
    std::string path_;
    // Optional so the lock can be made after the folder; it is released when the object is
    // destroyed, after any write or removal.
    std::optional<platform::FileLock> lock_;
    std::optional<KeptAttempt> attempt_;
};

} // namespace

// With deadline 90000 and folderNow 60000 this gives 30000 ms; past the deadline it gives 0, and
// an untimed attempt always gives 0.
std::chrono::milliseconds KeptAttempt::left(std::int64_t folderNow) const {
    return std::chrono::milliseconds(timed() ? std::max<std::int64_t>(0, deadline - folderNow) : 0);
}

std::int64_t SharedFolderClock::now() const {
    // The folder is made first, since the time is read from a file written inside it.
    return platform::folderTime(madeAttemptsFolder());
}

// Sixteen digits from random.below(16), each in 0 to 15, written with kHexDigits.
std::string NewAttemptHolder(AttemptRandom& random) {
    std::string holder;
    for (int i = 0; i < 16; ++i)
        holder += kHexDigits[random.below(16)];
    return holder;
}

// The first and last lines are fixed because ParseKeptAttempt checks both. User and registration
// go out as hex so any bytes fit on one line; test and holder go out as they are. Letters are
// flattened row by row, five per question, and "strip" is two digits such as "10".
std::string ComposeKeptAttempt(const KeptAttempt& a) {
    std::string text = "attempt=1\r\n";
    const auto line = [&](std::string_view key, const std::string& value) {
        text.append(key).append("=").append(value).append("\r\n");
    };
    line("user", hex(a.user.bytes()));
    if (a.registration)
        line("registration", hex(a.registration->bytes()));
    line("test", a.test);
    line("holder", a.holder);
    line("start", std::to_string(a.start));
    line("deadline", std::to_string(a.deadline));
    if (a.plan) {
        const Attempt& p = *a.plan;
        line("questions", joined(p.questions));
        std::vector<int> letters;
        for (const auto& row : p.letters)
            letters.insert(letters.end(), row.begin(), row.end());
        line("letters", joined(letters));
        line("strip",
             std::to_string(int(p.stripQuestionPlaces)) + std::to_string(int(p.stripAnswerPlaces)));
        line("limit", std::to_string(p.limit.count()));
    }
    line("answers", joinedAnswers(a.answers));
    // The last line tells a whole file from one cut short.
    line("end", "1");
    return text;
}

// A line with no '=' refuses the whole text. Each line splits at its first '=', so a value may
// itself hold '='. A repeated key is read from its first line only.
std::optional<KeptAttempt> ParseKeptAttempt(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& l : platform::splitLines(text)) {
        const auto eq = l.find('=');
        if (eq == std::string::npos)
            return std::nullopt;
        fields.emplace_back(l.substr(0, eq), l.substr(eq + 1));
    }
    if (fields.empty() || fields.front() != std::pair<std::string, std::string>("attempt", "1") ||
        fields.back() != std::pair<std::string, std::string>("end", "1"))
        return std::nullopt;
    const auto field = [&](std::string_view key) -> const std::string* {
        for (const auto& [k, v] : fields) {
            if (k == key)
                return &v;
        }
        return nullptr;
    };
    KeptAttempt a;
    const std::string* user = field("user");
    const std::string* test = field("test");
    const std::string* holder = field("holder");
    const std::string* start = field("start");
    const std::string* deadline = field("deadline");
    const std::string* answers = field("answers");
    if (!user || !test || !holder || !start || !deadline || !answers)
        return std::nullopt;
    // Start, deadline and answers must read in full; an empty user or test and a negative deadline
    // are refused.
    const auto userBytes = unhex(*user);
    const auto startTime = number<std::int64_t>(*start);
    const auto deadlineTime = number<std::int64_t>(*deadline);
    const auto given = answersOf(*answers);
    if (!userBytes || userBytes->empty() || !startTime || !deadlineTime || !given ||
        *deadlineTime < 0 || test->empty())
        return std::nullopt;
    a.user = platform::StoredText::fromBytes(*userBytes);
    // An empty registration line is accepted and gives an empty stamp, since unhex of an empty
    // text succeeds.
    if (const std::string* reg = field("registration")) {
        const auto stamp = unhex(*reg);
        if (!stamp)
            return std::nullopt;
        a.registration = platform::StoredText::fromBytes(*stamp);
    }
    a.test = *test;
    a.holder = *holder;
    a.start = *startTime;
    a.deadline = *deadlineTime;
    a.answers = *given;
    // The plan is optional, but once "questions" is present the other three plan lines must be
    // too.
    if (const std::string* questions = field("questions")) {
        const std::string* letters = field("letters");
        const std::string* strip = field("strip");
        const std::string* limit = field("limit");
        if (!letters || !strip || !limit || strip->size() != 2)
            return std::nullopt;
        const auto asked = numbers(*questions);
        const auto order = numbers(*letters);
        const auto ms = number<long long>(*limit);
        // There must be five letters per question: 3 questions need 15. Question numbers start at
        // 1 and letters lie in 1 to 5.
        if (!asked || asked->empty() || !order || order->size() != asked->size() * 5 || !ms ||
            *ms < 0 || std::any_of(asked->begin(), asked->end(), [](int q) { return q < 1; }) ||
            std::any_of(order->begin(), order->end(), [](int l) { return l < 1 || l > 5; }))
            return std::nullopt;
        Attempt plan;
        plan.questions = *asked;
        for (std::size_t i = 0; i < asked->size(); ++i) {
            std::array<int, 5> row{};
            std::copy_n(order->begin() + static_cast<std::ptrdiff_t>(i * 5), 5, row.begin());
            plan.letters.push_back(row);
        }
        // Any character other than '1' reads as false.
        plan.stripQuestionPlaces = (*strip)[0] == '1';
        plan.stripAnswerPlaces = (*strip)[1] == '1';
        plan.limit = std::chrono::milliseconds(*ms);
        a.plan = std::move(plan);
    }
    return a;
}

std::string KeptAttemptPath(platform::StoredView user) {
    // Folding the name's case makes "Ali" and "ALI" share one file; the hex keeps the file name to
    // hex digits whatever bytes the name holds.
    return platform::utf8Path(
        platform::fsPath(attemptsFolder()) /
        platform::fsPath(hex(platform::codec::folded(user.bytes())) + std::string(kFileEnd)));
}

std::optional<KeptAttempt> LoadKeptAttempt(platform::StoredView user) {
    // Reads without taking the lock.
    return readKept(KeptAttemptPath(user));
}

// Replaces whatever attempt the file held, whichever holder wrote it.
void KeepAttempt(const KeptAttempt& attempt) {
    LockedAttempt locked(attempt.user);
    locked.attempt() = attempt;
    locked.write();
}

// Checked in order: no file gives Gone before a different holder gives TakenOver; only the
// holder's own attempt gets the answer appended at the end.
KeptStep KeepAnswer(platform::StoredView user, std::string_view holder, const GivenAnswer& chosen) {
    LockedAttempt locked(user);
    auto& a = locked.attempt();
    if (!a)
        return KeptStep::Gone;
    if (a->holder != holder)
        return KeptStep::TakenOver;
    a->answers.push_back(chosen);
    locked.write();
    return KeptStep::Kept;
}

// The file is rewritten only when the holder changes; the previous holder's next KeepAnswer then
// returns TakenOver.
std::optional<KeptAttempt> TakeOverAttempt(platform::StoredView user, std::string_view holder) {
    LockedAttempt locked(user);
    auto& a = locked.attempt();
    if (!a)
        return std::nullopt;
    if (a->holder != holder) {
        a->holder = std::string(holder);
        locked.write();
    }
    return a;
}

// With no holder any copy may end the attempt, and an empty shouldEnd ends it without asking.
// record runs under the lock and before the removal, so a throwing record leaves the file in place
// and no other copy can end the attempt meanwhile.
KeptStep CloseKeptAttempt(platform::StoredView user, std::optional<std::string_view> holder,
                          const std::function<bool(const KeptAttempt&)>& shouldEnd,
                          const std::function<void(const KeptAttempt&)>& record) {
    LockedAttempt locked(user);
    const auto& a = locked.attempt();
    if (!a)
        return KeptStep::Gone;
    if (holder && a->holder != *holder)
        return KeptStep::TakenOver;
    if (shouldEnd && !shouldEnd(*a))
        return KeptStep::Running;
    record(*a);
    locked.remove();
    return KeptStep::Kept;
}

// A missing folder or the first iteration error ends the listing with what was found so far. Names
// starting with a dot, names not ending in ".txt", and files that do not parse are skipped; only
// RtlError from a read is caught.
std::vector<KeptAttempt> LoadKeptAttempts() {
    std::vector<KeptAttempt> open;
    std::error_code ec;
    for (fs::directory_iterator it(platform::fsPath(attemptsFolder()), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = platform::utf8Path(it->path().filename());
        if (name.size() <= kFileEnd.size() || name.front() == '.' ||
            name.compare(name.size() - kFileEnd.size(), kFileEnd.size(), kFileEnd) != 0)
            continue;
        try {
            if (auto a = readKept(platform::utf8Path(it->path())))
                open.push_back(std::move(*a));
        } catch (const platform::RtlError&) {
            // One unreadable file does not hide the others.
        }
    }
    return open;
}

} // namespace quiz
