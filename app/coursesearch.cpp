#include "app/coursesearch.h"

#include "app/contentitems.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace app {

namespace {

// Characters of the excerpt before and after its first hit.
constexpr int kExcerptBefore = 60;
constexpr int kExcerptAfter = 120;

// Tags that run inside a line of text; any other tag parts words.
bool isInline(const QString& tag) {
    static const QStringList inlineTags = {
        QStringLiteral("a"),    QStringLiteral("abbr"),   QStringLiteral("b"),
        QStringLiteral("big"),  QStringLiteral("cite"),   QStringLiteral("code"),
        QStringLiteral("dfn"),  QStringLiteral("em"),     QStringLiteral("font"),
        QStringLiteral("i"),    QStringLiteral("kbd"),    QStringLiteral("mark"),
        QStringLiteral("q"),    QStringLiteral("s"),      QStringLiteral("small"),
        QStringLiteral("span"), QStringLiteral("strike"), QStringLiteral("strong"),
        QStringLiteral("sub"),  QStringLiteral("sup"),    QStringLiteral("tt"),
        QStringLiteral("u"),    QStringLiteral("var")};
    return inlineTags.contains(tag);
}

// The named entities the pages use or may come to use.
const QHash<QString, QString>& namedEntities() {
    static const QHash<QString, QString> entities = {
        {QStringLiteral("nbsp"), QString(QChar(0x00A0))},
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("shy"), QString()},
        {QStringLiteral("rarr"), QStringLiteral("→")},
        {QStringLiteral("larr"), QStringLiteral("←")},
        {QStringLiteral("uarr"), QStringLiteral("↑")},
        {QStringLiteral("darr"), QStringLiteral("↓")},
        {QStringLiteral("harr"), QStringLiteral("↔")},
        {QStringLiteral("rArr"), QStringLiteral("⇒")},
        {QStringLiteral("mdash"), QStringLiteral("—")},
        {QStringLiteral("ndash"), QStringLiteral("–")},
        {QStringLiteral("minus"), QStringLiteral("−")},
        {QStringLiteral("laquo"), QStringLiteral("«")},
        {QStringLiteral("raquo"), QStringLiteral("»")},
        {QStringLiteral("lsquo"), QStringLiteral("‘")},
        {QStringLiteral("rsquo"), QStringLiteral("’")},
        {QStringLiteral("ldquo"), QStringLiteral("“")},
        {QStringLiteral("rdquo"), QStringLiteral("”")},
        {QStringLiteral("bdquo"), QStringLiteral("„")},
        {QStringLiteral("hellip"), QStringLiteral("…")},
        {QStringLiteral("middot"), QStringLiteral("·")},
        {QStringLiteral("bull"), QStringLiteral("•")},
        {QStringLiteral("deg"), QStringLiteral("°")},
        {QStringLiteral("times"), QStringLiteral("×")},
        {QStringLiteral("divide"), QStringLiteral("÷")},
        {QStringLiteral("plusmn"), QStringLiteral("±")},
        {QStringLiteral("le"), QStringLiteral("≤")},
        {QStringLiteral("ge"), QStringLiteral("≥")},
        {QStringLiteral("ne"), QStringLiteral("≠")},
        {QStringLiteral("asymp"), QStringLiteral("≈")},
        {QStringLiteral("sup2"), QStringLiteral("²")},
        {QStringLiteral("sup3"), QStringLiteral("³")},
        {QStringLiteral("frac12"), QStringLiteral("½")},
        {QStringLiteral("copy"), QStringLiteral("©")},
        {QStringLiteral("reg"), QStringLiteral("®")},
        {QStringLiteral("trade"), QStringLiteral("™")},
        {QStringLiteral("sect"), QStringLiteral("§")},
        {QStringLiteral("numero"), QStringLiteral("№")},
    };
    return entities;
}

// The entity at html[at] ('&'): its text, and where the text goes on after
// it. An unknown one stays as written.
std::pair<QString, qsizetype> entityAt(const QString& html, qsizetype at) {
    const qsizetype semicolon = html.indexOf(QLatin1Char(';'), at + 1);
    if (semicolon < 0 || semicolon - at > 12)
        return {QStringLiteral("&"), at + 1};
    const QString name = html.mid(at + 1, semicolon - at - 1);
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex =
            name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
        const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t c = code;
            return {QString::fromUcs4(&c, 1), semicolon + 1};
        }
        return {QStringLiteral("&"), at + 1};
    }
    const auto it = namedEntities().constFind(name);
    if (it == namedEntities().cend())
        return {QStringLiteral("&"), at + 1};
    return {*it, semicolon + 1};
}

