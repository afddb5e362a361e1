// What students and teachers see of the shell: the faces of the title page
// and the sign-in screen, lectures that stay closed until their test is
// passed, the builder's file named as typed, the author window brought back.
#include "app/contentscreen.h"
#include "app/coursebook.h"
#include "app/lecturelock.h"
#include "app/tform1.h"
#include "app/tform3.h"
#include "app/tform5.h"
#include "testing/tform2.h"
#include "widgets/dialogs.h"
#include "widgets/fonts.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace windowtest;
using widgets::Dialogs;

namespace {

// Wraps widgets::fromUtf8 so the application's UTF-8 message constants can be compared with widget
// text as a QString.
QString text(std::string_view utf8) {
    return widgets::fromUtf8(utf8);
}

// Where and why a text fails its box, or nothing.
QString misfit(const QWidget& box, const QFont& font, const QString& content, QSize needed) {
    // Glyph coverage is checked before size: each visible character must pass both
    // QFontMetrics::inFont and QRawFont::supportsCharacter for the face the font resolves to, so a
    // letter Qt would borrow from a fallback face is reported even when the size fits. The first
    // missing character ends the check.
    const QRawFont raw = QRawFont::fromFont(font);
    const QFontMetrics metrics(font);
    for (const QChar c : content) {
        // Whitespace, including the newlines of multi-line labels, is skipped, so only visible
        // letters need glyphs.
        if (c.isSpace())
            continue;
        if (!metrics.inFont(c) || !raw.supportsCharacter(c))
            return QStringLiteral("%1 (%2) lacks \"%3\"").arg(raw.familyName(), raw.styleName(), c);
    }
    // The needed size comes from the caller: text metrics for labels, the size hint for buttons.
    // Either dimension being too large is a fault, e.g. 316 x 24 in a 315 x 24 box fails, while
    // 315 x 24 passes.
    if (needed.width() > box.width() || needed.height() > box.height())
        return QStringLiteral("needs %1 x %2 in %3 x %4 (%5)")
            .arg(needed.width())
            .arg(needed.height())
            .arg(box.width())
            .arg(box.height())
            .arg(raw.familyName());
    // An empty result means the text fits; callers test isEmpty and print any other result as the
    // failure message.
    return QString();
}

} // namespace

// Each test function, and each row of a data-driven one, runs between init and cleanup, so it gets
// a fresh course directory from startCase that endCase then disposes of.
class ShellWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }

    void titlePageLinesFitInTheirFaces_data();
    void titlePageLinesFitInTheirFaces();
    void signInScreenFitsInItsFaces_data();
    void signInScreenFitsInItsFaces();
    void lockedLectureStaysClosed_data();
    void lockedLectureStaysClosed();
    void lectureOpensByItsMenuOnceUnlocked();
    void otherPagesOpenFromLinks();
    void builderNamesTheFileAsTyped_data();
    void builderNamesTheFileAsTyped();
    void authorWindowComesBackFromMinimised();
    void fileDialogSpeaksRussian();

private:
    // The course directory of the running case, replaced in init and handed to endCase in cleanup;
    // tests put fixture files into it with write.
    std::unique_ptr<CourseDir> course_;
};

// --- Faces ---

void ShellWindowTest::titlePageLinesFitInTheirFaces_data() {
    // Each row gives the label's object name, the geometry it must be laid out at, and the pixel
    // size of its bold font.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QRect>("layout");
    QTest::addColumn<int>("pixels");
    QTest::newRow("Label1") << "Label1" << QRect(32, 8, 594, 24) << 21;
    QTest::newRow("Label2") << "Label2" << QRect(152, 40, 315, 24) << 21;
    QTest::newRow("Label4") << "Label4" << QRect(168, 216, 378, 73) << 64;
    QTest::newRow("Label3") << "Label3" << QRect(136, 312, 445, 36) << 32;
    QTest::newRow("Label7") << "Label7" << QRect(72, 368, 540, 24) << 21;
    QTest::newRow("Label6") << "Label6" << QRect(368, 424, 302, 48) << 21;
    QTest::newRow("Label5") << "Label5" << QRect(256, 624, 109, 19) << 16;
}

