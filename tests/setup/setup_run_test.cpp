/*
 * Drives setup against FakeWindows through gtest parameter tables. The run table sets the code
 * page, platform, admin rights, the stored Accessories name and the Windows version. It expects
 * RunSetup to show one message box, install one INF or end silently, always returning 0 and
 * leaving no probe key. Other tables check the Windows-1251 texts of the eight messages, the
 * write-and-delete probe of CheckAdminRights, how DetectWindowsLanguage reads the Accessories
 * name, and the order of the system calls, which stop at the first refusal. Every row's name
 * becomes its test's name.
 */
#include "fake_windows.h"
#include "setup/setup_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using setup::Message;

// The Accessories folder's name as Windows stores it: Windows-1251 bytes with
// their terminator.
const std::string kEnglish("Accessories", 12);
const std::string kEnglishCaps("ACCESSORIES", 12);
const std::string kRussian("\xD1\xF2\xE0\xED\xE4\xE0\xF0\xF2\xED\xFB\xE5", 12); // Стандартные
const std::string kRussianCaps("\xD1\xD2\xC0\xCD\xC4\xC0\xD0\xD2\xCD\xDB\xC5", 12); // СТАНДАРТНЫЕ
// Seven letters plus the terminator make the 8 bytes.
const std::string kGerman("Zubeh\xF6r", 8);                                         // Zubehör

// Prints a table row by its name.
template <class Case> auto operator<<(std::ostream& os, const Case& c) -> decltype(c.name, os) {
    return os << c.name;
}

// Names the generated tests after the table rows.
struct Name {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& info) const {
        // gtest test names may hold only letters, digits and underscores and must be unique within
        // a suite, which the row names keep.
        return info.param.name;
    }
};

// ---------------------------------------------------------------- the run

struct RunCase {
    const char* name;
    unsigned codePage;
    std::uint32_t platform;
    bool rights;
    std::optional<std::string> accessories;
    std::uint32_t major;
    std::uint32_t minor;
    const char* servicePack;
    std::optional<Message> message; // none: no message
    const char* inf;                // nullptr: nothing installed
};

// The platform ids setup compares against; the rows named Win32s and WindowsCe give 0 and 3
// directly.
constexpr std::uint32_t kNt = 2;
constexpr std::uint32_t k9x = 1;

