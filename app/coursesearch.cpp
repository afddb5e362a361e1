/*
 * Reads the course's HTML pages under the folder's "data" tree into plain and case-folded text
 * once, then answers every query from memory. index() decodes each page, extracts its title and
 * text through plainText, folds both, and notes where the body starts after a heading that repeats
 * the title; the pages are then ordered by menu place and path. search() splits and folds the
 * query, keeps the pages where every word begins a word of the text or the title, and asks the
 * guard whether each page may open. It then ranks the pages and cuts an excerpt around the first
 * hit. Because folding keeps one UTF-16 unit for each unit, positions found in folded text index
 * the original text directly.
 */
#include "app/coursesearch.h"

#include "app/contentitems.h"
#include "platform/htmltext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace app {

namespace {

// Characters of the excerpt before and after its first hit.
constexpr int kExcerptBefore = 60;
constexpr int kExcerptAfter = 120;

// Returns the first whitespace at or after from, or -1 when there is none; the excerpt uses it to
// drop a word cut at its start.
qsizetype nextBlank(const QString& text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i].isSpace())
            return i;
    }
    return -1;
}

// Scans backwards from to, clamped to the last index, for whitespace; on empty text the start is
// -1, so the loop never runs and -1 is returned.
qsizetype lastBlank(const QString& text, qsizetype to) {
    for (qsizetype i = std::min(to, text.size() - 1); i >= 0; --i) {
        if (text[i].isSpace())
            return i;
    }
    return -1;
}

// Where the page lies in the menus: the content items in menu order first,
// every other page after them by its path.
int menuPlace(const QString& path) {
    // Counts the items passed, so a path that no item names gets the item count: all such pages
    // share one place and fall back to path order in the sort. The comparison ignores letter case.
    int place = 0;
    for (const ContentItem& item : kContentItems) {
        const QString page =
            QString::fromUtf8(item.page.data(), static_cast<qsizetype>(item.page.size()));
        if (page.compare(path, Qt::CaseInsensitive) == 0)
            return place;
        ++place;
    }
    return place;
}

// An unreadable file yields empty text rather than an error, so the page is still indexed.
QString readPage(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    // The page's own charset, UTF-8 when it names none.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    // An invalid decoder means the page names a charset that QStringDecoder does not support; that
    // page is also read as UTF-8.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

} // namespace

CourseSearch::CourseSearch(QString folder) : folder_(std::move(folder)) {}

// Surrogate halves are left as they are, so letters outside the BMP keep their case; every other
// unit is replaced by its simple case fold, which keeps the length.
QString CourseSearch::folded(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (!c.isSurrogate())
            c = QChar(static_cast<char16_t>(QChar::toCaseFolded(c.unicode())));
    }
    return out;
}

// Example: "  «Қазақ», тілі!  " gives "Қазақ" and "тілі", because the quotes and the comma are
// punctuation. "--" stays "--", and a later word that differs only in case is dropped, keeping the
// first spelling.
QStringList CourseSearch::words(const QString& query) {
    QStringList out;
    for (QString word : query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        qsizetype from = 0;
        qsizetype to = word.size();
        while (from < to && word[from].isPunct())
            ++from;
        while (to > from && word[to - 1].isPunct())
            --to;
        // A word of nothing but punctuation is looked for as typed.
        if (from < to)
            word = word.mid(from, to - from);
        if (!word.isEmpty() && !out.contains(word, Qt::CaseInsensitive))
            out << word;
    }
    return out;
}

