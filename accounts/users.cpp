#include "accounts/users.h"

#include "accounts/adminsettings.h"
#include "accounts/scrambled.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>

namespace accounts {

namespace {

// The full path, as the error boxes name the list.
std::string listPath() {
    std::error_code ec;
    const auto relative = platform::fsPath(platform::nativeName(kUsersList));
    const auto absolute = std::filesystem::absolute(relative, ec);
    return platform::utf8Path(ec ? relative : absolute);
}

std::string listText(const std::vector<platform::StoredText>& names) {
    std::string text;
    for (const auto& name : names)
        text.append(name.bytes()).append("\r\n");
    return text;
}

void writeList(const std::vector<platform::StoredText>& names) {
    platform::replaceFile(listPath(), listText(names), platform::FileErrors::Stream);
}

// The list file's lines: names as stored.
std::vector<platform::StoredText> storedLines(std::string_view bytes) {
    std::vector<platform::StoredText> names;
    for (auto& line : platform::splitLines(bytes))
        names.push_back(platform::StoredText::fromBytes(std::move(line)));
    return names;
}

// The list as its file holds it now; a missing file is an empty list, one
// that exists but cannot be read refuses the change with its read error.
std::vector<platform::StoredText> readListForUpdate() {
    const std::string path = listPath();
    std::error_code ec;
    const auto status = std::filesystem::status(platform::resolveCase(platform::fsPath(path)), ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return {};
    return storedLines(platform::readFile(path, platform::FileErrors::Stream));
}

bool listed(const std::vector<platform::StoredText>& names, platform::StoredView name) {
    for (const auto& n : names) {
        if (platform::codec::equalsIgnoreCase(n, name))
            return true;
    }
    return false;
}

void reach(const std::function<void(RegistryStep)>& onStep, RegistryStep step) {
    if (onStep)
        onStep(step);
}

// A name without a stored password never gets past the password test, even
// when the typed text equals what an absent value reads as.
bool passwordMatches(const ScrambledSection& user, platform::StoredView typed) {
    return user.read("password") == typed && user.has("password");
}

std::uint8_t lowEightBits(const platform::StoredText& text) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(platform::StrToInt(text)) & 0xFFu);
}

std::string hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (auto it = text.rbegin(); it != text.rend(); ++it, value >>= 4)
        *it = kDigits[value & 0xFu];
    return text;
}

// The list file takes the new names of merged (when it lacks any), then write
// writes the users file. When that fails, the list is put back and the
// failure goes on; should even that fail, the names stay listed without
// sections, which a later registration completes. list becomes the list as
// the file then holds it.
void listThenWrite(std::vector<platform::StoredText>& list,
                   const std::vector<platform::StoredText>& fresh,
                   std::vector<platform::StoredText> merged,
                   const std::function<void(RegistryStep)>& onStep,
                   const std::function<void()>& write) {
    const bool listChanged = merged.size() != fresh.size();
    if (listChanged) {
        try {
            writeList(merged);
        } catch (const platform::RtlError&) {
            list = fresh;
            throw;
        }
    }
    reach(onStep, RegistryStep::Listed);
    try {
        write();
    } catch (const platform::RtlError&) {
        list = merged;
        if (listChanged) {
            try {
                writeList(fresh);
                list = fresh;
            } catch (const platform::RtlError&) {
            }
        }
        throw;
    }
    reach(onStep, RegistryStep::SectionWritten);
    list = std::move(merged);
}

} // namespace

RegistryLock::RegistryLock()
    : usersFile_(platform::profilePath(kUsersFile)), usersLock_(usersFile_), listLock_(listPath()) {
    if (usersLock_.error())
        platform::throwUnableToWrite(usersFile_);
    if (listLock_.error())
        platform::throwCannotCreate(listPath(), listLock_.error());
}

