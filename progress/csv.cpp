/*
 * Turns rows of UTF-8 strings into spreadsheet text and can write that text to a file in one
 * replacement. Each field is first guarded against formula evaluation and then quoted where
 * needed. Fields are joined by ";", each row ends with CRLF, and a byte-order mark comes first.
 * LogCsvRows decodes each results log line from its stored bytes and splits it at " | ". It then
 * asks LogTimeReader for the time and date, and makes them one ISO cell when it can read them.
 */
#include "progress/csv.h"

#include "platform/codec.h"
#include "platform/files.h"

#include <cstdio>

namespace progress {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLogSeparator = " | ";

} // namespace

std::string CsvField(std::string_view utf8) {
    // A spreadsheet takes a cell that begins so for a formula ("=1+2",
    // "=HYPERLINK(...)"); the apostrophe makes it text.
    std::string cell;
    // Examples: "-5" becomes "'-5", and "5" stays "5".
    if (!utf8.empty() && std::string_view("=+-@\t\r").find(utf8.front()) != std::string_view::npos)
        cell = "'";
    cell.append(utf8);
    // The apostrophe is added before the quoting check, so it ends up inside the quotes: "=a;b"
    // becomes "\"'=a;b\"".
    if (cell.find_first_of(";\"\r\n") == std::string::npos)
        return cell;
    std::string out = "\"";
    for (const char c : cell) {
        // A quote is doubled: say "hi" becomes "\"say \"\"hi\"\"\"".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CsvText(const CsvRows& rows) {
    // The byte-order mark appears once, before the first row; an empty row list gives just the
    // mark.
    std::string text(kByteOrderMark);
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += ';';
            text += CsvField(row[i]);
        }
        text += "\r\n";
    }
    return text;
}

void WriteCsvFile(const std::string& path, const CsvRows& rows) {
    platform::replaceFile(path, CsvText(rows), platform::FileErrors::Stream);
}

std::string IsoDateTime(const LocalTime& t) {
    char text[32];
    // The year is zero-padded to four digits and every other part to two.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

CsvRows LogCsvRows(platform::StoredView logText, const RegionalFormats& formats) {
    const LogTimeReader times(formats);
    CsvRows rows{{"Пользователь", "Дата и время", "Тест", "Оценка"}};
    for (const auto& line : platform::splitLines(logText.bytes())) {
        const std::string text = platform::codec::decode(platform::StoredView::fromBytes(line));
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const auto at = text.find(kLogSeparator, from);
            // When no separator is left, substr(from, npos) takes the rest of the line. So "a | b"
            // gives "a" and "b", and a line ending in " | " gives a last empty field.
            fields.push_back(text.substr(from, at == std::string::npos ? at : at - from));
            if (at == std::string::npos)
                break;
            from = at + kLogSeparator.size();
        }
        // A line with a " | " inside one of its fields splits into more than five parts, so it
        // also goes whole into the first column.
        if (fields.size() != 5) {
            rows.push_back({text});
            continue;
        }
        // The stored bytes of the time and the date, as the formats wrote them.
        const auto when = times.read(platform::codec::encode(fields[1]).bytes(),
                                     platform::codec::encode(fields[2]).bytes());
        // When the reader cannot read the pair, the cell holds the date, a space and the time: the
        // reverse of the order in the line.
        rows.push_back({fields[0], when ? IsoDateTime(*when) : fields[2] + " " + fields[1],
                        fields[3], fields[4]});
    }
    return rows;
}

} // namespace progress