QString decodeEntities(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == QLatin1Char('&')) {
            auto [decoded, next] = entityAt(text, i);
            out += decoded;
            i = next;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Where the tag that starts at html[at] ('<') ends: past its '>', quoted
// values skipped.
qsizetype tagEnd(const QString& html, qsizetype at) {
    QChar quote;
    for (qsizetype i = at + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return html.size();
}

// Where a block (a paragraph, a heading, a cell) ends, before blanks are
// collapsed: a phrase does not run from one block into the next, as it does
// not on the page the browser shows.
constexpr QChar kBlockBreak(0x2029);

// Every run of blanks as one: a line break where a block ended within it, a
// space otherwise (no-break spaces included); none at either end.
QString collapsed(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool blank = false;
    bool block = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            blank = true;
            block = block || c == kBlockBreak;
            continue;
        }
        if (blank && !out.isEmpty())
            out += block ? QLatin1Char('\n') : QLatin1Char(' ');
        blank = block = false;
        out += c;
    }
    return out;
}

qsizetype nextBlank(const QString& text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i].isSpace())
            return i;
    }
    return -1;
}

qsizetype lastBlank(const QString& text, qsizetype to) {
    for (qsizetype i = std::min(to, text.size() - 1); i >= 0; --i) {
        if (text[i].isSpace())
            return i;
    }
    return -1;
}

bool isHeading(const QString& tag) {
    return tag.size() == 2 && tag[0] == QLatin1Char('h') && tag[1] >= QLatin1Char('1') &&
           tag[1] <= QLatin1Char('6');
}

// Where the page lies in the menus: the content items in menu order first,
// every other page after them by its path.
int menuPlace(const QString& path) {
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

QString readPage(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    // The page's own charset, UTF-8 when it names none.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

} // namespace

CourseSearch::CourseSearch(QString folder) : folder_(std::move(folder)) {}

QString CourseSearch::folded(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (!c.isSurrogate())
            c = QChar(static_cast<char16_t>(QChar::toCaseFolded(c.unicode())));
    }
    return out;
}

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

