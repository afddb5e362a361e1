// The administrator's question analysis over the answers that students gave,
// and the register and the analysis on paper, driven through the main window.
#include "accounts/scrambled.h"
#include "app/tform1.h"
#include "progress/analysisscreen.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <map>
#include <utility>

using namespace windowtest;
using widgets::Dialogs;

namespace {

// Looks the table up by object name on every call, so callers always get the grid the window holds
// at that moment.
QTableView* grid(const app::TForm1& form) {
    return component<QTableView>(form, "AnalysisGrid");
}

// Gives each shown row as one string of its cells joined by '|', e.g. "2|Екінші
// сұрақ?|2|100,0|0|0|2 ✓|0|0|—|", which is how the tests below compare rows.
QStringList tableRows(const app::TForm1& form) {
    return shownRows(*grid(form)->model());
}

// Moves the box by Down and Up key presses rather than setCurrentIndex, so the change goes through
// the box's keyboard handling as a user's would. The index must be one the box holds.
void chooseIn(app::TForm1& form, const QString& combo, int index) {
    auto* box = component<QComboBox>(form, combo);
    box->setFocus();
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

// A student signs in, in a copy of the program of their own, and answers.
void takeTest(const QString& name, const QString& test, const QList<int>& answers) {
    // Each student gets a window of their own. It is a local unique_ptr, so it closes when this
    // function returns and before the next student's window is made.
    auto form = shownMainWindow();
    signIn(*form, name, "1");
    choose(*form, test);
    for (const int k : answers)
        answer(*form, k);
    // Being back on Panel2 after the last answer shows the attempt ran to its end, which is when
    // it reaches the answers log.
    QCOMPARE(frontPanel(*form), QString("Panel2"));
}

// Signs in as the administrator and picks N35, which brings Panel9 with the analysis to the front.
// The window is returned so the caller can keep working in it.
std::unique_ptr<app::TForm1> analysisOpen() {
    auto form = shownMainWindow();
    signIn(*form, "admin", "secret");
    choose(*form, "N35");
    return form;
}

// The text of a PDF, pages split at form feeds.
QStringList pdfPages(const QString& file) {
    // Runs the external pdftotext tool: "-layout" keeps the columns apart on each line, and "-"
    // sends the text to standard output. A failure or a run longer than 60 s stops the whole test
    // run, not just this case.
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("pdftotext failed on %s", qPrintable(file));
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
    // pdftotext ends every page with a form feed, so the split leaves an empty last piece, which
    // must not count as a page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Three questions, keys A, C, E.
void threeQuestions() {
    // The numbers 1, 3 and 5 are the keys counted from 1, so they are A, C and E.
    writeTestFile("test1", {{"Бірінші сұрақ: үшбұрыш?", 1}, {"Екінші сұрақ?", 3}, {"Үшінші?", 5}},
                  3);
}

// The grid's eleven column titles joined by '|'. The five letter columns hold how many attempts
// chose each answer.
const QString kHeader = "№|Вопрос|Ответов|Верно, %|A|B|C|D|E|Различение|Замечание";

} // namespace

// Each private slot is one Qt Test case. init and cleanup run around every case, so each one works
// in a fresh course directory.
class AnalysisWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }

    void menuItemAfterTheRegister();
    void screenOfTheStack_data();
    void screenOfTheStack();
    void twoStudentsAnswersCounted();
    void wrongTypedAnswersNamedInTheRemarks();
    void choicesDoNotRereadTheFile();
    void rebuiltQuestionShownApart();
    void matchingPairsCountedEach();
    void exportsAnswersAndAnalysis();
    void analysisOnPaper();
    void registerOnPaper();
    void filesFollowTheUmask_data();
    void filesFollowTheUmask();

private:
    // The current case's course directory, made in init and handed to endCase in cleanup. The
    // tests read and write the program's files through it.
    std::unique_ptr<CourseDir> course_;
};

