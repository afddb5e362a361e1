#pragma once

#include "platform/storedtext.h"
#include "progress/resultslog.h"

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
// five fields goes whole into the first column. The time and the date are
// one cell, "2026-09-01 10:05:30" as every spreadsheet reads it, where the
// formats read them back; else the date and the time as the line has them.
CsvRows LogCsvRows(platform::StoredView logText, const RegionalFormats& formats = SystemFormats());

// "2026-09-01 10:05:30".
std::string IsoDateTime(const LocalTime& t);

} // namespace progress
