// Open attempts ended without their window: once whichever copies try, at
// the deadline when overdue, into the account that started them only.
#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/files.h"
#include "progress/openattempts.h"
#include "support/checked.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testing/testfiles.h"

#include <gtest/gtest.h>

#include <thread>

using namespace progress;

namespace {

// Each test gets a fresh folder with test2 written, the user Әсел registered and one attempt on
// test2 already kept open for that registration.
class OpenAttempts : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    const PictureFormats formats{"H:mm:ss", "dd.MM.yyyy"};
    const platform::StoredText report = testsupport::stored("log.txt");
    const platform::StoredText name = testsupport::stored("Әсел");
    quiz::KeptAttempt open;

    void SetUp() override {
        // Five questions whose right buttons are 1 to 5.
        std::vector<testsupport::QuestionSpec> questions;
        for (int n = 1; n <= 5; ++n)
            questions.push_back({"Q" + std::to_string(n), std::to_string(n)});
        testsupport::writeTestFile("test2", questions, "5");
        accounts::SessionState state;
        std::vector<platform::StoredText> list;
        ASSERT_EQ(accounts::RegisterUser(state, list, testsupport::userName(name),
                                         testsupport::password(testsupport::stored("pw"))),
                  accounts::RegisterResult::Registered);
        open.user = name;
        // The attempt records which registration started it, and that is what the later check
        // against the current account compares.
        open.registration = state.Registration;
        open.test = "test2";
        open.holder = "1";
        open.answers = {1, 2, 0}; // two right of five: a 3
        open.start = 1'790'000'000'000;
        // Times are in milliseconds, so the deadline falls 300000 ms, five minutes, after the
        // start.
        open.deadline = open.start + 300'000;
        quiz::KeepAttempt(open);
    }

    std::string log() const { return testsupport::slurp(dir.path() / "log.txt"); }
    std::string answers() const { return testsupport::slurp(dir.path() / "answers.log"); }
    std::string mark() const {
        // The mark is read back from the users file under the test2 key of this user.
        return accounts::ReadScrambled(name, "test2", accounts::kUsersFile).bytes();
    }
};

TEST_F(OpenAttempts, AnOverdueOneEndsOnceAtItsDeadline) {
    // Not yet due: it goes on, nothing written.
    EXPECT_EQ(EndIfOverdue(name, open.deadline - 1, report, formats).step, quiz::KeptStep::Running);
    EXPECT_TRUE(quiz::LoadKeptAttempt(name));
    EXPECT_EQ(log(), "");

    // Two copies meet it at once, an hour after the deadline.
    EndedAttempt first;
    EndedAttempt second;
    std::thread other(
        [&] { second = EndIfOverdue(name, open.deadline + 3'600'000, report, formats); });
    first = EndIfOverdue(name, open.deadline + 3'600'000, report, formats);
    other.join();
    // Exactly one of the two racing calls may end it; the other must not write a second line.
    EXPECT_EQ((first.step == quiz::KeptStep::Kept) + (second.step == quiz::KeptStep::Kept), 1);
    const EndedAttempt& ended = first.step == quiz::KeptStep::Kept ? first : second;
    EXPECT_EQ(ended.mark, 3);
    EXPECT_EQ(ended.saved, quiz::SaveResult::Saved);
    // Once ended, the kept attempt is gone, so a later call finds nothing to end.
    EXPECT_FALSE(quiz::LoadKeptAttempt(name));

    // One line in each log, with the deadline as its time.
    const LocalTime at = DeadlineTime(open);
    const std::string expected = testsupport::stored("Әсел").bytes() + " | " +
                                 formats.longTime(at).bytes() + " | " +
                                 formats.shortDate(at).bytes() + " | test2 | 3\r\n";
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(platform::splitLines(answers()).size(), 1u);
    EXPECT_EQ(mark(), "3");
}

TEST_F(OpenAttempts, AnEarlierAccountsAttemptEndsIntoNothing) {
    std::vector<platform::StoredText> list = accounts::LoadUsersList();
    // Removing the name and registering it again gives a new registration that no longer matches
    // the one stored in the kept attempt.
    accounts::RemoveUser(list, name);
    accounts::SessionState state;
    ASSERT_EQ(accounts::RegisterUser(state, list, testsupport::userName(name),
                                     testsupport::password(testsupport::stored("pw"))),
              accounts::RegisterResult::Registered);
    const EndedAttempt ended =
        EndOpenAttempt(name, std::nullopt, {}, report, formats, DeadlineTime);
    EXPECT_EQ(ended.step, quiz::KeptStep::Kept);
    // The attempt is ended and discarded as AccountRemoved, so neither log gets a line.
    EXPECT_EQ(ended.saved, quiz::SaveResult::AccountRemoved);
    EXPECT_FALSE(quiz::LoadKeptAttempt(name));
    EXPECT_EQ(log(), "");
    EXPECT_EQ(answers(), "");
    // The newcomer's test 2 stays as registered.
    EXPECT_EQ(mark(), "0");
}

} // namespace
