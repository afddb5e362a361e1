#pragma once

#include "accounts/sessionstate.h"
#include "app/contentitems.h"
#include "progress/resultslog.h"
#include "testing/attempt.h"
#include "testing/keptattempt.h"
#include "testing/session.h"
#include "testing/unlock.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QUrl;

namespace accounts {
class SettingsScreen;
class SignInScreen;
} // namespace accounts
namespace progress {
struct EndedAttempt;
class AnalysisScreen;
class LogScreen;
class ProgressScreen;
class RegisterScreen;
} // namespace progress
namespace quiz {
class TestScreen;
struct Question;
} // namespace quiz

namespace app {

class ContentScreen;
class CourseSearch;
class PagePrinter;
class SearchDialog;

// The search and the print keep out of a running test: they would show the
// lectures that the test hides.
inline constexpr std::string_view kNotDuringTestMessage =
    "Тест кезінде іздеу мен басып шығару жабық. — Во время теста поиск и печать недоступны.";

// Asked when the marks could not be saved at the exit.
inline constexpr std::string_view kExitWithoutSavingQuestion =
    "Бағаларды сақтау мүмкін болмады. Сақтамай шығасыз ба? Осы жолғы бағалар жоғалады, "
    "нәтижелер журналы олардың жолдарын сақтайды.\n"
    "Сохранить оценки не удалось. Выйти без сохранения? Оценки этого запуска будут потеряны, "
    "журнал результатов хранит их строки.";

// The main window: the screen stack, the main menu and its modes, and the
// state of the run. Closing it ends the program.
class TForm1 : public QMainWindow, private quiz::MenuItems {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    accounts::SessionState& session() { return state_; }
    const accounts::SessionState& session() const { return state_; }

    // The component of this window with that name, letter case ignored.
    QObject* FindComponent(const QString& name) const;
    // A menu's or a menu item's visible and enabled flags.
    QAction* menuElement(const QString& name) const;

    void setBuilderWindow(QDialog* window) { builderWindow_ = window; }
    void setAuthorWindow(QWidget* window) { authorWindow_ = window; }

    // Screen operations: each a fixed list of visible-flag changes.
    void ShowSignInScreen();
    void ShowContentScreen();
    void ShowTestScreen();
    void ShowProgressScreen();
    void ShowLogScreen();
    void ShowRegisterScreen();
    void ShowAnalysisScreen();
    void ShowSettingsScreen();
    void CloseSettingsScreen();

    // Menu modes.
    void GuestMode();
    void EnterStudentMode();
    void EnterAdminMode();

    void OpenContentPage(const QString& path);

    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();

    void LoadUsersList();
    void LoadAdminSettings();

    void NeClick();
    void NaFormuAvtorizaziiClick();
    void N17Click();
    void N15Click();
    // Search of the course pages, and the print of the page shown.
    void NpoiskClick();
    void SearchResultChosen(const QString& path, const QString& term);
    void NpechatClick();
#define COURSEBOOK_DECLARE_CLICK(menu, name, caption, page) void name##Click();
    COURSEBOOK_CONTENT_ITEMS(COURSEBOOK_DECLARE_CLICK)
#undef COURSEBOOK_DECLARE_CLICK

    // Sign-in screen.
    void SpeedButton3Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // Administrator settings.
    void NtunClick();
    void SpeedButton7Click();
    void SpeedButton6Click();
    void nredClick();

    // The test session.
    void test1Click();
    void test2Click();
    void test3Click();
    void test4Click();
    void test5Click();
    void test6Click();
    void test7Click();
    void Button2Click();
    void RadioButton1DblClick();
    void RadioButton2DblClick();
    void RadioButton3DblClick();
    void RadioButton4DblClick();
    void RadioButton5DblClick();
    void RadioButton6DblClick();
    // Answers a question of several right answers with the boxes ticked.
    void AnswerButtonClick();
    void AppendToResultsLog();
    // The countdown of a timed test; at zero the test ends.
    void TestTimerTimer();

    // The progress screen and the results log.
    void NiClick();
    void ComboBox1Select();
    void SpeedButton4Click();
    void FillProgressLabels();
    // The review of the missed questions of the test just finished.
    void ReviewButtonClick();
    void ReviewLectureClick();
    void N30Click();
    void SpeedButton5Click();
    // The class register.
    void N32Click();
    // The question analysis.
    void N35Click();
    // The class list from a spreadsheet, through its preview.
    void NimportClick();
    // The close of the term into the archive.
    void NzakrytSemestrClick();

    // The clock and formats of the results log's lines.
    void setLogClock(std::unique_ptr<progress::Clock> clock,
                     std::unique_ptr<progress::RegionalFormats> formats);

    // The generator of the attempts' draws and orders, and the monotonic
    // clock of their time limits.
    void setAttemptRandom(const quiz::AttemptRandom& random) {
        random_ = random;
    }
    void setAttemptClock(std::unique_ptr<quiz::AttemptClock> clock);
    // The shared folder's clock, which fixes the deadlines of timed attempts.
    void setFolderClock(std::unique_ptr<quiz::FolderClock> clock);

