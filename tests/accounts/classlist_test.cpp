// The class list from the dean's spreadsheet: CSV as spreadsheets save it,
// the columns told by their header, the preview and the import.
#include "accounts/classlist.h"
#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "support/checked.h"
#include "support/failure.h"
#include "support/registryfiles.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace accounts;

namespace {

// Windows-1251 bytes of a UTF-8 text, as a spreadsheet on a Russian Windows
// saves a CSV.
std::string cp1251(const std::string& utf8) {
    // The bytes are those platform::codec::encode gives, so expected list files can be built the
    // same way.
    return platform::codec::encode(utf8).bytes();
}

// A random source that always gives the same numbers.
RandomBelow counting() {
    // Each call returns the next count modulo the bound, so with bound 10 the calls give 0, 1, 2 …
    // 9, 0. Every counting() call starts its own counter at zero.
    return [n = 0](int below) mutable { return n++ % below; };
}

// Every dialect must give the same four rows. The encoding, separator and line end come from the
// bytes; a doubled quote inside quotes becomes one quote, and a quoted line break stays in the
// field.
TEST(ClassListCsv, DialectsReadAlike) {
    const ClassTable expected = {{"ФИО", "Группа"},
                                 {"Әлиев Нұрлан", "ИС-21"},
                                 {"Иванова, Анна \"Аня\"", "ИС-21"},
                                 {"Ким\nОлег", "ИС-22"}};
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Windows-1251 with ; and CRLF",
         cp1251("ФИО;Группа\r\nӘлиев Нұрлан;ИС-21\r\n\"Иванова, Анна \"\"Аня\"\"\";ИС-21\r\n"
                "\"Ким\nОлег\";ИС-22\r\n")},
        {"UTF-8 with a byte-order mark and ,",
         "\xEF\xBB\xBFФИО,Группа\r\nӘлиев Нұрлан,ИС-21\r\n\"Иванова, Анна \"\"Аня\"\"\",ИС-21\r\n"
         "\"Ким\nОлег\",ИС-22"},
        {"UTF-8 without a mark, LF", "ФИО;Группа\nӘлиев Нұрлан;ИС-21\n\"Иванова, Анна "
                                     "\"\"Аня\"\"\";ИС-21\n\"Ким\nОлег\";ИС-22\n"},
        {"UTF-16 with tabs",
         [] {
             // Built by hand as little-endian UTF-16, low byte first, so the leading U+FEFF
             // becomes the bytes FF FE.
             const std::u16string text =
                 u"\uFEFFФИО\tГруппа\r\nӘлиев Нұрлан\tИС-21\r\n"
                 u"\"Иванова, Анна \"\"Аня\"\"\"\tИС-21\r\n\"Ким\nОлег\"\tИС-22\r\n";
             std::string bytes;
             for (const char16_t c : text) {
                 bytes += static_cast<char>(c & 0xFF);
                 bytes += static_cast<char>(c >> 8);
             }
             return bytes;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadCsvTable(c.bytes), expected) << c.name;
}

TEST(ClassListCsv, SeparatorNamedOnTheFirstLine) {
    // "," would win the count, but the file names ";".
    EXPECT_EQ(ReadCsvTable("sep=;\r\nName;Group\r\nLee, Anna;A,1\r\n"),
              (ClassTable{{"Name", "Group"}, {"Lee, Anna", "A,1"}}));
    // A sep= line is not a row of the table; here only "x,y" is left.
    EXPECT_EQ(ReadCsvTable("sep=,\nx,y"), (ClassTable{{"x", "y"}}));
}

TEST(ClassListCsv, EmptyFieldsAndLastLineWithoutEnd) {
    // Rows keep their own width: empty fields before, between and after separators stay, and the
    // unended last line "x" gives an unpadded one-field row. Empty input gives no rows.
    EXPECT_EQ(ReadCsvTable("a;;c\r\n;b;\r\nx"), (ClassTable{{"a", "", "c"}, {"", "b", ""}, {"x"}}));
    EXPECT_EQ(ReadCsvTable(""), ClassTable{});
}

// Header words are matched in Kazakh, Russian or English regardless of letter case, and headerRow
// tells which row holds them.
TEST(ClassListColumns, HeadersInThreeLanguages) {
    const struct {
        const char* name;
        ClassTable table;
        std::optional<std::size_t> nameColumn, group, password, header;
    } cases[] = {
        {"Kazakh", {{"№", "Аты-жөні", "Топ", "Құпия сөз"}}, 1, 2, 3, 0},
        {"Russian", {{"Группа", "Ф.И.О.", "Пароль"}}, 1, 0, 2, 0},
        {"English, letter case aside", {{"PASSWORD", "Group", "full name"}}, 2, 1, 0, 0},
        {"a title above the header",
         {{"Список группы ИС-21", ""}, {""}, {"№", "Имя"}, {"1", "Ким Олег"}},
         1,
         {},
         {},
         2},
        {"no header: the first column of text",
         {{"1", "Ким Олег"}, {"2", "Ли Анна"}},
         1,
         {},
         {},
         {}},
    };
    // In the title case the header is the third row, index 2. Without a header, the name column is
    // the first column holding text, index 1 after the numbers, and headerRow stays empty.
    for (const auto& c : cases) {
        const ClassColumns columns = DetectClassColumns(c.table);
        EXPECT_EQ(columns.name, c.nameColumn) << c.name;
        EXPECT_EQ(columns.group, c.group) << c.name;
        EXPECT_EQ(columns.password, c.password) << c.name;
        EXPECT_EQ(columns.headerRow, c.header) << c.name;
    }
}

// With split name columns, name points at the surname, and the preview joins surname, given name
// and patronymic with single spaces, leaving empty parts out. "Last name" is the surname even when
// it stands second; a given name alone becomes the name column.
TEST(ClassListColumns, NameInParts) {
    const struct {
        const char* name;
        ClassTable table;
        std::optional<std::size_t> surname, given, patronymic;
        const char* student;
    } cases[] = {
        {"Russian",
         {{"№", "Фамилия", "Имя", "Отчество", "Группа"},
          {"1", "Иванова", "Анна", "Петровна", "ИС-21"}},
         1,
         2,
         3,
         "Иванова Анна Петровна"},
        {"Kazakh, without a patronymic in the row",
         {{"Тегі", "Аты", "Әкесінің аты"}, {"Әлиев", "Нұрлан", ""}},
         0,
         1,
         2,
         "Әлиев Нұрлан"},
        {"English, no patronymic column",
         {{"First name", "Last name"}, {"Anna", "Lee"}},
         1,
         0,
         {},
         "Lee Anna"},
        {"a given name alone", {{"Имя", "Группа"}, {"Анна", "ИС-21"}}, 0, {}, {}, "Анна"},
    };
    for (const auto& c : cases) {
        const ClassColumns columns = DetectClassColumns(c.table);
        EXPECT_EQ(columns.name, c.surname) << c.name;
        EXPECT_EQ(columns.givenName, c.given) << c.name;
        EXPECT_EQ(columns.patronymic, c.patronymic) << c.name;
        EXPECT_EQ(columns.headerRow, std::optional<std::size_t>(0)) << c.name;
        // The counting source only fills passwords here, and each table has one data row below its
        // header.
        const auto rows = PreviewClassList(c.table, columns, counting());
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].name, c.student) << c.name;
    }
}

