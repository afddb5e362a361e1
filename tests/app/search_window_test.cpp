// The search and the print as a student uses them: Ctrl+F, words typed, a
// page found and opened with the words highlighted, a lecture not yet open
// listed but kept closed; Ctrl+P, the page shown saved as a PDF file with its
// figures.
#include "app/contentscreen.h"
#include "app/coursebook.h"
#include "app/lecturelock.h"
#include "app/pageprinter.h"
#include "app/searchdialog.h"
#include "app/tform1.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace windowtest;
using widgets::Dialogs;

namespace {

QString text(std::string_view utf8) {
    return widgets::fromUtf8(utf8);
}

// Ctrl+F where the keyboard is: on the page in the browser.
app::SearchDialog* pressCtrlF(app::TForm1& form) {
    auto* content = component<app::ContentScreen>(form, "Panel1");
    // The offscreen platform does not give the window back its activation
    // when a dialog closes; a window system does.
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return nullptr;
    QWidget* target = content->browser()->focusProxy() != nullptr
                          ? content->browser()->focusProxy()
                          : static_cast<QWidget*>(content->browser());
    QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
    auto* dialog = form.findChild<app::SearchDialog*>("SearchDialog");
    if (dialog == nullptr || !QTest::qWaitFor([&] { return dialog->isVisible(); }))
        return nullptr;
    return dialog;
}

void typeWords(app::SearchDialog& dialog, const QString& words) {
    dialog.edit()->clear();
    QTest::keyClicks(dialog.edit(), words);
}

// The row of a page among the results, or -1.
int rowOf(const app::SearchDialog& dialog, const QString& path) {
    for (int i = 0; i < dialog.hits().size(); ++i) {
        if (dialog.hits()[i].path == path)
            return i;
    }
    return -1;
}

} // namespace

class SearchWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }

    void foundPageOpensWithItsWordsHighlighted();
    void closedLectureIsListedNotOpened_data();
    void closedLectureIsListedNotOpened();
    void searchAndPrintKeepOutOfARunningTest();
    void ctrlFWorksAsSoonAsATestIsLeft_data();
    void ctrlFWorksAsSoonAsATestIsLeft();
    void pageShownPrintsToPdfWithItsFigures();
    void cancelledPrintWritesNothing();
    void pdfThatCannotBeWrittenIsReported();
    void pagePrintedToPdfFollowsTheUmask();

private:
    std::unique_ptr<CourseDir> course_;
};

// A student who has passed tests 1 to 4 looks for two words typed in another
// case than the lecture writes them, and opens lecture 5 from the results.
void SearchWindowTest::foundPageOpensWithItsWordsHighlighted() {
    addUser("Жанар", "1", {5, 4, 3, 3});
    auto form = shownMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    signIn(*form, "Жанар", "1");
    auto* content = component<app::ContentScreen>(*form, "Panel1");
    QVERIFY(showsPage(*content, pageUrl("help/sod.htm")));

    auto* dialog = pressCtrlF(*form);
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->windowTitle(), QString("Іздеу / Поиск"));
    QTRY_VERIFY(dialog->edit()->hasFocus());
    typeWords(*dialog, "LOFT boolean");
    const int row = rowOf(*dialog, "\\data\\info\\lig-5.html");
    QVERIFY2(row >= 0, qPrintable(QString::number(dialog->hits().size())));
    // Every result holds both words; each is listed with its title and text.
    QCOMPARE(dialog->results()->count(), dialog->hits().size());
    for (int i = 0; i < dialog->hits().size(); ++i) {
        const auto& hit = dialog->hits()[i];
        QVERIFY(!hit.title.isEmpty());
        QVERIFY2(dialog->results()->item(i)->text().startsWith(hit.title + "\n"),
                 qPrintable(hit.path));
        if (hit.refusal.isEmpty())
            QVERIFY2(hit.excerpt.contains("loft", Qt::CaseInsensitive) ||
                         hit.excerpt.contains("boolean", Qt::CaseInsensitive),
                     qPrintable(hit.excerpt));
    }
    QCOMPARE(dialog->hits()[row].refusal, QString());
    QCOMPARE(dialog->hits()[row].title,
             QString("5. Сплайндық және полигональды модельдеу негіздері"));

    QSignalSpy found(content->browser()->page(), &QWebEnginePage::findTextFinished);
    dialog->results()->setCurrentRow(row);
    QTest::keyClick(dialog->edit(), Qt::Key_Return);
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(frontPanel(*form), QString("Panel1"));
    QVERIFY(showsPage(*content, pageUrl("info/lig-5.html")));
    QVERIFY(content->findChild<QLabel*>("LockNotice")->isHidden());
    // The words are found on the page and the first match is marked.
    QTRY_VERIFY_WITH_TIMEOUT(!found.isEmpty(), 10000);
    const auto result = found.last().at(0).value<QWebEngineFindTextResult>();
    QVERIFY2(result.numberOfMatches() >= 1, qPrintable(dialog->hits()[row].term));
    QCOMPARE(result.activeMatch(), 1);
    QVERIFY(dialog->hits()[row].term.contains("loft", Qt::CaseInsensitive) ||
            dialog->hits()[row].term.contains("boolean", Qt::CaseInsensitive));

    // Opened again, the dialog still holds the words and their results.
    QVERIFY(pressCtrlF(*form) == dialog);
    QCOMPARE(dialog->edit()->text(), QString("LOFT boolean"));
    QCOMPARE(rowOf(*dialog, "\\data\\info\\lig-5.html"), row);
    dialog->reject();
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

