/*
 * Checks the CSV export: CsvField quotes and guards single cells, CsvText joins rows with
 * semicolons and CRLF after a UTF-8 byte order mark, WriteCsvFile writes a file or leaves the old
 * one intact on failure, and LogCsvRows turns results log lines into table rows.
 */
#include "platform/codec.h"
#include "platform/rtlerror.h"
#include "progress/csv.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace progress;

namespace {

// Quoting happens only for a semicolon, a double quote, CR or LF; a comma stays bare because it is
// the decimal mark here.
TEST(Csv, FieldsQuotedOnlyWhenTheyMustBe) {
    const struct {
        const char* name;
        const char* field;
        const char* written;
    } cases[] = {
        {"plain", "Айгүл", "Айгүл"},
        {"empty", "", ""},
        {"separator", "a;b", "\"a;b\""},
        {"quote doubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line break", "a\r\nb", "\"a\r\nb\""},
        {"lone CR", "a\rb", "\"a\rb\""},
        {"comma stays bare", "4,5", "4,5"},
        // A spreadsheet would evaluate these as formulas.
        {"equals sign", "=1+2", "'=1+2"},
        {"hyperlink", "=HYPERLINK(\"http://x\";\"y\")",
         "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"plus", "+7 701", "'+7 701"},
        {"minus", "-2+3", "'-2+3"},
        {"at sign", "@SUM(A1)", "'@SUM(A1)"},
        {"tab first", "\t=1", "'\t=1"},
        {"carriage return first", "\r=1", "\"'\r=1\""},
        {"such signs later stay bare", "a=1+2-3@", "a=1+2-3@"},
        {"apostrophe first stays as it is", "'a", "'a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.field), c.written) << c.name;
}

TEST(Csv, BytesOfATable) {
    const CsvRows rows{
        {"Пользователь", "Тест 1", "Средний балл"}, {"Ай;\"гүл\"", "5", "4,5"}, {"Bolat", "", ""}};
    // The three leading bytes are the UTF-8 byte order mark; the empty fields of the last row
    // still leave their semicolons.
    EXPECT_EQ(CsvText(rows), "\xEF\xBB\xBF"
                             "Пользователь;Тест 1;Средний балл\r\n"
                             "\"Ай;\"\"гүл\"\"\";5;4,5\r\n"
                             "Bolat;;\r\n");
}

TEST(Csv, FailedWriteLeavesTheFileAsItWas) {
    testsupport::TempDir dir;
    const std::string file = dir.file("vedomost.csv");
    WriteCsvFile(file, {{"a"}});
    EXPECT_EQ(testsupport::slurp(file), "\xEF\xBB\xBF"
                                        "a\r\n");
    // With the file read-only the rewrite has to fail, and the old bytes must survive it.
    testsupport::makeReadOnly(file);
    try {
        WriteCsvFile(file, {{"b"}});
        FAIL() << "a read-only file was replaced";
    } catch (const platform::RtlError& e) {
        // rfind with position 0 only matches at the very start, so this checks that the message
        // begins with the path-naming text.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + file + "\".", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(testsupport::slurp(file), "\xEF\xBB\xBF"
                                        "a\r\n");
    // A folder that does not exist also throws RtlError.
    EXPECT_THROW(WriteCsvFile(dir.file("no folder/x.csv"), {{"a"}}), platform::RtlError);
}

TEST(Csv, LogRows) {
    const platform::StoredText log =
        platform::codec::encode("Айгүл | 9:05:30 | 17.05.2019 | test3 | 4\r\n"
                                "a | b | c | d | e | f\r\n"
                                "broken line\r\n"
                                "\r\n"
                                "x;y | 1 | 2 | test1 | 5");
    const PictureFormats formats("H:mm:ss", "dd.MM.yyyy");
    // Lines that split into exactly five fields become user, date and time, test and mark; any
    // other line, including an empty one, passes through as a single unchanged cell.
    const CsvRows rows = LogCsvRows(log, formats);
    // The time and the date as a spreadsheet reads them, where they read back.
    const CsvRows expected{{"Пользователь", "Дата и время", "Тест", "Оценка"},
                           {"Айгүл", "2019-05-17 09:05:30", "test3", "4"},
                           {"a | b | c | d | e | f"},
                           {"broken line"},
                           {""},
                           {"x;y", "2 1", "test1", "5"}};
    EXPECT_EQ(rows, expected);
    // An empty log still gives the header row.
    EXPECT_EQ(CsvText(LogCsvRows(""_st, formats)), "\xEF\xBB\xBF"
                                                   "Пользователь;Дата и время;Тест;Оценка\r\n");
}

// A registered name "=1+2" reaches both files as text: the register's rows
// and the results log's.
TEST(Csv, FormulaCellsOfTheLogAreText) {
    const platform::StoredText log =
        platform::codec::encode("=1+2 | 9:05:30 | 17.05.2019 | test3 | 4\r\n"
                                "@x | 1 | 2 | test1 | 5\r\n");
    // The formula guard applies to names taken from the log just as it does to plain cells.
    EXPECT_EQ(CsvText(LogCsvRows(log, PictureFormats("H:mm:ss", "dd.MM.yyyy"))),
              "\xEF\xBB\xBF"
              "Пользователь;Дата и время;Тест;Оценка\r\n"
              "'=1+2;2019-05-17 09:05:30;test3;4\r\n"
              "'@x;2 1;test1;5\r\n");
}

} // namespace