// clang-format off
const RunCase kRunCases[] = {
    // The code page is checked before anything else.
    {"Cp1252OnXpEnglish", 1252, kNt, true, kEnglish, 5, 1, "Service Pack 3", Message::CodePage, nullptr},
    {"Cp866OnNt4Russian", 866, kNt, true, kRussian, 4, 0, "Service Pack 6a", Message::CodePage, nullptr},
    {"Cp1252WhateverElse", 1252, k9x, false, std::nullopt, 3, 51, "", Message::CodePage, nullptr},
    // Not the NT family: Russian whatever the interface language.
    {"Windows95English", 1251, k9x, true, kEnglish, 4, 0, "", Message::NotNt, nullptr},
    {"Windows98Russian", 1251, k9x, true, kRussian, 4, 10, " A ", Message::NotNt, nullptr},
    {"Win32s", 1251, 0, true, kEnglish, 3, 10, "", Message::NotNt, nullptr},
    {"WindowsCe", 1251, 3, true, kEnglish, 5, 0, "", Message::NotNt, nullptr},
    {"Windows95WithoutRights", 1251, k9x, false, kEnglish, 4, 0, "", Message::NotNt, nullptr},
    // Rights come before the language.
    {"NoRightsXpEnglish", 1251, kNt, false, kEnglish, 5, 1, "Service Pack 2", Message::NoAdminRights, nullptr},
    {"NoRightsUnknownLanguage", 1251, kNt, false, kGerman, 4, 0, "", Message::NoAdminRights, nullptr},
    // Neither English nor Russian, even on NT 3.51.
    {"GermanXp", 1251, kNt, true, kGerman, 5, 1, "Service Pack 3", Message::UnsupportedLanguage, nullptr},
    {"NoAccessoriesValue", 1251, kNt, true, std::nullopt, 5, 0, "", Message::UnsupportedLanguage, nullptr},
    {"GermanNt351", 1251, kNt, true, kGerman, 3, 51, "Service Pack 5", Message::UnsupportedLanguage, nullptr},
    // NT 3.51.
    {"Nt351Russian", 1251, kNt, true, kRussian, 3, 51, "Service Pack 5", Message::Nt351Russian, nullptr},
    {"Nt351English", 1251, kNt, true, kEnglish, 3, 51, "Service Pack 5", Message::Nt351English, nullptr},
    // NT 4.0: the service pack is compared as text.
    {"Nt4NoServicePackRussian", 1251, kNt, true, kRussian, 4, 0, "", Message::ServicePackRussian, nullptr},
    {"Nt4Sp1Russian", 1251, kNt, true, kRussian, 4, 0, "Service Pack 1", Message::ServicePackRussian, nullptr},
    {"Nt4Sp2Russian", 1251, kNt, true, kRussian, 4, 0, "Service Pack 2", Message::ServicePackRussian, nullptr},
    {"Nt4NoServicePackEnglish", 1251, kNt, true, kEnglish, 4, 0, "", Message::ServicePackEnglish, nullptr},
    {"Nt4Sp2English", 1251, kNt, true, kEnglish, 4, 0, "Service Pack 2", Message::ServicePackEnglish, nullptr},
    {"Nt4Sp3Russian", 1251, kNt, true, kRussian, 4, 0, "Service Pack 3", std::nullopt, "sNTRu.inf"},
    {"Nt4Sp6aRussian", 1251, kNt, true, kRussian, 4, 0, "Service Pack 6a", std::nullopt, "sNTRu.inf"},
    {"Nt4Sp3English", 1251, kNt, true, kEnglish, 4, 0, "Service Pack 3", std::nullopt, "sNTEn.inf"},
    {"Nt4Sp5English", 1251, kNt, true, kEnglish, 4, 0, "Service Pack 5", std::nullopt, "sNTEn.inf"},
    {"Nt4Sp3LowerCase", 1251, kNt, true, kEnglish, 4, 0, "service pack 3", std::nullopt, "sNTEn.inf"},
    // NT 4.x with another minor version ends silently.
    {"Nt41Silent", 1251, kNt, true, kEnglish, 4, 1, "Service Pack 6a", std::nullopt, nullptr},
    {"Nt410Silent", 1251, kNt, true, kRussian, 4, 10, "", std::nullopt, nullptr},
    // 2000, XP and 5.2.
    {"Win2000Russian", 1251, kNt, true, kRussian, 5, 0, "", std::nullopt, "s2kRu.inf"},
    {"Win2000English", 1251, kNt, true, kEnglish, 5, 0, "Service Pack 4", std::nullopt, "s2kEn.inf"},
    {"XpRussian", 1251, kNt, true, kRussian, 5, 1, "Service Pack 2", std::nullopt, "sXPRu.inf"},
    {"XpEnglish", 1251, kNt, true, kEnglish, 5, 1, "", std::nullopt, "sXPEn.inf"},
    {"Server2003Russian", 1251, kNt, true, kRussian, 5, 2, "Service Pack 1", std::nullopt, "sXPRu.inf"},
    {"Server2003English", 1251, kNt, true, kEnglish, 5, 2, "", std::nullopt, "sXPEn.inf"},
    // The language word in capitals.
    {"XpEnglishCapitals", 1251, kNt, true, kEnglishCaps, 5, 1, "", std::nullopt, "sXPEn.inf"},
    {"Win2000RussianCapitals", 1251, kNt, true, kRussianCaps, 5, 0, "", std::nullopt, "s2kRu.inf"},
    // Major 6 and above, and anything below 3, end silently.
    {"VistaEnglishSilent", 1251, kNt, true, kEnglish, 6, 0, "Service Pack 2", std::nullopt, nullptr},
    {"Win7RussianSilent", 1251, kNt, true, kRussian, 6, 1, "Service Pack 1", std::nullopt, nullptr},
    {"Win10EnglishSilent", 1251, kNt, true, kEnglish, 10, 0, "", std::nullopt, nullptr},
    {"Major2Silent", 1251, kNt, true, kEnglish, 2, 0, "", std::nullopt, nullptr},
};
// clang-format on

class RunTest : public testing::TestWithParam<RunCase> {};

