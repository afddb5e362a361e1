#pragma once

#include "accounts/scrambled.h"
#include "accounts/sessionstate.h"
#include "testing/unlock.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace accounts {

inline constexpr std::string_view kUsersList = "users";
inline constexpr std::string_view kUsersFile = "\\users.ini";

inline constexpr std::string_view kWrongNameOrPasswordMessage =
    "Проверьте правильность имени и пароля!";
inline constexpr std::string_view kRegisteredMessage =
    "Пользователь зарегистрирован.Нажмите \"Далее>>\"";
inline constexpr std::string_view kEmptyNameMessage = "Введите имя пользователя!";
inline constexpr std::string_view kAlreadyRegisteredMessage =
    "Такой пользователь уже зарегистрирован!";
inline constexpr std::string_view kBadNameMessage = "Недопустимое имя пользователя!";
inline constexpr std::string_view kUnstorableCharacterMessage =
    "Имя и пароль содержат недопустимый символ!";

// The users list, one name a line. Throws "Cannot open file ..." when the
// file cannot be read.
std::vector<std::string> LoadUsersList();
// Replaces the list file; throws "Cannot create file ..." when refused.
void SaveUsersList(const std::vector<std::string>& names);

// Whether the users file has a section of that name (letter case ignored).
bool IsRegistered(std::string_view name);

// Reads the marks of tests 1 to count into marks[1..count] from one read of
// the user's section, one at a time, keeping the low eight bits; after each
// mark, onMark(n) runs. Throws "'%s' is not a valid integer value" at a mark
// that is not an integer, leaving the marks before it read.
void ReadStoredMarks(std::string_view name, std::array<std::uint8_t, 13>& marks, int count,
                     const std::function<void(int)>& onMark = {});
// The same from a section read already.
void ReadStoredMarks(const ScrambledSection& user, std::array<std::uint8_t, 13>& marks, int count,
                     const std::function<void(int)>& onMark = {});

enum class SignInResult { Admin, AdminWrongPassword, Student, WrongNameOrPassword };

// The sign-in button: sets CurrentUser; the administrator path when the name
// equals the loaded login exactly; else the student path, which loads marks
// 1 to 10 and disables, through enable, what each mark below 3 has not
// unlocked. Menu modes and SignedIn are the caller's.
SignInResult SignIn(SessionState& state, std::string_view name, std::string_view password,
                    quiz::MenuItems& menu);

enum class RegisterResult { Registered, EmptyName, BadName, AlreadyRegistered };

// The register button: all or nothing. On Registered the users file holds the
// new section (password, "test1" 1, the others 0) and the name ends the list;
// a failure to write leaves both files and the list as they were.
RegisterResult RegisterUser(SessionState& state, std::vector<std::string>& list,
                            std::string_view name, std::string_view password);

enum class DeleteResult { Deleted, WrongNameOrPassword };

// The delete button: erases the section and the first list entry of the name.
DeleteResult DeleteUser(std::vector<std::string>& list, std::string_view name,
                        std::string_view password);

} // namespace accounts
