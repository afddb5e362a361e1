// The progress screen (a student's marks, the administrator's choice of a
// user) and the results log screen.
#include "accounts/scrambled.h"
#include "app/tform1.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

using namespace windowtest;
using widgets::Dialogs;

namespace {

// Returns a shown main window already signed in with the given name and password, so each case
// starts past the sign-in screen. The caller owns the window through the returned pointer.
std::unique_ptr<app::TForm1> signedIn(const QString& name, const QString& password) {
    auto form = shownMainWindow();
    signIn(*form, name, password);
    return form;
}

} // namespace

class ProgressWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each case gets a fresh course directory from startCase, and cleanup hands it back to
    // endCase. The users, marks and report files that one case writes therefore never reach the
    // next.
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }

    void studentSeesOwnMarks();
    void administratorChoosesUser_data();
    void administratorChoosesUser();
    void typingWithoutChoosingChangesNothing();
    void logViewer();
    void logViewerWithoutLog();

private:
    std::unique_ptr<CourseDir> course_;
};

void ProgressWindowTest::studentSeesOwnMarks() {
    // The twelve numbers are the user's marks in test order, and only the first ten are expected
    // on screen.
    addUser("Айгүл", "1", {5, 4, 2, 0, 0, 0, 0, 0, 0, 3, 7, 9});
    auto form = signedIn("Айгүл", "1");
    choose(*form, "Ni");
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QCOMPARE(textOf(*form, "Label5"), QString("Айгүл"));
    // Labels 18 to 27 hold the marks of tests 1 to 10 in order, so Label18 is test 1 and Label27
    // is test 10.
    const QStringList marks{"5", "4", "2", "0", "0", "0", "0", "0", "0", "3"};
    for (int i = 0; i < 10; ++i)
        QCOMPARE(textOf(*form, QString("Label%1").arg(18 + i)), marks[i]);
    // Rows 11 and 12 are never shown; sign-in did not read their marks.
    for (const char* hidden : {"Label16", "Label17", "Label28", "Label29"})
        QVERIFY2(!flag(*form, hidden), hidden);
    // Label28 keeps "0" although the eleventh stored mark is 7, which shows that nothing beyond
    // the tenth was loaded.
    QCOMPARE(textOf(*form, "Label28"), QString("0"));
    QVERIFY(!flag(*form, "ComboBox1"));
    click(*form, "SpeedButton4");
    QCOMPARE(frontPanel(*form), QString("Panel1"));
}

void ProgressWindowTest::administratorChoosesUser_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("fails");
    QTest::newRow("marks as stored")
        << QStringList{"5", "4", "3"} << QStringList{"5", "4", "3"} << false;
    // The expected values are the stored integers wrapped into 0..255: 300 − 256 = 44 and −1 + 256
    // = 255.
    QTest::newRow("300 shows as 44, -1 as 255")
        << QStringList{"300", "-1", "0"} << QStringList{"44", "255", "0"} << false;
    // A value that does not parse stops the reading at that test. Every label then shows 0, and
    // the marks after it stay zero.
    QTest::newRow("a value that is no integer stops the choice")
        << QStringList{"2", "x", "4"} << QStringList{"0", "0", "0"} << true;
}

void ProgressWindowTest::administratorChoosesUser() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shown);
    QFETCH(bool, fails);
    addUser("Айгүл", "1", {1});
    addUser("Бекзат", "1", {1});
    // Overwrites Айгүл's test1, test2, ... entries in users.ini with the row's strings, after
    // addUser gave her a single mark of 1.
    for (int i = 0; i < stored.size(); ++i)
        accounts::WriteScrambled(widgets::stored("Айгүл"), "test" + std::to_string(i + 1),
                                 widgets::stored(stored[i]), "\\users.ini");
    auto form = signedIn("admin", "secret");
    choose(*form, "Ni");
    QVERIFY(flag(*form, "ComboBox1"));
    // Before any user is chosen, the mark labels read zero.
    QCOMPARE(textOf(*form, "Label18"), QString("0"));
    // Queues the Ok that answers the error box expected in the failing row.
    if (fails)
        Dialogs::setNextAnswer(QMessageBox::Ok);
    chooseUser(*form, "Айгүл");
    for (int i = 0; i < shown.size(); ++i)
        QCOMPARE(textOf(*form, QString("Label%1").arg(18 + i)), shown[i]);
    if (fails) {
        QCOMPARE(Dialogs::last().text, QString("'x' is not a valid integer value"));
        QCOMPARE(Dialogs::last().caption, QString("coursebook"));
        // Index 1 holds test 1's mark, parsed from "2" before "x" stopped the loop; index 3 was
        // never reached.
        QCOMPARE(int(form->session().UserMarks[1]), 2); // read before the failure
        QCOMPARE(int(form->session().UserMarks[3]), 0);
        return;
    }
    QVERIFY(Dialogs::shown().isEmpty());
    // Every choice reads the file anew.
    accounts::WriteScrambled(widgets::stored("Айгүл"), "test1", widgets::stored("1"),
                             "\\users.ini");
    // Switching to another user and back forces a fresh read, so the label shows the rewritten "1"
    // instead of the first read's value.
    chooseUser(*form, "Бекзат");
    chooseUser(*form, "Айгүл");
    QCOMPARE(textOf(*form, "Label18"), QString("1"));
    // The chosen marks stay for the next showing of the screen.
    choose(*form, "N11");
    choose(*form, "Ni");
    QCOMPARE(textOf(*form, "Label18"), QString("1"));
}

