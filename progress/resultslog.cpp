/*
 * Writes and reads the results log. Each line holds user, time, date, test and mark joined by " |
 * ", with the time and date in regional formats, and is appended with CRLF to the file named in
 * the settings. LogTimeReader learns a format by formatting a probe moment whose fields all
 * differ. It records the order of day, month and year and of hour, minute and second, whether
 * years have two digits, and whether the clock is twelve-hour with morning and afternoon marks. It
 * can then parse the log's time and date back into a LocalTime. SystemFormats uses the Windows
 * user locale or strftime's %X and %x; PictureFormats formats from picture strings such as
 * "HH:mm:ss".
 */
#include "progress/resultslog.h"

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/rtlerror.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <tuple>

#ifdef _WIN32
#include <windows.h>
#endif

namespace progress {

namespace {

#ifndef _WIN32
// A tm_isdst of -1 lets mktime settle daylight saving itself. mktime runs on a copy because it may
// normalise fields, so only the weekday and day of the year are taken from it.
std::tm toTm(const LocalTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    std::tm copy = tm;
    std::mktime(&copy); // fills the weekday for formats that name it
    tm.tm_wday = copy.tm_wday;
    tm.tm_yday = copy.tm_yday;
    return tm;
}

// The locale's text as stored bytes; a character the code page lacks is
// left out rather than written as something else.
platform::StoredText storedText(const std::string& localeText) {
    platform::StoredText out;
    for (std::size_t i = 0; i < localeText.size();) {
        // The character's length comes from its UTF-8 lead byte: 0xF0 and up is 4 bytes, 0xE0 is
        // 3, 0xC0 is 2, anything else 1. substr stops at the end of the text.
        std::size_t len = 1;
        const auto c = static_cast<unsigned char>(localeText[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        const std::string one = localeText.substr(i, len);
        // Each character is tried alone, so an unencodable one drops only itself.
        if (!platform::codec::firstUnencodable(one))
            out += platform::codec::encode(one);
        i += len;
    }
    return out;
}

platform::StoredText strftimeText(const char* format, const LocalTime& t) {
    const std::tm tm = toTm(t);
    char buffer[128];
    // strftime returns 0 when the result does not fit in 128 bytes, which yields empty text.
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return storedText(std::string(buffer, n));
}
#endif

// The settings hold the name as stored text.
std::string logPath(platform::StoredView reportFile) {
    return platform::nativeName(platform::codec::decode(reportFile));
}

std::string twoDigits(int v) {
    // Pads only values below 10: 7 gives "07" and 12 stays "12".
    return (v < 10 ? "0" : "") + std::to_string(v);
}

} // namespace

bool operator<(const LocalTime& a, const LocalTime& b) {
    // Compares field by field in the order year, month, day, hour, minute, second.
    const auto key = [](const LocalTime& t) {
        return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
    };
    return key(a) < key(b);
}

namespace {

// The numbers of a text in order, and its letters (anything but digits,
// blanks and punctuation) joined.
struct Pieces {
    std::vector<int> numbers;
    std::vector<std::size_t> digits; // how many digits each number had
    std::string letters;
};

Pieces piecesOf(std::string_view text) {
    Pieces p;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            int value = 0;
            std::size_t n = 0;
            for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++n)
                value = value < 100000 ? value * 10 + (text[i] - '0') : value;
            p.numbers.push_back(value);
            p.digits.push_back(n);
            continue;
        }
        // Every byte from 0x80 up counts as a letter, so multibyte marks such as Cyrillic ones
        // land in letters, while blanks and punctuation are dropped.
        if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z') ||
            (c >= 'a' && c <= 'z'))
            p.letters += c;
        ++i;
    }
    return p;
}

// A moment whose every number differs from the others: 22.11.2033 13:44:55.
constexpr LocalTime kProbe{2033, 11, 22, 13, 44, 55};

} // namespace

