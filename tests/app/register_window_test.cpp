// The administrator's class register: the table over the users file, its
// filter and sort, the chart, the CSV exports, the password reset and the
// removal of a user, driven through the main window.
#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "app/tform1.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

#include <cmath>
#include <map>

using namespace windowtest;
using widgets::Dialogs;

namespace {

// Opens a main window, signs in as the administrator and chooses N32. The other cases expect this
// to bring Panel8 to the front.
std::unique_ptr<app::TForm1> registerOpen() {
    auto form = shownMainWindow();
    signIn(*form, "admin", "secret");
    choose(*form, "N32");
    return form;
}

QTableView* grid(const app::TForm1& form) {
    return component<QTableView>(form, "RegisterGrid");
}

// Each string is one visible row of the grid's proxy model with its cells joined by "|", so the
// current order and filter apply.
QStringList tableRows(const app::TForm1& form) {
    return shownRows(*grid(form)->model());
}

// Takes the first cell of each shown row, including the group's summary row at the end.
QStringList namesShown(const app::TForm1& form) {
    QStringList names;
    for (const QString& row : tableRows(form))
        names << row.section('|', 0, 0);
    return names;
}

void chooseRow(app::TForm1& form, const QString& name) {
    chooseRegisterRow(form, name);
}

// Clicks the middle of the section as laid out in the header's viewport, so the click hits the
// column wherever it sits. The view's own header handling then sorts or reverses the order.
void clickHeader(app::TForm1& form, int column) {
    QHeaderView* header = grid(form)->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(x, header->height() / 2));
}

// counts[mark] of one test in the chart's stacked bars.
std::map<int, int> chartCounts(const app::TForm1& form, int test) {
    // Takes the chart's first series as the stacked bar series. Each bar set is one mark, and each
    // bar index is one test.
    auto* view = component<QChartView>(form, "MarksChart");
    auto* series = qobject_cast<QStackedBarSeries*>(view->chart()->series().first());
    std::map<int, int> counts;
    for (QBarSet* set : series->barSets())
        counts[set->label().right(1).toInt()] = int(set->at(test - 1));
    return counts;
}

void addUserWithMarks(const QString& name, const QStringList& marks) {
    // Adds the user with no marks, then writes each string scrambled to users.ini as test1, test2,
    // ... This lets the cases store non-numeric and out-of-range values too.
    addUser(name, "pw", {});
    for (int i = 0; i < marks.size(); ++i)
        accounts::WriteScrambled(widgets::stored(name), "test" + std::to_string(i + 1),
                                 widgets::stored(marks[i]), "\\users.ini");
}

// Three users as a small group holds them: one not listed, one listed name
// without a section.
void smallGroup(const CourseDir& course) {
    // Бекзат's marks cover the awkward cases: 0 shows blank, 258 shows as 2 and x shows as ?,
    // giving "5|4|2||2|?|3".
    addUserWithMarks("Бекзат", {"5", "4", "2", "0", "258", "x", "3"});
    addUserWithMarks("Айгүл", {"1", "0", "0", "0", "0", "0", "0"});
    addUserWithMarks("ұлан", {"4", "5", "0", "0", "0", "0", "0"});
    QByteArray list = course.read("users");
    // Replaces ұлан's line in the users list with a name that has no section. ұлан then remains
    // only as a section of users.ini, and Ghost only as a list entry.
    list.replace(QByteArray(widgets::stored("ұлан").bytes().c_str()) + "\r\n", "Ghost\r\n");
    course.write("users", list);
}

// The header cells as the proxy reports them, joined by "|" the same way tableRows joins cells.
const QString kHeader = "Пользователь|Тест 1|Тест 2|Тест 3|Тест 4|Тест 5|Тест 6|Тест 7|"
                        "Тестов сдано|Средний балл";
const QString kGroup = "Среднее по группе";

// The log lines of finished tests, as the end of a test writes them.
void writeLog(const CourseDir& course, const QString& lines) {
    // Passes the lines through widgets::stored, the same conversion the names written to users.ini
    // get.
    course.write("report.txt", QByteArray(widgets::stored(lines).bytes().c_str()));
}

