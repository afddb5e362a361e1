// The test session on the test screen, its end (mark, log line, progress
// screen, unlocking, saved marks) and the test builder window.
#include "accounts/scrambled.h"
#include "app/contentscreen.h"
#include "app/coursebook.h"
#include "app/tform1.h"
#include "app/tform3.h"
#include "platform/files.h"
#include "progress/resultslog.h"
#include "progress/reviewdialog.h"
#include "testing/tform2.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace windowtest;
using widgets::Dialogs;

namespace {

// The properties of two answer buttons that differ, beside their names, texts
// and places: what a screen reader or an inspection tool could tell apart.
QString propertiesThatDiffer(const QWidget& a, const QWidget& b) {
    // Properties that differ between any two answer buttons by their nature, so they tell nothing
    // about the key. Every other property must be equal.
    static const QSet<QByteArray> own = {
        "objectName", "text", "pos",      "geometry",        "frameGeometry", "normalGeometry",
        "x",          "y",    "sizeHint", "minimumSizeHint", "childrenRect",  "childrenRegion"};
    QStringList differs;
    const QMetaObject* meta = a.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (own.contains(property.name()))
            continue;
        // Both widgets are read through a's meta-object, so the two must share a's class, as all
        // the RadioButtons do.
        const QVariant va = property.read(&a), vb = property.read(&b);
        // Icons compare by what they hold, not by their copies.
        const bool same = va.userType() == QMetaType::QIcon
                              ? va.value<QIcon>().cacheKey() == vb.value<QIcon>().cacheKey()
                              : va == vb;
        if (!same)
            differs << property.name();
    }
    // Dynamic properties of both widgets are compared, so a property set on only one button shows
    // as a difference. A name set on both may be listed twice.
    for (const QByteArray& name : a.dynamicPropertyNames() + b.dynamicPropertyNames()) {
        if (a.property(name) != b.property(name))
            differs << QString::fromLatin1(name);
    }
    // queryAccessibleInterface may return null, and then the accessible checks below are skipped
    // for that pair.
    QAccessibleInterface* ia = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&a));
    QAccessibleInterface* ib = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&b));
    if (ia && ib &&
        (ia->text(QAccessible::Description) != ib->text(QAccessible::Description) ||
         ia->text(QAccessible::Help) != ib->text(QAccessible::Help) ||
         ia->state().checked != ib->state().checked))
        differs << "accessible description";
    // The accessible name is the caption: blanks around it would give the key away.
    if (ia && ia->text(QAccessible::Name) != ia->text(QAccessible::Name).trimmed())
        differs << "accessible name with blanks";
    // An empty string means no difference. Otherwise callers print it as the failure text.
    return differs.join(", ");
}

// Always returns 17 May 2019, 9:05:30. With the pictures H:mm:ss and dd.MM.yyyy the log shows
// 9:05:30 | 17.05.2019, as endOfTest and wholeWayThroughATest expect.
class FixedClock : public progress::Clock {
public:
    progress::LocalTime now() const override { return {2019, 5, 17, 9, 5, 30}; }
};

// Set before a test ends, so that its log line takes the fixed time rather than the real one.
void useFixedClock(app::TForm1& form) {
    form.setLogClock(std::make_unique<FixedClock>(),
                     std::make_unique<progress::PictureFormats>("H:mm:ss", "dd.MM.yyyy"));
}

// Five questions whose right answers are 1, 2, 3, 4, 5.
QList<TestQuestion> fiveQuestions() {
    // Answers show as A) ответ 1 to E) ответ 5, as asksOnlyUpToVsego checks, so answer k is right
    // for question k.
    return {{"Бірінші сұрақ", 1},
            {"Екінші сұрақ", 2},
            {"Үшінші сұрақ", 3},
            {"Төртінші сұрақ", 4},
            {"Бесінші сұрақ", 5}};
}

// Stores one mark per test, in order from test 1, for the student. It then shows a main window
// with the fixed clock and signs in. The default {1} leaves test1 at mark 1.
std::unique_ptr<app::TForm1> signedInStudent(const QList<int>& marks = {1}) {
    addUser("Жанар", "1", marks);
    auto form = shownMainWindow();
    useFixedClock(*form);
    signIn(*form, "Жанар", "1");
    return form;
}

// A key as the keyboard sends it, to the widget that has the window's focus;
// a key that widget leaves goes on to its parents.
struct Key {
    // A Qt::Key code. For a letter it is the code point of the upper-case character.
    int key;
    // The text the key event carries, in the case it was typed.
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
} // namespace
// Registers Key with the meta-type system at global scope, as the macro requires. This lets
// QList<Key> serve as a data column read by QFETCH in keysMarkAnswers.
Q_DECLARE_METATYPE(Key)
namespace {

// digit(3) sends Key_3 with the text 3. Qt's digit keys are consecutive from Key_0.
Key digit(int d) {
    return {Qt::Key_0 + d, QString::number(d)};
}
// The code is the upper case of the first character, so a and A both send Key_A and differ only in
// their text. A Cyrillic letter sends its own upper-case code point.
Key letter(const QString& text) {
    return {int(text[0].toUpper().unicode()), text};
}
// Enter on the main keyboard. The keypad's Enter is Key_Enter with KeypadModifier, written out
// where it is used.
const Key kEnter{Qt::Key_Return, "\r"};
// A key of a question of test1 as writeTestFile wrote it.
void putTest1Key(int section, const char* key, const QString& value) {
    // Rewrites one key of one question's section in test1.ini, with the section and value passed
    // through widgets::stored. It must run after writeTestFile has written the file.
    accounts::WriteScrambled(widgets::stored(QString::number(section)), key, widgets::stored(value),
                             "\\data\\tests\\test1.ini");
}

// The keys that type a text, one a character.
QList<Key> typing(const QString& text) {
    // One letter key per character, blanks included, so blanks around a typed answer reach the
    // edit as well.
    QList<Key> keys;
    for (const QChar c : text)
        keys << letter(QString(c));
    return keys;
}
const Key kUp{Qt::Key_Up, QString()};
const Key kDown{Qt::Key_Down, QString()};

// Stops the whole run with qFatal when no widget has focus, since a key sent nowhere would be lost
// without a failure.
QWidget* focused(const QWidget& window) {
    QWidget* target = window.focusWidget();
    if (target == nullptr)
        qFatal("nothing has the keyboard focus");
    return target;
}

// The target is looked up again before each press and release. Enter or Tab can move the focus,
// and the release then goes where the focus is now.
void press(QWidget& window, const QList<Key>& keys) {
    for (const Key& k : keys) {
        QKeyEvent down(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QKeyEvent up(QEvent::KeyRelease, k.key, k.modifiers, k.text);
        QApplication::sendEvent(focused(window), &down);
        QApplication::sendEvent(focused(window), &up);
    }
}

// Opens the list and clicks the item; whether it is then chosen.
bool pickByMouse(QComboBox& combo, const QString& item) {
    // The first click opens the popup. Returns false if the popup is not visible within qWaitFor's
    // default time.
    QTest::mouseClick(&combo, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return combo.view()->isVisible(); }))
        return false;
    // The row of the item with this text in the combo's model, used to aim the clicks at its
    // rectangle in the popup.
    const QModelIndex at = combo.model()->index(combo.findText(item), 0);
    // The open list lets a click through only once a double-click's time
    // has passed since it opened, as against the click that opened it.
    const bool closed = QTest::qWaitFor([&] {
        QTest::mouseClick(combo.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          combo.view()->visualRect(at).center());
        return !combo.view()->isVisible();
    });
    // Both must hold: the popup closed and the combo shows the item. A click that closed the list
    // on another item still fails.
    return closed && combo.currentText() == item;
}

// The marked answer on the test screen, 1 to 5, or 0.
int marked(const app::TForm1& form) {
    // Scans RadioButton1 to RadioButton5. A second checked button stops the run, so a result above
    // 0 names the only one marked.
    int found = 0;
    for (int k = 1; k <= 5; ++k) {
        if (component<QRadioButton>(form, QString("RadioButton%1").arg(k))->isChecked()) {
            if (found != 0)
                qFatal("two answers marked");
            found = k;
        }
    }
    return found;
}

// Null when the form has no ReviewDialog child, before one opens or after it has been deleted.
progress::ReviewDialog* reviewDialog(const app::TForm1& form) {
    return form.findChild<progress::ReviewDialog*>("ReviewDialog");
}

// Each item's UserRole data is the number of the question it stands for, taken in the list's
// order.
QList<int> reviewedNumbers(const progress::ReviewDialog& dialog) {
    QList<int> numbers;
    const auto* list = dialog.questions();
    for (int i = 0; i < list->count(); ++i)
        numbers << list->item(i)->data(Qt::UserRole).toInt();
    return numbers;
}

QStringList reviewedLines(const progress::ReviewDialog& dialog) {
    QStringList lines;
    const auto* list = dialog.questions();
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Every text that the dialog shows.
QString textsOf(const QWidget& dialog) {
    // Texts of labels, then buttons, then list items, joined by newlines. Callers search this for
    // texts that must or must not appear anywhere in the dialog.
    QStringList texts;
    for (const auto* l : dialog.findChildren<QLabel*>())
        texts << l->text();
    for (const auto* b : dialog.findChildren<QAbstractButton*>())
        texts << b->text();
    for (const auto* list : dialog.findChildren<QListWidget*>()) {
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    }
    return texts.join('\n');
}

} // namespace

class TestingWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each case starts in a fresh course folder and cleanup ends it, so test files, logs and
    // accounts do not carry over.
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }

    void marksOfFiveQuestions_data();
    void marksOfFiveQuestions();
    void asksOnlyUpToVsego();
    void onlyTheFifthAnswerCountsWhenApIs5();
    void singleClickCountsNothing();
    void refusedTestFiles_data();
    void refusedTestFiles();
    void endOfTest();
    void twoTestsAndARetake();
    void abandonedTestGivesMenusBack_data();
    void abandonedTestGivesMenusBack();
    void logFailureStillEndsTheTest();
    void builderWindow();
    void builderRefusesBadSource();
    void testFromAnAikenBank();
    void builderExportsABuiltTest_data();
    void builderExportsABuiltTest();
    void builderRefusesWhatCannotBeStored_data();
    void builderRefusesWhatCannotBeStored();
    void cancelledBuildOfALargeBankWritesNothing();
    void manyLeftOutQuestionsAreListedInShortAndSavedInFull();
    void brokenAikenQuestionsAreLeftOutOnlyWhenAsked();
    void builderShowsWhatATestHoldsAndAsksBeforeReplacingIt();
    void sampleCourseTestsCanBeTaken_data();
    void sampleCourseTestsCanBeTaken();
    void wholeWayThroughATest();
    void wholeTestByKeyboardAsByDoubleClicks();
    void severalAnswersAndTrueFalseByMouseAndKeyboard();
    void matchingBuiltAndAnsweredByMouseAndKeyboard();
    void matchingListsFollowTheShuffledOrder();
    void keysMarkAnswers_data();
    void keysMarkAnswers();
    void marksClearedForEachQuestion();
    void otherButtonsDoubleClickCountsNothing_data();
    void otherButtonsDoubleClickCountsNothing();
    void answerKeysWithNothingMarkedCountNothing();
    void keyboardHintShowsWhole();
    void menusBackAfterLeavingAFinishedTest_data();
    void menusBackAfterLeavingAFinishedTest();
    void reviewListsExactlyTheMissedQuestions();
    void reviewButtonOnlyRightAfterATestWithMistakes();
    void reviewOpensTheLectureOnlyWhenOpen_data();
    void reviewOpensTheLectureOnlyWhenOpen();
    void sampleTest1ByKeyboardToLecture1();
    void sampleBankOfEveryTypeByMouseThenByKeyboard();
    void reviewLineHasItsNumberOnce_data();
    void reviewLineHasItsNumberOnce();
    void reviewLineShowsTheAnswerGiven();
    void typedAnswersAndNumbersByMouseAndKeyboard();

private:
    std::unique_ptr<CourseDir> course_;
};

// Mark by percentage right, 20 points per question: 100 and exactly 80 give 5, 60 gives 4, 40
// gives 3, 20 gives 2 and none gives 1.
void TestingWindowTest::marksOfFiveQuestions_data() {
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("mark");
    QTest::newRow("5 of 5: 100") << 5 << 5;
    QTest::newRow("4 of 5: exactly 80") << 4 << 5;
    QTest::newRow("3 of 5: 60") << 3 << 4;
    QTest::newRow("2 of 5: 40") << 2 << 3;
    QTest::newRow("1 of 5: 20") << 1 << 2;
    QTest::newRow("none") << 0 << 1;
}

