#include "accounts/users.h"

#include "accounts/scrambled.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

#include <filesystem>

namespace accounts {

namespace {

std::string listPath() {
    return platform::nativeName(kUsersList);
}

// A name without a stored password never gets past the password test, even
// when the typed text equals what an absent value reads as.
bool passwordMatches(const ScrambledSection& user, std::string_view typed) {
    return user.read("password") == typed && user.has("password");
}

std::uint8_t lowEightBits(const std::string& text) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(platform::StrToInt(text)) & 0xFFu);
}

bool storableAsSection(std::string_view name) {
    if (name.find_first_of(std::string_view("[]\r\n\0", 5)) != std::string_view::npos)
        return false;
    return name.find_first_not_of(" \t") != std::string_view::npos;
}

} // namespace

std::vector<std::string> LoadUsersList() {
    return platform::splitLines(platform::readFile(listPath(), platform::FileErrors::Stream));
}

void SaveUsersList(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names)
        text.append(name).append("\r\n");
    platform::replaceFile(listPath(), text, platform::FileErrors::Stream);
}

bool IsRegistered(std::string_view name) {
    return platform::ProfileHasSection(name, platform::profilePath(kUsersFile));
}

void ReadStoredMarks(std::string_view name, std::array<std::uint8_t, 13>& marks, int count,
                     const std::function<void(int)>& onMark) {
    ReadStoredMarks(ScrambledSection(name, kUsersFile), marks, count, onMark);
}

void ReadStoredMarks(const ScrambledSection& user, std::array<std::uint8_t, 13>& marks, int count,
                     const std::function<void(int)>& onMark) {
    for (int n = 1; n <= count; ++n) {
        marks[static_cast<std::size_t>(n)] = lowEightBits(user.read(quiz::TestName(n)));
        if (onMark)
            onMark(n);
    }
}

SignInResult SignIn(SessionState& state, std::string_view name, std::string_view password,
                    quiz::MenuItems& menu) {
    state.CurrentUser = std::string(name);
    if (state.AdminSettingsLoaded && name == state.AdminLogin) {
        return password == state.AdminPassword ? SignInResult::Admin
                                               : SignInResult::AdminWrongPassword;
    }
    // The password and the marks come from one read of the user's section.
    const ScrambledSection user(name, kUsersFile);
    if (!passwordMatches(user, password))
        return SignInResult::WrongNameOrPassword;
    ReadStoredMarks(user, state.UserMarks, 10, [&](int n) {
        if (state.UserMarks[static_cast<std::size_t>(n)] < 3) {
            state.UnlockValue = false;
            quiz::enable(menu, quiz::TestName(n), state.UnlockValue);
        }
    });
    return SignInResult::Student;
}

RegisterResult RegisterUser(SessionState& state, std::vector<std::string>& list,
                            std::string_view name, std::string_view password) {
    state.CurrentUser = std::string(name);
    if (name.empty())
        return RegisterResult::EmptyName;
    if (!storableAsSection(name))
        return RegisterResult::BadName;
    if (IsRegistered(name))
        return RegisterResult::AlreadyRegistered;

    // One replacement of the users file with the bytes of the writes one by
    // one, so a refused write leaves no half-registered name.
    std::vector<std::pair<std::string, std::string>> values = {{"password", std::string(password)},
                                                               {"test1", "1"}};
    for (int n = 2; n <= 12; ++n)
        values.emplace_back(quiz::TestName(n), "0");
    const std::string usersFile = platform::profilePath(kUsersFile);
    const auto usersPath = platform::resolveCase(platform::fsPath(usersFile));
    std::error_code ec;
    const bool hadUsersFile = std::filesystem::exists(usersPath, ec);
    const std::string before = WriteScrambledKeys(name, values, kUsersFile);
    list.emplace_back(name);
    try {
        SaveUsersList(list);
    } catch (const platform::RtlError&) {
        list.pop_back();
        if (hadUsersFile)
            platform::replaceFile(usersFile, before, platform::FileErrors::RunTime);
        else
            std::filesystem::remove(usersPath, ec);
        throw;
    }
    return RegisterResult::Registered;
}

DeleteResult DeleteUser(std::vector<std::string>& list, std::string_view name,
                        std::string_view password) {
    if (!passwordMatches(ScrambledSection(name, kUsersFile), password))
        return DeleteResult::WrongNameOrPassword;
    EraseUserSection(name, kUsersFile);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (platform::codec::equalsIgnoreCase(*it, name)) {
            list.erase(it);
            break;
        }
    }
    SaveUsersList(list);
    return DeleteResult::Deleted;
}

} // namespace accounts
