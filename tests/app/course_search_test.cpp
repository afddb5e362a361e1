// The search of the course pages on a small course of its own: letter case
// of every alphabet of the course, several words, the text a reader sees
// (no tags, scripts or styles; entities as their characters), titles and
// excerpts, a lecture closed to the user, and pages read only once.
#include "app/coursesearch.h"
#include "app/lecturelock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using app::CourseSearch;
using app::SearchHit;

namespace {

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString page(const QString& title, const QString& body) {
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">") +
           (title.isNull() ? QString() : QStringLiteral("<title>%1</title>").arg(title)) +
           QStringLiteral("<style>p { color: teal }</style></head>\n<body>") + body +
           QStringLiteral("</body></html>\n");
}

QStringList pathsOf(const QList<SearchHit>& hits) {
    QStringList paths;
    for (const auto& hit : hits)
        paths << hit.path;
    return paths;
}

} // namespace

class CourseSearchTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void pagesHoldingAllTheWords_data();
    void pagesHoldingAllTheWords();
    void wordsOfAQuery_data();
    void wordsOfAQuery();
    void titleAndExcerpt();
    void highlightedTermIsThePagesOwnWriting();
    void closedLectureIsListedWithItsReason();
    void pagesAreReadOnce();

private:
    void write(const QString& relative, const QString& html);
    std::unique_ptr<QTemporaryDir> dir_;
};

void CourseSearchTest::write(const QString& relative, const QString& html) {
    const QString file = dir_->filePath(relative);
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(html.toUtf8());
}

void CourseSearchTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // Upper-case Kazakh letters on one page, lower-case on the other.
    write("data/info/lig-1.html",
          page("1. Негіздер", "<h1>1. Негіздер</h1><p>ӘЛЕМ ҒАЛАМ ҚАЛА ТАҢ ӨЛКЕ ҰЯ ҮЙ ҺАУА ІЗ</p>"
                              "<p>Модификатор LATHE айналдырады.</p>"));
    write("data/info/lig-2.html",
          page("2. Жалғасы",
               "<p>әлем ғалам қала таң өлке ұя үй һауа із</p><p>модификатор lathe, сплайн.</p>"
               "<p>Сплайн мен тор бөлек абзацта.</p>"));
    // Entities, tags inside words and things a reader never sees.
    write("data/labs/1.htm",
          page("Зертхана", "<p>Шам&nbsp;жарығы, R&amp;D, A&rarr;B, &#1179;ыр, &#x49B;абат, "
                           "<b>Бе</b>зье қисығы, 5&nbsp;&lt;&nbsp;7.</p>"
                           "<p>бірінші</p><p>екінші</p>"
                           "<!-- жасырынсөз --><script>var құпиясөз = 1;</script>"
                           "<a href=\"сілтемеадресі.htm\" class=\"сынып\">Сілтеме</a>"));
    // No title: the first heading names it.
    write("data/prak/1.htm",
          page(QString(), "<p>Кіріспе.</p><h2>Тәжірибе <i>бірінші</i></h2><p>Сплайн тор.</p>"));
    write("data/help/readme.txt", "сплайн");
}