void TestingWindowTest::marksOfFiveQuestions() {
    QFETCH(int, right);
    QFETCH(int, mark);
    writeTestFile("test1", fiveQuestions(), 5);
    auto form = signedInStudent();
    choose(*form, "test1");
    // The first 'right' questions get their right answer q. The rest get (q mod 5) + 1, which is
    // never q for q from 1 to 5: for example, q = 5 gives 1 and q = 3 gives 4.
    for (int q = 1; q <= 5; ++q)
        answer(*form, q <= right ? q : (q % 5) + 1);
    // The mark must agree in four places: the session, the user's marks for test 1, Label18 and
    // the stored value.
    QCOMPARE(form->session().Mark, mark);
    QCOMPARE(form->session().Percent, right * 20.0);
    QCOMPARE(int(form->session().UserMarks[1]), mark);
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QCOMPARE(textOf(*form, "Label18"), QString::number(mark));
    QCOMPARE(storedValue("Жанар", "test1"), QString::number(mark));
}

void TestingWindowTest::asksOnlyUpToVsego() {
    // Five questions in the file but vsego 3, so only three are asked before Panel2.
    writeTestFile("test1", fiveQuestions(), 3);
    auto form = signedInStudent();
    choose(*form, "test1");
    QCOMPARE(frontPanel(*form), QString("Panel3"));
    QCOMPARE(textOf(*form, "Memo1"), QString("Бірінші сұрақ"));
    QCOMPARE(textOf(*form, "RadioButton1"), QString("A) ответ 1"));
    QCOMPARE(textOf(*form, "RadioButton5"), QString("E) ответ 5"));
    answer(*form, 1);
    QCOMPARE(textOf(*form, "Memo1"), QString("Екінші сұрақ"));
    answer(*form, 2);
    QCOMPARE(textOf(*form, "Memo1"), QString("Үшінші сұрақ"));
    // Right answers are 1, 2 and 3, so this third answer is wrong. Two of three is about 67
    // percent, between the 60 that gives 4 and the 80 that gives 5.
    answer(*form, 1);
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QCOMPARE(form->session().QuestionTotal, 3);
    QCOMPARE(form->session().Mark, 4); // 2 of 3
}

void TestingWindowTest::onlyTheFifthAnswerCountsWhenApIs5() {
    // One question whose right answer is 5. Each round tries one button k, and only k = 5 gives
    // mark 5.
    writeTestFile("test1", {{"Q", 5}}, 1);
    for (int k = 1; k <= 5; ++k) {
        auto form = signedInStudent();
        choose(*form, "test1");
        answer(*form, k);
        QCOMPARE(form->session().Mark, k == 5 ? 5 : 1);
        QCOMPARE(form->session().ChosenAnswer, "RadioButton" + std::to_string(k));
        // The window is closed before the accounts file is removed and an empty users file is
        // written, so the next round's signedInStudent adds the student anew.
        form.reset();
        course_->remove("users.ini");
        course_->write("users", QByteArray());
    }
}

void TestingWindowTest::singleClickCountsNothing() {
    writeTestFile("test1", fiveQuestions(), 2);
    auto form = signedInStudent();
    choose(*form, "test1");
    // A single click near the button's top-left corner checks it but leaves question 1 in place.
    // Only a double-click answers.
    QTest::mouseClick(widget(*form, "RadioButton1"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QVERIFY(component<QRadioButton>(*form, "RadioButton1")->isChecked());
    QCOMPARE(form->session().QuestionNo, 1);
    QCOMPARE(textOf(*form, "Memo1"), QString("Бірінші сұрақ"));
    // Double-clicking the same button again answers the next question.
    answer(*form, 1);
    // Question 2's right answer is 2, so this makes one of two right: 50 percent, mark 3.
    answer(*form, 1);
    QCOMPARE(form->session().CorrectCount, 1);
    QCOMPARE(form->session().Mark, 3);
}

void TestingWindowTest::refusedTestFiles_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing file") << "missing"
                                  << "не найден";
    QTest::newRow("vsego not an integer") << "vsego"
                                          << "не является целым числом";
    QTest::newRow("vsego below 1") << "zero"
                                   << "меньше 1";
    QTest::newRow("a question lacks a key") << "key"
                                            << "нет ключа";
    QTest::newRow("ap not one of 1 to 5") << "ap"
                                          << "от 1 до 5";
}

void TestingWindowTest::refusedTestFiles() {
    QFETCH(QString, fault);
    QFETCH(QString, says);
    const std::string file = "\\data\\tests\\test1.ini";
    // Every fault except a missing file starts from a valid five-question file and then breaks one
    // thing. The zero fault writes vsego 0 at once.
    if (fault != "missing")
        writeTestFile("test1", fiveQuestions(), fault == "zero" ? 0 : 5);
    // A non-integer value replaces vsego in the inf section.
    if (fault == "vsego")
        accounts::WriteScrambled(widgets::stored("inf"), "vsego", widgets::stored("пять"), file);
    // Question 4's ap becomes 05. It has two characters, and the load must refuse it even though
    // its number is 5.
    if (fault == "ap")
        accounts::WriteScrambled(widgets::stored("4"), "ap", widgets::stored("05"), file);
    // Replaces every a3= in the file's bytes, so an a3 key is no longer found.
    if (fault == "key") {
        course_->write("data/tests/test1.ini",
                       course_->read("data/tests/test1.ini").replace("a3=", "a33="));
    }
    auto form = signedInStudent();
    // Ok answers the error box. The session never starts, Panel1 stays in front and N0 and Ni stay
    // flagged.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(*form, "test1");
    QCOMPARE(Dialogs::last().caption, QString("Error"));
    QVERIFY2(Dialogs::last().text.contains("test1.ini") && Dialogs::last().text.contains(says),
             qPrintable(Dialogs::last().text));
    QCOMPARE(frontPanel(*form), QString("Panel1"));
    QVERIFY(menuFlag(*form, "N0"));
    QVERIFY(menuFlag(*form, "Ni"));
}

void TestingWindowTest::endOfTest() {
    writeTestFile("test1", fiveQuestions(), 5);
    // Stored marks 1, 0 and 4 for tests 1, 2 and 3.
    auto form = signedInStudent({1, 0, 4});
    choose(*form, "test1");
    // While a test runs, N0 and Ni are off. They come back only after SpeedButton4 leaves the
    // result screen.
    QVERIFY(!menuFlag(*form, "N0"));
    QVERIFY(!menuFlag(*form, "Ni"));
    for (int k : {1, 2, 1, 1, 1})
        answer(*form, k); // 2 of 5: mark 3
    // The report line holds the name in stored form, then the time and date from FixedClock, the
    // test and the mark, ended by CRLF. Edit1 shows the same line as text.
    QCOMPARE(course_->read("report.txt"), QByteArray(widgets::stored("Жанар").bytes().c_str()) +
                                              " | 9:05:30 | 17.05.2019 | test1 | 3\r\n");
    QCOMPARE(textOf(*form, "Edit1"), QString("Жанар | 9:05:30 | 17.05.2019 | test1 | 3"));
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QCOMPARE(textOf(*form, "Label5"), QString("Жанар"));
    QCOMPARE(textOf(*form, "Label20"), QString("4"));
    // Mark 3 opens lecture 2 and test 2 at once; the stored 4 of test 3 too.
    QVERIFY(enabled(*form, "N2") && enabled(*form, "test2"));
    QVERIFY(enabled(*form, "N33") && enabled(*form, "test4"));
    // Lecture 3 stays closed, while the stored 4 of test 3 already opened N33 and test4.
    QVERIFY(!enabled(*form, "N3"));
    QCOMPARE(storedValue("Жанар", "test1"), QString("3"));
    QCOMPARE(storedValue("Жанар", "test3"), QString("4"));
    QVERIFY(!menuFlag(*form, "N0"));
    click(*form, "SpeedButton4");
    QCOMPARE(frontPanel(*form), QString("Panel1"));
    QVERIFY(menuFlag(*form, "N0"));
    QVERIFY(menuFlag(*form, "Ni"));
}

void TestingWindowTest::twoTestsAndARetake() {
    writeTestFile("test1", fiveQuestions(), 5);
    writeTestFile("test2", fiveQuestions(), 5);
    // Stored marks 5 and 4 for tests 1 and 2.
    auto form = signedInStudent({5, 4});
    choose(*form, "test2");
    for (int k : {1, 2, 3, 4, 5})
        answer(*form, k);
    QCOMPARE(int(form->session().UserMarks[2]), 5);
    click(*form, "SpeedButton4");
    // A retake: only this test's answers count, and the last mark stands.
    choose(*form, "test2");
    // Only question 1 is right: 20 percent, mark 2. It replaces the first run's 5 in the session
    // and in storage.
    for (int k : {1, 1, 1, 1, 1})
        answer(*form, k);
    QCOMPARE(form->session().CorrectCount, 1);
    QCOMPARE(int(form->session().UserMarks[2]), 2);
    QCOMPARE(storedValue("Жанар", "test2"), QString("2"));
    QVERIFY(enabled(*form, "N3")); // nothing is disabled during the run
    // One report line for each of the two runs.
    QCOMPARE(course_->read("report.txt").count('\n'), 2);
}

void TestingWindowTest::abandonedTestGivesMenusBack_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("a course page") << "N111";
    QTest::newRow("the materials menu's back") << "N17";
}

void TestingWindowTest::abandonedTestGivesMenusBack() {
    QFETCH(QString, item);
    writeTestFile("test1", fiveQuestions(), 5);
    auto form = signedInStudent();
    choose(*form, "test1");
    answer(*form, 1);
    // Yes answers the question whether to leave the running test. After leaving, no report exists
    // and the stored 1 stands.
    Dialogs::setNextAnswer(QMessageBox::Yes); // leave the test
    choose(*form, item);
    QCOMPARE(frontPanel(*form), QString("Panel1"));
    QVERIFY(menuFlag(*form, "N0"));
    QVERIFY(menuFlag(*form, "Ni"));
    QVERIFY(!course_->exists("report.txt"));
    QCOMPARE(storedValue("Жанар", "test1"), QString("1"));
    QCOMPARE(int(form->session().UserMarks[1]), 1);
}

void TestingWindowTest::logFailureStillEndsTheTest() {
    // The administrator's line in tumb.db here points the report into a folder that does not
    // exist, so writing the log line fails.
    course_->write("data/info/tumb.db", "admin|secret|no/such/folder/report.txt\r\n");
    writeTestFile("test1", fiveQuestions(), 5);
    auto form = signedInStudent();
    choose(*form, "test1");
    // Ok answers the one message about the failure, captioned coursebook. The test still ends, the
    // mark 5 is stored and test2 is enabled.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    for (int k : {1, 2, 3, 4, 5})
        answer(*form, k);
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::last().caption, QString("coursebook"));
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QVERIFY(enabled(*form, "test2"));
    QCOMPARE(storedValue("Жанар", "test1"), QString("5"));
}

void TestingWindowTest::builderWindow() {
    // Coursebook owns the main window and the builder. Signing in as the administrator flags the
    // builder item nred.
    app::Coursebook windows;
    auto& form = *windows.mainWindow();
    form.show();
    type(form, "Edit2", "admin");
    type(form, "MaskEdit1", "secret");
    click(form, "SpeedButton3");
    QVERIFY(menuFlag(form, "nred"));
    QDir().mkpath("sources");
    // Two questions in the builder's source form. Answers are A) to E), the right one ending in *,
    // and a line of asterisks separates the questions. Q1's right answer is A and Q2's is B.
    course_->write("sources/t.txt",
                   widgets::stored("Q1\r\nA) x*\r\nB) y\r\nC) c\r\nD) d\r\nE) e\r\n"
                                   "********\r\nQ2\r\nA) z\r\nB) w*\r\nC) c\r\n"
                                   "D) d\r\nE) e\r\n")
                       .bytes()
                       .c_str());
    // The folder the builder must return to when it closes, compared after choose returns.
    const QString start = QDir::currentPath();
    auto* builder = windows.builderWindow();
    QString caption;
    QString label;
    QString folderWhileOpen;
    bool cancelledKept = false;
    // The builder runs modally from nred, so its steps run from a zero-time timer inside its event
    // loop, and choose returns only once it has closed.
    QTimer::singleShot(0, builder, [&] {
        caption = builder->windowTitle();
        // A cancelled dialog changes nothing.
        Dialogs::setNextFileName(QString());
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        // An empty next file name cancels the file dialog. The current folder and the edit's
        // prompt must stay as they were.
        cancelledKept =
            QDir::currentPath() == start && builder->findChild<QLineEdit*>("Edit10")->text() ==
                                                "Щелкните здесь мышкой и выберите файл теста";
        // While the builder is open after a choice, the current folder is the source's, as read
        // into folderWhileOpen.
        Dialogs::setNextFileName(start + "/sources/t.txt");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        folderWhileOpen = QDir::currentPath();
        // Build Test1 with Button1, with Ok queued for its message. Label1 then shows the number
        // of the last question, and Button2 is clicked last.
        builder->findChild<QLineEdit*>("Edit9")->setText("Test1");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        label = builder->findChild<QLabel*>("Label1")->text();
        builder->findChild<QPushButton*>("Button2")->click();
    });
    choose(form, "nred");
    QCOMPARE(caption, QString("admin"));
    QVERIFY(cancelledKept);
    QCOMPARE(folderWhileOpen, start + "/sources");
    QCOMPARE(QDir::currentPath(), start);
    QCOMPARE(label, QString("Вопрос №2"));
    // The success message gives the built file's native path, beside the source.
    QCOMPARE(Dialogs::last().text, "Создание тестов успешно завершено.\n" +
                                       QDir::toNativeSeparators(start + "/sources/Test1.ini"));
    QCOMPARE(Dialogs::last().caption, QString("Information"));
    QVERIFY(course_->exists("sources/Test1.ini"));
    // The window writes the same file as the builder's code on its own.
    {
        // The same source built by BuildTestFile outside the window, as Same.ini, must give the
        // same bytes. The current folder is set to sources for the call and set back after it.
        quiz::BuilderScratch fresh;
        QDir::setCurrent(start + "/sources");
        quiz::BuildTestFile((start + "/sources/t.txt").toStdString(),
                            *quiz::NewTestName::parse(widgets::stored("Same")), fresh);
        QDir::setCurrent(start);
        QCOMPARE(course_->read("sources/Test1.ini"), course_->read("sources/Same.ini"));
    }
    // A session asks every question of the built file.
    course_->write("data/tests/test1.ini", course_->read("sources/Test1.ini"));
    // The built file, copied in as test1, is asked in full. Q1 answered A and Q2 answered B are
    // both right, giving mark 5, and the answer texts lose their *.
    choose(form, "test1");
    QCOMPARE(textOf(form, "Memo1"), QString("Q1"));
    QCOMPARE(textOf(form, "RadioButton1"), QString("A) x"));
    answer(form, 1);
    QCOMPARE(textOf(form, "Memo1"), QString("Q2"));
    answer(form, 2);
    QCOMPARE(form.session().Mark, 5);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form.close();
}

