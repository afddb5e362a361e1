#include "app/pageprinter.h"

#include "widgets/dialogs.h"

#include <QPrinter>
#include <QWebEngineView>

namespace app {

PagePrinter::PagePrinter(QWidget* window)
    : QObject(window), window_(window),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

PagePrinter::~PagePrinter() = default;

bool PagePrinter::print(QWebEngineView* view) {
    // The browser prints one page at a time.
    if (busy_)
        return false;
    printer_->setDocName(view->title());
    if (!widgets::Dialogs::printer(window_, *printer_))
        return false;
    busy_ = true;
    if (printer_->outputFormat() == QPrinter::PdfFormat) {
        // The browser writes the file itself: text stays text, figures stay
        // drawings.
        connect(
            view, &QWebEngineView::pdfPrintingFinished, this,
            [this](const QString&, bool ok) { done(ok); }, Qt::SingleShotConnection);
        view->printToPdf(printer_->outputFileName(), printer_->pageLayout());
    } else {
        connect(view, &QWebEngineView::printFinished, this, &PagePrinter::done,
                Qt::SingleShotConnection);
        view->print(printer_.get());
    }
    return true;
}

void PagePrinter::done(bool ok) {
    busy_ = false;
    if (!ok)
        widgets::Dialogs::error(
            window_, QString::fromUtf8(kPrintFailedMessage.data(),
                                       static_cast<qsizetype>(kPrintFailedMessage.size())));
    emit finished(ok);
}

} // namespace app
