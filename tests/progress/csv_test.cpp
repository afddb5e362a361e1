#include "platform/codec.h"
#include "platform/rtlerror.h"
#include "progress/csv.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace progress;

namespace {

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
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.field), c.written) << c.name;
}

TEST(Csv, BytesOfATable) {
    const CsvRows rows{
        {"Пользователь", "Тест 1", "Средний балл"}, {"Ай;\"гүл\"", "5", "4,5"}, {"Bolat", "", ""}};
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
    testsupport::makeReadOnly(file);
    try {
        WriteCsvFile(file, {{"b"}});
        FAIL() << "a read-only file was replaced";
    } catch (const platform::RtlError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + file + "\".", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(testsupport::slurp(file), "\xEF\xBB\xBF"
                                        "a\r\n");
    EXPECT_THROW(WriteCsvFile(dir.file("no folder/x.csv"), {{"a"}}), platform::RtlError);
}

TEST(Csv, LogRows) {
    const platform::StoredText log =
        platform::codec::encode("Айгүл | 9:05:30 | 17.05.2019 | test3 | 4\r\n"
                                "a | b | c | d | e | f\r\n"
                                "broken line\r\n"
                                "\r\n"
                                "x;y | 1 | 2 | test1 | 5");
    const CsvRows rows = LogCsvRows(log);
    const CsvRows expected{{"Пользователь", "Время", "Дата", "Тест", "Оценка"},
                           {"Айгүл", "9:05:30", "17.05.2019", "test3", "4"},
                           {"a | b | c | d | e | f"},
                           {"broken line"},
                           {""},
                           {"x;y", "1", "2", "test1", "5"}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(CsvText(LogCsvRows(""_st)), "\xEF\xBB\xBF"
                                          "Пользователь;Время;Дата;Тест;Оценка\r\n");
}

} // namespace