// Every letter comes from the face itself, and the text fits where the
// layout put it: a box at most a pixel or so larger than drawn, never a line
// taller than the font (a letter from another face made the lines of this
// page 9 and 13 pixels too tall).
void ShellWindowTest::titlePageLinesFitInTheirFaces() {
    QFETCH(QString, label);
    QFETCH(QRect, layout);
    QFETCH(int, pixels);
    // The page is created as a child of a plain widget, so both are destroyed when the test
    // function returns.
    QWidget mainWindow;
    app::TForm3 page(&mainWindow);
    // The page's timer is stopped before any check, so nothing it triggers runs while the page is
    // being measured.
    page.timer()->stop();
    // The page is rendered once, so it is polished and painted before its fonts and geometry are
    // read; a null pixmap fails early.
    QVERIFY(!page.grab().isNull());
    auto* l = page.findChild<QLabel*>(label);
    QVERIFY(l != nullptr);
    QCOMPARE(l->font().family(), QString("Times New Roman"));
    QCOMPARE(l->font().pixelSize(), pixels);
    QVERIFY(l->font().bold());
    const QFontMetrics metrics(l->font());
    // Flag 0 means no wrapping, so for multi-line text the size is the widest line by the height
    // of all the lines.
    const QSize needed = metrics.size(0, l->text());
    const QString fault = misfit(*l, l->font(), l->text(), needed);
    QVERIFY2(fault.isEmpty(), qPrintable(l->text() + ": " + fault));
    const int lines = static_cast<int>(l->text().count('\n')) + 1;
    QCOMPARE(l->pos(), layout.topLeft());
    // Width may exceed the layout by 1% plus one pixel, e.g. 594 allows 594 + 5 + 1 = 600. Height
    // may grow only by leading + 1 per extra line, so a one-line label such as Label1 must stay
    // within its 24 pixels.
    QVERIFY2(l->width() <= layout.width() + layout.width() / 100 + 1 &&
                 l->height() <= layout.height() + (lines - 1) * (metrics.leading() + 1),
             qPrintable(QStringLiteral("%1 x %2 for %3 x %4")
                            .arg(l->width())
                            .arg(l->height())
                            .arg(layout.width())
                            .arg(layout.height())));
    QVERIFY(page.rect().contains(l->geometry()));
}

