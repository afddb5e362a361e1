#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <vector>

namespace app {

// One page that holds every word looked for.
struct SearchHit {
    // The page as the content items name theirs: "\data\info\lig-1.html".
    QString path;
    QString title;
    // A short piece of the page's text around the first hit.
    QString excerpt;
    // The words as the page writes them at the first hit: what to highlight.
    QString term;
    // Why the page stays closed to the user, or empty when it opens.
    QString refusal;
};

// The course pages under "data" as plain text, read once on the first search
// and answered from memory afterwards. Letter case is ignored for every
// alphabet the course uses (Latin, Cyrillic, the Kazakh letters).
class CourseSearch {
public:
    // Empty when a page may be shown, else the line that says why not.
    using PageGuard = std::function<QString(const QUrl& address)>;

    // folder: the one that holds "data" (the current directory of the run).
    explicit CourseSearch(QString folder);

    void setGuard(PageGuard guard) { guard_ = std::move(guard); }

    // The pages that hold all the words of the query, each where a word of
    // the page begins, best first: the pages the user may open before those
    // closed, and among them those whose title holds them all, then those
    // with the most hits.
    QList<SearchHit> search(const QString& query);

    // Reads the pages unless done already; how many there are.
    int pageCount();

    // The words of a query: split at blanks, punctuation around them dropped.
    static QStringList words(const QString& query);
    // The text a reader sees of an HTML page: tags, scripts, styles and the
    // title dropped, entities decoded, blanks collapsed (to a line break
    // between blocks, to a space elsewhere). The page's title (or its first
    // heading) goes to *title.
    static QString plainText(const QString& html, QString* title = nullptr);
    // Letter case folded, one UTF-16 unit for one, so positions carry over.
    static QString folded(const QString& text);

private:
    struct Page {
        QString path;
        QString title;
        QString text;
        QString foldedTitle;
        QString foldedText;
        // Where the text goes on after a heading that repeats the title.
        qsizetype bodyFrom = 0;
    };
    void index();

    QString folder_;
    PageGuard guard_;
    bool indexed_ = false;
    std::vector<Page> pages_;
};

} // namespace app