// A counting source picks letters in alphabet order, so a first password of "abcdefgh" means the
// alphabet begins with those eight letters.
TEST(ClassListPasswords, EasyToReadAloud) {
    for (const char c : kPasswordAlphabet)
        EXPECT_EQ(std::string_view("0Oo1lIi").find(c), std::string_view::npos) << c;
    const std::string password = GeneratePassword(counting());
    EXPECT_EQ(password, "abcdefgh");
    // Every letter of the alphabet can come.
    std::string all;
    auto below = counting();
    // One shared source keeps counting across calls, so enough passwords in a row walk the whole
    // alphabet in order; their first alphabet-length characters must equal it.
    for (std::size_t i = 0; i < kPasswordAlphabet.size(); i += kGeneratedPasswordLength)
        all += GeneratePassword(below);
    EXPECT_EQ(all.substr(0, kPasswordAlphabet.size()), kPasswordAlphabet);
}

class ClassList : public testsupport::RegistryFiles {};

TEST_F(ClassList, PreviewTellsEveryRow) {
    // Kim Oleg is registered first, so a row with his name in other letter case counts as
    // Registered.
    ASSERT_EQ(RegisterUser(state, list, testsupport::userName(platform::codec::encode("Ким Олег")),
                           testsupport::password("own"_st)),
              RegisterResult::Registered);
    const ClassTable table = {
        {"Аты-жөні", "Топ", "Пароль"},
        {"  Әлиев Нұрлан ", "ИС-21", "secret"},
        {"КИМ ОЛЕГ", "ИС-21", ""},
        {"Ли Анна", "ИС-22", ""},
        {"", "", ""},
        {"ли анна", "ИС-22", ""},
        {"Chén 陈", "ИС-22", ""},
        {"Петров [староста]", "", ""},
        {"Ан|на", "", ""},
        {"", "ИС-22", ""},
        {"Сидоров", "ИС\t22", ""},
    };
    const auto rows = PreviewClassList(table, DetectClassColumns(table), counting());
    const struct {
        std::size_t line;
        const char* name;
        ClassRowOutcome outcome;
        std::string reason;
    } expected[] = {
        {2, "Әлиев Нұрлан", ClassRowOutcome::New, ""},
        {3, "КИМ ОЛЕГ", ClassRowOutcome::Registered, ""},
        {4, "Ли Анна", ClassRowOutcome::New, ""},
        {6, "ли анна", ClassRowOutcome::Refused, "Имя повторяется в списке (строка 4)"},
        {7, "Chén 陈", ClassRowOutcome::Refused, std::string(kUnstorableCharacterMessage)},
        {8, "Петров [староста]", ClassRowOutcome::Refused, std::string(kBadNameMessage)},
        {9, "Ан|на", ClassRowOutcome::Refused, std::string(kNameBarMessage)},
        {10, "", ClassRowOutcome::Refused, std::string(kEmptyNameMessage)},
        {11, "Сидоров", ClassRowOutcome::Refused, std::string(kBadGroupMessage)},
    };
    // The refusals cover a case-blind repeat of an earlier line, an unstorable character,
    // brackets, a bar, an empty name that has a group, and a tab in the group.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].line, expected[i].line) << i;
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].outcome, expected[i].outcome) << expected[i].name;
        EXPECT_EQ(rows[i].reason, expected[i].reason) << expected[i].name;
    }
    // A password from the table is kept as given. Ли Анна is the first row to draw from the
    // counting source and gets "abcdefgh", so the registered row drew nothing before it.
    EXPECT_EQ(rows[0].password, "secret");
    EXPECT_FALSE(rows[0].passwordGenerated);
    EXPECT_EQ(rows[2].password, "abcdefgh");
    EXPECT_TRUE(rows[2].passwordGenerated);
    // Nothing is written by a preview.
    EXPECT_EQ(usersList(), cp1251("Ким Олег\r\n"));
}

