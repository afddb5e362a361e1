#include "progress/resultslog.h"

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/rtlerror.h"

#include <cerrno>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

namespace progress {

namespace {

#ifndef _WIN32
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
        std::size_t len = 1;
        const auto c = static_cast<unsigned char>(localeText[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        const std::string one = localeText.substr(i, len);
        if (!platform::codec::firstUnencodable(one))
            out += platform::codec::encode(one);
        i += len;
    }
    return out;
}

platform::StoredText strftimeText(const char* format, const LocalTime& t) {
    const std::tm tm = toTm(t);
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return storedText(std::string(buffer, n));
}
#endif

// The settings hold the name as stored text.
std::string logPath(platform::StoredView reportFile) {
    return platform::nativeName(platform::codec::decode(reportFile));
}

std::string twoDigits(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

} // namespace

LocalTime SystemClock::now() const {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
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

std::string PictureFormats::format(const std::string& picture, const LocalTime& t) const {
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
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
            out += t.hour < 12 ? am_ : pm_;
            break;
        case 'd':
            out += run > 1 ? twoDigits(t.day) : std::to_string(t.day);
            break;
        case 'M':
            out += run > 1 ? twoDigits(t.month) : std::to_string(t.month);
            break;
        case 'y':
            out += run > 2 ? std::to_string(t.year) : twoDigits(t.year % 100);
            break;
        default:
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
    return platform::StoredText(user) + bar + time + bar + date + bar +
           platform::asciiStored(test) + bar + platform::asciiStored(std::to_string(mark));
}

void AppendToResultsLog(platform::StoredView reportFile, platform::StoredView line) {
    if (reportFile.empty())
        platform::throwIoError(EINVAL);
    std::string text(line.bytes());
    text.append("\r\n");
    platform::appendToFile(logPath(reportFile), text);
}

platform::StoredText LoadResultsLog(platform::StoredView reportFile) {
    return platform::StoredText::fromBytes(
        platform::readFile(logPath(reportFile), platform::FileErrors::Stream));
}

} // namespace progress
