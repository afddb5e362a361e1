/*
 * Reads a class-list file into an accounts::ClassTable, a list of rows of text cells, choosing the
 * reader by file suffix: .xls through FreeXL, .xlsx and .ods through a libzip archive and
 * QXmlStreamReader, and any other suffix as CSV. The build flags decide which workbook readers
 * exist, and ClassListFilter and the two support queries follow the same flags. The workbook
 * readers store cells through put, which skips empty text, so rows come out in differing lengths
 * and blank rows in between stay empty. Every failure is thrown as platform::RtlError by refuse,
 * and ReadClassListFile prefixes a workbook reader's message with the file name.
 */
#include "progress/classsheet.h"

#include "platform/files.h"
#include "platform/rtlerror.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#ifdef COURSEBOOK_HAS_LIBZIP
#include <zip.h>
#endif
#ifdef COURSEBOOK_HAS_FREEXL
#include <freexl.h>
#endif

#include <memory>

namespace progress {

namespace {

// A class list is a few hundred rows; a file far beyond that is no class list
// (and a zip bomb stops here).
constexpr qint64 kLargestPart = 64 * 1024 * 1024;
// Empty rows and cells repeated to the sheet's end are not made one by one.
constexpr int kMostRepeats = 1000;

// The one message for every way a file fails to read as a workbook; checkXml appends the parser's
// error to it.
const QString kNotWorkbook = QStringLiteral("Файл не является книгой электронной таблицы");

// Throws the message as platform::RtlError, converted to a std::string; it never returns.
[[noreturn]] void refuse(const QString& why) {
    throw platform::RtlError(why.toStdString());
}

#ifdef COURSEBOOK_HAS_LIBZIP

// A zip archive held in memory.
class ZipArchive {
public:
    // bytes_ is declared before zip_, so the copy exists before the buffer source points into it;
    // a source made with freep 0 neither copies nor frees that memory, so bytes_ must live as long
    // as the archive. When zip_open_from_source fails, the source still belongs to the caller and
    // is freed here; on success the archive owns it.
    explicit ZipArchive(const QByteArray& bytes) : bytes_(bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(
            bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()), 0, &error);
        if (source != nullptr) {
            zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (zip_ == nullptr)
                zip_source_free(source);
        }
        zip_error_fini(&error);
        if (zip_ == nullptr)
            refuse(kNotWorkbook);
    }
    // zip_discard closes the read-only archive without writing anything back; zip_ is never null
    // here, because the constructor throws otherwise.
    ~ZipArchive() { zip_discard(zip_); }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The part's bytes; none when the archive lacks it.
    std::optional<QByteArray> part(const QString& name) const {
        // Returns nullopt only for a missing entry; an entry with no known size, one over
        // kLargestPart, one that will not open, or a short read all throw instead.
        const QByteArray utf8 = name.toUtf8();
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(zip_, utf8.constData(), 0, &stat) != 0)
            return std::nullopt;
        if ((stat.valid & ZIP_STAT_SIZE) == 0 ||
            stat.size > static_cast<zip_uint64_t>(kLargestPart))
            refuse(kNotWorkbook);
        zip_file_t* file = zip_fopen(zip_, utf8.constData(), 0);
        if (file == nullptr)
            refuse(kNotWorkbook);
        // The buffer is sized from the stated size before reading, and the read must fill it
        // exactly, so data that does not match its stated size is refused.
        QByteArray data(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
            refuse(kNotWorkbook);
        return data;
    }

private:
    QByteArray bytes_;
    zip_t* zip_ = nullptr;
};

#else

class ZipArchive {
public:
    // Without libzip this stub throws on construction, so part is never reached and every .xlsx or
    // .ods read ends with the advice to use CSV.
    explicit ZipArchive(const QByteArray&) {
        refuse(QStringLiteral("Эта сборка программы не читает книги .xlsx и .ods; сохраните "
                              "список в формате CSV"));
    }
    std::optional<QByteArray> part(const QString&) const { return std::nullopt; }
};

#endif

// Unlike an optional part, a missing required part means the file is not a workbook.
QByteArray requiredPart(const ZipArchive& zip, const QString& name) {
    auto part = zip.part(name);
    if (!part)
        refuse(kNotWorkbook);
    return *std::move(part);
}

void checkXml(const QXmlStreamReader& xml) {
    if (xml.hasError())
        refuse(kNotWorkbook + QStringLiteral(": ") + xml.errorString());
}

// The column of a cell reference: "B7" is 1.
std::optional<int> columnOf(QStringView reference) {
    // Only capital letters count, at most four, and the first other character ends the scan: for
    // "AB12", A gives 1 and B gives 1 * 26 + 2 = 28, so the result is 27. A reference with no
    // leading letter gives nullopt.
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z') && letters < 4) {
            column = column * 26 + (c.unicode() - 'A' + 1);
            ++letters;
        } else
            break;
    }
    if (letters == 0)
        return std::nullopt;
    return column - 1;
}

