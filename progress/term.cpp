/*
 * Closes a term by copying its live files into a folder of the archive and then resetting them,
 * and reads back the terms already archived. CloseTerm locks the kept attempts' files, the
 * registry and the logs in that order, reads every file whole into memory, writes the copies under
 * a dot-named working folder, checks them byte for byte and renames the folder to the term's name.
 * It then clears or removes the accounts, empties the logs and deletes the attempt files,
 * reporting each stage through onStep. If a stage throws, every changed file is written back from
 * memory. ArchivedTerms and ArchivedTermFiles find the archived folders and the paths of their
 * files.
 */
#include "progress/term.h"

#include "accounts/adminsettings.h"
#include "accounts/scrambled.h"
#include "accounts/sessionstate.h"
#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "progress/answerslog.h"
#include "testing/attemptlimit.h"
#include "testing/keptattempt.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_set>

namespace progress {

namespace fs = std::filesystem;

namespace {

// The tests whose marks and attempt counts a section may hold.
constexpr int kStoredTests = 12;

fs::path archiveRoot() {
    return platform::fsPath(platform::nativeName(kArchiveFolder));
}

// The stored name is decoded before it becomes a path inside the archive folder.
fs::path termFolder(platform::StoredView name) {
    return archiveRoot() / platform::fsPath(platform::codec::decode(name));
}

// Replaces the first "%s" of the message with the name.
std::string withName(std::string_view message, const std::string& name) {
    std::string text(message);
    text.replace(text.find("%s"), 2, name);
    return text;
}

// One file of the term, as read under the locks.
struct TermFile {
    std::string live;                 // its path beside the program
    fs::path inArchive;               // its path in the term's folder
    std::optional<std::string> bytes; // none when the file is missing
};

// A missing file leaves bytes as none, while an existing empty file gives an empty string; the
// later steps skip only the missing files.
TermFile readTermFile(std::string live, fs::path inArchive) {
    const platform::WholeFile file(live);
    TermFile f{std::move(live), std::move(inArchive), std::nullopt};
    if (file.exists())
        f.bytes = std::string(file.text());
    return f;
}

// The open attempts' files, by name: a kept attempt's file, not the folder's
// clock, a lock or a temporary file (all named with a leading dot).
std::vector<fs::path> attemptFiles() {
    std::vector<fs::path> files;
    std::error_code ec;
    const fs::path folder = platform::fsPath(platform::nativeName(quiz::kAttemptsFolder));
    // Because an error code is given, a missing or unreadable folder yields no entries, and the
    // close goes on with no attempt files.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = platform::utf8Path(entry.path().filename());
        if (!name.empty() && name[0] != '.' && entry.is_regular_file(ec))
            files.push_back(entry.path());
    }
    // Sorting by path gives every close the same order of locks.
    std::sort(files.begin(), files.end());
    return files;
}

void makeFolders(const fs::path& folder) {
    // Missing parents are made first, from the outermost down, each as a shared folder.
    if (folder.has_parent_path() && !fs::is_directory(folder.parent_path()))
        makeFolders(folder.parent_path());
    platform::makeSharedFolder(platform::utf8Path(folder));
}

// Writes the copies and reads each back: the archive is complete only when
// every byte of every file is there.
void writeArchive(const fs::path& folder, const std::vector<TermFile>& files) {
    // Every copy is written before any is checked; files that were missing are neither written nor
    // checked.
    makeFolders(folder);
    for (const TermFile& f : files) {
        if (!f.bytes)
            continue;
        const fs::path copy = folder / f.inArchive;
        makeFolders(copy.parent_path());
        platform::replaceFile(platform::utf8Path(copy), *f.bytes, platform::FileErrors::Stream);
    }
    for (const TermFile& f : files) {
        if (!f.bytes)
            continue;
        const fs::path copy = folder / f.inArchive;
        std::error_code ec;
        const auto size = fs::file_size(copy, ec);
        // The size is compared first, so a copy of the wrong length is never read back.
        if (ec || size != f.bytes->size() ||
            platform::readFile(platform::utf8Path(copy), platform::FileErrors::Stream) != *f.bytes)
            throw platform::RtlError(
                withName(kArchiveIncompleteMessage, platform::utf8Path(f.inArchive)));
    }
}

// The accounts of the users file as read: the sections with a password, and
// the attempt counts each holds.
struct Account {
    platform::StoredText name;
    std::vector<std::string> counts; // the keys tries<n>, grants<n> present
};

std::vector<Account> accountsOf(std::string_view usersFile) {
    // Index 0 is the password, followed by the started and granted keys of tests 1 to 12 in pairs,
    // 25 keys in all, so values[k] lines up with keys[k].
    std::vector<std::string> keys = {"password"};
    for (int n = 1; n <= kStoredTests; ++n) {
        keys.push_back(quiz::StartedKey(n));
        keys.push_back(quiz::GrantedKey(n));
    }
    const std::vector<std::string_view> views(keys.begin(), keys.end());
    std::vector<Account> accounts;
    const platform::ProfileScan scan(
        usersFile, views,
        [&](std::size_t, std::string_view name, const platform::ProfileScan::Values& values) {
            // A section without a password is not an account and is left out.
            if (!values[0])
                return;
            Account& a = accounts.emplace_back();
            a.name = platform::StoredText::fromBytes(std::string(name));
            for (std::size_t k = 1; k < keys.size(); ++k) {
                // Only the count keys a section already has are recorded, so clearing adds no new
                // keys.
                if (values[k])
                    a.counts.push_back(keys[k]);
            }
        });
    return accounts;
}

// Every account as a registration leaves it: test 1 at "1", the others and
// the attempt counts at 0; its password, stamp and anything else kept. One
// replacement of the file, however many the accounts.
void clearMarks(const std::vector<Account>& accounts, const accounts::RegistryLock& lock) {
    // The writes are gathered in the batch under the held users lock and stored by the single save
    // at the end.
    accounts::ScrambledBatch batch(lock.usersFile(), &lock.usersLock());
    for (const Account& a : accounts) {
        batch.write(a.name, accounts::MarkKey(1), platform::asciiStored("1"));
        for (int n = 2; n <= kStoredTests; ++n)
            batch.write(a.name, accounts::MarkKey(n), platform::asciiStored("0"));
        for (const std::string& key : a.counts)
            batch.write(a.name, key, platform::asciiStored("0"));
    }
    batch.save();
}

void removeAccounts(const std::vector<Account>& accounts, const accounts::RegistryLock& lock) {
    std::unordered_set<std::string> names;
    for (const Account& a : accounts)
        names.insert(platform::codec::folded(a.name.bytes()));
    platform::EraseProfileSections(
        [&](std::string_view name) { return names.count(platform::codec::folded(name)) != 0; },
        lock.usersFile(), &lock.usersLock());
}

class Locks {
public:
    void take(const std::string& path) {
        // The lock is stored before its error is checked, so every lock taken, failed or not, is
        // owned until the Locks object is destroyed, at the end of CloseTerm or when it throws.
        auto& lock = locks_.emplace_back(std::make_unique<platform::FileLock>(path));
        if (lock->error())
            platform::throwUnableToWrite(path);
    }

private:
    std::vector<std::unique_ptr<platform::FileLock>> locks_;
};

} // namespace