QString CourseSearch::plainText(const QString& html, QString* title) {
    QString out;
    out.reserve(html.size());
    QString pageTitle;
    QString heading;
    qsizetype headingFrom = -1;
    for (qsizetype i = 0; i < html.size();) {
        const QChar c = html[i];
        if (c == QLatin1Char('&')) {
            auto [decoded, next] = entityAt(html, i);
            out += decoded;
            i = next;
            continue;
        }
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
            i = close < 0 ? html.size() : close + 3;
            continue;
        }
        qsizetype k = i + 1;
        const bool closing = k < html.size() && html[k] == QLatin1Char('/');
        if (closing)
            ++k;
        qsizetype nameEnd = k;
        while (nameEnd < html.size() && (html[nameEnd].isLetterOrNumber()))
            ++nameEnd;
        if (nameEnd == k) {
            // A declaration ("<!DOCTYPE", "<?xml") is dropped; a lone '<' is text.
            if (k < html.size() && (html[k] == QLatin1Char('!') || html[k] == QLatin1Char('?'))) {
                i = tagEnd(html, i);
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        const QString tag = html.mid(k, nameEnd - k).toLower();
        i = tagEnd(html, i);
        if (!closing && (tag == QLatin1String("script") || tag == QLatin1String("style") ||
                         tag == QLatin1String("title"))) {
            // Their content is no text of the page; the title is kept aside.
            const qsizetype close = html.indexOf(QLatin1String("</") + tag, i, Qt::CaseInsensitive);
            const qsizetype contentEnd = close < 0 ? html.size() : close;
            if (tag == QLatin1String("title") && pageTitle.isEmpty())
                pageTitle = decodeEntities(html.mid(i, contentEnd - i)).simplified();
            i = close < 0 ? html.size() : tagEnd(html, close);
            out += kBlockBreak;
            continue;
        }
        if (isHeading(tag) && heading.isEmpty()) {
            if (!closing)
                headingFrom = out.size();
            else if (headingFrom >= 0)
                heading =
                    collapsed(out.mid(headingFrom)).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        if (!isInline(tag))
            out += kBlockBreak;
    }
    if (title != nullptr)
        *title = pageTitle.isEmpty() ? heading : pageTitle;
    // No-break spaces count as blanks too.
    return collapsed(out);
}

void CourseSearch::index() {
    if (indexed_)
        return;
    indexed_ = true;
    const QString data = QDir(folder_).filePath(QStringLiteral("data"));
    QDirIterator it(data, {QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        Page page;
        page.path = QStringLiteral("\\data\\") + QDir(data).relativeFilePath(file);
        page.path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        page.text = plainText(readPage(file), &page.title);
        if (page.title.isEmpty())
            page.title = QFileInfo(file).fileName();
        page.foldedTitle = folded(page.title);
        page.foldedText = folded(page.text);
        if (!page.foldedTitle.isEmpty() && page.foldedText.startsWith(page.foldedTitle)) {
            page.bodyFrom = page.foldedTitle.size();
            if (page.bodyFrom < page.text.size() && page.text[page.bodyFrom].isSpace())
                ++page.bodyFrom;
        }
        pages_.push_back(std::move(page));
    }
    std::sort(pages_.begin(), pages_.end(), [](const Page& a, const Page& b) {
        const int pa = menuPlace(a.path);
        const int pb = menuPlace(b.path);
        return pa != pb ? pa < pb : a.path < b.path;
    });
}

int CourseSearch::pageCount() {
    index();
    return static_cast<int>(pages_.size());
}

namespace {

// Words are found where they begin: "қыр" finds "қырлар", not "тақырып".
qsizetype wordAt(const QString& text, const QString& word, qsizetype from) {
    for (qsizetype at = text.indexOf(word, from); at >= 0; at = text.indexOf(word, at + 1)) {
        if (at == 0 || !text.at(at - 1).isLetterOrNumber())
            return at;
    }
    return -1;
}

qsizetype wordCount(const QString& text, const QString& word) {
    qsizetype count = 0;
    for (qsizetype at = wordAt(text, word, 0); at >= 0; at = wordAt(text, word, at + 1))
        ++count;
    return count;
}

} // namespace

QList<SearchHit> CourseSearch::search(const QString& query) {
    const QStringList typed = words(query);
    if (typed.isEmpty())
        return {};
    index();
    QStringList wanted;
    for (const QString& w : typed)
        wanted << folded(w);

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
            const qsizetype below = wordAt(page.foldedText, needle, page.bodyFrom);
            return below >= 0 ? below : wordAt(page.foldedText, needle, 0);
        };
        const auto earlier = [&page](qsizetype a, qsizetype b) {
            return (a < page.bodyFrom) == (b < page.bodyFrom) ? a < b : a >= page.bodyFrom;
        };
        Found f{&page, true, 0, -1, 0, {}};
        bool all = true;
        for (const QString& w : wanted) {
            const qsizetype at = firstHit(w);
            const bool titled = wordAt(page.foldedTitle, w, 0) >= 0;
            if (at < 0 && !titled) {
                all = false;
                break;
            }
            f.inTitle = f.inTitle && titled;
            if (at >= 0) {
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
            const QString phrase = wanted.join(QLatin1Char(' '));
            if (const qsizetype at = firstHit(phrase); at >= 0) {
                f.first = at;
                f.firstLength = phrase.size();
            }
        }
        if (guard_) {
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
        qsizetype from = std::max<qsizetype>(at - kExcerptBefore, start);
        qsizetype to = std::min<qsizetype>(at + f.firstLength + kExcerptAfter, text.size());
        // Whole words only at the cut ends.
        if (from > start) {
            const qsizetype blank = nextBlank(text, from);
            if (blank >= 0 && blank < at)
                from = blank + 1;
        }
        if (to < text.size()) {
            const qsizetype blank = lastBlank(text, to);
            if (blank > at + f.firstLength)
                to = blank;
        }
        hit.excerpt = (from > start ? QStringLiteral("…") : QString()) +
                      text.mid(from, to - from).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                      (to < text.size() ? QStringLiteral("…") : QString());
        hit.term = f.first >= 0 ? text.mid(f.first, f.firstLength) : typed.first();
        hit.refusal = f.refusal;
        hits << hit;
    }
    return hits;
}

} // namespace app
