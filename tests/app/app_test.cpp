// The application shell: start-up and title page, the main window's screens
// and menu modes, the exit path, the course pages and the author window.
#include "accounts/scrambled.h"
#include "app/contentitems.h"
#include "app/contentscreen.h"
#include "app/coursebook.h"
#include "app/tform1.h"
#include "app/tform3.h"
#include "app/tform5.h"
#include "platform/rtlerror.h"
#include "widgets/dialogs.h"
#include "widgets/handler.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QWebEngineView>

using namespace windowtest;
using widgets::Dialogs;

namespace {

// A receiver whose handler does one step and then fails.
class Failing : public QObject {
    Q_OBJECT
public:
    // Counts calls to handler. failureInHandlerReachesErrorBox reads it after each emit and
    // expects 1 and then 2, which shows the throw on the first call does not stop the second call
    // from running.
    int steps = 0;
    // The count goes up before the throw, so a call is recorded even though the handler never
    // returns normally.
    void handler() {
        ++steps;
        throw platform::RtlError("Unable to write to /nowhere/users.ini");
    }
signals:
    // This signal is wired to handler through widgets::connectHandler in the test, and emitting it
    // is the only way the handler runs here.
    void fired();
};

// Joins the current directory and the page path by plain concatenation, with no separator added.
// Pages begin with a backslash, so a current path of /tmp/c and the page \data\help\sod.htm give
// /tmp/c\data\help\sod.htm. ContentScreen::lastAddress is compared with this raw string.
QString address(const QString& page) {
    return QDir::currentPath() + page;
}

} // namespace

// Qt Test runs each private slot as a test function. A slot ending in _data fills the row table
// that the slot of the same name reads with QFETCH, and init and cleanup run around every function
// and every row.
class AppTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh course_ comes from startCase before each function and each data row. Checks such as
    // course_->exists("users.ini") therefore see only what that row wrote.
    void init() { course_ = startCase(); }
    // Hands the course directory back to endCase after each row, so no files carry over to the
    // next row.
    void cleanup() { endCase(course_); }

    void menuModes_data();
    void menuModes();
    void screenOperations_data();
    void screenOperations();
    void screenStack_data();
    void screenStack();
    void guestReadsPagesAndComesBackToSignIn();
    void exitAsksFirst_data();
    void exitAsksFirst();
    void closeHandlerWritesMarks_data();
    void closeHandlerWritesMarks();
    void failingCloseKeepsTheWindowOpen();
    void failureInHandlerReachesErrorBox();
    void menuCaptionsInOrder_data();
    void menuCaptionsInOrder();
    void contentItemLoadsItsPage_data();
    void contentItemLoadsItsPage();
    void sameItemTwiceLoadsAgain();
    void helpPageLoadedWhenCreated();
    void pageAddressAtRootIsUnchanged();
    void lookupIgnoresLetterCase();
    void lookupFindsComponentsAddedAndForgetsRemovedOnes();
    void layout_data();
    void layout();
    void screensHoldTheirWidgetsWhole_data();
    void screensHoldTheirWidgetsWhole();
    void onlyContentPanelFollowsTheWindow();
    void authorWindowStaysSingle();
    void authorWindowClosesByEscapeAndClick_data();
    void authorWindowClosesByEscapeAndClick();
    void disabledButtonsLookDisabled();
    void qtTextsInRussianBoxesAsGiven();
    void titlePageCloseBoxBringsUpMainWindow();
    void titlePageTimer();
    void wholeRunAsGuest();

private:
    // Owned per row. Tests read the files a run left behind through it, as users.ini is read in
    // closeHandlerWritesMarks and wholeRunAsGuest.
    std::unique_ptr<CourseDir> course_;
};

// --- Menu modes ---

void AppTest::menuModes_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // Menus every mode must show, added to the shown list of each row.
    const QStringList always{"nlab", "Nprak", "Nrk", "N18", "N8", "N21", "Ne"};
    // Guest is the mode of a freshly shown window, so this row makes no Enter call. N0, Nadm and
    // ComboBox1 must stay hidden in it.
    QTest::newRow("guest") << "guest" << (always + QStringList{"NaFormuAvtorizazii"})
                           << QStringList{"N0", "Nadm", "ComboBox1"};
    // Student adds N0, Nadm and Ni. The other Nadm entries and ComboBox1 stay hidden, and so does
    // NaFormuAvtorizazii.
    QTest::newRow("student") << "student" << (always + QStringList{"N0", "Nadm", "Ni"})
                             << QStringList{"notch", "Ntun", "nred", "Nimport", "NzakrytSemestr",
                                            "NaFormuAvtorizazii", "ComboBox1"};
    // The tag reads "administrator", but the mode string is "admin", which is the text menuModes
    // branches on.
    QTest::newRow("administrator") << "admin"
                                   << (always + QStringList{"N0", "Nadm", "Ni", "notch", "Ntun",
                                                            "nred", "Nimport", "NzakrytSemestr",
                                                            "ComboBox1"})
                                   << QStringList{"NaFormuAvtorizazii"};
}

// Puts the window into the mode from the row, then checks every named element both ways.
// Afterwards the front panel must be Panel4 for a guest and Panel1 after either Enter call.
void AppTest::menuModes() {
    QFETCH(QString, mode);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    auto form = shownMainWindow();
    // Any mode other than student or admin leaves the window as shown, and that is the guest case.
    if (mode == "student")
        form->EnterStudentMode();
    else if (mode == "admin")
        form->EnterAdminMode();
    for (const QString& name : shown) {
        // ComboBox1 is a widget, not a menu element, so it is read through flag. Every other name
        // is read through menuFlag.
        const bool visible = name == "ComboBox1" ? flag(*form, name) : menuFlag(*form, name);
        QVERIFY2(visible, qPrintable(name));
    }
    for (const QString& name : hidden) {
        const bool visible = name == "ComboBox1" ? flag(*form, name) : menuFlag(*form, name);
        QVERIFY2(!visible, qPrintable(name));
    }
    // frontPanel is compared with a panel name. Entering a mode moves the window off the sign-in
    // panel Panel4.
    QCOMPARE(frontPanel(*form), mode == "guest" ? QString("Panel4") : QString("Panel1"));
}

// --- Screen operations: exact visible-flag steps ---

