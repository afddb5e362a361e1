#pragma once

#include "app/contentscreen.h"
#include "app/tform1.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <memory>

// Support of the windows' tests: a course folder of its own as the current
// directory, and the components of the main window found by name.
namespace windowtest {

// A monotonic clock that moves only when the test moves it.
class TestClock : public quiz::AttemptClock {
public:
    explicit TestClock(const std::chrono::milliseconds& now) : now_(now) {}
    std::chrono::milliseconds now() const override { return now_; }

private:
    const std::chrono::milliseconds& now_;
};

// A temporary course folder (a copy of the course pages, an empty users list
// and administrator settings "admin|secret|report.txt") made the current
// directory; the previous one comes back afterwards.
class CourseDir {
public:
    CourseDir();
    ~CourseDir();
    CourseDir(const CourseDir&) = delete;
    CourseDir& operator=(const CourseDir&) = delete;

    QString path() const { return dir_.path(); }
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;
    void remove(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Each case starts in a fresh course folder with no dialog shown, and ends
// with every queued answer used and no window left behind.
std::unique_ptr<CourseDir> startCase();
void endCase(std::unique_ptr<CourseDir>& course);

// A main window as the title page leaves it: shown, its show handler run.
std::unique_ptr<app::TForm1> shownMainWindow();

template <typename T> T* component(const app::TForm1& form, const QString& name) {
    return qobject_cast<T*>(form.FindComponent(name));
}
QWidget* widget(const app::TForm1& form, const QString& name);
// A panel's or control's own visible flag, whatever its parents show.
bool flag(const app::TForm1& form, const QString& name);
// A menu's or menu item's visible flag.
bool menuFlag(const app::TForm1& form, const QString& name);
// Chooses a menu item as the user would.
void choose(app::TForm1& form, const QString& itemName);
void click(app::TForm1& form, const QString& buttonName);
void type(app::TForm1& form, const QString& editName, const QString& text);
// Types the name and the password and presses "Әрі қарай>>".
void signIn(app::TForm1& form, const QString& name, const QString& password);
QString textOf(const app::TForm1& form, const QString& name);
// The panel that the user sees: the topmost one with its visible flag set.
QString frontPanel(const app::TForm1& form);
// Top-level windows that still exist: a finished test leaves none.
int windowsLeft();

// A registered user as the users file and the users list hold one: the
// password and "test1" ... "test12" (marks in order, 0 for the rest).
void addUser(const QString& name, const QString& password, const QList<int>& marks);
QString storedValue(const QString& section, const QString& key);

struct TestQuestion {
    QString text;
    int right = 1; // 1 to 5
};
// A test file "data/tests/<name>.ini" with these questions and this "vsego".
void writeTestFile(const QString& name, const QList<TestQuestion>& questions, int vsego);
// Double-clicks answer k (1 to 5) on the test screen.
void answer(app::TForm1& form, int k);
// Chooses a name from the progress screen's list with the keyboard.
void chooseUser(app::TForm1& form, const QString& name);
// Clicks the row of that name in the class register's table, in that column.
void chooseRegisterRow(app::TForm1& form, const QString& name, int column = 0);
// Whether a menu item can be chosen.
bool enabled(const app::TForm1& form, const QString& itemName);

// The permission bits of a file (0 where the system has none), and a umask
// set for a test's lifetime (nothing where the system has none): files that
// the program makes follow the umask.
int fileMode(const QString& file);
class ScopedUmask {
public:
    explicit ScopedUmask(int mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    int previous_ = 0;
};

// What the CSV files begin with: a UTF-8 byte-order mark.
inline const QByteArray kBom = "\xEF\xBB\xBF";

// A table as the user sees it, row by row, cells joined by "|".
QStringList shownRows(const QAbstractItemModel& model);

// Runs the main window's screen operation of that name ("ShowSignInScreen",
// ... "ShowRegisterScreen", "CloseSettingsScreen").
void runScreenOperation(app::TForm1& form, const QString& operation);

// The address of a course page under data/ of the current directory.
QUrl pageUrl(const QString& relative);
// Runs a script in the content screen's page and waits for its result.
QVariant runScript(app::ContentScreen& content, const QString& script);
// Waits until the content screen shows this page, loaded. The view may name
// an address it was asked for before the page is there, so the document
// itself is asked as well: scripts run next must find this page. The first
// page of a run waits for the browser engine to start.
bool showsPage(app::ContentScreen& content, const QUrl& url);

// The text of a PDF, as pdftotext lays it out.
QString pdfText(const QString& file);

} // namespace windowtest
