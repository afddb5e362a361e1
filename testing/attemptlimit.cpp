/*
 * Keeps two counts per test in the student's section of the users file: attempts started and
 * attempts granted, each stored as decimal text under its own per-test key. ReadAttemptCount reads
 * them from a section that is already open. CountAttemptStart and GrantAttempt each open the users
 * file, check the section, add one to a count and save. A missing key counts as zero.
 */
#include "testing/attemptlimit.h"

#include "accounts/users.h"
#include "platform/paths.h"
#include "testing/options.h"

namespace quiz {

namespace {

// An absent value counts as zero, so a student with no key yet has started or been granted
// nothing.
int count(const std::optional<platform::StoredText>& value) {
    return value ? OptionValue(value->bytes()) : 0;
}

} // namespace

AttemptCount ReadAttemptCount(const accounts::ScrambledSection& user, int n) {
    const auto read = [&](const std::string& key) {
        return user.has(key) ? OptionValue(user.read(key).bytes()) : 0;
    };
    return {read(StartedKey(n)), read(GrantedKey(n))};
}

StartCheck CountAttemptStart(platform::StoredView user, const platform::StoredText& registration,
                             int n, int limit) {
    accounts::ScrambledBatch users(platform::profilePath(accounts::kUsersFile));
    // Only a section that still holds the same registration is counted into; otherwise nothing is
    // written.
    if (!users.hasSection(user) ||
        users.read(user, accounts::kRegistrationKey).value_or(platform::StoredText()) !=
            registration)
        return StartCheck::AccountRemoved;
    const AttemptCount counted{count(users.read(user, StartedKey(n))),
                               count(users.read(user, GrantedKey(n)))};
    // With limit 3 and one grant, a fourth start passes (3 < 4) and a fifth is refused (4 < 4
    // fails), writing nothing.
    if (!counted.mayStart(limit))
        return StartCheck::AtLimit;
    // The start is saved before the attempt runs, so quitting does not undo it.
    users.write(user, StartedKey(n), platform::asciiStored(std::to_string(counted.started + 1)));
    users.save();
    return StartCheck::Started;
}

bool GrantAttempt(platform::StoredView user, int n) {
    accounts::ScrambledBatch users(platform::profilePath(accounts::kUsersFile));
    if (!users.hasSection(user))
        return false;
    users.write(user, GrantedKey(n),
                platform::asciiStored(std::to_string(count(users.read(user, GrantedKey(n))) + 1)));
    users.save();
    return true;
}

} // namespace quiz
