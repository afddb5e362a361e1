/*
 * Test helpers drive the main window the way a user would, inside a temporary course folder that
 * is made the current directory. CourseDir copies the course data into that folder, seeds an empty
 * users list and the administrator settings, turns unanswered dialogs into failures, and restores
 * the previous directory when it is destroyed. startCase and endCase bracket each case, and
 * endCase checks that every queued dialog answer was used and no top-level window remains.
 * Components are found by name through FindComponent, and a failed lookup stops the run with
 * qFatal instead of returning null. addUser and writeTestFile write through relative paths, so a
 * CourseDir must be alive while they run.
 */
#include "windowtest.h"

#include "accounts/scrambled.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace windowtest {

namespace {

// Mirrors every file under from into to, keeping its relative path: from "/c/data" and file
// "/c/data/a/b.html" give to + "/a/b.html". The parent folder is made first because QFile::copy
// creates no directories and does not overwrite an existing target.
void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

} // namespace

// previous_ is taken before the folder becomes current, so the destructor can return to it.
// Changing directory is the last step, so the relative paths that the tests use resolve inside
// dir_.
CourseDir::CourseDir() : previous_(QDir::currentPath()) {
    widgets::Dialogs::setFailWhenUnanswered(true);
    copyTree(QStringLiteral(COURSE_DIR "/data"), dir_.path() + QStringLiteral("/data"));
    write(QStringLiteral("users"), QByteArray());
    write(QStringLiteral("data/info/tumb.db"), "admin|secret|report.txt\r\n");
    QDir::setCurrent(dir_.path());
}

// Only the directory is restored here; dir_ is destroyed after this body, and by default
// QTemporaryDir then removes the folder.
CourseDir::~CourseDir() {
    QDir::setCurrent(previous_);
}

// The name is taken relative to the course folder whatever the current directory is. Parent
// folders are made and the file is truncated, and failing to open it is fatal.
void CourseDir::write(const QString& name, const QByteArray& bytes) const {
    const QString file = dir_.filePath(name);
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(file));
    f.write(bytes);
}

// A missing file reads as an empty array, the same as an empty file.
QByteArray CourseDir::read(const QString& name) const {
    QFile f(dir_.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool CourseDir::exists(const QString& name) const {
    return QFileInfo::exists(dir_.filePath(name));
}

void CourseDir::remove(const QString& name) const {
    QFile::remove(dir_.filePath(name));
}

std::unique_ptr<CourseDir> startCase() {
    widgets::Dialogs::clearShown();
    return std::make_unique<CourseDir>();
}

// The folder is released first, so the checks run with the previous directory restored.
// QTRY_COMPARE retries until no window is left or the timeout passes, which gives windows closed
// with deleteLater time to go.
void endCase(std::unique_ptr<CourseDir>& course) {
    course.reset();
    QCOMPARE(widgets::Dialogs::queuedAnswers(), 0);
    QTRY_COMPARE(windowsLeft(), 0);
}

// A window that is never exposed only logs a warning, and the form is still returned.
std::unique_ptr<app::TForm1> shownMainWindow() {
    auto form = std::make_unique<app::TForm1>();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qWarning("the main window was not exposed");
    return form;
}

// Fatal when the name is missing or does not name a QWidget, since qobject_cast then gives null.
QWidget* widget(const app::TForm1& form, const QString& name) {
    auto* w = component<QWidget>(form, name);
    if (w == nullptr)
        qFatal("no widget %s", qPrintable(name));
    return w;
}

// isHidden reports the widget's own flag, while isVisible would also depend on every ancestor
// being shown.
bool flag(const app::TForm1& form, const QString& name) {
    return !widget(form, name)->isHidden();
}

bool menuFlag(const app::TForm1& form, const QString& name) {
    QAction* element = form.menuElement(name);
    if (element == nullptr)
        qFatal("no menu element %s", qPrintable(name));
    return element->isVisible();
}

void choose(app::TForm1& form, const QString& itemName) {
    QAction* item = form.menuElement(itemName);
    if (item == nullptr)
        qFatal("no menu item %s", qPrintable(itemName));
    item->trigger();
}

void click(app::TForm1& form, const QString& buttonName) {
    QTest::mouseClick(widget(form, buttonName), Qt::LeftButton);
}

void signIn(app::TForm1& form, const QString& name, const QString& password) {
    type(form, "Edit2", name);
    type(form, "MaskEdit1", password);
    click(form, "SpeedButton3");
}

// The field is cleared first, so the text replaces what was there. Each character goes as a key
// event with key code 0 and the character as its text, so letters that have no Qt key code are
// inserted as well.
void type(app::TForm1& form, const QString& editName, const QString& text) {
    auto* edit = component<QLineEdit>(form, editName);
    if (edit == nullptr)
        qFatal("no edit %s", qPrintable(editName));
    edit->clear();
    // Key by key, Kazakh letters included.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
}

// Types are tried in this order, and QAbstractButton covers radio and push buttons alike. Any
// other type, or a missing name, is fatal.
QString textOf(const app::TForm1& form, const QString& name) {
    QObject* o = form.FindComponent(name);
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(o))
        return m->toPlainText();
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return b->text();
    if (auto* a = qobject_cast<QAction*>(o))
        return a->text();
    if (auto* menu = qobject_cast<QMenu*>(o))
        return menu->title();
    qFatal("no text component %s", qPrintable(name));
}

// Returns the first listed panel whose own flag is set: with Panel7 and Panel2 both set, this
// gives "Panel7". It gives an empty string when none is set.
QString frontPanel(const app::TForm1& form) {
    // The stack from the top down.
    for (const char* panel :
         {"Panel4", "Panel7", "Panel9", "Panel8", "Panel6", "Panel1", "Panel3", "Panel2"}) {
        if (flag(form, QString::fromLatin1(panel)))
            return QString::fromLatin1(panel);
    }
    return QString();
}

// Pending deferred deletes are delivered first, so windows already scheduled for deletion are not
// counted.
int windowsLeft() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return static_cast<int>(QApplication::topLevelWidgets().size());
}

