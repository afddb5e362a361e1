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

std::string markKey(int n) {
    return "test" + std::to_string(n);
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
    const ScrambledSection user(name, kUsersFile);
    for (int n = 1; n <= count; ++n) {
        marks[static_cast<std::size_t>(n)] = lowEightBits(user.read(markKey(n)));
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
    for (int n = 1; n <= 10; ++n) {
        state.UserMarks[static_cast<std::size_t>(n)] = lowEightBits(user.read(markKey(n)));
        if (state.UserMarks[static_cast<std::size_t>(n)] < 3) {
            state.UnlockValue = false;
            quiz::enable(menu, markKey(n), state.UnlockValue);
        }
    }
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
        values.emplace_back(markKey(n), "0");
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
    RemoveUser(list, name);
    return DeleteResult::Deleted;
}

void RemoveUser(std::vector<std::string>& list, std::string_view name) {
    EraseUserSection(name, kUsersFile);
    // One lock at a time, never nested, so that no order of locking between
    // two copies can hold both waiting.
    const std::string path = listPath();
    const platform::FileLock lock(path);
    std::error_code ec;
    std::vector<std::string> fresh;
    if (std::filesystem::exists(platform::resolveCase(platform::fsPath(path)), ec))
        fresh = LoadUsersList();
    for (auto it = fresh.begin(); it != fresh.end(); ++it) {
        if (platform::codec::equalsIgnoreCase(*it, name)) {
            fresh.erase(it);
            break;
        }
    }
    // The window shows the new list even when the file refuses it.
    list = fresh;
    SaveUsersList(fresh);
}

bool ResetUserPassword(std::string_view name, std::string_view password) {
    platform::ProfileBatch users(platform::profilePath(kUsersFile));
    if (!users.hasSection(name))
        return false;
    users.write(name, "password", crypt(password, kScrambleKey));
    users.save();
    return true;
}

} // namespace accounts