void AnalysisWindowTest::menuItemAfterTheRegister() {
    auto form = shownMainWindow();
    signIn(*form, "admin", "secret");
    const auto items = component<QMenu>(*form, "notch")->actions();
    QStringList names;
    for (const QAction* a : items)
        names << a->objectName();
    // The analysis item must come last in the menu, after N30 and N32.
    QCOMPARE(names, (QStringList{"N30", "N32", "N35"}));
    QCOMPARE(textOf(*form, "N35"), QString("Анализ вопросов"));
    choose(*form, "N35");
    QCOMPARE(frontPanel(*form), QString("Panel9"));
    auto* tests = component<QComboBox>(*form, "AnalysisTest");
    QCOMPARE(tests->count(), 7);
    QCOMPARE(tests->itemText(0), QString("Тест 1"));
    QCOMPARE(tests->itemText(6), QString("Тест 7"));
    // Index 0 counts only the last attempt; index 1 counts every attempt, as
    // choicesDoNotRereadTheFile shows.
    QCOMPARE(component<QComboBox>(*form, "AnalysisAttempts")->currentIndex(), 0);
    for (const auto& [button, text] :
         std::map<QString, QString>{{"AnswersCsvButton", "Ответы в CSV…"},
                                    {"AnalysisCsvButton", "Анализ в CSV…"},
                                    {"AnalysisPdfButton", "PDF…"},
                                    {"AnalysisPrintButton", "Печать…"},
                                    {"AnalysisBackButton", "<<Назад"}})
        QCOMPARE(textOf(*form, button), text);
    // No answers file yet: an empty table, no error.
    QCOMPARE(grid(*form)->model()->rowCount(), 0);
    // With no answers file the summary still shows a count of zero, and no message box is raised.
    QCOMPARE(textOf(*form, "AnalysisSummary"), QString("Попыток: 0"));
    QVERIFY(Dialogs::shown().isEmpty());
    click(*form, "AnalysisBackButton");
    // The back button returns to the first panel, not to a panel that was shown before.
    QCOMPARE(frontPanel(*form), QString("Panel1"));
}

// For the six Show… operations the front is left empty, so only Panel9 being hidden is checked.
// The settings screen opens over the analysis, and closing it leaves Panel9 in front.
void AnalysisWindowTest::screenOfTheStack_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("front");
    for (const char* op : {"ShowSignInScreen", "ShowContentScreen", "ShowTestScreen",
                           "ShowProgressScreen", "ShowLogScreen", "ShowRegisterScreen"})
        QTest::newRow(op) << op << "";
    QTest::newRow("ShowSettingsScreen") << "ShowSettingsScreen"
                                        << "Panel7";
    QTest::newRow("CloseSettingsScreen leaves it") << "CloseSettingsScreen"
                                                   << "Panel9";
}

void AnalysisWindowTest::screenOfTheStack() {
    QFETCH(QString, operation);
    QFETCH(QString, front);
    auto form = analysisOpen();
    // The other panels are shown on purpose. This gives ShowAnalysisScreen something to hide
    // later, and it checks that show() alone does not take the front from Panel9.
    for (const char* panel : {"Panel1", "Panel2", "Panel3", "Panel6", "Panel8"})
        widget(*form, panel)->show();
    QCOMPARE(frontPanel(*form), QString("Panel9"));
    runScreenOperation(*form, operation);
    // Panel9 stays visible only when the operation leaves it in front, that is only in the
    // CloseSettingsScreen row.
    QCOMPARE(flag(*form, "Panel9"), front == "Panel9");
    if (!front.isEmpty())
        QCOMPARE(frontPanel(*form), front);
    // Reopening the analysis must hide every other panel, Panel4 included, although this case
    // never showed it.
    form->ShowAnalysisScreen();
    for (const char* panel : {"Panel1", "Panel2", "Panel3", "Panel4", "Panel6", "Panel8"})
        QVERIFY2(!flag(*form, panel), panel);
}

