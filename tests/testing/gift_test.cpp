/*
 * Checks how GIFT question banks are turned into a test file through the Exchange fixture. Each
 * case hands GIFT text to build, which writes Test1.ini in the fixture's folder. built() then
 * reads that file back as one line per question: the stem, five answer fields, then a number.
 * Refused cases give the line and part of the message of the fault. Tables go through the shared
 * expectBuilt and expectRefused helpers, while loops build one case at a time after deleting the
 * previous file. Round trips read the file with ReadWholeTestFile, export it with ExportQuestions
 * and parse it back with ReadGift.
 */
#include "banktests.h"
#include "testing/banks.h"
#include "testing/gift.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace quiz;
using namespace banktests;

namespace {

// In each dumped line the right choice is the one followed by a space, empty fields pad the
// choices to five, and the last field is the right choice's number. "Q|A) a|B) b |C) c|||2" means
// three choices with the second right.
TEST_F(Exchange, GiftBanksBuild) {
    // Worked case: in {~%-50%a ~%100%b ~%0%c} only the 100% weight is right, so b gets the space
    // and the number is 2. Escapes turn "\n" into a CRLF line break, and HTML markup is stripped
    // only where it forms real tags. A choice's own letters are dropped only when every choice has
    // one and no two share it.
    const Built cases[] = {
        {"title, one right answer, fewer than five choices",
         "::Q1:: Что такое полигон? {=грань ~точка ~ребро}",
         "Что такое полигон?|A) грань |B) точка|C) ребро|||1\n"},
        {"a ~%100% answer is the right one, negative weights are wrong",
         "Q {~%-50%a ~%100%b ~%0%c}", "Q|A) a|B) b |C) c|||2\n"},
        {"feedback after # is dropped", "Q {=a#Иә! ~b#Жоқ\n####жалпы}", "Q|A) a |B) b||||1\n"},
        {"escapes", "a\\:b \\#1 \\=2 \\{3\\} \\~4 \\\\5\\nnext {=\\{x\\} ~\\~y ~\\\\z}",
         "a:b #1 =2 {3} ~4 \\5\r\nnext|A) {x} |B) ~y|C) \\z|||1\n"},
        {"a backslash before any other character stays", "Q\\? {=a\\b ~c}",
         "Q\\?|A) a\\b |B) c||||1\n"},
        {"[html]: tags removed, <br> a line break, entities decoded",
         "[html]<p>Line <b>one</b><br/>two &amp; &lt;three&gt; &#1179;&#x4D9;</p> "
         "{=<i>a</i>&nbsp;b ~<p>c</p>}",
         "Line one\r\ntwo & <three> қә|A) a b |B) c||||1\n"},
        {"other formats as written", "::t::[markdown]**bold** <b>x</b> {=a ~b}",
         "**bold** <b>x</b>|A) a |B) b||||1\n"},
        {"tags of formatting without a format are read as HTML, line breaks kept",
         "Что <b style\\=\"color\\:red\">между</b>\nцветами? {=<i>жёлтый</i>&nbsp;цвет ~синий}",
         "Что между\r\nцветами?|A) жёлтый цвет |B) синий||||1\n"},
        {"[moodle] too", "[moodle]<p>Q&nbsp;<br>R</p> {=a ~b}", "Q\r\nR|A) a |B) b||||1\n"},
        {"comparisons are no tags", "x<y, y>z, a <b? {=<да> ~нет&nbsp;}",
         "x<y, y>z, a <b?|A) <да> |B) нет&nbsp;||||1\n"},
        {"nor is a tag never closed", "a <p  b <i {=a  <b ~b}", "a <p  b <i|A) a  <b |B) b||||1\n"},
        {"a stem of several lines keeps its line breaks, answers on lines of their own",
         "Бірінші жол\nвторая строка {\n  =иә\n  ~жоқ\n}\n",
         "Бірінші жол\r\nвторая строка|A) иә |B) жоқ||||1\n"},
        {"\"=\" after \"~\" starts the right answer", "I ___ here. {~=have been ~was}\nQ {~a ~ =b}",
         "I ___ here.|A) have been |B) was||||1\nQ|A) a|B) b ||||2\n"},
        {"format markers before answers, after a weight too",
         "Q {=[plain]blue ~[moodle]red ~%0%[markdown]green ~%-50% [PLAIN] grey}",
         "Q|A) blue |B) red|C) green|D) grey||1\n"},
        {"an [html] answer of a plain question, entities of HTML 4",
         "Q {=[html]&laquo;да&raquo;&nbsp;&ndash; <b>так</b> ~нет&hellip;}",
         "Q|A) «да» – так |B) нет&hellip;||||1\n"},
        {"a [plain] answer of an [html] question keeps its tags",
         "[html]<b>Q</b>&nbsp;&mdash; &#8470;1 {=[plain]<b>x</b> ~y&amp;z}",
         "Q — №1|A) <b>x</b> |B) y&z||||1\n"},
        {"answers' own letters are dropped, in any order, after a weight",
         "Q {~A. Liam ~B) Noah ~%100%D) Это ~c) Оно}", "Q|A) Liam|B) Noah|C) Это |D) Оно||3\n"},
        {"Cyrillic letters of their own", "Q {=а) да ~Б. нет}", "Q|A) да |B) нет||||1\n"},
        {"letters kept where one answer has none or two share one",
         "Q1 {=A. Lincoln ~Washington}\nQ2 {=A) x ~a) y}\nQ3 {=A.B ~B.C}",
         "Q1|A) A. Lincoln |B) Washington||||1\nQ2|A) A) x |B) a) y||||1\n"
         "Q3|A) A.B |B) B.C||||1\n"},
        {"comments, categories and blank lines between questions",
         "// комментарий\n$CATEGORY: $course$/top/x\n\n\nQ1 {=a ~b}\n// между\n\n\nQ2 {~a "
         "=b ~c ~d ~e}",
         "Q1|A) a |B) b||||1\nQ2|A) a|B) b |C) c|D) d|E) e|2\n"},
    };
    expectBuilt(cases);
}

// A missing word question, as teachers' grammar banks are mostly written, is
// asked with a gap where its answers stand, in any type the braces hold.
TEST_F(Exchange, GiftMissingWordsAreAskedWithAGap) {
    // The braces become "_____" where they stood, and the words on both sides stay in the stem.
    // Typed answers and numbers are dumped without letters and with 0. In "Pick" both 50% choices
    // get the trailing space and the number is 0, because more than one is right.
    const Built cases[] = {
        {"one choice, the gap amid the words", "Would you like {~=some ~a few} rice?",
         "Would you like _____ rice?|A) some |B) a few||||1\n"},
        {"the gap first", "::t::{~Few ~=A few} of us are going.",
         "_____ of us are going.|A) Few|B) A few ||||2\n"},
        {"several right answers", "Pick {~%50%a ~%50%b ~%-100%c} here.",
         "Pick _____ here.|A) a |B) b |C) c|||0\n"},
        {"a typed answer below lines of its own",
         "::t::The chef gave him the recipe.\n(WAS)\nHe {=was given the recipe by} the chef.",
         "The chef gave him the recipe.\r\n(WAS)\r\nHe _____ the chef.|was given the recipe "
         "by|||||0\n"},
        {"answers over several lines, the words after the brace",
         "Deep Thought said \" {\n=forty two#Yes\n=42\n}  is the answer.\"",
         "Deep Thought said \" _____  is the answer.\"|forty two|42||||0\n"},
        {"a number", "Water boils at {#100} degrees.", "Water boils at _____ degrees.|100|||||0\n"},
        {"[html] on both sides of the gap", "[html]<p>I {~=am ~is} <b>here</b>&nbsp;now</p>",
         "I _____ here now|A) am |B) is||||1\n"},
    };
    expectBuilt(cases);
}

// A question ends at its closing brace: what follows, blank line or not,
// is the next one, and every one is taken or named.
TEST_F(Exchange, GiftQuestionsAreAllAccountedFor) {
    // Unlike the shared tables, each case also names what was left out and the taken and left-out
    // counts of the done message.
    const struct {
        const char* name;
        std::string source;
        std::string questions;
        // One line per left-out question: the line it starts on, then the name of its type as the
        // message gives it.
        std::string skipped;
        const char* count;
    } cases[] = {
        {"titled questions without a blank line between",
         "::A:: Q1? {\n=yes\n~no\n}\n::B:: Q2? {\n=yes\n~no\n}\n",
         "Q1?|A) yes |B) no||||1\nQ2?|A) yes |B) no||||1\n", "", "2, не вошло: 0"},
        {"a category and a title right after a brace",
         "::Вопрос 13:: Q1 {=a ~b}\n$CATEGORY: $course$/top/x\n::Вопрос 14::Q2 {~c =d}\n",
         "Q1|A) a |B) b||||1\nQ2|A) c|B) d ||||2\n", "", "2, не вошло: 0"},
        {"untitled questions on consecutive lines", "Q1 {=a ~b}\nQ2 {}\nQ3 {~e =f}\n",
         "Q1|A) a |B) b||||1\nQ3|A) e|B) f ||||2\n", "2 эссе\n", "2, не вошло: 1"},
        {"a blank line before the closing brace", "Q {\n=a\n~b\n\n}\nR {=c ~d}",
         "Q|A) a |B) b||||1\nR|A) c |B) d||||1\n", "", "2, не вошло: 0"},
        {"a comment between the answers", "Q {\n=a\n// not this one\n~b\n}", "Q|A) a |B) b||||1\n",
         "", "1, не вошло: 0"},
        {"a text right after a question is a description of its own",
         "Q {=a ~b}\nПросто текст\n::T:: Ещё текст\n\nR {=c ~d}",
         "Q|A) a |B) b||||1\nR|A) c |B) d||||1\n", "2 описание\n3 описание\n", "2, не вошло: 2"},
        {"the words after a brace on its line belong to it",
         "Кітап {=оқылды ~жазылды} кеше.\nQ {=a ~b}",
         "Кітап _____ кеше.|A) оқылды |B) жазылды||||1\nQ|A) a |B) b||||1\n", "", "2, не вошло: 0"},
        {"a line without braces after a missing word goes on with it",
         "X {=a ~b} y.\n(hint)\nQ {=c ~d}",
         "X _____ y.\r\n(hint)|A) a |B) b||||1\nQ|A) c |B) d||||1\n", "", "2, не вошло: 0"},
        {"a cloze question's gaps run over its lines to a blank line",
         "::C:: Fill in.\nI {1:SA:=am} here.\nYou {1:MC:~is~=are} there.\nThey {:SHORTANSWER:=are} "
         "too.\n\nQ {=a ~b}",
         "Q|A) a |B) b||||1\n", "1 вопрос с вложенными ответами (Cloze)\n", "1, не вошло: 1"},
    };
    for (const auto& c : cases) {
        // Each build's file is deleted first, so no case is checked against a file the case before
        // it wrote.
        std::filesystem::remove(dir.path() / "Test1.ini");
        const auto r = build(c.source);
        // The streamed text is evaluated only when the assertion fails, so fault is dereferenced
        // only when it is set.
        ASSERT_FALSE(r.fault) << c.name << ": " << r.fault->line << " " << r.fault->message;
        EXPECT_EQ(built(), c.questions) << c.name;
        EXPECT_EQ(skippedList(r.skipped), c.skipped) << c.name;
        // The count is searched with its leading newline, its header and its closing dot, so "2,
        // не вошло: 0" cannot match inside a larger figure.
        EXPECT_NE(BuildDoneMessage(r).find(std::string("\nВопросов взято: ") + c.count + "."),
                  std::string::npos)
            << c.name << ": " << BuildDoneMessage(r);
    }
}

TEST_F(Exchange, GiftQuestionsOfOtherTypesAreLeftOutWithTheirLine) {
    const struct {
        const char* name;
        std::string other;
        const char* type;
    } cases[] = {
        {"essay", "Опишите рендеринг {}", "эссе"},
        {"several gaps", "Кітап {=оқылды ~жазылды} кеше {=a ~b}.",
         "вопрос с несколькими пропусками"},
        {"cloze", "Кітап {1:MC:=оқылды~жазылды} кеше.", "вопрос с вложенными ответами (Cloze)"},
        {"text without answers", "Просто текст", "описание"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.path() / "Test1.ini");
        // The multiple-choice question keeps GIFT recognised whatever the other is.
        const auto r = build("Q {=a ~b}\n\n// x\n" + c.other + "\n");
        ASSERT_FALSE(r.fault) << c.name << ": " << r.fault->message;
        EXPECT_EQ(built(), "Q|A) a |B) b||||1\n") << c.name;
        EXPECT_EQ(skippedList(r.skipped), "4 " + std::string(c.type) + "\n") << c.name;
        // The whole message is compared: the success line, the written file's path taken from
        // r.file, the counts, then each left-out question by its line and type.
        EXPECT_EQ(BuildDoneMessage(r), "Создание тестов успешно завершено.\n" + r.file +
                                           "\nВопросов взято: 1, не вошло: 1.\nВопросы других "
                                           "типов не вошли в тест:\nСтрока 4: " +
                                           std::string(c.type))
            << c.name;
    }
}

TEST_F(Exchange, GiftFaultsNameTheirLineAndWriteNothing) {
    const Refused cases[] = {
        {"no closing brace", "Q1 {=a ~b}\n\nQ {=a\n~b\n", 3, "нет закрывающей"},
        {"six choices", "Q {\n=a\n~b\n~c\n~d\n~e\n~f\n}", 7, "больше пяти"},
        {"no right answer", "Q {\n~a ~b}", 1, "нет правильного"},
        {"one choice", "Q {~%100%a}", 1, "меньше двух"},
        {"unclosed title", "::Q1 Q {=a ~b}", 1, "«::»"},
        {"an empty choice", "Q {\n=a\n~\n~b}", 3, "пустой"},
        {"no stem", "\n{=a ~b}", 2, "нет текста вопроса"},
        {"a choice of two lines", "Q {=a\\nb ~c}", 1, "несколько строк"},
        {"a character the code page lacks, on its own line", "Q {\n=a\n~b 漢\n}", 3,
         "символа «漢» (U+6F22)"},
        {"a character the code page lacks in the stem", "Stem\nzwei 😀 {=a ~b}", 2, "(U+1F600)"},
        {"a character the code page lacks after a missing word's gap", "Stem {=a ~b} x\nnext 漢", 2,
         "(U+6F22)"},
        {"text between the brace and the first answer", "Q1 {=a ~b}\n\nQ {x =a ~b}", 3,
         "перед первым"},
        {"text before the first answer, on its own line", "Q1 {=a ~b}\nQ {\nx\n=a ~b}", 3,
         "перед первым"},
        {"a fault past a blank line within the braces, at its own line", "::T::Q {\n=a\n~b\n\n~\n}",
         5, "пустой"},
        {"a brace left open before the next question", "Q1 {\n=a\n~b\n\n::Q2:: R {=c ~d}", 1,
         "нет закрывающей"},
        {"a brace left open right before a title", "Q1 {\n=a\n~b\n::Q2:: R {=c ~d}", 1,
         "нет закрывающей"},
        {"a brace left open right before a category",
         "Q0 {=a ~b}\nQ1 {\n=a\n$CATEGORY: x\nR {=c ~d}", 2, "нет закрывающей"},
        {"only questions of other types", "Q {}\n\nR {}\n", 3,
         "нет ни одного вопроса с выбором одного ответа (вопросов других типов: 2)"},
    };
    expectRefused(cases, false);
}

TEST_F(Exchange, BankOfALargePlatform) {
    // Stops at once on an empty read, which would otherwise build from nothing and fail with a
    // less telling message.
    const std::string bank = testsupport::slurp(EXCHANGE_FIXTURES_DIR "/platform_bank.gift");
    ASSERT_FALSE(bank.empty());
    const auto r = build(bank);
    ASSERT_FALSE(r.fault) << r.fault->line << " " << r.fault->message;
    // Typed answers, numbers, matching and several-right questions are all dumped with a 0. Only
    // the lettered forms still mark right choices with a trailing space.
    EXPECT_EQ(built(),
              "Үшөлшемді модельдегі полигон дегеніміз не?|A) Төбелермен шектелген жазық бет "
              "|B) Текстура файлы|C) Камера & жарық|||1\n"
              "Сколько вершин у куба?\r\nВыберите один ответ:|A) 6|B) 8 |C) 12|D) 4||2\n"
              "Сфера — это примитив?|A) Дұрыс / Верно |B) Қате / Неверно||||1\n"
              "Какой формат хранит сцену Blender?\r\n(расширение файла)|A) .blend |B) .obj"
              "|C) .fbx=.FBX|D) .stl|E) .3ds|1\n"
              "Назовите ось глубины|Z|z||||0\n"
              // Matching: the right items, the pairs in "ap".
              "Сопоставьте|vertex|edge|face|||0\n"
              "Поворот на прямой угол, градусов|90:0|||||0\n"
              // Several right answers: the file's "ap" lists them, not one.
              "Какие источники света направленные?|A) Солнце |B) Прожектор |C) Точечный|||0\n"
              "Какой оператор означает «равно» в выражении a = b {c}?|A) = (знак равенства) "
              "|B) ~ (тильда)|C) # (решётка)|D) \\ (обратная косая)|E) : (двоеточие)|1\n");
    // The one essay of the bank is left out under the line it starts on; the other nine questions
    // are taken.
    EXPECT_EQ(skippedList(r.skipped), "49 эссе\n");
    EXPECT_EQ(r.questions, 9);
}

// A bank as course authors keep them, nobody's here: every question it holds
// is taken or named, those written right after another too.
TEST_F(Exchange, EveryQuestionOfACourseBankIsTakenOrNamed) {
    const std::string bank = testsupport::slurp(EXCHANGE_FIXTURES_DIR "/course_bank.gift");
    ASSERT_FALSE(bank.empty());
    // Every question of this bank begins with a title at the start of a line, so counting such
    // lines counts the questions.
    std::size_t inFile = 0;
    for (const auto& line : platform::splitLines(bank))
        inFile += line.rfind("::", 0) == 0;
    const auto r = build(bank);
    ASSERT_FALSE(r.fault) << r.fault->line << " " << r.fault->message;
    // The count is pinned first, so a fixture that lost questions fails here rather than in the
    // sum below.
    EXPECT_EQ(inFile, 36u);
    // Every titled question must be either taken or named in the skipped list; none may vanish
    // between two others.
    EXPECT_EQ(static_cast<std::size_t>(r.questions) + r.skipped.size(), inFile);
    // Its true/false, several right answers, typed answers, numbers, missing
    // words and matching questions are taken too: the essay is not.
    EXPECT_EQ(r.questions, 35);
    const std::string dumped = built();
    // Each expected line is searched as a substring, so the order of the dump and the questions
    // not listed here do not matter.
    for (const char* question : {
             "I ___ in Almaty since 2019.|A) have lived |B) live|C) am living|D) lived||1\n",
             "Choose the correct form: «They ___ already left»|A) have |B) has|C) had been|||1\n",
             "Which word is a noun?|A) quickly|B) beautiful|C) engineer |D) run||3\n",
             "Le mot «vis» signifie…|A) screw |B) nut – ecrou|C) bolt|||1\n",
             "Что измеряет штангенциркуль?|A) массу|B) размеры |C) температуру|||2\n",
             "Сколько граней у куба?|A) Шесть |B) Четыре|C) Восемь|D) Двенадцать||1\n",
             "What does CAD stand for?|A) Computer-aided design |B) Cut and drill|C) Central "
             "axis direction|||1\n",
             "The scale 1:2 means|A) half size |B) double size|C) full size|||1\n",
             "Translate «чертёж»|drawing|blueprint||||0\n",
             "How many sides has a hexagon?|6|||||0\n",
             "Match the words|болт|гайка|шайба|||0\n",
             "A drawing shows a part _____ usually.|A) from one view only|B) in several views "
             "|C) without dimensions|||2\n",
         })
        EXPECT_NE(dumped.find(question), std::string::npos) << question << "\nin\n" << dumped;
    EXPECT_NE(BuildDoneMessage(r).find("Вопросов взято: 35, не вошло: 1."), std::string::npos);
}

} // namespace

