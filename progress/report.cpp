#include "progress/report.h"

#include "platform/files.h"
#include "widgets/dialogs.h"
#include "widgets/ui.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

namespace progress {

namespace {

const QString kChartResource = QStringLiteral("report:chart");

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
        const int height = kChartWidth * report.chart.height() / report.chart.width();
        html += QStringLiteral("<p><img src=\"%1\" width=\"%2\" height=\"%3\"></p>")
                    .arg(kChartResource)
                    .arg(kChartWidth)
                    .arg(height);
    }
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                           "width=\"100%\"><thead><tr>");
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
    const int role = textRole < 0 ? int(Qt::DisplayRole) : textRole;
    Report report;
    for (int c = 0; c < model.columnCount(); ++c)
        report.header << model.headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c) {
            const QVariant text = model.index(r, c).data(role);
            row << (text.isValid() ? text : model.index(r, c).data()).toString();
        }
        report.rows << row;
    }
    return report;
}

void DateReport(Report& report, const QWidget* screen) {
    report.course = screen->window()->windowTitle();
    report.date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QImage ReportPicture(QWidget* widget) {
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
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    document.addResource(QTextDocument::ImageResource, QUrl(kChartResource), report.chart);
    document.setHtml(documentHtml(report));
    // Left without a page size of its own, the document is cut to the
    // device's pages with their numbers at the foot of each.
    document.print(&device);
}

void SaveReportPdf(const Report& report, const QString& file) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setTitle(report.heading);
        writer.setCreator(report.course);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(report.landscape ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        PaintReport(report, writer);
    }
    // One atomic replacement, as every file the program writes: a failure
    // leaves an older file whole.
    platform::replaceFile(file.toStdString(),
                          std::string_view(pdf.data().constData(), std::size_t(pdf.data().size())),
                          platform::FileErrors::Stream);
}

void PrintReport(QWidget* parent, const Report& report) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setDocName(report.heading);
    if (!widgets::Dialogs::printer(parent, printer))
        return;
    PaintReport(report, printer);
}

CsvRows ReportCsvRows(const Report& report) {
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
    if (file.isEmpty())
        return;
    write(file);
    widgets::Dialogs::information(
        parent, QStringLiteral("Файл сохранён:\n%1")
                    .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())));
}

} // namespace progress
