// The sign-in screen, registration and deletion, the administrator settings
// screen and the unlocking at sign-in, driven through the main window.
#include "accounts/users.h"
#include "app/coursebook.h"
#include "app/tform1.h"
#include "app/tform3.h"
#include "platform/rtlerror.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <map>

using namespace windowtest;
using widgets::Dialogs;

namespace {

// Reports whether widgets::stored can convert the text, by catching the RtlError it throws when it
// cannot.
bool canStore(const QString& text) {
    try {
        widgets::stored(text);
        return true;
    } catch (const platform::RtlError&) {
        return false;
    }
}

// Puts the texts into the sign-in screen's edits past their check, as a
// paste of old might, and presses the button, its message answered.
void pressWithPasted(app::TForm1& form, const QString& button, const QString& name,
                     const QString& password) {
    component<QLineEdit>(form, "Edit2")->setText(name);
    component<QLineEdit>(form, "MaskEdit1")->setText(password);
    // One answer only: each caller expects a single message from the press.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(form, button);
}

const QString kWrongNameOrPassword = "Проверьте правильность имени и пароля!";
const QString kSettingsBroken =
    "Файл настроек администратора повреждён или пуст. Восстановите файл data\\info\\tumb.db!";

// The mode that the menus show.
QString modeOf(const app::TForm1& form) {
    // The sign-in item's flag is checked first, so a guest reads as guest whatever the Ntun item
    // shows.
    if (menuFlag(form, "NaFormuAvtorizazii"))
        return "guest";
    return menuFlag(form, "Ntun") ? "admin" : "student";
}

} // namespace

// init and cleanup wrap every test function, so each test and each data row gets a fresh course
// directory from startCase.
class AccountsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }

    void signInOutcomes_data();
    void signInOutcomes();
    void unlockingAtSignIn_data();
    void unlockingAtSignIn();
    void enableMatchesTestNameExactly();
    void registration_data();
    void registration();
    void deletion_data();
    void deletion();
    void settingsScreen_data();
    void settingsScreen();
    void settingsThatWouldBreakTheLine_data();
    void settingsThatWouldBreakTheLine();
    void missingSettingsFile();
    void unusableSettingsFile_data();
    void unusableSettingsFile();
    void editsTakeAtMost2047Characters();
    void missingUsersList();
    void listShowsWhatOtherCopiesRegistered();
    void enterDoesNotSignIn();
    void refusalNamesTheField_data();
    void refusalNamesTheField();
    void unstorableCharactersAreRefusedWhereTyped();
    void tabMovesBetweenNameAndPasswordOnly();
    void wholeWayAsStudent();
    void removedStudentsExit_data();
    void removedStudentsExit();
    void exitWhileTheSaveIsRefused_data();
    void exitWhileTheSaveIsRefused();

private:
    // The current test's course directory; tests read, write and remove its files through it.
    std::unique_ptr<CourseDir> course_;
};

// An empty message means no dialog is expected. A wrong administrator password gives no message at
// all, while the login in another case or with a trailing blank falls to the student path and gets
// the wrong name or password message.
void AccountsWindowTest::signInOutcomes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("student") << "Айгүл"
                             << "құпия"
                             << "student"
                             << "";
    QTest::newRow("administrator") << "admin"
                                   << "secret"
                                   << "admin"
                                   << "";
    QTest::newRow("wrong password") << "Айгүл"
                                    << "qwerty"
                                    << "guest" << kWrongNameOrPassword;
    QTest::newRow("unknown name") << "Бекзат"
                                  << "құпия"
                                  << "guest" << kWrongNameOrPassword;
    QTest::newRow("unknown name with the missing-key password") << "Бекзат"
                                                                << "::::::"
                                                                << "guest" << kWrongNameOrPassword;
    QTest::newRow("administrator login in another letter case takes the student path")
        << "ADMIN"
        << "secret"
        << "guest" << kWrongNameOrPassword;
    QTest::newRow("administrator, wrong password: nothing") << "admin"
                                                            << "x"
                                                            << "guest"
                                                            << "";
    QTest::newRow("login with a trailing blank is not the login")
        << "admin "
        << "secret"
        << "guest" << kWrongNameOrPassword;
}

void AccountsWindowTest::signInOutcomes() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, mode);
    QFETCH(QString, message);
    addUser("Айгүл", "құпия", {4, 3});
    auto form = shownMainWindow();
    // An answer is queued only for rows that expect a message, so an unexpected dialog shows up in
    // the checks below.
    if (!message.isEmpty())
        Dialogs::setNextAnswer(QMessageBox::Ok);
    signIn(*form, name, password);
    QCOMPARE(modeOf(*form), mode);
    // SignedIn and the front panel follow the mode: Panel1 after any sign-in, Panel4 for a guest.
    QCOMPARE(form->session().SignedIn, mode != "guest");
    QCOMPARE(frontPanel(*form), mode == "guest" ? QString("Panel4") : QString("Panel1"));
    // CurrentUser takes the typed name even when the sign-in is refused.
    QCOMPARE(form->session().CurrentUser, widgets::stored(name));
    if (message.isEmpty()) {
        QVERIFY(Dialogs::shown().isEmpty());
    } else {
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::last().text, message);
        QCOMPARE(Dialogs::last().caption, QString("Error"));
        QCOMPARE(Dialogs::last().icon, QMessageBox::Critical);
        QCOMPARE(Dialogs::last().buttons, QMessageBox::Ok);
    }
    if (mode == "student") {
        // The marks 4 and 3 stored by addUser are loaded at a student's sign-in.
        QCOMPARE(int(form->session().UserMarks[1]), 4);
        QCOMPARE(int(form->session().UserMarks[2]), 3);
    }
}