// Kim already has a password and a mark for test1. The import must leave both as they are, even
// though the table gives him the password x.
TEST_F(ClassList, ImportRegistersTheNewOnesAndKeepsTheOthers) {
    ASSERT_EQ(
        RegisterUser(state, list, testsupport::userName("Kim"_st), testsupport::password("own"_st)),
        RegisterResult::Registered);
    WriteScrambledKeys("Kim"_st, {{"test1", "5"_st}}, kUsersFile);
    const std::string kimBefore =
        platform::codec::decode(ReadScrambled("Kim"_st, "test1", kUsersFile));

    const ClassTable table = ReadCsvTable(cp1251("ФИО;Группа;Пароль\r\nKim;ИС-21;x\r\n"
                                                 "Әлиев Нұрлан;ИС-21;\r\nLi;ИС-22;li-pw\r\n"));
    const auto rows = PreviewClassList(table, DetectClassColumns(table), counting());
    // RegisterStudents returns the names it added, in table order, and appends them to the list
    // file in Windows-1251 with CRLF after the names already there.
    const auto registered = RegisterStudents(list, NewStudents(rows));
    EXPECT_EQ(registered, (std::vector{platform::codec::encode("Әлиев Нұрлан"), "Li"_st}));
    EXPECT_EQ(usersList(), cp1251("Kim\r\nӘлиев Нұрлан\r\nLi\r\n"));
    EXPECT_EQ(list.size(), 3u);

    // A new student gets the table's password or a generated one, the group, a registration stamp,
    // "1" for test1 and "0" for test12.
    const ScrambledSection aliev(platform::codec::encode("Әлиев Нұрлан"), kUsersFile);
    EXPECT_EQ(aliev.read("password"), "abcdefgh"_st);
    EXPECT_EQ(UserGroup(aliev), platform::codec::encode("ИС-21"));
    EXPECT_EQ(aliev.read("test1"), "1"_st);
    EXPECT_EQ(aliev.read("test12"), "0"_st);
    EXPECT_TRUE(RegistrationTime(RegistrationStamp(aliev)).has_value());
    const ScrambledSection li("Li"_st, kUsersFile);
    EXPECT_EQ(li.read("password"), "li-pw"_st);
    EXPECT_EQ(UserGroup(li), platform::codec::encode("ИС-22"));
    // The student already there keeps password, marks and no group.
    const ScrambledSection kim("Kim"_st, kUsersFile);
    EXPECT_EQ(kim.read("password"), "own"_st);
    EXPECT_EQ(platform::codec::decode(kim.read("test1")), kimBefore);
    EXPECT_EQ(UserGroup(kim), ""_st);

    // The same list again registers nobody and writes nothing.
    const std::string before = usersFile();
    // The preview is redone from scratch, so Kim, Әлиев and Li all count as registered now.
    const auto again = PreviewClassList(table, DetectClassColumns(table), counting());
    EXPECT_TRUE(RegisterStudents(list, NewStudents(again)).empty());
    EXPECT_EQ(usersFile(), before);
}

