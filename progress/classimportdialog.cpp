/*
 * Previews and then carries out the import of a class list held as a table of text cells. The
 * constructor builds one combo box per column role plus a header-row box, preselects what
 * DetectClassColumns found and runs preview. After that, any change in a box runs preview again,
 * which recomputes rows_ through PreviewClassList and repaints the grid and the summary. The
 * import button registers the new rows into users_, the caller's vector held by reference, emits
 * imported, reports the counts, closes the dialog and offers password slips as a PDF.
 * StartClassImport asks for the file, reads it and opens the dialog without waiting for it.
 */
#include "progress/classimportdialog.h"

#include "accounts/users.h"
#include "platform/codec.h"
#include "progress/classsheet.h"
#include "progress/report.h"
#include "widgets/dialogs.h"
#include "widgets/handler.h"
#include "widgets/text.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace progress {

namespace {

// The rows looked at for a header, as the core looks.
constexpr std::size_t kHeaderRows = 10;

// Spreadsheet column letters from a zero-based index, in base 26 with no zero digit: column 0
// gives "A"; column 27 gives n = 28, letter (27 % 26) = 'B', then n = 27 / 26 = 1 prepends 'A', so
// "AB".
QString columnLetter(std::size_t column) {
    QString letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(static_cast<char16_t>(u'A' + (n - 1) % 26)));
    return letters;
}

// Each item's data is the zero-based column, and optional boxes start with a "none" item holding
// -1, which chosen turns back into no column. The width is that of the longest row, because table
// rows can differ in length.
QComboBox* columnBox(QWidget* parent, const char* name, const accounts::ClassTable& table,
                     bool optional) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    if (optional)
        box->addItem(QStringLiteral("— нет —"), -1);
    std::size_t width = 0;
    for (const auto& row : table)
        width = std::max(width, row.size());
    for (std::size_t c = 0; c < width; ++c) {
        // The column's first text, to know it by.
        QString sample;
        // Only the first kHeaderRows rows are searched, and the search stops at the first cell
        // that is not blank once simplified; that sample is cut to 30 characters.
        for (std::size_t r = 0; r < table.size() && r < kHeaderRows && sample.isEmpty(); ++r) {
            if (c < table[r].size())
                sample = QString::fromStdString(table[r][c]).simplified().left(30);
        }
        box->addItem(sample.isEmpty() ? columnLetter(c)
                                      : QStringLiteral("%1: %2").arg(columnLetter(c), sample),
                     static_cast<int>(c));
    }
    return box;
}

// findData gives -1 for a value the box does not hold; std::max then falls back to index 0, which
// on every box built here is the "none" or "no header" item.
void choose(QComboBox* box, const std::optional<std::size_t>& column) {
    const int at = box->findData(column ? static_cast<int>(*column) : -1);
    box->setCurrentIndex(std::max(at, 0));
}

// Item data -1, the "none" item, reads as no column; any other value is a zero-based column or
// row.
std::optional<std::size_t> chosen(const QComboBox* box) {
    const int column = box->currentData().toInt();
    if (column < 0)
        return std::nullopt;
    return static_cast<std::size_t>(column);
}

// Refused leaves the switch, so it ends in the reason text decoded from UTF-8; so does any value
// outside the three named.
QString outcomeText(const accounts::ClassRow& row) {
    switch (row.outcome) {
    case accounts::ClassRowOutcome::New:
        return QStringLiteral("Новый");
    case accounts::ClassRowOutcome::Registered:
        return QStringLiteral("Уже зарегистрирован (не изменится)");
    case accounts::ClassRowOutcome::Refused:
        break;
    }
    return QStringLiteral("Отказ: %1").arg(widgets::fromUtf8(row.reason));
}

QString countsText(int fresh, int registered, int refused) {
    return QStringLiteral("Новых: %1, уже зарегистрированы: %2, отказ: %3")
        .arg(fresh)
        .arg(registered)
        .arg(refused);
}

} // namespace