void SearchWindowTest::closedLectureIsListedNotOpened_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("why");
    QTest::newRow("guest") << false << text(app::kLectureAfterSignInMessage);
    QTest::newRow("student before test 4") << true << text(app::kLectureAfterTestMessage);
}

void SearchWindowTest::closedLectureIsListedNotOpened() {
    QFETCH(bool, signedIn);
    QFETCH(QString, why);
    addUser("Жанар", "1", {5, 4});
    auto form = shownMainWindow();
    if (signedIn)
        signIn(*form, "Жанар", "1");
    choose(*form, "N27");
    auto* content = component<app::ContentScreen>(*form, "Panel1");
    QVERIFY(showsPage(*content, pageUrl("help/sod.htm")));
    choose(*form, "Npoisk");
    auto* dialog = form->findChild<app::SearchDialog*>("SearchDialog");
    QVERIFY(dialog != nullptr);
    QTRY_VERIFY(dialog->isVisible());
    typeWords(*dialog, "Loft");
    const int row = rowOf(*dialog, "\\data\\info\\lig-5.html");
    QVERIFY(row >= 0);
    // Listed with the reason in place of its text.
    QCOMPARE(dialog->hits()[row].refusal, why);
    QCOMPARE(dialog->results()->item(row)->text(), dialog->hits()[row].title + "\n" + why);
    // A page of another menu opens to everyone.
    const int other = rowOf(*dialog, "\\data\\labs\\5.htm");
    QVERIFY(other >= 0);
    QCOMPARE(dialog->hits()[other].refusal, QString());

    // The pages that open come first, the first of them marked.
    QVERIFY(dialog->hits().first().refusal.isEmpty());
    QVERIFY(other < row);
    QCOMPARE(dialog->results()->currentRow(), 0);

    QSignalSpy urlChanged(content->browser(), &QWebEngineView::urlChanged);
    dialog->results()->setCurrentRow(row);
    QVERIFY(!dialog->findChild<QWidget*>("SearchOpen")->isEnabled());
    // Enter or a double-click on it says why it stays closed.
    Dialogs::clearShown();
    Dialogs::setNextAnswer(QMessageBox::Ok);
    QTest::keyClick(dialog->edit(), Qt::Key_Return);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    emit dialog->results()->itemActivated(dialog->results()->item(row));
    QCOMPARE(Dialogs::shown().size(), 2);
    QCOMPARE(Dialogs::last().text, why);
    // Not opened: the dialog stays with the reason, the help page stays.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel*>("SearchStatus")->text(), why);
    QCOMPARE(content->browser()->url(), pageUrl("help/sod.htm"));
    QVERIFY(urlChanged.isEmpty());
    QCOMPARE(content->lastAddress(), QDir::currentPath() + "\\data\\help\\sod.htm");

    dialog->results()->setCurrentRow(other);
    QVERIFY(dialog->findChild<QWidget*>("SearchOpen")->isEnabled());
    QTest::mouseClick(dialog->findChild<QWidget*>("SearchOpen"), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isVisible());
    QVERIFY(showsPage(*content, pageUrl("labs/5.htm")));
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

// During a test the lectures are out of reach; the search would show them.
void SearchWindowTest::searchAndPrintKeepOutOfARunningTest() {
    addUser("Жанар", "1", {});
    writeTestFile("test1", {{"Сұрақ", 2}, {"Сұрақ 2", 1}}, 2);
    auto form = shownMainWindow();
    signIn(*form, "Жанар", "1");
    choose(*form, "test1");
    QCOMPARE(frontPanel(*form), QString("Panel3"));
    for (const char* item : {"Npoisk", "Npechat"}) {
        Dialogs::setNextAnswer(QMessageBox::Ok);
        choose(*form, item);
        QCOMPARE(Dialogs::last().text, text(app::kNotDuringTestMessage));
        QCOMPARE(Dialogs::last().icon, QMessageBox::Information);
        QCOMPARE(frontPanel(*form), QString("Panel3"));
    }
    QVERIFY(form->findChild<app::SearchDialog*>("SearchDialog") == nullptr);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

void SearchWindowTest::ctrlFWorksAsSoonAsATestIsLeft_data() {
    QTest::addColumn<bool>("finished");
    QTest::newRow("left for a lecture") << false;
    QTest::newRow("finished, back from the progress screen") << true;
}

// The keyboard stays with the window once a test is over: Ctrl+F, pressed
// where the keyboard is, opens the search without a click on the page first.
void SearchWindowTest::ctrlFWorksAsSoonAsATestIsLeft() {
    QFETCH(bool, finished);
    addUser("Жанар", "1", {1});
    writeTestFile("test1", {{"Сұрақ", 2}}, 1);
    auto form = shownMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    signIn(*form, "Жанар", "1");
    choose(*form, "test1");
    QCOMPARE(frontPanel(*form), QString("Panel3"));
    if (finished) {
        answer(*form, 2);
        QCOMPARE(frontPanel(*form), QString("Panel2"));
        click(*form, "SpeedButton4");
    } else {
        Dialogs::setNextAnswer(QMessageBox::Yes);
        choose(*form, "n1");
    }
    QCOMPARE(frontPanel(*form), QString("Panel1"));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QWidget* keyboard = QApplication::focusWidget();
    QVERIFY2(keyboard != nullptr && keyboard->isVisible(),
             keyboard == nullptr ? "nothing has the focus" : qPrintable(keyboard->objectName()));
    QVERIFY2(keyboard == form.get() || form->isAncestorOf(keyboard),
             qPrintable(keyboard->objectName()));
    QTest::keyClick(keyboard, Qt::Key_F, Qt::ControlModifier);
    auto* dialog = form->findChild<app::SearchDialog*>("SearchDialog");
    QVERIFY(dialog != nullptr);
    QTRY_VERIFY(dialog->isVisible());
    dialog->close();
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

// Lecture 1 saved as PDF through Ctrl+P: its text and the words drawn in its
// figures are in the file.
void SearchWindowTest::pageShownPrintsToPdfWithItsFigures() {
    auto form = shownMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    signIn(*form, "admin", "secret");
    choose(*form, "n1");
    auto* content = component<app::ContentScreen>(*form, "Panel1");
    QVERIFY(showsPage(*content, pageUrl("info/lig-1.html")));
    // The figures have come in before the page is printed.
    QTRY_VERIFY(runScript(*content, "Array.from(document.images).every(function(i) {"
                                    " return i.complete && i.naturalWidth > 0; })")
                    .toBool());

    QTemporaryDir out;
    const QString pdf = out.filePath("дәріс-1.pdf");
    Dialogs::setNextPrintFile(pdf);
    QTest::keyClick(content->browser()->focusProxy() != nullptr ? content->browser()->focusProxy()
                                                                : content->browser(),
                    Qt::Key_P, Qt::ControlModifier);
    auto* printer = form->findChild<app::PagePrinter*>("PagePrinter");
    QVERIFY(printer != nullptr);
    QSignalSpy finished(printer, &app::PagePrinter::finished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.size() > 1000);
    QVERIFY(file.read(5) == "%PDF-");
    file.close();

    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed: the PDF's text is not read");
    QProcess reader;
    reader.start(pdftotext, {"-enc", "UTF-8", pdf, "-"});
    QVERIFY(reader.waitForFinished(30000));
    const QString printed = QString::fromUtf8(reader.readAllStandardOutput());
    QVERIFY2(printed.contains("Үшөлшемді графиканың негізгі технологиялары"), qPrintable(printed));
    // Words of the figures' drawings, in Kazakh (the mesh: vertex, edge,
    // polygon), on the page of their figure's caption.
    QVERIFY2(printed.contains("1 төбе") && printed.contains("2 қыр"), qPrintable(printed));
    QVERIFY(printed.contains("1-сурет"));
    for (const QString& page : printed.split(QLatin1Char('\f'))) {
        if (page.contains("1.2-сурет"))
            QVERIFY2(page.contains("2 қыр"), qPrintable(page));
    }
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

void SearchWindowTest::cancelledPrintWritesNothing() {
    auto form = shownMainWindow();
    choose(*form, "N27");
    auto* content = component<app::ContentScreen>(*form, "Panel1");
    QVERIFY(showsPage(*content, pageUrl("help/sod.htm")));
    Dialogs::setNextPrintFile(QString());
    choose(*form, "Npechat");
    auto* printer = form->findChild<app::PagePrinter*>("PagePrinter");
    QVERIFY(printer != nullptr);
    QVERIFY(!printer->busy());
    QCOMPARE(Dialogs::queuedAnswers(), 0);
    QVERIFY(Dialogs::shown().isEmpty());
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

// The browser would make its file for the account alone (0600), whatever
// the umask; the page's PDF is made as every other file of the program.
void SearchWindowTest::pagePrintedToPdfFollowsTheUmask() {
#ifdef _WIN32
    QSKIP("no permission bits");
#endif
    const ScopedUmask scoped(022);
    auto form = shownMainWindow();
    choose(*form, "N27");
    auto* content = component<app::ContentScreen>(*form, "Panel1");
    QVERIFY(showsPage(*content, pageUrl("help/sod.htm")));
    const QString pdf = QDir::currentPath() + "/sod.pdf";
    Dialogs::setNextPrintFile(pdf);
    choose(*form, "Npechat");
    auto* printer = form->findChild<app::PagePrinter*>("PagePrinter");
    QSignalSpy finished(printer, &app::PagePrinter::finished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    QCOMPARE(QString::number(fileMode(pdf), 8), QString("644"));
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

void SearchWindowTest::pdfThatCannotBeWrittenIsReported() {
    auto form = shownMainWindow();
    choose(*form, "N27");
    auto* content = component<app::ContentScreen>(*form, "Panel1");
    QVERIFY(showsPage(*content, pageUrl("help/sod.htm")));
    Dialogs::setNextPrintFile(QDir::currentPath() + "/no such folder/page.pdf");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(*form, "Npechat");
    auto* printer = form->findChild<app::PagePrinter*>("PagePrinter");
    QSignalSpy finished(printer, &app::PagePrinter::finished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(Dialogs::last().text, text(app::kPrintFailedMessage));
    QCOMPARE(Dialogs::last().icon, QMessageBox::Critical);
    QVERIFY(!printer->busy());
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

int main(int argc, char** argv) {
    app::prepareEnvironment();
    QApplication application(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    SearchWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "search_window_test.moc"