void AppTest::screenOperations_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("ShowSignInScreen") << "ShowSignInScreen" << QStringList{"Panel4", "Panel7"}
                                      << QStringList{"Panel1", "Panel2", "Panel3", "Panel6"};
    QTest::newRow("ShowContentScreen") << "ShowContentScreen" << QStringList{"Panel1", "Panel7"}
                                       << QStringList{"Panel2", "Panel3", "Panel4", "Panel6"};
    QTest::newRow("ShowTestScreen") << "ShowTestScreen" << QStringList{"Panel3", "Panel7"}
                                    << QStringList{"Panel1", "Panel2", "Panel4", "Panel6"};
    QTest::newRow("ShowProgressScreen") << "ShowProgressScreen" << QStringList{"Panel2", "Panel7"}
                                        << QStringList{"Panel1", "Panel3", "Panel4", "Panel6"};
    QTest::newRow("ShowLogScreen") << "ShowLogScreen" << QStringList{"Panel6", "Panel7"}
                                   << QStringList{"Panel1", "Panel2", "Panel3", "Panel4"};
    // Settings shows only Panel7. Every other panel is expected hidden after it.
    QTest::newRow("ShowSettingsScreen")
        << "ShowSettingsScreen" << QStringList{"Panel7"}
        << QStringList{"Panel1", "Panel2", "Panel3", "Panel4", "Panel6"};
    // Every panel starts visible here, so this row only confirms that closing settings hides
    // Panel7 and leaves the five other panels as they were.
    QTest::newRow("CloseSettingsScreen")
        << "CloseSettingsScreen" << QStringList{"Panel1", "Panel2", "Panel3", "Panel4", "Panel6"}
        << QStringList{"Panel7"};
}

void AppTest::screenOperations() {
    QFETCH(QString, operation);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    auto form = shownMainWindow();
    // Admin mode shows N0 and Ni before the operation. Without it, the N0/Ni comparisons at the
    // end could not tell which operations hide them.
    form->EnterAdminMode();
    // Every panel visible, so that each operation shows exactly what it touches.
    for (const char* panel : {"Panel1", "Panel2", "Panel3", "Panel4", "Panel6", "Panel7"})
        widget(*form, panel)->show();
    // Dispatches by the operation's name to the window method of the same name.
    runScreenOperation(*form, operation);
    for (const QString& name : shown)
        QVERIFY2(flag(*form, name), qPrintable(name));
    for (const QString& name : hidden)
        QVERIFY2(!flag(*form, name), qPrintable(name));
    // Only the test screen hides the lectures-and-tests menu and the progress item.
    const bool testScreen = operation == "ShowTestScreen";
    // Only ShowTestScreen may hide N0 and Ni. After every other operation both must still read
    // visible.
    QCOMPARE(menuFlag(*form, "N0"), !testScreen);
    QCOMPARE(menuFlag(*form, "Ni"), !testScreen);
}

// --- The screen stack rule ---

void AppTest::screenStack_data() {
    // Each step is either "log" or "progress", which call the screen methods directly, or a
    // SpeedButton name, which is clicked, or else a menu element name, which is chosen.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("front");
    QTest::addColumn<QStringList>("shownBeneath");
    // A page chosen while settings is open opens beneath it. Panel7 stays in front, with Panel1
    // shown under it.
    QTest::newRow("page chosen under the settings screen")
        << QStringList{"Ntun", "N111"} << "Panel7" << QStringList{"Panel1"};
    QTest::newRow("settings closed after a page")
        << QStringList{"Ntun", "N111", "N17"} << "Panel1" << QStringList{};
    QTest::newRow("settings closed by its own button")
        << QStringList{"Ntun", "SpeedButton6"} << "Panel1" << QStringList{};
    // The log screen was opened over settings, so N17 leaves the log in front and Panel1 beneath
    // it.
    QTest::newRow("log opened under the settings screen stays in front when closed")
        << QStringList{"Ntun", "log", "N17"} << "Panel6" << QStringList{"Panel1"};
    QTest::newRow("N17 with the log screen open")
        << QStringList{"log", "N17"} << "Panel6" << QStringList{"Panel1"};
    // With settings closed, N17 brings Panel1 to the front while Panel2 stays visible under it.
    QTest::newRow("N17 with the settings screen closed")
        << QStringList{"progress", "N17"} << "Panel1" << QStringList{"Panel2"};
    // Sign-in comes to the front over settings without hiding Panel7.
    QTest::newRow("sign-in screen over everything")
        << QStringList{"Ntun", "NaFormuAvtorizazii"} << "Panel4" << QStringList{"Panel7"};
}

void AppTest::screenStack() {
    QFETCH(QStringList, steps);
    QFETCH(QString, front);
    QFETCH(QStringList, shownBeneath);
    auto form = shownMainWindow();
    form->EnterAdminMode();
    // "log" and "progress" are matched before the SpeedButton prefix, and anything else goes to
    // choose. The steps run in listed order because the expected stack depends on it.
    for (const QString& step : steps) {
        if (step == "log")
            form->ShowLogScreen();
        else if (step == "progress")
            form->ShowProgressScreen();
        else if (step.startsWith("SpeedButton"))
            click(*form, step);
        else
            choose(*form, step);
    }
    // Only the final front panel and the panels listed as beneath are checked. Other panels may be
    // in any state.
    QCOMPARE(frontPanel(*form), front);
    for (const QString& name : shownBeneath)
        QVERIFY2(flag(*form, name), qPrintable(name));
}

void AppTest::guestReadsPagesAndComesBackToSignIn() {
    auto form = shownMainWindow();
    // Text is typed into both sign-in fields before leaving, so the checks after returning can
    // show that reading pages keeps what was typed.
    type(*form, "Edit2", "Айгүл");
    type(*form, "MaskEdit1", "құпия");
    // Each item, whichever menu it sits in, must bring Panel1 to the front for a guest.
    for (const char* item : {"N111", "N11", "N12", "N19", "N13", "N27"}) {
        choose(*form, item);
        QCOMPARE(frontPanel(*form), QString("Panel1"));
    }
    // N27 is chosen last and leaves the content screen on the help page. That is the same address
    // helpPageLoadedWhenCreated finds at creation.
    QCOMPARE(component<app::ContentScreen>(*form, "Panel1")->lastAddress(),
             address("\\data\\help\\sod.htm"));
    choose(*form, "NaFormuAvtorizazii");
    QCOMPARE(frontPanel(*form), QString("Panel4"));
    QVERIFY(flag(*form, "Panel1")); // left as it was, beneath
    QCOMPARE(textOf(*form, "Edit2"), QString("Айгүл"));
    QCOMPARE(textOf(*form, "MaskEdit1"), QString("құпия"));
    // Coming back to sign-in does not sign anyone in. N0 and Nadm stay hidden, and SignedIn stays
    // false.
    QVERIFY(!menuFlag(*form, "N0"));
    QVERIFY(!menuFlag(*form, "Nadm"));
    QVERIFY(!form->session().SignedIn);
}

