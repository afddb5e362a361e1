/*
 * Checks CloseTerm, which archives the present term's files under a chosen name and then clears
 * the term. It either keeps accounts with their marks reset or removes the students. The file also
 * checks ArchiveName's refusals. The Term fixture builds a small term in a temporary folder and
 * snapshots its files, and the tests compare later snapshots with that one or with the archive's.
 * An optional callback, given each TermStep, lets a test throw midway; the term must then be
 * exactly as before, with no archive. ArchivedTerms and ArchivedTermFiles let the register and a
 * student's attempts be read back from an archive.
 */
#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/rtlerror.h"
#include "progress/register.h"
#include "progress/studentattempts.h"
#include "progress/term.h"
#include "support/checked.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testing/keptattempt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace progress;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// Every file under the folder by its relative path, but the locks and the
// working files (named with a leading dot) and, unless asked, the archive.
Files snapshot(const fs::path& folder, bool withArchive = false) {
    Files files;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), folder);
        // The first path component decides whether an entry lies in the archive.
        // disable_recursion_pending keeps the walk out of that folder, and a plain file of that
        // name is skipped the same way.
        if (!withArchive && *relative.begin() == kArchiveFolder) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = platform::utf8Path(relative.filename());
        // Only regular files become keys, so folders never show. generic_u8string uses '/' on
        // every platform, which is how the tests spell the keys.
        if (it->is_regular_file() && name[0] != '.')
            files[relative.generic_u8string()] = testsupport::slurp(it->path());
    }
    return files;
}

ArchiveName archiveName(const std::string& utf8) {
    return testsupport::accepted<ArchiveName>(platform::codec::encode(utf8));
}

// A term of two students (their lines dated after their registration), one
// with a test begun, the administrator's marks,
// both logs and an open attempt.
class Term : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "data" / "info");
        // An administrator record whose bytes must come through every close unchanged.
        testsupport::spit(dir.path() / "data/info/tumb.db", "admin|secret|report.txt\r\n");
        aigul = platform::codec::encode("Айгүл");
        testsupport::registeredNow(aigul);
        testsupport::registeredNow("Bolat"_st);
        // Aigul gets a test1 mark plus tries2 and grants2 counters, and the keeping close must
        // zero all of them.
        accounts::WriteScrambled(aigul, "test1", "5"_st, accounts::kUsersFile);
        accounts::WriteScrambled(aigul, "tries2", "3"_st, accounts::kUsersFile);
        accounts::WriteScrambled(aigul, "grants2", "1"_st, accounts::kUsersFile);
        accounts::WriteScrambled("Bolat"_st, "test2", "4"_st, accounts::kUsersFile);
        // admin has marks in the users file but no account made by registeredNow.
        accounts::WriteScrambled("admin"_st, "test1", "5"_st, accounts::kUsersFile);
        testsupport::spit(dir.path() / "report.txt",
                          aigul.bytes() + " | 10:00:00 | 01.12.2030 | test1 | 5\r\n"
                                          "Bolat | 10:05:00 | 01.12.2030 | test2 | 4\r\n");
        testsupport::spit(dir.path() / "answers.log",
                          aigul.bytes() + " | 2030-12-01 10:00:00 | test1 | 1:1:1:00000001\r\n");
        fs::create_directories(dir.path() / "attempts");
        testsupport::spit(quiz::KeptAttemptPath("Bolat"_st), "attempt=1\r\nuser=426f6c6174\r\n");
        // A dot-named working file, which snapshot leaves out of every comparison.
        testsupport::spit(dir.path() / "attempts/.clock", "x");
        // Taken once everything is in place; every failing close below must return the folder to
        // exactly this.
        before = snapshot(dir.path());
    }

    std::string mark(platform::StoredView user, const std::string& key) {
        return accounts::ReadScrambled(user, key, accounts::kUsersFile).bytes();
    }

    testsupport::TempDir dir;
    platform::StoredText aigul;
    Files before;
};

