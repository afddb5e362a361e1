/*
 * Tests an INI-style profile store modelled on the Windows private profile calls: keyed reads with
 * a default, writes that keep foreign lines and add new lines ending in CR LF, section erase,
 * batched and multi-key writes, and a one-pass ProfileScan. Many tests check that two routes give
 * identical bytes: batch against single writes, several keys against one by one, erasing many
 * against erasing each, and four readers against each other. Section and key names match through
 * codec folding, whatever their letter case. Refused writes throw RtlError naming the full path
 * and leave the file untouched.
 */
#include "platform/codec.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>

using namespace platform;
using testsupport::slurp;
using testsupport::spit;

namespace {

// Each test gets a fresh temporary folder holding one file, t.ini. dir is declared before ini
// because members are initialised in declaration order, and ini is built from dir.
class Profile : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string ini = dir.file("t.ini");

    std::string read(std::string_view s, std::string_view k) {
        return GetPrivateProfileString(s, k, "<none>", ini);
    }
    void write(std::string_view s, std::string_view k, std::string_view v) {
        WritePrivateProfileString(s, k, v, ini);
    }
};

// The expected bytes show the placement rules. A new section is appended at the end, a new key
// goes after its section's last entry, and a rewritten key keeps its place. Every line the store
// writes ends in CR LF.
TEST_F(Profile, WritesCreateFileSectionAndKeyInOrder) {
    write("one", "a", "1");
    write("two", "x", "9");
    write("one", "b", "2");
    write("one", "a", "11");
    EXPECT_EQ(slurp(ini), "[one]\r\na=11\r\nb=2\r\n[two]\r\nx=9\r\n");
}

TEST_F(Profile, NewKeyGoesAfterTheLastEntryOfItsSectionAndOtherLinesStay) {
    // The start mixes LF, a lone CR, a comment, a blank line and no final line end. b=2 lands
    // right after a=1, before the blank line. x=9 had no line end, so CR LF is added before y=8.
    // Lines that are not rewritten keep their own endings.
    spit(ini, "; note\n[one]\na=1\n\n[two]\rx=9");
    write("one", "b", "2");
    write("two", "y", "8");
    write("three", "z", "7");
    EXPECT_EQ(slurp(ini), "; note\n[one]\na=1\nb=2\r\n\n[two]\rx=9\r\ny=8\r\n[three]\r\nz=7\r\n");
    // The uppercase section and key still find "two" and "x".
    EXPECT_EQ(read("TWO", "X"), "9");
}

// Values go back exactly as written, with no trimming or unquoting. A read stops at a zero byte
// and returns at most 2047 bytes, so 3000 'y' read back as 2047.
TEST_F(Profile, ReadsWhatWasWrittenByteForByte) {
    const struct {
        const char* name;
        std::string value;
        std::string expected;
    } cases[] = {
        {"blanks kept", "  two words  ", "  two words  "},
        {"quotes kept", "\"quoted\" 'x'", "\"quoted\" 'x'"},
        {"equals and brackets", "a=b [c]", "a=b [c]"},
        {"empty", "", ""},
        {"ends at zero byte", std::string("ab\0cd", 5), "ab"},
        {"2047 bytes", std::string(2047, 'x'), std::string(2047, 'x')},
        {"longer is cut", std::string(3000, 'y'), std::string(2047, 'y')},
        {"high bytes", "\xC0\xFF\xA3\x01", "\xC0\xFF\xA3\x01"},
    };
    for (const auto& c : cases) {
        write("s", "k", c.value);
        EXPECT_EQ(read("s", "k"), c.expected) << c.name;
    }
}

TEST_F(Profile, NamesCompareWithoutLetterCase) {
    // Names pass through codec::encode, so matching works on the encoded bytes by the codec's
    // folding. The final file shows that a rewrite in another letter case keeps the first spelling
    // of both header and key ("Password") and replaces only the value.
    const std::string cyr = codec::encode("Айгүл").bytes();
    write(cyr, "Password", "p");
    EXPECT_EQ(read(codec::encode("АЙГҮЛ").bytes(), "PASSWORD"), "p");
    write(codec::encode("айгүл").bytes(), "password", "q");
    EXPECT_EQ(slurp(ini), "[" + cyr + "]\r\nPassword=q\r\n");
}