// The window's row items are N2, N3, N33, N34, N39 and N312, paired with test2 to test7; n1, test1
// and N6 stay enabled for every student. In "rows do not chain", the 1 locks only N3/test3 and the
// 4 after it opens N33/test4 again. A new user's single mark, 1, locks all six rows.
void AccountsWindowTest::unlockingAtSignIn_data() {
    QTest::addColumn<QList<int>>("marks");
    QTest::addColumn<QStringList>("enabledItems");
    QTest::addColumn<QStringList>("disabledItems");
    QTest::newRow("5,4,2,0,0,0,0")
        << QList<int>{5, 4, 2, 0, 0, 0, 0}
        << QStringList{"n1", "test1", "N2", "test2", "N3", "test3", "N6"}
        << QStringList{"N33", "test4", "N34", "test5", "N39", "test6", "N312", "test7"};
    QTest::newRow("rows do not chain: 5,1,4")
        << QList<int>{5, 1, 4, 3, 3, 3, 3}
        << QStringList{"N2", "test2", "N33", "test4", "N34", "N39", "N312", "test7"}
        << QStringList{"N3", "test3"};
    QTest::newRow("a new user") << QList<int>{1} << QStringList{"n1", "test1", "N6"}
                                << QStringList{"N2",  "test2", "N3",  "test3", "N33",  "test4",
                                               "N34", "test5", "N39", "test6", "N312", "test7"};
    QTest::newRow("258 is 2, -1 is 255")
        << QList<int>{258, -1} << QStringList{"N3", "test3"} << QStringList{"N2", "test2"};
}

void AccountsWindowTest::unlockingAtSignIn() {
    QFETCH(QList<int>, marks);
    QFETCH(QStringList, enabledItems);
    QFETCH(QStringList, disabledItems);
    addUser("Ерлан", "1", marks);
    auto form = shownMainWindow();
    signIn(*form, "Ерлан", "1");
    QCOMPARE(modeOf(*form), QString("student"));
    for (const QString& item : enabledItems)
        QVERIFY2(enabled(*form, item), qPrintable(item));
    for (const QString& item : disabledItems) {
        QVERIFY2(!enabled(*form, item), qPrintable(item));
        // A locked item is greyed but keeps its menu flag, so it stays in the menu.
        QVERIFY2(menuFlag(*form, item), qPrintable(item)); // greyed, still there
    }
}

// enable goes by the exact test name: "Test1" changes nothing, and test7 and test12 leave N2
// alone. Disabling test1 greys the next row, N2/test2, but not N3.
void AccountsWindowTest::enableMatchesTestNameExactly() {
    auto form = shownMainWindow();
    form->enable("Test1", false);
    QVERIFY(enabled(*form, "N2"));
    QVERIFY(enabled(*form, "test2"));
    form->enable("test7", false);
    form->enable("test12", false);
    form->enable("test1", false);
    QVERIFY(!enabled(*form, "N2"));
    QVERIFY(!enabled(*form, "test2"));
    QVERIFY(enabled(*form, "N3"));
}

// Each refusal has its own message: a bar in the name has its own, and a character that cannot be
// stored names the field at fault, or both fields. A 2047-character password is still accepted.
void AccountsWindowTest::registration_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("registered");
    QTest::newRow("a new name") << "Жанар"
                                << "пароль"
                                << "Пользователь зарегистрирован.Нажмите \"Далее>>\"" << true;
    QTest::newRow("empty name") << ""
                                << "пароль"
                                << "Введите имя пользователя!" << false;
    QTest::newRow("registered already, other letter case")
        << "айгүл"
        << "x"
        << "Такой пользователь уже зарегистрирован!" << false;
    QTest::newRow("a name with a bracket") << "a]b"
                                           << "x"
                                           << "Недопустимое имя пользователя!" << false;
    QTest::newRow("blanks only") << "   "
                                 << "x"
                                 << "Недопустимое имя пользователя!" << false;
    QTest::newRow("a blank at the start of the name") << " Айгүл"
                                                      << "x"
                                                      << "Недопустимое имя пользователя!" << false;
    QTest::newRow("a blank at the end of the name") << "anna "
                                                    << "x"
                                                    << "Недопустимое имя пользователя!" << false;
    QTest::newRow("a line feed in the name") << "an\nna"
                                             << "x"
                                             << "Недопустимое имя пользователя!" << false;
    QTest::newRow("escape in the password") << "anna"
                                            << "ab\x1b"
                                               "cd"
                                            << "Пароль содержит недопустимый символ!" << false;
    QTest::newRow("0x11 in the password") << "anna"
                                          << "ab\x11"
                                          << "Пароль содержит недопустимый символ!" << false;
    QTest::newRow("a bar in the name")
        << "ann | 12:00:00"
        << "x"
        << "Имя пользователя не должно содержать символ \"|\"!" << false;
    QTest::newRow("a tab in the name") << "an\tna"
                                       << "x"
                                       << "Недопустимое имя пользователя!" << false;
    QTest::newRow("delete in the name") << "anna\x7f"
                                        << "x"
                                        << "Недопустимое имя пользователя!" << false;
    QTest::newRow("a password of 2047 characters")
        << "anna" << QString(2047, 'p') << "Пользователь зарегистрирован.Нажмите \"Далее>>\""
        << true;
    QTest::newRow("a character the code page lacks")
        << "Ali名"
        << "x"
        << "Имя пользователя содержит недопустимый символ!" << false;
    QTest::newRow("a password the code page lacks")
        << "Ali"
        << "密码"
        << "Пароль содержит недопустимый символ!" << false;
    QTest::newRow("both lack it") << "Ali名"
                                  << "密码"
                                  << "Имя и пароль содержат недопустимый символ!" << false;
}