// --- Exit ---

void AppTest::exitAsksFirst_data() {
    QTest::addColumn<QString>("how");
    // The answer is stored as an int in the row table and cast back to QMessageBox::StandardButton
    // before it is queued.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    // Each answer is tried both from the Ne menu item and from the close box, and both ways must
    // ask the same question.
    QTest::newRow("Шығу, OK") << "Ne" << int(QMessageBox::Ok) << true;
    QTest::newRow("Шығу, Cancel") << "Ne" << int(QMessageBox::Cancel) << false;
    QTest::newRow("close box, OK") << "close" << int(QMessageBox::Ok) << true;
    QTest::newRow("close box, Cancel") << "close" << int(QMessageBox::Cancel) << false;
}

// One exit question must appear whichever way the exit starts. Ok hides the window and emits
// closed once, while Cancel leaves it visible and silent.
void AppTest::exitAsksFirst() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    auto form = shownMainWindow();
    // A page is brought up first, so a cancelled exit can be shown to leave Panel1 in front.
    choose(*form, "N112");
    QSignalSpy closed(form.get(), &app::TForm1::closed);
    // The queued answer is taken by the next box shown. failingCloseKeepsTheWindowOpen queues
    // three answers and relies on them being used in order.
    Dialogs::setNextAnswer(static_cast<QMessageBox::StandardButton>(answer));
    if (how == "Ne")
        choose(*form, "Ne");
    else
        form->close();
    // Dialogs::last gives the caption, text, icon and buttons of the most recent box, so all four
    // can be compared at once.
    const auto box = Dialogs::last();
    QCOMPARE(box.caption, QString("Warning"));
    QCOMPARE(box.text, QString("Вы действительно хотите выйти из программы?"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // Exactly one box on either answer. With nothing signed in or unsaved, there is no further box
    // after Ok.
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(form->isVisible(), !closes);
    QCOMPARE(closed.count(), closes ? 1 : 0);
    if (!closes)
        QCOMPARE(frontPanel(*form), QString("Panel1"));
}

void AppTest::closeHandlerWritesMarks_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("changed");
    // The row tags name the expected outcome. Only the signed-in, changed row expects users.ini to
    // be written.
    QTest::newRow("signed in, all changed: twelve keys") << true << true;
    QTest::newRow("signed in, none changed: nothing") << true << false;
    QTest::newRow("guest: nothing") << false << true;
}

// Sets session state directly instead of signing in, closes with Ok, then reads back whatever the
// close wrote to users.ini.
void AppTest::closeHandlerWritesMarks() {
    QFETCH(bool, signedIn);
    QFETCH(bool, changed);
    auto form = shownMainWindow();
    auto& state = form->session();
    state.SignedIn = signedIn;
    state.CurrentUser = widgets::stored("student1");
    // UserMarks is filled at indexes 1 to 12. n % 6 gives 1,2,3,4,5,0,1,2,3,4,5 for n = 1 to 11,
    // and 255 for n = 12, so a zero and the top byte value are both written.
    for (std::size_t n = 1; n <= 12; ++n)
        state.UserMarks[n] = static_cast<std::uint8_t>(n == 12 ? 255 : n % 6);
    // set() with no argument is the changed case. failingCloseKeepsTheWindowOpen uses set(1) for a
    // single mark.
    if (changed)
        state.UnsavedMarks.set();
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
    QVERIFY(!form->isVisible());
    // The file appears only when signed in and changed. Both a guest and a signed-in user with
    // nothing unsaved leave no users.ini at all.
    QCOMPARE(course_->exists("users.ini"), signedIn && changed);
    if (!signedIn || !changed)
        return;
    // Each key testN is read back through ReadScrambled under the stored user name and compared as
    // decimal text. test6 must read "0" and test12 must read "255".
    for (int n = 1; n <= 12; ++n) {
        const std::string key = "test" + std::to_string(n);
        QCOMPARE(accounts::ReadScrambled(widgets::stored("student1"), key, "\\users.ini").bytes(),
                 std::to_string(n == 12 ? 255 : n % 6));
    }
    // Only twelve keys are written, so a test13 key must not be in the file.
    QVERIFY(!course_->read("users.ini").contains("test13"));
}