void TestingWindowTest::builderRefusesBadSource() {
    app::Coursebook windows;
    auto* builder = windows.builderWindow();
    course_->write("bad.txt", "A) x*\r\nQ1\r\n");
    QTimer::singleShot(0, builder, [&] {
        Dialogs::setNextFileName(QDir::currentPath() + "/bad.txt");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        builder->findChild<QLineEdit*>("Edit9")->setText("bad");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        builder->close();
    });
    const QString start = QDir::currentPath();
    // exec runs the builder modally here; the timer inside builds and closes it.
    builder->exec();
    QCOMPARE(QDir::currentPath(), start);
    QCOMPARE(Dialogs::last().caption, QString("Error"));
    QVERIFY2(Dialogs::last().text.startsWith("Строка 1: "), qPrintable(Dialogs::last().text));
    QVERIFY(!course_->exists("bad.ini"));
}

void TestingWindowTest::testFromAnAikenBank() {
    // An Aiken bank in UTF-8 with a byte order mark. The first question has three answers and
    // ANSWER: A; the second has two, written A. and B., and ANSWER: B.
    course_->write("bank.txt", "\xEF\xBB\xBFҚай бағдарлама 3D модельдеуге арналған?\r\n"
                               "A) Blender\r\nB) Блокнот\r\nC) Калькулятор\r\nANSWER: A\r\n\r\n"
                               "Сколько граней у куба?\r\nA. 4\r\nB. 6\r\nANSWER: B\r\n");
    {
        app::Coursebook windows;
        auto* builder = windows.builderWindow();
        QString label;
        QTimer::singleShot(0, builder, [&] {
            Dialogs::setNextFileName(QDir::currentPath() + "/bank.txt");
            QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
            builder->findChild<QLineEdit*>("Edit9")->setText("test1");
            Dialogs::setNextAnswer(QMessageBox::Ok);
            builder->findChild<QPushButton*>("Button1")->click();
            label = builder->findChild<QLabel*>("Label1")->text();
            builder->close();
        });
        builder->exec();
        QCOMPARE(Dialogs::last().caption, QString("Information"));
        // Both questions taken and none left out.
        QCOMPARE(Dialogs::last().text,
                 QString("Создание тестов успешно завершено.\n") +
                     QDir::toNativeSeparators(QDir::currentPath() + "/test1.ini") +
                     "\nВопросов взято: 2, не вошло: 0.");
        QCOMPARE(label, QString("Вопрос №2"));
    }
    QDir().mkpath("data/tests");
    course_->write("data/tests/test1.ini", course_->read("test1.ini"));
    auto form = signedInStudent();
    choose(*form, "test1");
    QCOMPARE(textOf(*form, "Memo1"), QString("Қай бағдарлама 3D модельдеуге арналған?"));
    QCOMPARE(textOf(*form, "RadioButton1"), QString("A) Blender"));
    QCOMPARE(textOf(*form, "RadioButton3"), QString("C) Калькулятор"));
    // Only as many radio buttons and labels Label44 to Label48 are shown as the question has
    // answers: three here.
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(flag(*form, QString("RadioButton%1").arg(k)), k <= 3);
        QCOMPARE(flag(*form, QString("Label%1").arg(43 + k)), k <= 3);
    }
    // The keys reach only the answers shown.
    press(*form, {kUp});
    // Up with nothing marked goes to the last answer shown, 3, not 5. The digit 5 then marks
    // nothing, since no fifth answer is shown.
    QCOMPARE(marked(*form), 3);
    press(*form, {digit(5)});
    QCOMPARE(marked(*form), 3);
    answer(*form, 1);
    QCOMPARE(textOf(*form, "Memo1"), QString("Сколько граней у куба?"));
    QCOMPARE(textOf(*form, "RadioButton2"), QString("B) 6"));
    for (int k = 1; k <= 5; ++k)
        QCOMPARE(flag(*form, QString("RadioButton%1").arg(k)), k <= 2);
    // Two answers are shown: the first Down marks 1, the second marks 2 and the third stays on 2.
    press(*form, {kDown, kDown, kDown});
    QCOMPARE(marked(*form), 2);
    press(*form, {kEnter});
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    // Both right, so mark 5.
    QCOMPARE(form->session().Mark, 5);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

void TestingWindowTest::builderExportsABuiltTest_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("written");
    // Aiken keeps the text as it is, while GIFT puts a backslash before :, { and }. The right B is
    // ANSWER: B in Aiken and =b in GIFT, and the others are ~.
    QTest::newRow("Aiken") << "ExportAiken"
                           << "Test1_aiken.txt"
                           << "Сұрақ: {бір}\r\nA) a\r\nB) b\r\nC) c\r\nD) d\r\nE) e\r\n"
                              "ANSWER: B\r\n\r\n";
    QTest::newRow("GIFT") << "ExportGift"
                          << "Test1_gift.txt"
                          << "Сұрақ\\: \\{бір\\} {\r\n~a\r\n=b\r\n~c\r\n~d\r\n~e\r\n}\r\n\r\n";
}

void TestingWindowTest::builderExportsABuiltTest() {
    QFETCH(QString, button);
    QFETCH(QString, proposed);
    QFETCH(QString, written);
    // One question whose right answer is B, with characters that GIFT must escape.
    course_->write("t.txt",
                   widgets::stored("Сұрақ: {бір}\r\nA) a\r\nB) b*\r\nC) c\r\nD) d\r\nE) e\r\n")
                       .bytes()
                       .c_str());
    app::Coursebook windows;
    auto* builder = windows.builderWindow();
    QString cancelled;
    QTimer::singleShot(0, builder, [&] {
        Dialogs::setNextFileName(QDir::currentPath() + "/t.txt");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        builder->findChild<QLineEdit*>("Edit9")->setText("Test1");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        // A cancelled choice writes nothing and says nothing.
        Dialogs::clearShown();
        Dialogs::setNextFileName(QString());
        builder->findChild<QPushButton*>(button)->click();
        cancelled = Dialogs::shown().isEmpty() ? "quiet" : Dialogs::last().text;
        // Two names are queued, the built test file first. The export ends in bank.txt, whose
        // bytes are compared. The name the dialog proposes is the test's name with _aiken or
        // _gift, in the current folder.
        Dialogs::setNextFileName(QDir::currentPath() + "/Test1.ini");
        Dialogs::setNextFileName(QDir::currentPath() + "/bank.txt");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>(button)->click();
        builder->close();
    });
    builder->exec();
    QCOMPARE(cancelled, QString("quiet"));
    QCOMPARE(Dialogs::lastProposedFileName(), QDir::current().filePath(proposed));
    QCOMPARE(Dialogs::last().caption, QString("Information"));
    // The success message counts one question.
    QCOMPARE(Dialogs::last().text, QString("Экспорт успешно завершён: вопросов — 1."));
    QCOMPARE(QString::fromUtf8(course_->read("bank.txt")), written);
}

void TestingWindowTest::builderRefusesWhatCannotBeStored_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // A valid source, for the cases whose fault lies in the name or in the folder.
    const QByteArray good = "Q1\r\nA) a*\r\nB) b\r\nC) c\r\nD) d\r\nE) e\r\n";
    QTest::newRow("escape in an answer line")
        << QByteArray("Q1\r\nA) a*\r\nB) b\x1b\r\nC) c\r\nD) d\r\nE) e\r\n") << "bad"
        << "Строка 3: недопустимый управляющий символ (код 27)";
    QTest::newRow("a line of 2048 characters")
        << QByteArray("Q1\r\n") + QByteArray(2048, 'x') + "\r\n" + good.mid(4) << "bad"
        << "Строка 2: строка длиннее 2047 символов";
    QTest::newRow("an empty source") << QByteArray() << "bad"
                                     << "Строка 1: в файле нет ни одного вопроса";
    QTest::newRow("a line break in the test name")
        << good << "bad\nname"
        << "Название теста содержит недопустимый символ!";
    // The edit refuses it as it is typed; text put there by other means is
    // refused by the button, as a name that breaks a rule is.
    QTest::newRow("a character the code page lacks in the test name")
        << good << "Тест中"
        << "The character \"中\" (U+4E2D) cannot be stored in the Windows-1251 code page";
    // Backslashes and slashes in the name are refused, so the name cannot point at another folder.
    QTest::newRow("two folders up")
        << good << "..\\..\\evil"
        << "Название теста не должно содержать символы \\ / : * ? \" < > |!";
    QTest::newRow("a slash") << good << "../evil"
                             << "Название теста не должно содержать символы \\ / : * ? \" < > |!";
    // A name of two dots ends with a dot, so the final-dot rule refuses it.
    QTest::newRow("two dots") << good << ".."
                              << "Название теста не должно заканчиваться точкой или пробелом!";
    QTest::newRow("a final blank") << good << "Test1 "
                                   << "Название теста не должно заканчиваться точкой или пробелом!";
    QTest::newRow("a device name")
        << good << "con.txt"
        << "Название теста не должно совпадать с именем устройства (CON, PRN, AUX, NUL, "
           "COM0-COM9, LPT0-LPT9, CONIN$, CONOUT$, CLOCK$)!";
    // The first 16 bytes of a PNG file stand in the source. It is refused by its content, and the
    // message names the image type.
    QTest::newRow("a picture instead of a source")
        << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << "Test1"
        << "Файл \"source.txt\" не является текстовым (это рисунок PNG): выберите файл теста или "
           "банк вопросов в виде текста!";
    // users as the name would give users.ini, which exists and is not a test, so the build is
    // refused rather than replacing it.
    QTest::newRow("the users file beside the source")
        << good << "users"
        << "Файл \"users.ini\" уже существует и не является файлом теста. Он не будет заменён: "
           "выберите другое название теста!";
}

void TestingWindowTest::builderRefusesWhatCannotBeStored() {
    QFETCH(QByteArray, source);
    QFETCH(QString, name);
    QFETCH(QString, message);
    app::Coursebook windows;
    auto* builder = windows.builderWindow();
    course_->write("source.txt", source);
    // The program's own users file, which no test name may replace.
    course_->write("users.ini", "[Айгүл]\r\npassword=x\r\n");
    const QByteArray usersFile = course_->read("users.ini");
    QTimer::singleShot(0, builder, [&] {
        Dialogs::setNextFileName(QDir::currentPath() + "/source.txt");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        builder->findChild<QLineEdit*>("Edit9")->setText(name);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        builder->close();
    });
    // Lock files are no data.
    const auto dataFiles = [](const QString& folder) {
        // Lists files including hidden ones, then drops names ending in .lock, so a lock made or
        // removed by the build does not count as a change.
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        files.removeIf([](const QString& f) { return f.endsWith(".lock"); });
        return files;
    };
    // Every refusal must leave the folder's data files and users.ini as they were.
    const QStringList before = dataFiles(".");
    builder->exec();
    QCOMPARE(Dialogs::last().caption, QString("Error"));
    QCOMPARE(Dialogs::last().text, message);
    QCOMPARE(dataFiles("."), before);
    QCOMPARE(course_->read("users.ini"), usersFile);
}