void AccountsWindowTest::registration() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(bool, registered);
    // An existing user, so the list starts with one entry and a case-insensitive duplicate can be
    // tried.
    addUser("Айгүл", "құпия", {1});
    const QByteArray usersBefore = course_->read("users");
    const QByteArray iniBefore = course_->read("users.ini");
    auto form = shownMainWindow();
    // Typing first shows the edits' own filtering; the paste then puts the full text in place for
    // the button to judge.
    type(*form, "Edit2", name);
    type(*form, "MaskEdit1", password);
    // The edits refuse such characters as they are typed; text put there by
    // other means is refused by the button.
    pressWithPasted(*form, "SpeedButton1", name, password);
    QCOMPARE(Dialogs::last().text, message);
    QCOMPARE(Dialogs::last().icon, registered ? QMessageBox::Information : QMessageBox::Critical);
    QCOMPARE(Dialogs::last().caption, registered ? QString("Information") : QString("Error"));
    QCOMPARE(modeOf(*form), QString("guest"));
    auto* list = component<QComboBox>(*form, "ComboBox1");
    if (!registered) {
        // A refused press still takes the name, as a registration does,
        // unless the name or the password cannot be stored.
        const bool storable = canStore(name) && canStore(password);
        // An unstorable name or password leaves CurrentUser empty.
        QCOMPARE(form->session().CurrentUser,
                 storable ? widgets::stored(name) : platform::StoredText());
        QCOMPARE(course_->read("users"), usersBefore);
        QCOMPARE(course_->read("users.ini"), iniBefore);
        QCOMPARE(list->count(), 1);
        return;
    }
    // The new name is appended as stored bytes with CRLF after the existing list.
    QCOMPARE(course_->read("users"), usersBefore + widgets::stored(name).bytes().c_str() + "\r\n");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(1), name);
    // The new section holds the password, test1=1 and test2 to test12 at 0.
    QCOMPARE(storedValue(name, "password"), password);
    QCOMPARE(storedValue(name, "test1"), QString("1"));
    for (int n = 2; n <= 12; ++n)
        QCOMPARE(storedValue(name, QString("test%1").arg(n)), QString("0"));
    // The edits keep their texts: the sign-in button signs the new user in.
    click(*form, "SpeedButton3");
    QCOMPARE(modeOf(*form), QString("student"));
}

void AccountsWindowTest::deletion_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("listAfter");
    QTest::addColumn<bool>("erased");
    // The list written below puts a lower-case duplicate first; deleting the typed name removes
    // that first entry, leaving Bob and the later exact match.
    QTest::newRow("first of two equal names")
        << "құпия" << QByteArray("Bob\r\n") + widgets::stored("Айгүл").bytes().c_str() + "\r\n"
        << true;
    QTest::newRow("wrong password changes neither file") << "x" << QByteArray() << false;
}

void AccountsWindowTest::deletion() {
    QFETCH(QString, password);
    QFETCH(QByteArray, listAfter);
    QFETCH(bool, erased);
    addUser("Айгүл", "құпия", {1});
    addUser("Bob", "b", {1});
    // Three list entries over two sections in users.ini, so the list and the file of sections
    // disagree.
    course_->write("users", QByteArray(widgets::stored("айгүл").bytes().c_str()) + "\r\nBob\r\n" +
                                widgets::stored("Айгүл").bytes().c_str() + "\r\n");
    const QByteArray usersBefore = course_->read("users");
    const QByteArray iniBefore = course_->read("users.ini");
    auto form = shownMainWindow();
    type(*form, "Edit2", "Айгүл");
    type(*form, "MaskEdit1", password);
    if (!erased) {
        // A wrong password is told at once: nobody is asked to confirm.
        Dialogs::setNextAnswer(QMessageBox::Ok);
        click(*form, "SpeedButton2");
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::last().text, kWrongNameOrPassword);
        QCOMPARE(course_->read("users"), usersBefore);
        QCOMPARE(course_->read("users.ini"), iniBefore);
        return;
    }
    // Asked first: Cancel deletes nothing.
    Dialogs::setNextAnswer(QMessageBox::Cancel);
    click(*form, "SpeedButton2");
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::last().caption, QString("Warning"));
    QCOMPARE(Dialogs::last().text, QString("Удалить пользователя \"Айгүл\" и все его оценки?"));
    QCOMPARE(Dialogs::last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(Dialogs::last().buttonTexts, (QStringList{"OK", "Cancel"}));
    QCOMPARE(course_->read("users"), usersBefore);
    QCOMPARE(course_->read("users.ini"), iniBefore);
    // The combo box shows all three list entries, duplicate included.
    QCOMPARE(component<QComboBox>(*form, "ComboBox1")->count(), 3);
    // OK deletes, and it is said.
    Dialogs::clearShown();
    // Two answers: one for the confirmation and one for the notice that follows.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "SpeedButton2");
    QCOMPARE(Dialogs::shown().size(), 2);
    QCOMPARE(Dialogs::shown()[0].text, QString("Удалить пользователя \"Айгүл\" и все его оценки?"));
    QCOMPARE(Dialogs::last().caption, QString("Information"));
    QCOMPARE(Dialogs::last().text, QString("Пользователь \"Айгүл\" удалён."));
    QCOMPARE(course_->read("users"), listAfter);
    QCOMPARE(component<QComboBox>(*form, "ComboBox1")->count(), 2);
    QCOMPARE(storedValue("Bob", "password"), QString("b"));
    QVERIFY(!course_->read("users.ini").contains(widgets::stored("[Айгүл]").bytes().c_str()));
    // After deletion the sign-in panel stays in front and the name edit keeps its text.
    QCOMPARE(frontPanel(*form), QString("Panel4"));
    QCOMPARE(textOf(*form, "Edit2"), QString("Айгүл"));
}

