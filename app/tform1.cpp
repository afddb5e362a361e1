/*
 * The main window of a course book. It keeps a stack of screens in one client area (content
 * browser, test, progress, sign-in, results log, register, analysis), with a settings screen over
 * them, and showScreen makes one of them visible. A menu built from the content item table opens
 * pages through OpenContentPage, and the visibility of its items records whether the user is a
 * guest, a student or an admin; lectureRefusal reads that visibility to refuse lecture pages. A
 * test runs from chooseTest through Button2Click and showRunningTest, then answerWith, until
 * EndTest records it. For a signed-in user the attempt is kept in a shared folder from its start
 * to its end, so another copy of the program can take it over and a later sign-in can resume it
 * through TakeUpOpenAttempt. state_ carries the user, the test, the marks and the settings between
 * all these handlers.
 */
#include "app/tform1.h"

#include "accounts/adminsettings.h"
#include "accounts/inputcheck.h"
#include "accounts/settingsscreen.h"
#include "accounts/signinscreen.h"
#include "accounts/users.h"
#include "app/contentscreen.h"
#include "app/coursesearch.h"
#include "app/lecturelock.h"
#include "app/pageprinter.h"
#include "app/searchdialog.h"
#include "platform/paths.h"
#include "platform/rtlerror.h"
#include "progress/analysis.h"
#include "progress/analysisscreen.h"
#include "progress/answerslog.h"
#include "progress/classimportdialog.h"
#include "progress/logscreen.h"
#include "progress/openattempts.h"
#include "progress/progressscreen.h"
#include "progress/registerscreen.h"
#include "progress/reviewdialog.h"
#include "progress/term.h"
#include "progress/termdialog.h"
#include "testing/attemptlimit.h"
#include "testing/options.h"
#include "testing/session.h"
#include "testing/testfile.h"
#include "testing/testscreen.h"
#include "widgets/checked.h"
#include "widgets/dialogs.h"
#include "widgets/handler.h"
#include "widgets/text.h"
#include "widgets/ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>

namespace app {

using namespace widgets::ui;

namespace {

// The client area under the menu bar; the panels' fixed bounds lie in it.
constexpr int kClientWidth = 929;
constexpr int kClientHeight = 737;
// The smallest size of the test screen: eventFilter lets it grow with the window but not shrink
// below this.
const QSize kTestScreenSize(921, 737);

// Pairs a content item's name with the click method that the macro below defines for it. buildMenu
// indexes kContentItems and this table with the same i, so both must list the items in the same
// order.
struct ContentHandler {
    std::string_view name;
    void (TForm1::*click)();
};

// One row per content item: an item named X becomes {"X", &TForm1::XClick}.
#define COURSEBOOK_HANDLER_ROW(menu, name, caption, page)                                          \
    ContentHandler{#name, &TForm1::name##Click},
constexpr ContentHandler kContentHandlers[] = {COURSEBOOK_CONTENT_ITEMS(COURSEBOOK_HANDLER_ROW)};
#undef COURSEBOOK_HANDLER_ROW

// Picks the icon of a content item by the name of the menu it sits in; any other menu name falls
// back to help.png, which is what the help menu N21's own items get.
const char* iconOfMenu(std::string_view menu) {
    if (menu == "N0")
        return "lecture.png";
    if (menu == "nlab")
        return "lab.png";
    if (menu == "Nprak")
        return "prak.png";
    if (menu == "Nrk")
        return "srs.png";
    if (menu == "N18")
        return "crossword.png";
    if (menu == "N8")
        return "materials.png";
    return "help.png";
}

// Turns a UTF-8 caption from the content table into the QString a menu shows.
QString text(std::string_view utf8) {
    return widgets::fromUtf8(utf8);
}

} // namespace

// Defines one click handler per content item. Each one only opens its page through
// OpenContentPage, so leaving a running test and the lecture guard apply to it as to any page.
#define COURSEBOOK_DEFINE_CLICK(menu, name, caption, page)                                         \
    void TForm1::name##Click() {                                                                   \
        OpenContentPage(QStringLiteral(page));                                                     \
    }
COURSEBOOK_CONTENT_ITEMS(COURSEBOOK_DEFINE_CLICK)
#undef COURSEBOOK_DEFINE_CLICK

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), clock_(std::make_unique<progress::SystemClock>()),
      formats_(std::make_unique<progress::SystemFormats>()),
      attemptClock_(std::make_unique<quiz::SteadyAttemptClock>()),
      folderClock_(std::make_unique<quiz::SharedFolderClock>()) {
    // This copy's holder id. It is stored in each attempt it keeps and is passed to KeepAnswer,
    // TakeOverAttempt and CloseKeptAttempt, which compare it with the kept attempt's holder.
    quiz::AttemptRandom ownRandom;
    holder_ = quiz::NewAttemptHolder(ownRandom);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("3D модельдеу"));
    setWindowIcon(QIcon(image("icon-main.png")));
    setFont(fontOf(kSansSerif, 11, false));
    setBackground(this, kButtonFace);

    // The central widget. eventFilter watches its resizes to lay out the content and test screens.
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client_);
    // Created from the bottom of the stack up: a later sibling covers an
    // earlier one, and nothing ever raises or lowers a panel.
    Panel2 = new progress::ProgressScreen(client_);
    Panel3 = new quiz::TestScreen(client_);
    Panel1 = new ContentScreen(client_);
    // lectureRefusal returns an empty string when the page may open, and otherwise the message to
    // show instead.
    Panel1->setPageGuard([this](const QUrl& address) { return lectureRefusal(address); });
    Panel6 = new progress::LogScreen(client_);
    Panel6->hide();
    // The setters at the end of the file call setAttemptContext again whenever they replace a
    // clock or the formats, because the screen is given raw pointers to them.
    Panel8 = new progress::RegisterScreen(client_, users_, state_);
    Panel8->setAttemptContext(folderClock_.get(), clock_.get(), formats_.get());
    Panel8->hide();
    Panel9 = new progress::AnalysisScreen(client_);
    Panel9->hide();
    Panel7 = new accounts::SettingsScreen(client_);
    Panel7->hide();
    // Created last, so the sign-in screen lies on top of the whole stack.
    Panel4 = new accounts::SignInScreen(client_);

    // Edit1 is the hidden scratch edit that AppendToResultsLog passes its line through. Button2 is
    // the hidden button whose click starts a test; chooseTest clicks it.
    Edit1 = new QLineEdit(client_);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->hide();
    Button2 = new QPushButton(QStringLiteral("Button2"), client_);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();
    // Often enough that the countdown never skips a second it shows.
    TestTimer = new QTimer(this);
    TestTimer->setObjectName(QStringLiteral("TestTimer"));
    // Lets eventFilter lay out the content and test screens whenever the client area is resized.
    client_->installEventFilter(this);

    buildMenu();
    // Sizes the window so that the client area below the menu bar is kClientWidth by
    // kClientHeight, then centres it on the primary screen when there is one.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The sign-in screen's three buttons: sign in goes to SpeedButton3Click, register to
    // SpeedButton1Click and delete to SpeedButton2Click. The settings screen's apply and back go
    // to SpeedButton7Click and SpeedButton6Click.
    widgets::connectHandler(Panel4, &accounts::SignInScreen::signInClicked, this,
                            &TForm1::SpeedButton3Click);
    widgets::connectHandler(Panel4, &accounts::SignInScreen::registerClicked, this,
                            &TForm1::SpeedButton1Click);
    widgets::connectHandler(Panel4, &accounts::SignInScreen::deleteClicked, this,
                            &TForm1::SpeedButton2Click);
    widgets::connectHandler(Panel7, &accounts::SettingsScreen::applyClicked, this,
                            &TForm1::SpeedButton7Click);
    widgets::connectHandler(Panel7, &accounts::SettingsScreen::backClicked, this,
                            &TForm1::SpeedButton6Click);
    widgets::connectHandler(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    widgets::connectHandler(TestTimer, &QTimer::timeout, this, &TForm1::TestTimerTimer);
    // The test screen numbers its answer buttons from 1, so button k double-clicked calls
    // answers[k - 1], RadioButtonkDblClick.
    constexpr void (TForm1::*answers[])() = {
        &TForm1::RadioButton1DblClick, &TForm1::RadioButton2DblClick, &TForm1::RadioButton3DblClick,
        &TForm1::RadioButton4DblClick, &TForm1::RadioButton5DblClick};
    for (int k = 1; k <= 5; ++k)
        widgets::connectHandler(Panel3->answerButton(k), &quiz::AnswerButton::doubleClicked, this,
                                answers[k - 1]);
    // An answer given by ticks or typed text, rather than by a double-click, arrives here and is
    // read off the screen in AnswerButtonClick.
    widgets::connectHandler(Panel3, &quiz::TestScreen::ticksAnswered, this,
                            &TForm1::AnswerButtonClick);
    widgets::connectHandler(Panel2, &progress::ProgressScreen::userChosen, this,
                            &TForm1::ComboBox1Select);
    widgets::connectHandler(Panel2, &progress::ProgressScreen::backClicked, this,
                            &TForm1::SpeedButton4Click);
    widgets::connectHandler(Panel2, &progress::ProgressScreen::reviewClicked, this,
                            &TForm1::ReviewButtonClick);
    widgets::connectHandler(Panel6, &progress::LogScreen::backClicked, this,
                            &TForm1::SpeedButton5Click);
    widgets::connectHandler(Panel8, &progress::RegisterScreen::backClicked, this,
                            &TForm1::ShowContentScreen);
    connect(Panel8, &progress::RegisterScreen::usersChanged, this, &TForm1::showUsers);
    widgets::connectHandler(Panel9, &progress::AnalysisScreen::backClicked, this,
                            &TForm1::ShowContentScreen);

    // Runs the create handler last, once every screen and menu exists; it loads the help page into
    // the content browser.
    widgets::runHandler(this, [this] { FormCreate(); });
}