void ShellWindowTest::signInScreenFitsInItsFaces_data() {
    QTest::addColumn<QString>("control");
    for (const char* name :
         {"Label37", "Label1", "Label2", "Label38", "SpeedButton3", "SpeedButton1", "SpeedButton2"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void ShellWindowTest::signInScreenFitsInItsFaces() {
    QFETCH(QString, control);
    auto form = shownMainWindow();
    QWidget* panel = widget(*form, "Panel4");
    // Rendering the panel first settles its layout, so the geometries compared below are final.
    QVERIFY(!panel->grab().isNull());
    auto* w = panel->findChild<QWidget*>(control);
    QVERIFY(w != nullptr);
    QString content;
    QSize needed;
    // A label is measured by the metrics of its text. Any other control must be a QToolButton, and
    // it is measured by its size hint, which also counts the padding the style adds around the
    // text.
    if (auto* l = qobject_cast<QLabel*>(w)) {
        content = l->text();
        needed = QFontMetrics(l->font()).size(0, content);
    } else {
        auto* b = qobject_cast<QToolButton*>(w);
        // A control that is neither a label nor a tool button fails the test here.
        QVERIFY(b != nullptr);
        content = b->text();
        needed = b->sizeHint();
    }
    const QString fault = misfit(*w, w->font(), content, needed);
    QVERIFY2(fault.isEmpty(), qPrintable(content + ": " + fault));
    // A label sized to its text stays clear of the edits and buttons.
    for (auto* other : panel->findChildren<QWidget*>()) {
        // Only the panel's direct, visible, non-label children are compared, and the control is
        // never compared with itself. Labels may therefore touch other labels, and widgets nested
        // inside child containers are ignored.
        if (other != w && other->isVisibleTo(panel) && !qobject_cast<QLabel*>(other) &&
            other->parentWidget() == panel)
            QVERIFY2(!w->geometry().intersects(other->geometry()),
                     qPrintable(control + " overlaps " + other->objectName()));
    }
}

// --- Lectures ---

void ShellWindowTest::lockedLectureStaysClosed_data() {
    // Each row gives whether to sign in first, the JavaScript run in the help page, and the lock
    // message expected.
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("why");
    const QString afterTest = text(app::kLectureAfterTestMessage);
    const QString afterSignIn = text(app::kLectureAfterSignInMessage);
    // %1 takes a file name. The selector matches only a link whose href is exactly ../info/<name>,
    // so the script throws if the help page has no such link.
    const QString link = "document.querySelector('a[href=\"../info/%1\"]').click()";
    // Signed-in rows expect the after-test message and guest rows the after-sign-in message. The
    // student rows try a link click, a direct address and an iframe.
    QTest::newRow("student, lecture 5 by its link") << true << link.arg("lig-5.html") << afterTest;
    QTest::newRow("student, lecture 7 by its link") << true << link.arg("7.htm") << afterTest;
    QTest::newRow("student, lecture 2 by its address")
        << true << "location.href = '../info/lig-2.html'" << afterTest;
    // This row loads the lecture into a child frame instead of navigating the page, which is why
    // the frames are inspected further down.
    QTest::newRow("student, lecture 3 in a frame")
        << true
        << "var f = document.createElement('iframe'); f.src = '../info/lig-3.html';"
           "document.body.appendChild(f)"
        << afterTest;
    QTest::newRow("guest, lecture 1 by its link") << false << link.arg("lig-1.html") << afterSignIn;
    QTest::newRow("guest, final questions by their link")
        << false << link.arg("vopr.htm") << afterSignIn;
}

void ShellWindowTest::lockedLectureStaysClosed() {
    QFETCH(bool, signedIn);
    QFETCH(QString, script);
    QFETCH(QString, why);
    addUser("Жанар", "1", {1});
    auto form = shownMainWindow();
    if (signedIn)
        signIn(*form, "Жанар", "1");
    choose(*form, "N27");
    auto* content = component<app::ContentScreen>(*form, "Panel1");
    const QUrl help = pageUrl("help/sod.htm");
    QVERIFY(showsPage(*content, help));
    auto* notice = content->findChild<QLabel*>("LockNotice");
    QVERIFY(notice != nullptr);
    QVERIFY(notice->isHidden());

    // The spy is attached before the script runs, so any URL change it causes is recorded, even
    // one that is later reverted.
    QSignalSpy urlChanged(content->browser(), &QWebEngineView::urlChanged);
    runScript(*content, script);
    // Navigation started from a script is asynchronous, so the test polls until the notice appears
    // or the timeout expires.
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->text(), why);
    QVERIFY(notice->geometry().bottom() <= content->rect().bottom());
    // Its own room under the page: nothing of the page lies beneath it.
    QTRY_VERIFY(content->browser()->geometry().bottom() < notice->geometry().top());
    // The notice sits directly under the browser, with no gap and no overlap: the browser's bottom
    // + 1 equals the notice's top.
    QCOMPARE(content->browser()->geometry().bottom() + 1, notice->geometry().top());
    // The whole message must fit on one line within the notice's contents width.
    QVERIFY(QFontMetrics(notice->font()).horizontalAdvance(why) <= notice->contentsRect().width());
    // The help page stays, and no lecture text came in by any way.
    QCOMPARE(content->browser()->url(), help);
    QVERIFY(urlChanged.isEmpty());
    // Finding more than ten links confirms that the help document itself is still loaded, not a
    // blank page under the same URL.
    QCOMPARE(runScript(*content, "document.querySelectorAll('a').length > 10").toBool(), true);
    // A frame whose document cannot be reached throws and counts as empty; the expression is true
    // if any frame shows text.
    const QString framed = "Array.from(document.querySelectorAll('iframe')).some(function(f) {"
                           " try { return f.contentDocument && f.contentDocument.body &&"
                           " f.contentDocument.body.innerText.length > 0; }"
                           " catch (e) { return false; } })";
    QCOMPARE(runScript(*content, framed).toBool(), false);
    // Reading the page's text from a script is refused as well.
    const QString read = "(function() { try { var x = new XMLHttpRequest();"
                         " x.open('GET', '../info/lig-5.html', false); x.send();"
                         " return x.responseText.length; } catch (e) { return -1; } })()";
    // A synchronous request returns -1 when it throws and 0 when the body is empty; both count as
    // refused.
    QVERIFY(runScript(*content, read).toInt() <= 0);
    // An Ok is queued for the next dialog, which closing the main window is expected to show.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

void ShellWindowTest::lectureOpensByItsMenuOnceUnlocked() {
    addUser("Жанар", "1", {1});
    writeTestFile("test1", {{"Сұрақ", 2}}, 1);
    auto form = shownMainWindow();
    signIn(*form, "Жанар", "1");
    // The menu entry for lecture 2 stays disabled until test 1 is passed.
    QVERIFY(!enabled(*form, "N2"));
    auto* content = component<app::ContentScreen>(*form, "Panel1");
    auto* notice = content->findChild<QLabel*>("LockNotice");
    // Closed while test 1 is not passed, whoever asks.
    choose(*form, "n1");
    QVERIFY(showsPage(*content, pageUrl("info/lig-1.html")));
    // The lecture is requested through the component's own Navigate with a backslash path, not
    // from a script, and it is still refused.
    content->Navigate(QDir::currentPath() + "\\data\\info\\lig-2.html");
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(content->browser()->url(), pageUrl("info/lig-1.html"));

    choose(*form, "test1");
    answer(*form, 2);
    // Answering option 2 gives mark 5, and after that the lecture 2 entry is enabled.
    QCOMPARE(form->session().Mark, 5);
    QVERIFY(enabled(*form, "N2"));
    click(*form, "SpeedButton4");
    choose(*form, "N2");
    QVERIFY(showsPage(*content, pageUrl("info/lig-2.html")));
    QVERIFY(notice->isHidden());
    // Its link opens it too now; lecture 3 stays closed.
    choose(*form, "N27");
    QVERIFY(showsPage(*content, pageUrl("help/sod.htm")));
    runScript(*content, "document.querySelector('a[href=\"../info/lig-2.html\"]').click()");
    QVERIFY(showsPage(*content, pageUrl("info/lig-2.html")));
    // The relative address resolves against info/lig-2.html to info/lig-3.html, which is still
    // locked.
    runScript(*content, "location.href = 'lig-3.html'");
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(content->browser()->url(), pageUrl("info/lig-2.html"));
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

void ShellWindowTest::otherPagesOpenFromLinks() {
    auto form = shownMainWindow();
    choose(*form, "N27");
    auto* content = component<app::ContentScreen>(*form, "Panel1");
    QVERIFY(showsPage(*content, pageUrl("help/sod.htm")));
    runScript(*content, "document.querySelector('a[href=\"../labs/3.htm\"]').click()");
    QVERIFY(showsPage(*content, pageUrl("labs/3.htm")));
    // Pages outside the lectures open without any notice, even for a guest.
    QVERIFY(content->findChild<QLabel*>("LockNotice")->isHidden());
    // The administrator reads every lecture.
    signIn(*form, "admin", "secret");
    // The help page is chosen again after signing in, and a locked lecture is then opened from it.
    choose(*form, "N27");
    QVERIFY(showsPage(*content, pageUrl("help/sod.htm")));
    runScript(*content, "location.href = '../info/lig-6.html'");
    QVERIFY(showsPage(*content, pageUrl("info/lig-6.html")));
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

// --- The builder's file ---

void ShellWindowTest::builderNamesTheFileAsTyped_data() {
    // Each row gives the name typed into the builder (empty means the field is left untouched) and
    // the file name expected.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");
    QTest::newRow("Тест 3") << "Тест 3"
                            << "Тест 3.ini";
    QTest::newRow("Kazakh letters") << "Сынақ ӘҒҚ әғқ"
                                    << "Сынақ ӘҒҚ әғқ.ini";
    // With nothing typed, the prompt text itself becomes the file name.
    QTest::newRow("name left as prompted")
        << QString() << "Введите название теста (Test1-Test10).ini";
}

void ShellWindowTest::builderNamesTheFileAsTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, file);
    app::Coursebook windows;
    auto& form = *windows.mainWindow();
    form.show();
    signIn(form, "admin", "secret");
    // The source is stored through widgets::stored with CRLF line endings and holds one question
    // with five lettered options.
    course_->write("sources/t.txt", widgets::stored("Сұрақ\r\nA) a*\r\nB) b\r\nC) c\r\nD) d\r\n"
                                                    "E) e\r\n")
                                        .bytes()
                                        .c_str());
    const QString sources = QDir::currentPath() + "/sources";
    auto* builder = windows.builderWindow();
    // Queued with a zero-delay timer, these steps run only when events are next processed, which
    // here happens during the choose call below.
    QTimer::singleShot(0, builder, [&] {
        // The file dialog opened by clicking Edit10 is answered with the source file's path.
        Dialogs::setNextFileName(sources + "/t.txt");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        if (!typed.isEmpty())
            builder->findChild<QLineEdit*>("Edit9")->setText(typed);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        builder->findChild<QPushButton*>("Button2")->click();
    });
    choose(form, "nred");
    // The message names the file written, in full.
    QCOMPARE(Dialogs::last().text, "Создание тестов успешно завершено.\n" +
                                       QDir::toNativeSeparators(sources + "/" + file));
    // Found by its name beside the source, read and removed by another program.
    QVERIFY2(QDir(sources).entryList(QDir::Files).contains(file),
             qPrintable(QDir(sources).entryList(QDir::Files).join(" | ")));
    QFile built(sources + "/" + file);
    QVERIFY(built.open(QIODevice::ReadOnly));
    QVERIFY(built.readAll().contains("[1]"));
    built.close();
    QVERIFY(QFile::remove(sources + "/" + file));
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form.close();
}

// --- Author window ---

void ShellWindowTest::authorWindowComesBackFromMinimised() {
    app::Coursebook windows;
    auto& form = *windows.mainWindow();
    form.show();
    QWidget* author = windows.authorWindow();
    choose(form, "N15");
    QVERIFY(author->isVisible());
    author->showMinimized();
    QTRY_VERIFY(author->isMinimized());
    // Choosing the same entry again must restore the minimised window, not only keep it visible.
    choose(form, "N15");
    QTRY_VERIFY(!author->isMinimized());
    QVERIFY(author->isVisible());
    QCOMPARE(author->pos(), QPoint(289, 245));
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form.close();
}

// The register's export opens the save dialog as a user meets it: the files
// it lists have their sizes, kinds and dates in Russian.
void ShellWindowTest::fileDialogSpeaksRussian() {
    // The file gets 138 bytes, so the size column must show an exact byte count.
    course_->write("vedomost.csv", QByteArray(138, 'x'));
    auto form = shownMainWindow();
    signIn(*form, "admin", "secret");
    choose(*form, "N32");
    // Turned off so the real save dialog may open without a queued answer; it is turned back on
    // once the export returns.
    Dialogs::setFailWhenUnanswered(false);
    QStringList seen;
    QLocale::Language language = QLocale::AnyLanguage;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        // The test polls until the dialog is the active modal widget; the assignment inside the
        // condition keeps the pointer.
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
        language = dialog->locale().language();
        // proxyModel is null unless a proxy model was installed, so the check below also requires
        // one.
        const QAbstractItemModel* files = dialog->proxyModel();
        const auto* view = dialog->findChild<QAbstractItemView*>("treeView");
        QVERIFY(files != nullptr && view != nullptr);
        // Finds the row whose first column equals name under the view's root and joins its first
        // four columns with '|', e.g. name|size|kind|date. It returns empty while the row is not
        // listed.
        const auto row = [&](const QString& name) {
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < files->rowCount(root); ++r) {
                if (files->index(r, 0, root).data().toString() != name)
                    continue;
                QStringList cells;
                for (int c = 0; c < 4; ++c)
                    cells << files->index(r, c, root).data().toString();
                return cells.join('|');
            }
            return QString();
        };
        // The directory is listed asynchronously, so the test polls until both entries appear.
        QTRY_VERIFY(!row("data").isEmpty() && !row("vedomost.csv").isEmpty());
        seen << row("data") << row("vedomost.csv");
        // Rejecting the dialog closes it, so the export click below returns and the checks can
        // run.
        dialog->reject();
    });
    click(*form, "ExportButton");
    Dialogs::setFailWhenUnanswered(true);
    QCOMPARE(language, QLocale::Russian);
    QCOMPARE(seen.size(), 2);
    // The date pattern is a two-digit day and month with dots, a year 20xx, then hours and
    // minutes.
    const QString date = R"(\d\d\.\d\d\.20\d\d \d\d:\d\d)";
    // A folder has an empty size cell.
    QVERIFY2(QRegularExpression(R"(^data\|\|Папка\|)" + date + "$").match(seen[0]).hasMatch(),
             qPrintable(seen[0]));
    QVERIFY2(QRegularExpression(R"(^vedomost\.csv\|138 байт\|Файл CSV\|)" + date + "$")
                 .match(seen[1])
                 .hasMatch(),
             qPrintable(seen[1]));
    // The helpers are checked directly: 1536 bytes is 1.5 KiB and 3 * 1024 * 1024 is 3 MiB, each
    // written with one decimal and a comma.
    QCOMPARE(widgets::FileSizeText(1536), QString("1,5 КБ"));
    QCOMPARE(widgets::FileSizeText(3 * 1024 * 1024), QString("3,0 МБ"));
    QCOMPARE(widgets::FileKindText(false, "txt"), QString("Файл TXT"));
    // An empty extension gives the bare word with no kind after it.
    QCOMPARE(widgets::FileKindText(false, ""), QString("Файл"));
}

// The faces are chosen before the application object exists, as the
// program does.
int main(int argc, char** argv) {
    // The environment is prepared before QApplication is constructed.
    app::prepareEnvironment();
    QApplication application(argc, argv);
    // The logical DPI is pinned at 96, so the pixel sizes and geometries compared above do not
    // depend on the screen.
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    ShellWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "shell_window_test.moc"
