#pragma once

#include "accounts/inputcheck.h"
#include "platform/storedtext.h"
#include "testing/options.h"
#include "testing/sourcefault.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// The scratch values of the question being built, kept by the builder
// window from one build to the next: 0 question text, 1 to 5 answers A to E,
// 6 right answer, 7 question number. They start as the names of the window's
// hidden edits.
struct BuilderScratch {
    std::array<platform::StoredText, 8> values = {
        platform::asciiStored("Edit1"), platform::asciiStored("Edit2"),
        platform::asciiStored("Edit3"), platform::asciiStored("Edit4"),
        platform::asciiStored("Edit5"), platform::asciiStored("Edit6"),
        platform::asciiStored("Edit7"), platform::asciiStored("Edit8")};
};

inline constexpr std::string_view kBuildDoneMessage = "Создание тестов успешно завершено.";
// After it, for a bank: how many of its questions the test took and how many
// it left out.
inline constexpr std::string_view kBankCountMessage = "Вопросов взято: %s, не вошло: %s.";

inline constexpr std::string_view kTestNameEmptyMessage = "Введите название теста!";
inline constexpr std::string_view kTestNameControlMessage =
    "Название теста содержит недопустимый символ!";
inline constexpr accounts::LimitMessage kTestNameTooLong("Название теста не должно быть длиннее ",
                                                         " символов!");
inline constexpr std::string_view kTestNameTooLongMessage = kTestNameTooLong.view();
inline constexpr std::string_view kTestNameFolderMessage =
    "Название теста не должно содержать символы \\ / : * ? \" < > |!";
inline constexpr std::string_view kTestNameEndMessage =
    "Название теста не должно заканчиваться точкой или пробелом!";
inline constexpr std::string_view kTestNameDeviceMessage =
    "Название теста не должно совпадать с именем устройства (CON, PRN, AUX, NUL, COM0-COM9, "
    "LPT0-LPT9, CONIN$, CONOUT$, CLOCK$)!";
inline constexpr std::string_view kNotATestFileMessage =
    "Файл \"%s\" уже существует и не является файлом теста. Он не будет заменён: выберите "
    "другое название теста!";

// The typed name of a test to build, which names the file name + ".ini" in
// the current directory: so it is a plain file name on every system.
// Refused: an empty name; a control character; a folder separator or another
// character that Windows forbids in file names ("\", "/", ":", "*", "?", "\"",
// "<", ">", "|"); a name ending in a dot or a blank ("." and ".." among them);
// a device name (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, CONIN$, CONOUT$,
// CLOCK$, letter case ignored, with any extension); more than kLongestText bytes.
class NewTestName : public accounts::CheckedText {
public:
    static accounts::Checked<NewTestName> parse(platform::StoredView name);

private:
    using CheckedText::CheckedText;
};

// Why one source line cannot be stored as it stands, or nothing: a control
// character other than a tab, or more text than a read gives back whole.
std::optional<SourceFault> CheckSourceLine(platform::StoredView line, int number);

// What keeps a source from making a test file, or nothing: a line that
// cannot be stored, no question line at all (numbered by the last line, 1 for
// an empty source), an answer line before the first question, a question
// without all five answers or without a marked right answer.
std::optional<SourceFault> CheckSource(const std::vector<platform::StoredText>& lines);

// The largest source or bank that the builder reads; a bank of 5,000
// questions takes about 2 MB.
inline constexpr std::uintmax_t kLargestSourceBytes = 20 * 1024 * 1024;
inline constexpr std::string_view kSourceTooLargeMessage =
    "Файл \"%s\" слишком большой (%s МБ): файл теста или банк вопросов должен занимать не "
    "больше 20 МБ!";
inline constexpr std::string_view kSourceNotTextMessage =
    "Файл \"%s\" не является текстовым (%s): выберите файл теста или банк вопросов в виде "
    "текста!";