// Marks fill test1 onward and the rest get 0, so marks {5, 4} give test1=5, test2=4 and test3 to
// test12=0. Marks beyond the twelfth are ignored. The section name is then appended to "users"
// with CRLF.
void addUser(const QString& name, const QString& password, const QList<int>& marks) {
    const platform::StoredText section = widgets::stored(name);
    accounts::WriteScrambled(section, "password", widgets::stored(password), "\\users.ini");
    for (int n = 1; n <= 12; ++n) {
        const int mark = n <= marks.size() ? marks[n - 1] : 0;
        accounts::WriteScrambled(section, "test" + std::to_string(n),
                                 widgets::stored(QString::number(mark)), "\\users.ini");
    }
    QFile list(QStringLiteral("users"));
    if (!list.open(QIODevice::Append))
        qFatal("cannot append to the users list");
    list.write(QByteArray::fromStdString(section.bytes()) + "\r\n");
}

QString storedValue(const QString& section, const QString& key) {
    return widgets::shown(
        accounts::ReadScrambled(widgets::stored(section), key.toStdString(), "\\users.ini"));
}

// Sections are numbered from 1, and each one holds five answers "A) ответ 1" to "E) ответ 5" plus
// the right answer in "ap". vsego is written as given, so it may differ from the number of
// sections.
void writeTestFile(const QString& name, const QList<TestQuestion>& questions, int vsego) {
    QDir().mkpath(QStringLiteral("data/tests"));
    const std::string file = "\\data\\tests\\" + name.toStdString() + ".ini";
    for (int i = 0; i < questions.size(); ++i) {
        const platform::StoredText section = widgets::stored(QString::number(i + 1));
        accounts::WriteScrambled(section, "q", widgets::stored(questions[i].text), file);
        for (int k = 1; k <= 5; ++k) {
            const QString text = QStringLiteral("%1) ответ %2").arg(QChar(u'A' + k - 1)).arg(k);
            accounts::WriteScrambled(section, "a" + std::to_string(k), widgets::stored(text), file);
        }
        accounts::WriteScrambled(section, "ap",
                                 widgets::stored(QString::number(questions[i].right)), file);
    }
    accounts::WriteScrambled(widgets::stored("inf"), "vsego",
                             widgets::stored(QString::number(vsego)), file);
}

// Fatal when the button is hidden. The double click lands at (8, 8) in the button's own
// coordinates.
void answer(app::TForm1& form, int k) {
    QWidget* button = widget(form, QStringLiteral("RadioButton%1").arg(k));
    if (!button->isVisible())
        qFatal("answer %d is not on screen", k);
    QTest::mouseDClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
}

