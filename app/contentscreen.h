#pragma once

#include "app/screen.h"

#include <QString>

class QWebEngineView;

namespace app {

// The content screen Panel1: the embedded browser WebBrowser1 fills it.
class ContentScreen : public Screen {
    Q_OBJECT
public:
    explicit ContentScreen(QWidget* parent);

    // The browser's navigate: loads the local file at this address.
    void Navigate(const QString& address);
    // The address of the last Navigate, as it was handed over.
    QString lastAddress() const { return lastAddress_; }
    QWebEngineView* browser() const { return WebBrowser1; }

    // The address of a page: the current directory followed by the page's
    // path, unchanged.
    static QString pageAddress(const QString& currentDirectory, const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWebEngineView* WebBrowser1;
    QString lastAddress_;
};

} // namespace app
