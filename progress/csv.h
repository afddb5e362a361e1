#pragma once

#include "platform/storedtext.h"

#include <string>
#include <string_view>
#include <vector>

// Tables for a spreadsheet: UTF-8 with a byte-order mark, ";" between fields
// (the list separator of the Russian and Kazakh settings), CRLF line ends.
namespace progress {

using CsvRows = std::vector<std::vector<std::string>>;

// A field quoted when it holds ";", a quote or a line break; quotes doubled.
// One that begins with "=", "+", "-", "@", a tab or a carriage return gets a
// leading apostrophe, so that no spreadsheet evaluates it.
std::string CsvField(std::string_view utf8);
std::string CsvText(const CsvRows& rows);
// One atomic replacement of the file; throws "Cannot create file ..." and
// leaves an existing file as it was.
void WriteCsvFile(const std::string& path, const CsvRows& rows);

// The results log as a table: the header row, then one row per line split at
// " | " into user, time, date, test and mark; a line that does not split into
// five fields goes whole into the first column.
CsvRows LogCsvRows(platform::StoredView logText);

} // namespace progress
