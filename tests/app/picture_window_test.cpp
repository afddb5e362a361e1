// A question's picture on the test screen: built from a source beside its
// pictures, shown scaled and sharp above the answers, a missing one told.
#include "app/coursebook.h"
#include "app/tform1.h"
#include "platform/paths.h"
#include "questionpictures.h"
#include "testing/builder.h"
#include "testing/testscreen.h"
#include "testing/tform2.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace windowtest;

namespace {

// The picture as the label shows it, in the screen's own pixels per point.
QSizeF shownSize(const QLabel& label) {
    // deviceIndependentSize divides the pixmap's pixel size by its device pixel ratio, so a
    // 2560x1920 pixmap at ratio 2 reads as 1280x960, the same units as the label's width and
    // height.
    return label.pixmap().deviceIndependentSize();
}

// Whether the picture keeps the aspect of its file and fits its label, filling
// it one way, never drawn coarser than the screen's pixels.
bool scaledToRoom(const QLabel& label, const QSize& natural, bool mayGrow) {
    // A null pixmap fails the whole check in the return below, whatever the sizes say.
    const QPixmap pixmap = label.pixmap();
    const QSizeF shown = shownSize(label);
    // The aspect comes from the file's own size, e.g. 1280x960 gives 1.333, and the shown ratio
    // must lie within 0.01 of it.
    const double aspect = double(natural.width()) / natural.height();
    // Half a point of slack, since a logical size got by dividing pixels by a fractional ratio may
    // round just past the label.
    const bool fits =
        shown.width() <= label.width() + 0.5 && shown.height() <= label.height() + 0.5;
    // Filling one way means the shown width or the shown height is within one point of the
    // label's. A picture that may not grow passes instead when it is shown at exactly its natural
    // size, as a 320x240 photo in a larger label is.
    const bool fills = std::abs(shown.width() - label.width()) <= 1 ||
                       std::abs(shown.height() - label.height()) <= 1 ||
                       (!mayGrow && shown.toSize() == natural);
    // Sharp means the pixmap was rendered at the label's own device pixel ratio, not at ratio 1
    // and then stretched by the screen.
    const bool sharp = pixmap.devicePixelRatio() == label.devicePixelRatioF();
    return !pixmap.isNull() && fits && fills && sharp &&
           std::abs(shown.width() / shown.height() - aspect) < 0.01;
}

// Parent folders are made first, so a path such as sources/модификатор/bevel.svg can be written
// into a fresh course folder; failing to open or a short write ends the whole run through qFatal.
void writeFile(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(name).path());
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

// The picture is encoded in memory at quality 90, which matters for JPEG; the bytes are then
// written as a file by writeFile.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

void keyTo(QWidget& window, int key, const QString& text) {
    // With no child holding the focus the key goes to the window itself, so a key sent before
    // focus settles still reaches the form.
    QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

} // namespace

class PictureWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Each case gets its own course folder from startCase, and cleanup hands it to endCase.
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }
    void builtTestWithPicturesTakenToItsMark();
    void builderWindowNamesAMissingPictureByItsLine();
    void pictureFilesShownOrTold_data();
    void pictureFilesShownOrTold();

private:
    std::unique_ptr<CourseDir> course_;
};