// A bank of some megabytes builds while the windows go on, under a dialog
// whose cancel leaves the test file as it was: here the build has read the
// bank and waits for the file, which another copy holds.
void TestingWindowTest::cancelledBuildOfALargeBankWritesNothing() {
    // 80000 GIFT questions of two answers each, over 3 million bytes in UTF-8.
    QByteArray bank;
    for (int i = 1; i <= 80000; ++i)
        bank += QStringLiteral("::q%1:: Сұрақ %1? {\n=иә\n~жоқ\n}\n\n").arg(i).toUtf8();
    QVERIFY(bank.size() > 3'000'000);
    course_->write("bank.gift", bank);
    // A small source built first, so Test1.ini exists with one question before the large build.
    course_->write("small.txt", "Q1\r\nA) a*\r\nB) b\r\nC) c\r\nD) d\r\nE) e\r\n");
    const QString folder = QDir::currentPath();
    app::Coursebook windows;
    auto* builder = windows.builderWindow();
    QByteArray before;
    QString labelBefore;
    QString labelAfter;
    // Stays -1 if the inner timer never reads the progress value.
    int shownPercent = -1;
    bool cancelled = false;
    QTimer::singleShot(0, builder, [&] {
        Dialogs::setNextFileName(folder + "/small.txt");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        builder->findChild<QLineEdit*>("Edit9")->setText("Test1");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        // Bytes and label of the first build, which the cancelled build must leave unchanged.
        before = course_->read("Test1.ini");
        labelBefore = builder->findChild<QLabel*>("Label1")->text();
        Dialogs::clearShown();
        Dialogs::setNextFileName(folder + "/bank.gift");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        // Locking Test1.ini from the case makes the build wait for the file. error() 0 means the
        // lock was taken.
        auto held = std::make_unique<platform::FileLock>((folder + "/Test1.ini").toStdString());
        QVERIFY(held->error() == 0);
        // Runs while the build does.
        QTimer::singleShot(0, builder, [&] {
            // The lock is released on every way out of this lambda, including a failed QTRY that
            // returns early, so the build never waits forever.
            const auto release = qScopeGuard([&] { held.reset(); });
            const auto progress = [&] {
                return builder->findChild<QProgressDialog*>("BuildProgress");
            };
            QTRY_VERIFY(progress() != nullptr && progress()->isVisible());
            // The whole bank read: the build waits for the file.
            QTRY_COMPARE_WITH_TIMEOUT(progress()->value(), 59, 60000);
            shownPercent = progress()->value();
            // The progress dialog's only push button is its cancel.
            QTest::mouseClick(progress()->findChild<QPushButton*>(), Qt::LeftButton);
            cancelled = true;
        });
        Dialogs::setNextAnswer(QMessageBox::Yes); // the test built above is replaced
        // Button1 returns once the build is cancelled. Label1 must still show the first build's
        // count.
        builder->findChild<QPushButton*>("Button1")->click();
        labelAfter = builder->findChild<QLabel*>("Label1")->text();
        builder->close();
    });
    builder->exec();
    QVERIFY(cancelled);
    QCOMPARE(shownPercent, 59);
    QCOMPARE(labelBefore, QString("Вопрос №1"));
    QCOMPARE(labelAfter, labelBefore);
    QCOMPARE(course_->read("Test1.ini"), before);
    // The replacement was asked before; a cancel says nothing.
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(Dialogs::shown()[0].text.contains("уже существует"));
    // The progress dialog is deleted after the cancel.
    QVERIFY(builder->findChild<QProgressDialog*>("BuildProgress") == nullptr);
}