// A users file and list of n users, each with one mark of test 1 (1 to 5 in
// turn) and one of test 2 for every other user, written in one go.
void classOf(const CourseDir& course, int n) {
    std::string ini;
    std::string list;
    QString log;
    // Builds users.ini and the list by hand, so hundreds of users are written in one pass. Each
    // value goes through accounts::Scramble.
    const auto scrambled = [](const std::string& plain) {
        return accounts::Scramble(platform::StoredView::fromBytes(plain));
    };
    for (int i = 0; i < n; ++i) {
        const std::string name = "student" + std::to_string(i);
        // Student i gets the test 1 mark i % 5 + 1, so student 7 gets 3. The test 2 mark is 4 for
        // even i and 0 for odd i.
        ini += "[" + name + "]\r\npassword=" + scrambled("pw") +
               "\r\ntest1=" + scrambled(std::to_string(i % 5 + 1)) +
               "\r\ntest2=" + scrambled(i % 2 == 0 ? "4" : "0") + "\r\n";
        list += name + "\r\n";
        // Every student gets a test 1 log line, so the marks of 1 held by students 0, 5, 10, ...
        // count as real marks and not as registration's.
        log += QString::fromStdString(name) + " | 9:00:00 | 01.09.2019 | test1 | 1\r\n";
    }
    course.write("users.ini", QByteArray::fromStdString(ini));
    course.write("users", QByteArray::fromStdString(list));
    writeLog(course, log);
}

} // namespace

class RegisterWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }

    void menuItemForTheAdministratorOnly();
    void screenOfTheStack_data();
    void screenOfTheStack();
    void leavesARunningTest();
    void tableOfTheUsersFile();
    void registrationOneAndRealOne_data();
    void registrationOneAndRealOne();
    void modelIsSound();
    void chartAxisForTheClass_data();
    void chartAxisForTheClass();
    void filterAndSort();
    void exportsTheTableAsShown();
    void failedExportKeepsTheFile();
    void exportsTheLog();
    void formulaNamesExportAsText();
    void logExportWithoutLog();
    void passwordReset_data();
    void passwordReset();
    void resetThroughTheDialog_data();
    void resetThroughTheDialog();
    void removal();
    void removalKeepsANameRegisteredMeanwhile();

private:
    std::unique_ptr<CourseDir> course_;
};

void RegisterWindowTest::menuItemForTheAdministratorOnly() {
    addUser("Айгүл", "1", {1});
    auto student = shownMainWindow();
    signIn(*student, "Айгүл", "1");
    // The menu flag is set only in the administrator's window. Both windows are open at once, each
    // with its own session.
    QVERIFY(!menuFlag(*student, "notch"));
    auto admin = shownMainWindow();
    signIn(*admin, "admin", "secret");
    QVERIFY(menuFlag(*admin, "notch"));
    QCOMPARE(textOf(*admin, "N32"), QString("Сводная ведомость"));
    choose(*admin, "N32");
    QCOMPARE(frontPanel(*admin), QString("Panel8"));
    // Checks the text of every register button, keyed by object name.
    for (const auto& [button, text] :
         std::map<QString, QString>{{"ExportButton", "Экспорт в CSV…"},
                                    {"ExportLogButton", "Журнал в CSV…"},
                                    {"ResetPasswordButton", "Сбросить пароль…"},
                                    {"DeleteUserButton", "Удалить пользователя…"},
                                    {"RegisterBackButton", "<<Назад"}})
        QCOMPARE(textOf(*admin, button), text);
    click(*admin, "RegisterBackButton");
    QCOMPARE(frontPanel(*admin), QString("Panel1"));
}

void RegisterWindowTest::screenOfTheStack_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("front");
    // These five operations must hide the register panel without naming a front panel. Showing
    // settings must put Panel7 in front, and closing settings while the register is in front must
    // leave Panel8 there.
    for (const char* op : {"ShowSignInScreen", "ShowContentScreen", "ShowTestScreen",
                           "ShowProgressScreen", "ShowLogScreen"})
        QTest::newRow(op) << op << "";
    QTest::newRow("ShowSettingsScreen") << "ShowSettingsScreen"
                                        << "Panel7";
    QTest::newRow("CloseSettingsScreen leaves it") << "CloseSettingsScreen"
                                                   << "Panel8";
}

void RegisterWindowTest::screenOfTheStack() {
    QFETCH(QString, operation);
    QFETCH(QString, front);
    auto form = registerOpen();
    // It covers the panels beneath it.
    for (const char* panel : {"Panel1", "Panel2", "Panel3", "Panel6"})
        widget(*form, panel)->show();
    QCOMPARE(frontPanel(*form), QString("Panel8"));
    runScreenOperation(*form, operation);
    QCOMPARE(flag(*form, "Panel8"), front == "Panel8");
    if (!front.isEmpty())
        QCOMPARE(frontPanel(*form), front);
    // Reopening the register directly must hide every other panel, Panel4 included, whatever the
    // operation left shown.
    form->ShowRegisterScreen();
    for (const char* panel : {"Panel1", "Panel2", "Panel3", "Panel4", "Panel6"})
        QVERIFY2(!flag(*form, panel), panel);
}