// The index is moved one arrow key at a time, so each intermediate index is passed through as it
// would be from the keyboard. findText matches exactly and case-sensitively by default.
void chooseUser(app::TForm1& form, const QString& name) {
    auto* list = component<QComboBox>(form, QStringLiteral("ComboBox1"));
    const int index = list->findText(name);
    if (index < 0)
        qFatal("no user %s in the list", qPrintable(name));
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
}

// The first row whose first cell equals the name is taken. It is scrolled into view before its
// rectangle is read, so the click point lies in the viewport.
void chooseRegisterRow(app::TForm1& form, const QString& name, int column) {
    auto* view = component<QTableView>(form, QStringLiteral("RegisterGrid"));
    const QStringList rows = shownRows(*view->model());
    int row = 0;
    while (row < rows.size() && rows[row].section('|', 0, 0) != name)
        ++row;
    if (row == rows.size())
        qFatal("no row %s", qPrintable(name));
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(index).center());
}

bool enabled(const app::TForm1& form, const QString& itemName) {
    return form.menuElement(itemName)->isEnabled();
}

// Keeps the permission, setuid, setgid and sticky bits and drops the file type, so st_mode 0100644
// gives 0644.
int fileMode(const QString& file) {
#ifdef _WIN32
    Q_UNUSED(file);
    return 0;
#else
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        qFatal("no file %s", qPrintable(file));
    return static_cast<int>(st.st_mode & 07777);
#endif
}

#ifdef _WIN32
ScopedUmask::ScopedUmask(int) {}
ScopedUmask::~ScopedUmask() = default;
#else
// umask returns the mask it replaces; that mask is kept and put back by the destructor.
ScopedUmask::ScopedUmask(int mask)
    : previous_(static_cast<int>(::umask(static_cast<mode_t>(mask)))) {}
ScopedUmask::~ScopedUmask() {
    ::umask(static_cast<mode_t>(previous_));
}
#endif

// Reads the display role of the top-level rows only, so cells "Ali" and "5" give "Ali|5".
QStringList shownRows(const QAbstractItemModel& model) {
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells << model.index(r, c).data().toString();
        rows << cells.join('|');
    }
    return rows;
}

// An unknown operation name makes map::at throw std::out_of_range.
void runScreenOperation(app::TForm1& form, const QString& operation) {
    static const std::map<QString, void (app::TForm1::*)()> operations{
        {"ShowSignInScreen", &app::TForm1::ShowSignInScreen},
        {"ShowContentScreen", &app::TForm1::ShowContentScreen},
        {"ShowTestScreen", &app::TForm1::ShowTestScreen},
        {"ShowProgressScreen", &app::TForm1::ShowProgressScreen},
        {"ShowLogScreen", &app::TForm1::ShowLogScreen},
        {"ShowRegisterScreen", &app::TForm1::ShowRegisterScreen},
        {"ShowAnalysisScreen", &app::TForm1::ShowAnalysisScreen},
        {"ShowSettingsScreen", &app::TForm1::ShowSettingsScreen},
        {"CloseSettingsScreen", &app::TForm1::CloseSettingsScreen}};
    (form.*operations.at(operation))();
}

// Built from the current directory at the time of the call.
QUrl pageUrl(const QString& relative) {
    return QUrl::fromLocalFile(QDir::currentPath() + "/data/" + relative);
}

// Waits with qWaitFor's default timeout. When the script does not finish in time, a warning is
// logged and an invalid QVariant is returned.
QVariant runScript(app::ContentScreen& content, const QString& script) {
    QVariant result;
    bool done = false;
    content.browser()->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }))
        qWarning("the script did not finish: %s", qPrintable(script));
    return result;
}

// The view's address and loading state are checked before the document is asked, so no script runs
// while another page is still loading. The check is retried for up to 30 seconds.
bool showsPage(app::ContentScreen& content, const QUrl& url) {
    const auto loaded = [&] {
        if (content.browser()->url() != url || content.browser()->page()->isLoading())
            return false;
        const QString href =
            runScript(content, "document.readyState === 'complete' ? location.href : ''")
                .toString();
        return QUrl(href) == url;
    };
    return QTest::qWaitFor(loaded, 30000);
}

// Runs pdftotext from the PATH and reads the text from standard output ("-"). Failing to finish
// within 60 seconds, or a nonzero exit code, is fatal.
QString pdfText(const QString& file) {
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("pdftotext failed on %s", qPrintable(file));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace windowtest
