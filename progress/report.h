#pragma once

#include "progress/csv.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemModel;
class QPagedPaintDevice;
class QWidget;

// A table for paper: an A4 document with a title, the table with its header
// repeated on every page, page numbers, and a chart where there is one.
namespace progress {

struct Report {
    QString course;  // the course's name
    QString heading; // what the table is: "Сводная ведомость", "Анализ вопросов — Тест 3"
    QString date;    // the day it was made, "01.09.2026"
    QString note;    // a line under the title, or empty
    QStringList header;
    int wideColumn = -1;    // a column of long texts, given the most room
    bool landscape = false; // A4 on its side, for a table of many columns
    QList<QStringList> rows;
    QImage chart; // or null
};

// The table as the view shows it, row by row in the model's order; the text
// of each cell is its textRole data (Qt::DisplayRole by default).
Report ReportOfModel(const QAbstractItemModel& model, int textRole = -1);
// The course's name and today's date, from the window that the widget is in.
void DateReport(Report& report, const QWidget* screen);
// A widget drawn at twice its size, for the paper's finer dots.
QImage ReportPicture(QWidget* widget);

// The document laid out on the device's pages and painted.
void PaintReport(const Report& report, QPagedPaintDevice& device);
// Writes the PDF file; throws "Cannot create file ..." when it cannot.
void SaveReportPdf(const Report& report, const QString& file);
// Through the printer dialog; nothing when it is cancelled.
void PrintReport(QWidget* parent, const Report& report);

// A new student's password on a slip of paper to cut out and hand over.
struct PasswordSlip {
    QString name;
    QString group;
    QString password;
};
// A4 pages of slips, two across, each framed by a dashed line to cut along,
// with the program's name on top.
void PaintSlips(const QString& program, const QList<PasswordSlip>& slips,
                QPagedPaintDevice& device);
// Writes the PDF file of the slips; throws "Cannot create file ..." when it cannot.
void SaveSlipsPdf(const QString& program, const QList<PasswordSlip>& slips, const QString& file);

// The header and the rows of a report, for a spreadsheet.
CsvRows ReportCsvRows(const Report& report);

// The one way the administrator's screens save a file: the save dialog,
// proposing that name in the program's folder, then write(file), then a
// notice that names the saved file. Nothing when the dialog is cancelled.
void ExportFile(QWidget* parent, const char* proposedName,
                const std::function<void(const QString& file)>& write);

} // namespace progress
