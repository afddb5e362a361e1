/*
 * Presents course search in a dialog. Every change to the query reruns CourseSearch::search and
 * refills the list. hits_ holds the results in row order, and every row lookup relies on that. A
 * delegate paints each row from the rich text stored under kRichRole. Choosing an open result
 * accepts the dialog and emits pageChosen with the page's path and the term to highlight; choosing
 * a closed one shows its refusal in the status line and in an information box. Arrow and page keys
 * typed in the edit are forwarded to the list, so the focus stays in the edit.
 */
#include "app/searchdialog.h"

#include "widgets/dialogs.h"
#include "widgets/ui.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// A result as rich text: its title, and below it the piece of text with the
// words in bold, or the reason the page stays closed.
constexpr int kRichRole = Qt::UserRole + 1;
// The text is offset kMargin from the left and kMargin/2 from the top, and sizeHint adds kMargin
// to the height.
constexpr int kMargin = 6;

// The words of the query in bold, letter case ignored.
QString boldWords(const QString& text, const QStringList& words) {
    // Folding keeps positions, so the bold flags set in folded text apply to the original. Unlike
    // search, matches count anywhere, even inside words: "тілі тіл" with the word "тіл" gives
    // "<b>тіл</b>і <b>тіл</b>". Overlapping words merge into one bold run.
    const QString folded = CourseSearch::folded(text);
    QList<bool> bold(text.size(), false);
    for (const QString& w : words) {
        const QString f = CourseSearch::folded(w);
        for (qsizetype at = folded.indexOf(f); at >= 0; at = folded.indexOf(f, at + f.size())) {
            for (qsizetype k = at; k < at + f.size(); ++k)
                bold[k] = true;
        }
    }
    QString html;
    bool inBold = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (bold[i] != inBold) {
            html += inBold ? QStringLiteral("</b>") : QStringLiteral("<b>");
            inBold = bold[i];
        }
        // Each character is escaped on its own, so a tag never falls inside an entity.
        html += QString(text[i]).toHtmlEscaped();
    }
    if (inBold)
        html += QStringLiteral("</b>");
    return html;
}

class ResultDelegate : public QStyledItemDelegate {
public:
    explicit ResultDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // The text is cleared, so the style draws only the background and the selection; the
        // document is drawn over it.
        o.text.clear();
        const QWidget* view = o.widget;
        QStyle* style = view != nullptr ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, view);

        QTextDocument doc;
        // Uses the same layOut as sizeHint, so the painted height matches the one reserved for the
        // row.
        layOut(doc, index, o.rect.width());
        painter->save();
        painter->translate(o.rect.topLeft() + QPoint(kMargin, kMargin / 2));
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = o.palette;
        // Selected rows use the palette's highlighted text colour.
        const bool selected = (o.state & QStyle::State_Selected) != 0;
        context.palette.setColor(
            QPalette::Text, o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        doc.documentLayout()->draw(painter, context);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QTextDocument doc;
        // The row width is the viewport's, not the option's, and the document is laid out again on
        // every call.
        layOut(doc, index, list_->viewport()->width());
        Q_UNUSED(option);
        return QSize(list_->viewport()->width(), static_cast<int>(doc.size().height()) + kMargin);
    }

private:
    void layOut(QTextDocument& doc, const QModelIndex& index, int width) const {
        doc.setDefaultFont(list_->font());
        doc.setDocumentMargin(0);
        doc.setHtml(index.data(kRichRole).toString());
        // The text width never drops below 50, however narrow the list.
        doc.setTextWidth(std::max(width - 2 * kMargin, 50));
    }

    QListWidget* list_;
};

QString countLine(qsizetype found) {
    if (found == 0)
        return QStringLiteral("Ештеңе табылмады. — Ничего не найдено.");
    return QStringLiteral("Табылған беттер: %1 — Найдено страниц: %1").arg(found);
}

} // namespace

