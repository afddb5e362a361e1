#include "app/pageprinter.h"

#include "platform/files.h"
#include "platform/rtlerror.h"
#include "widgets/dialogs.h"

#include <QPointer>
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
        // The browser makes the PDF (text stays text, figures stay drawings)
        // but would write it for this account alone, whatever the umask: the
        // file is written as every other file of the program.
        const std::string file = printer_->outputFileName().toStdString();
        view->printToPdf(
            [printer = QPointer<PagePrinter>(this), file](const QByteArray& pdf) {
                if (!printer)
                    return;
                bool ok = !pdf.isEmpty();
                if (ok) {
                    try {
                        platform::replaceFile(
                            file, std::string_view(pdf.constData(), std::size_t(pdf.size())),
                            platform::FileErrors::Stream);
                    } catch (const platform::RtlError&) {
                        ok = false;
                    }
                }
                printer->done(ok);
            },
            printer_->pageLayout());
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