// Makes the mark write fail, refuses to exit without the marks, and expects the window to stay
// open and usable.
void AppTest::failingCloseKeepsTheWindowOpen() {
    auto form = shownMainWindow();
    form->session().SignedIn = true;
    form->session().CurrentUser = widgets::stored("student1");
    form->session().UnsavedMarks.set(1);
    QVERIFY(QDir().mkdir("users.ini")); // a folder cannot be written as a file
    QSignalSpy closed(form.get(), &app::TForm1::closed);
    // The three answers go to three boxes in order: the exit question, the error box, and the
    // question about exiting without saving, which the No refuses.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    Dialogs::setNextAnswer(QMessageBox::No); // not without the marks
    choose(*form, "Ne");
    // Three boxes in all. The last is the exit-without-saving question and the middle one is the
    // write error.
    QCOMPARE(Dialogs::shown().size(), 3);
    QCOMPARE(Dialogs::last().text, widgets::fromUtf8(app::kExitWithoutSavingQuestion));
    // The error box uses the program's caption, a Critical icon and only Ok. Only the "Unable to
    // write to " prefix of its text is compared.
    const auto box = Dialogs::shown().at(1);
    QCOMPARE(box.caption, QString("coursebook"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::Ok);
    QVERIFY2(box.text.startsWith("Unable to write to "), qPrintable(box.text));
    // Refusing keeps the window visible, and closed is never emitted.
    QVERIFY(form->isVisible());
    QCOMPARE(closed.count(), 0);
    // The program goes on.
    choose(*form, "N113");
    // A page still comes to the front after the failed exit.
    QCOMPARE(frontPanel(*form), QString("Panel1"));
}

// A handler connected through widgets::connectHandler throws RtlError. Its message must reach a
// Critical box captioned "coursebook", and the connection must keep working afterwards.
void AppTest::failureInHandlerReachesErrorBox() {
    Failing receiver;
    widgets::connectHandler(&receiver, &Failing::fired, &receiver, &Failing::handler);
    // Each failure shows a box, so an answer is queued before each emit.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    emit receiver.fired();
    QCOMPARE(receiver.steps, 1);
    QCOMPARE(Dialogs::last().caption, QString("coursebook"));
    QCOMPARE(Dialogs::last().text, QString("Unable to write to /nowhere/users.ini"));
    QCOMPARE(Dialogs::last().icon, QMessageBox::Critical);
    // The second emit runs the handler again and shows a second box. The throw on the first call
    // did not break the connection.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    emit receiver.fired();
    QCOMPARE(receiver.steps, 2);
    QCOMPARE(Dialogs::shown().size(), 2);
}

// --- Menus and course pages ---

void AppTest::menuCaptionsInOrder_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("items");
    // A submenu is listed by its menu's objectName, as notch is in the Nadm row. Plain actions are
    // listed by their own names.
    QTest::newRow("N0") << "N0"
                        << "Дәрістер және тесттлеу"
                        << QStringList{"n1",    "test1", "N2",    "test2", "N3",
                                       "test3", "N33",   "test4", "N34",   "test5",
                                       "N39",   "test6", "N312",  "test7", "N6"};
    QTest::newRow("nlab") << "nlab"
                          << "Зертханалық жұмыстар"
                          << QStringList{"N111", "N112", "N215", "N113", "N216",
                                         "N315", "N417", "N58",  "N64"};
    QTest::newRow("Nprak") << "Nprak"
                           << "Тәжірибелік сабақтар"
                           << QStringList{"N11",  "N22",  "N31",  "N41",  "N51",  "N61",
                                          "N71",  "N82",  "N91",  "N101", "N115", "N122",
                                          "N132", "N142", "N152", "N7"};
    QTest::newRow("Nrk") << "Nrk"
                         << "СӨЖ" << QStringList{"N12", "N16", "N23"};
    QTest::newRow("N18") << "N18"
                         << "Кроссворд" << QStringList{"N19"};
    QTest::newRow("N8") << "N8"
                        << "Әдістемелік матеалдар" << QStringList{"N13", "N14", "N10", "N17"};
    QTest::newRow("Nadm") << "Nadm"
                          << "Басқару"
                          << QStringList{"Ni", "notch", "Ntun", "nred", "Nimport", "NzakrytSemestr"};
    QTest::newRow("notch") << "notch"
                           << "Есеп" << QStringList{"N30", "N32", "N35"};
    QTest::newRow("N21") << "N21"
                         << "Көмек" << QStringList{"N27", "Npoisk", "Npechat", "N15"};
}

// Works on a TForm1 that is never shown, so only how the menus are built is checked, not any mode.
void AppTest::menuCaptionsInOrder() {
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QStringList, items);
    app::TForm1 form;
    auto* m = component<QMenu>(form, menu);
    QVERIFY(m != nullptr);
    QCOMPARE(m->title(), caption);
    QStringList names;
    // A separator or any unnamed action would add an empty string here and fail the comparison
    // with the row's list.
    for (QAction* a : m->actions())
        names << (a->menu() != nullptr ? a->menu()->objectName() : a->objectName());
    QCOMPARE(names, items);
    // Hidden elements read as disabled; every shown one starts enabled.
    for (QAction* a : m->actions())
        QVERIFY2(!a->isVisible() || a->isEnabled(), qPrintable(a->objectName()));
    // Each caption is compared only in the row whose items contain its key, so N17 is checked in
    // the N8 row and N30 in the notch row.
    const QMap<QString, QString> captions{{"test1", "Тестирование №1"},
                                          {"test7", "Тестирование №7"},
                                          {"N17", "Назад"},
                                          {"Ni", "Информация об успеваемости"},
                                          {"N30", "Отчет по проведению тестов"},
                                          {"Ntun", "Настройки администратора"},
                                          {"nred", "Тестті өзгерту"},
                                          {"NzakrytSemestr", "Закрыть семестр…"},
                                          {"N15", "Автор туралы"},
                                          {"Npoisk", "Іздеу / Поиск"},
                                          {"Npechat", "Басып шығару / Печать"}};
    for (auto it = captions.begin(); it != captions.end(); ++it) {
        if (items.contains(it.key()))
            QCOMPARE(textOf(form, it.key()), it.value());
    }
}

// Adds one row per app::kContentItems entry, tagged by item name. Name, menu and page are read as
// Latin-1 and the caption as UTF-8, each with its explicit size.
void AppTest::contentItemLoadsItsPage_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("page");
    for (const auto& row : app::kContentItems) {
        const QString item = QString::fromLatin1(row.name.data(), row.name.size());
        QTest::newRow(qPrintable(item))
            << QString::fromLatin1(row.menu.data(), row.menu.size()) << item
            << QString::fromUtf8(row.caption.data(), row.caption.size())
            << QString::fromLatin1(row.page.data(), row.page.size());
    }
}

// Checks an item's caption, icon and menu, then that choosing it records the page address and the
// browser finishes loading that file.
void AppTest::contentItemLoadsItsPage() {
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QString, page);
    // The table size is pinned at 41, so adding or removing an entry fails every row until this
    // number changes too.
    QCOMPARE(app::kContentItems.size(), std::size_t(41));
    auto form = shownMainWindow();
    form->EnterStudentMode();
    form->ShowTestScreen(); // any screen: the page brings the content screen
    QAction* action = form->menuElement(item);
    QVERIFY(action != nullptr);
    QCOMPARE(action->text(), caption);
    QVERIFY(!action->icon().isNull());
    QVERIFY(component<QMenu>(*form, menu)->actions().contains(action));
    auto* content = component<app::ContentScreen>(*form, "Panel1");
    // The spy is attached before the choice, so the loadFinished this choice causes is recorded.
    QSignalSpy finished(content->browser(), &QWebEngineView::loadFinished);
    choose(*form, item);
    // lastAddress holds the raw joined string with backslashes, matching address().
    QCOMPARE(content->lastAddress(), address(page));
    QCOMPARE(frontPanel(*form), QString("Panel1"));
    // The browser URL uses forward slashes. \data\help\sod.htm becomes /data/help/sod.htm after
    // the current path, made into a file URL.
    QString file = page;
    file.replace('\\', '/');
    const QUrl url = QUrl::fromLocalFile(QDir::currentPath() + file);
    // Waits until the browser shows that URL and the latest load reported success.
    QTRY_VERIFY(content->browser()->url() == url && !finished.isEmpty() &&
                finished.last().at(0).toBool());
}