// The text of an element with runs: every <t> inside it, phonetic hints left out.
QString runsText(QXmlStreamReader& xml) {
    // Called with the reader on the element's start tag; reads up to the end tag of the same local
    // name and adds each <t> not nested in an <rPh>, with skipping counting the open rPh elements.
    QString text;
    const QString end = xml.name().toString();
    int skipping = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++skipping;
            else if (xml.name() == QLatin1String("t") && skipping == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --skipping;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// An attribute by its local name, whatever its namespace prefix.
QStringView attribute(const QXmlStreamAttributes& attributes, QLatin1String name) {
    // A missing attribute gives an empty view, which toInt reads as 0; the callers' std::max(1,
    // ...) turns that into one.
    for (const auto& a : attributes) {
        if (a.name() == name)
            return a.value();
    }
    return {};
}

// Empty text and negative indices store nothing. Rows and cells grow on demand, so writing row 4,
// column 2 into an empty table makes five rows, the last with three cells and the rest empty.
void put(accounts::ClassTable& table, int row, int column, const QString& text) {
    if (text.isEmpty() || row < 0 || column < 0)
        return;
    if (table.size() <= static_cast<std::size_t>(row))
        table.resize(static_cast<std::size_t>(row) + 1);
    auto& cells = table[static_cast<std::size_t>(row)];
    if (cells.size() <= static_cast<std::size_t>(column))
        cells.resize(static_cast<std::size_t>(column) + 1);
    cells[static_cast<std::size_t>(column)] = text.toStdString();
}

// The part that the workbook's first sheet is in.
QString firstSheetPart(const ZipArchive& zip) {
    // Takes the id of the first <sheet> element by local name, whatever its prefix, and looks it
    // up among the workbook relationships. A target that starts with '/' is taken from the archive
    // root; any other is under xl/, so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
    // With no relationships part or no match, the usual first-sheet path is assumed.
    QString id;
    QXmlStreamReader workbook(requiredPart(zip, QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd() && id.isEmpty()) {
        if (workbook.readNext() == QXmlStreamReader::StartElement &&
            workbook.name() == QLatin1String("sheet")) {
            for (const auto& a : workbook.attributes()) {
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
            }
        }
    }
    checkXml(workbook);
    if (const auto rels = zip.part(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QXmlStreamReader xml(*rels);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("Relationship") &&
                xml.attributes().value(QLatin1String("Id")) == id) {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                return target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                           : QStringLiteral("xl/") + target;
            }
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

} // namespace

// Reads the shared strings first, because sheet cells of type "s" refer to them by position, then
// walks the cells of the first sheet.
accounts::ClassTable ReadXlsx(const QByteArray& bytes) {
    const ZipArchive zip(bytes);
    QStringList shared;
    if (const auto strings = zip.part(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader xml(*strings);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("si"))
                shared << runsText(xml);
        }
        checkXml(xml);
    }
    accounts::ClassTable table;
    QXmlStreamReader xml(requiredPart(zip, firstSheetPart(zip)));
    int row = -1;
    int column = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            // The r attribute is one-based, and a row without it follows the previous one; column
            // is reset so that a cell without a reference starts at 0.
            row = ok ? r - 1 : row + 1;
            column = -1;
        } else if (xml.name() == QLatin1String("c")) {
            const auto attributes = xml.attributes();
            const auto at = columnOf(attributes.value(QLatin1String("r")));
            // A cell without a readable reference follows the previous cell in its row.
            column = at ? *at : column + 1;
            const QString type = attributes.value(QLatin1String("t")).toString();
            QString text;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v")) {
                    const QString value = xml.readElementText();
                    // A shared-string index that is out of range or not a number leaves the text
                    // empty, so put stores nothing; any other type uses the raw <v> text, and
                    // inline strings come from <is>.
                    if (type == QLatin1String("s")) {
                        bool ok = false;
                        const int index = value.toInt(&ok);
                        if (ok && index >= 0 && index < shared.size())
                            text = shared[index];
                    } else
                        text = value;
                } else if (xml.name() == QLatin1String("is"))
                    text = runsText(xml);
            }
            put(table, row, column, text);
        }
    }
    checkXml(xml);
    return table;
}

