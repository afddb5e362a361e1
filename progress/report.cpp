/*
 * Turns a Report into an HTML document, lays it out with QTextDocument on any paged device, and
 * either prints it or writes it as a PDF. The report holds a title block, a table and an optional
 * chart. ReportOfModel fills the table from a model, DateReport adds the window title and today's
 * date, and ReportPicture captures a widget for the chart. The PDF paths build the file in memory
 * and then replace the target file in one step. Password slips skip the HTML and are painted
 * straight onto the pages with QPainter, twelve to a page. ExportFile runs the save dialog, then
 * the caller's writer, then a notice.
 */
#include "progress/report.h"

#include "platform/files.h"
#include "widgets/dialogs.h"
#include "widgets/ui.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace progress {

namespace {

// PaintReport registers the chart under this name and documentHtml's img tag refers to it, so the
// two must match or the chart stays empty.
const QString kChartResource = QStringLiteral("report:chart");

// Every text taken from the report is escaped, so a "<" or "&" in a name or cell shows as typed
// instead of being read as markup.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The chart's width on paper, in the document's pixels (1/96 inch): about
// 16 cm, within the printable width of A4.
constexpr int kChartWidth = 600;

QString documentHtml(const Report& report) {
    QString html = QStringLiteral("<html><body>");
    html += QStringLiteral("<h2>%1</h2>").arg(escaped(report.course));
    html += QStringLiteral("<h3>%1</h3>").arg(escaped(report.heading));
    html += QStringLiteral("<p>%1</p>").arg(escaped(report.date));
    if (!report.note.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(escaped(report.note));
    if (!report.chart.isNull()) {
        // Keeps the picture's proportions at the fixed width, e.g. a 1200×800 image gives 600×400.
        // The isNull check above rules out a zero width.
        const int height = kChartWidth * report.chart.height() / report.chart.width();
        html += QStringLiteral("<p><img src=\"%1\" width=\"%2\" height=\"%3\"></p>")
                    .arg(kChartResource)
                    .arg(kChartWidth)
                    .arg(height);
    }
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                           "width=\"100%\"><thead><tr>");
    // Only the column at wideColumn gets 30% of the width; the default -1 matches no column.
    for (int c = 0; c < report.header.size(); ++c)
        html += QStringLiteral("<th%1>%2</th>")
                    .arg(c == report.wideColumn ? QStringLiteral(" width=\"30%\"") : QString(),
                         escaped(report.header[c]));
    html += QStringLiteral("</tr></thead><tbody>");
    for (const QStringList& row : report.rows) {
        html += QStringLiteral("<tr>");
        for (const QString& cell : row)
            html += QStringLiteral("<td>%1</td>").arg(escaped(cell));
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table></body></html>");
    return html;
}

} // namespace

Report ReportOfModel(const QAbstractItemModel& model, int textRole) {
    // A negative textRole stands for Qt::DisplayRole.
    const int role = textRole < 0 ? int(Qt::DisplayRole) : textRole;
    Report report;
    for (int c = 0; c < model.columnCount(); ++c)
        report.header << model.headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c) {
            const QVariant text = model.index(r, c).data(role);
            // A cell with no data in the chosen role falls back to its display text, so a role
            // that only some columns provide still yields a full row.
            row << (text.isValid() ? text : model.index(r, c).data()).toString();
        }
        report.rows << row;
    }
    return report;
}