// The children are parented to the dialog, which owns them.
SearchDialog::SearchDialog(CourseSearch& search, QWidget* parent)
    : QDialog(parent), search_(search), SearchEdit(new QLineEdit(this)),
      SearchResults(new QListWidget(this)), SearchStatus(new QLabel(this)),
      SearchOpen(new QPushButton(QStringLiteral("Ашу / Открыть"), this)) {
    setObjectName(QStringLiteral("SearchDialog"));
    setWindowTitle(QStringLiteral("Іздеу / Поиск"));
    setFont(widgets::ui::fontOf(widgets::ui::kSansSerif, 13, false));
    resize(680, 520);

    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(
        QStringLiteral("Курстың беттерінен іздейтін сөздер / Слова для поиска по страницам курса:"),
        this);
    prompt->setObjectName(QStringLiteral("SearchPrompt"));
    prompt->setWordWrap(true);
    layout->addWidget(prompt);

    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setFont(widgets::ui::fontOf(widgets::ui::kSansSerif, 16, false));
    SearchEdit->setClearButtonEnabled(true);
    // Lets eventFilter forward the navigation keys to the list.
    SearchEdit->installEventFilter(this);
    layout->addWidget(SearchEdit);

    SearchResults->setObjectName(QStringLiteral("SearchResults"));
    SearchResults->setItemDelegate(new ResultDelegate(SearchResults));
    SearchResults->setResizeMode(QListView::Adjust);
    SearchResults->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    SearchResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list never takes the focus, so typing always goes to the edit.
    SearchResults->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(SearchResults, 1);

    SearchStatus->setObjectName(QStringLiteral("SearchStatus"));
    SearchStatus->setWordWrap(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SearchStatus, 1);
    SearchOpen->setObjectName(QStringLiteral("SearchOpen"));
    // Neither button becomes the default, so Enter in the edit reaches the returnPressed handler
    // rather than clicking a button.
    SearchOpen->setAutoDefault(false);
    SearchOpen->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("Жабу / Закрыть"), this);
    close->setObjectName(QStringLiteral("SearchClose"));
    close->setAutoDefault(false);
    bottom->addWidget(SearchOpen);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // Every keystroke reruns the search; the first run also reads every page.
    connect(SearchEdit, &QLineEdit::textChanged, this, &SearchDialog::refresh);
    // Enter in the edit takes the result marked, the first one to begin with.
    connect(SearchEdit, &QLineEdit::returnPressed, this,
            [this] { chooseResult(SearchResults->currentItem()); });
    connect(SearchResults, &QListWidget::itemActivated, this, &SearchDialog::chooseResult);
    // Clicking a closed result shows its refusal without opening anything.
    connect(SearchResults, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item != nullptr && !hits_.value(SearchResults->row(item)).refusal.isEmpty())
            SearchStatus->setText(hits_.value(SearchResults->row(item)).refusal);
    });
    connect(SearchResults, &QListWidget::currentRowChanged, this,
            [this](int row) { SearchOpen->setEnabled(row >= 0 && hits_[row].refusal.isEmpty()); });
    connect(SearchOpen, &QPushButton::clicked, this,
            [this] { chooseResult(SearchResults->currentItem()); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    SearchEdit->setFocus();
}

void SearchDialog::refresh() {
    // The split words are used only for bolding; search() splits the same text again itself.
    const QStringList words = CourseSearch::words(SearchEdit->text());
    hits_ = search_.search(SearchEdit->text());
    SearchResults->clear();
    for (const SearchHit& hit : hits_) {
        const bool closed = !hit.refusal.isEmpty();
        // The item's plain text holds the title and the excerpt or refusal; the delegate paints
        // the rich form instead.
        auto* item = new QListWidgetItem(
            hit.title + QLatin1Char('\n') + (closed ? hit.refusal : hit.excerpt), SearchResults);
        QString rich = QStringLiteral("<b>%1</b><br>").arg(hit.title.toHtmlEscaped());
        if (closed)
            rich += QStringLiteral("<i><font color=\"#a00000\">%1</font></i>")
                        .arg(hit.refusal.toHtmlEscaped());
        else
            rich += boldWords(hit.excerpt, words);
        item->setData(kRichRole, rich);
        item->setToolTip(hit.path);
    }
    // The first result is marked, so Enter opens it at once.
    SearchResults->setCurrentRow(hits_.isEmpty() ? -1 : 0);
    SearchStatus->setText(words.isEmpty() ? QString() : countLine(hits_.size()));
}

void SearchDialog::chooseResult(QListWidgetItem* item) {
    if (item == nullptr)
        return;
    // value() returns an empty hit for an out-of-range row, which then has no refusal.
    const SearchHit hit = hits_.value(SearchResults->row(item));
    if (!hit.refusal.isEmpty()) {
        // Listed, not opened: the reason is said, and stays in view.
        SearchStatus->setText(hit.refusal);
        widgets::Dialogs::information(this, hit.refusal);
        return;
    }
    // The dialog is accepted before pageChosen is emitted.
    accept();
    emit pageChosen(hit.path, hit.term);
}

bool SearchDialog::eventFilter(QObject* watched, QEvent* event) {
    // The arrows in the edit move through the results; the words stay typed.
    if (watched == SearchEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up ||
            key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) {
            // Returning true keeps the edit from handling the key as well.
            QApplication::sendEvent(SearchResults, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace app