LogTimeReader::LogTimeReader(const RegionalFormats& formats) {
    // For example, "22.11.2033" gives Day, Month, Year, and "11/22/33" gives Month, Day, Year with
    // a two-digit year.
    const Pieces date = piecesOf(formats.shortDate(kProbe).bytes());
    for (std::size_t i = 0; i < date.numbers.size(); ++i) {
        const int v = date.numbers[i];
        if (v == 22)
            dateOrder_.push_back(Day);
        else if (v == 11)
            dateOrder_.push_back(Month);
        else if (v == 2033 || v == 33) {
            dateOrder_.push_back(Year);
            twoDigitYear_ = v == 33;
        } else {
            dateOrder_.clear(); // a number of its own: nothing to learn from
            break;
        }
    }
    const Pieces time = piecesOf(formats.longTime(kProbe).bytes());
    for (const int v : time.numbers) {
        // 13 means a 24-hour clock and 1 a twelve-hour one.
        if (v == 13 || v == 1) {
            timeOrder_.push_back(Hour);
            twelveHours_ = v == 1;
        } else if (v == 44) {
            timeOrder_.push_back(Minute);
        } else if (v == 55) {
            timeOrder_.push_back(Second);
        } else {
            timeOrder_.clear();
            break;
        }
    }
    // The marks come from the same moment at 13:44 and at 01:44. On a 24-hour format they are
    // usually equal, often both empty.
    afternoon_ = time.letters;
    morning_ = piecesOf(formats.longTime({2033, 11, 22, 1, 44, 55}).bytes()).letters;
    if (twelveHours_ && morning_ == afternoon_)
        timeOrder_.clear(); // no afternoon mark to tell 1 from 13
    // Each field must appear exactly once; seconds are optional.
    const auto has = [](const std::vector<Field>& order, Field f) {
        return std::count(order.begin(), order.end(), f) == 1;
    };
    if (!has(dateOrder_, Day) || !has(dateOrder_, Month) || !has(dateOrder_, Year))
        dateOrder_.clear();
    if (!has(timeOrder_, Hour) || !has(timeOrder_, Minute))
        timeOrder_.clear();
}

std::optional<LocalTime> LogTimeReader::read(std::string_view time, std::string_view date) const {
    // A reader that learned no usable order reads nothing.
    if (dateOrder_.empty() || timeOrder_.empty())
        return std::nullopt;
    const Pieces d = piecesOf(date);
    const Pieces t = piecesOf(time);
    // The counts must match the learned format; a date with an extra number is refused.
    if (d.numbers.size() != dateOrder_.size() || t.numbers.size() != timeOrder_.size())
        return std::nullopt;
    LocalTime out;
    for (std::size_t i = 0; i < dateOrder_.size(); ++i) {
        const int v = d.numbers[i];
        switch (dateOrder_[i]) {
        case Day:
            out.day = v;
            break;
        case Month:
            out.month = v;
            break;
        default:
            // The year must have the format's digit count, so "2033" is refused under a two-digit
            // format.
            if (d.digits[i] != (twoDigitYear_ ? 2u : 4u))
                return std::nullopt;
            // A two-digit year is read in the 2000s: "33" gives 2033.
            out.year = twoDigitYear_ ? 2000 + v : v;
            break;
        }
    }
    for (std::size_t i = 0; i < timeOrder_.size(); ++i) {
        const int v = t.numbers[i];
        if (timeOrder_[i] == Hour)
            out.hour = v;
        else if (timeOrder_[i] == Minute)
            out.minute = v;
        else
            out.second = v;
    }
    // The text's letters must equal one of the two learned marks; anything else is not this
    // format.
    if (t.letters != afternoon_ && t.letters != morning_)
        return std::nullopt;
    if (twelveHours_) {
        if (out.hour < 1 || out.hour > 12)
            return std::nullopt;
        // On a twelve-hour clock, 12 in the morning gives 0, 12 in the afternoon gives 12, and 1
        // in the afternoon gives 13.
        out.hour = out.hour % 12 + (t.letters == afternoon_ ? 12 : 0);
    }
    // A second of 60 allows a leap second. The day is checked only against 31, not against the
    // month's length.
    if (out.month < 1 || out.month > 12 || out.day < 1 || out.day > 31 || out.hour > 23 ||
        out.minute > 59 || out.second > 60)
        return std::nullopt;
    return out;
}

LocalTime LocalTimeOf(std::int64_t seconds) {
    // localtime_s and localtime_r write into the caller's tm rather than a shared one.
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalTime SystemClock::now() const {
    return LocalTimeOf(static_cast<std::int64_t>(std::time(nullptr)));
}

#ifdef _WIN32
namespace {
SYSTEMTIME toSystemTime(const LocalTime& t) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.year);
    st.wMonth = static_cast<WORD>(t.month);
    st.wDay = static_cast<WORD>(t.day);
    st.wHour = static_cast<WORD>(t.hour);
    st.wMinute = static_cast<WORD>(t.minute);
    st.wSecond = static_cast<WORD>(t.second);
    return st;
}
} // namespace