void AccountsWindowTest::settingsScreen_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("file");
    // The settings line each case starts from: login, password and report file, joined by bars and
    // ended by CRLF.
    const QByteArray before = "admin|secret|report.txt\r\n";
    QTest::newRow("saved") << "бас"
                           << "жаңа"
                           << "жаңа"
                           << "log 2.txt"
                           << ""
                           << QByteArray(widgets::stored("бас|жаңа|log 2.txt\r\n").bytes().c_str());
    QTest::newRow("passwords differ") << "admin"
                                      << "a"
                                      << "A"
                                      << "r.txt"
                                      << "Проверьте пароль!" << before;
    QTest::newRow("a bar in a field")
        << "ad|min"
        << "a"
        << "a"
        << "r.txt"
        << "Логин, пароль и имя файла отчета не должны содержать символ \"|\"!" << before;
    QTest::newRow("an empty login") << ""
                                    << "a"
                                    << "a"
                                    << "r.txt"
                                    << "Введите логин администратора!" << before;
    QTest::newRow("empty passwords") << "admin"
                                     << ""
                                     << ""
                                     << "r.txt"
                                     << "Введите пароль администратора!" << before;
}

// The screen fills Edit3 to Edit6 from the loaded settings, the password twice. A save writes the
// file but leaves the session's AdminPassword and ReportFile as loaded. The screen is not refilled
// when shown again, so Edit3 keeps what was typed.
void AccountsWindowTest::settingsScreen() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, again);
    QFETCH(QString, log);
    QFETCH(QString, message);
    QFETCH(QByteArray, file);
    auto form = shownMainWindow();
    signIn(*form, "admin", "secret");
    choose(*form, "Ntun");
    QCOMPARE(frontPanel(*form), QString("Panel7"));
    QCOMPARE(textOf(*form, "Edit3"), QString("admin"));
    QCOMPARE(textOf(*form, "Edit4"), QString("secret"));
    QCOMPARE(textOf(*form, "Edit5"), QString("secret"));
    QCOMPARE(textOf(*form, "Edit6"), QString("report.txt"));
    type(*form, "Edit3", login);
    type(*form, "Edit4", password);
    type(*form, "Edit5", again);
    type(*form, "Edit6", log);
    if (!message.isEmpty())
        Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "SpeedButton7");
    QCOMPARE(Dialogs::last().text, message);
    QCOMPARE(course_->read("data/info/tumb.db"), file);
    QCOMPARE(frontPanel(*form), QString("Panel7"));
    // The running program keeps the settings it loaded.
    QCOMPARE(form->session().AdminPassword, widgets::stored("secret"));
    QCOMPARE(form->session().ReportFile, widgets::stored("report.txt"));
    click(*form, "SpeedButton6");
    QCOMPARE(frontPanel(*form), QString("Panel1"));
    choose(*form, "Ntun");
    QCOMPARE(textOf(*form, "Edit3"), login); // kept, not refilled
}

// Each row puts text in one edit past its typing check. Control characters, a bar, an empty login
// or empty passwords, and an unstorable character each get their own message.
void AccountsWindowTest::settingsThatWouldBreakTheLine_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString control = "Логин, пароль и имя файла отчета не должны содержать переводов "
                            "строки и других управляющих символов!";
    QTest::newRow("CR LF pasted into the login") << "Edit3"
                                                 << "admin\r\nx" << control;
    QTest::newRow("a line feed in the passwords") << "Edit4"
                                                  << "\nsecret" << control;
    QTest::newRow("a carriage return in the log name") << "Edit6"
                                                       << "report.txt\r" << control;
    QTest::newRow("a bar in the log name")
        << "Edit6"
        << "report.txt|x"
        << "Логин, пароль и имя файла отчета не должны содержать символ \"|\"!";
    QTest::newRow("an empty login") << "Edit3"
                                    << ""
                                    << "Введите логин администратора!";
    QTest::newRow("empty passwords") << "Edit4"
                                     << ""
                                     << "Введите пароль администратора!";
    // The edits refuse it as it is typed; text put there by other means is
    // refused by the button, as a text that breaks a rule is.
    QTest::newRow("a character the code page lacks in the log name")
        << "Edit6"
        << "отчёт中.txt"
        << "The character \"中\" (U+4E2D) cannot be stored in the Windows-1251 code page";
}