accounts::Checked<ArchiveName> ArchiveName::parse(platform::StoredView stored) {
    using accounts::Refusal;
    const std::string_view name = stored.bytes();
    // The checks run in this order, so a name failing several of them gets the first refusal:
    // "a/b." is refused for its slash, not for its final dot. The length is compared last, in
    // stored bytes.
    if (name.empty())
        return Refusal{kArchiveNameEmptyMessage};
    if (accounts::FirstControlCharacter(stored) ||
        name.find_first_of("\\/:*?\"<>|") != std::string_view::npos)
        return Refusal{kArchiveNameCharacterMessage};
    if (name.front() == '.' || name.back() == '.' || name.back() == ' ')
        return Refusal{kArchiveNameEndMessage};
    if (platform::isDeviceName(name))
        return Refusal{kArchiveNameDeviceMessage};
    if (name.size() > kLongestArchiveName)
        return Refusal{kArchiveNameTooLongMessage};
    return ArchiveName(stored);
}

std::string DefaultArchiveName(const LocalTime& today) {
    // The ten characters and the terminator fit in 16 bytes: year 7, month 3, day 5 gives
    // "0007-03-05".
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", today.year, today.month, today.day);
    return text;
}

void CloseTerm(const ArchiveName& name, NewTerm choice, platform::StoredView reportFile,
               const std::function<void(TermStep)>& onStep) {
    const auto step = [&](TermStep s) {
        if (onStep)
            onStep(s);
    };
    const fs::path target = termFolder(name);
    std::error_code ec;
    // This check runs before any lock is taken, so an existing archive is refused without waiting
    // on writers.
    if (ArchiveExists(name))
        throw platform::RtlError(ArchiveExistsMessage(name));

    // In the order every writer takes them: an attempt's file, the users
    // file and the list, then the logs.
    Locks locks;
    const std::vector<fs::path> attempts = attemptFiles();
    for (const fs::path& a : attempts)
        locks.take(platform::utf8Path(a));
    // The registry lock is held to the end of the close, and clearMarks and removeAccounts write
    // through it.
    const accounts::RegistryLock registry;
    const TermFiles term = PresentTermFiles(reportFile);
    if (!term.resultsLog.empty())
        locks.take(term.resultsLog);
    locks.take(term.answersLog);

    // The users file must stay first and the list second, because the clearing below takes them as
    // files[0] and files[1].
    std::vector<TermFile> files;
    files.push_back(readTermFile(term.usersFile, "users.ini"));
    files.push_back(readTermFile(term.usersList, "users"));
    if (!term.resultsLog.empty())
        files.push_back(
            readTermFile(term.resultsLog, platform::fsPath(term.resultsLog).filename()));
    files.push_back(readTermFile(term.answersLog, kAnswersFile));
    for (const fs::path& a : attempts)
        files.push_back(
            readTermFile(platform::utf8Path(a), fs::path(quiz::kAttemptsFolder) / a.filename()));
    // The settings name the term's log, for the register of the archive.
    files.push_back(readTermFile(platform::nativeName(accounts::kSettingsFile),
                                 fs::path("data") / "info" / "tumb.db"));

    // Written under a working name: a close cut short leaves no folder that
    // looks like a whole term.
    makeFolders(archiveRoot());
    // The working folder starts with a dot, which ArchivedTerms passes over: a target named
    // "Autumn" is written as ".Autumn.part".
    const fs::path working =
        archiveRoot() / ("." + platform::utf8Path(target.filename()) + ".part");
    // A working folder left by an earlier close that was cut short is removed first.
    fs::remove_all(working, ec);
    try {
        writeArchive(working, files);
        fs::rename(working, target);
    } catch (...) {
        fs::remove_all(working, ec);
        throw;
    }
    // From here the archive holds the term whole.
    std::vector<const TermFile*> changed;
    // A file is recorded before it is changed, so a file whose write fails halfway is still
    // restored.
    const auto change = [&](const TermFile& f) { changed.push_back(&f); };
    try {
        step(TermStep::Archived);
        const TermFile& users = files[0];
        // With no users file there are no accounts to clear or remove.
        if (users.bytes) {
            const std::vector<Account> accounts = accountsOf(*users.bytes);
            change(users);
            if (choice == NewTerm::KeepAccounts)
                clearMarks(accounts, registry);
            else
                removeAccounts(accounts, registry);
        }
        const TermFile& list = files[1];
        // The list is emptied only when students are removed; keeping the accounts leaves it as it
        // was.
        if (choice == NewTerm::RemoveStudents && list.bytes) {
            change(list);
            platform::replaceFile(list.live, "", platform::FileErrors::Stream);
        }
        step(TermStep::AccountsCleared);
        for (const TermFile& f : files) {
            // The logs are found by their live paths; a missing results log has an empty path and
            // no bytes, so it is never emptied.
            if (f.bytes && (f.live == term.resultsLog || f.live == term.answersLog)) {
                change(f);
                platform::replaceFile(f.live, "", platform::FileErrors::Stream);
            }
        }
        step(TermStep::LogsCleared);
        for (const TermFile& f : files) {
            // Attempt files are picked out by their place under the attempts folder in the
            // archive.
            if (f.bytes && f.inArchive.parent_path() == quiz::kAttemptsFolder) {
                change(f);
                // A file that is already gone makes remove return false with no error and does not
                // count as a failure; an error without a code is reported as EIO.
                if (!fs::remove(platform::fsPath(f.live), ec) && ec)
                    platform::throwIoError(ec.value() ? ec.value() : EIO);
            }
        }
        step(TermStep::AttemptsCleared);
    } catch (...) {
        // The term as it was; the archive goes only when nothing is missing
        // from the term, since until then it is the one whole copy.
        bool restored = true;
        // Files are written back from the bytes read at the start, the last changed first; a
        // failed write is recorded, but the rest are still tried.
        for (auto f = changed.rbegin(); f != changed.rend(); ++f) {
            if (platform::writeReplacing((*f)->live, {*(*f)->bytes}) != 0)
                restored = false;
        }
        if (restored)
            fs::remove_all(target, ec);
        throw;
    }
}

