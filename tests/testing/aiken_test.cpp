/*
 * Tests the Aiken format through the Exchange fixture: building a test from an Aiken bank,
 * refusing faulty banks with the line and message of the fault, leaving out broken questions when
 * asked, and refusing to export a test that Aiken cannot express. The Built and Refused tables
 * pair a source text with the expected questions, or with the expected line and part of the
 * message, and expectBuilt and expectRefused go through the rows. In an expected row the fields
 * are the stem, five choices and the key, and the right choice carries a trailing blank.
 */
#include "banktests.h"
#include "testing/aiken.h"
#include "testing/banks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace quiz;
using namespace banktests;

namespace {

TEST_F(Exchange, AikenBanksBuild) {
    // Worked row: "B) bee", "A) ay", "ANSWER: A" keeps the order, so "ay" becomes the second
    // choice, relettered B, with the trailing blank and key 2.
    const Built cases[] = {
        {"choices with ) or . and an optional blank, lines trimmed",
         "  Что такое полигон?  \n A) Точка\nB.Грань \nC. Ребро\nANSWER: B\n",
         "Что такое полигон?|A) Точка|B) Грань |C) Ребро|||2\n"},
        {"byte-order mark, CR LF, Kazakh letters, five choices, blank lines between",
         "\xEF\xBB\xBF"
         "Қай әріп?\r\nA) Ә\r\nB) Ғ\r\nC) Қ\r\nD) Ң\r\nE) Ө\r\nANSWER: E\r\n\r\n\r\n"
         "Второй\r\n\r\nA) да\r\nB) нет\r\nANSWER: A\r\n",
         "Қай әріп?|A) Ә|B) Ғ|C) Қ|D) Ң|E) Ө |5\n"
         "Второй|A) да |B) нет||||1\n"},
        {"choices' own letters after Aiken's are dropped", "Q\nA) A. x\nB) C) y\nANSWER: B\n",
         "Q|A) x|B) y ||||2\n"},
        {"the answer line in any letter case, blanks before the colon, or without it",
         "Q1\nA) a\nB) b\nAnswer: B\n\nQ2\nA) a\nB) b\nanswer :a\n\nQ3\nA) a\nB) b\nAnswer B\n",
         "Q1|A) a|B) b ||||2\nQ2|A) a |B) b||||1\nQ3|A) a|B) b ||||2\n"},
        {"a stem that begins with the word \"answer\"",
         "Answer the question\nA) a\nB) b\nANSWER: A\n", "Answer the question|A) a |B) b||||1\n"},
        {"the answer letter names its choice, choices keep their order",
         "Q\nB) bee\nA) ay\nANSWER: A\n", "Q|A) bee|B) ay ||||2\n"},
        // Typed on a Russian keyboard: А, В, С, Е are Cyrillic here.
        {"Cyrillic letters that look Latin stand for their twins",
         "Полигон?\nА) Точка\nВ. Грань\nС) Ребро\nD) Куб\nЕ) Сфера\nANSWER: В\n\n"
         "Q\nA) a\nB) b\nC) c\nAnswer С\n",
         "Полигон?|A) Точка|B) Грань |C) Ребро|D) Куб|E) Сфера|2\nQ|A) a|B) b|C) c |||3\n"},
    };
    expectBuilt(cases);
}

TEST_F(Exchange, AikenFaultsNameTheirLineAndWriteNothing) {
    const Refused cases[] = {
        {"unfinished question at the end", "Q1\nA) a\nB) b\nANSWER: A\n\nQ\nA) a\nB) b\n", 6,
         "не закончен"},
        {"unfinished question before the next one", "Q1\nA) a\nB) b\nQ2\nA) a\nB) b\nANSWER: A\n",
         1, "не закончен"},
        {"choice before a stem", "\nA) a\nQ\nANSWER: A\n", 2, "до вопроса"},
        {"answer letter without its choice", "Q\nA) a\nB) b\nANSWER: C\n", 4, "нет варианта «C»"},
        {"a Cyrillic letter with no Latin twin, named whole",
         "Q1\nA) a\nB) b\nANSWER: A\n\nQ\nA) a\nB) b\nANSWER: Б\n", 9, "нет варианта «Б»"},
        {"answer line without a question", "ANSWER: A\n", 1, "без вопроса"},
        {"six choices", "Q\nA) a\nB) b\nC) c\nD) d\nE) e\nF) f\nANSWER: A\n", 7, "больше пяти"},
        {"one choice", "Q\nA) a\nANSWER: A\n", 1, "меньше двух"},
        {"a stem of two lines", "Q\nmore of it\nA) a\nB) b\nANSWER: A\n", 2, "одну строку"},
        {"small letters are no choices", "Q\na) a\nb) b\nANSWER: A\n", 2, "одну строку"},
        {"a repeated letter", "Q\nA) a\nA) b\nANSWER: A\n", 3, "повторяется"},
        {"an empty choice", "Q\nA)\nB) b\nANSWER: B\n", 2, "пустой"},
        {"a character the code page lacks", "Q\nA) a\nB) 漢字\nANSWER: A\n", 3,
         "символа «漢» (U+6F22) нет в кодировке теста"},
        {"a file said to be UTF-8 that is not",
         "\xEF\xBB\xBF\xC2\xEE\xEF\xF0\xEE\xF1\nA) a\nB) b\nANSWER: A\n", 1,
         "не в кодировке UTF-8"},
        {"a control character", "Q\x1b\nA) a\nB) b\nANSWER: A\n", 1, "(код 27)"},
    };
    expectRefused(cases, true);
}

// Like the reference platform, the reader goes on past a broken question; a
// build names them all and, when asked to, makes the test of the rest.
TEST_F(Exchange, AikenBankWithBrokenQuestionsBuildsTheReadableOnesWhenAsked) {
    // An empty text would mean the fixture could not be read, since slurp gives an empty string
    // for a missing file.
    const std::string bank = testsupport::slurp(EXCHANGE_FIXTURES_DIR "/aiken_broken.txt");
    ASSERT_FALSE(bank.empty());
    // Without being asked to leave anything out, the build refuses at the first broken question
    // but still counts the two readable ones, and no test file appears.
    const auto refused = build(bank);
    ASSERT_TRUE(refused.fault);
    EXPECT_EQ(refused.fault->line, 1);
    EXPECT_EQ(refused.fault->message, "меньше двух вариантов ответа");
    EXPECT_EQ(refused.readable, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Test1.ini"));
    const std::string broken = "Строка 1: меньше двух вариантов ответа\n"
                               "Строка 5: вариант ответа стоит до вопроса\n"
                               "Строка 14: вопрос не закончен строкой «ANSWER: …»";
    // The broken questions are joined in the same form the done message uses, so one string checks
    // both.
    std::string listed;
    for (const auto& f : refused.broken)
        listed +=
            (listed.empty() ? "" : "\n") + ("Строка " + std::to_string(f.line) + ": " + f.message);
    EXPECT_EQ(listed, broken);

    testsupport::spit(dir.path() / "bank.txt", bank);
    // With LeaveOut the same bank builds from its two readable questions, and the done message
    // reports 2 taken and 3 left out, with the list of faults.
    const auto r =
        BuildTestFile(dir.file("bank.txt"), testsupport::testName(platform::asciiStored("Test1")),
                      scratch, {}, {}, BrokenQuestions::LeaveOut);
    ASSERT_FALSE(r.fault) << r.fault->line << " " << r.fault->message;
    EXPECT_EQ(built(), "Какой файл хранит сцену Blender?|A) .blend |B) .txt||||1\n"
                       "Сколько граней у куба?|A) Четыре (без пробела)|B) Шесть (без пробела) "
                       "||||2\n");
    EXPECT_EQ(BuildDoneMessage(r), "Создание тестов успешно завершено.\n" + r.file +
                                       "\nВопросов взято: 2, не вошло: 3.\n"
                                       "Вопросы с ошибками не вошли в тест:\n" +
                                       broken);

    // A bank with no readable question is refused whatever was asked.
    std::filesystem::remove(dir.path() / "Test1.ini");
    // Its one question has a single choice, so nothing is readable and LeaveOut cannot help.
    testsupport::spit(dir.path() / "bank.txt", "Q\nA) a\nANSWER: A\n");
    const auto none =
        BuildTestFile(dir.file("bank.txt"), testsupport::testName(platform::asciiStored("Test1")),
                      scratch, {}, {}, BrokenQuestions::LeaveOut);
    ASSERT_TRUE(none.fault);
    EXPECT_EQ(none.readable, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Test1.ini"));
}

TEST_F(Exchange, AikenRefusesWhatItCannotHoldAndWritesNothing) {
    // The second question's stem spans two lines, which Aiken cannot hold, so the Aiken export is
    // refused, names question 2 and writes no file; GIFT takes the same test.
    ASSERT_FALSE(build("Q1 {=a ~b}\n\nQ2\nline two {=a ~b}").fault);
    const auto aiken =
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.txt"), ExchangeFormat::Aiken);
    ASSERT_TRUE(aiken.refusal);
    EXPECT_EQ(*aiken.refusal, "Вопрос 2: в Aiken текст вопроса — одна строка, а в этом вопросе "
                              "их несколько");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt"));
    EXPECT_FALSE(
        ExportTestFile(dir.file("Test1.ini"), dir.file("out.gift"), ExchangeFormat::Gift).refusal);

    std::filesystem::remove(dir.path() / "Test1.ini");
    // The stem begins like a choice line, "A. ", so an Aiken reader would take it for a choice and
    // the export is refused.
    ASSERT_FALSE(build("A. Lincoln?\nA) a*\nB) b\nC) c\nD) d\nE) e\n").fault);
    EXPECT_EQ(
        *ExportTestFile(dir.file("Test1.ini"), dir.file("out.txt"), ExchangeFormat::Aiken).refusal,
        "Вопрос 1: в Aiken текст вопроса прочтётся как вариант ответа");
}

} // namespace