// A field that broke the settings line would leave the password empty at the
// next start: the administrator's name with an empty password must not sign
// in then.
void AccountsWindowTest::settingsThatWouldBreakTheLine() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const QByteArray before = course_->read("data/info/tumb.db");
    {
        auto form = shownMainWindow();
        signIn(*form, "admin", "secret");
        choose(*form, "Ntun");
        // setText bypasses the typing check. For the password, the confirmation edit gets the same
        // text so that only the character itself is judged, not a mismatch.
        component<QLineEdit>(*form, edit)->setText(text);
        if (edit == "Edit4")
            component<QLineEdit>(*form, "Edit5")->setText(text);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        click(*form, "SpeedButton7");
        QCOMPARE(Dialogs::last().text, message);
        QCOMPARE(Dialogs::last().icon, QMessageBox::Critical);
        QCOMPARE(Dialogs::last().caption, QString("Error"));
        // A refused save leaves the settings file byte-identical.
        QCOMPARE(course_->read("data/info/tumb.db"), before);
    }
    // The next start reads the settings file again.
    auto form = shownMainWindow();
    // The administrator name with an empty password must stay a guest after the refused save.
    signIn(*form, "admin", "");
    QCOMPARE(modeOf(*form), QString("guest"));
    QVERIFY(!form->session().SignedIn);
    signIn(*form, "admin", "secret");
    QCOMPARE(modeOf(*form), QString("admin"));
}

// A missing settings file gives one critical message at start with the caption "coursebook". Edit3
// and Edit6 keep their own names as text, so nothing was loaded into them.
void AccountsWindowTest::missingSettingsFile() {
    course_->remove("data/info/tumb.db");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    auto form = shownMainWindow();
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::last().caption, QString("coursebook"));
    QCOMPARE(Dialogs::last().icon, QMessageBox::Critical);
    QCOMPARE(modeOf(*form), QString("guest"));
    QCOMPARE(textOf(*form, "Edit3"), QString("Edit3"));
    QCOMPARE(textOf(*form, "Edit6"), QString("Edit6"));
    // The administrator path is closed: an empty name does not sign in.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    // With no settings, the empty name and password are refused with the broken-settings message.
    signIn(*form, "", "");
    QCOMPARE(modeOf(*form), QString("guest"));
    QCOMPARE(Dialogs::last().text, kSettingsBroken);
}

// loadedLogin is the login the file still yields. A UTF-8 byte-order mark is skipped, so a file
// saved with one stays usable.
void AccountsWindowTest::unusableSettingsFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("loadedLogin");
    QTest::addColumn<bool>("usable");
    QTest::newRow("empty") << QByteArray() << "" << false;
    QTest::newRow("an empty line") << QByteArray("\r\n") << "" << false;
    QTest::newRow("a bar") << QByteArray("|") << "" << false;
    QTest::newRow("no password") << QByteArray("admin||report.txt\r\n") << "admin" << false;
    QTest::newRow("no login") << QByteArray("|secret|report.txt\r\n") << "" << false;
    QTest::newRow("saved by a text editor with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF"
                      "admin|secret|report.txt\r\n")
        << "admin" << true;
}

// A damaged settings file opens no administrator's door: the administrator's
// sign-in says what to do, and students still sign in.
void AccountsWindowTest::unusableSettingsFile() {
    QFETCH(QByteArray, file);
    QFETCH(QString, loadedLogin);
    QFETCH(bool, usable);
    addUser("Айгүл", "құпия", {4, 3});
    course_->write("data/info/tumb.db", file);
    auto form = shownMainWindow();
    // Unlike a missing file, unusable content shows nothing at start; the refusal comes only at
    // the administrator's sign-in.
    QVERIFY(Dialogs::shown().isEmpty());
    if (usable) {
        signIn(*form, "admin", "secret");
        QCOMPARE(modeOf(*form), QString("admin"));
        return;
    }
    // Tries the empty name and, when the file yields a login, that login too, each with an empty
    // password.
    QStringList names{""};
    if (!loadedLogin.isEmpty())
        names << loadedLogin;
    for (const QString& name : names) {
        Dialogs::setNextAnswer(QMessageBox::Ok);
        signIn(*form, name, "");
        QCOMPARE(Dialogs::last().text, kSettingsBroken);
        QCOMPARE(Dialogs::last().icon, QMessageBox::Critical);
        QCOMPARE(modeOf(*form), QString("guest"));
        QVERIFY(!form->session().SignedIn);
        QCOMPARE(frontPanel(*form), QString("Panel4"));
    }
    signIn(*form, "Айгүл", "құпия");
    QCOMPARE(modeOf(*form), QString("student"));
}