TEST_F(Profile, AbsentFileSectionOrKeyReadsTheDefault) {
    EXPECT_EQ(read("s", "k"), "<none>");
    write("s", "k", "v");
    EXPECT_EQ(read("other", "k"), "<none>");
    EXPECT_EQ(read("s", "other"), "<none>");
    // The section "s " does not match "s": blanks are kept as part of a name.
    EXPECT_EQ(read("s ", "k"), "<none>") << "a blank belongs to the name";
}

// Erasing "B" removes [b], and erasing a missing section changes nothing. Erasing in a missing
// file does not create that file.
TEST_F(Profile, EraseRemovesOneSectionAndNothingElse) {
    write("a", "k", "1");
    write("b", "k", "2");
    write("c", "k", "3");
    EraseProfileSection("B", ini);
    EXPECT_EQ(slurp(ini), "[a]\r\nk=1\r\n[c]\r\nk=3\r\n");
    EraseProfileSection("missing", ini);
    EXPECT_EQ(slurp(ini), "[a]\r\nk=1\r\n[c]\r\nk=3\r\n");
    EraseProfileSection("x", dir.file("none.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.ini")));
}

// Many sections erased in one write leave what erasing them one by one would:
// a leading comment, a name in other letter case, a second section of a
// name, a header with blanks before it.
TEST_F(Profile, EraseManyAsOneByOne) {
    // The text has a comment first, an indented header, two sections folding to "b", and a last
    // line with no line end.
    const std::string text = "; note\r\n[a]\r\nk=1\r\n  [B]\r\nk=2\r\n[c]\r\nk=3\r\n[b]\r\nk=4\r\n"
                             "[d]\r\nk=5";
    const struct {
        const char* name;
        std::vector<std::string> erased;
    } cases[] = {{"none", {}},
                 {"one", {"c"}},
                 {"by folded name", {"b", "d"}},
                 {"all", {"a", "b", "c", "d"}}};
    for (const auto& c : cases) {
        testsupport::spit(ini, text);
        for (const std::string& name : c.erased)
            EraseProfileSection(name, ini);
        const std::string oneByOne = slurp(ini);
        testsupport::spit(ini, text);
        // The predicate gets each header's name as written. Folding it before the lookup makes the
        // many-section erase match names the same way the one-by-one erase does.
        EraseProfileSections(
            [&](std::string_view name) {
                return std::find(c.erased.begin(), c.erased.end(), codec::folded(name)) !=
                       c.erased.end();
            },
            ini);
        EXPECT_EQ(slurp(ini), oneByOne) << c.name;
    }
}

// Every refusal must throw RtlError with "Unable to write to " and the full path, and a write that
// goes through is a failure. At the end the file is byte for byte as before, and the old value
// still reads back.
TEST_F(Profile, RefusedWritesNameTheFullPathAndLeaveTheFileAsItWas) {
    write("s", "k", "old");
    const std::string before = slurp(ini);
    const auto refused = [&](const std::string& path, auto&& call) {
        try {
            call();
            ADD_FAILURE() << "accepted a write to " << path;
        } catch (const RtlError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
        }
    };
    // The file sits in a folder that does not exist, so the write must be refused rather than
    // create it.
    const std::string missing = dir.file("no-folder") + "/x.ini";
    refused(missing, [&] { WritePrivateProfileString("s", "k", "v", missing); });
    refused(ini, [&] { write("s", "k", "line\r\nbreak"); });
    refused(ini, [&] { write("s\n", "k", "v"); });
    testsupport::makeReadOnly(ini);
    // Once the file is read-only, both a write and an erase of an existing section are refused.
    refused(ini, [&] { write("s", "k", "new"); });
    refused(ini, [&] { EraseProfileSection("s", ini); });
    EXPECT_EQ(slurp(ini), before);
    EXPECT_EQ(read("s", "k"), "old");
}