// Thousands of questions left out would make a box taller than the screen:
// it names a few and offers the whole list as a file.
void TestingWindowTest::manyLeftOutQuestionsAreListedInShortAndSavedInFull() {
    QByteArray bank = "Q {=a ~b}\n\n";
    for (int i = 0; i < 500; ++i)
        bank += "Опишите рендеринг {}\n\n";
    course_->write("bank.gift", bank);
    const QString folder = QDir::currentPath();
    app::Coursebook windows;
    auto* builder = windows.builderWindow();
    QList<Dialogs::Shown> declined;
    QStringList filesAfterDecline;
    QList<Dialogs::Shown> saved;
    QTimer::singleShot(0, builder, [&] {
        Dialogs::setNextFileName(folder + "/bank.gift");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        builder->findChild<QLineEdit*>("Edit9")->setText("Test1");
        // First build: Ok for the success message and No to saving the list of left-out questions.
        // That gives two boxes and no .txt file.
        Dialogs::setNextAnswer(QMessageBox::Ok);
        Dialogs::setNextAnswer(QMessageBox::No);
        builder->findChild<QPushButton*>("Button1")->click();
        declined = Dialogs::shown();
        filesAfterDecline = QDir(folder).entryList({"*.txt"});
        Dialogs::clearShown();
        Dialogs::setNextAnswer(QMessageBox::Yes); // the test of the first build is replaced
        // After Yes to the replacement: Ok for the success message, Yes to saving, left-out.txt as
        // the file, and Ok for the saved message.
        Dialogs::setNextAnswer(QMessageBox::Ok);
        Dialogs::setNextAnswer(QMessageBox::Yes);
        Dialogs::setNextFileName(folder + "/left-out.txt");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        saved = Dialogs::shown();
        builder->close();
    });
    builder->exec();
    QCOMPARE(declined.size(), 2);
    QCOMPARE(declined[1].caption, QString("Warning"));
    QCOMPARE(declined[1].text, QString("Вопросов других типов, не вошедших в тест: 500. Сохранить "
                                       "их полный список в файл?"));
    QCOMPARE(declined[1].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(filesAfterDecline, QStringList());

    // The replace question is taken off the front. That leaves the success message, the save
    // question and the saved message.
    QVERIFY(saved.takeFirst().text.contains("уже существует"));
    QCOMPARE(saved.size(), 3);
    QCOMPARE(saved[0].caption, QString("Information"));
    const QStringList lines = saved[0].text.split('\n');
    // The success message names 17 of the 500 and ends with the rest counted, 483. The success
    // line, path, counts, heading, 17 entries and the last line make 22 lines.
    QVERIFY2(lines.size() <= 22, qPrintable(saved[0].text));
    QCOMPARE(lines[2], QString("Вопросов взято: 1, не вошло: 500."));
    QCOMPARE(lines[3], QString("Вопросы других типов не вошли в тест:"));
    QCOMPARE(lines[4], QString("Строка 3: эссе"));
    QCOMPARE(lines.last(), QString("… и ещё 483"));
    // The save dialog proposes the test's name with _skipped.txt, beside the built file.
    QCOMPARE(Dialogs::lastProposedFileName(), folder + "/Test1_skipped.txt");
    QCOMPARE(saved[2].text,
             "Файл сохранён:\n" + QDir::toNativeSeparators(folder + "/left-out.txt"));
    // The file starts with the BOM and has CRLF lines: a heading naming the built file, then all
    // 500 entries. The final CRLF leaves an empty last piece after the split.
    const QByteArray file = course_->read("left-out.txt");
    QVERIFY(file.startsWith(kBom));
    QStringList listed = QString::fromUtf8(file.mid(kBom.size())).split("\r\n");
    QCOMPARE(listed.takeLast(), QString());
    QCOMPARE(listed.size(), 501);
    QCOMPARE(listed[0], "Вопросы других типов не вошли в тест " +
                            QDir::toNativeSeparators(folder + "/Test1.ini") + ":");
    for (int i = 1; i <= 500; ++i)
        QCOMPARE(listed[i], QString("Строка %1: эссе").arg(1 + 2 * i));
}

// A bank with a broken question builds the rest only when the administrator
// says so; said "No", nothing is written and nothing more is shown.
void TestingWindowTest::brokenAikenQuestionsAreLeftOutOnlyWhenAsked() {
    course_->write("bank.txt", "Answer the first?\r\nA) a\r\nB) b\r\nAnswer: A\r\n\r\n"
                               "Broken\r\nA) a\r\n\r\n"
                               "Second\r\nA. x\r\nB. y\r\nanswer: b\r\n");
    const QString folder = QDir::currentPath();
    app::Coursebook windows;
    auto* builder = windows.builderWindow();
    QList<Dialogs::Shown> declined;
    // Starts true so that a lambda that never ran fails the check.
    bool writtenAfterNo = true;
    QList<Dialogs::Shown> accepted;
    QTimer::singleShot(0, builder, [&] {
        Dialogs::setNextFileName(folder + "/bank.txt");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        builder->findChild<QLineEdit*>("Edit9")->setText("Test1");
        // No to building without the broken question: one warning and no Test1.ini.
        Dialogs::setNextAnswer(QMessageBox::No);
        builder->findChild<QPushButton*>("Button1")->click();
        declined = Dialogs::shown();
        writtenAfterNo = QFileInfo::exists(folder + "/Test1.ini");
        Dialogs::clearShown();
        // Yes builds the other two, and Ok answers the success message, which names the left-out
        // question.
        Dialogs::setNextAnswer(QMessageBox::Yes);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        accepted = Dialogs::shown();
        builder->close();
    });
    builder->exec();
    QCOMPARE(declined.size(), 1);
    QCOMPARE(declined[0].caption, QString("Warning"));
    QCOMPARE(declined[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(declined[0].text,
             QString("Вопросы с ошибками (1) не читаются:\nСтрока 6: вопрос не закончен строкой "
                     "«ANSWER: …»\n\nСоздать тест из остальных вопросов (2), а эти пропустить?"));
    QVERIFY(!writtenAfterNo);
    QCOMPARE(accepted.size(), 2);
    QCOMPARE(accepted[1].caption, QString("Information"));
    QCOMPARE(accepted[1].text,
             "Создание тестов успешно завершено.\n" +
                 QDir::toNativeSeparators(folder + "/Test1.ini") +
                 "\nВопросов взято: 2, не вошло: 1.\nВопросы с ошибками не вошли в тест:\n"
                 "Строка 6: вопрос не закончен строкой «ANSWER: …»");
    QVERIFY(course_->exists("Test1.ini"));
}

// Typing the name of a test that exists shows its own options, so that a
// build that mends its questions keeps them; replacing it is asked first.
void TestingWindowTest::builderShowsWhatATestHoldsAndAsksBeforeReplacingIt() {
    app::Coursebook windows;
    auto* builder = windows.builderWindow();
    const QString folder = QDir::currentPath();
    QByteArray source;
    // Questions Q1 to Q3 whose right answers are A, B and C. right - 'A' + '1' turns A into '1', B
    // into '2' and C into '3' for the question's number.
    for (const char right : {'A', 'B', 'C'}) {
        source += QByteArray("Q") + static_cast<char>(right - 'A' + '1') + "\r\n";
        for (const char letter : {'A', 'B', 'C', 'D', 'E'})
            source += letter + QByteArray(") ") + letter + (letter == right ? "*" : "") + "\r\n";
    }
    course_->write("t.txt", source);
    const auto spin = [&](const char* name) { return builder->findChild<QSpinBox*>(name); };
    const auto shuffle = [&] { return builder->findChild<QCheckBox*>("ShuffleQuestions"); };
    QList<int> shownAfterTyping;
    bool shuffledAfterTyping = false;
    int shownAfterChoosing = 0;
    QList<Dialogs::Shown> declined;
    QByteArray afterNo;
    QByteArray built;
    QTimer::singleShot(0, builder, [&] {
        Dialogs::setNextFileName(folder + "/t.txt");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        auto* name = builder->findChild<QLineEdit*>("Edit9");
        name->setText("Exam");
        // Options of the first build: questions shuffled, 2 drawn for each attempt, 15 minutes and
        // 3 attempts, as the later warning spells out.
        shuffle()->setChecked(true);
        spin("DrawCount")->setValue(2);
        spin("TimeLimit")->setValue(15);
        spin("AttemptLimit")->setValue(3);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        built = course_->read("Exam.ini");
        // Another test's options, then the name typed again.
        name->setText("Other");
        shuffle()->setChecked(false);
        for (const char* s : {"DrawCount", "TimeLimit", "AttemptLimit"})
            spin(s)->setValue(0);
        // setText to another name and zeroed options first. Then the name is typed key by key,
        // which loads Exam.ini's options back: 2, 15, 3 and shuffle on.
        name->clear();
        QTest::keyClicks(name, "Exam");
        shownAfterTyping = {spin("DrawCount")->value(), spin("TimeLimit")->value(),
                            spin("AttemptLimit")->value()};
        shuffledAfterTyping = shuffle()->isChecked();
        // Choosing the source anew (its folder may hold the test) shows them too.
        spin("TimeLimit")->setValue(0);
        // TimeLimit is zeroed again and the same source chosen. Its folder holds Exam.ini, so 15
        // comes back.
        Dialogs::setNextFileName(folder + "/t.txt");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        shownAfterChoosing = spin("TimeLimit")->value();
        Dialogs::clearShown();
        // No to the replacement keeps Exam.ini as first built. Yes then rebuilds it with the
        // options shown, and the bytes match the first build.
        Dialogs::setNextAnswer(QMessageBox::No);
        builder->findChild<QPushButton*>("Button1")->click();
        declined = Dialogs::shown();
        afterNo = course_->read("Exam.ini");
        Dialogs::setNextAnswer(QMessageBox::Yes);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        builder->close();
    });
    builder->exec();
    QCOMPARE(shownAfterTyping, QList<int>({2, 15, 3}));
    QVERIFY(shuffledAfterTyping);
    QCOMPARE(shownAfterChoosing, 15);
    QCOMPARE(declined.size(), 1);
    QCOMPARE(declined[0].caption, QString("Warning"));
    QCOMPARE(declined[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(declined[0].text, "Тест \"" + QDir::toNativeSeparators(folder + "/Exam.ini") +
                                   "\" уже существует (вопросов: 3, в попытке: 2, время: 15 мин, "
                                   "попыток: 3, вопросы перемешиваются). Заменить его новым?");
    QCOMPARE(afterNo, built);
    QCOMPARE(Dialogs::last().caption, QString("Information"));
    // Rebuilt with the options it had.
    QCOMPARE(course_->read("Exam.ini"), built);
}

void TestingWindowTest::sampleCourseTestsCanBeTaken_data() {
    // One row for each of the seven sample tests.
    QTest::addColumn<int>("number");
    for (int n = 1; n <= 7; ++n)
        QTest::newRow(qPrintable(QString("test%1").arg(n))) << n;
}

void TestingWindowTest::sampleCourseTestsCanBeTaken() {
    QFETCH(int, number);
    const QString name = QString("test%1").arg(number);
    // BUILT_TESTS_DIR is a macro naming the folder of the built sample tests. Each one is copied
    // in under its own name.
    const QString built = QString(BUILT_TESTS_DIR "/%1.ini").arg(name);
    QVERIFY2(QFile::exists(built), qPrintable(built));
    QDir().mkpath("data/tests");
    QVERIFY(QFile::copy(built, "data/tests/" + name + ".ini"));
    auto form = signedInStudent({5, 5, 5, 5, 5, 5, 5});
    choose(*form, name);
    QCOMPARE(frontPanel(*form), QString("Panel3"));
    const std::string file = "\\data\\tests\\" + name.toStdString() + ".ini";
    // vsego, read from the inf section of the copied file, must be 10 for every sample test.
    const int total =
        std::stoi(accounts::ReadScrambled(widgets::stored("inf"), "vsego", file).bytes());
    QCOMPARE(total, 10);
    for (int q = 1; q <= total; ++q) {
        QVERIFY(!textOf(*form, "Memo1").isEmpty());
        QVERIFY(textOf(*form, "RadioButton1").startsWith("A)"));
        QVERIFY(textOf(*form, "RadioButton5").startsWith("E)"));
        // The right answer's number comes from the question's ap key. Every button, the key itself
        // included, is compared with it, and the key against itself gives no difference.
        const int right = std::stoi(
            accounts::ReadScrambled(widgets::stored(QString::number(q)), "ap", file).bytes());
        // Nothing but its text tells the right answer from the others.
        const QWidget* key = widget(*form, QString("RadioButton%1").arg(right));
        for (int k = 1; k <= 5; ++k) {
            const QString differs =
                propertiesThatDiffer(*key, *widget(*form, QString("RadioButton%1").arg(k)));
            QVERIFY2(differs.isEmpty(), qPrintable(QString("question %1, answer %2 against the "
                                                           "key: %3")
                                                       .arg(q)
                                                       .arg(k)
                                                       .arg(differs)));
        }
        // Every question answered right, so the mark is 5.
        answer(*form, right);
    }
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QCOMPARE(form->session().Mark, 5);
}

void TestingWindowTest::wholeWayThroughATest() {
    writeTestFile("test1", fiveQuestions(), 5);
    {
        app::Coursebook windows;
        // showTitlePage returns only once the title page closes, so the timer closes it as soon as
        // its loop runs.
        QTimer::singleShot(0, windows.titlePage(), [&] { windows.titlePage()->close(); });
        windows.showTitlePage();
        auto& form = *windows.mainWindow();
        useFixedClock(form);
        type(form, "Edit2", "Жанар");
        type(form, "MaskEdit1", "сәлем");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        click(form, "SpeedButton1");
        click(form, "SpeedButton3");
        // Before any test only test1 is open. A 5 on it opens N2 and test2.
        choose(form, "n1");
        QCOMPARE(frontPanel(form), QString("Panel1"));
        QVERIFY(!enabled(form, "N2") && !enabled(form, "test2"));
        choose(form, "test1");
        // Answers 1, 2, 3, 4 and 1: four of five, 80 percent, mark 5.
        for (int k : {1, 2, 3, 4, 1})
            answer(form, k);
        QCOMPARE(frontPanel(form), QString("Panel2"));
        QCOMPARE(textOf(form, "Label18"), QString("5"));
        QVERIFY(enabled(form, "N2") && enabled(form, "test2"));
        click(form, "SpeedButton4");
        QVERIFY(menuFlag(form, "N0"));
        Dialogs::setNextAnswer(QMessageBox::Ok);
        // Ok is queued for the message that Ne shows. The first Coursebook is destroyed at the
        // block's end, before a second one opens on the same files.
        choose(form, "Ne");
    }
    app::Coursebook windows;
    QTimer::singleShot(0, windows.titlePage(), [&] { windows.titlePage()->close(); });
    windows.showTitlePage();
    auto& form = *windows.mainWindow();
    type(form, "Edit2", "admin");
    type(form, "MaskEdit1", "secret");
    click(form, "SpeedButton3");
    choose(form, "Ni");
    // The administrator's progress screen shows 0 until a user is chosen in ComboBox1. After that
    // Label18 shows the student's 5 and Label19 shows 0.
    QCOMPARE(textOf(form, "Label18"), QString("0"));
    auto* list = component<QComboBox>(form, "ComboBox1");
    QVERIFY(list->isVisible());
    chooseUser(form, "Жанар");
    QCOMPARE(textOf(form, "Label18"), QString("5"));
    QCOMPARE(textOf(form, "Label19"), QString("0"));
    // N30 shows the results log on Panel6 with the line written by the student's run.
    choose(form, "N30");
    QCOMPARE(frontPanel(form), QString("Panel6"));
    QCOMPARE(textOf(form, "Memo2"), QString("Жанар | 9:05:30 | 17.05.2019 | test1 | 5"));
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(form, "Ne");
}

void TestingWindowTest::wholeTestByKeyboardAsByDoubleClicks() {
    writeTestFile("test1", fiveQuestions(), 5);
    // By double-clicks: 2 of 5, mark 3.
    QByteArray logByMouse;
    QString markByMouse;
    {
        auto form = signedInStudent({1, 0, 4});
        choose(*form, "test1");
        for (int k : {1, 2, 1, 1, 1})
            answer(*form, k);
        logByMouse = course_->read("report.txt");
        markByMouse = storedValue("Жанар", "test1");
    }
    // The mouse run's report and accounts are removed, so the keyboard run starts from the same
    // state and must write the same bytes.
    course_->remove("report.txt");
    course_->remove("users.ini");
    course_->write("users", QByteArray());

    // The same answers by keyboard only, every kind of key used.
    auto form = signedInStudent({1, 0, 4});
    choose(*form, "test1");
    // After choose, the question panel holds the focus, so the answer keys go to it.
    QCOMPARE(focused(*form)->objectName(), QString("Panel3"));
    press(*form, {digit(1), kEnter}); // 1, right
    QCOMPARE(textOf(*form, "Memo1"), QString("Екінші сұрақ"));
    press(*form, {letter("B"), {Qt::Key_Enter, "\r", Qt::KeypadModifier}}); // 2, right
    press(*form, {letter("а"), {Qt::Key_Space, " "}});                      // Cyrillic а: 1
    press(*form, {kDown, kEnter});                                          // 1
    // Four Ups climb from 5 to 1, and the fifth stays there.
    press(*form, {letter("е"), kUp, kUp, kUp, kUp, kUp, kEnter});           // e, then up to 1
    // Answers 1, 2, 1, 1, 1 as in the mouse run: 2 of 5, mark 3, with the same log and stored
    // mark.
    QCOMPARE(form->session().ChosenAnswer, std::string("RadioButton1"));
    QCOMPARE(form->session().CorrectCount, 2);
    QCOMPARE(form->session().Mark, 3);
    QCOMPARE(course_->read("report.txt"), logByMouse);
    QCOMPARE(storedValue("Жанар", "test1"), markByMouse);
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QCOMPARE(textOf(*form, "Label18"), QString("3"));
    QVERIFY(enabled(*form, "N2") && enabled(*form, "test2"));
    QVERIFY(enabled(*form, "N33") && enabled(*form, "test4"));
    QVERIFY(!enabled(*form, "N3"));
}

void TestingWindowTest::severalAnswersAndTrueFalseByMouseAndKeyboard() {
    writeTestFile("test1",
                  {{"Қайсысы дұрыс? (мышь)", 1},
                   {"Қайсысы дұрыс? (пернетақта)", 1},
                   {"Жер шар тәрізді емес.", 1},
                   {"Жартылай", 1},
                   {"Бір жауап", 3}},
                  5);
    // Question 1 takes A and C, question 2 takes B and D, and question 3 is true or false with 2
    // right. Question 4 takes A and B with the w list 50;50;-100;0;0. Question 5 keeps one choice
    // with 3 right.
    const auto put = putTest1Key;
    put(1, "type", "several");
    put(1, "ap", "13");
    put(2, "type", "several");
    put(2, "ap", "24");
    put(3, "type", "truefalse");
    put(3, "ap", "2");
    put(4, "type", "several");
    put(4, "ap", "12");
    put(4, "w", "50;50;-100;0;0");
    auto form = signedInStudent({1});
    choose(*form, "test1");

    // By mouse: boxes A and C, then the answer button.
    for (int k = 1; k <= 5; ++k) {
        QVERIFY(widget(*form, QString("CheckBox%1").arg(k))->isVisible());
        QVERIFY(!widget(*form, QString("RadioButton%1").arg(k))->isVisible());
    }
    auto* answerButton = component<QPushButton>(*form, "AnswerButton");
    QVERIFY(answerButton->isVisible());
    QCOMPARE(answerButton->text(), QString("Жауап беру / Ответить"));
    for (const char* box : {"CheckBox1", "CheckBox3"})
        QTest::mouseClick(widget(*form, box), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // The answer button answers the boxes ticked, and the boxes are cleared for the next question.
    QTest::mouseClick(answerButton, Qt::LeftButton);
    QCOMPARE(textOf(*form, "Memo1"), QString("Қайсысы дұрыс? (пернетақта)"));
    QVERIFY2(!component<QCheckBox>(*form, "CheckBox1")->isChecked(), "cleared for the next");

    // By keyboard: B and D ticked, E ticked and unticked, Enter.
    press(*form, {digit(2), letter("d"), digit(5), letter("e"), kEnter});
    // Both several-answer questions are right.
    QCOMPARE(form->session().CorrectCount, 2);

    // True or false: two radio buttons in words, the boxes gone.
    QVERIFY(textOf(*form, "RadioButton1").endsWith("Дұрыс / Верно"));
    QCOMPARE(textOf(*form, "RadioButton2"), QString("Қате / Неверно"));
    QVERIFY(!widget(*form, "RadioButton3")->isVisible());
    QVERIFY(!widget(*form, "CheckBox1")->isVisible());
    QVERIFY(!answerButton->isVisible());
    answer(*form, 2);
    QCOMPARE(form->session().CorrectCount, 3);

    // Weighted: A alone is half of it.
    press(*form, {letter("a"), kEnter});
    // A alone counts half a point.
    QCOMPARE(form->session().PartialPoints, 0.5);
    answer(*form, 1); // one choice, wrong

    // 3.5 of 5: 70 percent, mark 4.
    QCOMPARE(form->session().Percent, 70.0);
    QCOMPARE(form->session().Mark, 4);
    QCOMPARE(storedValue("Жанар", "test1"), QString("4"));
    // Each answers.log entry reads number, answer given, right answer. Question 4 gave A against
    // AB, and question 5 gave 1 against 3.
    const QByteArray log = course_->read("answers.log");
    QVERIFY2(log.contains(" 1:AC:AC:") && log.contains(" 2:BD:BD:") && log.contains(" 3:2:2:") &&
                 log.contains(" 4:A:AB:") && log.contains(" 5:1:3:"),
             log.constData());

    // The review: the half-right one with the letters ticked.
    click(*form, "ReviewButton");
    QTRY_VERIFY(reviewDialog(*form) != nullptr);
    const progress::ReviewDialog* review = reviewDialog(*form);
    // Only the questions not wholly right are listed: 4, half right, and 5.
    QCOMPARE(reviewedNumbers(*review), (QList<int>{4, 5}));
    QCOMPARE(review->questions()->item(0)->text(),
             QString("4. Жартылай — жауабыңыз / ваш ответ: ответ 1"));
    QCOMPARE(review->questions()->item(1)->text(),
             QString("5. Бір жауап — жауабыңыз / ваш ответ: ответ 1"));
}

// A matching test from the builder's own source, through the builder window,
// then taken: lists chosen by mouse, then by keyboard, the mark and the review.
void TestingWindowTest::matchingBuiltAndAnsweredByMouseAndKeyboard() {
    QDir().mkpath("data/tests");
    // A builder source with a BOM. Two [matching] questions give pairs as left -> right, and the
    // first has Torus with no left item. A one-choice question with A right comes last.
    course_->write("data/tests/pairs.txt",
                   "\xEF\xBB\xBF"
                   "Сәйкестендіріңіз (тышқан)\r\n[matching]\r\n"
                   "A) Сфера -> Sphere\r\nB) Куб -> Cube\r\nC) -> Torus\r\n"
                   "Сәйкестендіріңіз (пернетақта)\r\n[matching]\r\n"
                   "A) Бір -> One\r\nB) Екі -> Two\r\nC) Үш -> Three\r\n"
                   "Бір жауап\r\nA) a*\r\nB) b\r\nC) c\r\nD) d\r\nE) e\r\n");
    {
        app::Coursebook windows;
        auto* builder = windows.builderWindow();
        // The source lies in data/tests, and the builder writes its test beside the source, so
        // test1.ini lands where the session reads it.
        const QString source = QDir::currentPath() + "/data/tests/pairs.txt";
        QTimer::singleShot(0, builder, [&] {
            Dialogs::setNextFileName(source);
            QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
            builder->findChild<QLineEdit*>("Edit9")->setText("test1");
            Dialogs::setNextAnswer(QMessageBox::Ok);
            builder->findChild<QPushButton*>("Button1")->click();
            builder->close();
        });
        builder->exec();
        QCOMPARE(Dialogs::last().caption, QString("Information"));
    }
    auto form = signedInStudent({1});
    choose(*form, "test1");

    // By mouse: the left items in the file's order, each list from no choice.
    QCOMPARE(textOf(*form, "MatchLabel1"), QString("Сфера"));
    QCOMPARE(textOf(*form, "MatchLabel2"), QString("Куб"));
    QVERIFY(!widget(*form, "MatchLabel3")->isVisible());
    QVERIFY(!widget(*form, "RadioButton1")->isVisible());
    auto* first = component<QComboBox>(*form, "MatchCombo1");
    // Each list starts on an empty first item, followed by the right-hand items, with Torus
    // fourth.
    QCOMPARE(first->count(), 4);
    QCOMPARE(first->currentText(), QString());
    QCOMPARE(first->itemText(3), QString("Torus"));
    const auto pick = [&](const char* name, const QString& item) {
        QVERIFY(pickByMouse(*component<QComboBox>(*form, name), item));
    };
    // Sphere is right for Сфера and Torus is wrong for Куб: half of question 1.
    pick("MatchCombo1", "Sphere");
    pick("MatchCombo2", "Torus");
    QTest::mouseClick(component<QPushButton>(*form, "AnswerButton"), Qt::LeftButton);

    // By keyboard: the first list has the keys; Down chooses, Tab moves on.
    QCOMPARE(textOf(*form, "Memo1"), QString("Сәйкестендіріңіз (пернетақта)"));
    QCOMPARE(focused(*form)->objectName(), QString("MatchCombo1"));
    QCOMPARE(textOf(*form, "MatchLabel3"), QString("Үш"));
    // Each list starts on the empty item. Down picks One; after Tab, two Downs pick Two; after
    // another Tab, one Down picks One for the third row, which is wrong. That is two thirds, and
    // Enter answers.
    press(*form, {kDown, {Qt::Key_Tab, "\t"}, kDown, kDown, {Qt::Key_Tab, "\t"}, kDown, kEnter});
    QCOMPARE(textOf(*form, "Memo1"), QString("Бір жауап"));
    QCOMPARE(focused(*form)->objectName(), QString("Panel3"));
    QVERIFY(!widget(*form, "MatchCombo1")->isVisible());
    // 2 against the right 1: wrong.
    press(*form, {digit(2), kEnter});

    // Half of one and two thirds of the other of three: 38,9 percent, mark 2.
    QCOMPARE(form->session().CorrectCount, 0);
    // Half plus two thirds is about 1.17 of 3, or 38.9 percent, giving mark 2. No question is
    // wholly right, so CorrectCount stays 0.
    QCOMPARE(form->session().Mark, 2);
    QCOMPARE(storedValue("Жанар", "test1"), QString("2"));
    const QByteArray log = course_->read("answers.log");
    // Matching answers log as M followed by the item chosen in each row: 13 against 12, then 121
    // against 123.
    QVERIFY2(log.contains(" 1:M13:M12:") && log.contains(" 2:M121:M123:") &&
                 log.contains(" 3:2:1:"),
             log.constData());

    click(*form, "ReviewButton");
    QTRY_VERIFY(reviewDialog(*form) != nullptr);
    const progress::ReviewDialog* review = reviewDialog(*form);
    QCOMPARE(review->questions()->item(0)->text(),
             QString("1. Сәйкестендіріңіз (тышқан) — жауабыңыз / ваш ответ: Сфера → Sphere; "
                     "Куб → Torus"));
    QCOMPARE(review->questions()->item(1)->text(),
             QString("2. Сәйкестендіріңіз (пернетақта) — жауабыңыз / ваш ответ: Бір → One; "
                     "Екі → Two; Үш → One"));
}

// Shuffled answers shuffle the lists: every list shows the items in one
// order, and the items chosen by their text score whatever the order.
void TestingWindowTest::matchingListsFollowTheShuffledOrder() {
    // One matching question of four pairs and a fifth item with no left item. shufflea 1 in the
    // inf section shuffles the lists.
    writeTestFile("test1", {{"Сәйкестендіріңіз", 1}}, 1);
    const std::string file = "\\data\\tests\\test1.ini";
    const QList<std::pair<std::string, QString>> keys = {
        {"type", "matching"}, {"m1", "1"},   {"a1", "бір"}, {"m2", "2"},
        {"a2", "екі"},        {"m3", "3"},   {"a3", "үш"},  {"m4", "4"},
        {"a4", "төрт"},       {"a5", "бес"}, {"ap", "1234"}};
    for (const auto& [key, value] : keys)
        accounts::WriteScrambled(widgets::stored("1"), key, widgets::stored(value), file);
    accounts::WriteScrambled(widgets::stored("inf"), "shufflea", widgets::stored("1"), file);
    auto form = signedInStudent({1});
    choose(*form, "test1");
    QCOMPARE(focused(*form)->objectName(), QString("MatchCombo1"));
    QStringList order;
    // Every list must show the same order as the first.
    for (int row = 1; row <= 4; ++row) {
        auto* combo = component<QComboBox>(*form, QString("MatchCombo%1").arg(row));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        if (row == 1)
            order = items;
        QCOMPARE(items, order);
    }
    // The items are the empty one and all five right-hand texts, in whatever order the shuffle
    // gave.
    QCOMPARE(QSet<QString>(order.begin(), order.end()),
             (QSet<QString>{"", "бір", "екі", "үш", "төрт", "бес"}));
    // Each list moved down to its right item, from its left item's number.
    const QStringList right = {"бір", "екі", "үш", "төрт"};
    for (int row = 1; row <= 4; ++row) {
        // Each list starts on its first item, so Down pressed as many times as the right item's
        // index reaches it. Tab moves on to the next list.
        QList<Key> keysDown(order.indexOf(right[row - 1]), kDown);
        if (row < 4)
            keysDown << Key{Qt::Key_Tab, "\t"};
        press(*form, keysDown);
    }
    press(*form, {kEnter});
    // All four pairs right: the question counts, giving mark 5.
    QCOMPARE(form->session().CorrectCount, 1);
    QCOMPARE(form->session().Mark, 5);
}

void TestingWindowTest::keysMarkAnswers_data() {
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<int>("marked");
    for (int d = 1; d <= 5; ++d)
        QTest::newRow(qPrintable(QString("digit %1").arg(d))) << QList<Key>{digit(d)} << d;
    QTest::newRow("keypad 4") << QList<Key>{{Qt::Key_4, "4", Qt::KeypadModifier}} << 4;
    // Latin letters come in lower- and upper-case pairs, and i / 2 + 1 maps a and A to 1, b and B
    // to 2, up to e and E to 5.
    const QString latin = "aAbBcCdDeE";
    for (int i = 0; i < latin.size(); ++i)
        QTest::newRow(qPrintable("Latin " + latin.mid(i, 1)))
            << QList<Key>{letter(latin.mid(i, 1))} << i / 2 + 1;
    // Cyrillic letters that look like A, B, C and E mark those answers. No Cyrillic letter stands
    // for D.
    const QList<QPair<QString, int>> cyrillic{{"а", 1}, {"А", 1}, {"в", 2}, {"В", 2},
                                              {"с", 3}, {"С", 3}, {"е", 5}, {"Е", 5}};
    for (const auto& [c, k] : cyrillic)
        QTest::newRow(qPrintable("Cyrillic " + c)) << QList<Key>{letter(c)} << k;
    // With nothing marked, Down goes to the first answer and Up to the last. From a marked answer
    // they move one step and stop at either end.
    QTest::newRow("Down from none: the first") << QList<Key>{kDown} << 1;
    QTest::newRow("Up from none: the last") << QList<Key>{kUp} << 5;
    QTest::newRow("Down from 2") << QList<Key>{digit(2), kDown} << 3;
    QTest::newRow("Up from 2") << QList<Key>{digit(2), kUp} << 1;
    QTest::newRow("Down stays on the last") << QList<Key>{digit(5), kDown} << 5;
    QTest::newRow("Up stays on the first") << QList<Key>{letter("a"), kUp} << 1;
    QTest::newRow("the last key counts") << QList<Key>{digit(2), letter("d")} << 4;
    QTest::newRow("6 marks nothing") << QList<Key>{digit(6)} << 0;
    QTest::newRow("0 marks nothing") << QList<Key>{digit(0)} << 0;
    QTest::newRow("F marks nothing") << QList<Key>{letter("f")} << 0;
    QTest::newRow("Cyrillic Д marks nothing") << QList<Key>{letter("Д")} << 0;
    // A digit or a letter with Ctrl or Alt marks nothing.
    QTest::newRow("Ctrl+1 marks nothing") << QList<Key>{{Qt::Key_1, "1", Qt::ControlModifier}} << 0;
    QTest::newRow("Alt+A marks nothing") << QList<Key>{{Qt::Key_A, "a", Qt::AltModifier}} << 0;
}

void TestingWindowTest::keysMarkAnswers() {
    QFETCH(QList<Key>, keys);
    QFETCH(int, marked);
    writeTestFile("test1", fiveQuestions(), 5);
    auto form = signedInStudent();
    choose(*form, "test1");
    press(*form, keys);
    // ::marked names the helper, since the local int named marked from QFETCH hides it.
    QCOMPARE(::marked(*form), marked);
    // Marking answers nothing.
    QCOMPARE(form->session().QuestionNo, 1);
    QCOMPARE(textOf(*form, "Memo1"), QString("Бірінші сұрақ"));
}

void TestingWindowTest::marksClearedForEachQuestion() {
    writeTestFile("test1", fiveQuestions(), 5);
    auto form = signedInStudent();
    choose(*form, "test1");
    QCOMPARE(marked(*form), 0);
    answer(*form, 3);
    QCOMPARE(textOf(*form, "Memo1"), QString("Екінші сұрақ"));
    QCOMPARE(marked(*form), 0);
    press(*form, {digit(4), kEnter});
    QCOMPARE(textOf(*form, "Memo1"), QString("Үшінші сұрақ"));
    QCOMPARE(marked(*form), 0);
    // A test left with an answer marked: taken up again, it shows none.
    QTest::mouseClick(widget(*form, "RadioButton2"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // A single click marks answer 2 on question 3 before the test is left.
    QCOMPARE(marked(*form), 2);
    Dialogs::setNextAnswer(QMessageBox::Yes); // leave the test
    choose(*form, "N111");
    Dialogs::setNextAnswer(QMessageBox::Yes); // continue it
    // Taken up again on question 3, nothing is marked and the panel has the focus.
    choose(*form, "test1");
    QCOMPARE(textOf(*form, "Memo1"), QString("Үшінші сұрақ"));
    QCOMPARE(marked(*form), 0);
    QCOMPARE(focused(*form)->objectName(), QString("Panel3"));
}

void TestingWindowTest::otherButtonsDoubleClickCountsNothing_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestingWindowTest::otherButtonsDoubleClickCountsNothing() {
    QFETCH(Qt::MouseButton, button);
    // vsego 1, so any counted answer would end the test at once.
    writeTestFile("test1", fiveQuestions(), 1);
    auto form = signedInStudent();
    choose(*form, "test1");
    QTest::mouseDClick(widget(*form, "RadioButton1"), button, Qt::NoModifier, QPoint(8, 8));
    QCOMPARE(form->session().QuestionNo, 1);
    QCOMPARE(form->session().CorrectCount, 0);
    QCOMPARE(frontPanel(*form), QString("Panel3"));
    QVERIFY(!course_->exists("report.txt"));
    // The left button still answers.
    answer(*form, 1);
    QCOMPARE(form->session().Mark, 5);
}

void TestingWindowTest::answerKeysWithNothingMarkedCountNothing() {
    writeTestFile("test1", fiveQuestions(), 1);
    auto form = signedInStudent();
    choose(*form, "test1");
    // Enter, keypad Enter and Space all answer the marked choice. With none marked they do
    // nothing.
    press(*form, {kEnter, {Qt::Key_Enter, "\r", Qt::KeypadModifier}, {Qt::Key_Space, " "}});
    QCOMPARE(form->session().QuestionNo, 1);
    QVERIFY(form->session().ChosenAnswer.empty());
    QCOMPARE(frontPanel(*form), QString("Panel3"));
    QVERIFY(!course_->exists("report.txt"));
    // a marks A, right for the only question, and Space answers it: mark 5.
    press(*form, {letter("a"), {Qt::Key_Space, " "}});
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QCOMPARE(form->session().Mark, 5);
}

void TestingWindowTest::keyboardHintShowsWhole() {
    writeTestFile("test1", fiveQuestions(), 5);
    auto form = signedInStudent();
    choose(*form, "test1");
    auto* mouse = component<QLabel>(*form, "Label39");
    auto* keys = component<QLabel>(*form, "KeyHintLabel");
    QCOMPARE(mouse->text(), QString("Выделение ответа двойным нажатием клавиш мыши!!!"));
    QVERIFY(keys->isVisible());
    QVERIFY(keys->text().contains("Пернетақта") && keys->text().contains("клавиатура") &&
            keys->text().contains("Enter"));
    // Under the mouse's hint, whole, within the screen, in front of the question.
    QVERIFY(keys->y() > mouse->geometry().bottom());
    // The keyboard hint must lie below the mouse hint, at least its size hint in both directions,
    // and tall enough for its text. It must sit inside Panel3 and be the topmost child at its
    // centre and corners, so nothing covers it.
    QVERIFY(keys->width() >= keys->sizeHint().width());
    QVERIFY(keys->height() >= keys->sizeHint().height());
    QVERIFY(keys->height() >= QFontMetrics(keys->font()).boundingRect(keys->text()).height());
    QVERIFY(widget(*form, "Panel3")->rect().contains(keys->geometry()));
    QWidget* panel = widget(*form, "Panel3");
    QCOMPARE(panel->childAt(keys->geometry().center()), keys);
    QCOMPARE(panel->childAt(keys->geometry().topLeft()), keys);
    QCOMPARE(panel->childAt(keys->geometry().bottomRight()), keys);
}

void TestingWindowTest::menusBackAfterLeavingAFinishedTest_data() {
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("front");
    // Each row leaves the finished test's screen by one route. The settings row opens Ntun and
    // goes back by SpeedButton6.
    QTest::newRow("a course page") << false << QStringList{"N111"} << "Panel1";
    QTest::newRow("the help page") << false << QStringList{"N27"} << "Panel1";
    QTest::newRow("the materials menu's back") << false << QStringList{"N17"} << "Panel1";
    QTest::newRow("the results log") << true << QStringList{"N30"} << "Panel6";
    QTest::newRow("the settings and their back")
        << true << QStringList{"Ntun", "SpeedButton6"} << "Panel1";
}

void TestingWindowTest::menusBackAfterLeavingAFinishedTest() {
    QFETCH(bool, admin);
    QFETCH(QStringList, commands);
    QFETCH(QString, front);
    writeTestFile("test1", fiveQuestions(), 1);
    std::unique_ptr<app::TForm1> form;
    // The last two rows use the administrator's window, signed in without signedInStudent.
    if (admin) {
        form = shownMainWindow();
        signIn(*form, "admin", "secret");
    } else {
        form = signedInStudent();
    }
    choose(*form, "test1");
    // Answer 2 to the only question, whose right answer is 1. The test ends with Panel2, and N0
    // and Ni are off.
    answer(*form, 2);
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QVERIFY(!menuFlag(*form, "N0") && !menuFlag(*form, "Ni"));
    for (const QString& command : commands) {
        if (command.startsWith("SpeedButton"))
            click(*form, command);
        else
            choose(*form, command);
    }
    QCOMPARE(frontPanel(*form), front);
    QVERIFY(menuFlag(*form, "N0"));
    QVERIFY(menuFlag(*form, "Ni"));
    // And a test can be taken again.
    choose(*form, "test1");
    QCOMPARE(frontPanel(*form), QString("Panel3"));
    QVERIFY(!menuFlag(*form, "N0"));
}

void TestingWindowTest::reviewListsExactlyTheMissedQuestions() {
    writeTestFile("test1", fiveQuestions(), 5);
    auto form = signedInStudent();
    choose(*form, "test1");
    // Right answers are 1 to 5. Answering 1, 1, 3, 1, 2 gets questions 1 and 3 right: 2 of 5, mark
    // 3, with 2, 4 and 5 missed.
    for (int k : {1, 1, 3, 1, 2})
        answer(*form, k);
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    auto* button = component<QPushButton>(*form, "ReviewButton");
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QString("Қателерді қарау"));
    // ReviewButton has the focus after such a test, so Enter opens the dialog.
    QCOMPARE(focused(*form), button);
    press(*form, {kEnter});
    auto* dialog = reviewDialog(*form);
    QVERIFY(dialog != nullptr);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(reviewedNumbers(*dialog), (QList<int>{2, 4, 5}));
    // Each with the student's own answer in its words, never the right one.
    QCOMPARE(dialog->questions()->item(0)->text(),
             QString("2. Екінші сұрақ — жауабыңыз / ваш ответ: ответ 1"));
    QCOMPARE(dialog->questions()->item(1)->text(),
             QString("4. Төртінші сұрақ — жауабыңыз / ваш ответ: ответ 1"));
    QCOMPARE(dialog->questions()->item(2)->text(),
             QString("5. Бесінші сұрақ — жауабыңыз / ваш ответ: ответ 2"));
    const QString texts = textsOf(*dialog);
    QVERIFY2(texts.contains("Үшөлшемді графиканың негізгі технологиялары"), qPrintable(texts));
    // ответ 4 and ответ 5 are the right answers of questions 4 and 5 and must not appear. ответ 2
    // cannot be checked this way, since question 5's answer given is ответ 2.
    for (const char* right : {"ответ 4", "ответ 5"})
        QVERIFY2(!texts.contains(right), qPrintable(texts));
    QVERIFY(!texts.contains("Бірінші сұрақ") && !texts.contains("Үшінші сұрақ"));
    // Keyboard: Escape closes it, and the screen stays as it was.
    press(*dialog, {{Qt::Key_Escape, QString()}});
    QTRY_VERIFY(reviewDialog(*form) == nullptr);
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QVERIFY(!menuFlag(*form, "N0"));
    QCOMPARE(storedValue("Жанар", "test1"), QString("3"));
}

void TestingWindowTest::reviewButtonOnlyRightAfterATestWithMistakes() {
    // vsego 2: answering 1 and 2 gets both right, and 1 and 1 gets the second wrong.
    writeTestFile("test1", fiveQuestions(), 2);
    auto form = signedInStudent();
    auto* button = component<QPushButton>(*form, "ReviewButton");
    // Ni shows the progress screen with no test before it, so there is no ReviewButton.
    choose(*form, "Ni");
    QVERIFY(!button->isVisible());
    click(*form, "SpeedButton4");
    // No mistake: nothing to review.
    choose(*form, "test1");
    answer(*form, 1);
    answer(*form, 2);
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QVERIFY(!button->isVisible());
    click(*form, "SpeedButton4");
    choose(*form, "test1");
    answer(*form, 1);
    answer(*form, 1);
    QVERIFY(button->isVisible());
    // The progress screen reached later does not offer it.
    click(*form, "SpeedButton4");
    // Leaving and coming back through Ni shows Panel2 again, but without the button.
    choose(*form, "Ni");
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QVERIFY(!button->isVisible());
}

void TestingWindowTest::reviewOpensTheLectureOnlyWhenOpen_data() {
    QTest::addColumn<QString>("test");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("page");
    // A missed question of test n opens lecture n's page, lig-n.html. When the lecture is locked,
    // no page opens.
    QTest::newRow("test 1: lecture 1") << "test1" << false << "\\data\\info\\lig-1.html";
    QTest::newRow("test 2: lecture 2") << "test2" << false << "\\data\\info\\lig-2.html";
    QTest::newRow("test 2, lecture 2 locked") << "test2" << true << QString();
}

void TestingWindowTest::reviewOpensTheLectureOnlyWhenOpen() {
    QFETCH(QString, test);
    QFETCH(bool, locked);
    QFETCH(QString, page);
    writeTestFile(test, fiveQuestions(), 2);
    // Stored mark 3 for test 1. Both questions answered 5 are wrong, so both are listed.
    auto form = signedInStudent({3});
    auto* content = component<app::ContentScreen>(*form, "Panel1");
    choose(*form, test);
    answer(*form, 5);
    answer(*form, 5);
    // The lecture closed to the user by the time of the review.
    if (locked)
        form->enable("test1", false);
    // The content screen's last address before the click; a locked lecture must leave it
    // unchanged.
    const QString before = content->lastAddress();
    click(*form, "ReviewButton");
    auto* dialog = reviewDialog(*form);
    QVERIFY(dialog != nullptr);
    QCOMPARE(reviewedNumbers(*dialog), (QList<int>{1, 2}));
    auto* open = dialog->findChild<QPushButton*>("ReviewLectureButton");
    QCOMPARE(open->isEnabled(), !locked);
    // When locked, the open button is disabled and a ReviewLectureLocked label is present, so the
    // click that follows does nothing.
    QCOMPARE(dialog->findChild<QLabel*>("ReviewLectureLocked") != nullptr, locked);
    QTest::mouseClick(open, Qt::LeftButton);
    if (locked) {
        QVERIFY(dialog->isVisible());
        QCOMPARE(content->lastAddress(), before);
        QCOMPARE(frontPanel(*form), QString("Panel2"));
        // Enter takes the dialog's default: closing.
        press(*dialog, {kEnter});
        QTRY_VERIFY(reviewDialog(*form) == nullptr);
        QCOMPARE(frontPanel(*form), QString("Panel2"));
        return;
    }
    // Opening the lecture closes the dialog, brings Panel1 to the front with the lecture's page,
    // and gives the menus back.
    QTRY_VERIFY(reviewDialog(*form) == nullptr);
    QCOMPARE(frontPanel(*form), QString("Panel1"));
    QVERIFY2(content->lastAddress().endsWith(page), qPrintable(content->lastAddress()));
    QVERIFY(menuFlag(*form, "N0") && menuFlag(*form, "Ni"));
}

void TestingWindowTest::sampleTest1ByKeyboardToLecture1() {
    QDir().mkpath("data/tests");
    QVERIFY(QFile::copy(BUILT_TESTS_DIR "/test1.ini", "data/tests/test1.ini"));
    auto form = signedInStudent();
    choose(*form, "test1");
    // vsego, read from the copied sample file, sets how many questions are answered.
    const int total = std::stoi(
        accounts::ReadScrambled(widgets::stored("inf"), "vsego", "\\data\\tests\\test1.ini")
            .bytes());
    QList<int> missed;
    // A question whose ap is not 1 is missed. The dialog must list exactly those, in order.
    for (int q = 1; q <= total; ++q) {
        // Always the first answer, by its letter.
        if (accounts::ReadScrambled(widgets::stored(QString::number(q)), "ap",
                                    "\\data\\tests\\test1.ini")
                .bytes() != "1")
            missed << q;
        press(*form, {letter("a"), kEnter});
    }
    // The sample must have at least one question whose right answer is not A, or the list would be
    // empty.
    QVERIFY(!missed.isEmpty());
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    // Enter goes to the focused ReviewButton and opens the dialog.
    press(*form, {kEnter});
    auto* dialog = reviewDialog(*form);
    QVERIFY(dialog != nullptr);
    QCOMPARE(reviewedNumbers(*dialog), missed);
    // The question as the file holds it, decoded, with its number once: the
    // course's questions carry their own ("2. Кеңістіктегі…").
    const QString first = widgets::shown(accounts::ReadScrambled(
        widgets::stored(QString::number(missed[0])), "q", "\\data\\tests\\test1.ini"));
    // The question text from the file already starts with its number. The line must begin with
    // that text unchanged and then give the answer.
    const QString ownNumber = QString::number(missed[0]) + ". ";
    QVERIFY2(first.startsWith(ownNumber), qPrintable(first));
    QCOMPARE(dialog->questions()->item(0)->text().left(first.size()), first);
    QVERIFY(dialog->questions()
                ->item(0)
                ->text()
                .mid(first.size())
                .startsWith(" — жауабыңыз / ваш ответ: "));
    // Enter takes the dialog's default. With lecture 1 open, it opens lig-1.html.
    press(*dialog, {kEnter});
    QTRY_VERIFY(reviewDialog(*form) == nullptr);
    QCOMPARE(frontPanel(*form), QString("Panel1"));
    QVERIFY(component<app::ContentScreen>(*form, "Panel1")->lastAddress().endsWith("lig-1.html"));
    QVERIFY(menuFlag(*form, "N0") && menuFlag(*form, "Ni"));
}

void TestingWindowTest::reviewLineHasItsNumberOnce_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    // A leading number followed by '.' or ')' and blanks is replaced by the line's own number, so
    // 7. Жарық becomes 4. Жарық. A decimal like 2.5 or a year like 2019 is kept, and the own
    // number is put before it.
    QTest::newRow("no number of its own") << 2 << "Екінші сұрақ"
                                          << "2. Екінші сұрақ";
    QTest::newRow("its own number and a full stop") << 2 << "2. Кеңістіктегі нүкте"
                                                    << "2. Кеңістіктегі нүкте";
    QTest::newRow("its own number and a bracket") << 12 << "12) Сплайн"
                                                  << "12. Сплайн";
    QTest::newRow("blanks around its own number") << 3 << "  3.   Модификатор"
                                                  << "3. Модификатор";
    QTest::newRow("another number of its own") << 4 << "7. Жарық"
                                               << "4. Жарық";
    QTest::newRow("a decimal is no number of its own") << 5 << "2.5 см қалыңдық"
                                                       << "5. 2.5 см қалыңдық";
    QTest::newRow("a year is no number of its own") << 6 << "2019 жылы"
                                                    << "6. 2019 жылы";
}

// The student's answer follows the text, a dash for none.
void TestingWindowTest::reviewLineShowsTheAnswerGiven() {
    // The fields are number, question text and answer given. A text that already starts with its
    // number keeps just that one.
    QCOMPARE(progress::ReviewLine({3, "3. Түстер", "Қызыл; Көк"}),
             QStringLiteral("3. Түстер — жауабыңыз / ваш ответ: Қызыл; Көк"));
    QCOMPARE(progress::ReviewLine({4, "Түстер", "—"}),
             QStringLiteral("4. Түстер — жауабыңыз / ваш ответ: —"));
}

// Typed answers and numbers go into AnswerEdit, answered by AnswerButton or
// Enter; the next question of one choice takes the keys again.
void TestingWindowTest::typedAnswersAndNumbersByMouseAndKeyboard() {
    writeTestFile("test1",
                  {{"Пішін? (мышь)", 1},
                   {"Әріптер? (пернетақта)", 1},
                   {"Сан? (мышь)", 1},
                   {"Аралық? (пернетақта)", 1},
                   {"Бір жауап", 3}},
                  5);
    const auto put = putTest1Key;
    // For each of questions 1 to 4 this writes type, ap and a1 to a5. value(a - 1) gives an empty
    // text where the list is shorter than five.
    const struct {
        const char* type;
        const char* ap;
        QStringList accepted;
    } keys[] = {{"typed", "12", {"Сфера", "шар"}},
                {"typed", "1", {"Әліпби"}},
                {"number", "1", {"3.5:0.1"}},
                {"number", "13", {"1..5", "", "-1"}}};
    for (int n = 1; n <= 4; ++n) {
        const auto& k = keys[n - 1];
        put(n, "type", k.type);
        put(n, "ap", k.ap);
        for (int a = 1; a <= 5; ++a)
            put(n, ("a" + std::to_string(a)).c_str(), k.accepted.value(a - 1));
    }
    auto form = signedInStudent({1});
    choose(*form, "test1");

    // By mouse: a click into the edit, the text, the button.
    auto* edit = component<QLineEdit>(*form, "AnswerEdit");
    auto* answerButton = component<QPushButton>(*form, "AnswerButton");
    QVERIFY(edit->isVisible());
    QVERIFY(answerButton->isVisible());
    for (int k = 1; k <= 5; ++k) {
        QVERIFY(!widget(*form, QString("RadioButton%1").arg(k))->isVisible());
        QVERIFY(!widget(*form, QString("CheckBox%1").arg(k))->isVisible());
    }
    QCOMPARE(textOf(*form, "KeyHintLabel"),
             QString("Жауапты жазыңыз / Введите ответ; Enter — жауап беру / ответить"));
    // A typed question puts the focus in AnswerEdit at once.
    QCOMPARE(form->focusWidget(), edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    // сФЕРА with blanks around it and mixed case counts as right against Сфера, and the edit is
    // then cleared.
    press(*form, typing("  сФЕРА "));
    QTest::mouseClick(answerButton, Qt::LeftButton);
    QCOMPARE(textOf(*form, "Memo1"), QString("Әріптер? (пернетақта)"));
    QCOMPARE(form->session().CorrectCount, 1);
    QCOMPARE(edit->text(), QString());

    // By keyboard: a character the code page lacks is refused as typed; the
    // Russian letter that looks like the Kazakh one is another letter.
    press(*form, typing("漢Аліпби"));
    // 漢 is dropped as typed. Аліпби begins with a Russian А, so it is not the accepted Әліпби and
    // the count stays 1.
    QCOMPARE(edit->text(), QString("Аліпби"));
    press(*form, {kEnter});
    QCOMPARE(textOf(*form, "Memo1"), QString("Сан? (мышь)"));
    QCOMPARE(form->session().CorrectCount, 1);

    // A number takes a comma for the point and no letters.
    QCOMPARE(textOf(*form, "KeyHintLabel"),
             QString("Санды жазыңыз / Введите число (3,5 немесе / или 3.5); Enter — жауап беру / "
                     "ответить"));
    QTest::mouseClick(edit, Qt::LeftButton);
    // The edit drops the x, and 3,45 counts as right against 3.5:0.1.
    QTest::keyClicks(edit, "3,4x5");
    QCOMPARE(edit->text(), QString("3,45"));
    QTest::mouseClick(answerButton, Qt::LeftButton);
    QCOMPARE(form->session().CorrectCount, 2);

    // Enter with nothing typed asks first: "No" keeps the question.
    Dialogs::clearShown();
    // No to the question about an empty answer keeps question 4 on screen, with the focus in the
    // edit.
    Dialogs::setNextAnswer(QMessageBox::No);
    press(*form, {kEnter});
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(Dialogs::shown()[0].text.contains("Ответ не введён"));
    QCOMPARE(textOf(*form, "Memo1"), QString("Аралық? (пернетақта)"));
    QCOMPARE(form->focusWidget(), edit);
    // 5.1 counts as wrong against 1..5.
    press(*form, {digit(5), letter("."), digit(1), kEnter});
    QCOMPARE(form->session().CorrectCount, 2);

    // One choice again: the keys mark and answer.
    QVERIFY(!edit->isVisible());
    QVERIFY(!answerButton->isVisible());
    // One choice again: 3 is right, making 3 of 5, 60 percent, mark 4.
    press(*form, {digit(3), kEnter});
    QCOMPARE(form->session().CorrectCount, 3);
    QCOMPARE(form->session().Percent, 60.0);
    QCOMPARE(form->session().Mark, 4);
    const QByteArray log = course_->read("answers.log");
    // Typed answers log as T followed by the text in escaped bytes, then 1 or 0. Blanks and case
    // are kept as typed.
    QVERIFY2(log.contains(" 1:T%20%20%F1%D4%C5%D0%C0%20:1:") &&
                 log.contains(" 2:T%C0%EB%B3%EF%E1%E8:0:") && log.contains(" 3:T3,45:1:") &&
                 log.contains(" 4:T5.1:0:") && log.contains(" 5:3:3:"),
             log.constData());

    // The review shows what was typed.
    click(*form, "ReviewButton");
    QTRY_VERIFY(reviewDialog(*form) != nullptr);
    // Only the typed questions answered wrongly, 2 and 4, appear, each with its text in quotes.
    QCOMPARE(reviewedLines(*reviewDialog(*form)),
             (QStringList{"2. Әріптер? (пернетақта) — жауабыңыз / ваш ответ: «Аліпби»",
                          "4. Аралық? (пернетақта) — жауабыңыз / ваш ответ: «5.1»"}));
    // With the fourth field true, an answer of just a blank shows the dash for none.
    QCOMPARE(progress::ReviewLine({6, "Сан?", " ", true}),
             QString("6. Сан? — жауабыңыз / ваш ответ: —"));
}

// With an empty answer the line ends right after the text, so only the handling of the number is
// compared.
void TestingWindowTest::reviewLineHasItsNumberOnce() {
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(progress::ReviewLine({number, text, QString()}), line);
}

// The course's sample bank of every type, with its two pictures, as test1:
// taken once by mouse and once by keyboard, each with its mark and log.
void TestingWindowTest::sampleBankOfEveryTypeByMouseThenByKeyboard() {
    QDir().mkpath("data/tests");
    // types.ini, the sample bank of every type, becomes test1, and the two pictures go beside it.
    QVERIFY(QFile::copy(BUILT_TESTS_DIR "/types.ini", "data/tests/test1.ini"));
    for (const char* picture : {"cube.svg", "sphere.png"})
        QVERIFY(
            QFile::copy(QString(BUILT_TESTS_DIR "/") + picture, QString("data/tests/") + picture));
    auto form = signedInStudent({1});
    auto* picture = component<QLabel>(*form, "PictureLabel");
    auto* edit = component<QLineEdit>(*form, "AnswerEdit");
    auto* answerButton = component<QPushButton>(*form, "AnswerButton");
    const auto shows = [&](const QString& question) {
        return textOf(*form, "Memo1").startsWith(question);
    };
    // A picture counts as shown when the label is visible and holds a pixmap wider than 100
    // pixels.
    const auto showsPicture = [&] {
        return picture->isVisible() && !picture->pixmap().isNull() &&
               picture->pixmap().width() > 100;
    };
    const auto pick = [&](const char* name, const QString& item) {
        QVERIFY(pickByMouse(*component<QComboBox>(*form, name), item));
    };

    // By mouse, all right but half of the weighted one.
    choose(*form, "test1");
    QVERIFY(shows("1. "));
    QVERIFY2(showsPicture(), "the cube's SVG");
    QCOMPARE(textOf(*form, "RadioButton2"), QString("B) Куб / Куб"));
    // Question 1 is one choice, and B is right. Question 2 then gets A, B and D, question 3 only A
    // of its weighted answers, and question 4 true.
    answer(*form, 2);
    QVERIFY(!picture->isVisible());
    for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox4"})
        QTest::mouseClick(widget(*form, box), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QTest::mouseClick(answerButton, Qt::LeftButton);
    QTest::mouseClick(widget(*form, "CheckBox1"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QTest::mouseClick(answerButton, Qt::LeftButton);
    QVERIFY(textOf(*form, "RadioButton1").endsWith("Дұрыс / Верно"));
    answer(*form, 1);
    QVERIFY(shows("5. "));
    QVERIFY2(showsPicture(), "the sphere's PNG");
    QVERIFY(edit->isVisible());
    // Questions 5 to 7 are typed by a click, keys and the button: Шар, 6 and 1,414.
    for (const char* typed : {"Шар", "6", "1,414"}) {
        QTest::mouseClick(edit, Qt::LeftButton);
        press(*form, typing(typed));
        QTest::mouseClick(answerButton, Qt::LeftButton);
    }
    QVERIFY(shows("8. "));
    QCOMPARE(textOf(*form, "MatchLabel1"), QString("Куб / Куб"));
    // The matching lists get 6, 4 and 8, all right.
    pick("MatchCombo1", "6");
    pick("MatchCombo2", "4");
    pick("MatchCombo3", "8");
    QTest::mouseClick(answerButton, Qt::LeftButton);
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    // 7.5 points of 8.
    QCOMPARE(form->session().Percent, 93.75);
    // 7.5 of 8 points is 93.75 percent, giving mark 5.
    QCOMPARE(form->session().Mark, 5);

    // By keyboard: the boxes short of one, true taken for false, a wrong number
    // and a pair missed.
    choose(*form, "test1");
    // b then Enter for question 1; 1 and 2 for question 2; 1 and 3 for question 3; 2, false, for
    // question 4.
    press(*form, {letter("b"), kEnter});
    press(*form, {digit(1), digit(2), kEnter});
    press(*form, {digit(1), digit(3), kEnter});
    press(*form, {digit(2), kEnter});
    QVERIFY(shows("5. "));
    // Typed questions take the focus in the edit without a click.
    QCOMPARE(focused(*form), edit);
    press(*form, typing(" сфера "));
    press(*form, {kEnter});
    press(*form, typing("7"));
    press(*form, {kEnter});
    press(*form, typing("1.41"));
    press(*form, {kEnter});
    QCOMPARE(focused(*form)->objectName(), QString("MatchCombo1"));
    // Down, Tab, two Downs, Tab, Down: the third list gets the first item, so two of three pairs
    // are right.
    press(*form, {kDown, {Qt::Key_Tab, "\t"}, kDown, kDown, {Qt::Key_Tab, "\t"}, kDown, kEnter});
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    // 4 and two thirds of 8: 58.3 percent.
    QCOMPARE(form->session().Mark, 3);
    // The log holds both runs. The mouse run logs A against AC on 3 and M123 on 8. The keyboard
    // run logs AC on 3, 7 wrong on 6 and M121 on 8.
    const QByteArray log = course_->read("answers.log");
    QVERIFY2(log.contains(" 3:A:AC:") && log.contains(" 5:T%D8%E0%F0:1:") &&
                 log.contains(" 8:M123:M123:") && log.contains(" 3:AC:AC:") &&
                 log.contains(" 5:T%20%F1%F4%E5%F0%E0%20:1:") && log.contains(" 6:T7:0:") &&
                 log.contains(" 8:M121:M123:"),
             log.constData());
}

QTEST_MAIN(TestingWindowTest)
#include "testing_window_test.moc"