// Typed or pasted, no edit whose text is stored takes more than a read of
// the data gives back whole.
void AccountsWindowTest::editsTakeAtMost2047Characters() {
    auto form = shownMainWindow();
    for (const char* name : {"Edit2", "MaskEdit1", "Edit3", "Edit4", "Edit5", "Edit6"}) {
        auto* edit = component<QLineEdit>(*form, name);
        // Each edit holds at most 2047 characters: longer pasted text is cut, and typed characters
        // past the limit are dropped.
        QCOMPARE(edit->maxLength(), 2047);
        edit->setText(QString(3000, 'p'));
        QCOMPARE(edit->text().size(), 2047);
        edit->clear();
        QTest::keyClicks(edit, QString(2047, 'q'));
        QTest::keyClicks(edit, "rr");
        QCOMPARE(edit->text(), QString(2047, 'q'));
    }
    // A 3000-character password typed at registration is the 2047 that the
    // edit kept, and signs in as such.
    type(*form, "Edit2", "anna");
    // The 3000-character paste is cut to 2047 by the edit before the button reads it.
    component<QLineEdit>(*form, "MaskEdit1")->setText(QString(3000, 'p'));
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "SpeedButton1");
    QCOMPARE(Dialogs::last().icon, QMessageBox::Information);
    QCOMPARE(storedValue("anna", "password"), QString(2047, 'p'));
    signIn(*form, "anna", QString(2047, 'p'));
    QCOMPARE(modeOf(*form), QString("student"));
}

void AccountsWindowTest::missingUsersList() {
    course_->remove("users");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    auto form = shownMainWindow();
    QCOMPARE(Dialogs::shown().size(), 1);
    // The message starts with the path of the missing list file.
    QVERIFY2(Dialogs::last().text.startsWith("Cannot open file \"" + course_->path() + "/users\""),
             qPrintable(Dialogs::last().text));
    // The steps after the failing one did not run.
    QVERIFY(menuFlag(*form, "N0"));
    QCOMPARE(textOf(*form, "Edit3"), QString("Edit3"));
    QCOMPARE(frontPanel(*form), QString("Panel4"));
    // The first registration creates the list.
    type(*form, "Edit2", "Жанар");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "SpeedButton1");
    // The first registration writes a new list holding only that name.
    QCOMPARE(course_->read("users"), QByteArray(widgets::stored("Жанар").bytes().c_str()) + "\r\n");
}

void AccountsWindowTest::listShowsWhatOtherCopiesRegistered() {
    addUser("Айгүл", "құпия", {1});
    auto form = shownMainWindow();
    auto* list = component<QComboBox>(*form, "ComboBox1");
    QCOMPARE(list->count(), 1);
    // Another copy of the program registers Bob after this one started.
    addUser("Bob", "b", {1});

    // The registration press reads the list file again: Bob, registered after this window started,
    // is refused as taken and appears in the combo box.
    type(*form, "Edit2", "Bob");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "SpeedButton1");
    QCOMPARE(Dialogs::last().text, QString("Такой пользователь уже зарегистрирован!"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(1), QString("Bob"));

    type(*form, "Edit2", "Жанар");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "SpeedButton1");
    // The new name goes after both earlier ones, in file order.
    QCOMPARE(course_->read("users"), QByteArray(widgets::stored("Айгүл").bytes().c_str()) +
                                         "\r\nBob\r\n" + widgets::stored("Жанар").bytes().c_str() +
                                         "\r\n");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(2), QString("Жанар"));
}

void AccountsWindowTest::enterDoesNotSignIn() {
    addUser("Айгүл", "құпия", {1});
    auto form = shownMainWindow();
    type(*form, "Edit2", "Айгүл");
    type(*form, "MaskEdit1", "құпия");
    // Neither Return nor Enter in the password edit signs in.
    QTest::keyClick(widget(*form, "MaskEdit1"), Qt::Key_Return);
    QTest::keyClick(widget(*form, "MaskEdit1"), Qt::Key_Enter);
    QCOMPARE(modeOf(*form), QString("guest"));
    // The three buttons take no focus, so the keyboard cannot press them.
    for (const char* button : {"SpeedButton1", "SpeedButton2", "SpeedButton3"})
        QCOMPARE(widget(*form, button)->focusPolicy(), Qt::NoFocus);
}

void AccountsWindowTest::refusalNamesTheField_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    const struct {
        const char* field;
        QString name, password, message;
    } texts[] = {
        {"the name", "Айгүл名", "құпия", "Имя пользователя содержит недопустимый символ!"},
        {"the password", "Айгүл", "құпия密", "Пароль содержит недопустимый символ!"},
        {"both", "Айгүл名", "құпия密", "Имя и пароль содержат недопустимый символ!"},
    };
    // std::map orders the rows by button name, not in the order written. Every button is paired
    // with each of the three texts.
    for (const auto& [button, action] : std::map<QString, QString>{{"SpeedButton3", "sign-in"},
                                                                   {"SpeedButton1", "registration"},
                                                                   {"SpeedButton2", "deletion"}}) {
        for (const auto& t : texts)
            QTest::addRow("%s, %s", qPrintable(action), t.field)
                << button << t.name << t.password << t.message;
    }
}