TEST_F(Term, KeepingTheAccountsClearsTheirMarks) {
    // The password and registration stamp are read first to show that the close keeps them.
    const std::string password = mark("Bolat"_st, "password");
    const std::string stamp = mark("Bolat"_st, "reg");
    CloseTerm(archiveName("2026-12-13"), NewTerm::KeepAccounts, "report.txt"_st);

    // The archive holds every file of the term, byte for byte.
    Files archived = snapshot(dir.path() / "archive" / "2026-12-13");
    Files expected = before;
    expected.erase("attempts/.clock");
    EXPECT_EQ(archived, expected);

    for (const platform::StoredText& user : {aigul, "Bolat"_st}) {
        // test1 goes to 1 rather than 0 for both students, even Bolat who had no test1 mark, while
        // test2 to test12 go to 0.
        EXPECT_EQ(mark(user, "test1"), "1");
        for (int n = 2; n <= 12; ++n)
            EXPECT_EQ(mark(user, accounts::MarkKey(n)), "0") << n;
    }
    EXPECT_EQ(mark(aigul, "tries2"), "0");
    EXPECT_EQ(mark(aigul, "grants2"), "0");
    EXPECT_EQ(mark("Bolat"_st, "password"), password);
    EXPECT_EQ(mark("Bolat"_st, "reg"), stamp);
    EXPECT_EQ(mark("admin"_st, "test1"), "5"); // no account: untouched
    const Files after = snapshot(dir.path());
    EXPECT_EQ(after.at("users"), before.at("users"));
    EXPECT_EQ(after.at("report.txt"), "");
    EXPECT_EQ(after.at("answers.log"), "");
    // The kept attempt's key, made relative as snapshot makes its keys, is gone.
    EXPECT_EQ(after.count(fs::relative(quiz::KeptAttemptPath("Bolat"_st)).generic_string()), 0u);
    EXPECT_EQ(after.at("data/info/tumb.db"), before.at("data/info/tumb.db"));
    // The new term's register: everyone with nothing yet.
    for (const RegisterRow& row : LoadRegister("report.txt"_st))
        EXPECT_FALSE(row.mean().has_value());
}

TEST_F(Term, RemovingTheStudentsKeepsTheAdministrator) {
    CloseTerm(archiveName("Осень 2026"), NewTerm::RemoveStudents, "report.txt"_st);
    // Both students lose their accounts, while admin's stored mark stays.
    EXPECT_FALSE(accounts::IsRegistered("Bolat"_st));
    EXPECT_FALSE(accounts::IsRegistered(aigul));
    EXPECT_EQ(mark("admin"_st, "test1"), "5");
    const Files after = snapshot(dir.path());
    EXPECT_EQ(after.at("users"), "");
    EXPECT_EQ(after.at("report.txt"), "");
    EXPECT_TRUE(LoadRegister("report.txt"_st).empty());

    // The archived term reads as the term did, in the register and the
    // attempts of a student.
    const auto terms = ArchivedTerms();
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(platform::codec::decode(terms[0]), "Осень 2026");
    const TermFiles files = ArchivedTermFiles(terms[0]);
    const auto rows = LoadRegister(files);
    ASSERT_EQ(rows.size(), 2u);
    // The archive's register gives Aigul's test1 mark of 5 as a real mark, not a registration one,
    // and Bolat's test2 mark of 4.
    EXPECT_EQ(rows[0].name, aigul);
    EXPECT_EQ(rows[0].marks[0].value, 5);
    EXPECT_FALSE(rows[0].marks[0].registration);
    EXPECT_EQ(rows[1].marks[1].value, 4);
    const auto attempts =
        LoadStudentAttempts(aigul, files, PictureFormats("H:mm:ss", "dd.MM.yyyy"));
    ASSERT_EQ(attempts.attempts.size(), 1u);
    // The archived answers.log still pairs with Aigul's line, and her single answer counts as
    // correct.
    EXPECT_EQ(attempts.attempts[0].correct, 1);
}