void CourseSearchTest::pagesHoldingAllTheWords_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("pages");
    const QStringList both = {"\\data\\info\\lig-1.html", "\\data\\info\\lig-2.html"};
    const QStringList kazakhWords = {"әлем", "ғалам", "қала", "таң", "өлке",
                                     "ұя",   "үй",    "һауа", "із"};
    for (const QString& w : kazakhWords) {
        // The Kazakh letter itself in the other case than the page writes it.
        const QString upperFirst = w.left(1).toUpper() + w.mid(1);
        const QString lowerFirst = w.left(1) + w.mid(1).toUpper();
        QTest::addRow("Kazakh %s", qPrintable(upperFirst)) << upperFirst << both;
        QTest::addRow("Kazakh %s", qPrintable(lowerFirst)) << lowerFirst << both;
    }
    QTest::newRow("Latin, any case") << "LaThE" << both;
    QTest::newRow("Cyrillic, any case") << "МОДИФИКАТОР" << both;
    QTest::newRow("several words, all present") << "lathe әлем" << both;
    QTest::newRow("several words, far apart and in another order")
        << "тор сплайн" << QStringList{"\\data\\info\\lig-2.html", "\\data\\prak\\1.htm"};
    QTest::newRow("several words, one missing") << "сплайн әлем жоқсөз" << QStringList{};
    QTest::newRow("a word's beginning") << "айналдыр" << QStringList{"\\data\\info\\lig-1.html"};
    QTest::newRow("not the middle of a word") << "налдыр" << QStringList{};
    QTest::newRow("not the end of a word") << "рады" << QStringList{};
    QTest::newRow("not after a letter written as an entity") << "ыр" << QStringList{};
    QTest::newRow("&nbsp; is a blank") << "шам жарығы" << QStringList{"\\data\\labs\\1.htm"};
    QTest::newRow("&amp;") << "r&d" << QStringList{"\\data\\labs\\1.htm"};
    QTest::newRow("&rarr;") << "a→b" << QStringList{"\\data\\labs\\1.htm"};
    QTest::newRow("&lt; between &nbsp;") << "5 < 7" << QStringList{"\\data\\labs\\1.htm"};
    QTest::newRow("decimal entity") << "қыр" << QStringList{"\\data\\labs\\1.htm"};
    QTest::newRow("hexadecimal entity, any case") << "ҚАБАТ" << QStringList{"\\data\\labs\\1.htm"};
    QTest::newRow("a tag inside a word") << "безье" << QStringList{"\\data\\labs\\1.htm"};
    QTest::newRow("paragraphs part words") << "біріншіекінші" << QStringList{};
    QTest::newRow("no entity names") << "nbsp" << QStringList{};
    QTest::newRow("no comments") << "жасырынсөз" << QStringList{};
    QTest::newRow("no scripts") << "құпиясөз" << QStringList{};
    QTest::newRow("no styles") << "teal" << QStringList{};
    QTest::newRow("no attributes") << "сілтемеадресі" << QStringList{};
    QTest::newRow("no tag names") << "href" << QStringList{};
    QTest::newRow("the text of a link") << "сілтеме" << QStringList{"\\data\\labs\\1.htm"};
    QTest::newRow("nothing typed") << "   " << QStringList{};
}

// Letter case ignored, every word somewhere on the page, only the text that
// the reader sees; only pages, not other files.
void CourseSearchTest::pagesHoldingAllTheWords() {
    QFETCH(QString, query);
    QFETCH(QStringList, pages);
    CourseSearch search(dir_->path());
    QStringList found = pathsOf(search.search(query));
    found.sort();
    QCOMPARE(found, pages);
}

void CourseSearchTest::wordsOfAQuery_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("blanks of any kind") << " a\tb\u00A0 c " << QStringList{"a", "b", "c"};
    QTest::newRow("punctuation around") << "«Lathe», (сплайн)." << QStringList{"Lathe", "сплайн"};
    QTest::newRow("punctuation inside stays") << "R&D 3ds-Max" << QStringList{"R&D", "3ds-Max"};
    QTest::newRow("a word twice, case aside") << "Тор тор ТОР" << QStringList{"Тор"};
}

void CourseSearchTest::wordsOfAQuery() {
    QFETCH(QString, query);
    QFETCH(QStringList, words);
    QCOMPARE(CourseSearch::words(query), words);
}