// The teacher's source names a viewport (PNG), a drawing (SVG), a material
// whose file is later lost, and a photo (JPEG) for several right answers; the
// builder copies them beside the test, and a student answers every question.
void PictureWindowTest::builtTestWithPicturesTakenToItsMark() {
    writeFile("sources/viewport.png", encoded(questionpictures::viewport(), "PNG"));
    writeFile("sources/модификатор/bevel.svg", questionpictures::drawing());
    writeFile("sources/материал.png", encoded(questionpictures::photo({200, 200}), "PNG"));
    writeFile("sources/photo.jpg", encoded(questionpictures::photo(), "JPEG"));
    const QString answers =
        "A) Дұрыс / Верно*\r\nB) Екінші\r\nC) Үшінші\r\nD) Төртінші\r\nE) Бесінші\r\n";
    const QString source =
        "Бұл қай көрініс? / Какой это вид?\r\n[img viewport.png]\r\n" + answers +
        "Қай модификатор? / Какой модификатор?\r\n[img модификатор\\bevel.svg]\r\n" + answers +
        "Қай материал? / Какой материал?\r\n[img материал.png]\r\n" + answers +
        "Қайсысы дұрыс? / Что верно?\r\n[several]\r\n[img photo.jpg]\r\nA) Сфера*\r\nB) Куб\r\n"
        "C) Шар*\r\nD) Конус\r\nE) Цилиндр\r\n"
        "Суретсіз / Без рисунка\r\n" +
        answers;
    writeFile("sources/pictures.txt", QByteArray::fromStdString(widgets::stored(source).bytes()));
    QDir().mkpath("data/tests");
    const QString course = QDir::currentPath();
    // The builder runs with data/tests as the current folder, so the test and the pictures it
    // copies land there; the course path is kept for the absolute source path and to return
    // afterwards.
    QDir::setCurrent("data/tests");
    quiz::BuilderScratch scratch;
    const auto built =
        quiz::BuildTestFile((course + "/sources/pictures.txt").toStdString(),
                            *quiz::NewTestName::parse(widgets::stored("test1")), scratch);
    // The folder is restored before the result is checked, since a failing QVERIFY returns at once
    // and would leave the later steps in data/tests.
    QDir::setCurrent(course);
    QVERIFY2(!built.fault, built.fault ? built.fault->message.c_str() : "");
    // Five questions: four that name a picture and one without.
    QCOMPARE(built.questions, 5);
    // The subfolder written with a backslash in the source's [img] line is made again beside the
    // test.
    QVERIFY(course_->exists("data/tests/модификатор/bevel.svg"));
    // Removed after the build, so the screen meets a picture the test names but cannot find.
    course_->remove("data/tests/материал.png"); // lost after the build

    addUser("Жанар", "1", {1});
    auto form = shownMainWindow();
    signIn(*form, "Жанар", "1");
    choose(*form, "test1");
    auto* picture = component<QLabel>(*form, "PictureLabel");
    QVERIFY(picture != nullptr);
    const QRect screen = widget(*form, "Panel3")->rect();
    // A lambda, so the answers' top is read again after each relayout rather than once.
    const auto answersTop = [&] { return widget(*form, "Panel5")->geometry().top(); };

    // A viewport larger than the room: scaled down to it, above the answers.
    QVERIFY(picture->isVisible());
    // The viewport's 1280x960 exceeds the room, so it must shrink; on failure the message gives
    // the shown size and the label's size.
    QVERIFY2(scaledToRoom(*picture, {1280, 960}, true),
             qPrintable(QString("%1x%2 in %3x%4")
                            .arg(shownSize(*picture).width())
                            .arg(shownSize(*picture).height())
                            .arg(picture->width())
                            .arg(picture->height())));
    QVERIFY(screen.contains(picture->geometry()));
    QVERIFY(picture->geometry().bottom() < answersTop());
    QVERIFY(!picture->geometry().intersects(widget(*form, "Memo1")->geometry()));
    QVERIFY(widget(*form, "RadioButton5")->isVisible());
    // RadioButton5's geometry is relative to Panel5, so it is moved by Panel5's position into
    // Panel3's coordinates: the picture must still leave room for all five answers.
    QVERIFY(widget(*form, "Panel3")
                ->rect()
                .contains(widget(*form, "RadioButton5")
                              ->geometry()
                              .translated(widget(*form, "Panel5")->pos())));
    // A larger window gives it more room.
    const QSizeF before = shownSize(*picture);
    const QSize windowSize = form->size();
    form->resize(windowSize + QSize(400, 300));
    // QTRY waits for the relayout after the resize; 400x300 more room must give at least 200 more
    // points of height.
    QTRY_VERIFY(shownSize(*picture).height() > before.height() + 200);
    QVERIFY(scaledToRoom(*picture, {1280, 960}, true));
    form->resize(windowSize);
    // Back at the old size the picture must return exactly to its earlier size.
    QTRY_COMPARE(shownSize(*picture), before);
    answer(*form, 1);

    // A drawing: drawn at the size of the room, whatever its own.
    QCOMPARE(picture->toolTip(), QString("модификатор\\bevel.svg"));
    // An SVG may grow, so it is held to filling the room; its 400x300 only fixes the aspect.
    QVERIFY(scaledToRoom(*picture, {400, 300}, true));
    keyTo(*form, Qt::Key_1, "1");
    keyTo(*form, Qt::Key_Return, "\r");

    // The lost file: a note in its place, the question still answered.
    QTRY_COMPARE(textOf(*form, "Memo1"), QString("Қай материал? / Какой материал?"));
    QVERIFY(picture->isVisible());
    // No pixmap for the lost file; the note is the label's text instead.
    QVERIFY(picture->pixmap().isNull());
    QCOMPARE(picture->text(), QString("Сурет табылмады / Рисунок не найден: материал.png"));
    answer(*form, 2);

    // A small photo is not blown up; the boxes of several answers below it.
    QVERIFY(scaledToRoom(*picture, {320, 240}, false));
    QCOMPARE(shownSize(*picture).toSize(), QSize(320, 240));
    for (const char* box : {"CheckBox1", "CheckBox3"}) {
        QVERIFY(widget(*form, box)->isVisible());
        QTest::mouseClick(widget(*form, box), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    }
    QTest::mouseClick(widget(*form, "AnswerButton"), Qt::LeftButton);

    // Without a picture the screen is as it always was.
    QCOMPARE(textOf(*form, "Memo1"), QString("Суретсіз / Без рисунка"));
    QVERIFY(!picture->isVisible());
    // The question box and the answers keep their fixed places when no picture is shown.
    QCOMPARE(widget(*form, "Memo1")->geometry(), QRect(32, 32, 849, 137));
    QCOMPARE(answersTop(), 176);
    answer(*form, 1);

    // A, the key 1, A with C, and A are right and B on the lost picture is wrong: 4 of 5 gives 80,
    // and that earns mark 5.
    QCOMPARE(form->session().Percent, 80.0);
    QCOMPARE(form->session().Mark, 5);
    // Closing asks for confirmation, so the answer is queued first.
    widgets::Dialogs::setNextAnswer(QMessageBox::Ok);
    form->close();
}

void PictureWindowTest::builderWindowNamesAMissingPictureByItsLine() {
    using widgets::Dialogs;
    app::Coursebook windows;
    auto* builder = windows.builderWindow();
    const QString source = "Көрініс? / Вид?\r\n[img viewport.png]\r\nA) Сверху*\r\nB) Спереди\r\n"
                           "C) Сбоку\r\nD) Снизу\r\nE) Камера\r\n";
    writeFile("sources/pics.txt", QByteArray::fromStdString(widgets::stored(source).bytes()));
    const QString course = QDir::currentPath();
    QString refused;
    // A zero timer runs these steps once builder->exec() has entered its modal loop; closing the
    // builder at the end returns from exec.
    QTimer::singleShot(0, builder, [&] {
        Dialogs::setNextFileName(course + "/sources/pics.txt");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        builder->findChild<QLineEdit*>("Edit9")->setText("pics");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        // The first build is refused, since viewport.png is not yet beside the source.
        refused = Dialogs::last().text;
        // Put in place, the picture goes with the test.
        writeFile(course + "/sources/viewport.png", encoded(questionpictures::viewport(), "PNG"));
        Dialogs::setNextAnswer(QMessageBox::Ok);
        // The second build writes pics.ini beside the source.
        builder->findChild<QPushButton*>("Button1")->click();
        builder->close();
    });
    builder->exec();
    // Lines are counted from 1, and the [img] line is the source's second.
    QCOMPARE(refused,
             QString("Строка 2: рисунок \"viewport.png\" не найден в папке файла-источника"));
    QCOMPARE(Dialogs::last().caption, QString("Information"));
    const quiz::WholeTestFile built =
        quiz::ReadWholeTestFile((course + "/sources/pics.ini").toStdString());
    QVERIFY(!built.refusal);
    // The picture is kept by its name within the source folder.
    QCOMPARE(widgets::shown(built.questions.at(0).question.picture), QString("viewport.png"));
}

void PictureWindowTest::pictureFilesShownOrTold_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: no file
    QTest::addColumn<QSize>("natural");    // empty: a note instead
    QTest::addColumn<QString>("note");
    // Two notes: one for a file that is absent, one for a file that exists but does not open as a
    // picture.
    const QString missing = "Сурет табылмады / Рисунок не найден: ";
    const QString unreadable = "Суретті ашу мүмкін емес / Рисунок не открывается: ";
    QTest::newRow("PNG") << "a.png" << encoded(questionpictures::viewport({640, 400}), "PNG")
                         << QSize(640, 400) << QString();
    QTest::newRow("JPEG, upper-case ending")
        << "b.JPEG" << encoded(questionpictures::photo({300, 600}), "JPEG") << QSize(300, 600)
        << QString();
    QTest::newRow("SVG") << "c.svg" << questionpictures::drawing() << QSize(400, 300) << QString();
    QTest::newRow("missing") << "d.png" << QByteArray() << QSize() << missing + "d.png";
    // A PNG signature followed by bytes that are no image.
    QTest::newRow("broken PNG") << "e.png" << QByteArray("\x89PNG\r\n\x1a\nbroken") << QSize()
                                << unreadable + "e.png";
    QTest::newRow("SVG of no drawing")
        << "f.svg" << QByteArray("<svg") << QSize() << unreadable + "f.svg";
    QTest::newRow("empty file") << "g.jpg" << QByteArray("") << QSize() << unreadable + "g.jpg";
}

void PictureWindowTest::pictureFilesShownOrTold() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, natural);
    QFETCH(QString, note);
    // Empty bytes mean no file, except in the empty-file row, which needs a file of zero length on
    // disk.
    if (!bytes.isEmpty() || QTest::currentDataTag() == QByteArray("empty file"))
        writeFile(name, bytes);
    quiz::TestScreen screen(nullptr);
    screen.show();
    // The full path is what gets loaded; the bare name is what the notes show.
    screen.showPicture(QDir::current().filePath(name), name);
    QLabel* label = screen.findChild<QLabel*>("PictureLabel");
    QCOMPARE(label, screen.pictureLabel());
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), note);
    // The pixmap is null exactly when the row expects a note instead of a picture.
    QCOMPARE(label->pixmap().isNull(), natural.isEmpty());
    if (!natural.isEmpty())
        QVERIFY(scaledToRoom(*label, natural, name.endsWith(".svg")));
    // An empty path hides the label again.
    screen.showPicture(QString(), QString());
    QVERIFY(!label->isVisible());
}

// QTEST_MAIN supplies main, which creates the application and runs every slot of the class.
QTEST_MAIN(PictureWindowTest)
#include "picture_window_test.moc"
