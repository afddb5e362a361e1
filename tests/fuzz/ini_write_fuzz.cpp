// Writing and reading back: each write either is refused and leaves the file
// as it was, or its value reads back (up to its first zero byte, at most 2047
// bytes) while every other key reads as before. Writes one by one, several
// keys in one replacement, a batch, and the erasing of a section.
#include "fuzzsupport.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "referenceini.h"

#include <map>

namespace {

using fuzzsupport::ReferenceIni;

struct Expected {
    std::string section;
    std::string key;
    std::string value;
};

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(platform::codec::foldCase(static_cast<unsigned char>(c)));
    return out;
}

using Model = std::map<std::pair<std::string, std::string>, Expected>;

// What every key of the file reads as.
Model modelOf(const ReferenceIni& ref) {
    Model model;
    for (const auto& s : ref.sections) {
        // Only the first section of each name is modelled, because ref.find returns the first
        // match and the reads see only that one.
        if (ref.find(s.name) != &s)
            continue;
        // emplace keeps the first entry of a key: a later duplicate has the same folded pair and
        // is not inserted, just as the reads take the first entry.
        for (const auto& [k, v] : s.entries)
            model.emplace(std::make_pair(folded(s.name), folded(k)),
                          Expected{s.name, k, ReferenceIni::asRead(v)});
    }
    return model;
}

// The writes the writer is held to accept are those where no name or value holds CR, LF or a zero
// byte, and the key is not empty, holds no "=", has no blank at either end and does not start with
// "[".
bool storable(std::string_view section, std::string_view key, std::string_view value) {
    const auto oneLine = [](std::string_view t) {
        // The string_view is given length 3 so the zero byte is among the characters searched; the
        // bare literal would end at it.
        return t.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
    };
    return oneLine(section) && oneLine(key) && oneLine(value) && !key.empty() &&
           key.find('=') == std::string_view::npos && key.front() != ' ' && key.front() != '\t' &&
           key.back() != ' ' && key.back() != '\t' && key.front() != '[';
}

struct Write {
    std::string section;
    std::string key;
    std::string value;
};

// Choice 0, or a file with no sections, gives random text of up to 12 bytes. For a section, any
// other choice takes one of the file's section names. For a key, choices 2 and 3 take a key of the
// first section of that name when it has entries; otherwise choice 1 gives "k" and the rest give
// "test1".
std::string name(FuzzedDataProvider& in, const ReferenceIni& ref, bool key,
                 const std::string& section) {
    const auto choice = in.ConsumeIntegralInRange(0, 3);
    if (choice == 0 || ref.sections.empty())
        return in.ConsumeRandomLengthString(12);
    if (!key)
        return ref.sections[in.ConsumeIntegralInRange<std::size_t>(0, ref.sections.size() - 1)]
            .name;
    if (const auto* s = ref.find(section); s != nullptr && !s->entries.empty() && choice > 1)
        return s->entries[in.ConsumeIntegralInRange<std::size_t>(0, s->entries.size() - 1)].first;
    return choice == 1 ? "k" : "test1";
}