TForm1::~TForm1() = default;

// With no parent the menu goes straight onto the menu bar. The object name is what FindComponent
// later looks it up by.
QMenu* TForm1::addMenu(QMenu* parent, const char* name, const QString& caption) {
    QMenu* menu = parent != nullptr ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// A null menu puts the action directly on the menu bar, as happens for NaFormuAvtorizazii and Ne.
// A null icon leaves the action without one.
QAction* TForm1::addItem(QMenu* menu, const char* name, const QString& caption, const char* icon) {
    QAction* item = menu != nullptr ? menu->addAction(caption) : menuBar()->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    if (icon != nullptr)
        item->setIcon(QIcon(image(icon)));
    return item;
}

void TForm1::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    // Each content action is named after its item, so menuElement finds it by that name, and its
    // triggered signal calls the item's generated click method.
    auto addContent = [this](QMenu* menu, const ContentItem& item, const ContentHandler& handler) {
        const std::string name(item.name);
        QAction* action = addItem(menu, name.c_str(), text(item.caption), iconOfMenu(item.menu));
        widgets::connectHandler(action, &QAction::triggered, this, handler.click);
    };
    // Creates a top-level menu and fills it with the items whose menu field equals name, in table
    // order. It returns the menu so that callers can add fixed items after them.
    auto addMenuOfItems = [&](const char* name, const QString& caption) {
        QMenu* menu = addMenu(nullptr, name, caption);
        for (std::size_t i = 0; i < kContentItems.size(); ++i) {
            if (kContentItems[i].menu == name)
                addContent(menu, kContentItems[i], kContentHandlers[i]);
        }
        return menu;
    };

    // Lectures, each followed by its test; the final questions close the menu.
    constexpr void (TForm1::*tests[])() = {
        &TForm1::test1Click, &TForm1::test2Click, &TForm1::test3Click, &TForm1::test4Click,
        &TForm1::test5Click, &TForm1::test6Click, &TForm1::test7Click};
    // After each of the first seven lecture items comes a test item named by quiz::TestName and
    // wired to the matching testNClick. For example, the third N0 item is followed by test number
    // 3, which calls test3Click; lectures after the seventh get no test.
    QMenu* N0 = addMenu(nullptr, "N0", QStringLiteral("Дәрістер және тесттлеу"));
    int lecture = 0;
    for (std::size_t i = 0; i < kContentItems.size(); ++i) {
        if (kContentItems[i].menu != "N0")
            continue;
        addContent(N0, kContentItems[i], kContentHandlers[i]);
        if (++lecture <= 7) {
            const QByteArray test = QByteArray::fromStdString(quiz::TestName(lecture));
            widgets::connectHandler(addItem(N0, test.constData(),
                                            QStringLiteral("Тестирование №%1").arg(lecture),
                                            "test.png"),
                                    &QAction::triggered, this, tests[lecture - 1]);
        }
    }
    addMenuOfItems("nlab", QStringLiteral("Зертханалық жұмыстар"));
    addMenuOfItems("Nprak", QStringLiteral("Тәжірибелік сабақтар"));
    addMenuOfItems("Nrk", QStringLiteral("СӨЖ"));
    addMenuOfItems("N18", QStringLiteral("Кроссворд"));
    // N8 ends with the back item N17, which leaves a running test and closes the settings screen.
    QMenu* N8 = addMenuOfItems("N8", QStringLiteral("Әдістемелік матеалдар"));
    widgets::connectHandler(addItem(N8, "N17", QStringLiteral("Назад"), "back.png"),
                            &QAction::triggered, this, &TForm1::N17Click);

    // The admin menu is built whole and then hidden. EnterStudentMode shows its title, which
    // leaves only Ni in it. EnterAdminMode also shows the report submenu and the admin items.
    QMenu* Nadm = addMenu(nullptr, "Nadm", QStringLiteral("Басқару"));
    widgets::connectHandler(
        addItem(Nadm, "Ni", QStringLiteral("Информация об успеваемости"), "progress.png"),
        &QAction::triggered, this, &TForm1::NiClick);
    QMenu* notch = addMenu(Nadm, "notch", QStringLiteral("Есеп"));
    notch->setIcon(QIcon(image("report.png")));
    widgets::connectHandler(
        addItem(notch, "N30", QStringLiteral("Отчет по проведению тестов"), "report.png"),
        &QAction::triggered, this, &TForm1::N30Click);
    widgets::connectHandler(
        addItem(notch, "N32", QStringLiteral("Сводная ведомость"), "report.png"),
        &QAction::triggered, this, &TForm1::N32Click);
    widgets::connectHandler(addItem(notch, "N35", QStringLiteral("Анализ вопросов"), "report.png"),
                            &QAction::triggered, this, &TForm1::N35Click);
    widgets::connectHandler(
        addItem(Nadm, "Ntun", QStringLiteral("Настройки администратора"), "settings-menu.png"),
        &QAction::triggered, this, &TForm1::NtunClick);
    widgets::connectHandler(addItem(Nadm, "nred", QStringLiteral("Тестті өзгерту"), "builder.png"),
                            &QAction::triggered, this, &TForm1::nredClick);
    widgets::connectHandler(
        addItem(Nadm, "Nimport", QStringLiteral("Импорт списка группы…"), "report.png"),
        &QAction::triggered, this, &TForm1::NimportClick);
    widgets::connectHandler(
        addItem(Nadm, "NzakrytSemestr", QStringLiteral("Закрыть семестр…"), "report.png"),
        &QAction::triggered, this, &TForm1::NzakrytSemestrClick);
    // These lookups work because addMenu and addItem set object names; the first call to
    // FindComponent builds the index.
    Nadm->menuAction()->setVisible(false);
    notch->menuAction()->setVisible(false);
    menuElement(QStringLiteral("Ntun"))->setVisible(false);
    menuElement(QStringLiteral("nred"))->setVisible(false);
    menuElement(QStringLiteral("Nimport"))->setVisible(false);
    menuElement(QStringLiteral("NzakrytSemestr"))->setVisible(false);

    // A top-level action that stays visible until a sign-in hides it. lectureRefusal treats its
    // visibility as the mark of a guest.
    widgets::connectHandler(
        addItem(nullptr, "NaFormuAvtorizazii", QStringLiteral("Авторизация формаға"), nullptr),
        &QAction::triggered, this, &TForm1::NaFormuAvtorizaziiClick);

    // The help menu holds its content items, then search (Ctrl+F), print (Ctrl+P) and the author
    // item.
    QMenu* N21 = addMenuOfItems("N21", QStringLiteral("Көмек"));
    QAction* Npoisk = addItem(N21, "Npoisk", QStringLiteral("Іздеу / Поиск"), "search.png");
    Npoisk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    widgets::connectHandler(Npoisk, &QAction::triggered, this, &TForm1::NpoiskClick);
    QAction* Npechat =
        addItem(N21, "Npechat", QStringLiteral("Басып шығару / Печать"), "print.png");
    Npechat->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    widgets::connectHandler(Npechat, &QAction::triggered, this, &TForm1::NpechatClick);
    widgets::connectHandler(addItem(N21, "N15", QStringLiteral("Автор туралы"), "author-menu.png"),
                            &QAction::triggered, this, &TForm1::N15Click);

    // Exit goes through close(), so closeEvent asks its questions and saves the marks.
    widgets::connectHandler(addItem(nullptr, "Ne", QStringLiteral("Шығу"), nullptr),
                            &QAction::triggered, this, &TForm1::NeClick);
}

