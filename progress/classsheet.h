#pragma once

#include "accounts/classlist.h"

#include <QByteArray>
#include <QString>

// The class list's file read into a table: CSV by the core, and the
// workbooks of office suites (.xlsx, .ods) through a zip reader and Qt's XML
// reader: the first sheet, its shared and inline strings and numbers.
namespace progress {

// The open dialog's filter for the files that this build reads.
QString ClassListFilter();
// Whether workbooks can be read: the build found the zip library; and the
// old Excel books (.xls), where it found FreeXL.
bool WorkbooksSupported();
bool XlsSupported();

// The file's table by its name's ending (.xlsx, .ods, .xls; anything else
// is read as CSV). Throws RtlError with a message naming the file when it cannot be
// read or is no such workbook.
accounts::ClassTable ReadClassListFile(const QString& file);

// A workbook's first sheet from its bytes.
accounts::ClassTable ReadXlsx(const QByteArray& bytes);
accounts::ClassTable ReadOds(const QByteArray& bytes);
// An old Excel book's first sheet, from its file.
accounts::ClassTable ReadXls(const QString& file);

} // namespace progress