TEST_F(ClassList, NameRegisteredMeanwhileIsLeftAsItIs) {
    const ClassTable table = {{"Name"}, {"Kim"}, {"Li"}};
    // The preview is made before Kim exists. Another session then registers "KIM", so the import
    // must check the registry again at write time, skipping Kim and keeping that spelling and
    // password.
    const auto rows = PreviewClassList(table, DetectClassColumns(table), counting());
    SessionState other;
    std::vector<platform::StoredText> otherList;
    ASSERT_EQ(RegisterUser(other, otherList, testsupport::userName("KIM"_st),
                           testsupport::password("mine"_st)),
              RegisterResult::Registered);
    EXPECT_EQ(RegisterStudents(list, NewStudents(rows)), (std::vector{"Li"_st}));
    EXPECT_EQ(ReadScrambled("Kim"_st, "password", kUsersFile), "mine"_st);
    EXPECT_EQ(usersList(), "KIM\r\nLi\r\n");
}

TEST_F(ClassList, ImportFailingHalfwayChangesNothing) {
    ASSERT_EQ(
        RegisterUser(state, list, testsupport::userName("Kim"_st), testsupport::password("own"_st)),
        RegisterResult::Registered);
    // These snapshots of both files and the in-memory list are what a failed import must leave in
    // place.
    const std::string usersBefore = usersFile();
    const std::string listBefore = usersList();
    const ClassTable table = {{"Name"}, {"Li"}, {"Ma"}};
    const auto students =
        NewStudents(PreviewClassList(table, DetectClassColumns(table), counting()));

    // The list is written, then the users file refuses its replacement.
    testsupport::makeReadOnly(dir.path() / "users.ini");
    bool listed = false;
    EXPECT_EQ(testsupport::failure([&] {
                  // The callback sees each registry step; Listed shows that the list file had been
                  // written before the users file refused.
                  RegisterStudents(list, students, [&](RegistryStep step) {
                      listed = listed || step == RegistryStep::Listed;
                  });
              }),
              "Unable to write to " + platform::profilePath(kUsersFile));
    EXPECT_TRUE(listed);
    // The list written first is undone, so both files and the list vector match what they were.
    EXPECT_EQ(usersFile(), usersBefore);
    EXPECT_EQ(usersList(), listBefore);
    EXPECT_EQ(list, testsupport::storedList({"Kim"}));

    // A list that cannot be written: the users file is not touched either.
    std::filesystem::permissions(dir.path() / "users.ini", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    testsupport::makeReadOnly(dir.path() / "users");
    // Only the fact of a failure is checked here, not its message.
    EXPECT_NE(testsupport::failure([&] { RegisterStudents(list, students); }), "no failure");
    EXPECT_EQ(usersFile(), usersBefore);
    EXPECT_EQ(usersList(), listBefore);
}

} // namespace