// Rebuilds the map from case-folded object name to object over every descendant of the form.
// Objects with empty names are skipped, and for a duplicate name the first object findChildren
// returns wins. It is const but rewrites the cache.
void TForm1::indexComponents() const {
    components_.clear();
    for (QObject* o : findChildren<QObject*>()) {
        const QString key = o->objectName().toCaseFolded();
        if (!key.isEmpty() && !components_.contains(key))
            components_.insert(key, o);
    }
}

// Case-insensitive lookup: "ntun" finds Ntun. A cached entry counts only if its object still
// exists and still has that name. Otherwise the whole index is rebuilt once and searched again, so
// objects created since the last index, such as the search dialog or the printer, are found. The
// result is null if the name is still absent.
QObject* TForm1::FindComponent(const QString& name) const {
    const QString key = name.toCaseFolded();
    const auto found = [&]() -> QObject* {
        const auto it = components_.constFind(key);
        if (it == components_.cend() || it->isNull() || (*it)->objectName().toCaseFolded() != key)
            return nullptr;
        return it->data();
    };
    if (QObject* o = found())
        return o;
    indexComponents();
    return found();
}

// A submenu answers with its menuAction, so hiding or disabling it acts on its title in the parent
// menu. An action answers as itself, and any other object gives null.
QAction* TForm1::menuElement(const QString& name) const {
    QObject* o = FindComponent(name);
    if (auto* menu = qobject_cast<QMenu*>(o))
        return menu->menuAction();
    return qobject_cast<QAction*>(o);
}

// Unknown names are ignored, because menuElement gives null for them.
void TForm1::setVisibleFlag(const char* name, bool visible) {
    if (QAction* element = menuElement(QString::fromLatin1(name)))
        element->setVisible(visible);
}

void TForm1::setItemEnabled(std::string_view componentName, bool enabled) {
    if (QAction* item = menuElement(widgets::fromUtf8(componentName)))
        item->setEnabled(enabled);
}

void TForm1::enable(const std::string& testName, bool value) {
    quiz::enable(*this, testName, value);
}

