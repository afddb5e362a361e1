#pragma once

#include "accounts/inputcheck.h"
#include "accounts/scrambled.h"
#include "accounts/sessionstate.h"
#include "platform/files.h"
#include "platform/storedtext.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace accounts {

inline constexpr std::string_view kUsersList = "users";
inline constexpr std::string_view kUsersFile = "\\users.ini";

inline constexpr std::string_view kWrongNameOrPasswordMessage =
    "Проверьте правильность имени и пароля!";
inline constexpr std::string_view kRegisteredMessage =
    "Пользователь зарегистрирован.Нажмите \"Далее>>\"";
inline constexpr std::string_view kAlreadyRegisteredMessage =
    "Такой пользователь уже зарегистрирован!";
inline constexpr std::string_view kUserGoneMessage = "Пользователь не найден!";
inline constexpr std::string_view kAccountRemovedMessage =
    "Сіздің тіркелгіңіз жойылды, бағалар сақталмады.\n"
    "Ваша учётная запись удалена, оценки не сохранены.";

// The key of a section's registration stamp: a value of that registration
// alone, so that a copy still running for a removed user tells a section
// registered again under the same name from its own.
inline constexpr std::string_view kRegistrationKey = "reg";

// A new stamp: the time and random bits, as ASCII text.
platform::StoredText NewRegistrationStamp();
// The stamp of a section read already; empty for a section from before
// stamps (or none at all).
platform::StoredText RegistrationStamp(const ScrambledSection& user);
// When a stamp was made, in seconds since 1970 (UTC): log lines from before
// it belong to an earlier account of the same name. None for the empty stamp
// of a section from before stamps, or one not of this form.
std::optional<std::int64_t> RegistrationTime(platform::StoredView stamp);
inline constexpr std::string_view kSettingsBrokenMessage =
    "Файл настроек администратора повреждён или пуст. Восстановите файл data\\info\\tumb.db!";

// The key of a student's group in the section; a section without it (every
// one from before groups, and a student registered by hand) has no group.
inline constexpr std::string_view kGroupKey = "group";
// The group of a section read already; empty for none.
platform::StoredText UserGroup(const ScrambledSection& user);
// Writes the user's group (empty: none) in one locked replacement of the
// users file, keeping everything else. False, writing nothing, when the
// section has gone meanwhile.
bool SetUserGroup(platform::StoredView name, const GroupName& group);

// The users list, one name a line. Throws "Cannot open file ..." with the
// list's full path when the file cannot be read.
std::vector<platform::StoredText> LoadUsersList();
// Replaces the list file under its lock; throws "Cannot create file ..." with
// the full path when refused.
void SaveUsersList(const std::vector<platform::StoredText>& names);

// Registration and deletion change both files in one critical section under
// the users file's lock and then the list's, always in this order. The list is
// read afresh from its file there and the change merged into it, so copies of
// the program sharing the folder lose no name. The list entry is written
// before the section and removed after it: a copy killed in between leaves at
// most a listed name without a section, which the administrator still sees and
// which a later registration of the name completes without listing it twice.
// The points of that section, for tests that stop a copy at each:
enum class RegistryStep { Locked, Listed, SectionWritten, SectionErased, Unlisted };

// The registry's critical section: the users file's lock, then the list's.
// Where either cannot be had, the constructor throws and nothing is written.
class RegistryLock {
public:
    RegistryLock();
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
    const std::string& usersFile() const { return usersFile_; }
    const platform::FileLock& usersLock() const { return usersLock_; }

private:
    std::string usersFile_;
    platform::FileLock usersLock_;
    platform::FileLock listLock_;
};

// Whether the users file has a section of that name (letter case ignored).
bool IsRegistered(platform::StoredView name);

// Reads the marks of tests 1 to count into marks[1..count] from one read of
// the user's section, one at a time, keeping the low eight bits; after each
// mark, onMark(n) runs. Throws "'%s' is not a valid integer value" at a mark
// that is not an integer, leaving the marks before it read.
void ReadStoredMarks(platform::StoredView name, std::array<std::uint8_t, 13>& marks, int count,
                     const std::function<void(int)>& onMark = {});
// The same from a section read already.
void ReadStoredMarks(const ScrambledSection& user, std::array<std::uint8_t, 13>& marks, int count,
                     const std::function<void(int)>& onMark = {});

