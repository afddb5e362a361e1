#include "testing/testscreen.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "widgets/ui.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSvgRenderer>

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace quiz {

using namespace widgets::ui;

namespace {

// The answer (1 to 5) that a key marks, or 0: the digits 1 to 5, the Latin
// letters A to E in either case and the Cyrillic letters that look like A, B,
// C and E.
int answerOfKey(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    const QString text = event.text();
    if (text.size() == 1) {
        constexpr std::u16string_view kKeys[] = {u"1aAаА", u"2bBвВ", u"3cCсС", u"4dD", u"5eEеЕ"};
        for (int k = 1; k <= 5; ++k) {
            if (kKeys[k - 1].find(text[0].unicode()) != std::u16string_view::npos)
                return k;
        }
    }
    if (event.key() >= Qt::Key_1 && event.key() <= Qt::Key_5)
        return event.key() - Qt::Key_0;
    return 0;
}

// The keys of the places A to the n-th: "1–3 немесе / или A–C".
QString keyHint(int places) {
    const auto range = [places](QChar first) {
        const QChar last(first.unicode() + places - 1);
        return places > 1 ? QString(first) + u'–' + last : QString(first);
    };
    return QStringLiteral("Пернетақта / клавиатура: %1 немесе / или %2, ↑ ↓; "
                          "Enter — жауап беру / ответить")
        .arg(range(u'1'), range(u'A'));
}

// The hint of a question answered by typing.
QString typedHint(bool number) {
    return number ? QStringLiteral("Санды жазыңыз / Введите число (3,5 немесе / или 3.5); "
                                   "Enter — жауап беру / ответить")
                  : QStringLiteral("Жауапты жазыңыз / Введите ответ; Enter — жауап беру / "
                                   "ответить");
}

// Where AnswerButton stands: below the five answers, or below the edit.
constexpr QRect kAnswerPushBelowAnswers(50, 280, 260, 36);
constexpr QRect kAnswerPushBelowEdit(50, 96, 260, 36);

} // namespace

void AnswerButton::mouseDoubleClickEvent(QMouseEvent* event) {
    QRadioButton::mouseDoubleClickEvent(event);
    // A double-click means the left button.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

TestScreen::TestScreen(QWidget* parent)
    : Screen("Panel3", kSkyBlue, QRect(0, 0, 921, 737), parent) {
    setFont(fontOf(kTimes, 12, false));
    // Keys reach the screen itself: neither the question nor the answers take
    // the focus from it. Tab never lands here (the sign-in screen keeps its
    // two edits); a test gives it the focus, and so does a click on it.
    setFocusPolicy(Qt::ClickFocus);
    const QFont text = fontOf(kTimes, 13);

    QLabel* hint =
        label(this, "Label39", QStringLiteral("Выделение ответа двойным нажатием клавиш мыши!!!"),
              344, 8, text);
    label(this, "Label34", QStringLiteral("Вопрос:"), 16, 16, text);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(text);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setGeometry(32, 32, 849, 137);
    Memo1->setFocusPolicy(Qt::NoFocus);
    QPalette white = Memo1->palette();
    white.setColor(QPalette::Base, QColor::fromRgb(kWhite));
    Memo1->setPalette(white);

    Panel5 = new QFrame(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel5->setFont(fontOf(kSansSerif, 19));
    setBackground(Panel5, kSilver);
    Panel5->setGeometry(16, 176, 860, 540);

    const QFont answerFont = fontOf(kTimes, 16);
    static constexpr const char* kLetters[] = {"Label44", "Label45", "Label46", "Label47",
                                               "Label48"};
    static constexpr const char* kButtons[] = {"RadioButton1", "RadioButton2", "RadioButton3",
                                               "RadioButton4", "RadioButton5"};
    static constexpr int kLabelTops[] = {32, 72, 120, 176, 224};
    static constexpr int kButtonTops[] = {34, 80, 126, 180, 226};
    for (int i = 0; i < 5; ++i) {
        letters_[static_cast<std::size_t>(i)] =
            label(Panel5, kLetters[i], QString(QChar(u'A' + i)), 32, kLabelTops[i], answerFont);
        auto* b = new AnswerButton(Panel5);
        b->setObjectName(QString::fromLatin1(kButtons[i]));
        b->setFont(answerFont);
        b->setGeometry(50, kButtonTops[i], 800, 17);
        b->setFocusPolicy(Qt::NoFocus);
        answers_[static_cast<std::size_t>(i)] = b;
        // Several right answers: a box in the button's place, shown instead.
        auto* box = new QCheckBox(Panel5);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        box->setFont(answerFont);
        box->setGeometry(b->geometry());
        box->setFocusPolicy(Qt::NoFocus);
        box->hide();
        boxes_[static_cast<std::size_t>(i)] = box;
    }
    answerPush_ = new QPushButton(QStringLiteral("Жауап беру / Ответить"), Panel5);
    answerPush_->setObjectName(QStringLiteral("AnswerButton"));
    answerPush_->setFont(fontOf(kTimes, 14));
    answerPush_->setGeometry(kAnswerPushBelowAnswers);
    answerPush_->setFocusPolicy(Qt::NoFocus);
    answerPush_->hide();
    connect(answerPush_, &QPushButton::clicked, this, &TestScreen::answerPushed);
    // A typed answer or number: a stored text, refused as it is typed when
    // the code page lacks a character.
    AnswerEdit = storedTextEdit(edit(Panel5, "AnswerEdit", QRect(50, 34, 760, 40), answerFont));
    AnswerEdit->hide();
    textValidator_ = new widgets::StoredTextValidator(AnswerEdit);
    numberValidator_ = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*[-+]?\\d*([.,]\\d*)?\\s*")), AnswerEdit);
    // The common answer handler's button: never visible.
    auto* b6 = new AnswerButton(Panel5);
    b6->setObjectName(QStringLiteral("RadioButton6"));
    b6->hide();

    // The keys, under the hint of the mouse; it lies over the question's top
    // margin, so it comes after Memo1.
    KeyHintLabel = label(this, "KeyHintLabel", keyHint(5), hint->x(), hint->geometry().bottom() + 1,
                         fontOf(kTimes, 12));
    KeyHintLabel->raise();

    // Below the answers, where a long answer never reaches.
    TimeLabel = label(Panel5, "TimeLabel", QString(), QRect(32, 480, 600, 32), fontOf(kTimes, 22));
    TimeLabel->hide();

    PictureLabel = label(this, "PictureLabel", QString(), QRect(), text);
    PictureLabel->setAlignment(Qt::AlignCenter);
    PictureLabel->setWordWrap(true);
    PictureLabel->hide();
}

void TestScreen::showQuestion(const QString& question, const QStringList& answers, bool several) {
    Memo1->setPlainText(question);
    showAnswerEdit(false);
    several_ = several;
    answerPush_->setVisible(several);
    // A question of a bank may have fewer than five answers: they come
    // first, the empty places after them are not shown, and the keys' hint
    // names the places shown. Blanks around an answer are left out: a sample
    // test's right answers end in one, and a screen reader would tell it.
    int shown = 0;
    for (int k = 0; k < 5; ++k) {
        const QString text = answers.value(k);
        answers_[static_cast<std::size_t>(k)]->setText(text.trimmed());
        answers_[static_cast<std::size_t>(k)]->setHidden(text.isEmpty() || several);
        boxes_[static_cast<std::size_t>(k)]->setText(text.trimmed());
        boxes_[static_cast<std::size_t>(k)]->setChecked(false);
        boxes_[static_cast<std::size_t>(k)]->setHidden(text.isEmpty() || !several);
        letters_[static_cast<std::size_t>(k)]->setHidden(text.isEmpty());
        if (!text.isEmpty())
            shown = k + 1;
    }
    KeyHintLabel->setText(keyHint(std::max(shown, 1)));
    clearMarks();
}

void TestScreen::showTypedQuestion(const QString& question, bool number) {
    showQuestion(question, QStringList());
    AnswerEdit->setValidator(number ? numberValidator_ : textValidator_);
    showAnswerEdit(true);
    KeyHintLabel->setText(typedHint(number));
}

// The edit takes the screen's focus while it is shown, and gives it back.
void TestScreen::showAnswerEdit(bool shown) {
    const bool hadFocus = AnswerEdit->hasFocus();
    typed_ = shown;
    if (shown)
        AnswerEdit->clear();
    AnswerEdit->setVisible(shown);
    answerPush_->setVisible(shown);
    answerPush_->setGeometry(shown ? kAnswerPushBelowEdit : kAnswerPushBelowAnswers);
    setFocusProxy(shown ? AnswerEdit : nullptr);
    if (shown && (hasFocus() || hadFocus))
        AnswerEdit->setFocus();
    else if (!shown && hadFocus)
        setFocus();
}

GivenAnswer TestScreen::givenAnswer() const {
    if (typed_)
        return GivenAnswer::Typed(widgets::stored(AnswerEdit->text()));
    return GivenAnswer(tickedAnswers());
}

void TestScreen::answerPushed() {
    // An empty answer counts as wrong: a stray Enter should not give it.
    if (typed_ && AnswerEdit->text().trimmed().isEmpty() &&
        widgets::Dialogs::warning(this,
                                  QStringLiteral("Жауап жазылмаған. Бос жауап қате болып "
                                                 "есептеледі. Жауап беру керек пе?\nОтвет не "
                                                 "введён. Пустой ответ считается неверным. "
                                                 "Ответить?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        AnswerEdit->setFocus();
        return;
    }
    emit ticksAnswered();
}

int TestScreen::markedAnswer() const {
    for (int k = 1; k <= 5; ++k) {
        if (answerButton(k)->isChecked())
            return k;
    }
    return 0;
}

int TestScreen::tickedAnswers() const {
    int digits = 0;
    for (int k = 1; k <= 5; ++k) {
        if (!checkBox(k)->isHidden() && checkBox(k)->isChecked())
            digits = digits * 10 + k;
    }
    return digits;
}

void TestScreen::toggle(int k) {
    if (k >= 1 && k <= 5 && !checkBox(k)->isHidden())
        checkBox(k)->toggle();
}

void TestScreen::mark(int k) {
    // A hidden answer cannot be chosen.
    if (k >= 1 && k <= 5 && !answerButton(k)->isHidden())
        answerButton(k)->setChecked(true);
}

int TestScreen::nextShown(int from, int step) const {
    for (int k = from + step; k >= 1 && k <= 5; k += step) {
        if (k >= 1 && k <= 5 && !answerButton(k)->isHidden())
            return k;
    }
    return from;
}

void TestScreen::clearMarks() {
    // An exclusive group never lets its checked button go. A button still
    // held by the double-click that answered is let go too, so that its
    // release marks nothing on the next question and it looks like the rest.
    for (auto* b : answers_) {
        b->setDown(false);
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

void TestScreen::keyPressEvent(QKeyEvent* event) {
    // Enter in the edit comes here, the edit leaving it.
    if (typed_) {
        if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return)
            answerPush_->click();
        else
            widgets::Screen::keyPressEvent(event);
        return;
    }
    if (several_) {
        if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return)
            answerPush_->click();
        else if (const int k = answerOfKey(*event))
            toggle(k);
        else
            widgets::Screen::keyPressEvent(event);
        return;
    }
    const int marked = markedAnswer();
    switch (event->key()) {
    case Qt::Key_Up:
        mark(marked == 0 ? nextShown(6, -1) : nextShown(marked, -1));
        return;
    case Qt::Key_Down:
        mark(marked == 0 ? nextShown(0, 1) : nextShown(marked, 1));
        return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Space:
        // With nothing marked there is nothing to answer.
        if (marked != 0)
            answerButton(marked)->answer();
        return;
    default:
        break;
    }
    if (const int k = answerOfKey(*event)) {
        mark(k);
        return;
    }
    widgets::Screen::keyPressEvent(event);
}

// --- The question's picture ---

namespace {

// Where the screen's parts stand without a picture.
constexpr QRect kMemoAlone(32, 32, 849, 137);
constexpr QRect kAnswersAlone(16, 176, 860, 540);
constexpr int kTimeTopAlone = 480;
// With one, the question's width beside it.
constexpr int kMemoBesideWidth = 360;
constexpr int kMargin = 16;
// The right margin of the answers' panel on the screen of its first size.
constexpr int kRightMargin = 921 - kAnswersAlone.left() - kAnswersAlone.width();
// A picture file larger than this is not read.
constexpr std::uintmax_t kLargestPicture = 20 * 1024 * 1024;

} // namespace

void TestScreen::showPicture(const QString& path, const QString& name) {
    raster_ = QImage();
    svg_.clear();
    PictureLabel->clear();
    PictureLabel->setToolTip(name);
    if (path.isEmpty()) {
        PictureLabel->hide();
        layOutPicture();
        return;
    }
    std::error_code ec;
    const auto found = platform::resolveCase(platform::fsPath(path.toStdString()));
    bool read = false;
    if (std::filesystem::is_regular_file(found, ec) &&
        std::filesystem::file_size(found, ec) <= kLargestPicture) {
        try {
            const std::string bytes =
                platform::readFile(platform::utf8Path(found), platform::FileErrors::RunTime);
            const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
            if (name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
                read = QSvgRenderer(data).isValid();
                if (read)
                    svg_ = data;
            } else {
                // A photo turned as its camera says.
                QBuffer buffer;
                buffer.setData(data);
                QImageReader reader(&buffer);
                reader.setAutoTransform(true);
                raster_ = reader.read();
                read = !raster_.isNull();
            }
        } catch (const std::exception&) {
            read = false;
        }
    }
    if (!read) {
        // The test goes on without it: the question's text still asks.
        const bool missing = !std::filesystem::exists(found, ec);
        PictureLabel->setText((missing ? QStringLiteral("Сурет табылмады / Рисунок не найден: %1")
                                       : QStringLiteral("Суретті ашу мүмкін емес / Рисунок не "
                                                        "открывается: %1"))
                                  .arg(name));
    }
    PictureLabel->show();
    layOutPicture();
}

void TestScreen::layOutPicture() {
    if (PictureLabel->isHidden()) {
        Memo1->setGeometry(kMemoAlone);
        Panel5->setGeometry(kAnswersAlone);
        TimeLabel->move(TimeLabel->x(), kTimeTopAlone);
        return;
    }
    // The answers keep the room they take at the bottom, the countdown's
    // below them; the question and the picture share what is above them,
    // side by side, the picture under the keys' hint.
    int answersBottom = 0;
    for (const QWidget* child : Panel5->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != TimeLabel && !child->isHidden())
            answersBottom = std::max(answersBottom, child->geometry().bottom());
    }
    const int answersRoom = answersBottom + 12 + TimeLabel->height() + 12;
    const int panelTop = std::max(kAnswersAlone.top(), height() - kMargin - answersRoom);
    Panel5->setGeometry(kAnswersAlone.left(), panelTop, kAnswersAlone.width(),
                        height() - kMargin - panelTop);
    TimeLabel->move(TimeLabel->x(), Panel5->height() - TimeLabel->height() - 8);
    const int top = kMemoAlone.top();
    Memo1->setGeometry(kMemoAlone.left(), top, kMemoBesideWidth, panelTop - 8 - top);
    const int left = Memo1->geometry().right() + 1 + kMargin;
    const int pictureTop = KeyHintLabel->geometry().bottom() + 6;
    const QRect room(left, pictureTop, width() - kRightMargin - left, panelTop - 8 - pictureTop);
    PictureLabel->setGeometry(room);
    if (raster_.isNull() && svg_.isEmpty())
        return;
    // Drawn for the screen's own pixels, so that it stays sharp.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap;
    if (!svg_.isEmpty()) {
        QSvgRenderer renderer(svg_);
        const QSize size = renderer.defaultSize().scaled(room.size(), Qt::KeepAspectRatio);
        pixmap = QPixmap(size * ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
    } else {
        // A raster picture is never drawn larger than it is.
        QSize size = raster_.size();
        if (size.width() > room.width() || size.height() > room.height())
            size = size.scaled(room.size(), Qt::KeepAspectRatio);
        pixmap = QPixmap::fromImage(
            raster_.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    pixmap.setDevicePixelRatio(ratio);
    PictureLabel->setPixmap(pixmap);
}

void TestScreen::resizeEvent(QResizeEvent* event) {
    widgets::Screen::resizeEvent(event);
    layOutPicture();
}

void TestScreen::colourMemoAsScreen() {
    QPalette p = Memo1->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Window));
    Memo1->setPalette(p);
}

void TestScreen::showTimeLeft(const QString& text, bool lastMinute) {
    // Only a change is drawn.
    if (!TimeLabel->isHidden() && TimeLabel->text() == text && timeInRed_ == lastMinute)
        return;
    TimeLabel->setText(text);
    setTextColour(TimeLabel, lastMinute ? kRed : kBlack);
    timeInRed_ = lastMinute;
    TimeLabel->show();
}

void TestScreen::hideTimeLeft() {
    TimeLabel->hide();
}

QString TestScreen::question() const {
    return Memo1->toPlainText();
}

QString TestScreen::answer(int k) const {
    return answerButton(k)->text();
}

} // namespace quiz
