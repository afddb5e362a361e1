// The class list from the dean's spreadsheet, imported through its preview
// from the administrator's menu; the workbooks it is read from; the password
// slips; the register by group.
#include "accounts/scrambled.h"
#include "app/tform1.h"
#include "platform/rtlerror.h"
#include "progress/classimportdialog.h"
#include "progress/classsheet.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#ifdef COURSEBOOK_HAS_LIBZIP
#include <zip.h>
#endif

using namespace windowtest;
using widgets::Dialogs;

namespace {

// Returns the bytes that widgets::stored keeps for this text. Files written with it compare byte
// for byte with the users file that importThroughThePreview reads back.
QByteArray cp1251(const QString& text) {
    return QByteArray::fromStdString(widgets::stored(text).bytes());
}

// findChild gives null when the form has no child of that name. The tests poll this with
// QTRY_VERIFY, both to see the preview open and to see it gone after import or cancel.
progress::ClassImportDialog* previewShown(const app::TForm1& form) {
    return form.findChild<progress::ClassImportDialog*>("ClassImportDialog");
}

// The preview's rows as the teacher reads them: name | group | outcome.
QStringList previewRows(const progress::ClassImportDialog& dialog) {
    // Only grid columns 1, 2 and 4 are read, so each string is exactly name|group|outcome. With
    // this grid, "Әлиев Нұрлан|ИС-21|Новый" is one row.
    const auto* grid = dialog.findChild<QTableWidget*>("ClassPreviewGrid");
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r)
        rows << grid->item(r, 1)->text() + "|" + grid->item(r, 2)->text() + "|" +
                    grid->item(r, 4)->text();
    return rows;
}

// The column is found by the item's data, not by its text, so -1 picks the "none" entry. A failed
// QVERIFY here returns only from this helper, and the caller goes on.
void chooseColumn(progress::ClassImportDialog& dialog, const char* box, int column) {
    auto* combo = dialog.findChild<QComboBox*>(box);
    QVERIFY(combo != nullptr);
    const int at = combo->findData(column);
    QVERIFY(at >= 0);
    combo->setCurrentIndex(at);
}