// Names that the file could not hold, or could not give back under the same
// names, are refused before the file is touched, by every writer.
TEST_F(Profile, RefusesNamesThatWouldNotReadBack) {
    // Every bad name or value is tried through three writers: a single write, a multi-key write,
    // and a batch save. After each, the file must equal what was there before.
    write("s", "k", "old");
    const std::string before = slurp(ini);
    const struct {
        const char* name;
        std::string section;
        std::string key;
        std::string value;
    } cases[] = {
        {"zero byte in the section", std::string("s\0x", 3), "k", "v"},
        {"zero byte in the key", "s", std::string("k\0x", 3), "v"},
        {"key that starts a header", "s", "[t", "]"},
        {"key with a bracket only", "s", "[", "v"},
        {"line end in the section", "s\r", "k", "v"},
        {"line end in the key", "s", "k\n", "v"},
        {"line end in the value", "s", "k", "a\r\nb"},
        {"equals sign in the key", "s", "a=b", "v"},
        {"blank before the key", "s", " k", "v"},
        {"blank after the key", "s", "k\t", "v"},
        {"empty key", "s", "", "v"},
    };
    const auto refused = [&](const char* name, auto&& call) {
        try {
            call();
            ADD_FAILURE() << "accepted " << name;
        } catch (const RtlError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini) << name;
        }
        EXPECT_EQ(slurp(ini), before) << name;
    };
    for (const auto& c : cases) {
        refused(c.name, [&] { write(c.section, c.key, c.value); });
        refused(c.name, [&] {
            // The valid "ok" pair comes first, so this also shows that nothing of a refused
            // multi-key write lands, not even its earlier keys.
            WritePrivateProfileKeys(c.section, {{"ok", "1"}, {c.key, c.value}}, ini);
        });
        refused(c.name, [&] {
            ProfileBatch batch(ini);
            batch.write(c.section, c.key, c.value);
            batch.save();
        });
    }
    refused("erase with a zero byte", [&] { EraseProfileSection(std::string("s\0x", 3), ini); });
    // A bracket inside a key and a value of brackets are plain text.
    write("s", "k[1]", "]");
    EXPECT_EQ(read("s", "k[1]"), "]");
    EXPECT_EQ(read("s", "k"), "old");
}

// The batch must leave the very bytes that the same writes one by one leave.
TEST_F(Profile, BatchWritesEqualSingleWrites) {
    // The start has a key before any header, [B] and [b] as duplicates by case, blank lines, lone
    // CR endings and no final line end. These are the spots where the insert position matters.
    const std::string start = "x=0\n[B]\nk1=old\n\n\n[b]\nk9=dup\n[c]\rk=1";
    const std::string batchIni = dir.file("batch.ini");
    spit(ini, start);
    spit(batchIni, start);
    // The fixed seed makes the 300 writes repeatable. Sections come from "aBbcd", so B and b reach
    // one section under two spellings, and only four keys exist, so most writes overwrite.
    std::mt19937 rng(7);
    ProfileBatch batch(batchIni);
    for (int i = 0; i < 300; ++i) {
        const std::string s = std::string(1, "aBbcd"[rng() % 5]);
        const std::string k = "k" + std::to_string(rng() % 4);
        const std::string v = "v" + std::to_string(i);
        write(s, k, v);
        batch.write(s, k, v);
    }
    // Only the file after save is compared with the one built by single writes.
    batch.save();
    EXPECT_EQ(slurp(batchIni), slurp(ini));
}