void AnalysisWindowTest::twoStudentsAnswersCounted() {
    threeQuestions();
    addUser("Әсел", "1", {});
    addUser("Нұрлан", "1", {});
    // Әсел has 3 of 3 right; Нұрлан chose B for question 1 and A for question 3, so only question
    // 2 is right.
    takeTest("Әсел", "test1", {1, 3, 5});   // all right
    takeTest("Нұрлан", "test1", {2, 3, 1}); // the second only
    // One line per attempt, the names as stored bytes.
    const QByteArray log = course_->read("answers.log");
    // Two CRLF line ends mean two attempts; the check for "Әсел | " shows each line starts with
    // the name and the separator.
    QCOMPARE(log.count("\r\n"), 2);
    QVERIFY(log.startsWith(QByteArray(widgets::stored("Әсел | ").bytes().c_str())));

    auto form = analysisOpen();
    // The tester watches the model for as long as it lives and reports any break of the item-model
    // contract as a test failure.
    QAbstractItemModelTester tester(grid(*form)->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList header;
    for (int c = 0; c < grid(*form)->model()->columnCount(); ++c)
        header << grid(*form)->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(header.join('|'), kHeader);
    // Question 1 got one A (the key, marked ✓) and one B, so 1 of 2 is 50,0. Question 2 got C
    // twice, so 100,0. The discrimination shows "—" below 30 attempts.
    QCOMPARE(tableRows(*form), (QStringList{
                                   "1|Бірінші сұрақ: үшбұрыш?|2|50,0|1 ✓|1|0|0|0|—|",
                                   "2|Екінші сұрақ?|2|100,0|0|0|2 ✓|0|0|—|",
                                   "3|Үшінші?|2|50,0|1|0|0|0|1 ✓|—|",
                               }));
    // The mean is 4 right of 6 asked, which gives 66,7%. Three of three gives grade 5 and one of
    // three gives grade 2, so each of those grades counts 1.
    QCOMPARE(textOf(*form, "AnalysisSummary"),
             QString("Попыток: 2; верных ответов в среднем: 66,7%; оценки: 5 — 1, 4 — 0, 3 — 0, "
                     "2 — 1, 1 — 0"));
    const QModelIndex question = grid(*form)->model()->index(0, 1);
    QCOMPARE(question.data(Qt::ToolTipRole).toString(), QString("Бірінші сұрақ: үшбұрыш?"));
    // Two attempts are too few for a remark or the discrimination: the cells
    // and the headers say from how many they are given.
    const QAbstractItemModel* model = grid(*form)->model();
    // The tooltips give the thresholds: remarks need at least 10 attempts and the discrimination
    // at least 30.
    QCOMPARE(
        model->index(1, progress::AnalysisModel::kColumns - 1).data(Qt::ToolTipRole).toString(),
        QString("Вопрос задан в 2 попытках; замечания — когда он задан не менее чем в 10 "
                "попытках"));
    QCOMPARE(model->index(1, progress::AnalysisModel::kDiscriminationColumn)
                 .data(Qt::ToolTipRole)
                 .toString(),
             QString("Вопрос задан в 2 попытках; различение — когда он задан не менее чем в 30 "
                     "попытках"));
    QCOMPARE(
        model->index(0, progress::AnalysisModel::kAskedColumn).data(Qt::ToolTipRole).toString(),
        QString("Вопрос задан в 2 попытках"));
    QVERIFY(
        model->headerData(progress::AnalysisModel::kColumns - 1, Qt::Horizontal, Qt::ToolTipRole)
            .toString()
            .endsWith("не менее чем в 10 попытках"));
    QVERIFY(model
                ->headerData(progress::AnalysisModel::kDiscriminationColumn, Qt::Horizontal,
                             Qt::ToolTipRole)
                .toString()
                .endsWith("не менее чем в 30 попытках"));
    // Another test has no attempts.
    chooseIn(*form, "AnalysisTest", 1);
    // Test 2 has no attempts in the log, so it shows no rows. Returning to test 1 brings its three
    // rows back.
    QCOMPARE(grid(*form)->model()->rowCount(), 0);
    chooseIn(*form, "AnalysisTest", 0);
    QCOMPARE(grid(*form)->model()->rowCount(), 3);
    // Sorting by facility, highest first.
    grid(*form)->sortByColumn(3, Qt::DescendingOrder);
    QCOMPARE(tableRows(*form).first().section('|', 0, 0), QString("2"));
}

// A typed answer has no letters to count: the remarks name the wrong answers
// typed most often, the same in any case or blanks counted together.
void AnalysisWindowTest::wrongTypedAnswersNamedInTheRemarks() {
    writeTestFile("test1", {{"Пішін?", 1}, {"Екінші?", 1}}, 2);
    // Rewrites question 1 in test1.ini as a typed question whose accepted answer is "sphere".
    // Question 2 keeps its letter key A.
    for (const auto& [key, value] : {std::pair{"type", "typed"}, {"ap", "1"}, {"a1", "sphere"}})
        accounts::WriteScrambled(widgets::stored("1"), key, widgets::stored(value),
                                 "\\data\\tests\\test1.ini");
    // "ball" and " Ball " count together as «ball», since case and surrounding blanks are ignored.
    // Only "sphere" is right, so 1 of 4 gives 25,0, and the letter cells stay empty.
    const QStringList typed = {"ball", " Ball ", "sphere", "cube"};
    for (int i = 0; i < typed.size(); ++i) {
        const QString name = QString("Оқушы %1").arg(i + 1);
        addUser(name, "1", {});
        auto form = shownMainWindow();
        signIn(*form, name, "1");
        choose(*form, "test1");
        QTest::keyClicks(component<QLineEdit>(*form, "AnswerEdit"), typed[i]);
        QTest::mouseClick(widget(*form, "AnswerButton"), Qt::LeftButton);
        // Question 2 is answered A by all four students, giving 4 ✓ and 100,0.
        answer(*form, 1);
        QCOMPARE(frontPanel(*form), QString("Panel2"));
    }
    auto form = analysisOpen();
    QCOMPARE(tableRows(*form),
             (QStringList{
                 "1|Пішін?|4|25,0||||||—|Частые неверные ответы: «ball» — 2, «cube» — 1",
                 "2|Екінші?|4|100,0|4 ✓|0|0|0|0|—|",
             }));
}

void AnalysisWindowTest::choicesDoNotRereadTheFile() {
    threeQuestions();
    addUser("Әсел", "1", {});
    // The first attempt is all B, so only question 1 differs from the key. The second attempt is
    // all right.
    takeTest("Әсел", "test1", {2, 2, 2});
    takeTest("Әсел", "test1", {1, 3, 5});
    auto form = analysisOpen();
    // At index 0 only the last attempt is counted, so question 1 shows 1 attempt.
    QCOMPARE(tableRows(*form).first().section('|', 2, 2), QString("1")); // the last attempt
    // The log is removed after the screen has read it. Every later choice must work from the data
    // already loaded.
    course_->remove("answers.log");
    chooseIn(*form, "AnalysisAttempts", 1);
    // With every attempt counted, question 1 has one A and one B, so it shows 50,0, although the
    // file is gone.
    QCOMPARE(tableRows(*form).first(), QString("1|Бірінші сұрақ: үшбұрыш?|2|50,0|1 ✓|1|0|0|0|—|"));
    // Switching to another test and back, and sorting, still give the three rows from memory.
    chooseIn(*form, "AnalysisTest", 3);
    chooseIn(*form, "AnalysisTest", 0);
    grid(*form)->sortByColumn(2, Qt::AscendingOrder);
    QCOMPARE(grid(*form)->model()->rowCount(), 3);
    // Opening the screen again reads the file again.
    choose(*form, "N35");
    QCOMPARE(grid(*form)->model()->rowCount(), 0);
}

void AnalysisWindowTest::rebuiltQuestionShownApart() {
    threeQuestions();
    addUser("Әсел", "1", {});
    takeTest("Әсел", "test1", {1, 3, 5});
    // The test is rebuilt: question 1 gets new text and key B, while questions 2 and 3 stay the
    // same.
    writeTestFile("test1", {{"Жаңа сұрақ?", 2}, {"Екінші сұрақ?", 3}, {"Үшінші?", 5}}, 3);
    addUser("Нұрлан", "1", {});
    takeTest("Нұрлан", "test1", {2, 3, 5});
    auto form = analysisOpen();
    const QStringList rows = tableRows(*form);
    // Four rows: the old and the new form of question 1 apart, and one row each for the unchanged
    // questions 2 and 3.
    QCOMPARE(rows.size(), 4);
    // The old form is labelled "1а" and named by its code, since its text is no longer in the test
    // file. It holds Әсел's one A.
    QVERIFY2(rows[0].startsWith("1а|(прежний вариант вопроса, код "), qPrintable(rows[0]));
    QVERIFY2(rows[0].endsWith("|1|100,0|1 ✓|0|0|0|0|—|"), qPrintable(rows[0]));
    // The new form "1б" holds Нұрлан's B, the new key.
    QCOMPARE(rows[1], QString("1б|Жаңа сұрақ?|1|100,0|0|1 ✓|0|0|0|—|"));
    // Question 2 did not change, so both attempts count in one row.
    QCOMPARE(rows[2].section('|', 0, 2), QString("2|Екінші сұрақ?|2"));
}

// A matching question's row counts, under each pair's letter, the attempts
// that matched it right.
void AnalysisWindowTest::matchingPairsCountedEach() {
    writeTestFile("test1", {{"Сәйкестендіріңіз", 1}, {"Екінші сұрақ?", 3}}, 2);
    const std::string file = "\\data\\tests\\test1.ini";
    // Makes question 1 a matching question with two items, Куб and Шар, and the choices Cube,
    // Sphere and Torus; a4 and a5 are set empty.
    const std::map<std::string, QString> keys = {
        {"type", "matching"}, {"m1", "Куб"}, {"a1", "Cube"}, {"m2", "Шар"}, {"a2", "Sphere"},
        {"a3", "Torus"},      {"a4", ""},    {"a5", ""},     {"ap", "12"}};
    for (const auto& [key, value] : keys)
        accounts::WriteScrambled(widgets::stored("1"), key, widgets::stored(value), file);
    // The lists as the student moves down them: Cube, Sphere, Torus.
    const auto take = [](const QString& name, int first, int second) {
        addUser(name, "1", {});
        auto form = shownMainWindow();
        signIn(*form, name, "1");
        choose(*form, "test1");
        chooseIn(*form, "MatchCombo1", first);
        chooseIn(*form, "MatchCombo2", second);
        QTest::mouseClick(component<QPushButton>(*form, "AnswerButton"), Qt::LeftButton);
        // The second question is answered C, its key, in both attempts.
        answer(*form, 3);
    };
    take("Әсел", 1, 2);   // both right
    take("Нұрлан", 2, 0); // Sphere for the cube, nothing for the ball
    auto form = analysisOpen();
    // Pair A and pair B are each right in 1 of 2 attempts. Only Әсел got the whole question, so it
    // shows 50,0, and the unused letters C to E stay empty.
    QCOMPARE(tableRows(*form), (QStringList{
                                   "1|Сәйкестендіріңіз|2|50,0|1|1||||—|",
                                   "2|Екінші сұрақ?|2|100,0|0|0|2 ✓|0|0|—|",
                               }));
    QCOMPARE(grid(*form)
                 ->model()
                 ->index(0, progress::AnalysisModel::kFirstAnswerColumn + 1)
                 .data(Qt::ToolTipRole)
                 .toString(),
             QString("Пара B сопоставлена верно в 1 попытке из 2"));
}

void AnalysisWindowTest::exportsAnswersAndAnalysis() {
    threeQuestions();
    addUser("Әсел", "1", {});
    // Question 3 is answered B against key E, so it is wrong in every copied attempt.
    takeTest("Әсел", "test1", {1, 3, 2});
    const QByteArray line = course_->read("answers.log");
    // The 19 characters after the first " | " are taken as the attempt's time, to be matched in
    // the export.
    const QString when = QString::fromLatin1(line.mid(line.indexOf(" | ") + 3, 19));
    // Nine more students answered alike: enough attempts for the remarks.
    QByteArray more = line;
    // Copies Әсел's line for students S2 to S10, keeping everything from the separator on. That
    // gives ten equal attempts, exactly the threshold for remarks.
    for (int n = 2; n <= 10; ++n)
        more += QByteArray("S") + QByteArray::number(n) + line.mid(line.indexOf(" | "));
    course_->write("answers.log", more);
    auto form = analysisOpen();

    // Queues the file name the save dialog returns and the OK for the "file saved" notice, in the
    // order the click will use them.
    Dialogs::setNextFileName(course_->path() + "/otvety.csv");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "AnswersCsvButton");
    QVERIFY(Dialogs::last().text.startsWith("Файл сохранён:"));
    // The name offered in the dialog lies in the current directory and differs from the path
    // chosen, so the chosen path must win.
    QCOMPARE(Dialogs::lastProposedFileName(), QDir::current().filePath("otvety.csv"));
    const QByteArray answers = course_->read("otvety.csv");
    QVERIFY(answers.startsWith(kBom + QString("Пользователь;Дата и время;Тест;№ по порядку;"
                                              "№ вопроса;Код вопроса;Ответ;Верный ответ;Верно\r\n"
                                              "Әсел;%1;test1;1;1;")
                                          .arg(when)
                                          .toUtf8()));
    // One header line plus one line per question per attempt gives 1 + 3 × 10 = 31.
    QCOMPARE(answers.count("\r\n"), 1 + 3 * 10);
    QVERIFY(answers.endsWith(";B;E;0\r\n"));

    Dialogs::setNextFileName(course_->path() + "/analiz.csv");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "AnalysisCsvButton");
    QVERIFY(Dialogs::last().text.startsWith("Файл сохранён:"));
    QCOMPARE(Dialogs::lastProposedFileName(), QDir::current().filePath("analiz.csv"));
    // The analysis CSV adds a key column. With ten attempts the remarks appear: 100,0 reads as too
    // easy, and 0,0 with B chosen more than E as too hard or a wrong key. That remark holds ';',
    // so it is quoted.
    QCOMPARE(course_->read("analiz.csv"),
             kBom + QString("№;Вопрос;Ответов;Верно, %;Верный ответ;A;B;C;D;E;Различение;"
                            "Замечание\r\n"
                            "1;Бірінші сұрақ: үшбұрыш?;10;100,0;A;10;0;0;0;0;—;слишком лёгкий\r\n"
                            "2;Екінші сұрақ?;10;100,0;C;0;0;10;0;0;—;слишком лёгкий\r\n"
                            "3;Үшінші?;10;0,0;E;0;10;0;0;0;—;\"слишком трудный или неверный "
                            "ключ?; ответ B выбирают чаще верного\"\r\n")
                        .toUtf8());
}