// Choosing an item whose page is already shown must start a second load, not be skipped because
// the URL is the same.
void AppTest::sameItemTwiceLoadsAgain() {
    auto form = shownMainWindow();
    auto* browser = component<app::ContentScreen>(*form, "Panel1")->browser();
    QSignalSpy finished(browser, &QWebEngineView::loadFinished);
    choose(*form, "N19");
    const QUrl url = QUrl::fromLocalFile(QDir::currentPath() + "/data/info/4.htm");
    QTRY_VERIFY(browser->url() == url && !finished.isEmpty() && finished.last().at(0).toBool());
    // Cleared so only the second load's finish counts in the next wait.
    finished.clear();
    // Attached after the first load completed, so any start it records belongs to the second
    // choice.
    QSignalSpy started(browser, &QWebEngineView::loadStarted);
    choose(*form, "N19");
    QTRY_VERIFY(!started.isEmpty() && !finished.isEmpty() && finished.last().at(0).toBool());
    QCOMPARE(browser->url(), url);
}

// The help page address is set while the window is built, before any show or menu choice.
void AppTest::helpPageLoadedWhenCreated() {
    app::TForm1 form;
    auto* content = component<app::ContentScreen>(form, "Panel1");
    QCOMPARE(content->lastAddress(), address("\\data\\help\\sod.htm"));
    // The spy is attached after construction and still expects exactly one finish, so the load
    // must complete through the event loop, not inside the constructor.
    QSignalSpy finished(content->browser(), &QWebEngineView::loadFinished);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(content->browser()->title().isEmpty(), false);
}

// pageAddress joins directory and page as plain text. The root "C:\" plus "\data\..." keeps the
// doubled backslash, and a folder without a trailing backslash gets exactly one.
void AppTest::pageAddressAtRootIsUnchanged() {
    QCOMPARE(app::ContentScreen::pageAddress("C:\\", "\\data\\info\\lig-1.html"),
             QString("C:\\\\data\\info\\lig-1.html"));
    QCOMPARE(app::ContentScreen::pageAddress("C:\\Course", "\\data\\info\\lig-1.html"),
             QString("C:\\Course\\data\\info\\lig-1.html"));
}

// FindComponent ignores letter case and returns the object with its stored spelling. An unknown
// name gives nullptr, and menuElement maps a submenu's name to its menuAction.
void AppTest::lookupIgnoresLetterCase() {
    app::TForm1 form;
    QCOMPARE(form.FindComponent("n2"), form.FindComponent("N2"));
    QCOMPARE(form.FindComponent("n2")->objectName(), QString("N2"));
    QCOMPARE(form.FindComponent("PANEL4")->objectName(), QString("Panel4"));
    QCOMPARE(form.FindComponent("webbrowser1")->objectName(), QString("WebBrowser1"));
    QVERIFY(form.FindComponent("N2x") == nullptr);
    QCOMPARE(form.menuElement("n0"), component<QMenu>(form, "N0")->menuAction());
}

// Lookup follows the live object tree. Objects added after construction are found, a deleted
// widget is no longer returned, and a renamed action is found only under its new name.
void AppTest::lookupFindsComponentsAddedAndForgetsRemovedOnes() {
    app::TForm1 form;
    QVERIFY(form.FindComponent("N2") != nullptr);
    auto* panel = new QWidget(&form);
    panel->setObjectName("Panel99");
    auto* item = component<QMenu>(form, "N0")->addAction("x");
    item->setObjectName("N777");
    QCOMPARE(form.FindComponent("panel99"), panel);
    QCOMPARE(form.menuElement("n777"), item);
    // After the delete, a lookup must not return the dangling pointer.
    delete panel;
    QVERIFY(form.FindComponent("Panel99") == nullptr);
    item->setObjectName("N778");
    QVERIFY(form.menuElement("N777") == nullptr);
    QCOMPARE(form.menuElement("N778"), item);
}

// --- Layout ---