TEST_F(Profile, SeveralKeysInOneWriteEqualTheWritesOneByOne) {
    const std::vector<std::pair<std::string, std::string>> writes = {
        {"k2", "a"}, {"new1", "b"}, {"K1", "c"}, {"new2", "d"}, {"NEW1", "e"}, {"k2", "f"}};
    for (const std::string& start :
         {std::string(), std::string("[s]\nk1=1\nk2=2\n\n[t]\nk1=x\n"), std::string("[t]\r\nk=1"),
          std::string("[S]\rk2=2\r[s]\rk1=dup"), std::string("[s]")}) {
        const std::string one = dir.file("one.ini");
        testsupport::spit(one, start);
        spit(ini, start);
        for (const auto& [k, v] : writes)
            write("s", k, v);
        // The object returned by the multi-key write has a text() equal to the file's content
        // before the call.
        EXPECT_EQ(WritePrivateProfileKeys("s", writes, one).text(), start);
        EXPECT_EQ(slurp(one), slurp(ini)) << start;
    }
}

// In 6000 sections, every 37th is read under an uppercase name. One past the last section is
// absent, so the default comes back.
TEST_F(Profile, ReadsAcrossALargeFile) {
    std::string text;
    for (int i = 0; i < 6000; ++i)
        text += "[user" + std::to_string(i) + "]\r\npassword=p" + std::to_string(i) +
                "\r\ntest1=" + std::string(i % 50, 'x') + "\r\n";
    spit(ini, text);
    for (int i = 0; i < 6000; i += 37)
        ASSERT_EQ(read("USER" + std::to_string(i), "password"), "p" + std::to_string(i)) << i;
    EXPECT_EQ(read("user5999", "test1"), std::string(5999 % 50, 'x'));
    EXPECT_EQ(read("user6000", "password"), "<none>");
    EXPECT_TRUE(ProfileHasSection("user4321", ini));
}

// A section is found by any spelling of its name's last letter, wherever its
// header falls in the steps a large file is read in, past headers that differ
// only in that letter.
TEST_F(Profile, FindsASectionByEverySpellingOfItsLastLetter) {
    // The fold table has one entry per byte value. Two bytes spell the same letter when their
    // entries are equal.
    const auto& fold = codec::foldTable();
    for (int b = 1; b < 256; ++b) {
        const char last = static_cast<char>(b);
        // CR and LF cannot end a name, since either would end the header line.
        if (last == '\r' || last == '\n')
            continue;
        const std::string name = std::string("name") + last;
        for (int spelling = 0; spelling < 256; ++spelling) {
            if (fold[static_cast<unsigned char>(spelling)] != fold[static_cast<unsigned char>(b)])
                continue;
            const std::string header = "[name" + std::string(1, static_cast<char>(spelling)) + "]";
            std::string text;
            // Decoy headers use every fifth byte whose fold differs, skipping CR, LF and ']',
            // which would break or shorten the header. Each decoy must be passed over, not
            // matched.
            for (int other = 0; other < 256; other += 5) {
                if (fold[static_cast<unsigned char>(other)] !=
                        fold[static_cast<unsigned char>(b)] &&
                    other != '\r' && other != '\n' && other != ']')
                    text += "[name" + std::string(1, static_cast<char>(other)) + "]\r\nk=no\r\n";
            }
            // A comment line of 0 to 31 ';' shifts the target header's offset, so it falls at
            // different places in the steps a large file is read in. The trailing [name] section
            // checks that a shorter name is not taken.
            for (int shift : {0, 1, 7, 16, 31}) {
                spit(ini, text + std::string(static_cast<std::size_t>(shift), ';') + "\r\n" +
                              header + "\r\nk=yes\r\n[name]\r\nk=no\r\n");
                ASSERT_EQ(read(name, "k"), "yes")
                    << b << " spelt " << spelling << " shift " << shift;
            }
        }
    }
}

// What a scan of a whole text hands on: per section visited, its name and the
// wanted keys' values ("-" for none).
struct Scanned {
    // names[i] is the i-th section visited. values[i] holds one entry per wanted key, in the order
    // the keys were given.
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> values;
};