// The administrator's choice on the progress screen: the twelve marks of that
// user, which are no change of this run and are never saved as one.
void LoadChosenUserMarks(SessionState& state, platform::StoredView name);

// Writes marks (test number, mark) into the user's section of the users file.
// With a registration, only into the section that holds that stamp (a section
// without one matches the empty stamp), checked and written in one locked
// replacement; false, writing nothing, when the section has gone or belongs
// to another registration. With nothing to write it only looks. Without a
// registration the section is made when missing. whileChecked, when given,
// runs under the lock once the registration is found still there, before the
// marks are written: what it writes elsewhere cannot outlive the account by
// a removal in between.
bool WriteUserMarks(platform::StoredView name,
                    const std::optional<platform::StoredText>& registration,
                    const std::vector<std::pair<int, std::uint8_t>>& marks,
                    const std::function<void()>& whileChecked = {});

enum class SignInResult {
    Admin,
    AdminWrongPassword,
    // The settings file gave no login or no password: nobody is the
    // administrator until it is restored.
    AdminSettingsBroken,
    Student,
    WrongNameOrPassword
};

// The sign-in button: sets CurrentUser; the administrator path when the name
// equals the loaded login exactly; else the student path, which loads marks
// 1 to 10 one at a time and, right after each mark below 3, sets UnlockValue
// false and calls lockRowOf(n) for the caller to disable through enable what
// test n has not unlocked; it remembers the section's registration stamp.
// While the settings are unusable, an empty name or the name that was loaded
// as the login is AdminSettingsBroken. Menu modes and SignedIn are the caller's.
SignInResult SignIn(SessionState& state, platform::StoredView name, platform::StoredView password,
                    const std::function<void(int)>& lockRowOf);

enum class RegisterResult { Registered, AlreadyRegistered };

// The register button, with a name and a password that passed their checks:
// all or nothing. On Registered the users file holds the new section
// (password, a new registration stamp, "test1" 1, the others 0), remembered
// in the state, and the name ends the list;
// a failure to write leaves both files as they were. Whatever the outcome,
// list becomes the list as the file holds it (with the new name when
// registered). A list file that exists but cannot be read refuses with its
// read error.
RegisterResult RegisterUser(SessionState& state, std::vector<platform::StoredText>& list,
                            const UserName& name, const Password& password,
                            const std::function<void(RegistryStep)>& onStep = {});

// A student of a class list, checked as a registration is.
struct NewStudent {
    UserName name;
    Password password;
    GroupName group; // empty: none
};

// Registers the students in one critical section as RegisterUser does, all
// in one replacement of each file: the list first, then the users file with
// every new section (password, stamp, marks, group). A failure to write
// leaves both files as they were. A name that has a section by then (another
// copy registered it meanwhile) is left as it is. Returns the names
// registered; list becomes the list as the file holds it.
std::vector<platform::StoredText>
RegisterStudents(std::vector<platform::StoredText>& list, const std::vector<NewStudent>& students,
                 const std::function<void(RegistryStep)>& onStep = {});

enum class DeleteResult { Deleted, WrongNameOrPassword };

// Whether the user's section holds this password (a section without one
// never matches): the check before the delete button asks its question.
bool PasswordMatches(platform::StoredView name, platform::StoredView password);

// The delete button: the password check, then RemoveUser.
DeleteResult DeleteUser(std::vector<platform::StoredText>& list, platform::StoredView name,
                        platform::StoredView password);

// Removes the user's section and the first list entry equal to the name
// (letter case ignored) in the critical section above; with a password, only
// when it matches the stored one, checked under the lock. list becomes the
// list as the file then holds it.
DeleteResult RemoveUserLocked(std::vector<platform::StoredText>& list, platform::StoredView name,
                              std::optional<platform::StoredView> password,
                              const std::function<void(RegistryStep)>& onStep = {});

// The administrator's removal: RemoveUserLocked without a password.
void RemoveUser(std::vector<platform::StoredText>& list, platform::StoredView name);

// Writes the scrambled "password" of the user's section in one locked
// replacement, nothing else. False, writing nothing, when the section has
// gone meanwhile.
bool ResetUserPassword(platform::StoredView name, const Password& password);

} // namespace accounts