// A failure at any point of the clearing puts every file back and leaves no
// archive, so that the close can be tried again under the same name.
TEST_F(Term, PlantedFailureLeavesTheTermAsItWas) {
    // Two choices by four steps makes eight closes, each failing at one step and each checked
    // against the same before.
    for (const NewTerm choice : {NewTerm::KeepAccounts, NewTerm::RemoveStudents}) {
        for (const TermStep at : {TermStep::Archived, TermStep::AccountsCleared,
                                  TermStep::LogsCleared, TermStep::AttemptsCleared}) {
            SCOPED_TRACE(static_cast<int>(at));
            EXPECT_THROW(CloseTerm(archiveName("t"), choice, "report.txt"_st,
                                   [at](TermStep s) {
                                       if (s == at)
                                           throw platform::RtlError("planted");
                                   }),
                         platform::RtlError);
            EXPECT_EQ(snapshot(dir.path()), before);
            EXPECT_TRUE(ArchivedTerms().empty());
            // The archive folder is included here, so nothing half-written may stay in it either.
            EXPECT_EQ(snapshot(dir.path() / "archive", true), Files{});
        }
    }
    // The same name then closes the term.
    CloseTerm(archiveName("t"), NewTerm::KeepAccounts, "report.txt"_st);
    EXPECT_EQ(ArchivedTerms().size(), 1u);
}

// An archive that cannot be written changes nothing: here a file stands
// where its folder would be made.
TEST_F(Term, ArchiveThatCannotBeWrittenChangesNothing) {
    // A plain file takes the archive folder's name, so the archive cannot be made.
    testsupport::spit(dir.path() / "archive", "not a folder");
    // The snapshot is retaken with the archive included, so the planted file's bytes count in the
    // comparison.
    before = snapshot(dir.path(), true);
    EXPECT_THROW(CloseTerm(archiveName("t"), NewTerm::RemoveStudents, "report.txt"_st),
                 platform::RtlError);
    EXPECT_EQ(snapshot(dir.path(), true), before);
}

TEST_F(Term, AnExistingArchiveIsNeverWrittenOver) {
    CloseTerm(archiveName("t"), NewTerm::KeepAccounts, "report.txt"_st);
    const Files archived = snapshot(dir.path(), true);
    try {
        // Asking to remove students the second time shows that the refusal comes before any
        // clearing.
        CloseTerm(archiveName("t"), NewTerm::RemoveStudents, "report.txt"_st);
        FAIL() << "closed again";
    } catch (const platform::RtlError& e) {
        EXPECT_EQ(std::string(e.what()), "Архив \"t\" уже есть. Выберите другое название!");
    }
    EXPECT_EQ(snapshot(dir.path(), true), archived);
    // Bolat keeps his account even though RemoveStudents was asked for.
    EXPECT_TRUE(accounts::IsRegistered("Bolat"_st));
}

TEST(ArchiveName, RefusesWhatIsNoFolderName) {
    const struct {
        const char* name;
        std::string_view refusal;
    } cases[] = {
        {"", kArchiveNameEmptyMessage},
        {"2026/12", kArchiveNameCharacterMessage},
        {"..\\up", kArchiveNameCharacterMessage},
        {"a:b", kArchiveNameCharacterMessage},
        {"tab\there", kArchiveNameCharacterMessage},
        {".hidden", kArchiveNameEndMessage},
        {"..", kArchiveNameEndMessage},
        {"dot.", kArchiveNameEndMessage},
        {"blank ", kArchiveNameEndMessage},
        {"con", kArchiveNameDeviceMessage},
        {"LPT1.txt", kArchiveNameDeviceMessage},
    };
    for (const auto& c : cases) {
        const auto checked = ArchiveName::parse(platform::codec::encode(c.name));
        // A refused parse is false and carries the message that gives its reason.
        EXPECT_FALSE(checked) << c.name;
        EXPECT_EQ(checked.refusal(), c.refusal) << c.name;
    }
    // 101 bytes of plain letters is refused for length alone.
    EXPECT_EQ(ArchiveName::parse(platform::StoredText::fromBytes(std::string(101, 'a'))).refusal(),
              kArchiveNameTooLongMessage);
    // console and a.b pass: among these cases only con itself and LPT1 with an extension count as
    // device names, and an inner dot is allowed.
    for (const char* good : {"2026-12-13", "Көктем 2027", "console", "a.b"})
        EXPECT_TRUE(ArchiveName::parse(platform::codec::encode(good))) << good;
    // The default name is the zero-padded date alone, whatever the time of day.
    EXPECT_EQ(DefaultArchiveName({2026, 3, 7, 23, 59, 0}), "2026-03-07");
}

} // namespace