Scanned scan(std::string_view text, const std::vector<std::string_view>& keys) {
    Scanned out;
    const ProfileScan scan(
        text, keys,
        [&](std::size_t index, std::string_view name, const ProfileScan::Values& values) {
            // The callback index must count up from zero as sections are visited.
            EXPECT_EQ(index, out.names.size());
            out.names.emplace_back(name);
            auto& row = out.values.emplace_back();
            for (const auto& v : values)
                row.push_back(v ? std::string(*v) : "-");
        });
    EXPECT_EQ(scan.size(), out.names.size());
    for (std::size_t i = 0; i < scan.size(); ++i)
        EXPECT_EQ(scan.find(out.names[i]), i) << out.names[i];
    return out;
}

// The rows state the scan's rules. A key is matched after trimming blanks, and its first entry
// wins ("b=" gives ""). Only the first section of a name is visited. A header may follow blanks
// and runs to its last ']'. A line not starting with '[' is never a header, so "b=[t]" is a value.
// "[s" is no header at all.
TEST(ProfileScanRules, SectionsAndValuesAsTheReadsGiveThem) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> sections;
        std::vector<std::vector<std::string>> values; // keys "a", "B"
    } cases[] = {
        {"keys in any order and letter case", "[s]\r\nb=2\r\nA=1\r\n", {"s"}, {{"1", "2"}}},
        {"absent key", "[s]\na=1\n[t]\nb=2", {"s", "t"}, {{"1", "-"}, {"-", "2"}}},
        {"first entry of a key wins", "[s]\ra=1\r a =2\rb=\r", {"s"}, {{"1", ""}}},
        {"only the first section of a name", "[s]\na=1\n[S]\na=2\nb=3\n", {"s"}, {{"1", "-"}}},
        {"lines before the first header", "a=0\n[s]\nb=1", {"s"}, {{"-", "1"}}},
        {"header name up to the last bracket", " [x]y]z\r\na=1", {"x]y"}, {{"1", "-"}}},
        {"blanks around a key", "[s]\n\t a \t=v w \n", {"s"}, {{"v w ", "-"}}},
        {"value ends at a zero byte", std::string("[s]\na=x\0y\nb=z", 13), {"s"}, {{"x", "z"}}},
        {"value cut to the read buffer",
         "[s]\na=" + std::string(3000, 'v') + "\n",
         {"s"},
         {{std::string(kProfileBufferSize - 1, 'v'), "-"}}},
        {"a bracket inside a value after all keys",
         "[s]\na=1\nb=[t]\nc=[u]\n[v]",
         {"s", "v"},
         {{"1", "[t]"}, {"-", "-"}}},
        {"no header", "a=1\n[s\n", {}, {}},
        {"empty name", "[]\na=1", {""}, {{"1", "-"}}},
    };
    for (const auto& c : cases) {
        const Scanned got = scan(c.text, {"a", "B"});
        EXPECT_EQ(got.names, c.sections) << c.name;
        EXPECT_EQ(got.values, c.values) << c.name;
    }
}

// 5000 "User" sections are followed by a duplicate "[user17]". The size stays 5000 and each
// reported value equals its index, so the duplicate is neither visited nor reported. find ignores
// letter case and needs the whole name, so "user" alone is not found.
TEST(ProfileScanRules, FindsEveryNameOfALargeFile) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "[User" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    text += "[user17]\r\nk=again\r\n";
    const ProfileScan scan(
        text, {"k"}, [](std::size_t index, std::string_view, const ProfileScan::Values& values) {
            ASSERT_TRUE(values[0]);
            EXPECT_EQ(*values[0], std::to_string(index));
        });
    ASSERT_EQ(scan.size(), 5000u);
    for (int i = 0; i < 5000; i += 7)
        ASSERT_EQ(scan.find("USER" + std::to_string(i)), static_cast<std::size_t>(i));
    EXPECT_EQ(scan.find("user5000"), ProfileScan::npos);
    EXPECT_EQ(scan.find("user"), ProfileScan::npos);
}

