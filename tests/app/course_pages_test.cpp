// The course as shipped: every link of every page leads to a file that is
// there (letter case exact, as a case-sensitive file system needs), every
// figure is an SVG image the browser can scale, and every lecture shows its
// figures with numbered captions and ends with its self-check questions.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// COURSE_DIR is pasted as a string literal before "/data" at compile time, and every path these
// tests handle is relative to this folder.
const QString kData = QStringLiteral(COURSE_DIR "/data");

// The lecture pages in menu order.
const QStringList kLectures = {QStringLiteral("info/lig-1.html"), QStringLiteral("info/lig-2.html"),
                               QStringLiteral("info/lig-3.html"), QStringLiteral("info/lig-4.html"),
                               QStringLiteral("info/lig-5.html"), QStringLiteral("info/lig-6.html"),
                               QStringLiteral("info/7.htm")};

// Lists every file in any subfolder whose name matches one of the wildcard patterns, as paths
// relative to the data folder. Sorting keeps the order of the data-driven rows the same from run
// to run.
QStringList filesUnderData(const QStringList& patterns) {
    QStringList names;
    QDirIterator it(kData, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(kData).relativeFilePath(it.next());
    names.sort();
    return names;
}

QStringList pages() {
    return filesUnderData({QStringLiteral("*.htm"), QStringLiteral("*.html")});
}

// A file that cannot be opened gives an empty string. linksLeadToFiles treats that as a failure,
// and hasAnchor finds nothing in it.
QString readPage(const QString& relative) {
    QFile file(kData + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The local addresses a page refers to (links, pictures, style sheets);
// addresses of the web and of scripts are not the course's.
QStringList localReferences(const QString& html) {
    // A double-quoted value is captured in group 1 and a single-quoted one in group 2. Unquoted
    // attribute values are not matched at all.
    static const QRegularExpression attribute(
        QStringLiteral(R"re((?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"),
        QRegularExpression::CaseInsensitiveOption);
    // Any value that starts with a URI scheme, such as "http:" or "mailto:", counts as not local
    // and is skipped.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QStringList found;
    for (auto it = attribute.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        // A group that did not take part in the match is null, but a matched empty value is not.
        // So href="" still yields an empty reference, which later resolves to the page itself.
        const QString value = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
        if (!scheme.match(value).hasMatch())
            found << value;
    }
    return found;
}

// Whether the path, relative to the data folder, names an existing file
// with exactly this letter case in every part.
bool existsWithExactCase(const QString& relative) {
    QDir dir(kData);
    // Each segment is compared with the real directory listing, case-sensitively, so
    // "Info/lig-1.html" fails even on a file system that ignores case.
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        // Only the last segment may be a file, and every earlier one must be a subfolder. Because
        // "." and ".." are excluded from the listing, any path that contains them fails.
        const QStringList entries =
            dir.entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot);
        if (!entries.contains(parts[i], Qt::CaseSensitive))
            return false;
        if (!last)
            dir.cd(parts[i]);
    }
    // An empty path, or one made only of slashes, has no parts and so names no file.
    return !parts.isEmpty();
}

bool hasAnchor(const QString& html, const QString& name) {
    // Escaping makes regex characters in the name match literally. For example, "fig.1" matches
    // id="fig.1" but not id="figx1".
    const QString quoted = QRegularExpression::escape(name);
    return QRegularExpression(QStringLiteral(R"((?:id|name)\s*=\s*["'])") + quoted +
                              QStringLiteral("[\"']"))
        .match(html)
        .hasMatch();
}

// Removes everything from each "<" to the next ">", leaving entities undecoded. simplified() then
// turns every run of whitespace into one space, so a phrase broken across lines still matches.
QString plainText(QString html) {
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return html.simplified();
}

} // namespace

class CoursePagesTest : public QObject {
    Q_OBJECT

private slots:
    void everyPageIsThere() {
        // The failure message reports how many pages were actually found.
        QVERIFY2(pages().size() >= 41, qPrintable(QString::number(pages().size())));
        for (const QString& lecture : kLectures)
            QVERIFY2(existsWithExactCase(lecture), qPrintable(lecture));
    }

    void linksLeadToFiles_data() {
        QTest::addColumn<QString>("page");
        // One row per page, named by its relative path, so a failure names the page.
        for (const QString& page : pages())
            QTest::newRow(qPrintable(page)) << page;
    }

    void linksLeadToFiles() {
        QFETCH(QString, page);
        const QString html = readPage(page);
        QVERIFY2(!html.isEmpty(), "the page cannot be read");
        // Relative references resolve against the page's own folder, which is "." for a page at
        // the top of the data folder.
        const QString folder = QFileInfo(page).path();
        for (const QString& reference : localReferences(html)) {
            const QUrl url(reference);
            // Decoding turns "%20" into a space, so the name can be compared with the file on
            // disk. The query and fragment are not part of the path.
            const QString path = url.path(QUrl::FullyDecoded);
            // A fragment-only reference such as "#top" has an empty path and points back at the
            // page itself. As an example, "../img/a.svg" on "info/lig-1.html" cleans to
            // "img/a.svg".
            const QString target =
                path.isEmpty() ? page : QDir::cleanPath(folder + QLatin1Char('/') + path);
            // After cleanPath, a leading "../" means the reference climbs above the data folder.
            QVERIFY2(!target.startsWith(QStringLiteral("../")),
                     qPrintable(reference + " leaves the course folder"));
            QVERIFY2(existsWithExactCase(target), qPrintable(reference + " is missing"));
            // The target page is read again for each fragment. An empty fragment, as in
            // "page.htm#", is not checked.
            if (url.hasFragment() && !url.fragment().isEmpty())
                QVERIFY2(hasAnchor(readPage(target), url.fragment(QUrl::FullyDecoded)),
                         qPrintable(reference + ": no such place on the page"));
        }
    }

    void figuresAreScalableImages_data() {
        QTest::addColumn<QString>("figure");
        for (const QString& figure : filesUnderData({QStringLiteral("*.svg")}))
            QTest::newRow(qPrintable(figure)) << figure;
    }

    void figuresAreScalableImages() {
        QFETCH(QString, figure);
        QFile file(kData + QLatin1Char('/') + figure);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        QXmlStreamReader xml(bytes);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name().toString(), QStringLiteral("svg"));
        // The root must be an svg element in the SVG namespace, not just an element named svg.
        QCOMPARE(xml.namespaceUri().toString(), QStringLiteral("http://www.w3.org/2000/svg"));
        // Without a view box the picture would not shrink with the window.
        const QStringList box =
            xml.attributes()
                .value(QStringLiteral("viewBox"))
                .toString()
                .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        // viewBox holds min-x, min-y, width and height, separated by blanks or commas. For
        // example, "0 0 400 300" gives four parts with width 400 and height 300.
        QCOMPARE(box.size(), 4);
        bool widthOk = false;
        bool heightOk = false;
        QVERIFY(box[2].toDouble(&widthOk) > 0 && widthOk);
        QVERIFY(box[3].toDouble(&heightOk) > 0 && heightOk);
        // Reading to the end makes the reader report malformed XML anywhere in the file, not only
        // in the root element.
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

        QSvgRenderer renderer(bytes);
        QVERIFY(renderer.isValid());
    }

    // Each page's references are resolved the same way as in linksLeadToFiles. A fragment-only
    // reference resolves to the folder itself and so matches no figure.
    void everyFigureIsShown() {
        QSet<QString> shown;
        for (const QString& page : pages()) {
            const QString folder = QFileInfo(page).path();
            for (const QString& reference : localReferences(readPage(page)))
                shown << QDir::cleanPath(folder + QLatin1Char('/') +
                                         QUrl(reference).path(QUrl::FullyDecoded));
        }
        for (const QString& figure : filesUnderData({QStringLiteral("*.svg")}))
            QVERIFY2(shown.contains(figure), qPrintable(figure + " is on no page"));
    }

    void lecturesShowFiguresAndSelfCheck_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("page");
        // Row i carries lecture number i + 1, following menu order, so "info/7.htm" is lecture 7.
        for (int i = 0; i < kLectures.size(); ++i)
            QTest::newRow(qPrintable(kLectures[i])) << i + 1 << kLectures[i];
    }

    void lecturesShowFiguresAndSelfCheck() {
        QFETCH(int, number);
        QFETCH(QString, page);
        const QString html = readPage(page);
        // Requires an img as the figure's first child, followed by a figcaption. Group 1 holds the
        // img attributes; group 2 holds the caption markup, matched lazily up to the first closing
        // tag.
        static const QRegularExpression figure(
            QStringLiteral(R"(<figure[^>]*>\s*<img\s([^>]*)>\s*<figcaption>(.*?)</figcaption>)"),
            QRegularExpression::DotMatchesEverythingOption);
        int count = 0;
        for (auto it = figure.globalMatch(html); it.hasNext();) {
            const auto match = it.next();
            ++count;
            const QString image = match.captured(1);
            QVERIFY2(image.contains(QRegularExpression(QStringLiteral(R"(src="[^"]+\.svg")"))),
                     qPrintable(image));
            // This is a plain text check, so the style must be written exactly "max-width:100%",
            // with no spaces.
            QVERIFY2(image.contains(QStringLiteral("max-width:100%")), qPrintable(image));
            QVERIFY2(image.contains(QRegularExpression(QStringLiteral(R"(alt="[^"]+")"))),
                     qPrintable(image));
            const QString caption = plainText(match.captured(2));
            // Figures are numbered in page order. For example, the second figure of lecture 3 must
            // start "3.2-сурет. " and then go on for more than ten further characters.
            const QString expected = QStringLiteral("%1.%2-сурет. ").arg(number).arg(count);
            QVERIFY2(caption.startsWith(expected) && caption.size() > expected.size() + 10,
                     qPrintable(caption));
        }
        // Fewer than two figures fails here, and so do figures written in any other markup,
        // because the pattern does not count them.
        QVERIFY2(count >= 2, qPrintable(QString::number(count)));

        const QString text = plainText(html);
        const qsizetype selfCheck = text.indexOf(QStringLiteral("Өзін-өзі тексеру сұрақтары"));
        QVERIFY(selfCheck > 0);
        // The search starts at the self-check heading, so a mention of the test before that
        // heading does not count.
        QVERIFY2(text.indexOf(QStringLiteral("Тестирование №%1").arg(number), selfCheck) > 0,
                 "the questions do not lead to the lecture's test");
    }
};

// Creates a QCoreApplication rather than a GUI application, since nothing is shown on screen.
QTEST_GUILESS_MAIN(CoursePagesTest)
#include "course_pages_test.moc"