// users is held by reference and changed by the import, so the caller's vector must outlive the
// dialog; table and below are moved in.
ClassImportDialog::ClassImportDialog(QWidget* parent, std::vector<platform::StoredText>& users,
                                     accounts::ClassTable table, const QString& fileName,
                                     accounts::RandomBelow below)
    : QDialog(parent), users_(users), table_(std::move(table)), below_(std::move(below)) {
    setObjectName(QStringLiteral("ClassImportDialog"));
    setWindowTitle(QStringLiteral("Импорт списка группы — %1").arg(QFileInfo(fileName).fileName()));
    resize(820, 560);

    // Detection runs on the whole table, and its results are applied before any signal is
    // connected, so these choose calls do not run preview.
    const accounts::ClassColumns detected = accounts::DetectClassColumns(table_);
    NameColumnBox = columnBox(this, "NameColumnBox", table_, true);
    GroupColumnBox = columnBox(this, "GroupColumnBox", table_, true);
    PasswordColumnBox = columnBox(this, "PasswordColumnBox", table_, true);
    GivenNameColumnBox = columnBox(this, "GivenNameColumnBox", table_, true);
    PatronymicColumnBox = columnBox(this, "PatronymicColumnBox", table_, true);
    choose(NameColumnBox, detected.name);
    choose(GivenNameColumnBox, detected.givenName);
    choose(PatronymicColumnBox, detected.patronymic);
    choose(GroupColumnBox, detected.group);
    choose(PasswordColumnBox, detected.password);
    // Offers only the first kHeaderRows rows as a header: the item text is one-based ("строка 1"),
    // the data is zero-based, and -1 means no header.
    HeaderRowBox = new QComboBox(this);
    HeaderRowBox->setObjectName(QStringLiteral("HeaderRowBox"));
    HeaderRowBox->addItem(QStringLiteral("нет заголовка"), -1);
    for (std::size_t r = 0; r < table_.size() && r < kHeaderRows; ++r)
        HeaderRowBox->addItem(QStringLiteral("строка %1").arg(r + 1), static_cast<int>(r));
    choose(HeaderRowBox, detected.headerRow);

    auto* columns = new QFormLayout;
    columns->addRow(QStringLiteral("Аты-жөні / ФИО (или фамилия):"), NameColumnBox);
    columns->addRow(QStringLiteral("Аты / Имя (если отдельно):"), GivenNameColumnBox);
    columns->addRow(QStringLiteral("Әкесінің аты / Отчество (если отдельно):"),
                    PatronymicColumnBox);
    columns->addRow(QStringLiteral("Топ / Группа:"), GroupColumnBox);
    columns->addRow(QStringLiteral("Құпия сөз / Пароль:"), PasswordColumnBox);
    columns->addRow(QStringLiteral("Заголовок:"), HeaderRowBox);

    ClassPreviewGrid = new QTableWidget(this);
    ClassPreviewGrid->setObjectName(QStringLiteral("ClassPreviewGrid"));
    ClassPreviewGrid->setColumnCount(5);
    ClassPreviewGrid->setHorizontalHeaderLabels({QStringLiteral("Строка"), QStringLiteral("ФИО"),
                                                 QStringLiteral("Группа"), QStringLiteral("Пароль"),
                                                 QStringLiteral("Результат")});
    ClassPreviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ClassPreviewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ClassPreviewGrid->verticalHeader()->hide();
    // The result column takes the spare width; the name column starts at a fixed 240 pixels.
    ClassPreviewGrid->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    ClassPreviewGrid->setColumnWidth(1, 240);

    ClassPreviewSummary = new QLabel(this);
    ClassPreviewSummary->setObjectName(QStringLiteral("ClassPreviewSummary"));
    auto* buttons = new QDialogButtonBox(this);
    // Nothing connects the button box's accepted signal, so this accept-role button closes the
    // dialog only through the accept call in ClassImportButtonClick.
    ClassImportButton =
        buttons->addButton(QStringLiteral("Импортировать"), QDialogButtonBox::AcceptRole);
    ClassImportButton->setObjectName(QStringLiteral("ClassImportButton"));
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ClassCancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(ClassPreviewGrid, 1);
    layout->addWidget(ClassPreviewSummary);
    layout->addWidget(buttons);

    for (QComboBox* box : {NameColumnBox, GivenNameColumnBox, PatronymicColumnBox, GroupColumnBox,
                           PasswordColumnBox, HeaderRowBox})
        connect(box, &QComboBox::currentIndexChanged, this, &ClassImportDialog::preview);
    widgets::connectHandler(ClassImportButton, &QPushButton::clicked, this,
                            &ClassImportDialog::ClassImportButtonClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first fill; it is needed because the connections above were made after the boxes got
    // their starting choices.
    preview();
}

// Rebuilds rows_ from the current box choices, then every grid row and the three counts; the
// import button is enabled only when at least one row would be new.
void ClassImportDialog::preview() {
    accounts::ClassColumns columns;
    columns.name = chosen(NameColumnBox);
    columns.givenName = chosen(GivenNameColumnBox);
    columns.patronymic = chosen(PatronymicColumnBox);
    columns.group = chosen(GroupColumnBox);
    columns.password = chosen(PasswordColumnBox);
    columns.headerRow = chosen(HeaderRowBox);
    // rows_ is replaced wholesale each time, and below_ is passed on unchanged.
    rows_ = accounts::PreviewClassList(table_, columns, below_);

    ClassPreviewGrid->setRowCount(static_cast<int>(rows_.size()));
    int fresh = 0;
    int registered = 0;
    int refused = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const accounts::ClassRow& row = rows_[i];
        const int r = static_cast<int>(i);
        const bool isNew = row.outcome == accounts::ClassRowOutcome::New;
        // The password cell stays empty unless the row is new, so no password of an existing or
        // refused row is shown.
        const QString cells[] = {QString::number(row.line), QString::fromStdString(row.name),
                                 QString::fromStdString(row.group),
                                 isNew ? QString::fromStdString(row.password) : QString(),
                                 outcomeText(row)};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Refused rows are drawn in dark red, rows already registered in grey, and new rows in
            // the default colour.
            if (row.outcome == accounts::ClassRowOutcome::Refused)
                item->setForeground(QColor(0xC0, 0, 0));
            else if (!isNew)
                item->setForeground(Qt::gray);
            ClassPreviewGrid->setItem(r, c, item);
        }
        if (isNew && row.passwordGenerated)
            ClassPreviewGrid->item(r, 3)->setToolTip(QStringLiteral("Пароль создан программой"));
        fresh += isNew ? 1 : 0;
        registered += row.outcome == accounts::ClassRowOutcome::Registered ? 1 : 0;
        refused += row.outcome == accounts::ClassRowOutcome::Refused ? 1 : 0;
    }
    ClassPreviewSummary->setText(countsText(fresh, registered, refused));
    ClassImportButton->setEnabled(fresh > 0);
}