// The four readers (one key, one section, the whole file, the scan) see the
// same lines the same way, on files of odd lines and line ends.
TEST_F(Profile, ReadersAgreeOnRandomFiles) {
    // The lines cover near-headers, stray brackets, empty names, odd keys and a zero byte. The
    // line ends include CR CR LF and LF CR.
    const std::vector<std::string> lines = {
        "[a]",  " [A] ",  "[a]x]", "[a]]",    "[a",  "x[b]", "[]",
        "[b]",  "\t[ab]", "k=v",   " K = w ", "k==", "=v",   "k",
        "[k=v", "[k=]",   "a=b=c", "; c",     "",    "  ",   std::string("k=v\0w", 5),
        "k =v", "x\t=1"};
    const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
    const std::vector<std::string> sections = {"a", "A", "a]", "a]x", "", "ab", "b", "[a", "x"};
    const std::vector<std::string> keys = {"k", "K", "a", "[k", "", "=v", "x"};
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Each round has 0 to 13 lines; only the last may lack a line end.
        for (int i = static_cast<int>(rng() % 14); i > 0; --i)
            text +=
                lines[rng() % lines.size()] + (i > 1 || rng() % 2 ? ends[rng() % ends.size()] : "");
        spit(ini, text);
        // ProfileSnapshot reads the whole file, and ProfileSection reads one section. Both are
        // checked against GetPrivateProfileString for every section and key.
        const ProfileSnapshot whole(ini);
        std::vector<std::string_view> wanted(keys.begin(), keys.end());
        const Scanned scanned = scan(text, wanted);
        for (const auto& s : sections) {
            const ProfileSection one(s, ini);
            ASSERT_EQ(one.exists(), ProfileHasSection(s, ini)) << text;
            // The scan's section of that name is the one the reads see.
            std::optional<std::size_t> at;
            // The scan visits only the first section of each name, so the first case-insensitive
            // match is the one the reads use.
            for (std::size_t i = 0; i < scanned.names.size() && !at; ++i) {
                if (codec::equalsIgnoreCase(scanned.names[i], s))
                    at = i;
            }
            ASSERT_EQ(at.has_value(), one.exists()) << s << " in " << text;
            for (const auto& k : keys) {
                const std::string expected = whole.has(s, k) ? whole.get(s, k) : "<none>";
                ASSERT_EQ(read(s, k), expected) << s << "/" << k << " in " << text;
                ASSERT_EQ(one.get(k, "<none>"), expected) << s << "/" << k << " in " << text;
                ASSERT_EQ(one.has(k), whole.has(s, k)) << s << "/" << k << " in " << text;
                if (at) {
                    // k refers into keys, and wanted was built from keys in the same order. Its
                    // offset from keys.data() is therefore its column in the scanned values.
                    const std::size_t key = static_cast<std::size_t>(&k - keys.data());
                    ASSERT_EQ(scanned.values[*at][key], one.has(k) ? expected : "-")
                        << s << "/" << k << " in " << text;
                }
            }
        }
    }
}

#ifndef _WIN32
// Two copies of the writer program run at once, each writing k0 to k299 of its own section through
// separate calls. Every key of both sections must then read back, so a write lost to the other
// copy's rewrite shows as a missing key.
TEST_F(Profile, TwoProcessesWritingAtOnceLoseNothing) {
    const int writes = 300;
    // PROFILE_WRITER is the writer program's path, supplied by the build. The file path is put in
    // single quotes for the shell, so blanks in the temporary folder's path survive.
    const std::string cmd = std::string(PROFILE_WRITER) + " '" + ini + "' ";
    const std::string both = "(" + cmd + "first " + std::to_string(writes) + " & " + cmd +
                             "second " + std::to_string(writes) + " & wait)";
    ASSERT_EQ(std::system(both.c_str()), 0);
    for (const char* who : {"first", "second"}) {
        for (int i = 0; i < writes; ++i)
            ASSERT_EQ(read(who, "k" + std::to_string(i)), std::to_string(i)) << who << i;
    }
}
#endif

} // namespace