void AppTest::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("box"); // an empty size: sized to its text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour");
    // Shared values for the rows below. An empty family in a row skips all three font columns.
    const QColor black(Qt::black);
    const QString times = "Times New Roman", sans = "MS Sans Serif", georgia = "Georgia";
    // Panel2 sits 8 pixels above the window top with a matching taller height.
    // onlyContentPanelFollowsTheWindow checks that it keeps this geometry after a resize.
    QTest::newRow("Panel2") << "Panel2" << QRect(0, -8, 921, 745) << ""
                            << "" << 0 << false << QColor(0x00, 0x80, 0x80);
    QTest::newRow("Panel3") << "Panel3" << QRect(0, 0, 921, 737) << ""
                            << "" << 0 << false << QColor(0xA6, 0xCA, 0xF0);
    QTest::newRow("Panel6") << "Panel6" << QRect(1, 1, 920, 736) << ""
                            << "" << 0 << false << QColor(0xF0, 0xF0, 0xF0);
    QTest::newRow("Panel7") << "Panel7" << QRect(1, 1, 920, 736) << ""
                            << "" << 0 << false << QColor(0xA6, 0xCA, 0xF0);
    QTest::newRow("Panel4") << "Panel4" << QRect(0, 0, 921, 737) << ""
                            << "" << 0 << false << QColor(0xC8, 0xC8, 0xC8);
    // Labels give a size of 0x0, which counts as empty, so only their position is compared.
    QTest::newRow("Label37") << "Label37" << QRect(200, 16, 0, 0) << "Авторизация:" << times << 32
                             << true << QColor(Qt::blue);
    QTest::newRow("Label1") << "Label1" << QRect(27, 63, 0, 0) << "Қолданушы" << georgia << 19
                            << true << black;
    // An empty text skips the text check, but the font columns are still compared because a family
    // is given.
    QTest::newRow("Edit2") << "Edit2" << QRect(195, 59, 342, 28) << "" << sans << 16 << true
                           << black;
    QTest::newRow("MaskEdit1") << "MaskEdit1" << QRect(195, 109, 342, 28) << "" << sans << 16
                               << true << black;
    QTest::newRow("Label38") << "Label38" << QRect(24, 176, 0, 0)
                             << "Егер сіз тіркелген болсаңыз, басыңыз:" << georgia << 19 << true
                             << black;
    QTest::newRow("SpeedButton3") << "SpeedButton3" << QRect(491, 165, 286, 60) << "Әрі қарай>>"
                                  << times << 21 << true << QColor(Qt::red);
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(203, 240, 294, 65) << "Жаңа қолданушы"
                                  << times << 21 << true << black;
    QTest::newRow("SpeedButton2") << "SpeedButton2" << QRect(200, 320, 297, 65) << "Қолданушыны жою"
                                  << times << 21 << true << black;
    QTest::newRow("Label39") << "Label39" << QRect(344, 8, 0, 0)
                             << "Выделение ответа двойным нажатием клавиш мыши!!!" << times << 13
                             << true << black;
    QTest::newRow("Memo1") << "Memo1" << QRect(32, 32, 849, 137) << "" << times << 13 << true
                           << black;
    QTest::newRow("Panel5") << "Panel5" << QRect(16, 176, 860, 540) << "" << sans << 19 << true
                            << QColor(0xC0, 0xC0, 0xC0);
    QTest::newRow("Label46") << "Label46" << QRect(32, 120, 0, 0) << "C" << times << 16 << true
                             << black;
    QTest::newRow("RadioButton4") << "RadioButton4" << QRect(50, 180, 800, 17) << "" << times << 16
                                  << true << black;
    QTest::newRow("Label3") << "Label3" << QRect(257, 10, 0, 0)
                            << "Информация об успеваемости пользователя" << times << 19 << true
                            << black;
    QTest::newRow("Label40") << "Label40" << QRect(48, 64, 0, 0) << "№ Теста (Темы)" << sans << 13
                             << true << QColor(Qt::white);
    QTest::newRow("Label15") << "Label15" << QRect(44, 406, 0, 0) << "Тест №10" << times << 21
                             << true << black;
    QTest::newRow("Label27") << "Label27" << QRect(192, 406, 0, 0) << "0" << times << 21 << true
                             << black;
    QTest::newRow("Label35") << "Label35" << QRect(392, 104, 0, 0)
                             << "Здесь дана только традиционная оценка!!!!" << times << 24 << true
                             << QColor(Qt::white);
    QTest::newRow("SpeedButton4") << "SpeedButton4" << QRect(366, 464, 203, 65) << "<<Назад"
                                  << times << 19 << true << black;
    QTest::newRow("Label30") << "Label30" << QRect(18, 22, 0, 0)
                             << "Введите логин администратора:" << sans << 16 << true << black;
    QTest::newRow("Label33") << "Label33" << QRect(22, 220, 0, 0) << "Укажите имя файл отчета"
                             << sans << 16 << true << black;
    QTest::newRow("Edit6") << "Edit6" << QRect(16, 246, 345, 28) << "" << sans << 16 << true
                           << black;
    QTest::newRow("SpeedButton7") << "SpeedButton7" << QRect(19, 292, 174, 61) << "Применить"
                                  << sans << 19 << true << black;
    QTest::newRow("SpeedButton6") << "SpeedButton6" << QRect(203, 290, 174, 63) << "Назад" << sans
                                  << 19 << true << black;
    // Image3 has empty text and family, so only its position, its size and any colour check that
    // applies are compared.
    QTest::newRow("Image3") << "Image3" << QRect(448, 32, 433, 321) << ""
                            << "" << 0 << false << black;
    QTest::newRow("Label36") << "Label36" << QRect(48, 480, 0, 0) << "3D модельдеу" << times << 37
                             << true << black;
}

// Position is always compared. Size, text and font are compared only when the row supplies them,
// and colour is read from the role that fits the widget kind.
void AppTest::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, box);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);
    app::TForm1 form;
    QWidget* w = widget(form, name);
    QCOMPARE(w->pos(), box.topLeft());
    // QSize(0, 0).isEmpty() is true, so rows written with a 0x0 box skip this comparison.
    if (!box.size().isEmpty())
        QCOMPARE(w->size(), box.size());
    if (!text.isEmpty())
        QCOMPARE(textOf(form, name), text);
    if (!family.isEmpty()) {
        QCOMPARE(w->font().family(), family);
        QCOMPARE(w->font().pixelSize(), pixels);
        QCOMPARE(w->font().bold(), bold);
    }
    // Panels compare their Window colour, and labels and tool buttons their foreground colour. For
    // any other widget the colour column is not compared.
    if (name.startsWith("Panel"))
        QCOMPARE(w->palette().color(QPalette::Window), colour);
    else if (qobject_cast<QLabel*>(w) != nullptr || qobject_cast<QToolButton*>(w) != nullptr)
        QCOMPARE(w->palette().color(w->foregroundRole()), colour);
}

void AppTest::screensHoldTheirWidgetsWhole_data() {
    QTest::addColumn<QString>("panel");
    // Every screen but Panel1 gets a row.
    for (const char* panel : {"Panel2", "Panel3", "Panel4", "Panel6", "Panel7"})
        QTest::newRow(panel) << panel;
}

// What a user sees of a screen: every control inside it, and every caption
// whole in the face the screen draws it with.
void AppTest::screensHoldTheirWidgetsWhole() {
    QFETCH(QString, panel);
    auto form = shownMainWindow();
    // The screen is shown and raised so that isVisibleTo and the geometry below describe it as
    // displayed.
    QWidget* screen = widget(*form, panel);
    screen->show();
    screen->raise();
    // The area is in the screen's own coordinates. Only direct children are checked, and their
    // geometry is in those same coordinates.
    const QRect area = screen->rect();
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        // Hidden, unnamed and nested widgets are skipped, leaving the named controls placed
        // directly on the screen.
        if (!w->isVisibleTo(screen) || w->objectName().isEmpty() || w->parentWidget() != screen)
            continue;
        QVERIFY2(area.contains(w->geometry()), qPrintable(w->objectName()));
        QString text;
        // Word-wrapped labels are skipped because wrapping lets their text fit in other shapes.
        // Otherwise the text comes from a label or any button.
        if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !label->wordWrap())
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        // Empty texts and texts containing '<' are skipped, because measuring markup as plain text
        // would not match what is drawn.
        if (text.isEmpty() || text.contains('<'))
            continue;
        // TextShowMnemonic keeps an '&' from being counted as a drawn character.
        const QSize needed = QFontMetrics(w->font()).size(Qt::TextShowMnemonic, text);
        QVERIFY2(needed.width() <= w->width() && needed.height() <= w->height(),
                 qPrintable(QString("%1: \"%2\" needs %3x%4 in %5x%6")
                                .arg(w->objectName(), text)
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(w->width())
                                .arg(w->height())));
    }
}