// Reads only the first table of content.xml and expands repeated rows and cells; row counts the
// sheet's rows from 0.
accounts::ClassTable ReadOds(const QByteArray& bytes) {
    const ZipArchive zip(bytes);
    QXmlStreamReader xml(requiredPart(zip, QStringLiteral("content.xml")));
    accounts::ClassTable table;
    int row = 0;
    bool inTable = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("table") && inTable)
            break; // the first sheet only
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("table")) {
            inTable = true;
        } else if (xml.name() == QLatin1String("table-row") && inTable) {
            const int rowRepeats = std::max(
                1, attribute(xml.attributes(), QLatin1String("number-rows-repeated")).toInt());
            std::vector<QString> cells;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("table-row"))
                    break;
                if (!xml.isStartElement() || (xml.name() != QLatin1String("table-cell") &&
                                              xml.name() != QLatin1String("covered-table-cell")))
                    continue;
                const auto attributes = xml.attributes();
                const int repeats = std::max(
                    1, attribute(attributes, QLatin1String("number-columns-repeated")).toInt());
                const QString type = attribute(attributes, QLatin1String("value-type")).toString();
                // A float cell takes its value attribute instead of the paragraphs shown in it;
                // the paragraph text is used only when that attribute is empty.
                QString value = type == QLatin1String("float")
                                    ? attribute(attributes, QLatin1String("value")).toString()
                                    : QString();
                // The paragraphs of the cell, one a line; <text:s/> is blanks.
                QString text;
                int paragraphs = 0;
                const QString cellEnd = xml.name().toString();
                while (!xml.atEnd()) {
                    xml.readNext();
                    // The cell ends at the end tag of its own name, table-cell or
                    // covered-table-cell.
                    if (xml.isEndElement() && xml.name() == cellEnd)
                        break;
                    if (xml.isCharacters())
                        text += xml.text();
                    else if (xml.isStartElement()) {
                        // A comment on the cell is no part of its text.
                        if (xml.name() == QLatin1String("annotation"))
                            xml.skipCurrentElement();
                        else if (xml.name() == QLatin1String("p") && paragraphs++ > 0)
                            text += QLatin1Char('\n');
                        else if (xml.name() == QLatin1String("s"))
                            text += QString(
                                std::max(1,
                                         attribute(xml.attributes(), QLatin1String("c")).toInt()),
                                QLatin1Char(' '));
                        else if (xml.name() == QLatin1String("line-break"))
                            text += QLatin1Char('\n');
                        else if (xml.name() == QLatin1String("tab"))
                            text += QLatin1Char('\t');
                    }
                }
                if (value.isEmpty())
                    value = text;
                // Each run of repeated cells adds at most kMostRepeats entries, empty or not, so a
                // blank cell repeated to the sheet's last column cannot swell the row.
                const int times = value.isEmpty() ? std::min(repeats, kMostRepeats) : repeats;
                for (int i = 0; i < times && i < kMostRepeats; ++i)
                    cells.push_back(value);
            }
            bool any = false;
            for (const auto& c : cells)
                any = any || !c.isEmpty();
            // A row with any text is stored up to kMostRepeats times. An empty row stores nothing
            // but still moves row on by its full repeat count, so later rows keep their place.
            const int times = any ? std::min(rowRepeats, kMostRepeats) : rowRepeats;
            if (any) {
                for (int i = 0; i < times; ++i) {
                    for (std::size_t c = 0; c < cells.size(); ++c)
                        put(table, row + i, static_cast<int>(c), cells[c]);
                }
            }
            row += times;
        }
    }
    checkXml(xml);
    return table;
}