// A name or a password that holds a character the code page lacks (pasted
// past the edits' check) is refused by each button, naming the field, and
// nothing changes.
void AccountsWindowTest::refusalNamesTheField() {
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    addUser("Айгүл", "құпия", {4});
    // Both files, concatenated, must come out byte-identical.
    const QByteArray before = course_->read("users") + course_->read("users.ini");
    auto form = shownMainWindow();
    pressWithPasted(*form, button, name, password);
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::last().text, message);
    QCOMPARE(Dialogs::last().icon, QMessageBox::Critical);
    QCOMPARE(modeOf(*form), QString("guest"));
    QCOMPARE(course_->read("users") + course_->read("users.ini"), before);
}

void AccountsWindowTest::unstorableCharactersAreRefusedWhereTyped() {
    auto form = shownMainWindow();
    for (const char* edit : {"Edit2", "MaskEdit1", "Edit3", "Edit4", "Edit5", "Edit6"}) {
        type(*form, edit, "Ә中ңЎ€ß");
        // Characters the edit refuses are dropped as typed; the rest stay in order.
        QCOMPARE(component<QLineEdit>(*form, edit)->text(), QString("Әң€"));
    }
}

void AccountsWindowTest::tabMovesBetweenNameAndPasswordOnly() {
    auto form = shownMainWindow();
    // Shows a page beneath the sign-in screen first, then returns to it.
    choose(*form, "N111"); // a page beneath the sign-in screen
    choose(*form, "NaFormuAvtorizazii");
    form->activateWindow();
    widget(*form, "Edit2")->setFocus();
    // Waits, because the window's activation and focus change may not be immediate.
    QTRY_VERIFY(widget(*form, "Edit2")->hasFocus());
    // Tab alternates between the name and the password edits only; Backtab goes back.
    for (const char* next : {"MaskEdit1", "Edit2", "MaskEdit1", "Edit2"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(widget(*form, next)->hasFocus(), next);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(widget(*form, "MaskEdit1")->hasFocus());
}

void AccountsWindowTest::wholeWayAsStudent() {
    // The zero-delay timer closes the title page once events run after showTitlePage; the main
    // window is then expected on screen.
    auto start = [](app::Coursebook& windows) {
        QTimer::singleShot(0, windows.titlePage(), [&windows] { windows.titlePage()->close(); });
        windows.showTitlePage();
        QVERIFY(QTest::qWaitForWindowExposed(windows.mainWindow()));
    };
    {
        // First run: register, sign in, check the locked rows, and exit through Ne with its
        // question answered.
        app::Coursebook windows;
        start(windows);
        auto& form = *windows.mainWindow();
        type(form, "Edit2", "Жанар");
        type(form, "MaskEdit1", "сәлем");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        click(form, "SpeedButton1");
        QCOMPARE(Dialogs::last().caption, QString("Information"));
        click(form, "SpeedButton3");
        QCOMPARE(modeOf(form), QString("student"));
        QVERIFY(form.menuBar()->actions().contains(form.menuElement("N0")));
        QVERIFY(enabled(form, "n1") && enabled(form, "test1") && enabled(form, "N6"));
        QVERIFY(!enabled(form, "N2") && !enabled(form, "test2") && !enabled(form, "test7"));
        Dialogs::setNextAnswer(QMessageBox::Ok);
        choose(form, "Ne");
        QVERIFY(!form.isVisible());
    }
    // Second run: the list, the password and the mark test1=1 come back from the files the first
    // run wrote.
    app::Coursebook windows;
    start(windows);
    auto& form = *windows.mainWindow();
    QCOMPARE(component<QComboBox>(form, "ComboBox1")->itemText(0), QString("Жанар"));
    type(form, "Edit2", "Жанар");
    type(form, "MaskEdit1", "сәлем");
    click(form, "SpeedButton3");
    QCOMPARE(modeOf(form), QString("student"));
    QVERIFY(enabled(form, "n1") && enabled(form, "test1"));
    QVERIFY(!enabled(form, "N2") && !enabled(form, "test2"));
    QCOMPARE(storedValue("Жанар", "test1"), QString("1"));
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(form, "Ne");
}

QTEST_MAIN(AccountsWindowTest)
void AccountsWindowTest::removedStudentsExit_data() {
    // takesATest chooses between exiting at once and first taking test1. registeredAnew has a
    // newcomer take the removed name before she acts.
    QTest::addColumn<bool>("takesATest");
    QTest::addColumn<bool>("registeredAnew");
    QTest::newRow("exit") << false << false;
    QTest::newRow("a test, then exit") << true << false;
    QTest::newRow("name registered anew, a test, then exit") << true << true;
}

void AccountsWindowTest::removedStudentsExit() {
    QFETCH(bool, takesATest);
    QFETCH(bool, registeredAnew);
    const QString removed = "Сіздің тіркелгіңіз жойылды, бағалар сақталмады.\n"
                            "Ваша учётная запись удалена, оценки не сохранены.";
    writeTestFile("test1", {{"Q1", 1}, {"Q2", 1}}, 2);
    auto form = shownMainWindow();
    type(*form, "Edit2", "Анна");
    type(*form, "MaskEdit1", "құпия");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "SpeedButton1");
    QCOMPARE(Dialogs::last().caption, QString("Information"));
    click(*form, "SpeedButton3");
    QCOMPARE(modeOf(*form), QString("student"));

    // The administrator's copy removes her meanwhile; a newcomer may take the
    // name at once.
    std::vector<platform::StoredText> list = accounts::LoadUsersList();
    // Removal through the accounts layer, as another copy of the program would do, while this
    // window still has her signed in.
    accounts::RemoveUser(list, widgets::stored("Анна"));
    if (registeredAnew) {
        accounts::SessionState newcomer;
        QCOMPARE(accounts::RegisterUser(newcomer, list,
                                        *accounts::UserName::parse(widgets::stored("Анна")),
                                        *accounts::Password::parse(widgets::stored("жаңа"))),
                 accounts::RegisterResult::Registered);
    }
    const QByteArray usersBefore = course_->read("users");
    const QByteArray iniBefore = course_->read("users.ini");
    Dialogs::clearShown();
    // Choosing a test shows the removal message at once, stays on Panel1, and writes neither
    // users.ini, report.txt nor answers.log.
    if (takesATest) {
        Dialogs::setNextAnswer(QMessageBox::Ok);
        // Told at once: the attempt would count in an account that is gone.
        choose(*form, "test1");
        QCOMPARE(frontPanel(*form), QString("Panel1"));
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::last().text, removed);
        QCOMPARE(Dialogs::last().icon, QMessageBox::Information);
        QCOMPARE(course_->read("users.ini"), iniBefore);
        // Nor do the logs take her attempt.
        QVERIFY(!course_->exists("report.txt"));
        QVERIFY(!course_->exists("answers.log"));
        Dialogs::clearShown();
    }

    QSignalSpy closed(form.get(), &app::TForm1::closed);
    Dialogs::setNextAnswer(QMessageBox::Ok); // "Вы действительно хотите выйти из программы?"
    // She is told once a run: at the end of the test, or else at the exit.
    if (!takesATest)
        Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(*form, "Ne");
    // One dialog is the exit question; the second is the removal message, shown at exit only when
    // no test showed it first.
    QCOMPARE(Dialogs::shown().size(), takesATest ? 1 : 2);
    if (!takesATest) {
        QCOMPARE(Dialogs::last().caption, QString("Information"));
        QCOMPARE(Dialogs::last().text, removed);
    }
    QCOMPARE(closed.count(), 1);
    QVERIFY(!form->isVisible());
    // Her section does not come back, nor do her marks go to the newcomer.
    QCOMPARE(course_->read("users.ini"), iniBefore);
    QCOMPARE(course_->read("users"), usersBefore);
    QCOMPARE(accounts::IsRegistered(widgets::stored("Анна")), registeredAnew);
    if (registeredAnew) {
        QCOMPARE(storedValue("Анна", "password"), QString("жаңа"));
        QCOMPARE(storedValue("Анна", "test1"), QString("1"));
    }
}