void RegisterWindowTest::leavesARunningTest() {
    // A two-question test, so that choosing it leaves the administrator in a test in progress.
    writeTestFile("test1", {{"Сұрақ?", 1}, {"Екінші?", 1}}, 2);
    auto form = shownMainWindow();
    signIn(*form, "admin", "secret");
    choose(*form, "test1");
    QVERIFY(!menuFlag(*form, "N0"));
    // The Yes answers the question raised by choosing the register while the test runs. After it,
    // the register comes to the front and the menu flags come back.
    Dialogs::setNextAnswer(QMessageBox::Yes); // leave the test
    choose(*form, "N32");
    QCOMPARE(frontPanel(*form), QString("Panel8"));
    QVERIFY(menuFlag(*form, "N0"));
    QVERIFY(menuFlag(*form, "Ni"));
}

void RegisterWindowTest::tableOfTheUsersFile() {
    smallGroup(*course_);
    auto form = registerOpen();
    QStringList header;
    // Reads the header through the proxy model, the same model the view shows.
    for (int c = 0; c < grid(*form)->model()->columnCount(); ++c)
        header << grid(*form)->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(header.join('|'), kHeader);
    // Айгүл's "1" of test 1 is registration's: no log line stands behind it.
    // Passed are the marks of 3 and more, which unlock the next test.
    QCOMPARE(tableRows(*form),
             (QStringList{"Бекзат|5|4|2||2|?|3|3|3,2", "Айгүл||||||||0|", "ұлан|4|5||||||2|4,5",
                          kGroup + "|4,5|4,5|2,0||2,0||3,0|1,7|3,6"}));
    // The rows follow the list, with ұлан's unlisted section last and Ghost absent. Бекзат's mean
    // is (5+4+2+2+3)/5 = 3,2. The group row averages tests passed as (3+0+2)/3 = 1,7 and all seven
    // marks as 25/7 = 3,6. No dialog was raised while reading.
    QVERIFY(Dialogs::shown().isEmpty());
    // Marks 1 to 5 only, per test.
    QCOMPARE(chartCounts(*form, 1), (std::map<int, int>{{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}}));
    // Test 5's stored 258 counts as a mark of 2.
    QCOMPARE(chartCounts(*form, 5), (std::map<int, int>{{1, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 0}}));
    // Test 6's only value is x, which adds to no mark.
    QCOMPARE(chartCounts(*form, 6), (std::map<int, int>{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    // Opening it again reads the files again.
    addUserWithMarks("Дана", {"3"});
    // Choosing the entry again while the register is open re-reads both files and picks up Дана.
    choose(*form, "N32");
    // Listed now, so before the section that the list lacks.
    QCOMPARE(tableRows(*form)[2], QString("Дана|3|||||||1|3,0"));
    QCOMPARE(chartCounts(*form, 1)[3], 1);
}

void RegisterWindowTest::registrationOneAndRealOne_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("ones");
    QTest::newRow("registration only") << ""
                                       << "Айгүл||||||||0|" << 0;
    // With a test 1 log line, the 1 counts: it is shown and averaged to 1,0, but it is not passed
    // because it is below 3.
    QTest::newRow("a real 1 with its log line") << "Айгүл | 10:15:00 | 02.09.2019 | test1 | 1\r\n"
                                                << "Айгүл|1|||||||0|1,0" << 1;
    // A log line for another test does not make test 1's 1 a real mark.
    QTest::newRow("a log line of test 2 only") << "Айгүл | 10:15:00 | 02.09.2019 | test2 | 1\r\n"
                                               << "Айгүл||||||||0|" << 0;
}

void RegisterWindowTest::registrationOneAndRealOne() {
    QFETCH(QString, log);
    QFETCH(QString, row);
    QFETCH(int, ones);
    addUserWithMarks("Айгүл", {"1", "0"});
    if (!log.isEmpty())
        writeLog(*course_, log);
    auto form = registerOpen();
    QCOMPARE(tableRows(*form).first(), row);
    QCOMPARE(chartCounts(*form, 1)[1], ones);
    // The group row counts the 1 only when it is a mark.
    QCOMPARE(tableRows(*form).last(),
             ones == 1 ? kGroup + "|1,0|||||||0,0|1,0" : kGroup + "||||||||0,0|");
}

void RegisterWindowTest::modelIsSound() {
    smallGroup(*course_);
    auto form = registerOpen();
    // Both the proxy and its source are checked for every change made below while the testers
    // live. Failures are reported through QtTest.
    QAbstractItemModelTester tester(grid(*form)->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto* source = qobject_cast<QSortFilterProxyModel*>(grid(*form)->model())->sourceModel();
    QAbstractItemModelTester sourceTester(source,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Reloads, sorts, filters and a removal all keep both models sound.
    choose(*form, "N32");
    clickHeader(*form, 9);
    type(*form, "RegisterFilter", "а");
    type(*form, "RegisterFilter", "");
    chooseRow(*form, "ұлан");
    // Ok confirms the removal of ұлан, which leaves two users and the group row.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "DeleteUserButton");
    QCOMPARE(namesShown(*form).size(), 3);
}

void RegisterWindowTest::chartAxisForTheClass_data() {
    QTest::addColumn<int>("students");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("ticks");
    // The most marks of one test are all of test 1's: 0 to n in whole steps.
    QTest::newRow("5 students, steps of 1") << 5 << 5 << 6;
    QTest::newRow("30 students, steps of 5") << 30 << 30 << 7;
    QTest::newRow("300 students, steps of 50") << 300 << 300 << 7;
    QTest::newRow("1 student") << 1 << 1 << 2;
    QTest::newRow("9 students, steps of 2") << 9 << 10 << 6;
    QTest::newRow("31 students, steps of 10") << 31 << 40 << 5;
}

void RegisterWindowTest::chartAxisForTheClass() {
    QFETCH(int, students);
    QFETCH(int, max);
    QFETCH(int, ticks);
    classOf(*course_, students);
    auto form = registerOpen();
    // One row per student, plus the group row.
    QCOMPARE(namesShown(*form).size(), students + 1);
    auto* view = component<QChartView>(*form, "MarksChart");
    const auto axes = view->chart()->axes(Qt::Vertical);
    QCOMPARE(axes.size(), 1);
    auto* axis = qobject_cast<QValueAxis*>(axes.first());
    QVERIFY(axis != nullptr);
    QCOMPARE(axis->min(), 0.0);
    QCOMPARE(axis->max(), double(max));
    QCOMPARE(axis->tickCount(), ticks);
    QCOMPARE(axis->labelFormat(), QString("%d"));
    // Every tick falls on a whole number.
    const double step = axis->max() / (axis->tickCount() - 1);
    QCOMPARE(step, std::floor(step));
    // Test 1's counts over the five marks add up to the number of students.
    int total = 0;
    for (const auto& [mark, count] : chartCounts(*form, 1))
        total += count;
    QCOMPARE(total, students);
}

void RegisterWindowTest::filterAndSort() {
    smallGroup(*course_);
    auto form = registerOpen();
    // The group's row stays under whatever the filter and the order leave.
    type(*form, "RegisterFilter", "АЙ");
    QCOMPARE(namesShown(*form), (QStringList{"Айгүл", kGroup}));
    type(*form, "RegisterFilter", "Ұ");
    QCOMPARE(namesShown(*form), (QStringList{"ұлан", kGroup}));
    type(*form, "RegisterFilter", "группе");
    QCOMPARE(namesShown(*form), QStringList{kGroup});
    type(*form, "RegisterFilter", "");
    QCOMPARE(namesShown(*form), (QStringList{"Бекзат", "Айгүл", "ұлан", kGroup}));

    // In ascending order by mean, Айгүл's blank sorts first, then 3,2 and 4,5. The second click
    // reverses the order.
    clickHeader(*form, 9); // the mean
    QCOMPARE(namesShown(*form), (QStringList{"Айгүл", "Бекзат", "ұлан", kGroup}));
    clickHeader(*form, 9);
    QCOMPARE(namesShown(*form), (QStringList{"ұлан", "Бекзат", "Айгүл", kGroup}));
    // Tests passed are 0 for Айгүл, 2 for ұлан and 3 for Бекзат, so ascending order follows those
    // counts.
    clickHeader(*form, 8); // tests taken
    QCOMPARE(namesShown(*form), (QStringList{"Айгүл", "ұлан", "Бекзат", kGroup}));
    clickHeader(*form, 8);
    QCOMPARE(namesShown(*form), (QStringList{"Бекзат", "ұлан", "Айгүл", kGroup}));
    clickHeader(*form, 2); // test 2: empty (0) below 4 below 5
    QCOMPARE(namesShown(*form), (QStringList{"Айгүл", "Бекзат", "ұлан", kGroup}));
    // Test 6 holds only Бекзат's ?, and after this click he comes first.
    clickHeader(*form, 6); // "?" sorts below every mark
    QCOMPARE(namesShown(*form).first(), QString("Бекзат"));
    clickHeader(*form, 0);
    QCOMPARE(namesShown(*form), (QStringList{"Айгүл", "Бекзат", "ұлан", kGroup}));
    clickHeader(*form, 0);
    QCOMPARE(namesShown(*form), (QStringList{"ұлан", "Бекзат", "Айгүл", kGroup}));
    // A third click on the name column leaves the ascending order, as the filtered list below
    // shows.
    clickHeader(*form, 0);
    // The filter keeps the order.
    type(*form, "RegisterFilter", "а");
    QCOMPARE(namesShown(*form), (QStringList{"Айгүл", "Бекзат", "ұлан", kGroup}));
    type(*form, "RegisterFilter", "ат");
    QCOMPARE(namesShown(*form), (QStringList{"Бекзат", kGroup}));
    // The group's row is no user: nothing to reset or remove.
    chooseRow(*form, kGroup);
    QVERIFY(!widget(*form, "ResetPasswordButton")->isEnabled());
    QVERIFY(!widget(*form, "DeleteUserButton")->isEnabled());
    chooseRow(*form, "Бекзат");
    QVERIFY(widget(*form, "DeleteUserButton")->isEnabled());
}

void RegisterWindowTest::exportsTheTableAsShown() {
    // A name with a semicolon and quotes exercises CSV quoting, and Дана's x exercises the ? cell.
    addUserWithMarks("Ай;\"гүл\"", {"5", "4"});
    addUserWithMarks("Бекзат", {"3", "0", "2"});
    addUserWithMarks("Дана", {"x"});
    auto form = registerOpen();
    type(*form, "RegisterFilter", "а");
    clickHeader(*form, 8);
    // After two clicks on column 8 the rows run by tests passed in descending order: 2, 1, 0.
    clickHeader(*form, 8); // the highest mean first
    const QString file = course_->path() + "/out/ведомость.csv";
    QDir().mkpath(course_->path() + "/out");
    // Queues the file name that the save dialog returns, and the Ok for the notice that follows.
    Dialogs::setNextFileName(file);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "ExportButton");
    // It says where the file went, in full.
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::last().caption, QString("Information"));
    QCOMPARE(Dialogs::last().text,
             "Файл сохранён:\n" + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    // The dialog is offered vedomost.csv in the current directory, even though another name is
    // chosen.
    QCOMPARE(Dialogs::lastProposedFileName(), QDir::current().filePath("vedomost.csv"));
    // Cells are separated by semicolons and use decimal commas, and a name holding a semicolon or
    // quote is quoted with its inner quotes doubled. Бекзат's mean is (3+2)/2 = 2,5. The group row
    // gives test 1 (5+3)/2 = 4,0 and a mean of (5+4+3+2)/4 = 3,5, leaving Дана's ? out.
    QCOMPARE(course_->read("out/ведомость.csv"),
             kBom + QString("Пользователь;Тест 1;Тест 2;Тест 3;Тест 4;Тест 5;Тест 6;Тест 7;"
                            "Тестов сдано;Средний балл\r\n"
                            "\"Ай;\"\"гүл\"\"\";5;4;;;;;;2;4,5\r\n"
                            "Бекзат;3;;2;;;;;1;2,5\r\n"
                            "Дана;?;;;;;;;0;\r\n"
                            "Среднее по группе;4,0;4,0;2,0;;;;;1,0;3,5\r\n")
                        .toUtf8());
    // A cancelled dialog writes nothing and says nothing.
    Dialogs::clearShown();
    // An empty file name stands for a cancelled save dialog.
    Dialogs::setNextFileName(QString());
    click(*form, "ExportButton");
    // Only the first export's file is in the folder.
    QCOMPARE(QDir(course_->path() + "/out").entryList(QDir::Files).size(), 1);
    QVERIFY(Dialogs::shown().isEmpty());
}

void RegisterWindowTest::failedExportKeepsTheFile() {
    addUserWithMarks("Бекзат", {"3"});
    course_->write("vedomost.csv", "old");
    // Making the target read-only makes the export's write fail.
    QFile(course_->path() + "/vedomost.csv").setPermissions(QFile::ReadOwner);
    auto form = registerOpen();
    Dialogs::setNextFileName(course_->path() + "/vedomost.csv");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "ExportButton");
    // The failure is reported in a box titled coursebook, and the old contents are kept.
    QCOMPARE(Dialogs::last().caption, QString("coursebook"));
    QVERIFY2(Dialogs::last().text.startsWith("Cannot create file"),
             qPrintable(Dialogs::last().text));
    QCOMPARE(course_->read("vedomost.csv"), QByteArray("old"));
}

void RegisterWindowTest::exportsTheLog() {
    // Three lines: a well-formed one, one with only three fields, and one whose name holds a
    // semicolon and whose time and date fields are not in the usual form.
    course_->write("report.txt",
                   QByteArray(widgets::stored("Айгүл | 9:05:30 | 17.05.2019 | test3 | 4\r\n"
                                              "a | b | c\r\n"
                                              "x;y | 1 | 2 | test1 | 5\r\n")
                                  .bytes()
                                  .c_str()));
    auto form = registerOpen();
    Dialogs::setNextFileName(course_->path() + "/zhurnal.csv");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "ExportLogButton");
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::last().text,
             "Файл сохранён:\n" +
                 QDir::toNativeSeparators(
                     QFileInfo(course_->path() + "/zhurnal.csv").absoluteFilePath()));
    // The proposed name is zhurnal.csv in the current directory. In the file, a five-field line
    // becomes name;date time;test;mark, the three-field line is copied as written, and the name
    // with a semicolon is quoted.
    QCOMPARE(Dialogs::lastProposedFileName(), QDir::current().filePath("zhurnal.csv"));
    // Lines written under other formats than this computer's keep their date
    // and time as written, in one cell.
    QCOMPARE(course_->read("zhurnal.csv"),
             kBom + QString("Пользователь;Дата и время;Тест;Оценка\r\n"
                            "Айгүл;17.05.2019 9:05:30;test3;4\r\n"
                            "a | b | c\r\n"
                            "\"x;y\";2 1;test1;5\r\n")
                        .toUtf8());
}