namespace {

// A broken question keeps no other from being read: the build refuses the
// bank at it, naming every broken one, or leaves them out when told to.
TEST_F(Exchange, GiftBankWithBrokenQuestionsBuildsTheRestWhenAsked) {
    const std::string bank = "Q1 {=a ~b}\n\nQ2 {\n=a ~b ~c ~d ~e ~f\n}\n"
                             "Q3 {~a ~b}\nQ4 {~c =d}\n";
    // Without LeaveOut the build refuses. Its fault is the first broken question, yet it still
    // counts the two readable ones and lists both broken ones.
    const auto refused = build(bank);
    ASSERT_TRUE(refused.fault);
    EXPECT_EQ(refused.fault->line, 4);
    EXPECT_EQ(refused.readable, 2);
    ASSERT_EQ(refused.broken.size(), 2u);
    EXPECT_EQ(refused.broken[1].line, 6);
    EXPECT_EQ(refused.broken[1].message, "нет правильного ответа («=» или «~%100%»)");
    // A refused build writes no test file at all.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Test1.ini"));

    // BuildTestFile reads from a file, so the same bank is written out to pass LeaveOut.
    testsupport::spit(dir.path() / "bank.txt", bank);
    const auto r =
        BuildTestFile(dir.file("bank.txt"), testsupport::testName(platform::asciiStored("Test1")),
                      scratch, {}, {}, BrokenQuestions::LeaveOut);
    ASSERT_FALSE(r.fault);
    // With LeaveOut the two broken questions are skipped and the rest are written in their order.
    EXPECT_EQ(built(), "Q1|A) a |B) b||||1\nQ4|A) c|B) d ||||2\n");
    EXPECT_NE(BuildDoneMessage(r).find("Вопросов взято: 2, не вошло: 2.\nВопросы с ошибками не "
                                       "вошли в тест:\nСтрока 4: больше пяти вариантов ответа\n"
                                       "Строка 6: нет правильного ответа"),
              std::string::npos)
        << BuildDoneMessage(r);
}

} // namespace

