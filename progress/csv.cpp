#include "progress/csv.h"

#include "platform/codec.h"
#include "platform/files.h"

namespace progress {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLogSeparator = " | ";

} // namespace

std::string CsvField(std::string_view utf8) {
    // A spreadsheet takes a cell that begins so for a formula ("=1+2",
    // "=HYPERLINK(...)"); the apostrophe makes it text.
    std::string cell;
    if (!utf8.empty() && std::string_view("=+-@\t\r").find(utf8.front()) != std::string_view::npos)
        cell = "'";
    cell.append(utf8);
    if (cell.find_first_of(";\"\r\n") == std::string::npos)
        return cell;
    std::string out = "\"";
    for (const char c : cell) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CsvText(const CsvRows& rows) {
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

CsvRows LogCsvRows(platform::StoredView logText) {
    CsvRows rows{{"Пользователь", "Время", "Дата", "Тест", "Оценка"}};
    for (const auto& line : platform::splitLines(logText.bytes())) {
        const std::string text = platform::codec::decode(platform::StoredView::fromBytes(line));
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const auto at = text.find(kLogSeparator, from);
            fields.push_back(text.substr(from, at == std::string::npos ? at : at - from));
            if (at == std::string::npos)
                break;
            from = at + kLogSeparator.size();
        }
        if (fields.size() != 5)
            fields = {text};
        rows.push_back(std::move(fields));
    }
    return rows;
}

} // namespace progress