void AnalysisWindowTest::analysisOnPaper() {
    // Enough questions for more than one page.
    QList<TestQuestion> questions;
    // The keys cycle through 1 + i % 5, which is B, C, D, E, A, and so on, and the answers below
    // follow the same rule, so every answer is right.
    for (int i = 1; i <= 70; ++i)
        questions.append({QStringLiteral("Сұрақ №%1: қай әріп?").arg(i), 1 + i % 5});
    writeTestFile("test1", questions, 70);
    addUser("Әсел", "1", {});
    QList<int> answers;
    for (int i = 1; i <= 70; ++i)
        answers << 1 + i % 5;
    takeTest("Әсел", "test1", answers);
    auto form = analysisOpen();

    const QString file = course_->path() + "/analiz.pdf";
    Dialogs::setNextFileName(file);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "AnalysisPdfButton");
    QVERIFY(Dialogs::last().text.startsWith("Файл сохранён:"));
    QCOMPARE(Dialogs::lastProposedFileName(), QDir::current().filePath("analiz.pdf"));
    // The printer's route lays out the same document.
    const QString printed = course_->path() + "/printed.pdf";
    Dialogs::setNextPrintFile(printed);
    click(*form, "AnalysisPrintButton");
    // The saved PDF and the one printed to a file are checked alike.
    for (const QString& pdf : {file, printed}) {
        const QStringList pages = pdfPages(pdf);
        QVERIFY2(pages.size() >= 2, qPrintable(pdf));
        QVERIFY(pages[0].contains("3D модельдеу"));
        QVERIFY(pages[0].contains("Анализ вопросов — Тест 1"));
        const QString all = pages.join('\n');
        // Every row, each with its Kazakh letters (a cell may wrap its text).
        for (int i = 1; i <= 70; ++i)
            QVERIFY2(all.contains(QStringLiteral("Сұрақ №%1: қай").arg(i)), qPrintable(pdf));
        // Each row's question text may wrap, but "әріп?" must still appear exactly once per
        // question, 70 times.
        QCOMPARE(all.count("әріп?"), 70);
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY2(pages[p].contains("Различение"), "the header on every page");
            const QStringList lines = pages[p].trimmed().split('\n');
            // The last text line of each page is its page number, counted from 1.
            QCOMPARE(lines.last().trimmed(), QString::number(p + 1));
        }
    }
    // A cancelled dialog prints nothing.
    Dialogs::setNextPrintFile(QString());
    click(*form, "AnalysisPrintButton");
}