// A name that a spreadsheet would take for a formula is exported as text in
// both files.
void RegisterWindowTest::formulaNamesExportAsText() {
    // Names starting with = and @ are written with a leading apostrophe in both exports.
    addUserWithMarks("=1+2", {"5"});
    addUserWithMarks("@x", {"4"});
    course_->write("report.txt", "=1+2 | 9:05:30 | 17.05.2019 | test1 | 5\r\n");
    auto form = registerOpen();
    Dialogs::setNextFileName(course_->path() + "/vedomost.csv");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "ExportButton");
    Dialogs::setNextFileName(course_->path() + "/zhurnal.csv");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "ExportLogButton");
    // Each export raises exactly one notice.
    QCOMPARE(Dialogs::shown().size(), 2); // each export says where it went
    const QString table = QString::fromUtf8(course_->read("vedomost.csv"));
    // Both table rows carry the apostrophe before the name.
    QVERIFY2(table.contains("\r\n'=1+2;5;") && table.contains("\r\n'@x;4;"), qPrintable(table));
    QCOMPARE(course_->read("zhurnal.csv"),
             kBom + QString("Пользователь;Дата и время;Тест;Оценка\r\n"
                            "'=1+2;17.05.2019 9:05:30;test1;5\r\n")
                        .toUtf8());
}