bool ArchiveExists(const ArchiveName& name) {
    std::error_code ec;
    // symlink_status counts any entry of that name, including a link that points nowhere; an error
    // reads as not existing.
    return fs::exists(fs::symlink_status(termFolder(name), ec));
}

std::string ArchiveExistsMessage(const ArchiveName& name) {
    return withName(kArchiveExistsMessage, platform::codec::decode(name));
}

std::vector<platform::StoredText> ArchivedTerms() {
    std::vector<platform::StoredText> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(archiveRoot(), ec)) {
        const std::string name = platform::utf8Path(entry.path().filename());
        // Only folders without a leading dot that hold users.ini count as terms, so working
        // folders and other folders are left out.
        if (!name.empty() && name[0] != '.' && entry.is_directory(ec) &&
            fs::exists(entry.path() / "users.ini", ec))
            names.push_back(platform::codec::encode(name));
    }
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return a.bytes() < b.bytes(); });
    return names;
}

TermFiles ArchivedTermFiles(platform::StoredView name) {
    const fs::path folder = termFolder(name);
    TermFiles files;
    files.usersFile = platform::utf8Path(folder / "users.ini");
    files.usersList = platform::utf8Path(folder / "users");
    files.answersLog = platform::utf8Path(folder / kAnswersFile);
    const platform::WholeFile settings(platform::utf8Path(folder / "data" / "info" / "tumb.db"));
    std::string_view line = platform::firstLine(settings.text());
    // A byte order mark at the start of the settings is dropped before the line is parsed.
    if (line.substr(0, 3) == "\xEF\xBB\xBF")
        line.remove_prefix(3);
    const platform::StoredText log =
        accounts::parseSettingsLine(platform::StoredView::fromBytes(line)).reportFile;
    // The results log is looked for in the term's folder by its file name alone, as CloseTerm
    // stored it; when the settings name no log, resultsLog stays empty.
    if (!log.empty())
        files.resultsLog = platform::utf8Path(
            folder /
            platform::fsPath(platform::nativeName(platform::codec::decode(log))).filename());
    return files;
}

} // namespace progress