#ifdef COURSEBOOK_HAS_LIBZIP
// A zip archive of these parts, in this order, as office suites write them.
QByteArray zipOf(const QList<QPair<QString, QByteArray>>& parts) {
    // The archive is built in a file in the current directory, then read back. Any book.zip left
    // by an earlier call is removed first.
    const QString path = QDir::current().filePath("book.zip");
    QFile::remove(path);
    int error = 0;
    zip_t* zip = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr)
        qFatal("cannot make a zip");
    // Entries are added in the order given, which sets their order in the archive. With freep 0,
    // libzip does not free the buffers, so the QByteArrays in parts must stay alive until
    // zip_close below reads them.
    for (const auto& [name, data] : parts) {
        zip_source_t* source =
            zip_source_buffer(zip, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (source == nullptr ||
            zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0)
            qFatal("cannot add to a zip");
    }
    // The archive is written to disk only by zip_close, so its result is the point where writing
    // can fail.
    if (zip_close(zip) != 0)
        qFatal("cannot write a zip");
    // The finished archive's bytes go back to the test, which writes them into the course
    // directory under the name the format needs.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
#endif

// A workbook as a spreadsheet program saves it: shared strings (one in two
// runs, one with a phonetic hint), an inline string, a number, a gap column,
// and a second sheet that is not read.
QByteArray xlsxBook() {
#ifdef COURSEBOOK_HAS_LIBZIP
    // Only sheet2.xml is given a content type override, and it is the sheet that holds the list.
    const QByteArray types =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>)";
    const QByteArray rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    // The sheet listed first, "ИС-21", points through rId7, and the second sheet points through
    // rId1. With workbookRels below, the first sheet is sheet2.xml. A reader that goes by file
    // names instead of these ids would read the wrong sheet.
    const QByteArray workbook =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="ИС-21" sheetId="1" r:id="rId7"/><sheet name="Лист2" sheetId="2" r:id="rId1"/></sheets></workbook>)";
    const QByteArray workbookRels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
    // Shared strings by index: 0, 1 and 2 are the header words. Index 3 is a name in two runs,
    // "Әлиев " and "Нұрлан", which must join to "Әлиев Нұрлан". Index 4 is the group, with a
    // phonetic hint whose text must not be appended to it.
    const QByteArray shared =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="5" uniqueCount="5"><si><t>Аты-жөні</t></si><si><t>Топ</t></si><si><t>Құпия сөз</t></si><si><r><rPr><b/></rPr><t>Әлиев </t></r><r><t>Нұрлан</t></r></si><si><t>ИС-21</t><rPh sb="0" eb="2"><t>ignored</t></rPh></si></sst>)";
    // Row 1 is the header in A, B and D, leaving C as a gap. Row 2 is the first student, whose
    // password in D2 is the number 12345. Row 3 is absent. Row 4 holds an inline string name with
    // group string 4, so the test expects two students.
    const QByteArray first =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1" spans="1:4"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" t="s"><v>2</v></c></row><row r="2"><c r="A2" t="s"><v>3</v></c><c r="B2" t="s"><v>4</v></c><c r="D2"><v>12345</v></c></row><row r="4"><c r="A4" t="inlineStr"><is><t>Ким Олег</t></is></c><c r="B4" t="s"><v>4</v></c></row></sheetData></worksheet>)";
    // "not this sheet" sits in sheet1.xml, which the workbook ties to the second sheet. If it
    // shows up in a preview, the wrong sheet was read.
    const QByteArray second =
        R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>not this sheet</t></is></c></row></sheetData></worksheet>)";
    // sheet2.xml is stored before sheet1.xml, so the order of entries in the archive does not
    // match the order of the sheets.
    return zipOf({{"[Content_Types].xml", types},
                  {"_rels/.rels", rels},
                  {"xl/workbook.xml", workbook},
                  {"xl/_rels/workbook.xml.rels", workbookRels},
                  {"xl/sharedStrings.xml", shared},
                  {"xl/worksheets/sheet2.xml", first},
                  {"xl/worksheets/sheet1.xml", second}});
#else
    // Without libzip, no workbook can be built and the data row carries an empty array.
    return {};
#endif
}

// An OpenDocument sheet as an office suite saves it: the mimetype first,
// repeated empty cells and rows to the sheet's end, a cell of two paragraphs,
// one with spaces and a comment, a float cell, a second table that is not read.
QByteArray odsBook() {
#ifdef COURSEBOOK_HAS_LIBZIP
    // The header row has 3 cells plus 16381 repeated empty ones, 16384 in all. The name cell holds
    // an annotation whose "староста" must not enter the name, and a text:s that becomes the space.
    // The password cell shows "12 345", but its office:value is 12345, which is what the test
    // expects. The last row repeats 1048571 times, so the sheet declares 1 + 1 + 2 + 1 + 1048571 =
    // 1048576 rows. The fourth table row is two "x" cells and a cell of paragraphs a and b.
    const QByteArray content =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"><office:body><office:spreadsheet><table:table table:name="Лист1"><table:table-column table:number-columns-repeated="3"/><table:table-row><table:table-cell office:value-type="string"><text:p>ФИО</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Группа</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Пароль</text:p></table:table-cell><table:table-cell table:number-columns-repeated="16381"/></table:table-row><table:table-row><table:table-cell office:value-type="string"><office:annotation><dc:creator xmlns:dc="http://purl.org/dc/elements/1.1/">Деканат</dc:creator><text:p>староста</text:p></office:annotation><text:p>Әлиев<text:s/>Нұрлан</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>ИС-21</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="12345"><text:p>12 345</text:p></table:table-cell></table:table-row><table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="3"/></table:table-row><table:table-row><table:table-cell table:number-columns-repeated="2" office:value-type="string"><text:p>x</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>a</text:p><text:p>b</text:p></table:table-cell></table:table-row><table:table-row table:number-rows-repeated="1048571"><table:table-cell table:number-columns-repeated="16384"/></table:table-row></table:table><table:table table:name="Лист2"><table:table-row><table:table-cell office:value-type="string"><text:p>not this sheet</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body></office:document-content>)";
    // The mimetype entry goes first, as OpenDocument packages begin with it. The manifest has no
    // entries, so content.xml must be found by its name alone.
    return zipOf(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
         {"content.xml", content},
         {"META-INF/manifest.xml",
          R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"/>)"}});