void ProgressWindowTest::typingWithoutChoosingChangesNothing() {
    addUser("Айгүл", "1", {5});
    auto form = signedIn("admin", "secret");
    choose(*form, "Ni");
    // Types into the combo's editable line without picking an entry, even though the typed text is
    // a prefix of a user's name.
    auto* list = component<QComboBox>(*form, "ComboBox1");
    list->lineEdit()->setText("Айгү");
    QTest::keyClick(list->lineEdit(), Qt::Key_L);
    QCOMPARE(textOf(*form, "Label18"), QString("0"));
    // The session's marks stay zero, so typing alone reads nothing from the users file.
    QCOMPARE(int(form->session().UserMarks[1]), 0);
}

void ProgressWindowTest::logViewer() {
    QByteArray log;
    // Sixty CRLF-terminated lines, enough to overflow the memo so its vertical scroll bar appears.
    for (int i = 1; i <= 60; ++i)
        log += "user" + QByteArray::number(i) + " | 9:05:30 | 17.05.2019 | test1 | 4\r\n";
    course_->write("report.txt", log);
    auto form = signedIn("admin", "secret");
    choose(*form, "N30");
    QCOMPARE(frontPanel(*form), QString("Panel6"));
    const QString text = textOf(*form, "Memo2");
    // The memo shows the file's lines joined by plain newlines: 60 lines, with no carriage returns
    // and no trailing empty line.
    QCOMPARE(text.split('\n').size(), 60);
    QVERIFY(text.startsWith("user1 | 9:05:30 | 17.05.2019 | test1 | 4\nuser2"));
    // The back button can be seen and pressed; a long log scrolls.
    auto* memo = component<QPlainTextEdit>(*form, "Memo2");
    QVERIFY(!memo->geometry().intersects(widget(*form, "SpeedButton5")->geometry()));
    // QTRY_VERIFY keeps polling while events are processed, because the scroll bar's visibility is
    // settled only after a layout pass.
    QTRY_VERIFY(memo->verticalScrollBar()->isVisible());
    // Typed text is never saved and is replaced at the next load.
    memo->appendPlainText("typed");
    // The file gains a line after the first load, so the second choice must re-read it and drop
    // the text typed into the memo.
    course_->write("report.txt", log + "late | 9:06:00 | 17.05.2019 | test2 | 2\r\n");
    choose(*form, "N30");
    QVERIFY(textOf(*form, "Memo2").endsWith("late | 9:06:00 | 17.05.2019 | test2 | 2"));
    QVERIFY(!textOf(*form, "Memo2").contains("typed"));
    click(*form, "SpeedButton5");
    QCOMPARE(frontPanel(*form), QString("Panel1"));
}

void ProgressWindowTest::logViewerWithoutLog() {
    auto form = signedIn("admin", "secret");
    // Answers the error box raised when report.txt is missing. The screen still comes to the
    // front, with an empty memo.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(*form, "N30");
    QVERIFY2(Dialogs::last().text.startsWith("Cannot open file"), qPrintable(Dialogs::last().text));
    QCOMPARE(frontPanel(*form), QString("Panel6"));
    QCOMPARE(textOf(*form, "Memo2"), QString());
}

QTEST_MAIN(ProgressWindowTest)
#include "progress_window_test.moc"