TEST_P(RunTest, ShowsOneMessageOrInstallsOneInfOrEndsSilently) {
    // The rows show the order code page, platform, rights, language, then version. NT 4.0 passes
    // from Service Pack 3 on, compared as text without regard to case, and 5.2 takes the XP INF.
    // Other 4.x minors, major 6 and above, and majors below 3 end silently.
    const RunCase& c = GetParam();
    FakeWindows windows;
    windows.codePage = c.codePage;
    windows.platform = c.platform;
    // Rights are staged through the probe write, since a refused write is what CheckAdminRights
    // reads as no rights.
    windows.setValueResult = c.rights ? setup::kErrorSuccess : FakeWindows::kAccessDenied;
    windows.accessories = c.accessories;
    windows.major = c.major;
    windows.minor = c.minor;
    windows.servicePack = c.servicePack;

    // The result is 0 in every row, whichever way the run ends.
    EXPECT_EQ(setup::RunSetup(windows), 0);

    if (c.message) {
        // Exactly one box, so no run may show two messages.
        ASSERT_EQ(windows.boxes.size(), 1u);
        const FakeWindows::Box& box = windows.boxes[0];
        EXPECT_EQ(box.text, setup::TextOf(*c.message).text);
        EXPECT_EQ(box.caption, setup::TextOf(*c.message).caption);
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.type, 0u) << "OK button only, no icon";
    } else {
        // The streamed text is built only when the expectation fails, and then a box exists to
        // index.
        EXPECT_TRUE(windows.boxes.empty()) << Cp1251ToUtf8(windows.boxes[0].text);
    }
    if (c.inf) {
        ASSERT_EQ(windows.shells.size(), 1u);
        const FakeWindows::Shell& shell = windows.shells[0];
        EXPECT_EQ(shell.file, c.inf);
        EXPECT_EQ(shell.verb, "install");
        EXPECT_EQ(shell.owner, nullptr);
        EXPECT_FALSE(shell.hasParameters);
        EXPECT_FALSE(shell.hasDirectory);
        EXPECT_EQ(shell.showCommand, 1);
    } else {
        // As with the boxes, the file is read only on failure, when a shell call exists.
        EXPECT_TRUE(windows.shells.empty()) << windows.shells[0].file;
    }
    // Every run that got as far as the probe must have deleted AdminsTest again.
    EXPECT_TRUE(windows.hklmKeys.empty()) << "AdminsTest left behind";
}

INSTANTIATE_TEST_SUITE_P(Decision, RunTest, testing::ValuesIn(kRunCases), Name());

// ---------------------------------------------------------- the eight texts

struct TextCase {
    const char* name;
    Message message;
    const char* text;    // UTF-8
    const char* caption; // UTF-8
};

// TextOf gives Windows-1251 bytes; these are the UTF-8 forms that Cp1251ToUtf8 must produce from
// them.
const TextCase kTextCases[] = {
    {"CodePage", Message::CodePage, "Default codepage is differ from CP1251!", "Setup canceled"},
    {"NotNt", Message::NotNt, "Данная версия предназначена для Windows'NT4.0/2000/XP !",
     "Установка прервана!"},
    {"NoAdminRights", Message::NoAdminRights, "Для установки программы нужны права Администратора!",
     "Установка прервана!"},
    {"UnsupportedLanguage", Message::UnsupportedLanguage, "Unsupported language version of Windows",
     "Setup canceled"},
    {"Nt351Russian", Message::Nt351Russian, "Windows'NT3.51 не поддерживается!",
     "Установка прервана!"},
    {"ServicePackRussian", Message::ServicePackRussian,
     "Нужно установить по крайней мере Service Pack 3!", "Установка прервана!"},
    {"Nt351English", Message::Nt351English, "Windows'NT3.51 is'nt supported!", "Setup canceled!"},
    {"ServicePackEnglish", Message::ServicePackEnglish, "Vorkel 3.0 needs at least Service Pack 3!",
     "Setup canceled!"},
};

class TextTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextTest, IsWindows1251OfTheExactWords) {
    const TextCase& c = GetParam();
    // The bytes are converted rather than the expectation, which keeps the table readable; the
    // texts use only ASCII and Cyrillic, the ranges Cp1251ToUtf8 maps.
    EXPECT_EQ(Cp1251ToUtf8(setup::TextOf(c.message).text), c.text);
    EXPECT_EQ(Cp1251ToUtf8(setup::TextOf(c.message).caption), c.caption);
}

INSTANTIATE_TEST_SUITE_P(Messages, TextTest, testing::ValuesIn(kTextCases), Name());

TEST(TextTest, RussianCaptionIsSingleBytes) {
    // Raw bytes, one per letter, which shows the caption is stored in Windows-1251 and not in
    // UTF-8.
    EXPECT_STREQ(setup::TextOf(Message::NotNt).caption,
                 "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xEF\xF0\xE5\xF0\xE2\xE0\xED\xE0!");
}

// ------------------------------------------------------- CheckAdminRights