void AccountsWindowTest::exitWhileTheSaveIsRefused_data() {
    QTest::addColumn<QMessageBox::StandardButton>("choice");
    QTest::newRow("exit without saving") << QMessageBox::Yes;
    QTest::newRow("stay") << QMessageBox::No;
}

// The users file refuses every save (here a folder stands in its place): the
// end of the test says so and the logs keep the attempt; the exit says so
// again and then asks whether to leave without the marks.
void AccountsWindowTest::exitWhileTheSaveIsRefused() {
    QFETCH(QMessageBox::StandardButton, choice);
    // A test with one question, so a single answer ends it.
    writeTestFile("test1", {{"Q1", 1}}, 1);
    addUser("Анна", "құпия", {1});
    auto form = shownMainWindow();
    signIn(*form, "Анна", "құпия");
    choose(*form, "test1");
    // users.ini is moved aside and a directory takes its name, so every later save of the marks
    // fails.
    QVERIFY(QDir(course_->path()).rename("users.ini", "users.ini.kept"));
    QVERIFY(QDir(course_->path()).mkdir("users.ini"));
    Dialogs::clearShown();
    Dialogs::setNextAnswer(QMessageBox::Ok); // the refused save
    // Ending the test shows one critical message, yet report.txt and answers.log are still
    // written.
    answer(*form, 1);
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::last().icon, QMessageBox::Critical);
    QVERIFY(course_->exists("report.txt"));
    QVERIFY(course_->exists("answers.log"));

    QSignalSpy closed(form.get(), &app::TForm1::closed);
    Dialogs::clearShown();
    Dialogs::setNextAnswer(QMessageBox::Ok); // "Вы действительно хотите выйти из программы?"
    Dialogs::setNextAnswer(QMessageBox::Ok); // the refused save
    Dialogs::setNextAnswer(choice);
    choose(*form, "Ne");
    // Three dialogs at exit: the exit question, the refused save, and whether to leave without the
    // marks. Yes closes the window; No keeps it open.
    QCOMPARE(Dialogs::shown().size(), 3);
    QCOMPARE(Dialogs::last().text, widgets::fromUtf8(app::kExitWithoutSavingQuestion));
    QCOMPARE(Dialogs::last().buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(closed.count(), choice == QMessageBox::Yes ? 1 : 0);
    QCOMPARE(form->isVisible(), choice != QMessageBox::Yes);
    // The window is still open, so the same three answers, ending with Yes, are queued for closing
    // it.
    if (choice == QMessageBox::No) {
        Dialogs::setNextAnswer(QMessageBox::Ok);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        Dialogs::setNextAnswer(QMessageBox::Yes);
        form->close();
    }
}

#include "accounts_window_test.moc"