    // enable(test name, value) of the unlock table.
    void enable(const std::string& testName, bool value);

signals:
    // The window has closed: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setItemEnabled(std::string_view componentName, bool enabled) override;
    // Why a lecture's page stays closed to the current user, or empty.
    QString lectureRefusal(const QUrl& address) const;
    void buildMenu();
    QMenu* addMenu(QMenu* parent, const char* name, const QString& caption);
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const char* icon);
    void setVisibleFlag(const char* name, bool visible);
    // Shows that screen of the stack and hides the others; none for nullptr.
    void showScreen(const QWidget* front);
    void showUsers();
    void chooseTest(const char* name);
    void answer(const char* button);
    void showQuestion(const quiz::ShownQuestion& q);
    // The question's picture, beside the test file, or none.
    void showPicture(const quiz::ShownQuestion& q);
    // The answer processor: the button chosen (0 to 5) or the places ticked.
    void answerWith(const quiz::GivenAnswer& chosen);
    enum class TestEnd {
        Recorded,       // graded, logged and saved
        AccountRemoved, // nothing could be written: the student was told
        Lost            // the attempt went on elsewhere, or could not be ended
    };
    // Grades, logs and saves the running test, and closes its kept attempt.
    TestEnd EndTest();
    // The screens of a test that has started or been taken up again, its
    // countdown elapsed by that much already.
    void showRunningTest(std::chrono::milliseconds elapsed);
    // The student's attempt left open (after a crash, a menu, on another
    // computer) is offered to continue, or ended as it stands; an overdue
    // one is ended at its deadline. True when it goes on here.
    bool TakeUpOpenAttempt();
    void resumeAttempt(const quiz::KeptAttempt& kept, std::int64_t folderNow);
    // A student's attempt at the current test counts as it starts: false,
    // with the student told why, when it may not.
    bool CountAttemptStart(const std::string& file);
    // What an attempt ended without its window leaves for this run to show.
    void noteEndedAttempt(const progress::EndedAttempt& ended, std::string_view message);
    // Back to the course pages with the menus that a test hides.
    void leaveTestScreen();
    // Another copy took the running attempt over or ended it: this one stops
    // without writing anything.
    void leaveLostAttempt(quiz::KeptStep step);
    // A name or a password on the sign-in screen that cannot be stored is
    // refused, naming the field; true when it was.
    bool refuseUnstorableAccount();
    // Saves this run's changed marks; tells the student when the account has
    // been removed meanwhile.
    void SaveMarks();
    void tellAccountRemoved();
    // Asked when the close could not save the marks.
    bool ExitWithoutSaving();
    const quiz::Attempt* attempt() const {
        return attempt_ ? &*attempt_ : nullptr;
    }
    std::chrono::milliseconds timeLeft() const;
    void stopCountdown();
    // A menu command that leaves a running test asks first, then leaves the
    // attempt open (its clock runs on) and gives back the menus that the test
    // had hidden; so does one that leaves the progress screen of a finished
    // test, without asking. False when the student stays in the test.
    bool LeaveRunningTest();
    // The menu item of the lecture that the reviewed test belongs to.
    QAction* reviewedLecture() const;

    accounts::SessionState state_;
    // The users list as stored text; ComboBox1 shows it.
    std::vector<platform::StoredText> users_;

    QWidget* client_ = nullptr;
    // The screen stack, from the bottom up.
    progress::ProgressScreen* Panel2 = nullptr;
    quiz::TestScreen* Panel3 = nullptr;
    ContentScreen* Panel1 = nullptr;
    progress::LogScreen* Panel6 = nullptr;
    progress::RegisterScreen* Panel8 = nullptr;
    progress::AnalysisScreen* Panel9 = nullptr;
    accounts::SettingsScreen* Panel7 = nullptr;
    accounts::SignInScreen* Panel4 = nullptr;
    // Hidden scratch controls on the window itself.
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button2 = nullptr;

    bool testRunning_ = false;
    // The progress screen of a finished test is up, the menus still hidden.
    bool testFinished_ = false;
    bool toldAccountRemoved_ = false;
    quiz::TestRecord review_;
    // The question on screen, with the key that its answer is checked against.
    quiz::ShownQuestion asked_;
    std::unique_ptr<progress::Clock> clock_;
    std::unique_ptr<progress::RegionalFormats> formats_;
    // The running test's draw and order, when its file has options.
    std::optional<quiz::Attempt> attempt_;
    quiz::AttemptRandom random_;
    std::unique_ptr<quiz::AttemptClock> attemptClock_;
    std::chrono::milliseconds attemptStart_{0};
    std::unique_ptr<quiz::FolderClock> folderClock_;
    // This copy's name in the attempts it keeps.
    std::string holder_;
    // The running attempt is kept in the shared folder.
    bool kept_ = false;
    QTimer* TestTimer = nullptr;

    // Components by case-folded name, the first of each name: made at the
    // first lookup, made again when a lookup misses or finds a component
    // that is gone or renamed (components are added later, as screens grow).
    mutable QHash<QString, QPointer<QObject>> components_;
    void indexComponents() const;

    // The course pages as text, read at the first search.
    std::unique_ptr<CourseSearch> search_;
    SearchDialog* searchDialog_ = nullptr;
    PagePrinter* printer_ = nullptr;

    QDialog* builderWindow_ = nullptr;
    QWidget* authorWindow_ = nullptr;
};

} // namespace app