struct RightsCase {
    const char* name;
    bool controlKeyOpens;
    std::int32_t setValueResult;
    std::int32_t deleteResult;
    bool expected;
    std::vector<std::string> calls;
};

// Granted needs only the write to succeed, and a failing delete does not undo that. A refused
// write or an unopened parent means no rights and no further calls.
const RightsCase kRightsCases[] = {
    {"Granted", true, 0, 0, true, {"RegOpenKeyA", "RegSetValueA", "RegDeleteKeyA"}},
    {"GrantedEvenIfDeleteFails",
     true,
     0,
     FakeWindows::kAccessDenied,
     true,
     {"RegOpenKeyA", "RegSetValueA", "RegDeleteKeyA"}},
    {"WriteRefused", true, FakeWindows::kAccessDenied, 0, false, {"RegOpenKeyA", "RegSetValueA"}},
    {"ParentKeyDoesNotOpen", false, 0, 0, false, {"RegOpenKeyA"}},
};

class RightsTest : public testing::TestWithParam<RightsCase> {};

TEST_P(RightsTest, WritesAndDeletesAdminsTest) {
    const RightsCase& c = GetParam();
    FakeWindows windows;
    windows.controlKeyOpens = c.controlKeyOpens;
    windows.setValueResult = c.setValueResult;
    windows.deleteResult = c.deleteResult;

    EXPECT_EQ(setup::CheckAdminRights(windows), c.expected);
    EXPECT_EQ(windows.calls, c.calls);
    if (c.controlKeyOpens) {
        // The probe value is AdminsTest as REG_SZ holding "1" with size 1, so the terminator is
        // not counted.
        ASSERT_EQ(windows.setValues.size(), 1u);
        const FakeWindows::SetValue& set = windows.setValues[0];
        EXPECT_EQ(set.key, FakeWindows::kControlHandle);
        EXPECT_EQ(set.subKey, "AdminsTest");
        EXPECT_EQ(set.type, setup::kRegSz);
        EXPECT_EQ(set.data, "1");
        EXPECT_EQ(set.size, 1u);
    }
    if (c.expected) {
        // The delete names the full path under HKEY_LOCAL_MACHINE, not a subkey of the opened
        // handle.
        EXPECT_EQ(windows.deletedKeys,
                  std::vector<std::string>{"System\\CurrentControlSet\\Control\\AdminsTest"});
    } else {
        EXPECT_TRUE(windows.deletedKeys.empty());
    }
    // Only when the delete succeeds must the probe key be gone.
    if (c.deleteResult == 0) {
        EXPECT_TRUE(windows.hklmKeys.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Rights, RightsTest, testing::ValuesIn(kRightsCases), Name());

// -------------------------------------------------- DetectWindowsLanguage

struct LanguageCase {
    const char* name;
    bool keyOpens;
    std::optional<std::string> stored;
    std::uint32_t type;
    std::int32_t secondQueryResult;
    unsigned expected;
};

constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;

// 1033 for the English rows, 1049 for the Russian ones and 0 for everything else. Case does not
// matter, the whole name must match, and the value type is ignored.
const LanguageCase kLanguageCases[] = {
    {"English", true, kEnglish, setup::kRegSz, 0, 1033},
    {"EnglishCapitals", true, kEnglishCaps, setup::kRegSz, 0, 1033},
    {"EnglishMixedCase", true, std::string("aCCESSORIES", 12), setup::kRegSz, 0, 1033},
    {"Russian", true, kRussian, setup::kRegSz, 0, 1049},
    {"RussianCapitals", true, kRussianCaps, setup::kRegSz, 0, 1049},
    {"RussianSmallLetters", true, std::string("\xF1\xF2\xE0\xED\xE4\xE0\xF0\xF2\xED\xFB\xE5", 12),
     setup::kRegSz, 0, 1049},
    {"TypeDoesNotMatter", true, kEnglish, kRegExpandSz, 0, 1033},
    {"StoredWithoutTerminator", true, std::string("Accessories"), kRegBinary, 0, 1033},
    {"German", true, kGerman, setup::kRegSz, 0, 0},
    {"Empty", true, std::string(1, '\0'), setup::kRegSz, 0, 0},
    {"TrailingSpace", true, std::string("Accessories ", 13), setup::kRegSz, 0, 0},
    {"Prefix", true, std::string("Accessorie", 11), setup::kRegSz, 0, 0},
    {"FillsBufferWithTerminator", true, std::string(63, 'A') + '\0', setup::kRegSz, 0, 0},
    {"FillsBufferWithoutTerminator", true, std::string(64, 'A'), kRegBinary, 0, 0},
    {"LongerThanBuffer", true, std::string(100, 'A') + '\0', setup::kRegSz, 0, 0},
    {"EnglishPaddedTo64Bytes", true, kEnglish + std::string(52, '\0'), setup::kRegSz, 0, 1033},
    {"EnglishPaddedTo65Bytes", true, kEnglish + std::string(53, '\0'), setup::kRegSz, 0, 0},
    {"ValueAbsent", true, std::nullopt, setup::kRegSz, 0, 0},
    {"KeyDoesNotOpen", false, kEnglish, setup::kRegSz, 0, 0},
    {"SecondQueryFails", true, kEnglish, setup::kRegSz, FakeWindows::kAccessDenied, 0},
};

class LanguageTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageTest, ReadsAccessoriesName) {
    const LanguageCase& c = GetParam();
    FakeWindows windows;
    windows.currentVersionKeyOpens = c.keyOpens;
    // None leaves the value absent, so every query reports not found.
    windows.accessories = c.stored;
    windows.accessoriesType = c.type;
    // Makes the reading query fail after the size query has succeeded.
    windows.secondQueryResult = c.secondQueryResult;

    // The padded rows show a 64-byte buffer: 64 bytes still read as English, while 65 bytes get
    // kMoreData from the fake and count as unknown.
    EXPECT_EQ(setup::DetectWindowsLanguage(windows), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Language, LanguageTest, testing::ValuesIn(kLanguageCases), Name());

// ------------------------------------------------------- order of the calls

struct OrderCase {
    const char* name;
    unsigned codePage;
    std::uint32_t platform;
    bool rights;
    std::uint32_t major;
    std::vector<std::string> calls;
};

// All checks passing with the default English value: code page, version, the three-call rights
// probe, then opening the key, the size and reading queries and two name comparisons.
const std::vector<std::string> kChecksPassed = {
    "GetACP",      "GetVersionExA",    "RegOpenKeyA",      "RegSetValueA", "RegDeleteKeyA",
    "RegOpenKeyA", "RegQueryValueExA", "RegQueryValueExA", "lstrcmpiA",    "lstrcmpiA"};

// Takes the first list by value and returns it with more appended.
std::vector<std::string> Then(std::vector<std::string> calls, std::vector<std::string> more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

// Each refusal ends the calls with its message box, and a passing run ends with ShellExecuteA or,
// for major 6, with nothing after the checks.
const OrderCase kOrderCases[] = {
    {"CodePageFirst", 1252, kNt, true, 5, {"GetACP", "MessageBoxA"}},
    {"PlatformSecond", 1251, k9x, true, 5, {"GetACP", "GetVersionExA", "MessageBoxA"}},
    {"RightsThird",
     1251,
     kNt,
     false,
     5,
     {"GetACP", "GetVersionExA", "RegOpenKeyA", "RegSetValueA", "MessageBoxA"}},
    {"InstallLast", 1251, kNt, true, 5, Then(kChecksPassed, {"ShellExecuteA"})},
    {"ServicePackComparedLast", 1251, kNt, true, 4,
     Then(kChecksPassed, {"lstrcmpiA", "ShellExecuteA"})},
    {"SilentEnd", 1251, kNt, true, 6, kChecksPassed},
};

class OrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderTest, ChecksInFixedOrderAndStopsAtFirstRefusal) {
    const OrderCase& c = GetParam();
    FakeWindows windows;
    windows.codePage = c.codePage;
    windows.platform = c.platform;
    windows.setValueResult = c.rights ? setup::kErrorSuccess : FakeWindows::kAccessDenied;
    windows.major = c.major;
    // With minor 0 and Service Pack 6a, major 5 installs at once, major 4 first compares the
    // service pack, and major 6 ends after the checks.
    windows.minor = 0;
    windows.servicePack = "Service Pack 6a";

    EXPECT_EQ(setup::RunSetup(windows), 0);
    // The list must match exactly, so any extra call, such as a check after a refusal, fails the
    // row.
    EXPECT_EQ(windows.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Order, OrderTest, testing::ValuesIn(kOrderCases), Name());

TEST(VersionRecordTest, AsksForTheBasic148ByteRecord) {
    FakeWindows windows;
    // Default machine; only the size setup writes into the version record is checked here.
    setup::RunSetup(windows);
    EXPECT_EQ(windows.versionRecordSize, 148u);
}

} // namespace