void DateReport(Report& report, const QWidget* screen) {
    report.course = screen->window()->windowTitle();
    // The date is always day.month.year with four-digit years, whatever the locale.
    report.date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QImage ReportPicture(QWidget* widget) {
    // The image is twice the widget's size with a pixel ratio of 2, so the widget renders at its
    // usual coordinates but with doubled detail. The white fill stays under any transparent parts.
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

void PaintReport(const Report& report, QPagedPaintDevice& device) {
    QTextDocument document;
    // The program's sans face holds every Kazakh letter; the PDF embeds it.
    QFont font = widgets::ui::fontOf(widgets::ui::kArial, 12, false);
    // This replaces the 12 points asked of fontOf, so the document's text is set in 9 points.
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    // The image must be added before setHtml so that the img tag finds it when the HTML is parsed.
    document.addResource(QTextDocument::ImageResource, QUrl(kChartResource), report.chart);
    document.setHtml(documentHtml(report));
    // Left without a page size of its own, the document is cut to the
    // device's pages with their numbers at the foot of each.
    document.print(&device);
}

namespace {

// An A4 PDF painted by paint, written in one atomic replacement.
void savePdf(const QString& title, const QString& creator, bool landscape,
             const std::function<void(QPagedPaintDevice&)>& paint, const QString& file) {
    // The PDF is built in memory, so the file on disk is only touched once the document is
    // complete.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The writer's life ends with this block, before the buffer's bytes are handed to
        // replaceFile.
        QPdfWriter writer(&pdf);
        writer.setTitle(title);
        writer.setCreator(creator);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        // These margins, the A4 size and the orientation match PrintReport's printer, so the PDF
        // and the paper copy break pages alike.
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        paint(writer);
    }
    // One atomic replacement, as every file the program writes: a failure
    // leaves an older file whole.
    platform::replaceFile(file.toStdString(),
                          std::string_view(pdf.data().constData(), std::size_t(pdf.data().size())),
                          platform::FileErrors::Stream);
}

} // namespace

void SaveReportPdf(const Report& report, const QString& file) {
    savePdf(
        report.heading, report.course, report.landscape,
        [&](QPagedPaintDevice& device) { PaintReport(report, device); }, file);
}

void PaintSlips(const QString& program, const QList<PasswordSlip>& slips,
                QPagedPaintDevice& device) {
    QPainter painter(&device);
    const QRect page(0, 0, device.width(), device.height());
    constexpr int kAcross = 2;
    constexpr int kDown = 6;
    // The slips form a grid of two across and six down. For example, a 2244-pixel-wide page gives
    // slips 1122 pixels wide with a 56-pixel pad.
    const int width = page.width() / kAcross;
    const int height = page.height() / kDown;
    const int pad = width / 20;
    QFont face = widgets::ui::fontOf(widgets::ui::kArial, 12, false);
    QFont title = face;
    title.setPointSizeF(9);
    title.setBold(true);
    QFont body = face;
    body.setPointSizeF(11);
    // The password in a face whose letters cannot be taken for one another.
    QFont password(QStringLiteral("DejaVu Sans Mono"));
    password.setStyleHint(QFont::Monospace);
    password.setPointSizeF(16);
    password.setBold(true);
    QPen cut(Qt::gray);
    cut.setStyle(Qt::DashLine);
    for (int i = 0; i < slips.size(); ++i) {
        // Slip 12 gets onPage 0 and starts a new page; slip 13 gets onPage 1, which is column 1,
        // row 0.
        const int onPage = i % (kAcross * kDown);
        if (i > 0 && onPage == 0)
            device.newPage();
        const QRect slip(page.left() + (onPage % kAcross) * width,
                         page.top() + (onPage / kAcross) * height, width, height);
        painter.setPen(cut);
        // Pulling in the right and bottom edges by one pixel keeps the dashed frame inside its own
        // slip.
        painter.drawRect(slip.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        const QRect inside = slip.adjusted(pad, pad / 2, -pad, -pad / 2);
        // Four lines per slip: the program, the name, the group, and the password label with the
        // password.
        const int line = inside.height() / 4;
        const auto row = [&](int n) {
            return QRect(inside.left(), inside.top() + n * line, inside.width(), line);
        };
        const PasswordSlip& s = slips[i];
        // A long name or password is drawn smaller rather than cut off.
        const auto fit = [&](const QRect& box, const QFont& font, const QString& text) {
            QFont fitted = font;
            const int wide = QFontMetrics(font, &device).horizontalAdvance(text);
            if (wide > box.width())
                fitted.setPointSizeF(std::max(4.0, font.pointSizeF() * box.width() / wide * 0.98));
            painter.setFont(fitted);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        };
        // The last line is split in half, with the label on the left and the password on the
        // right.
        const int half = inside.width() / 2;
        fit(row(0), title, program);
        fit(row(1), body, QStringLiteral("Аты-жөні / ФИО: %1").arg(s.name));
        fit(row(2), body, QStringLiteral("Топ / Группа: %1").arg(s.group));
        fit(QRect(row(3).left(), row(3).top(), half, line), body,
            QStringLiteral("Құпия сөз / Пароль:"));
        fit(QRect(row(3).left() + half, row(3).top(), half, line), password, s.password);
    }
}

void SaveSlipsPdf(const QString& program, const QList<PasswordSlip>& slips, const QString& file) {
    // Slip pages are always portrait.
    savePdf(
        QStringLiteral("Пароли"), program, false,
        [&](QPagedPaintDevice& device) { PaintSlips(program, slips, device); }, file);
}

void PrintReport(QWidget* parent, const Report& report) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setDocName(report.heading);
    // A cancelled dialog returns before anything is painted.
    if (!widgets::Dialogs::printer(parent, printer))
        return;
    PaintReport(report, printer);
}

CsvRows ReportCsvRows(const Report& report) {
    // Row 0 is the header. Every cell is converted with toStdString, which gives UTF-8.
    CsvRows rows(1);
    for (const QString& h : report.header)
        rows[0].push_back(h.toStdString());
    for (const QStringList& row : report.rows) {
        std::vector<std::string> cells;
        for (const QString& cell : row)
            cells.push_back(cell.toStdString());
        rows.push_back(std::move(cells));
    }
    return rows;
}

void ExportFile(QWidget* parent, const char* proposedName,
                const std::function<void(const QString& file)>& write) {
    // The data files' folder, which is the program's.
    const QString file = widgets::Dialogs::saveFileName(
        parent, QDir::current().filePath(QString::fromLatin1(proposedName)));
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    // If write throws, as SaveReportPdf can, the exception leaves before the notice is shown.
    write(file);
    widgets::Dialogs::information(
        parent, QStringLiteral("Файл сохранён:\n%1")
                    .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())));
}

} // namespace progress