// After a resize, Panel1 fills the central widget and the browser fills Panel1, while the fixed
// screens keep their designed geometry.
void AppTest::onlyContentPanelFollowsTheWindow() {
    auto form = shownMainWindow();
    // N7 brings the content screen to the front before the resize.
    choose(*form, "N7");
    form->resize(1200, 900);
    // Waited for, because the new geometry arrives through the event loop after resize.
    QTRY_COMPARE(widget(*form, "Panel1")->geometry(), form->centralWidget()->rect());
    QCOMPARE(widget(*form, "Panel1")->width(), 1200);
    QCOMPARE(widget(*form, "Panel4")->geometry(), QRect(0, 0, 921, 737));
    QCOMPARE(widget(*form, "Panel2")->geometry(), QRect(0, -8, 921, 745));
    auto* browser = component<QWebEngineView>(*form, "WebBrowser1");
    QVERIFY(widget(*form, "Panel1")->rect().contains(browser->geometry()));
    // Allows up to 4 pixels of frame. At a window width of 1200 the browser may be 1196 wide, but
    // not 1195.
    QVERIFY(browser->width() >= 1200 - 4);
}

// --- Author window and title page ---

void AppTest::authorWindowStaysSingle() {
    // Coursebook provides the main window and the author window and is the object the test asks
    // for both.
    app::Coursebook windows;
    windows.mainWindow()->show();
    auto& form = *windows.mainWindow();
    choose(form, "N111");
    // Counted before the first N15. Equality after the second N15 shows that neither choice
    // created a new top-level window.
    const int before = static_cast<int>(QApplication::topLevelWidgets().size());
    choose(form, "N15");
    QVERIFY(windows.authorWindow()->isVisible());
    QCOMPARE(windows.authorWindow()->windowTitle(), QString("Об авторе"));
    // The author window opens at a fixed position.
    QCOMPARE(windows.authorWindow()->pos(), QPoint(289, 245));
    choose(form, "N15");
    QCOMPARE(static_cast<int>(QApplication::topLevelWidgets().size()), before);
    QVERIFY(windows.authorWindow()->isVisible());
    // Closing only hides it; the next N15 shows the same window again.
    windows.authorWindow()->close();
    QVERIFY(!windows.authorWindow()->isVisible());
    choose(form, "N15");
    QVERIFY(windows.authorWindow()->isVisible());
    // Showing the author window leaves the main window's front panel and menus as they were.
    QCOMPARE(frontPanel(form), QString("Panel1"));
    QVERIFY(menuFlag(form, "NaFormuAvtorizazii"));
    // Exit with the author window open asks only the main window's question.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(form, "Ne");
    // One box only, so the open author window adds no question of its own.
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(!form.isVisible());
}

void AppTest::authorWindowClosesByEscapeAndClick_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("a click on the photograph") << "Image2";
    QTest::newRow("a click on the text") << "Label2";
    // Form5 names the author window itself. The other tags name children found by objectName.
    QTest::newRow("a click on the window") << "Form5";
}

void AppTest::authorWindowClosesByEscapeAndClick() {
    QFETCH(QString, how);
    app::Coursebook windows;
    auto& form = *windows.mainWindow();
    form.show();
    choose(form, "N15");
    auto* author = windows.authorWindow();
    // Waits until the window is exposed, so the key and mouse events below reach it.
    QVERIFY(QTest::qWaitForWindowExposed(author));
    // Another key leaves it open.
    QTest::keyClick(author, Qt::Key_A);
    QVERIFY(author->isVisible());
    if (how == "Escape") {
        QTest::keyClick(author, Qt::Key_Escape);
    } else {
        // For Form5 the click goes to the window, and for any other tag to its named child. A null
        // result fails right away.
        QWidget* target = how == "Form5" ? author : author->findChild<QWidget*>(how);
        QVERIFY(target != nullptr);
        // The right button does nothing; the left one closes it.
        QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(author->isVisible());
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    }
    // Waited for, in case hiding is finished through the event loop.
    QTRY_VERIFY(!author->isVisible());
    // Only hidden: it comes back, and the main window stays as it was.
    QVERIFY(form.isVisible());
    choose(form, "N15");
    QVERIFY(author->isVisible());
    // Closing the main window asks the exit question, so Ok is queued first.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form.close();
}

void AppTest::disabledButtonsLookDisabled() {
    // A button of each screen and colour: black, red, the register's.
    auto form = shownMainWindow();
    // Signed in as admin, and N32 is chosen, before the listed buttons are compared.
    signIn(*form, "admin", "secret");
    choose(*form, "N32");
    for (const char* name : {"SpeedButton3", "SpeedButton1", "DeleteUserButton",
                             "ResetPasswordButton", "SpeedButton7"}) {
        auto* button = component<QToolButton>(*form, name);
        // The original state is restored at the end of each pass, so the check after the loop sees
        // the program's own state.
        const bool was = button->isEnabled();
        button->setEnabled(true);
        const QImage enabledLook = button->grab().toImage();
        const QColor enabledText = button->palette().color(QPalette::Active, QPalette::ButtonText);
        button->setEnabled(false);
        const QImage disabledLook = button->grab().toImage();
        const QColor disabledText =
            button->palette().color(QPalette::Disabled, QPalette::ButtonText);
        // Both the rendered image and the ButtonText colour must differ between the enabled and
        // disabled states.
        QVERIFY2(enabledLook != disabledLook, name);
        QVERIFY2(enabledText != disabledText, name);
        button->setEnabled(was);
    }
    // The register's buttons with no row chosen.
    QVERIFY(!widget(*form, "DeleteUserButton")->isEnabled());
}

