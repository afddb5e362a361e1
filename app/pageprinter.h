#pragma once

#include <QObject>

#include <memory>
#include <string_view>

class QPrinter;
class QWebEngineView;
class QWidget;

namespace app {

inline constexpr std::string_view kPrintFailedMessage =
    "Бетті басып шығару мүмкін болмады. — Не удалось напечатать страницу.";

// Prints the page a browser shows, figures included, on a printer or into a
// PDF file, as the printer dialog decides. The printer and its settings are
// kept from one print to the next.
class PagePrinter : public QObject {
    Q_OBJECT
public:
    explicit PagePrinter(QWidget* window);
    ~PagePrinter() override;

    // Asks for the printer, then prints. False when the dialog was cancelled
    // or the last print is still going on.
    bool print(QWebEngineView* view);
    bool busy() const { return busy_; }

signals:
    // The print has gone to the printer or the file, or failed (the user has
    // been told).
    void finished(bool ok);

private:
    void done(bool ok);

    QWidget* window_;
    std::unique_ptr<QPrinter> printer_;
    bool busy_ = false;
};

} // namespace app