void RegisterWindowTest::logExportWithoutLog() {
    auto form = registerOpen();
    // Answers the error about the missing report.txt. The export stops before any save dialog is
    // offered.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "ExportLogButton");
    QVERIFY2(Dialogs::last().text.startsWith("Cannot open file"), qPrintable(Dialogs::last().text));
    QVERIFY(Dialogs::lastProposedFileName().isEmpty()); // nothing asked
}

void RegisterWindowTest::passwordReset_data() {
    // typed holds the pairs for the successive showings of the password dialog. refusals holds the
    // messages the dialog shows under its fields.
    QTest::addColumn<QStringList>("typed"); // pairs, a missing last one: cancelled
    QTest::addColumn<QStringList>("refusals");
    QTest::newRow("reset") << QStringList{"жаңа", "жаңа"} << QStringList{};
    QTest::newRow("cancelled") << QStringList{} << QStringList{};
    QTest::newRow("the two differ, then cancelled")
        << QStringList{"жаңа", "жана"} << QStringList{"Проверьте пароль!"};
    QTest::newRow("the two differ, then typed again alike")
        << QStringList{"жаңа", "жана", "жаңа", "жаңа"} << QStringList{"Проверьте пароль!"};
    // A character missing from the code page, an overlong password and an escape character each
    // get the only pair refused, so these rows end cancelled.
    QTest::newRow("a character the code page lacks")
        << QStringList{"新", "新"} << QStringList{"Имя и пароль содержат недопустимый символ!"};
    // The checks of a registration hold for the reset too.
    QTest::newRow("3000 characters") << QStringList{QString(3000, 'p'), QString(3000, 'p')}
                                     << QStringList{"Пароль не должен быть длиннее 2047 символов!"};
    QTest::newRow("escape") << QStringList{"ab\x1b"
                                           "cd",
                                           "ab\x1b"
                                           "cd"}
                            << QStringList{"Пароль содержит недопустимый символ!"};
}