platform::StoredText NewRegistrationStamp() {
    // Two copies registering the same name in the same tick still differ by
    // the random half; a counter keeps one copy's stamps apart where the
    // system offers no randomness.
    static std::uint64_t counter = 0;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    std::uint64_t random = ++counter * 0x9E3779B97F4A7C15ull;
    try {
        std::random_device device;
        random ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
        random ^=
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return platform::asciiStored(hex(ticks) + "-" + hex(random));
}

std::optional<std::int64_t> RegistrationTime(platform::StoredView stamp) {
    // Sixteen hex digits of nanoseconds, then "-" and the random half.
    const std::string_view text = stamp.bytes();
    if (text.size() < 17 || text[16] != '-')
        return std::nullopt;
    std::uint64_t ticks = 0;
    for (const char c : text.substr(0, 16)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        ticks = ticks << 4 | static_cast<std::uint64_t>(digit);
    }
    return static_cast<std::int64_t>(ticks / 1000000000u);
}

platform::StoredText RegistrationStamp(const ScrambledSection& user) {
    return user.has(kRegistrationKey) ? user.read(kRegistrationKey) : platform::StoredText();
}

platform::StoredText UserGroup(const ScrambledSection& user) {
    return user.has(kGroupKey) ? user.read(kGroupKey) : platform::StoredText();
}

bool SetUserGroup(platform::StoredView name, const GroupName& group) {
    ScrambledBatch users(platform::profilePath(kUsersFile));
    if (!users.hasSection(name))
        return false;
    users.write(name, kGroupKey, group.view());
    users.save();
    return true;
}

std::vector<platform::StoredText> LoadUsersList() {
    return storedLines(platform::readFile(listPath(), platform::FileErrors::Stream));
}

void SaveUsersList(const std::vector<platform::StoredText>& names) {
    const std::string path = listPath();
    const platform::FileLock lock(path);
    if (lock.error())
        platform::throwCannotCreate(path, lock.error());
    writeList(names);
}

bool IsRegistered(platform::StoredView name) {
    return platform::ProfileHasSection(name.bytes(), platform::profilePath(kUsersFile));
}

void ReadStoredMarks(platform::StoredView name, std::array<std::uint8_t, 13>& marks, int count,
                     const std::function<void(int)>& onMark) {
    ReadStoredMarks(ScrambledSection(name, kUsersFile), marks, count, onMark);
}

void ReadStoredMarks(const ScrambledSection& user, std::array<std::uint8_t, 13>& marks, int count,
                     const std::function<void(int)>& onMark) {
    for (int n = 1; n <= count; ++n) {
        marks[static_cast<std::size_t>(n)] = lowEightBits(user.read(MarkKey(n)));
        if (onMark)
            onMark(n);
    }
}

void LoadChosenUserMarks(SessionState& state, platform::StoredView name) {
    ReadStoredMarks(name, state.UserMarks, 12,
                    [&](int n) { state.UnsavedMarks.reset(static_cast<std::size_t>(n)); });
}

bool WriteUserMarks(platform::StoredView name,
                    const std::optional<platform::StoredText>& registration,
                    const std::vector<std::pair<int, std::uint8_t>>& marks,
                    const std::function<void()>& whileChecked) {
    const auto holdsRegistration = [&](bool exists, const platform::StoredText& stamp) {
        return exists && stamp == *registration;
    };
    if (marks.empty() && !whileChecked) {
        // Nothing to write: a look without the lock tells whether the account
        // is still there.
        if (!registration)
            return true;
        const ScrambledSection user(name, kUsersFile);
        return holdsRegistration(user.exists(), RegistrationStamp(user));
    }
    ScrambledBatch users(platform::profilePath(kUsersFile));
    if (registration) {
        const auto stamp = users.read(name, kRegistrationKey);
        if (!holdsRegistration(users.hasSection(name), stamp.value_or(platform::StoredText())))
            return false;
    }
    if (whileChecked)
        whileChecked();
    if (marks.empty())
        return true;
    for (const auto& [n, mark] : marks)
        users.write(name, MarkKey(n), platform::asciiStored(std::to_string(mark)));
    users.save();
    return true;
}

SignInResult SignIn(SessionState& state, platform::StoredView name, platform::StoredView password,
                    const std::function<void(int)>& lockRowOf) {
    state.CurrentUser = platform::StoredText(name);
    if (!AdminSettingsUsable(state)) {
        // Nobody may take the administrator's place, nor be told only that
        // the name or the password is wrong.
        if (name.empty() || name == state.AdminLogin)
            return SignInResult::AdminSettingsBroken;
    } else if (name == state.AdminLogin) {
        if (password != state.AdminPassword)
            return SignInResult::AdminWrongPassword;
        state.Registration.reset();
        state.UnsavedMarks.reset();
        return SignInResult::Admin;
    }
    // The password, the stamp and the marks come from one read of the
    // user's section.
    const ScrambledSection user(name, kUsersFile);
    if (!passwordMatches(user, password))
        return SignInResult::WrongNameOrPassword;
    state.Registration = RegistrationStamp(user);
    state.UnsavedMarks.reset();
    ReadStoredMarks(user, state.UserMarks, 10, [&](int n) {
        if (state.UserMarks[static_cast<std::size_t>(n)] < 3) {
            state.UnlockValue = false;
            lockRowOf(n);
        }
    });
    return SignInResult::Student;
}

RegisterResult RegisterUser(SessionState& state, std::vector<platform::StoredText>& list,
                            const UserName& name, const Password& password,
                            const std::function<void(RegistryStep)>& onStep) {
    state.CurrentUser = name.text();

    const RegistryLock lock;
    reach(onStep, RegistryStep::Locked);
    const std::vector<platform::StoredText> fresh = readListForUpdate();
    if (IsRegistered(name)) {
        list = fresh;
        return RegisterResult::AlreadyRegistered;
    }
    // A name listed without a section is what a cut registration or deletion
    // leaves: it is completed, not listed twice.
    std::vector<platform::StoredText> merged = fresh;
    if (!listed(fresh, name))
        merged.emplace_back(name);

    // One replacement of the users file with the bytes of the writes one by
    // one: it happens whole or not at all, so undoing a failure touches only
    // this registration's own list entry.
    // The stamp goes in with the password, so that no section of this
    // registration is ever without it.
    const platform::StoredText stamp = NewRegistrationStamp();
    ScrambledValues values = {{"password", platform::StoredText(password.view())},
                              {std::string(kRegistrationKey), stamp},
                              {MarkKey(1), platform::asciiStored("1")}};
    for (int n = 2; n <= 12; ++n)
        values.emplace_back(MarkKey(n), platform::asciiStored("0"));
    listThenWrite(list, fresh, std::move(merged), onStep,
                  [&] { WriteScrambledKeys(name.view(), values, kUsersFile, &lock.usersLock()); });
    state.Registration = stamp;
    return RegisterResult::Registered;
}

std::vector<platform::StoredText>
RegisterStudents(std::vector<platform::StoredText>& list, const std::vector<NewStudent>& students,
                 const std::function<void(RegistryStep)>& onStep) {
    // The users file's lock, then the list's, as RegistryLock takes them.
    ScrambledBatch users(platform::profilePath(kUsersFile));
    const std::string path = listPath();
    const platform::FileLock listLock(path);
    if (listLock.error())
        platform::throwCannotCreate(path, listLock.error());
    reach(onStep, RegistryStep::Locked);
    const std::vector<platform::StoredText> fresh = readListForUpdate();

    std::vector<platform::StoredText> merged = fresh;
    std::vector<platform::StoredText> registered;
    std::vector<std::string> taken; // folded names of this import
    for (const auto& student : students) {
        const std::string key = platform::codec::folded(student.name.view().bytes());
        if (users.hasSection(student.name) ||
            std::find(taken.begin(), taken.end(), key) != taken.end())
            continue;
        taken.push_back(key);
        users.write(student.name, "password", student.password);
        users.write(student.name, kRegistrationKey, NewRegistrationStamp());
        users.write(student.name, MarkKey(1), platform::asciiStored("1"));
        for (int n = 2; n <= 12; ++n)
            users.write(student.name, MarkKey(n), platform::asciiStored("0"));
        if (!student.group.view().empty())
            users.write(student.name, kGroupKey, student.group);
        if (!listed(fresh, student.name))
            merged.emplace_back(student.name);
        registered.push_back(student.name.text());
    }
    if (registered.empty()) {
        list = fresh;
        return registered;
    }
    listThenWrite(list, fresh, std::move(merged), onStep, [&] { users.save(); });
    return registered;
}

DeleteResult RemoveUserLocked(std::vector<platform::StoredText>& list, platform::StoredView name,
                              std::optional<platform::StoredView> password,
                              const std::function<void(RegistryStep)>& onStep) {
    const RegistryLock lock;
    reach(onStep, RegistryStep::Locked);
    std::vector<platform::StoredText> fresh = readListForUpdate();
    if (password && !passwordMatches(ScrambledSection(name, kUsersFile), *password)) {
        list = std::move(fresh);
        return DeleteResult::WrongNameOrPassword;
    }
    // The users file as it was, to put back when the list cannot follow:
    // a refused deletion changes nothing, as a refused registration.
    const platform::WholeFile before(lock.usersFile());
    try {
        platform::EraseProfileSection(name.bytes(), lock.usersFile(), &lock.usersLock());
    } catch (const platform::RtlError&) {
        list = std::move(fresh);
        throw;
    }
    reach(onStep, RegistryStep::SectionErased);
    std::vector<platform::StoredText> merged = fresh;
    for (auto it = merged.begin(); it != merged.end(); ++it) {
        if (platform::codec::equalsIgnoreCase(*it, name)) {
            merged.erase(it);
            break;
        }
    }
    try {
        writeList(merged);
    } catch (const platform::RtlError&) {
        list = std::move(fresh);
        // Should even this fail, the name stays listed without a section,
        // which a later registration completes.
        if (before.exists())
            platform::writeReplacing(lock.usersFile(), {before.text()});
        throw;
    }
    reach(onStep, RegistryStep::Unlisted);
    list = std::move(merged);
    return DeleteResult::Deleted;
}

bool PasswordMatches(platform::StoredView name, platform::StoredView password) {
    return passwordMatches(ScrambledSection(name, kUsersFile), password);
}

DeleteResult DeleteUser(std::vector<platform::StoredText>& list, platform::StoredView name,
                        platform::StoredView password) {
    return RemoveUserLocked(list, name, password);
}

void RemoveUser(std::vector<platform::StoredText>& list, platform::StoredView name) {
    RemoveUserLocked(list, name, std::nullopt);
}

bool ResetUserPassword(platform::StoredView name, const Password& password) {
    ScrambledBatch users(platform::profilePath(kUsersFile));
    if (!users.hasSection(name))
        return false;
    users.write(name, "password", password.view());
    users.save();
    return true;
}

} // namespace accounts