// Only Panel1 and Panel3 follow the client area; the other screens keep their fixed bounds.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Only the content screen follows the client area.
    if (watched == client_ && event->type() == QEvent::Resize) {
        // expandedTo takes the larger of each dimension: a 1200x700 client area gives a test
        // screen of 1200x737.
        Panel1->setGeometry(client_->rect());
        // The test screen grows with the window, giving a picture more room.
        Panel3->resize(client_->size().expandedTo(kTestScreenSize));
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- Screens and modes ---

void TForm1::showScreen(const QWidget* front) {
    // The screens of the stack, one shown at a time; the settings screen lies
    // over them and has its own pair of operations.
    for (QWidget* panel :
         std::initializer_list<QWidget*>{Panel1, Panel2, Panel3, Panel4, Panel6, Panel8, Panel9})
        panel->setVisible(panel == front);
    // The keyboard goes with the screen: a hidden screen that kept it (the
    // test's, which holds the keys during a test) would leave the window's
    // shortcuts dead until a click.
    QWidget* keyboard = QApplication::focusWidget();
    // Runs only while the window is shown and the focused widget belongs to this window but has
    // just been hidden. The content screen's browser takes the focus; for any other screen the
    // window itself takes it.
    if (isVisible() && keyboard != nullptr && isAncestorOf(keyboard) && !keyboard->isVisible()) {
        if (front == Panel1)
            Panel1->browser()->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
}

void TForm1::ShowSignInScreen() {
    showScreen(Panel4);
}

void TForm1::ShowContentScreen() {
    showScreen(Panel1);
}

// Hides the progress item and the lectures while a test runs. leaveTestScreen, LeaveRunningTest
// and SpeedButton4Click show them again.
void TForm1::ShowTestScreen() {
    showScreen(Panel3);
    setVisibleFlag("Ni", false);
    setVisibleFlag("N0", false);
}

void TForm1::ShowProgressScreen() {
    showScreen(Panel2);
}

void TForm1::ShowLogScreen() {
    showScreen(Panel6);
}

void TForm1::ShowRegisterScreen() {
    showScreen(Panel8);
}

void TForm1::ShowAnalysisScreen() {
    showScreen(Panel9);
}

void TForm1::ShowSettingsScreen() {
    // No stack panel equals null, so this hides all of them before the settings screen is shown
    // over the client area.
    showScreen(nullptr);
    Panel7->show();
}

void TForm1::CloseSettingsScreen() {
    // Panel1 is shown directly rather than through showScreen, so the focus step there does not
    // run.
    Panel7->hide();
    Panel1->show();
}

// Hides only the lectures. The other menus keep the visibility that buildMenu or an earlier mode
// gave them.
void TForm1::GuestMode() {
    setVisibleFlag("N0", false);
}

// Shows only the listed names; the report submenu and the admin items are left as they are.
void TForm1::EnterStudentMode() {
    ShowContentScreen();
    for (const char* name : {"N0", "Ni", "nlab", "Nprak", "Nrk", "Nadm"})
        setVisibleFlag(name, true);
    setVisibleFlag("NaFormuAvtorizazii", false);
}

void TForm1::EnterAdminMode() {
    ShowContentScreen();
    for (const char* name : {"N0", "notch", "nred", "Ni", "Ntun", "Nimport", "nlab", "Nprak", "Nrk",
                             "Nadm", "NzakrytSemestr"})
        setVisibleFlag(name, true);
    // Shows the admin the user list on the progress screen; choosing a name there loads that
    // user's marks through ComboBox1Select.
    Panel2->userList()->show();
    setVisibleFlag("NaFormuAvtorizazii", false);
}

// A lecture's page opens to whom its menu item is open: not to a guest,
// whose menu has no lectures (the guest menu is the one that leads to the
// sign-in screen), nor while the item is disabled. A running test hides the
// lectures from a signed-in user too; that is no refusal.
QString TForm1::lectureRefusal(const QUrl& address) const {
    // A page that is not a lecture has no item and opens for anyone. The check runs in this order:
    // a guest gets the sign-in message first, then a lecture whose item is hidden or disabled gets
    // the after-test message. A lecture item that menuElement cannot find does not block the page.
    const auto item = lectureItemOf(address, QString::fromStdString(platform::currentDirectory()));
    if (!item)
        return {};
    if (menuElement(QStringLiteral("NaFormuAvtorizazii"))->isVisible())
        return widgets::fromUtf8(kLectureAfterSignInMessage);
    const QAction* action = menuElement(widgets::fromUtf8(*item));
    if (action != nullptr && (!action->isEnabled() || !action->isVisible()))
        return widgets::fromUtf8(kLectureAfterTestMessage);
    return {};
}

// If the user declines to leave a running kept test, nothing changes. Otherwise the page address
// is built from the current directory and the item's relative path.
void TForm1::OpenContentPage(const QString& path) {
    if (!LeaveRunningTest())
        return;
    ShowContentScreen();
    Panel1->Navigate(
        ContentScreen::pageAddress(QString::fromStdString(platform::currentDirectory()), path));
}

// --- The window's own handlers ---

void TForm1::FormCreate() {
    // The help page is loaded once, while the window is being built and before it is first shown.
    Panel1->Navigate(ContentScreen::pageAddress(
        QString::fromStdString(platform::currentDirectory()), widgets::fromUtf8(kHelpPage)));
}

// Runs on each show the program asks for, not only the first. It reloads the users, signs out,
// shows the sign-in screen, clears UnlockValue, hides the lectures and fills the settings screen
// from the saved admin settings.
void TForm1::FormShow() {
    LoadUsersList();
    state_.SignedIn = false;
    ShowSignInScreen();
    state_.UnlockValue = false;
    GuestMode();
    LoadAdminSettings();
}

void TForm1::LoadUsersList() {
    users_ = accounts::LoadUsersList();
    showUsers();
}

// Converts each stored name to display text for the progress screen's list. Registration,
// deletion, class import and term closing also call it.
void TForm1::showUsers() {
    QStringList names;
    for (const auto& name : users_)
        names << widgets::shown(name);
    Panel2->setUsers(names);
}

// Reads the admin settings into state_ and copies the login, password and report file into the
// settings screen's fields.
void TForm1::LoadAdminSettings() {
    accounts::LoadAdminSettings(state_);
    Panel7->fill(widgets::shown(state_.AdminLogin), widgets::shown(state_.AdminPassword),
                 widgets::shown(state_.ReportFile));
}

// Only OK lets the window close; Cancel or closing the message box keeps it open.
bool TForm1::FormCloseQuery() {
    return widgets::Dialogs::warning(this,
                                     QStringLiteral("Вы действительно хотите выйти из программы?"),
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void TForm1::FormClose() {
    // Only the marks that this run changed, in one replacement of the users
    // file: a refused write leaves the stored marks as they were, and another
    // copy's marks stay.
    if (state_.SignedIn)
        SaveMarks();
}

// A user deleted by another copy gets told once; any other result is silent here.
void TForm1::SaveMarks() {
    if (quiz::SaveMarks(state_) == quiz::SaveResult::AccountRemoved)
        tellAccountRemoved();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The show handler runs when the window becomes visible, not when the
    // window system merely restores it.
    if (!event->spontaneous())
        widgets::runHandler(this, [this] { FormShow(); });
}

// Asked only after FormClose's handler failed; Yes lets the window close without the save.
bool TForm1::ExitWithoutSaving() {
    return widgets::Dialogs::warning(this, widgets::fromUtf8(kExitWithoutSavingQuestion),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A save refused for good (another account's lock file, say) must not
    // keep the student from leaving: after the refusal she may go without it.
    if (!FormCloseQuery() ||
        (!widgets::runHandler(this, [this] { FormClose(); }) && !ExitWithoutSaving())) {
        event->ignore();
        return;
    }
    // closed is emitted only after the close is accepted, so a listener never sees a close that
    // the user took back.
    event->accept();
    emit closed();
}

void TForm1::NeClick() {
    close();
}

// Shows the sign-in screen directly. Being last in the stack, it covers whatever screen is current
// without the others being hidden.
void TForm1::NaFormuAvtorizaziiClick() {
    Panel4->show();
}

void TForm1::N17Click() {
    // The content panel comes up over a running test: the test is left.
    if (!LeaveRunningTest())
        return;
    CloseSettingsScreen();
}

// Does nothing if there is no author window. Clearing only the minimised bit keeps the rest of the
// window's state, such as being maximised.
void TForm1::N15Click() {
    if (authorWindow_ == nullptr)
        return;
    // A minimised window comes back as it was before.
    authorWindow_->setWindowState(authorWindow_->windowState() & ~Qt::WindowMinimized);
    authorWindow_->show();
    authorWindow_->raise();
    authorWindow_->activateWindow();
}

// --- Search and print ---

void TForm1::NpoiskClick() {
    // Search is refused during a running test, whose screen holds the keys.
    if (testRunning_) {
        widgets::Dialogs::information(this, widgets::fromUtf8(kNotDuringTestMessage));
        return;
    }
    // The dialog and its CourseSearch over the current directory are made on first use and reused
    // afterwards. refresh searches again each time, because signing in or passing a test changes
    // what opens. open() shows the dialog window-modal and returns at once.
    if (searchDialog_ == nullptr) {
        search_ =
            std::make_unique<CourseSearch>(QString::fromStdString(platform::currentDirectory()));
        // A lecture is listed to everyone, opened only to whom it is open.
        search_->setGuard([this](const QUrl& address) { return lectureRefusal(address); });
        searchDialog_ = new SearchDialog(*search_, this);
        widgets::connectHandler(searchDialog_, &SearchDialog::pageChosen, this,
                                &TForm1::SearchResultChosen);
    }
    searchDialog_->refresh();
    searchDialog_->edit()->selectAll();
    searchDialog_->edit()->setFocus();
    searchDialog_->open();
}

void TForm1::SearchResultChosen(const QString& path, const QString& term) {
    // The way every content item opens its page, the lecture lock included.
    OpenContentPage(path);
    Panel1->highlightOnLoad(term);
}

// The printer is made on first use as a child of the form. It prints the content browser's current
// page, whichever screen is showing.
void TForm1::NpechatClick() {
    if (testRunning_) {
        widgets::Dialogs::information(this, widgets::fromUtf8(kNotDuringTestMessage));
        return;
    }
    if (printer_ == nullptr) {
        printer_ = new PagePrinter(this);
        printer_->setObjectName(QStringLiteral("PagePrinter"));
    }
    printer_->print(Panel1->browser());
}

// --- Sign-in screen ---

bool TForm1::refuseUnstorableAccount() {
    const QString refusal =
        widgets::unstorableAccountRefusal(Panel4->userName(), Panel4->password());
    if (refusal.isEmpty())
        return false;
    widgets::Dialogs::error(this, refusal);
    return true;
}

void TForm1::SpeedButton3Click() {
    // Text that cannot be stored is no account's: the refusal names the field.
    if (refuseUnstorableAccount())
        return;
    const platform::StoredText name = widgets::stored(Panel4->userName());
    const platform::StoredText password = widgets::stored(Panel4->password());
    // SignedIn is set after the mode and before TakeUpOpenAttempt, which returns at once for a
    // user who is not signed in. A student may therefore go straight back into an attempt left
    // open. A wrong admin password shows nothing.
    switch (accounts::SignIn(state_, name, password, quiz::LockRowsOf(*this))) {
    case accounts::SignInResult::Admin:
        EnterAdminMode();
        state_.SignedIn = true;
        break;
    case accounts::SignInResult::AdminWrongPassword:
        break;
    case accounts::SignInResult::AdminSettingsBroken:
        widgets::Dialogs::error(this, widgets::fromUtf8(accounts::kSettingsBrokenMessage));
        break;
    case accounts::SignInResult::Student:
        EnterStudentMode();
        state_.SignedIn = true;
        TakeUpOpenAttempt();
        break;
    case accounts::SignInResult::WrongNameOrPassword:
        widgets::Dialogs::error(this, widgets::fromUtf8(accounts::kWrongNameOrPasswordMessage));
        break;
    }
}

void TForm1::SpeedButton1Click() {
    // checkedAccount checks both fields at once. On a refusal, a name that can be stored still
    // becomes CurrentUser.
    const auto account = widgets::checkedAccount(Panel4->userName(), Panel4->password());
    if (!account) {
        // Every press of the button takes a name that can be stored, as the
        // registration does.
        if (account.storable())
            state_.CurrentUser = widgets::stored(Panel4->userName());
        widgets::Dialogs::error(this, account.refusal());
        return;
    }
    // The list comes back as the file holds it, whatever the outcome.
    struct ShowListAfterwards {
        TForm1* form;
        ~ShowListAfterwards() { form->showUsers(); }
    } showList{this};
    // Its destructor runs on every way out of this switch. The Registered case also refreshes the
    // list before its message, so the new name is listed while the message shows.
    switch (accounts::RegisterUser(state_, users_, account->name, account->password)) {
    case accounts::RegisterResult::Registered:
        showUsers();
        widgets::Dialogs::information(this, widgets::fromUtf8(accounts::kRegisteredMessage));
        break;
    case accounts::RegisterResult::AlreadyRegistered:
        widgets::Dialogs::error(this, widgets::fromUtf8(accounts::kAlreadyRegisteredMessage));
        break;
    }
}

// Deletion takes three steps: the password is checked, the user confirms a warning naming the
// account, and DeleteUser checks the name and password again before removing it. The list is
// refreshed on each return after the guard is built.
void TForm1::SpeedButton2Click() {
    if (refuseUnstorableAccount())
        return;
    const platform::StoredText name = widgets::stored(Panel4->userName());
    const platform::StoredText password = widgets::stored(Panel4->password());
    // The list comes back as the file holds it, whatever the outcome.
    struct ShowListAfterwards {
        TForm1* form;
        ~ShowListAfterwards() { form->showUsers(); }
    } showList{this};
    // The password first, so that only its owner is asked; asked outside the
    // registry's lock, and checked again under it.
    if (!accounts::PasswordMatches(name, password)) {
        widgets::Dialogs::error(this, widgets::fromUtf8(accounts::kWrongNameOrPasswordMessage));
        return;
    }
    const QString shownName = Panel4->userName();
    if (widgets::Dialogs::warning(
            this, QStringLiteral("Удалить пользователя \"%1\" и все его оценки?").arg(shownName),
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    if (accounts::DeleteUser(users_, name, password) ==
        accounts::DeleteResult::WrongNameOrPassword) {
        widgets::Dialogs::error(this, widgets::fromUtf8(accounts::kWrongNameOrPasswordMessage));
        return;
    }
    widgets::Dialogs::information(this,
                                  QStringLiteral("Пользователь \"%1\" удалён.").arg(shownName));
}

// --- Administrator settings ---

void TForm1::NtunClick() {
    ShowSettingsScreen();
}

// Back from the settings screen. A running kept test may keep the user where they are.
void TForm1::SpeedButton6Click() {
    if (!LeaveRunningTest())
        return;
    CloseSettingsScreen();
}

// checkedSettings checks the login, the password entered twice and the report file together. On a
// refusal nothing is saved.
void TForm1::SpeedButton7Click() {
    const auto settings = widgets::checkedSettings(Panel7->login(), Panel7->password(),
                                                   Panel7->passwordAgain(), Panel7->reportFile());
    if (!settings) {
        widgets::Dialogs::error(this, settings.refusal());
        return;
    }
    accounts::SaveAdminSettings(*settings);
}

// Does nothing if there is no builder window. Otherwise it runs the builder modally with the
// current user's name as its title.
void TForm1::nredClick() {
    if (builderWindow_ == nullptr)
        return;
    builderWindow_->setWindowTitle(widgets::shown(state_.CurrentUser));
    builderWindow_->exec();
}

// --- The test session ---

void TForm1::chooseTest(const char* name) {
    state_.CurrentTest = name;
    Button2->click();
}

void TForm1::test1Click() {
    chooseTest("test1");
}
void TForm1::test2Click() {
    chooseTest("test2");
}
void TForm1::test3Click() {
    chooseTest("test3");
}
void TForm1::test4Click() {
    chooseTest("test4");
}
void TForm1::test5Click() {
    chooseTest("test5");
}
void TForm1::test6Click() {
    chooseTest("test6");
}
void TForm1::test7Click() {
    chooseTest("test7");
}

void TForm1::Button2Click() {
    // A file that cannot serve a test is refused before anything changes.
    const std::string file = quiz::CurrentTestFile(state_);
    if (const auto fault = quiz::CheckTestFile(file)) {
        widgets::Dialogs::error(this, widgets::fromUtf8(*fault));
        return;
    }
    // An attempt left open comes first: it goes on, or is ended as it stands.
    const std::string chosen = state_.CurrentTest;
    if (TakeUpOpenAttempt())
        return;
    state_.CurrentTest = chosen;
    // The plan may be empty. The attempt then has no limit, and showRunningTest starts no
    // countdown for it.
    std::optional<quiz::Attempt> plan = quiz::PlanAttempt(file, random_);
    const bool keep = state_.SignedIn;
    if (keep) {
        // Kept in the shared folder from its first moment, its deadline by
        // the folder's clock.
        quiz::KeptAttempt kept;
        kept.user = state_.CurrentUser;
        kept.registration = state_.Registration;
        kept.test = chosen;
        kept.holder = holder_;
        kept.plan = plan;
        kept.start = folderClock_->now();
        // The deadline is the start plus the limit's count, in folder clock units; a limit of zero
        // or less leaves no deadline.
        if (plan && plan->limit.count() > 0)
            kept.deadline = kept.start + plan->limit.count();
        quiz::KeepAttempt(kept);
    }
    // Counted once kept, so that a write refused on the way costs the
    // student no attempt; an attempt that may not start is withdrawn.
    const auto withdraw = [&] {
        if (keep)
            quiz::CloseKeptAttempt(state_.CurrentUser, std::string_view(holder_), {},
                                   [](const quiz::KeptAttempt&) {});
    };
    bool counted = true;
    try {
        counted = CountAttemptStart(file);
    } catch (const platform::RtlError&) {
        withdraw();
        throw;
    }
    if (!counted) {
        withdraw();
        return;
    }
    // The old countdown stops before the new plan replaces attempt_. StartTest prepares the first
    // question. kept_ decides whether answers go to the shared folder, and elapsed is zero for a
    // fresh start.
    stopCountdown();
    attempt_ = std::move(plan);
    asked_ = quiz::StartTest(state_, &review_, attempt());
    kept_ = keep;
    showRunningTest(std::chrono::milliseconds(0));
}

// Without a registration nothing is counted and the start is allowed. Otherwise the test file's
// attempts limit is passed in and named in the at-limit message. A result outside the three cases
// refuses the start.
bool TForm1::CountAttemptStart(const std::string& file) {
    if (!state_.Registration)
        return true;
    const int limit = quiz::ReadTestOptions(file).attempts;
    switch (quiz::CountAttemptStart(state_.CurrentUser, *state_.Registration,
                                    quiz::TestNumber(state_.CurrentTest), limit)) {
    case quiz::StartCheck::Started:
        return true;
    case quiz::StartCheck::AtLimit:
        widgets::Dialogs::information(this, widgets::fromUtf8(quiz::kAtLimitMessage).arg(limit));
        return false;
    case quiz::StartCheck::AccountRemoved:
        tellAccountRemoved();
        return false;
    }
    return false;
}

// The countdown runs only for a timed attempt. attemptStart_ is set elapsed earlier on the attempt
// clock, so a resumed attempt with 90000 ms spent counts its time left from 90 s ago. The direct
// call to TestTimerTimer draws the time at once and schedules the next tick.
void TForm1::showRunningTest(std::chrono::milliseconds elapsed) {
    Panel3->colourMemoAsScreen();
    ShowTestScreen();
    testRunning_ = true;
    testFinished_ = false;
    showQuestion(asked_);
    if (attempt_ && attempt_->limit.count() > 0) {
        attemptStart_ = attemptClock_->now() - elapsed;
        TestTimerTimer();
    }
    // A whole test can be taken without the mouse.
    Panel3->setFocus();
}

// Returns true only when an attempt was resumed here. Each refusal and each ending returns false,
// so Button2Click goes on to start the chosen test.
bool TForm1::TakeUpOpenAttempt() {
    if (!state_.SignedIn)
        return false;
    const auto open = quiz::LoadKeptAttempt(state_.CurrentUser);
    if (!open)
        return false;
    const std::int64_t now = folderClock_->now();
    const int test = quiz::TestNumber(open->test);
    // The predicate makes the ending check again, under the folder's handling, that the attempt
    // still belongs to another registration. Its end time is the attempt's deadline.
    if (open->registration != state_.Registration) {
        // An earlier account's of the same name: it ends into nothing.
        progress::EndOpenAttempt(
            state_.CurrentUser, std::nullopt,
            [&](const quiz::KeptAttempt& a) { return a.registration != state_.Registration; },
            state_.ReportFile, *formats_, progress::DeadlineTime);
        return false;
    }
    if (open->overdue(now)) {
        noteEndedAttempt(
            progress::EndIfOverdue(state_.CurrentUser, now, state_.ReportFile, *formats_),
            quiz::kOverdueEndedMessage);
        return false;
    }
    // Both stay empty for an untimed attempt, so the question carries no time sentences.
    QString kz;
    QString ru;
    if (open->timed()) {
        const QString left = widgets::fromUtf8(quiz::MinutesAndSeconds(open->left(now)));
        kz = widgets::fromUtf8(quiz::kTimeLeftSentenceKz).arg(left);
        ru = widgets::fromUtf8(quiz::kTimeLeftSentenceRu).arg(left);
    }
    const QString question =
        widgets::fromUtf8(quiz::kContinueAttemptQuestion).arg(test).arg(kz, ru);
    if (widgets::Dialogs::warning(this, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes) {
        // Declining ends the attempt with the answers it has, logged at the current time on the
        // log clock.
        noteEndedAttempt(progress::EndOpenAttempt(
                             state_.CurrentUser, std::nullopt, {}, state_.ReportFile, *formats_,
                             [this](const quiz::KeptAttempt&) { return clock_->now(); }),
                         quiz::kEndedAsItStandsMessage);
        return false;
    }
    // Taken over here: a copy still running it stops at its next step.
    const auto taken = quiz::TakeOverAttempt(state_.CurrentUser, holder_);
    // If the takeover fails, the attempt is not resumed here.
    if (!taken)
        return false;
    resumeAttempt(*taken, now);
    return true;
}

void TForm1::resumeAttempt(const quiz::KeptAttempt& kept, std::int64_t folderNow) {
    stopCountdown();
    state_.CurrentTest = kept.test;
    attempt_ = kept.plan;
    bool finished = false;
    // ResumeTest replays the kept answers and sets finished when all questions were already
    // answered.
    asked_ = quiz::ResumeTest(state_, kept.answers, finished, &review_, attempt());
    kept_ = true;
    // The folder times are taken as milliseconds and clamped at zero: a start of 5000 seen at 4800
    // counts as no time spent.
    showRunningTest(std::chrono::milliseconds(std::max<std::int64_t>(0, folderNow - kept.start)));
    // Every answer was in: only the end was missing.
    if (finished)
        EndTest();
}

// Acts only when this copy's step ended the attempt. Each log failure is shown, and a removed
// account is told once.
void TForm1::noteEndedAttempt(const progress::EndedAttempt& ended, std::string_view message) {
    if (ended.step != quiz::KeptStep::Kept)
        return;
    for (const auto& failure : ended.logFailures)
        widgets::Dialogs::standardError(this, QString::fromStdString(failure));
    if (ended.saved == quiz::SaveResult::AccountRemoved) {
        tellAccountRemoved();
        return;
    }
    const int n = quiz::TestNumber(ended.test);
    // Marks are indexed by test number directly, so only tests 1 to 12 are stored and slot 0 is
    // not used.
    if (n >= 1 && n <= 12)
        state_.UserMarks[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(ended.mark);
    quiz::UnlockPassed(state_, *this);
    widgets::Dialogs::information(this, widgets::fromUtf8(message).arg(n).arg(ended.mark));
}

// Clears all three test flags and the countdown, and gives back the menus that ShowTestScreen hid.
void TForm1::leaveTestScreen() {
    testRunning_ = false;
    testFinished_ = false;
    kept_ = false;
    stopCountdown();
    setVisibleFlag("Ni", true);
    setVisibleFlag("N0", true);
    ShowContentScreen();
}

// TakenOver gets its own message; any other step that is not Kept gets the ended-elsewhere
// message.
void TForm1::leaveLostAttempt(quiz::KeptStep step) {
    leaveTestScreen();
    widgets::Dialogs::information(this, widgets::fromUtf8(step == quiz::KeptStep::TakenOver
                                                              ? quiz::kTakenOverMessage
                                                              : quiz::kEndedElsewhereMessage));
}

void TForm1::showQuestion(const quiz::ShownQuestion& q) {
    // A typed question goes to the input form, which is numeric for a Number question; this method
    // shows no picture for it.
    if (quiz::IsTyped(q.key.type)) {
        Panel3->showTypedQuestion(widgets::shown(q.text), q.key.type == quiz::QuestionType::Number);
        return;
    }
    QStringList answers;
    for (const auto& a : q.answers)
        answers << widgets::shown(a);
    Panel3->showQuestion(widgets::shown(q.text), answers,
                         q.key.type == quiz::QuestionType::Several);
    showPicture(q);
}

// An empty picture name passes a null path. Otherwise the picture is found relative to the current
// test's file, and its name is passed for display.
void TForm1::showPicture(const quiz::ShownQuestion& q) {
    Panel3->showPicture(q.picture.empty() ? QString()
                                          : QString::fromStdString(quiz::PicturePath(
                                                quiz::CurrentTestFile(state_), q.picture)),
                        widgets::shown(q.picture));
}

// Stores the button's name and answers through RadioButton6DblClick, which turns that name into
// the answer's number.
void TForm1::answer(const char* button) {
    state_.ChosenAnswer = button;
    RadioButton6DblClick();
}

void TForm1::RadioButton1DblClick() {
    answer("RadioButton1");
}
void TForm1::RadioButton2DblClick() {
    answer("RadioButton2");
}
void TForm1::RadioButton3DblClick() {
    answer("RadioButton3");
}
void TForm1::RadioButton4DblClick() {
    answer("RadioButton4");
}
void TForm1::RadioButton5DblClick() {
    answer("RadioButton5");
}

void TForm1::RadioButton6DblClick() {
    // The button's component name is read once, as the answer's number.
    answerWith(quiz::ChosenAnswerNumber(state_.ChosenAnswer));
}

// ChosenAnswer gets the marker name, and the answer itself comes from the test screen.
void TForm1::AnswerButtonClick() {
    state_.ChosenAnswer = "AnswerButton";
    answerWith(Panel3->givenAnswer());
}

void TForm1::answerWith(const quiz::GivenAnswer& chosen) {
    // Input after the test ended, such as a late double-click, is ignored.
    if (!testRunning_)
        return;
    // An answer after the time ran out, before the countdown saw it, is late.
    if (TestTimer->isActive() && timeLeft().count() == 0) {
        // The answer is dropped and the timer handler ends the test as timed out.
        TestTimerTimer();
        return;
    }
    // Kept before it counts: a crash from here on loses nothing given.
    if (kept_) {
        const auto step = quiz::KeepAnswer(state_.CurrentUser, holder_, chosen);
        // If the folder reports the attempt taken over or ended, this copy leaves without counting
        // the answer.
        if (step != quiz::KeptStep::Kept) {
            leaveLostAttempt(step);
            return;
        }
    }
    if (quiz::Answer(state_, chosen, asked_, &review_, attempt()) ==
        quiz::AnswerResult::NextQuestion) {
        showQuestion(asked_);
        return;
    }
    EndTest();
}

TForm1::TestEnd TForm1::EndTest() {
    // Cleared first, so input that arrives while the end is being recorded is ignored.
    testRunning_ = false;
    stopCountdown();
    // The logs and the marks are written in one step that first makes sure
    // the account is still there; a log's failure is shown once that step
    // is over, and the end of the test goes on.
    std::vector<std::string> logFailures;
    auto saved = quiz::SaveResult::Saved;
    bool recorded = false;
    // recorded tells afterwards whether grading and writing ran, since for a kept attempt they run
    // only inside CloseKeptAttempt's callback.
    const auto record = [&] {
        recorded = true;
        quiz::GradeTest(state_);
        saved =
            quiz::RecordTest(state_,
                             {[this] { AppendToResultsLog(); },
                              [this] {
                                  progress::AppendToAnswersLog(state_.CurrentUser, clock_->now(),
                                                               state_.CurrentTest, review_.answers);
                              }},
                             logFailures);
    };
    auto step = quiz::KeptStep::Kept;
    widgets::runHandler(this, [&] {
        if (!kept_) {
            record();
            return;
        }
        // Ended once, and only by the copy that still runs it; the attempt
        // is over once its logs are written, whatever became of the marks.
        std::optional<std::string> refusal;
        step = quiz::CloseKeptAttempt(state_.CurrentUser, std::string_view(holder_), {},
                                      [&](const quiz::KeptAttempt&) {
                                          // A platform::RtlError is held and rethrown after kept_
                                          // is cleared, so the folder step completes and
                                          // runHandler still reports the error.
                                          try {
                                              record();
                                          } catch (const platform::RtlError& e) {
                                              refusal = e.what();
                                          }
                                      });
        kept_ = false;
        if (refusal)
            throw platform::RtlError(*refusal);
    });
    if (!recorded) {
        // Taken over, or the shared folder refused: the attempt stays open
        // for a later sign-in, and this copy writes nothing.
        if (step != quiz::KeptStep::Kept)
            leaveLostAttempt(step);
        else
            leaveTestScreen();
        return TestEnd::Lost;
    }
    for (const auto& failure : logFailures)
        widgets::Dialogs::standardError(this, QString::fromStdString(failure));
    // Shows the progress screen with the new marks. testFinished_ makes the next LeaveRunningTest
    // give back the menus. The review button appears only if some question was missed.
    NiClick();
    testFinished_ = true;
    Panel2->showReviewButton(!review_.missed().empty());
    quiz::UnlockPassed(state_, *this);
    if (saved == quiz::SaveResult::AccountRemoved) {
        tellAccountRemoved();
        return TestEnd::AccountRemoved;
    }
    return TestEnd::Recorded;
}

void TForm1::tellAccountRemoved() {
    // Once a run: the end of a test and the exit would both find it gone.
    if (toldAccountRemoved_)
        return;
    toldAccountRemoved_ = true;
    widgets::Dialogs::information(this, widgets::fromUtf8(accounts::kAccountRemovedMessage));
}

// Composes the log line from the user, the log clock's time and formats, the test and the mark.
void TForm1::AppendToResultsLog() {
    const platform::StoredText line = progress::ComposeLogLine(
        state_.CurrentUser, *clock_, *formats_, state_.CurrentTest, state_.Mark);
    // The line goes through the hidden scratch edit, as it always has.
    Edit1->setText(widgets::shown(line));
    progress::AppendToResultsLog(state_.ReportFile, widgets::stored(Edit1->text()));
}

// Zero without an attempt, which TestTimerTimer and answerWith both read as no time left.
std::chrono::milliseconds TForm1::timeLeft() const {
    return attempt_ ? quiz::TimeLeft(*attempt_, attemptStart_, attemptClock_->now())
                    : std::chrono::milliseconds(0);
}

void TForm1::stopCountdown() {
    TestTimer->stop();
    Panel3->hideTimeLeft();
}

void TForm1::TestTimerTimer() {
    // Stops the countdown if the test ended or has no plan.
    if (!testRunning_ || !attempt_) {
        stopCountdown();
        return;
    }
    const auto left = timeLeft();
    Panel3->showTimeLeft(widgets::fromUtf8(quiz::TimeLeftText(left)), quiz::InLastMinute(left));
    if (left.count() > 0) {
        // The next look when the text would change: an idle timed test
        // redraws once a second.
        TestTimer->start(quiz::UntilNextSecond(left));
        return;
    }
    // The questions not answered count as wrong; the end is that of any test.
    stopCountdown();
    // RunOut counts the unanswered questions as wrong. EndTest runs under runHandler, and the
    // time-up message appears only when the end was recorded.
    quiz::RunOut(state_, *attempt_, asked_, &review_);
    auto end = TestEnd::Lost;
    widgets::runHandler(this, [&] { end = EndTest(); });
    // A student whose account has gone was told that, which says enough.
    if (end == TestEnd::Recorded)
        widgets::Dialogs::information(this, widgets::fromUtf8(quiz::kTimeUpMessage));
}

// Only the countdown reads this clock, through timeLeft and showRunningTest.
void TForm1::setAttemptClock(std::unique_ptr<quiz::AttemptClock> clock) {
    attemptClock_ = std::move(clock);
}

// The new folder clock is passed on to the register screen, which holds a raw pointer to it.
void TForm1::setFolderClock(std::unique_ptr<quiz::FolderClock> clock) {
    folderClock_ = std::move(clock);
    Panel8->setAttemptContext(folderClock_.get(), clock_.get(), formats_.get());
}

// Both are passed on to the register screen, as setFolderClock does.
void TForm1::setLogClock(std::unique_ptr<progress::Clock> clock,
                         std::unique_ptr<progress::RegionalFormats> formats) {
    clock_ = std::move(clock);
    formats_ = std::move(formats);
    Panel8->setAttemptContext(folderClock_.get(), clock_.get(), formats_.get());
}

bool TForm1::LeaveRunningTest() {
    // Returns true at once when there is no running or finished test. Only a running kept test
    // asks; an unkept running test is dropped without a question.
    if (!testRunning_ && !testFinished_)
        return true;
    if (testRunning_ && kept_ &&
        widgets::Dialogs::warning(this, widgets::fromUtf8(quiz::kLeaveTestQuestion),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // Nothing is closed in the shared folder, so a kept attempt left here stays open for
    // TakeUpOpenAttempt at the next sign-in or test. The screen is left for the caller to change.
    kept_ = false;
    stopCountdown();
    testRunning_ = false;
    testFinished_ = false;
    setVisibleFlag("Ni", true);
    setVisibleFlag("N0", true);
    return true;
}

// --- Progress screen and results log ---

void TForm1::NiClick() {
    // Hidden on every visit; EndTest shows it again after calling this.
    Panel2->showReviewButton(false);
    ShowProgressScreen();
    Panel2->setUserName(widgets::shown(state_.CurrentUser));
    FillProgressLabels();
}

void TForm1::FillProgressLabels() {
    Panel2->showMarks(state_.UserMarks);
}

void TForm1::ComboBox1Select() {
    // Loads the chosen user's marks into state_, which FillProgressLabels then shows.
    accounts::LoadChosenUserMarks(state_, widgets::stored(Panel2->userList()->currentText()));
    FillProgressLabels();
}

void TForm1::SpeedButton4Click() {
    // Back from the progress screen after a test: the menus hidden during the test come back.
    testFinished_ = false;
    ShowContentScreen();
    setVisibleFlag("Ni", true);
    setVisibleFlag("N0", true);
}

QAction* TForm1::reviewedLecture() const {
    // The lecture item for the reviewed test's number, or null when the test has no lecture or its
    // item cannot be found.
    const std::string_view lecture = quiz::LectureOfTest(quiz::TestNumber(review_.test));
    return lecture.empty() ? nullptr : menuElement(widgets::fromUtf8(lecture));
}

void TForm1::ReviewButtonClick() {
    QList<progress::MissedQuestion> missed;
    for (const auto& q : review_.missed()) {
        // The answer in its words: the letters would name other places once
        // the answers are shuffled.
        missed.append({q.number, widgets::shown(q.text),
                       q.given.empty() ? QStringLiteral("—") : widgets::shown(q.given),
                       quiz::IsTyped(q.type)});
    }
    QAction* lecture = reviewedLecture();
    // Open to this user: signed in, and the lecture's item can be chosen.
    const bool open =
        state_.SignedIn && lecture != nullptr && lecture->isVisible() && lecture->isEnabled();
    auto* dialog =
        new progress::ReviewDialog(quiz::TestNumber(review_.test), missed,
                                   lecture != nullptr ? lecture->text() : QString(), open, this);
    // The dialog deletes itself when closed; choosing its lecture calls ReviewLectureClick.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    widgets::connectHandler(dialog, &progress::ReviewDialog::lectureChosen, this,
                            &TForm1::ReviewLectureClick);
    dialog->open();
}

void TForm1::ReviewLectureClick() {
    // The lecture's own item opens it, as the menu would.
    if (QAction* lecture = reviewedLecture(); lecture != nullptr && lecture->isEnabled())
        lecture->trigger();
}

void TForm1::N30Click() {
    if (!LeaveRunningTest())
        return;
    ShowLogScreen();
    // Line ends are made LF and one final newline is dropped: "a\r\nb\r\n" becomes "a\nb".
    QString text = widgets::shown(progress::LoadResultsLog(state_.ReportFile));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    Panel6->setText(text);
}

void TForm1::SpeedButton5Click() {
    ShowContentScreen();
}

void TForm1::N32Click() {
    if (!LeaveRunningTest())
        return;
    ShowRegisterScreen();
    // Reloaded on each visit, so the register shows the current files.
    Panel8->reload();
}

void TForm1::NimportClick() {
    if (!LeaveRunningTest())
        return;
    // A null dialog means there is nothing to follow. The import draws its random numbers from
    // random_.below.
    auto* dialog =
        progress::StartClassImport(this, users_, [this](int n) { return random_.below(n); });
    if (dialog == nullptr)
        return;
    // After an import, the user list is refreshed, and the register is reloaded if it is showing.
    connect(dialog, &progress::ClassImportDialog::imported, this, [this] {
        showUsers();
        if (Panel8->isVisible())
            Panel8->reload();
    });
}

void TForm1::NzakrytSemestrClick() {
    if (!LeaveRunningTest())
        return;
    progress::TermDialog dialog(widgets::fromUtf8(progress::DefaultArchiveName(clock_->now())),
                                this);
    // Cancelling, or accepting without an archive name, changes nothing. The default name comes
    // from the log clock's date.
    if (dialog.exec() != QDialog::Accepted || !dialog.archiveName())
        return;
    const progress::ArchiveName& name = *dialog.archiveName();
    const QString folder = QStringLiteral("archive\\%1").arg(widgets::shown(name));
    // The warning is worded for the choice made: remove the students, or only clear their marks.
    const QString question =
        dialog.choice() == progress::NewTerm::RemoveStudents
            ? QStringLiteral("Закрыть семестр и удалить всех студентов с их оценками?\n"
                             "Данные семестра будут сохранены в папке %1.")
            : QStringLiteral("Закрыть семестр и очистить оценки всех студентов?\n"
                             "Данные семестра будут сохранены в папке %1.");
    if (widgets::Dialogs::warning(this, question.arg(folder),
                                  QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    progress::CloseTerm(name, dialog.choice(), state_.ReportFile);
    // CloseTerm changes the users file, so the list is read again from it before it is shown.
    users_ = accounts::LoadUsersList();
    showUsers();
    if (Panel8->isVisible())
        Panel8->reload();
    widgets::Dialogs::information(
        this, QStringLiteral("Семестр закрыт. Его данные сохранены в папке %1.").arg(folder));
}

void TForm1::N35Click() {
    if (!LeaveRunningTest())
        return;
    // Reloaded on each visit, like the register.
    ShowAnalysisScreen();
    Panel9->reload();
}

} // namespace app