namespace {

// True/false and several right answers go in with their keys and back out in
// GIFT, and what goes out reads back the same.
// A platform's export writes a third as ~%33.33333%: the right answers
// ticked, and only they, still earn the whole question.
TEST_F(Exchange, GiftExportedThirdsScoreWhole) {
    // Three weights of 33.33333% add up to 99.99999%, short of 100. Even so, the first Score below
    // must come out as exactly 1.0.
    ASSERT_FALSE(
        build("Q {\n\t~%33.33333%<p>a</p>\n\t~%33.33333%b\n\t~%33.33333%c\n\t~%-100%d\n}").fault);
    // The stored key is read back from the written file, not from the build result.
    const WholeTestFile whole = ReadWholeTestFile(dir.file("Test1.ini"));
    ASSERT_EQ(whole.questions.size(), 1u);
    const AnswerKey& key = whole.questions[0].key;
    EXPECT_EQ(key.type, QuestionType::Several);
    EXPECT_EQ(Score(key, 7u, 15u), 1.0);
    // The second ticking must earn less than the whole, and the third earns nothing.
    EXPECT_LT(Score(key, 3u, 15u), 1.0);
    EXPECT_EQ(Score(key, 15u, 15u), 0.0);
}

TEST_F(Exchange, GiftTrueFalseAndSeveralAnswersInAndOut) {
    // True/false takes T or FALSE, feedback after # is dropped, and =a =b ~c gives several right
    // answers with no weights written.
    const std::string bank = "Сфера? {T}\n\n"
                             "Куб? {FALSE#Нет}\n\n"
                             "Свет? {~%50%Солнце ~%50%Прожектор ~%-100%Точечный}\n\n"
                             "Оба? {=a =b ~c}\n";
    const auto r = build(bank);
    ASSERT_FALSE(r.fault) << r.fault->message;
    EXPECT_EQ(r.questions, 4);
    const WholeTestFile whole = ReadWholeTestFile(dir.file("Test1.ini"));
    ASSERT_FALSE(whole.refusal) << *whole.refusal;
    ASSERT_EQ(whole.questions.size(), 4u);
    const auto& q = whole.questions;
    EXPECT_EQ(q[0].key.type, QuestionType::TrueFalse);
    EXPECT_EQ(q[0].key.right, 1u);
    EXPECT_EQ(q[1].key.type, QuestionType::TrueFalse);
    EXPECT_EQ(q[1].key.right, 2u);
    EXPECT_EQ(q[2].key.type, QuestionType::Several);
    EXPECT_EQ(q[2].key.right, 3u);
    ASSERT_TRUE(q[2].key.weights);
    // Weights are kept per choice and padded with zeros up to five.
    EXPECT_EQ(*q[2].key.weights, (std::array<double, 5>{50, 50, -100, 0, 0}));
    EXPECT_EQ(q[3].key.type, QuestionType::Several);
    EXPECT_EQ(q[3].key.right, 3u);
    EXPECT_FALSE(q[3].key.weights) << "no weight written: all or nothing";

    const ExportResult gift = ExportQuestions(whole.questions, ExchangeFormat::Gift);
    ASSERT_FALSE(gift.refusal) << *gift.refusal;
    // FALSE goes out as F. The unweighted =a =b ~c goes out as 50%, 50% and -100%, since two right
    // answers of three share the whole.
    for (const char* part : {"Сфера? {T}", "Куб? {F}", "~%50%Солнце", "~%-100%Точечный",
                             "~%50%a\r\n~%50%b\r\n~%-100%c"})
        EXPECT_NE(gift.text.find(part), std::string::npos) << part << " in\n" << gift.text;
    const ImportResult back = ReadGift(gift.text);
    ASSERT_EQ(back.questions.size(), 4u);
    // Only the first three are compared: the fourth went out with written weights, while it was
    // stored without them.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.questions[i].stored.key.type, q[i].key.type) << i;
        EXPECT_EQ(back.questions[i].stored.key.right, q[i].key.right) << i;
        EXPECT_EQ(back.questions[i].stored.key.weights, q[i].key.weights) << i;
    }
    const ExportResult aiken = ExportQuestions(whole.questions, ExchangeFormat::Aiken);
    // Aiken takes one-answer questions only. The refusal names the first question it cannot hold,
    // here the true/false one.
    ASSERT_TRUE(aiken.refusal);
    EXPECT_NE(aiken.refusal->find("Вопрос 1: "), std::string::npos) << *aiken.refusal;

