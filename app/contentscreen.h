#pragma once

#include "widgets/screen.h"

#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QWebEngineView;

namespace app {

// The content screen Panel1: the embedded browser WebBrowser1 fills it.
class ContentScreen : public widgets::Screen {
    Q_OBJECT
public:
    // Whether a page may be shown: empty when it may, else the line that
    // tells the user why not.
    using PageGuard = std::function<QString(const QUrl& address)>;

    explicit ContentScreen(QWidget* parent);

    // The browser's navigate: loads the local file at this address.
    void Navigate(const QString& address);
    // The address of the last Navigate, as it was handed over.
    QString lastAddress() const { return lastAddress_; }
    QWebEngineView* browser() const { return WebBrowser1; }
    // Once the page of the last Navigate has loaded, the text is looked for
    // on it: every match highlighted, the first brought into view.
    void highlightOnLoad(const QString& text);

    // Every navigation of the browser and every file a page asks for passes
    // the guard, whoever asks: the program, a link, a script, a frame.
    void setPageGuard(PageGuard guard) { guard_ = std::move(guard); }
    // What the guard says of an address; a refusal is shown on the screen,
    // and an admitted page that replaces the shown one clears it.
    bool admits(const QUrl& address, bool replacesPage = false);

    // The address of a page: the current directory followed by the page's
    // path, unchanged.
    static QString pageAddress(const QString& currentDirectory, const QString& path);

private:
    QWebEngineView* WebBrowser1;
    // The line under the page that says why a page stayed closed.
    QLabel* LockNotice;
    QString lastAddress_;
    PageGuard guard_;
    QMetaObject::Connection highlight_;
};

} // namespace app