platform::StoredText SystemFormats::longTime(const LocalTime& t) const {
    const SYSTEMTIME st = toSystemTime(t);
    char buffer[128];
    // The returned count includes the terminating null, hence n - 1; a failure returns 0, which
    // gives empty text.
    const int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, sizeof buffer);
    return platform::StoredText::fromBytes(
        n > 0 ? std::string(buffer, static_cast<std::size_t>(n - 1)) : std::string());
}

platform::StoredText SystemFormats::shortDate(const LocalTime& t) const {
    const SYSTEMTIME st = toSystemTime(t);
    char buffer[128];
    const int n =
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, sizeof buffer);
    return platform::StoredText::fromBytes(
        n > 0 ? std::string(buffer, static_cast<std::size_t>(n - 1)) : std::string());
}
#else
platform::StoredText SystemFormats::longTime(const LocalTime& t) const {
    return strftimeText("%X", t);
}
platform::StoredText SystemFormats::shortDate(const LocalTime& t) const {
    return strftimeText("%x", t);
}
#endif

PictureFormats::PictureFormats(std::string timePicture, std::string datePicture, std::string am,
                               std::string pm)
    : timePicture_(std::move(timePicture)), datePicture_(std::move(datePicture)),
      am_(std::move(am)), pm_(std::move(pm)) {}

platform::StoredText PictureFormats::longTime(const LocalTime& t) const {
    return platform::StoredText::fromBytes(format(timePicture_, t));
}
platform::StoredText PictureFormats::shortDate(const LocalTime& t) const {
    return platform::StoredText::fromBytes(format(datePicture_, t));
}

// Picture letters are read in runs of the same character; a run longer than 1 gives two digits.
// For example, "dd.MM.yyyy" at kProbe gives "22.11.2033".
std::string PictureFormats::format(const std::string& picture, const LocalTime& t) const {
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        // Both 0 and 12 are shown as 12.
        const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
        switch (c) {
        case 'H':
            out += run > 1 ? twoDigits(t.hour) : std::to_string(t.hour);
            break;
        case 'h':
            out += run > 1 ? twoDigits(hour12) : std::to_string(hour12);
            break;
        case 'm':
            out += run > 1 ? twoDigits(t.minute) : std::to_string(t.minute);
            break;
        case 's':
            out += run > 1 ? twoDigits(t.second) : std::to_string(t.second);
            break;
        case 't':
            // A run of t of any length adds the mark once, so "h:mm tt" at 13:05 gives "1:05 "
            // followed by pm_.
            out += t.hour < 12 ? am_ : pm_;
            break;
        case 'd':
            out += run > 1 ? twoDigits(t.day) : std::to_string(t.day);
            break;
        case 'M':
            out += run > 1 ? twoDigits(t.month) : std::to_string(t.month);
            break;
        case 'y':
            // One or two y give the last two digits; three or more give the whole year: "yy" gives
            // "33" and "yyyy" gives "2033".
            out += run > 2 ? std::to_string(t.year) : twoDigits(t.year % 100);
            break;
        default:
            // Any other character is copied as many times as its run.
            out.append(run, c);
        }
        i += run;
    }
    return out;
}

platform::StoredText ComposeLogLine(platform::StoredView user, const Clock& clock,
                                    const RegionalFormats& formats, std::string_view test,
                                    int mark) {
    const platform::StoredText time = formats.longTime(clock.now());
    const platform::StoredText date = formats.shortDate(clock.now());
    const platform::StoredText bar = platform::asciiStored(" | ");
    // A line looks like "name | 13:44:55 | 22.11.2033 | test | 5".
    return platform::StoredText(user) + bar + time + bar + date + bar +
           platform::asciiStored(test) + bar + platform::asciiStored(std::to_string(mark));
}

void AppendToResultsLog(platform::StoredView reportFile, platform::StoredView line) {
    // An empty file name throws EINVAL before any file is touched.
    if (reportFile.empty())
        platform::throwIoError(EINVAL);
    std::string text(line.bytes());
    // Each line ends in CRLF.
    text.append("\r\n");
    platform::appendToFile(logPath(reportFile), text);
}

platform::StoredText LoadResultsLog(platform::StoredView reportFile) {
    // The whole file is read at once, with errors reported as FileErrors::Stream decides.
    return platform::StoredText::fromBytes(
        platform::readFile(logPath(reportFile), platform::FileErrors::Stream));
}

} // namespace progress