void AppTest::qtTextsInRussianBoxesAsGiven() {
    // Fails with the message if installQtTranslations returns false.
    QVERIFY2(app::installQtTranslations(), "qtbase_ru.qm not found");
    // Its destructor removes every QTranslator that is a child of the application. That also runs
    // when a failed check returns early, so later tests start without translations.
    struct Untranslate {
        ~Untranslate() {
            for (auto* t : QCoreApplication::instance()->findChildren<QTranslator*>())
                QCoreApplication::removeTranslator(t);
        }
    } untranslate;
    // Qt's own texts: the edits' menus, the file dialogs.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QString("&Отменить действие"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), QString("&Имя файла:"));
    // The message boxes keep the captions and the buttons the program gives.
    auto form = shownMainWindow();
    // Cancel keeps the window open so the sign-in below can still run.
    Dialogs::setNextAnswer(QMessageBox::Cancel);
    form->close();
    QCOMPARE(Dialogs::last().caption, QString("Warning"));
    // The program's captions and button texts stay as given even with the translation installed.
    QCOMPARE(Dialogs::last().buttonTexts, (QStringList{"OK", "Cancel"}));
    Dialogs::setNextAnswer(QMessageBox::Ok);
    // Signing in with an unknown name shows an Error box with OK alone.
    signIn(*form, "nobody", "x");
    QCOMPARE(Dialogs::last().caption, QString("Error"));
    QCOMPARE(Dialogs::last().buttonTexts, QStringList{"OK"});
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

// The title page has fixed size and no minimise or maximise buttons. Its close box brings up the
// main window already set up for sign-in.
void AppTest::titlePageCloseBoxBringsUpMainWindow() {
    app::Coursebook windows;
    auto* title = windows.titlePage();
    QCOMPARE(title->windowTitle(), QString("Титульный лист"));
    QCOMPARE(title->size(), QSize(686, 655));
    QVERIFY(!(title->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(title->windowFlags() & Qt::WindowMaximizeButtonHint));
    bool mainHiddenWhileTitleUp = false;
    QElapsedTimer sinceClose;
    qint64 shownAfter = -1;
    // Runs inside showTitlePage. The result is checked right after that call returns, so
    // showTitlePage must process events while the title page is up.
    QTimer::singleShot(0, title, [&] {
        // Edit3 still holds its initial text "Edit3" here, and "admin" after the main window
        // appears. That means the main window's show-time setup has not yet run while the title
        // page is up.
        mainHiddenWhileTitleUp =
            title->isVisible() && !windows.mainWindow()->isVisible() &&
            component<QLineEdit>(*windows.mainWindow(), "Edit3")->text() == "Edit3";
        sinceClose.start();
        title->close(); // the close box
        // Only logged, never asserted. It measures how long the close call took before the main
        // window was up.
        shownAfter = sinceClose.elapsed();
    });
    windows.showTitlePage();
    QVERIFY(mainHiddenWhileTitleUp);
    QVERIFY(!title->isVisible());
    auto& form = *windows.mainWindow();
    QVERIFY(form.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const qint64 exposedAfter = sinceClose.elapsed();
    qInfo("main window shown with its show handler done %lld ms after the title page closed; "
          "exposed after %lld ms",
          static_cast<long long>(shownAfter), static_cast<long long>(exposedAfter));
    // After the close box the main window is in guest state: sign-in in front, N0 hidden, Edit3
    // filled and the report file set.
    QCOMPARE(frontPanel(form), QString("Panel4"));
    QVERIFY(!menuFlag(form, "N0"));
    QCOMPARE(textOf(form, "Edit3"), QString("admin"));
    QCOMPARE(form.session().ReportFile, widgets::stored("report.txt"));
}

void AppTest::titlePageTimer() {
    app::Coursebook windows;
    // The title page's timer runs for 3000 ms and is already active when the page is built.
    QTimer* timer = windows.titlePage()->timer();
    QCOMPARE(timer->objectName(), QString("Timer1"));
    QCOMPARE(timer->interval(), 3000);
    QVERIFY(timer->isActive()); // counting from creation, before the page is shown
    // Emits timeout at once instead of waiting three seconds. The empty braces build the
    // private-signal argument QTimer's timeout requires.
    QTimer::singleShot(0, windows.titlePage(), [&] { emit timer->timeout({}); });
    windows.showTitlePage();
    // A timeout ends the title page the same way the close box does, and the main window is
    // visible.
    QVERIFY(windows.mainWindow()->isVisible());
    QVERIFY(!windows.titlePage()->isVisible());
}

// --- The whole way, as a guest ---

void AppTest::wholeRunAsGuest() {
    // Goes from the title page through sign-in, a page, back to sign-in and two exit attempts, as
    // a guest.
    app::Coursebook windows;
    auto& form = *windows.mainWindow();
    // Skips the three-second wait the same way titlePageTimer does.
    QTimer::singleShot(0, windows.titlePage(),
                       [&] { emit windows.titlePage()->timer()->timeout({}); });
    windows.showTitlePage();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(frontPanel(form), QString("Panel4"));
    // The sign-in element is an entry on the menu bar itself.
    QVERIFY(form.menuBar()->actions().contains(form.menuElement("NaFormuAvtorizazii")));
    // Typed before leaving, so the check after returning shows the text survived.
    type(form, "Edit2", "Ерлан");
    choose(form, "N215");
    QCOMPARE(frontPanel(form), QString("Panel1"));
    auto* content = component<app::ContentScreen>(form, "Panel1");
    QSignalSpy loaded(content->browser(), &QWebEngineView::loadFinished);
    QTRY_VERIFY(!loaded.isEmpty() && loaded.last().at(0).toBool());
    choose(form, "NaFormuAvtorizazii");
    QCOMPARE(frontPanel(form), QString("Panel4"));
    QCOMPARE(textOf(form, "Edit2"), QString("Ерлан"));
    // Cancel keeps the window, and then Ok closes it.
    Dialogs::setNextAnswer(QMessageBox::Cancel);
    choose(form, "Ne");
    QVERIFY(form.isVisible());
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(form, "Ne");
    QVERIFY(!form.isVisible());
    // A guest run never writes users.ini.
    QVERIFY(!course_->exists("users.ini"));
}

// QTEST_MAIN supplies main and the application object. The moc file included below it gives
// AppTest and Failing, both declared in this source file, their meta-object code.
QTEST_MAIN(AppTest)
#include "app_test.moc"
