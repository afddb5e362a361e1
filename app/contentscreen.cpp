#include "app/contentscreen.h"

#include "widgets/ui.h"

#include <QLabel>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace app {

namespace {

// A refused navigation leaves the page that is shown where it is.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(ContentScreen* screen, QObject* parent) : QWebEnginePage(parent), screen_(screen) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType /*type*/,
                                 bool isMainFrame) override {
        return screen_->admits(url, isMainFrame);
    }

private:
    ContentScreen* screen_;
};

// What a page fetches by other means (a script's request, an object) is
// refused by the same rule.
class GuardedRequests : public QWebEngineUrlRequestInterceptor {
public:
    GuardedRequests(ContentScreen* screen, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), screen_(screen) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!screen_->admits(info.requestUrl()))
            info.block(true);
    }

private:
    ContentScreen* screen_;
};

// The file URL of a navigated address.
QUrl urlOf(const QString& address) {
    QString file = address;
#ifndef _WIN32
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // At the root the address holds two separators in a row, which a file URL
    // would take for a host name.
    while (file.startsWith(QStringLiteral("//")))
        file.remove(0, 1);
#endif
    return QUrl::fromLocalFile(file);
}

} // namespace

ContentScreen::ContentScreen(QWidget* parent)
    : widgets::Screen("Panel1", widgets::ui::kButtonFace, QRect(), parent),
      WebBrowser1(new QWebEngineView(this)), LockNotice(new QLabel(this)) {
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto* page = new GuardedPage(this, WebBrowser1);
    page->setUrlRequestInterceptor(new GuardedRequests(this, page));
    WebBrowser1->setPage(page);

    LockNotice->setObjectName(QStringLiteral("LockNotice"));
    LockNotice->setFont(widgets::ui::fontOf(widgets::ui::kSansSerif, 13));
    widgets::ui::setBackground(LockNotice, 0xFFFFFFE1);
    widgets::ui::setTextColour(LockNotice, widgets::ui::kBlack);
    LockNotice->setContentsMargins(8, 0, 8, 0);
    LockNotice->setFrameStyle(QFrame::Box | QFrame::Plain);
    LockNotice->setMinimumHeight(LockNotice->sizeHint().height() + 6);
    LockNotice->hide();
    // The notice takes its own room under the page, which gives it up: the
    // page's last line and its scroll bar stay in view.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(WebBrowser1, 1);
    layout->addWidget(LockNotice);
}

QString ContentScreen::pageAddress(const QString& currentDirectory, const QString& path) {
    return currentDirectory + path;
}

bool ContentScreen::admits(const QUrl& address, bool replacesPage) {
    const QString refusal = guard_ ? guard_(address) : QString();
    if (refusal.isEmpty()) {
        if (replacesPage)
            LockNotice->hide();
        return true;
    }
    LockNotice->setText(refusal);
    LockNotice->show();
    return false;
}

void ContentScreen::Navigate(const QString& address) {
    lastAddress_ = address;
    // A highlight asked for an earlier page is dropped.
    disconnect(highlight_);
    const QUrl url = urlOf(address);
    // Decided here rather than only when the engine asks, so the notice is
    // settled as soon as the menu is chosen and not some time later.
    if (admits(url, true))
        WebBrowser1->load(url);
}

void ContentScreen::highlightOnLoad(const QString& text) {
    disconnect(highlight_);
    const QUrl wanted = urlOf(lastAddress_);
    // The end of an earlier load that was cut short does not count.
    highlight_ =
        connect(WebBrowser1, &QWebEngineView::loadFinished, this, [this, text, wanted](bool ok) {
            if (WebBrowser1->url() != wanted)
                return;
            disconnect(highlight_);
            if (ok)
                WebBrowser1->page()->findText(text);
        });
}

} // namespace app