// FreeXL opens the file by its path, not from the bytes already read. Only the first worksheet is
// read, and any cell FreeXL cannot return is skipped.
accounts::ClassTable ReadXls(const QString& file) {
#ifdef COURSEBOOK_HAS_FREEXL
    const void* book = nullptr;
    if (freexl_open(QFile::encodeName(file).constData(), &book) != FREEXL_OK) {
        // A failed open may still have left a handle, which is closed before throwing.
        if (book != nullptr)
            freexl_close(book);
        refuse(kNotWorkbook);
    }
    accounts::ClassTable table;
    unsigned int rows = 0;
    unsigned short columns = 0;
    const bool read = freexl_select_active_worksheet(book, 0) == FREEXL_OK &&
                      freexl_worksheet_dimensions(book, &rows, &columns) == FREEXL_OK;
    for (unsigned int r = 0; read && r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(book, r, c, &cell) != FREEXL_OK)
                continue;
            QString text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                // A password of digits is a number to the spreadsheet.
                text = QString::number(cell.value.double_value, 'g', 15);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(cell.value.text_value);
                break;
            default:
                break;
            }
            put(table, static_cast<int>(r), c, text);
        }
    }
    freexl_close(book);
    // The book is closed first; then a failed sheet selection or size query is reported as not a
    // workbook.
    if (!read)
        refuse(kNotWorkbook);
    return table;
#else
    Q_UNUSED(file);
    refuse(QStringLiteral("книги .xls не читаются; сохраните список как .xlsx, .ods или CSV"));
#endif
}

bool XlsSupported() {
#ifdef COURSEBOOK_HAS_FREEXL
    return true;
#else
    return false;
#endif
}

QString ClassListFilter() {
    QString patterns = QStringLiteral("*.csv *.txt");
    if (WorkbooksSupported())
        patterns += QStringLiteral(" *.xlsx *.ods");
    if (XlsSupported())
        patterns += QStringLiteral(" *.xls");
    const QString filter = QStringLiteral("Список группы (%1)").arg(patterns);
    return filter + QStringLiteral(";;Все файлы (*)");
}

bool WorkbooksSupported() {
#ifdef COURSEBOOK_HAS_LIBZIP
    return true;
#else
    return false;
#endif
}

// Any suffix other than xls, xlsx or ods, including csv, txt or none, is read as CSV. Only
// RtlError from the workbook readers is rewrapped with the file name; the file is read into memory
// even for .xls, which FreeXL then reopens by path.
accounts::ClassTable ReadClassListFile(const QString& file) {
    const std::string path = file.toStdString();
    const QString suffix = QFileInfo(file).suffix().toLower();
    // Told by its size before it is read: a huge file is never read whole.
    if (QFileInfo(file).size() > kLargestPart)
        refuse(QStringLiteral("Файл \"%1\" слишком велик для списка группы").arg(file));
    const std::string bytes = platform::readFile(path, platform::FileErrors::Stream);
    const QByteArray data = QByteArray::fromStdString(bytes);
    try {
        if (suffix == QLatin1String("xls"))
            return ReadXls(file);
        if (suffix == QLatin1String("xlsx"))
            return ReadXlsx(data);
        if (suffix == QLatin1String("ods"))
            return ReadOds(data);
    } catch (const platform::RtlError& e) {
        refuse(QStringLiteral("%1: %2").arg(file, QString::fromStdString(e.what())));
    }
    return accounts::ReadCsvTable(bytes);
}

} // namespace progress