#else
    // As with xlsxBook, no archive can be made without libzip.
    return {};
#endif
}

} // namespace

// Each test starts from a fresh course directory made by startCase in init, and endCase removes it
// in cleanup.
class ClassListWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }

    // A list saved by a spreadsheet on a Russian Windows: a title above the
    // header, columns the program does not know by name, one student
    // registered already, a refused name. The teacher chooses the columns,
    // imports, and saves the slips.
    void importThroughThePreview() {
        // Ким Олег is registered with password "own" and a mark of 5 before the import. The list's
        // "КИМ ОЛЕГ" must match this user despite the case, and leave both the password and the
        // mark as they were.
        addUser("Ким Олег", "own", {5});
        // The list is semicolon separated, with a title line above the header. The quoted "Ли,
        // Анна" stays one field despite its comma, and "Петров [староста]" is a name the program
        // refuses.
        course_->write("spisok.csv",
                       cp1251("Список группы ИС-21;;\r\n№;Студент (полностью);Подгруппа\r\n"
                              "1;Әлиев Нұрлан;ИС-21\r\n2;КИМ ОЛЕГ;ИС-21\r\n"
                              "3;\"Ли, Анна\";ИС-21\r\n4;Петров [староста];ИС-21\r\n"));
        auto form = shownMainWindow();
        signIn(*form, "admin", "secret");
        QVERIFY(menuFlag(*form, "Nimport"));
        QCOMPARE(textOf(*form, "Nimport"), QString("Импорт списка группы…"));

        // The file dialog's answer is queued before the menu is chosen, because the dialog opens
        // as soon as the menu runs.
        Dialogs::setNextFileName(QDir::current().filePath("spisok.csv"));
        choose(*form, "Nimport");
        progress::ClassImportDialog* dialog = nullptr;
        // The assignment inside the condition keeps the dialog that was found, for the checks that
        // follow.
        QTRY_VERIFY((dialog = previewShown(*form)) != nullptr && dialog->isVisible());

        // The header is not known by name: the first column of text is taken
        // for the names, which the teacher puts right.
        chooseColumn(*dialog, "HeaderRowBox", 1);
        // Header row 1 is the second line, after the title. Columns 1 and 2 are "Студент
        // (полностью)" and "Подгруппа", while column 0, "№", is left out.
        chooseColumn(*dialog, "NameColumnBox", 1);
        chooseColumn(*dialog, "GroupColumnBox", 2);
        QCOMPARE(previewRows(*dialog),
                 QStringList({"Әлиев Нұрлан|ИС-21|Новый",
                              "КИМ ОЛЕГ|ИС-21|Уже зарегистрирован (не изменится)",
                              "Ли, Анна|ИС-21|Новый",
                              "Петров [староста]|ИС-21|Отказ: Недопустимое имя пользователя!"}));
        // The counts match the four rows above: two new, Ким Олег already registered, and Петров
        // refused.
        QCOMPARE(dialog->findChild<QLabel*>("ClassPreviewSummary")->text(),
                 QString("Новых: 2, уже зарегистрированы: 1, отказ: 1"));
        // The list has no password column, so Әлиев gets an 8-character generated password. The
        // test keeps it to check the saved password, the slip and the sign-in.
        const auto& rows = dialog->rows();
        const QString alievPassword = QString::fromStdString(rows[0].password);
        QCOMPARE(alievPassword.size(), 8);
        QVERIFY(rows[0].passwordGenerated);

        const QString slips = QDir::current().filePath("paroli.pdf");
        Dialogs::clearShown();
        // The queued answers are used in this order while the import runs. Four of them are
        // message boxes, and the file name is taken by the save dialog.
        Dialogs::setNextAnswer(QMessageBox::Ok);  // import without the refused row
        Dialogs::setNextAnswer(QMessageBox::Ok);  // the counts
        Dialogs::setNextAnswer(QMessageBox::Yes); // the slips
        Dialogs::setNextFileName(slips);
        Dialogs::setNextAnswer(QMessageBox::Ok); // the file saved
        QTest::mouseClick(dialog->findChild<QPushButton*>("ClassImportButton"), Qt::LeftButton);
        QTRY_VERIFY(previewShown(*form) == nullptr);
        const auto shown = Dialogs::shown();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0].text,
                 QString("Строк с отказом: 1. Они не будут импортированы. Продолжить?"));
        QCOMPARE(shown[1].text, QString("Импорт завершён. Зарегистрировано: 2, уже были "
                                        "зарегистрированы: 1, отказ: 1."));

        // Registered with the group; the one there already kept as it was.
        QCOMPARE(course_->read("users"), cp1251("Ким Олег\r\nӘлиев Нұрлан\r\nЛи, Анна\r\n"));
        QCOMPARE(storedValue("Әлиев Нұрлан", "password"), alievPassword);
        QCOMPARE(storedValue("Әлиев Нұрлан", "group"), QString("ИС-21"));
        QCOMPARE(storedValue("Ким Олег", "password"), QString("own"));
        QCOMPARE(storedValue("Ким Олег", "test1"), QString("5"));
        // The administrator's list of users follows at once.
        QCOMPARE(component<QComboBox>(*form, "ComboBox1")->count(), 3);

        // The slips read back: the program's name, each name, group and password.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed: the slips' text is not read");
        const QString text = pdfText(slips);
        // Two slips are made, for the two new students, and each carries the window title and the
        // group. Ким Олег, who was there already, gets none.
        QCOMPARE(text.count(form->windowTitle()), 2);
        QVERIFY2(text.contains("Әлиев Нұрлан"), qPrintable(text));
        QVERIFY(text.contains("Ли, Анна"));
        QCOMPARE(text.count("ИС-21"), 2);
        QVERIFY(text.contains(alievPassword));
        QVERIFY(!text.contains("Ким Олег"));

        // The new student signs in with the password from the slip.
        auto student = shownMainWindow();
        signIn(*student, "Әлиев Нұрлан", alievPassword);
        QCOMPARE(frontPanel(*student), QString("Panel1"));
    }

    // "CSV UTF-8" with "," and the name in two columns: joined unless the
    // teacher leaves the given name out; cancelling writes nothing.
    void nameInPartsAndCancel() {
        // The file starts with kBom and is comma separated. Surname and given name sit in separate
        // columns, which the preview joins into "Иванова Анна".
        course_->write("spisok.csv",
                       kBom + QString("Фамилия,Имя,Группа\r\nИванова,Анна,ИС-21\r\n").toUtf8());
        auto form = shownMainWindow();
        signIn(*form, "admin", "secret");
        // The users file is kept here so the test can check that cancelling changes nothing in it.
        const QByteArray usersBefore = course_->read("users");
        Dialogs::setNextFileName(QDir::current().filePath("spisok.csv"));
        choose(*form, "Nimport");
        progress::ClassImportDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = previewShown(*form)) != nullptr && dialog->isVisible());
        QCOMPARE(previewRows(*dialog), QStringList({"Иванова Анна|ИС-21|Новый"}));
        // Choosing -1 for the given-name column leaves the name as the surname alone.
        chooseColumn(*dialog, "GivenNameColumnBox", -1);
        QCOMPARE(previewRows(*dialog), QStringList({"Иванова|ИС-21|Новый"}));
        QTest::mouseClick(dialog->findChild<QPushButton*>("ClassCancelButton"), Qt::LeftButton);
        QTRY_VERIFY(previewShown(*form) == nullptr);
        QCOMPARE(course_->read("users"), usersBefore);
        // Cancelling creates no users.ini either.
        QVERIFY(!course_->exists("users.ini"));
    }

    void unreadableFileIsReported() {
        // The file has an .xls name but is not a workbook. Which message it gets depends on
        // whether .xls reading was built in.
        course_->write("book.xls", "\xD0\xCF\x11\xE0 not read");
        auto form = shownMainWindow();
        signIn(*form, "admin", "secret");
        Dialogs::clearShown();
        Dialogs::setNextFileName(QDir::current().filePath("book.xls"));
        Dialogs::setNextAnswer(QMessageBox::Ok);
        choose(*form, "Nimport");
        QVERIFY2(Dialogs::last().text.contains(progress::XlsSupported()
                                                   ? "не является книгой электронной таблицы"
                                                   : "книги .xls не читаются"),
                 qPrintable(Dialogs::last().text));
        // A file that cannot be read gives only the message, and no preview opens.
        QVERIFY(previewShown(*form) == nullptr);
    }

    // The xlsx and ods books are built in memory. The xls book comes from the fixture directory,
    // and a failure to open it fails the data function.
    void workbooksRead_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("xlsx") << "spisok.xlsx" << xlsxBook();
        QTest::newRow("ods") << "spisok.ods" << odsBook();
        // Saved by a writer of the BIFF8 format: a title row above the header,
        // a second sheet.
        QFile xls(QStringLiteral(CLASSLIST_FIXTURES "/spisok.xls"));
        QVERIFY(xls.open(QIODevice::ReadOnly));
        QTest::newRow("xls") << "spisok.xls" << xls.readAll();
    }
    void workbooksRead() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        // .xls needs XlsSupported, and the other formats need WorkbooksSupported. Either way, the
        // case skips when its reader is absent.
        if (file.endsWith(".xls") ? !progress::XlsSupported() : !progress::WorkbooksSupported())
            QSKIP("built without the library of this format");
        course_->write(file, bytes);
        const accounts::ClassTable table =
            progress::ReadClassListFile(QDir::current().filePath(file));
        QVERIFY(table.size() >= 2);
        const auto columns = accounts::DetectClassColumns(table);
        // The header is the first row in xlsx and ods. In the xls fixture, it is row index 2.
        QCOMPARE(columns.headerRow, std::optional<std::size_t>(file.endsWith(".xls") ? 2 : 0));
        // The callback is given an int and answers 0 for every value.
        const auto rows = accounts::PreviewClassList(table, columns, [](int) { return 0; });
        QVERIFY(!rows.empty());
        QCOMPARE(QString::fromStdString(rows[0].name), QString("Әлиев Нұрлан"));
        QCOMPARE(QString::fromStdString(rows[0].group), QString("ИС-21"));
        // The password comes from the number cell as the text "12345", not "12 345", and counts as
        // given rather than generated.
        QCOMPARE(QString::fromStdString(rows[0].password), QString("12345"));
        QVERIFY(!rows[0].passwordGenerated);
        if (!file.endsWith(".ods")) {
            // In xlsx and xls, the second student is Ким Олег. In xlsx, this row comes after the
            // missing row 3.
            QCOMPARE(rows.size(), std::size_t(2));
            QCOMPARE(QString::fromStdString(rows[1].name), QString("Ким Олег"));
        } else {
            // Two paragraphs of a cell are two lines; nothing of the sheet's
            // repeated empty end is made.
            QCOMPARE(rows.size(), std::size_t(2));
            // The cell of paragraphs a and b becomes "a\nb". The table stays under 100 rows even
            // though the sheet declares 1048576.
            QCOMPARE(QString::fromStdString(rows[1].password), QString("a\nb"));
            QVERIFY(table.size() < 100);
        }
    }

    // The file opens like a zip archive but is not one. It passes only if ReadClassListFile throws
    // platform::RtlError with this message. If nothing is thrown, refused stays false.
    void damagedWorkbookIsRefused() {
        if (!progress::WorkbooksSupported())
            QSKIP("built without the zip library");
        course_->write("bad.xlsx", "PK\x03\x04 not a zip");
        bool refused = false;
        try {
            progress::ReadClassListFile(QDir::current().filePath("bad.xlsx"));
        } catch (const platform::RtlError& e) {
            refused = QString::fromUtf8(e.what()).contains("не является книгой");
        }
        QVERIFY(refused);
    }

    // The register by group: the filter, the group's mean, the export of the
    // group's rows, and the teacher setting a student's group.
    void registerByGroup() {
        // Айгүл has 5 and 5 in group ИС-21, Бақыт has 3 and 3 in ИС-22, and Дана has a single 4
        // with no group.
        addUser("Айгүл", "a", {5, 5});
        addUser("Бақыт", "b", {3, 3});
        addUser("Дана", "d", {4});
        accounts::WriteScrambled(widgets::stored("Айгүл"), "group", widgets::stored("ИС-21"),
                                 "\\users.ini");
        accounts::WriteScrambled(widgets::stored("Бақыт"), "group", widgets::stored("ИС-22"),
                                 "\\users.ini");
        auto form = shownMainWindow();
        signIn(*form, "admin", "secret");
        choose(*form, "N32");
        auto* groups = component<QComboBox>(*form, "RegisterGroupBox");
        QVERIFY(groups != nullptr);
        QStringList items;
        for (int i = 0; i < groups->count(); ++i)
            items << groups->itemText(i);
        // The list holds every group found, between "Все группы" and "Без группы", which is there
        // while some user has no group.
        QCOMPARE(items, QStringList({"Все группы", "ИС-21", "ИС-22", "Без группы"}));

        auto* grid = component<QTableView>(*form, "RegisterGrid");
        // Index 1 is ИС-21. It shows Айгүл and the group's mean row, written with a decimal comma.
        groups->setCurrentIndex(1);
        QStringList rows = shownRows(*grid->model());
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].startsWith("Айгүл|5|5|"));
        QVERIFY2(rows[1].startsWith("Среднее по группе ИС-21|5,0|5,0|"), qPrintable(rows[1]));

        // The export holds the group's rows alone.
        Dialogs::setNextFileName(QDir::current().filePath("is21.csv"));
        Dialogs::setNextAnswer(QMessageBox::Ok);
        click(*form, "ExportButton");
        const QString csv = QString::fromUtf8(course_->read("is21.csv"));
        QVERIFY(csv.contains("Айгүл"));
        QVERIFY(!csv.contains("Бақыт"));
        QVERIFY(!csv.contains("Дана"));
        // So does the PDF, which names the group.
        if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
            Dialogs::setNextFileName(QDir::current().filePath("is21.pdf"));
            Dialogs::setNextAnswer(QMessageBox::Ok);
            click(*form, "RegisterPdfButton");
            const QString pdf = pdfText(QDir::current().filePath("is21.pdf"));
            QVERIFY2(pdf.contains("группа ИС-21"), qPrintable(pdf));
            QVERIFY(pdf.contains("Айгүл"));
            QVERIFY(!pdf.contains("Бақыт"));
        }

        // Dana, registered by hand, is given a group from the register.
        groups->setCurrentIndex(3);
        QCOMPARE(shownRows(*grid->model()).size(), 2);
        chooseRegisterRow(*form, "Дана");
        // The group is entered as text, and setting it leaves the password as it was.
        Dialogs::setNextText("ИС-22");
        click(*form, "SetGroupButton");
        QCOMPARE(storedValue("Дана", "group"), QString("ИС-22"));
        QCOMPARE(storedValue("Дана", "password"), QString("d"));
        // The item is found by its text because the list of groups can change as groups are set.
        groups->setCurrentIndex(groups->findText("ИС-22"));
        rows = shownRows(*grid->model());
        QCOMPARE(rows.size(), 3);
        // The ИС-22 means are (3 + 4) / 2 = 3,5 for the first test, and 3,0 for the second, where
        // only Бақыт has a mark.
        QVERIFY2(rows[2].startsWith("Среднее по группе ИС-22|3,5|3,0|"), qPrintable(rows[2]));
        // Without a group left, the choice "Без группы" goes.
        QCOMPARE(groups->findText("Без группы"), -1);
    }

private:
    std::unique_ptr<CourseDir> course_;
};

// The test class is declared in this .cpp file, so its moc output is included here.
QTEST_MAIN(ClassListWindowTest)
#include "classlist_window_test.moc"
