#include "app/contentscreen.h"

#include "app/ui.h"

#include <QResizeEvent>
#include <QUrl>
#include <QWebEngineView>

namespace app {

ContentScreen::ContentScreen(QWidget* parent)
    : Screen("Panel1", ui::kButtonFace, QRect(), parent), WebBrowser1(new QWebEngineView(this)) {
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
}

QString ContentScreen::pageAddress(const QString& currentDirectory, const QString& path) {
    return currentDirectory + path;
}

void ContentScreen::Navigate(const QString& address) {
    lastAddress_ = address;
    QString file = address;
#ifndef _WIN32
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // At the root the address holds two separators in a row, which a file URL
    // would take for a host name.
    while (file.startsWith(QStringLiteral("//")))
        file.remove(0, 1);
#endif
    WebBrowser1->load(QUrl::fromLocalFile(file));
}

void ContentScreen::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    WebBrowser1->setGeometry(contentsRect());
}

} // namespace app