struct BuildResult {
    int questions = 0;
    std::optional<SourceFault> fault;     // set when nothing was written
    bool fromBank = false;                // an Aiken or GIFT source
    std::vector<SkippedQuestion> skipped; // of an Aiken or GIFT source
    // Questions of a bank that could not be read (see BrokenQuestions).
    std::vector<SourceFault> broken;
    // The questions that a build refused for its broken ones would take.
    int readable = 0;
    // Said when the bank was no UTF-8 and was read in the test files' code
    // page.
    std::string codePage;
    // The options do not fit the source (nothing was written): why.
    std::optional<std::string> optionsFault;
    // Set, with nothing written, when the source is too large or no text, or
    // the test file exists and is no test file.
    std::optional<std::string> refusal;
    bool cancelled = false; // stopped, with nothing written
    std::string file;       // the path written, as the system names it
};

// How a build that runs off the window's thread reports and is stopped.
struct BuildProgress {
    // The share done, 0 to 99, rising, on the building thread.
    std::function<void(int percent)> report;
    // Set by another thread to stop the build. It is looked at along the
    // reading and the building, and last under the file's lock just before
    // the write; the write then runs to its end.
    const std::atomic<bool>* cancel = nullptr;
};

// The lines at most of the message of a build, so that its box fits a
// screen; the questions left out beyond are cut with a line giving the number
// of the rest.
inline constexpr std::size_t kMessageLines = 22;

// The message of a finished build: kBuildDoneMessage, the file written, for
// a bank kBankCountMessage and the code page it was read in, then the
// questions left out with their line and why, at most kMessageLines lines.
std::string BuildDoneMessage(const BuildResult& result);
// Whether the message leaves some of the questions left out unnamed.
bool SkippedListCut(const BuildResult& result);
// Every question left out, for a file: UTF-8 with a byte-order mark (which
// the older Notepad needs) and CR LF line ends.
std::string SkippedListText(const BuildResult& result);

// Why the options cannot go with a source of that many questions, or nothing:
// a draw of more questions than the source holds.
std::optional<std::string> CheckOptions(const TestOptions& options, int questions);

// Whether the file at that path is a test file: its "inf" section holds a
// "vsego" that unscrambles to an integer. Throws the run time's error when
// the file exists but cannot be read.
bool IsTestFile(const std::string& path);

// The test file that a build of that name would replace: its path, the
// number of questions it asks ("vsego") and its options.
struct ExistingTest {
    std::string file;
    int questions = 0;
    TestOptions options;
};

// The test file current directory + "\" + name + ".ini", or nothing when
// there is none there, it is no test file or it cannot be read.
std::optional<ExistingTest> FindExistingTest(const NewTestName& name);

// Asked before a build replaces a test: the file and what it holds.
inline constexpr std::string_view kReplaceTestMessage =
    "Тест \"%s\" уже существует (%s). Заменить его новым?";
std::string ReplaceTestQuestion(const ExistingTest& test);

// What a build does with the questions of a bank that cannot be read: it
// refuses the bank at the first one, or builds the test from the rest.
enum class BrokenQuestions { Refuse, LeaveOut };

// Builds the test file current directory + "\" + name + ".ini" from the
// source file, in one replacement of the file. The source is the builder's
// own format (stored text, one line a line), or a question bank in Aiken or
// GIFT (UTF-8), told apart by their content. An existing file is replaced
// only when it is a test file. A source larger than kLargestSourceBytes, by
// the file system's word, and one whose first bytes are no text are refused
// before they are read.
// Throws the run time's error when the source cannot be read, and "Unable to
// write to ..." when the file cannot be written (it then stays as it was).
// The options that are on go into "inf"; one that is off is written as 0
// only where an earlier build left it on. A bank with questions that cannot
// be read is refused at the first of them, with all of them in broken and
// readable set, unless they are to be left out.
BuildResult BuildTestFile(const std::string& sourcePath, const NewTestName& name,
                          BuilderScratch& scratch, const TestOptions& options = {},
                          const BuildProgress& progress = {},
                          BrokenQuestions brokenOnes = BrokenQuestions::Refuse);

} // namespace quiz