// Asks for confirmation when some rows are refused, registers the new students, then reports,
// closes and offers slips for the rows actually registered.
void ClassImportDialog::ClassImportButtonClick() {
    const auto refused = std::count_if(rows_.begin(), rows_.end(), [](const auto& r) {
        return r.outcome == accounts::ClassRowOutcome::Refused;
    });
    if (refused > 0 &&
        widgets::Dialogs::warning(
            this,
            QStringLiteral("Строк с отказом: %1. Они не будут импортированы. Продолжить?")
                .arg(refused),
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    std::vector<platform::StoredText> registered;
    try {
        // RegisterStudents returns the names it registered. On any exception imported is still
        // emitted, because the users list may have been read afresh, and the exception then goes
        // on to the caller.
        registered = accounts::RegisterStudents(users_, accounts::NewStudents(rows_));
    } catch (...) {
        // The files are as they were; the list may have been read afresh.
        emit imported();
        throw;
    }
    emit imported();
    // Keeps only the rows whose student name is among those returned, so a new row that
    // RegisterStudents did not register gets no slip.
    std::vector<accounts::ClassRow> done;
    for (const auto& row : rows_) {
        if (row.student && std::find(registered.begin(), registered.end(),
                                     row.student->name.text()) != registered.end())
            done.push_back(row);
    }
    // Rows already registered at preview time, plus new rows that RegisterStudents left out: with
    // 2 registered, 5 new and 3 returned, already is 2 + (5 - 3) = 4.
    const int already =
        static_cast<int>(std::count_if(
            rows_.begin(), rows_.end(),
            [](const auto& r) { return r.outcome == accounts::ClassRowOutcome::Registered; })) +
        static_cast<int>(accounts::NewStudents(rows_).size() - registered.size());
    widgets::Dialogs::information(this, QStringLiteral("Импорт завершён. Зарегистрировано: %1, "
                                                       "уже были зарегистрированы: %2, отказ: %3.")
                                            .arg(registered.size())
                                            .arg(already)
                                            .arg(refused));
    // The dialog is closed before the slips are offered, and offerSlips parents its boxes on
    // parentWidget rather than on this dialog.
    accept();
    if (!done.empty())
        offerSlips(done);
}

void ClassImportDialog::offerSlips(const std::vector<accounts::ClassRow>& registered) {
    // Anything other than Yes ends here and writes no file.
    if (widgets::Dialogs::warning(
            parentWidget(),
            QStringLiteral("Сохранить листки с паролями новых учеников (%1) в PDF, чтобы "
                           "распечатать и раздать?")
                .arg(registered.size()),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QList<PasswordSlip> slips;
    for (const auto& row : registered)
        slips.append({QString::fromStdString(row.name), QString::fromStdString(row.group),
                      QString::fromStdString(row.password)});
    // The PDF names the program by the top-level window's title, or by the application name when
    // there is no parent or that title is empty.
    QString program =
        parentWidget() != nullptr ? parentWidget()->window()->windowTitle() : QString();
    if (program.isEmpty())
        program = QCoreApplication::applicationName();
    ExportFile(parentWidget(), "paroli.pdf",
               [&](const QString& file) { SaveSlipsPdf(program, slips, file); });
}

// An empty file name from the open dialog, as on cancel, returns nullptr, and any exception from
// ReadClassListFile leaves before a dialog is made. open returns at once and the dialog deletes
// itself on close, so the returned pointer must not be kept past that.
ClassImportDialog* StartClassImport(QWidget* parent, std::vector<platform::StoredText>& users,
                                    accounts::RandomBelow below) {
    const QString file = widgets::Dialogs::openFileName(parent, ClassListFilter());
    if (file.isEmpty())
        return nullptr;
    accounts::ClassTable table = ReadClassListFile(file);
    auto* dialog = new ClassImportDialog(parent, users, std::move(table), file, std::move(below));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace progress