void RegisterWindowTest::passwordReset() {
    QFETCH(QStringList, typed);
    QFETCH(QStringList, refusals);
    addUserWithMarks("Бекзат", {"3"});
    addUserWithMarks("Айгүл", {"5", "4"});
    accounts::WriteScrambled(widgets::stored("Айгүл"), "password", widgets::stored("ескі"),
                             "\\users.ini");
    const QByteArray before = course_->read("users.ini");
    auto form = registerOpen();
    QVERIFY(!widget(*form, "ResetPasswordButton")->isEnabled()); // no row chosen yet
    chooseRow(*form, "Айгүл");
    QVERIFY(widget(*form, "ResetPasswordButton")->isEnabled());
    // Queues each typed pair for the successive showings of the password dialog.
    for (int i = 0; i + 1 < typed.size(); i += 2)
        Dialogs::setNextPasswords(typed[i], typed[i + 1]);
    // A reset happens only when the last pair matches and not every pair was refused. The "typed
    // again alike" row has a matching last pair and 1 refusal < 2 pairs. The code page row has 1
    // refusal, which is not < 1 pair.
    const bool reset = !typed.isEmpty() && typed[typed.size() - 2] == typed.last() &&
                       refusals.size() < typed.size() / 2;
    // When no pair is accepted, the next showing of the dialog is cancelled. Otherwise, Ok answers
    // the success notice.
    if (!reset)
        Dialogs::setNextPasswordsCancelled();
    else
        Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "ResetPasswordButton");
    // No queued pair or answer is left unused.
    QCOMPARE(Dialogs::queuedAnswers(), 0);
    // A refused pair is answered under the fields, in the dialog, not in a box.
    QCOMPARE(Dialogs::passwordRefusals(), refusals);
    if (!reset) {
        QVERIFY(Dialogs::shown().isEmpty());
        // A refused or cancelled reset leaves users.ini unchanged byte for byte.
        QCOMPARE(course_->read("users.ini"), before);
        return;
    }
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::last().caption, QString("Information"));
    QCOMPARE(Dialogs::last().text, QString("Пароль пользователя \"Айгүл\" изменён."));
    // The expected file is the old one with only the scrambled password swapped, so the marks and
    // the other user stay untouched.
    QByteArray expected = before;
    expected.replace(accounts::Scramble(widgets::stored("ескі")).c_str(),
                     accounts::Scramble(widgets::stored("жаңа")).c_str());
    QCOMPARE(course_->read("users.ini"), expected);
    // The next sign-in takes the new password and refuses the old one.
    auto next = shownMainWindow();
    Dialogs::setNextAnswer(QMessageBox::Ok);
    signIn(*next, "Айгүл", "ескі");
    QCOMPARE(Dialogs::last().text, QString("Проверьте правильность имени и пароля!"));
    signIn(*next, "Айгүл", "жаңа");
    QVERIFY(menuFlag(*next, "N0"));
    // The marks survive the reset: UserMarks[2] holds test 2's 4.
    QCOMPARE(int(next->session().UserMarks[2]), 4);
}