    // Built again over it from questions of one choice: no type is left behind.
    ASSERT_FALSE(build("A {=a ~b}\n\nB {=c ~d}\n\nC {=e ~f}\n").fault);
    const WholeTestFile again = ReadWholeTestFile(dir.file("Test1.ini"));
    ASSERT_FALSE(again.refusal) << *again.refusal;
    for (const StoredQuestion& one : again.questions) {
        EXPECT_EQ(one.key.type, QuestionType::OneChoice);
        EXPECT_FALSE(one.key.weights);
        EXPECT_EQ(one.right, 1);
    }
}

} // namespace

namespace {

// Short answers and numbers: the answers that earn all the points are the
// accepted ones, stored without a prefix (the dump's "0": "ap" lists them).
TEST_F(Exchange, GiftTypedAnswersAndNumbersBuild) {
    // Only answers worth the whole question are accepted and stored. A %50% answer is dropped,
    // feedback is dropped, and a comma is read as the decimal point, so 2,5:0,5 becomes 2.5:0.5.
    const Built cases[] = {
        {"short answer of two", "Ось глубины? {=Z =z}", "Ось глубины?|Z|z||||0\n"},
        {"one short answer, feedback dropped", "Столица? {=Астана#Иә}", "Столица?|Астана|||||0\n"},
        {"escapes and markup in a short answer", "Q {=a\\=b =[html]<b>x</b>&amp;y}",
         "Q|a=b|x&y||||0\n"},
        {"partial credit is no accepted answer", "Q {=%100%куб =%50%куби =%0%шар}",
         "Q|куб|||||0\n"},
        {"number", "Прямой угол? {#90}", "Прямой угол?|90|||||0\n"},
        {"number with tolerance", "Pi? {#3.14:0.01#Жарайсың}", "Pi?|3.14:0.01|||||0\n"},
        {"range", "Q {#1..5}", "Q|1..5|||||0\n"},
        {"several numbers, a partial one left out", "Q {#=3:0.1 =%50%4 =-1..1}",
         "Q|3:0.1|-1..1||||0\n"},
        {"a comma read as the point", "Q {#2,5:0,5}", "Q|2.5:0.5|||||0\n"},
        // As the learning platforms' own pages write them.
        {"names of a man", "Who's buried in Grant's tomb?{=Grant =Ulysses S. Grant =Ulysses Grant}",
         "Who's buried in Grant's tomb?|Grant|Ulysses S. Grant|Ulysses Grant|||0\n"},
        {"a year, half credit for close",
         "When was Ulysses S. Grant born?{#\n    =1822:0      # Correct! Full credit.\n"
         "    =%50%1822:2 # He was born in 1822. Half credit for being close.\n}",
         "When was Ulysses S. Grant born?|1822:0|||||0\n"},
        {"pi to three places", "What is the value of pi (to 3 decimal places)? {#3.1415:0.0005}",
         "What is the value of pi (to 3 decimal places)?|3.1415:0.0005|||||0\n"},
    };
    expectBuilt(cases);
}

TEST_F(Exchange, GiftTypedAnswersAndNumbersRefusedByLine) {
    // Each case gives the fault's line and part of its message. A range written backwards, such as
    // 5..1, is refused as no number, like a word or a negative tolerance.
    const Refused cases[] = {
        {"no full answer", "Q {\n=%50%a}", 1, "нет ответа на полный балл"},
        {"six accepted", "Q {\n=a =b =c =d =e\n=f}", 3, "больше пяти принимаемых ответов"},
        {"an empty accepted", "Q {=a\n=}", 2, "пустой ответ"},
        {"a word for a number", "Q {#три}", 1, "«три» — не число"},
        {"a range the wrong way round", "Q {\n#=1..5\n=5..1}", 3, "«5..1» — не число"},
        {"a negative tolerance", "Q {#3:-1}", 1, "не число"},
        {"no number at all", "Q {#}", 1, "не число"},
        {"six numbers", "Q {#=1 =2 =3 =4 =5 =6}", 1, "больше пяти принимаемых чисел"},
    };
    expectRefused(cases, false);
}

// What goes out in GIFT reads back the same; Aiken holds neither.
TEST_F(Exchange, GiftTypedAnswersAndNumbersInAndOut) {
    // 22/7 is not accepted as a range bound, so the whole bank is refused and the next build drops
    // it.
    const auto r = build("Назовите {=Сфера =шар : мяч}\n\nПрямой угол? {#90}\n\n"
                         "Pi? {#=3.14:0.01 =22/7..3.15 }\n\nQ {#1..5}\n");
    ASSERT_TRUE(r.fault) << "22/7 is no number";
    ASSERT_FALSE(build("Назовите {=Сфера =[шар] \\: мяч}\n\nПрямой угол? {#90}\n\n"
                       "Pi? {#=3.14:0.01 =3.1..3.15 }\n\nQ {#1..5}\n")
                     .fault);
    const WholeTestFile whole = ReadWholeTestFile(dir.file("Test1.ini"));
    ASSERT_FALSE(whole.refusal) << *whole.refusal;
    ASSERT_EQ(whole.questions.size(), 4u);
    EXPECT_EQ(whole.questions[0].key.type, QuestionType::Typed);
    EXPECT_EQ(whole.questions[0].key.right, 3u);
    EXPECT_EQ(whole.questions[2].key.type, QuestionType::Number);
    EXPECT_EQ(whole.questions[2].key.right, 3u);
    const ExportResult gift = ExportQuestions(whole.questions, ExchangeFormat::Gift);
    ASSERT_FALSE(gift.refusal) << *gift.refusal;
    // The export uses CRLF line ends with a blank line after each question. [шар] gains [plain] so
    // it is not read back as a format marker, the escaped colon stays escaped, and the space
    // before the closing brace is dropped.
    EXPECT_EQ(gift.text, "Назовите {=Сфера =[plain][шар] \\: мяч}\r\n\r\n"
                         "Прямой угол? {#90}\r\n\r\n"
                         "Pi? {#=3.14:0.01 =3.1..3.15}\r\n\r\n"
                         "Q {#1..5}\r\n\r\n");
    const ImportResult back = ReadGift(gift.text);
    // The streamed text is evaluated only when broken is not empty, so its first entry exists when
    // it is read.
    ASSERT_TRUE(back.broken.empty()) << back.broken[0].message;
    ASSERT_EQ(back.questions.size(), whole.questions.size());
    for (std::size_t i = 0; i < back.questions.size(); ++i) {
        EXPECT_EQ(back.questions[i].stored.key.type, whole.questions[i].key.type) << i;
        EXPECT_EQ(back.questions[i].stored.key.right, whole.questions[i].key.right) << i;
        EXPECT_EQ(back.questions[i].stored.question.answers, whole.questions[i].question.answers)
            << i;
    }
    const ExportResult aiken = ExportQuestions(whole.questions, ExchangeFormat::Aiken);
    ASSERT_TRUE(aiken.refusal);
    // Questions of typed and number types are refused by Aiken with the exact message, naming
    // question 1.
    EXPECT_EQ(*aiken.refusal, "Вопрос 1: в формате Aiken — только вопросы с одним ответом");
}

} // namespace