// The HTML goes to the platform reader as UTF-8, and its title and text come back as std::string,
// which fromStdString decodes as UTF-8.
QString CourseSearch::plainText(const QString& html, QString* title) {
    const QByteArray utf8 = html.toUtf8();
    const auto page = platform::html::readerText(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (title != nullptr)
        *title = QString::fromStdString(page.title);
    return QString::fromStdString(page.text);
}

void CourseSearch::index() {
    // indexed_ is set before any file is read, so a failure partway still leaves the index as
    // read; later calls never rescan the folder.
    if (indexed_)
        return;
    indexed_ = true;
    const QString data = QDir(folder_).filePath(QStringLiteral("data"));
    QDirIterator it(data, {QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        Page page;
        // Rebuilds the path in the content items' form: data/info/a.html gives "info/a.html", then
        // "\data\info/a.html", and after the replace "\data\info\a.html".
        page.path = QStringLiteral("\\data\\") + QDir(data).relativeFilePath(file);
        page.path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        page.text = plainText(readPage(file), &page.title);
        if (page.title.isEmpty())
            page.title = QFileInfo(file).fileName();
        page.foldedTitle = folded(page.title);
        page.foldedText = folded(page.text);
        // Example: title "Kirispe" and text "kirispe\nBody" give bodyFrom 7, then 8 past the
        // newline. The folded strings are compared so case does not matter, and the index is valid
        // in text because folding keeps lengths.
        if (!page.foldedTitle.isEmpty() && page.foldedText.startsWith(page.foldedTitle)) {
            page.bodyFrom = page.foldedTitle.size();
            if (page.bodyFrom < page.text.size() && page.text[page.bodyFrom].isSpace())
                ++page.bodyFrom;
        }
        pages_.push_back(std::move(page));
    }
    // menuPlace rescans the item list for both pages at every comparison.
    std::sort(pages_.begin(), pages_.end(), [](const Page& a, const Page& b) {
        const int pa = menuPlace(a.path);
        const int pb = menuPlace(b.path);
        return pa != pb ? pa < pb : a.path < b.path;
    });
}

int CourseSearch::pageCount() {
    // The first count triggers the full read of the pages.
    index();
    return static_cast<int>(pages_.size());
}

namespace {

// Words are found where they begin: "қыр" finds "қырлар", not "тақырып".
qsizetype wordAt(const QString& text, const QString& word, qsizetype from) {
    // On a match that follows a letter or digit, the search resumes one unit further on.
    for (qsizetype at = text.indexOf(word, from); at >= 0; at = text.indexOf(word, at + 1)) {
        if (at == 0 || !text.at(at - 1).isLetterOrNumber())
            return at;
    }
    return -1;
}

qsizetype wordCount(const QString& text, const QString& word) {
    qsizetype count = 0;
    // Each count starts one unit past the previous start, so only starts that wordAt accepts are
    // counted.
    for (qsizetype at = wordAt(text, word, 0); at >= 0; at = wordAt(text, word, at + 1))
        ++count;
    return count;
}

} // namespace

QList<SearchHit> CourseSearch::search(const QString& query) {
    const QStringList typed = words(query);
    // An empty query returns before index(), so it never reads the pages.
    if (typed.isEmpty())
        return {};
    index();
    QStringList wanted;
    for (const QString& w : typed)
        wanted << folded(w);

    // inTitle stays true only while every word is in the title. first is the earliest hit in
    // foldedText by the earlier() rule, which is also a position in text, and -1 when every word
    // was found only in the title.
    struct Found {
        const Page* page;
        bool inTitle;
        qsizetype hits;
        qsizetype first;
        qsizetype firstLength;
        QString refusal;
    };
    std::vector<Found> found;
    for (const Page& page : pages_) {
        // A hit in the text below the heading that repeats the title counts
        // before one in that heading.
        const auto firstHit = [&page](const QString& needle) -> qsizetype {
            // Prefers a hit at or after bodyFrom and falls back to one inside the repeated
            // heading.
            const qsizetype below = wordAt(page.foldedText, needle, page.bodyFrom);
            return below >= 0 ? below : wordAt(page.foldedText, needle, 0);
        };
        const auto earlier = [&page](qsizetype a, qsizetype b) {
            // If both positions lie on the same side of bodyFrom, the smaller wins; otherwise the
            // body position wins. With bodyFrom 8, a = 20 beats b = 3.
            return (a < page.bodyFrom) == (b < page.bodyFrom) ? a < b : a >= page.bodyFrom;
        };
        Found f{&page, true, 0, -1, 0, {}};
        bool all = true;
        for (const QString& w : wanted) {
            const qsizetype at = firstHit(w);
            const bool titled = wordAt(page.foldedTitle, w, 0) >= 0;
            // A word must occur in the text or the title, or the page is dropped.
            if (at < 0 && !titled) {
                all = false;
                break;
            }
            f.inTitle = f.inTitle && titled;
            if (at >= 0) {
                // Counts every occurrence in the whole text, the heading included.
                f.hits += wordCount(page.foldedText, w);
                if (f.first < 0 || earlier(at, f.first)) {
                    f.first = at;
                    f.firstLength = w.size();
                }
            }
        }
        if (!all)
            continue;
        // The words as typed, side by side: the hit is the whole phrase.
        if (wanted.size() > 1) {
            // The phrase is found only where the folded words stand separated by a single space;
            // otherwise the earliest single-word hit stays.
            const QString phrase = wanted.join(QLatin1Char(' '));
            if (const qsizetype at = firstHit(phrase); at >= 0) {
                f.first = at;
                f.firstLength = phrase.size();
            }
        }
        if (guard_) {
            // Turns the page path back into slashes and appends it to the folder, so
            // "\data\info\a.html" in folder "/c" asks the guard about "/c/data/info/a.html".
            QString file = page.path;
            file.replace(QLatin1Char('\\'), QLatin1Char('/'));
            f.refusal = guard_(QUrl::fromLocalFile(folder_ + file));
        }
        found.push_back(f);
    }
    // The pages the user may open come first.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.refusal.isEmpty() != b.refusal.isEmpty())
            return a.refusal.isEmpty();
        if (a.inTitle != b.inTitle)
            return a.inTitle;
        return a.hits > b.hits;
    });

    QList<SearchHit> hits;
    for (const Found& f : found) {
        const QString& text = f.page->text;
        SearchHit hit;
        hit.path = f.page->path;
        hit.title = f.page->title;
        // The words only in the title: the excerpt is the page's beginning.
        const qsizetype at = std::max<qsizetype>(f.first, 0);
        // The title is shown above the excerpt: its copy on the page is not.
        const qsizetype start = at >= f.page->bodyFrom ? f.page->bodyFrom : 0;
        // Example: at 200 and firstLength 5 give from 140 and to 325, provided the text is at
        // least that long.
        qsizetype from = std::max<qsizetype>(at - kExcerptBefore, start);
        qsizetype to = std::min<qsizetype>(at + f.firstLength + kExcerptAfter, text.size());
        // Whole words only at the cut ends.
        if (from > start) {
            // from moves past the first blank only when that blank lies before the hit, so the hit
            // is never cut.
            const qsizetype blank = nextBlank(text, from);
            if (blank >= 0 && blank < at)
                from = blank + 1;
        }
        if (to < text.size()) {
            const qsizetype blank = lastBlank(text, to);
            // to moves back to the last blank only when that blank lies past the end of the hit.
            if (blank > at + f.firstLength)
                to = blank;
        }
        hit.excerpt = (from > start ? QStringLiteral("…") : QString()) +
                      text.mid(from, to - from).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                      (to < text.size() ? QStringLiteral("…") : QString());
        // The term is taken from the unfolded text, so its case matches the page; for a title-only
        // page it is the first typed word.
        hit.term = f.first >= 0 ? text.mid(f.first, f.firstLength) : typed.first();
        hit.refusal = f.refusal;
        hits << hit;
    }
    return hits;
}

} // namespace app