void RegisterWindowTest::resetThroughTheDialog_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message"); // the notice after a reset, or the refusal in the dialog
    QTest::newRow("3000 characters: the edits keep 2047")
        << QString(3000, 'p') << QString(2047, 'p') << "Пароль пользователя \"Айгүл\" изменён.";
    QTest::newRow("escape") << "ab\x1b"
                               "cd"
                            << "ескі"
                            << "Пароль содержит недопустимый символ!";
}

// The dialog's own edits, typed into as the administrator would.
void RegisterWindowTest::resetThroughTheDialog() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    addUserWithMarks("Айгүл", {"5", "4"});
    accounts::WriteScrambled(widgets::stored("Айгүл"), "password", widgets::stored("ескі"),
                             "\\users.ini");
    auto form = registerOpen();
    chooseRow(*form, "Айгүл");
    QList<int> limits;
    bool found = false;
    QString refusal;
    Dialogs::setFailWhenUnanswered(false);
    // The zero-delay timer fires once the modal dialog's event loop is running, so the lambda
    // finds the dialog as the active modal widget and drives it.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        found = dialog != nullptr && dialog->objectName() == "NewPasswordDialog";
        if (!found) {
            if (dialog != nullptr)
                dialog->reject();
            return;
        }
        for (const char* name : {"NewPasswordEdit", "NewPasswordAgainEdit"}) {
            auto* edit = dialog->findChild<QLineEdit*>(name);
            // Records each edit's length limit before typing. QLineEdit cuts text beyond
            // maxLength, so 3000 characters arrive as 2047.
            limits << edit->maxLength();
            edit->setText(typed);
        }
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // A refused pair leaves the dialog open with the reason under the fields.
        if (dialog->isVisible()) {
            refusal = dialog->findChild<QLabel*>("NewPasswordRefusal")->text();
            dialog->reject();
        } else {
            // The dialog closed, so the Ok is queued for the notice that the reset shows next.
            Dialogs::setNextAnswer(QMessageBox::Ok);
        }
    });
    click(*form, "ResetPasswordButton");
    Dialogs::setFailWhenUnanswered(true);
    QVERIFY(found);
    QCOMPARE(limits, (QList<int>{2047, 2047}));
    // The message is the refusal label if the dialog stayed open, and the last notice otherwise.
    QCOMPARE(refusal.isEmpty() ? Dialogs::last().text : refusal, message);
    // The stored password is either the 2047 kept characters or, after a refusal, the old one.
    QCOMPARE(storedValue("Айгүл", "password"), stored);
}