void AnalysisWindowTest::registerOnPaper() {
    QStringList names;
    for (int i = 1; i <= 60; ++i) {
        names << QStringLiteral("Оқушы Әсел-Ұлан %1").arg(i);
        // Sixty students, so the register needs more than one page.
        addUser(names.last(), "1", {1 + i % 5, 4});
    }
    auto form = shownMainWindow();
    signIn(*form, "admin", "secret");
    choose(*form, "N32");
    const QString file = course_->path() + "/ведомость.pdf";
    Dialogs::setNextFileName(file);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "RegisterPdfButton");
    // Only the "file saved" notice is shown, and it names the native absolute path.
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::last().text,
             "Файл сохранён:\n" + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    QCOMPARE(Dialogs::lastProposedFileName(), QDir::current().filePath("vedomost.pdf"));
    const QStringList pages = pdfPages(file);
    QVERIFY(pages.size() >= 2);
    QVERIFY(pages[0].contains("Сводная ведомость"));
    // The chart, as a picture on the first page.
    QProcess images;
    images.start("pdfimages", {"-list", "-f", "1", "-l", "1", file});
    QVERIFY(images.waitForFinished(60000));
    // pdfimages -list prints two header lines and then one line per image, so 3 lines mean exactly
    // one picture on page 1.
    QCOMPARE(QString::fromUtf8(images.readAllStandardOutput()).trimmed().split('\n').size(), 3);
    const QString all = pages.join('\n');
    for (const QString& name : names)
        QVERIFY2(all.contains(name), qPrintable(name));
    for (int p = 0; p < pages.size(); ++p) {
        QVERIFY(pages[p].contains("Средний балл"));
        QCOMPARE(pages[p].trimmed().split('\n').last().trimmed(), QString::number(p + 1));
    }
    Dialogs::setNextPrintFile(course_->path() + "/printed.pdf");
    click(*form, "RegisterPrintButton");
    QVERIFY(pdfPages(course_->path() + "/printed.pdf").join('\n').contains(names.last()));
}