// Every modelled key must read back its expected value, spelled as last written. Any probe the
// model lacks must give the "\x01" default, so a refused write or an erased section leaves no key
// behind.
void checkReads(const Model& model, const std::vector<std::pair<std::string, std::string>>& probes,
                const std::string& path) {
    for (const auto& [folds, e] : model)
        FUZZ_CHECK(platform::GetPrivateProfileString(e.section, e.key, "\x01", path) == e.value);
    for (const auto& [s, k] : probes) {
        if (model.count({folded(s), folded(k)}) == 0)
            FUZZ_CHECK(platform::GetPrivateProfileString(s, k, "\x01", path) == "\x01");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::workDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Mode 0 writes one key at a time, 1 writes every key to one section in a single call, 2 uses
    // a batch, and 3 erases a section.
    const auto mode = in.ConsumeIntegralInRange(0, 3);
    const auto count = in.ConsumeIntegralInRange(1, 5);
    const bool exists = in.ConsumeBool();
    const std::string text = in.ConsumeRandomLengthString(2048);
    const std::string path = fuzzsupport::file("write.ini");
    // The file is removed first so that, when exists is false, a file left by an earlier input is
    // not read; the reference then sees empty text.
    fuzzsupport::remove(path);
    if (exists)
        fuzzsupport::spit(path, text);
    const ReferenceIni ref(exists ? text : std::string());
    Model model = modelOf(ref);

    std::vector<Write> writes;
    std::vector<std::pair<std::string, std::string>> probes;
    const std::string section = name(in, ref, false, {});
    for (int i = 0; i < count; ++i) {
        Write w;
        w.section = mode == 1 ? section : name(in, ref, false, {});
        w.key = name(in, ref, true, w.section);
        w.value = in.ConsumeRandomLengthString(64);
        // A nonempty value is doubled past 2100 bytes, beyond the 2047 a read gives, so the cut
        // applies. For example, 64 bytes become 128, then 2048, then 4096.
        if (in.ConsumeBool() && !w.value.empty())
            while (w.value.size() < 2100)
                w.value += w.value;
        probes.emplace_back(w.section, w.key);
        writes.push_back(std::move(w));
    }
    // The model is keyed by folded names, so a write differing only in letter case replaces the
    // old spelling and value.
    const auto apply = [&model](const Write& w) {
        model[{folded(w.section), folded(w.key)}] =
            Expected{w.section, w.key, ReferenceIni::asRead(w.value)};
    };
    // Only the part before the first zero byte is checked, because the value is expected to be
    // stored up to that byte.
    const auto storableWrite = [](const Write& w) {
        const auto zero = w.value.find('\0');
        return storable(w.section, w.key, w.value.substr(0, zero));
    };

    const std::string before = fuzzsupport::slurp(path);
    if (mode == 0) {
        for (const auto& w : writes) {
            // The file is taken before each write, so a refused write is compared with the file as
            // the earlier writes left it.
            const std::string was = fuzzsupport::slurp(path);
            try {
                platform::WritePrivateProfileString(w.section, w.key, w.value, path);
                FUZZ_CHECK(storableWrite(w));
                apply(w);
            } catch (const platform::RtlError&) {
                FUZZ_CHECK(!storableWrite(w));
                FUZZ_CHECK(fuzzsupport::slurp(path) == was);
            }
        }
    } else if (mode == 1 || mode == 2) {
        bool refused = false;
        try {
            if (mode == 1) {
                std::vector<std::pair<std::string, std::string>> entries;
                for (const auto& w : writes)
                    entries.emplace_back(w.key, w.value);
                // In mode 1 every write goes to the single section name chosen before the loop.
                platform::WritePrivateProfileKeys(section, entries, path);
            } else {
                platform::ProfileBatch batch(path);
                for (const auto& w : writes)
                    batch.write(w.section, w.key, w.value);
                batch.save();
            }
        } catch (const platform::RtlError&) {
            refused = true;
        }
        bool allStorable = true;
        for (const auto& w : writes)
            allStorable = allStorable && storableWrite(w);
        // A combined write is all or nothing: it is refused exactly when some write is not
        // storable, and then the file must be unchanged byte for byte.
        FUZZ_CHECK(refused != allStorable);
        if (refused)
            FUZZ_CHECK(fuzzsupport::slurp(path) == before);
        else
            for (const auto& w : writes)
                apply(w);
    } else {
        // This counts the file's sections whose names match ignoring letter case.
        int sameName = 0;
        for (const auto& s : ref.sections)
            sameName += ReferenceIni::same(s.name, section) ? 1 : 0;
        // A name that cannot stand in a header is refused, the file untouched.
        if (section.find('\0') != std::string::npos) {
            bool refused = false;
            try {
                platform::EraseProfileSection(section, path);
            } catch (const platform::RtlError&) {
                refused = true;
            }
            FUZZ_CHECK(refused);
            FUZZ_CHECK(fuzzsupport::slurp(path) == before);
            checkReads(model, probes, path);
            return 0;
        }
        platform::EraseProfileSection(section, path);
        // Every modelled key of the erased section goes, matched by folded name.
        for (auto it = model.begin(); it != model.end();)
            it = it->first.first == folded(section) ? model.erase(it) : std::next(it);
        // With two or more sections of the name, later ones may remain and be read, so the probes
        // are no longer held to the model.
        if (sameName <= 1)
            FUZZ_CHECK(!platform::ProfileHasSection(section, path));
        else
            probes.clear();
        // Erasing a name the file does not hold must leave it byte for byte.
        if (sameName == 0)
            FUZZ_CHECK(fuzzsupport::slurp(path) == before);
    }
    checkReads(model, probes, path);
    return 0;
}