void RegisterWindowTest::removal() {
    smallGroup(*course_);
    auto form = registerOpen();
    chooseRow(*form, "Бекзат");
    // Cancel comes first: the warning is shown, but the row and the section stay.
    Dialogs::setNextAnswer(QMessageBox::Cancel);
    click(*form, "DeleteUserButton");
    QCOMPARE(Dialogs::last().text, QString("Удалить пользователя \"Бекзат\" и все его оценки?"));
    QCOMPARE(Dialogs::last().caption, QString("Warning"));
    QCOMPARE(Dialogs::last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(namesShown(*form).size(), 4);
    QVERIFY(course_->read("users.ini").contains(widgets::stored("[Бекзат]").bytes().c_str()));

    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "DeleteUserButton");
    QCOMPARE(namesShown(*form), (QStringList{"Айгүл", "ұлан", kGroup}));
    // After the removal, test 1 counts only ұлан's 4.
    QCOMPARE(chartCounts(*form, 1), (std::map<int, int>{{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 0}}));
    QVERIFY(!course_->read("users.ini").contains(widgets::stored("[Бекзат]").bytes().c_str()));
    // The list keeps Ghost, the entry without a section, and drops only Бекзат's line.
    QCOMPARE(course_->read("users"),
             QByteArray(widgets::stored("Айгүл\r\nGhost\r\n").bytes().c_str()));
    // The user combo box is refilled to two entries, with Айгүл first.
    QCOMPARE(component<QComboBox>(*form, "ComboBox1")->count(), 2);
    QCOMPARE(component<QComboBox>(*form, "ComboBox1")->itemText(0), QString("Айгүл"));
    // No row is chosen after the removal, so the button is disabled again.
    QVERIFY(!widget(*form, "DeleteUserButton")->isEnabled());
    // The removed user cannot sign in.
    auto next = shownMainWindow();
    Dialogs::setNextAnswer(QMessageBox::Ok);
    signIn(*next, "Бекзат", "pw");
    QCOMPARE(Dialogs::last().text, QString("Проверьте правильность имени и пароля!"));
}

void RegisterWindowTest::removalKeepsANameRegisteredMeanwhile() {
    addUserWithMarks("Айгүл", {"5"});
    addUserWithMarks("Бекзат", {"4"});
    auto form = registerOpen();
    // Another copy of the program, started before this one's list was read
    // or after it, registers a name.
    std::vector<platform::StoredText> otherList = accounts::LoadUsersList();
    accounts::SessionState other;
    QCOMPARE(accounts::RegisterUser(other, otherList,
                                    *accounts::UserName::parse(widgets::stored("Дана")),
                                    *accounts::Password::parse(widgets::stored("d"))),
             accounts::RegisterResult::Registered);
    chooseRow(*form, "Айгүл");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "DeleteUserButton");
    // The removal rewrites the list from the file as it is now, so Дана's entry survives and only
    // Айгүл's is dropped.
    QCOMPARE(course_->read("users"),
             QByteArray(widgets::stored("Бекзат\r\nДана\r\n").bytes().c_str()));
    QVERIFY(course_->read("users.ini").contains(widgets::stored("[Дана]").bytes().c_str()));
    // The table is reloaded after the removal, so Дана appears in it too.
    QCOMPARE(namesShown(*form), (QStringList{"Бекзат", "Дана", kGroup}));
    auto* list = component<QComboBox>(*form, "ComboBox1");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(1), QString("Дана"));
}

QTEST_MAIN(RegisterWindowTest)
#include "register_window_test.moc"
