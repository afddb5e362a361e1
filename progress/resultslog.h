#pragma once

#include "platform/storedtext.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace progress {

struct LocalTime {
    int year = 0;
    int month = 0; // 1 to 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The clock of the log's time and date; tests put a fixed one in its place.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() const = 0;
};

class SystemClock : public Clock {
public:
    LocalTime now() const override;
};

// The long time and short date formats of the user's regional settings.
class RegionalFormats {
public:
    virtual ~RegionalFormats() = default;
    virtual platform::StoredText longTime(const LocalTime& t) const = 0;
    virtual platform::StoredText shortDate(const LocalTime& t) const = 0;
};

// The system's formats: the user's locale settings (LC_TIME) on POSIX, the
// user's regional settings on Windows.
class SystemFormats : public RegionalFormats {
public:
    platform::StoredText longTime(const LocalTime& t) const override;
    platform::StoredText shortDate(const LocalTime& t) const override;
};

// Formats written as pictures ("H:mm:ss", "dd.MM.yyyy", "h:mm:ss tt"); the
// pictures and the AM/PM texts are stored bytes.
class PictureFormats : public RegionalFormats {
public:
    PictureFormats(std::string timePicture, std::string datePicture, std::string am = "AM",
                   std::string pm = "PM");
    platform::StoredText longTime(const LocalTime& t) const override;
    platform::StoredText shortDate(const LocalTime& t) const override;

private:
    std::string format(const std::string& picture, const LocalTime& t) const;
    std::string timePicture_;
    std::string datePicture_;
    std::string am_;
    std::string pm_;
};

// Earlier, later or the same moment, to the second.
bool operator<(const LocalTime& a, const LocalTime& b);

// The local time of a moment given in seconds since 1970 (UTC).
LocalTime LocalTimeOf(std::int64_t seconds);

// Reads a log line's time and date back as these formats write them. The
// order of the numbers (day, month, year; a year of two digits; a twelve-hour
// clock and its afternoon mark) is learnt once from the formats' text of a
// known moment. A line written under other formats may not fit: then none.
class LogTimeReader {
public:
    explicit LogTimeReader(const RegionalFormats& formats);
    std::optional<LocalTime> read(std::string_view time, std::string_view date) const;

private:
    enum Field { Day, Month, Year, Hour, Minute, Second };
    std::vector<Field> dateOrder_;
    std::vector<Field> timeOrder_;
    bool twoDigitYear_ = false;
    bool twelveHours_ = false;
    std::string afternoon_; // the letters of an afternoon time
    std::string morning_;
};

// "user | time | date | test | mark": the time and the date are read from
// the clock one after the other.
// The test is its ASCII name ("test3").
platform::StoredText ComposeLogLine(platform::StoredView user, const Clock& clock,
                                    const RegionalFormats& formats, std::string_view test,
                                    int mark);

// Appends the line and CR LF to the log, creating the file when missing.
// Throws the run time's I/O error when it cannot (an empty name included).
// The log's name is stored text, as the settings hold it.
void AppendToResultsLog(platform::StoredView reportFile, platform::StoredView line);

// The log's lines for the viewer; throws "Cannot open file ..." when the file
// cannot be read.
platform::StoredText LoadResultsLog(platform::StoredView reportFile);

} // namespace progress