void CourseSearchTest::titleAndExcerpt() {
    CourseSearch search(dir_->path());
    QCOMPARE(search.pageCount(), 4);
    const auto hits = search.search("бірінші");
    // The page whose title holds the words comes first.
    QCOMPARE(pathsOf(hits), (QStringList{"\\data\\prak\\1.htm", "\\data\\labs\\1.htm"}));
    // The title, or failing it the first heading, tags and all dropped.
    QCOMPARE(hits[0].title, QString("Тәжірибе бірінші"));
    QCOMPARE(hits[1].title, QString("Зертхана"));
    // A short page is its excerpt whole: the text a reader sees.
    QCOMPARE(hits[1].excerpt,
             QString("Шам жарығы, R&D, A→B, қыр, қабат, Безье қисығы, 5 < 7. бірінші екінші "
                     "Сілтеме"));

    // The heading that repeats the title is left out, unless the words are
    // only there.
    QCOMPARE(search.search("ӘЛЕМ")[0].excerpt,
             QString("ӘЛЕМ ҒАЛАМ ҚАЛА ТАҢ ӨЛКЕ ҰЯ ҮЙ ҺАУА ІЗ Модификатор LATHE айналдырады."));
    QCOMPARE(search.search("негіздер")[0].excerpt,
             QString("1. Негіздер ӘЛЕМ ҒАЛАМ ҚАЛА ТАҢ ӨЛКЕ ҰЯ ҮЙ ҺАУА ІЗ Модификатор LATHE "
                     "айналдырады."));
    QCOMPARE(search.search("негіздер ӘЛЕМ")[0].term, QString("ӘЛЕМ"));

    // A long page: the piece is short, cut at blanks, marked where cut.
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("сөз%1 ").arg(i);
    write("data/labs/2.htm", page("Ұзын", "<p>" + longText + "</p>"));
    CourseSearch again(dir_->path());
    const auto longHits = again.search("СӨЗ100");
    QCOMPARE(longHits.size(), 1);
    const QString excerpt = longHits[0].excerpt;
    QVERIFY2(excerpt.size() < 220, qPrintable(excerpt));
    QVERIFY(excerpt.startsWith("…сөз") && excerpt.endsWith("…"));
    QVERIFY(excerpt.contains(" сөз100 "));
    QVERIFY(!excerpt.contains("сөз1 ") && !excerpt.contains("сөз199"));
}

void CourseSearchTest::highlightedTermIsThePagesOwnWriting() {
    CourseSearch search(dir_->path());
    auto hits = search.search("әлем");
    QCOMPARE(hits.size(), 2);
    QCOMPARE(hits[0].term, QString("ӘЛЕМ"));
    QCOMPARE(hits[1].term, QString("әлем"));
    // Words side by side on the page make one phrase to highlight; apart,
    // the first one found is.
    hits = search.search("сплайн МЕН");
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits[0].term, QString("Сплайн мен"));
    // Not from one paragraph into the next: the browser would not find it.
    hits = search.search("бірінші екінші");
    QCOMPARE(pathsOf(hits), QStringList{"\\data\\labs\\1.htm"});
    QCOMPARE(hits[0].term, QString("бірінші"));
    hits = search.search("сплайн модификатор");
    QCOMPARE(pathsOf(hits), QStringList{"\\data\\info\\lig-2.html"});
    QCOMPARE(hits[0].term, QString("модификатор"));
}

// A lecture that the user has not opened yet is listed with the reason the
// content screen gives, and nothing of its text.
void CourseSearchTest::closedLectureIsListedWithItsReason() {
    CourseSearch search(dir_->path());
    const QString why = text(app::kLectureAfterTestMessage);
    QStringList asked;
    search.setGuard([&](const QUrl& address) {
        asked << address.toLocalFile();
        const auto item = app::lectureItemOf(address, dir_->path());
        return item && *item == "N2" ? why : QString();
    });
    const auto hits = search.search("модификатор");
    QCOMPARE(pathsOf(hits), (QStringList{"\\data\\info\\lig-1.html", "\\data\\info\\lig-2.html"}));
    QCOMPARE(hits[0].refusal, QString());
    QCOMPARE(hits[1].refusal, why);
    // The guard is asked about the page files themselves.
    QCOMPARE(asked, (QStringList{dir_->filePath("data/info/lig-1.html"),
                                 dir_->filePath("data/info/lig-2.html")}));
}

// Later searches answer from what the first one read.
void CourseSearchTest::pagesAreReadOnce() {
    CourseSearch search(dir_->path());
    QCOMPARE(search.search("безье").size(), 1);
    QVERIFY(QFile::remove(dir_->filePath("data/labs/1.htm")));
    write("data/labs/3.htm", page("Жаңа", "<p>безье</p>"));
    QCOMPARE(pathsOf(search.search("БЕЗЬЕ")), QStringList{"\\data\\labs\\1.htm"});
    QCOMPARE(search.pageCount(), 4);
}

QTEST_APPLESS_MAIN(CourseSearchTest)

#include "course_search_test.moc"