void AnalysisWindowTest::filesFollowTheUmask_data() {
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    // A file created with mode 0666 loses the umask bits: 0666 & ~022 = 0644, and 0666 & ~027 =
    // 0640.
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("027") << 027 << 0640;
}

// Every file that the analysis and the register write, saved or printed
// into, is made as the account's umask says.
void AnalysisWindowTest::filesFollowTheUmask() {
#ifdef _WIN32
    QSKIP("no permission bits");
#endif
    QFETCH(int, umask);
    QFETCH(int, mode);
    writeTestFile("test1", {{"Сұрақ?", 1}}, 1);
    addUser("Әсел", "1", {});
    takeTest("Әсел", "test1", {1});
    // The umask is set after the student's attempt, so only the files the exports create depend on
    // it.
    const ScopedUmask scoped(umask);
    auto form = analysisOpen();
    const struct {
        const char* screen; // the menu item that shows it, if not the one shown
        const char* button;
        const char* file;
        bool printed; // through the printer dialog; else saved with a notice
    } exports[] = {
        {nullptr, "AnswersCsvButton", "otvety.csv", false},
        {nullptr, "AnalysisCsvButton", "analiz.csv", false},
        {nullptr, "AnalysisPdfButton", "analiz.pdf", false},
        {nullptr, "AnalysisPrintButton", "analiz-printer.pdf", true},
        {"N32", "ExportButton", "vedomost.csv", false},
        {nullptr, "ExportLogButton", "zhurnal.csv", false},
        {nullptr, "RegisterPdfButton", "vedomost.pdf", false},
        {nullptr, "RegisterPrintButton", "vedomost-printer.pdf", true},
    };
    for (const auto& e : exports) {
        // Only the ExportButton row opens another screen. The rows after it run on the register
        // screen that N32 opened.
        if (e.screen != nullptr)
            choose(*form, e.screen);
        const QString file = course_->path() + "/" + e.file;
        if (e.printed) {
            Dialogs::setNextPrintFile(file);
        } else {
            Dialogs::setNextFileName(file);
            Dialogs::setNextAnswer(QMessageBox::Ok); // "Файл сохранён"
        }
        click(*form, e.button);
        QVERIFY2(QFile::exists(file), e.file);
        // Both modes are compared as octal text, so a failure reads like 640 against 644.
        QCOMPARE(QString::number(fileMode(file), 8), QString::number(mode, 8));
    }
}

QTEST_MAIN(AnalysisWindowTest)
#include "analysis_window_test.moc"
