#pragma once

#include "accounts/inputcheck.h"
#include "platform/storedtext.h"
#include "progress/register.h"
#include "progress/resultslog.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The close of a term: its data copied whole into a folder of the archive
// beside the data, then a new term started from it. The archive is complete
// and read back before anything is cleared, and a failure at any point
// leaves the term as it was.
namespace progress {

inline constexpr const char* kArchiveFolder = "archive";
inline constexpr std::size_t kLongestArchiveName = 100;

inline constexpr std::string_view kArchiveNameEmptyMessage = "Введите название папки архива!";
inline constexpr std::string_view kArchiveNameCharacterMessage =
    "Название папки архива не должно содержать символы \\ / : * ? \" < > | и управляющие символы!";
inline constexpr std::string_view kArchiveNameEndMessage =
    "Название папки архива не должно начинаться с точки и заканчиваться точкой или пробелом!";
inline constexpr std::string_view kArchiveNameDeviceMessage =
    "Название папки архива не должно совпадать с именем устройства (CON, PRN, AUX, NUL, "
    "COM0-COM9, LPT0-LPT9, CONIN$, CONOUT$, CLOCK$)!";
inline constexpr std::string_view kArchiveNameTooLongMessage =
    "Название папки архива не должно быть длиннее 100 символов!";
inline constexpr std::string_view kArchiveExistsMessage =
    "Архив \"%s\" уже есть. Выберите другое название!";
inline constexpr std::string_view kArchiveIncompleteMessage =
    "Копия файла \"%s\" в архиве не совпадает с ним. Семестр не закрыт.";

// The name of a folder of the archive: a plain folder name on every system.
// Refused: an empty name; a control character or one that Windows forbids
// in file names; a name that begins with a dot (the archive's own working
// folders do) or ends with a dot or a blank; a device name; more than
// kLongestArchiveName bytes.
class ArchiveName : public accounts::CheckedText {
public:
    static accounts::Checked<ArchiveName> parse(platform::StoredView name);

private:
    using CheckedText::CheckedText;
};

// The default name: the date, "2026-12-13".
std::string DefaultArchiveName(const LocalTime& today);

enum class NewTerm {
    KeepAccounts, // every account stays, its marks and attempt counts as a registration leaves them
    RemoveStudents, // every account goes; the administrator's marks stay
};

// Points of the close, for tests that stop it at each.
enum class TermStep {
    Archived,        // the archive is written and read back whole
    AccountsCleared, // the users file and the list
    LogsCleared,     // the results log and the answers file
    AttemptsCleared, // the open attempts' files
};

// Closes the term: under the locks of the open attempts' files, the users
// file and the list, and both logs, copies the users list and file, the
// results log (named in the settings, as reportFile), the answers file, the
// open attempts and the settings file into archive/<name>/, reads every copy
// back and compares it byte for byte, and only then starts the new term. A
// failure (onStep may throw, as a test's planted one) puts back every file
// already changed and removes the unfinished archive, then throws. Throws
// "Архив ... уже есть" when the folder exists.
void CloseTerm(const ArchiveName& name, NewTerm choice, platform::StoredView reportFile,
               const std::function<void(TermStep)>& onStep = {});

// Whether the archive has a folder (or anything else) of that name.
bool ArchiveExists(const ArchiveName& name);

// The message that the name is taken.
std::string ArchiveExistsMessage(const ArchiveName& name);

// The archived terms by name (folders of the archive that hold a users
// file), in order of their names; none when there is no archive.
std::vector<platform::StoredText> ArchivedTerms();

// The files of an archived term: the results log is the one its settings
// named, kept in the archive under its own file name.
TermFiles ArchivedTermFiles(platform::StoredView name);

} // namespace progress
