// The INI readers against a plain reading of the same rules: the read of one
// value, the one-section read, the whole-file snapshot, the section test and
// the scan of a few keys of every section.
// A padding in front of the text moves it across the readers' 64 KiB pieces.
#include "fuzzsupport.h"
#include "platform/profile.h"
#include "referenceini.h"

#include <cctype>

namespace {

std::string otherCase(std::string name) {
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u))
            c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    }
    return name;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::workDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto layout = in.ConsumeIntegral<std::uint8_t>();
    int queries = in.ConsumeIntegralInRange(1, 4);
    std::string text = in.ConsumeRemainingBytesAsString();
    // A padded file is read slowly: few of them, with few queries.
    const bool padded = (layout & 0xE0) == 0xE0;
    if (padded) {
        queries = std::min(queries, 2);
        // Filler lines before the first section, ending just short of a piece.
        const std::size_t fill = (1u << 16) - (layout & 0x1F);
        std::string filler;
        while (filler.size() + 2 < fill)
            filler.append(std::min<std::size_t>(200, fill - 2 - filler.size()), 'x').append("\r\n");
        filler.resize(fill, '\n');
        text = filler + text;
    }
    const std::string path = fuzzsupport::file("read.ini");
    fuzzsupport::spit(path, text);
    const fuzzsupport::ReferenceIni ref(text);
    const platform::ProfileSnapshot snapshot(path);
    FUZZ_CHECK(snapshot.exists());

    // Names from the file (as written and in the other letter case) and a few
    // that it does not hold.
    std::vector<std::pair<std::string, std::string>> names = {{"", ""}, {"s", "k"}, {"1", "q"}};
    for (const auto& s : ref.sections) {
        names.emplace_back(s.name, "k");
        for (const auto& e : s.entries) {
            names.emplace_back(s.name, e.first);
            names.emplace_back(otherCase(s.name), otherCase(e.first));
        }
    }
    for (int i = 0; i < queries; ++i) {
        const auto& [section, key] =
            names[static_cast<std::size_t>(layout * 31 + i * 7919) % names.size()];
        const std::string missing = "\x01missing";
        const std::string expected = ref.get(section, key, missing);
        FUZZ_CHECK(platform::GetPrivateProfileString(section, key, missing, path) == expected);
        const platform::ProfileSection one(section, path);
        FUZZ_CHECK(one.exists() == (ref.find(section) != nullptr));
        FUZZ_CHECK(platform::ProfileHasSection(section, path) == one.exists());
        FUZZ_CHECK(one.has(key) == ref.raw(section, key).has_value());
        FUZZ_CHECK(one.get(key, missing) == expected);
        FUZZ_CHECK(snapshot.has(section, key) == one.has(key));
        FUZZ_CHECK(snapshot.get(section, key) == (one.has(key) ? expected : std::string()));
    }
    // Entries that the reference sees, read back one by one.
    int reads = 0;
    for (const auto& s : ref.sections) {
        for (const auto& e : s.entries) {
            if (++reads > (padded ? 4 : 16))
                break;
            FUZZ_CHECK(platform::GetPrivateProfileString(s.name, e.first, "", path) ==
                       ref.get(s.name, e.first, ""));
        }
    }
    // The scan visits the first section of each name, in file order, with the
    // values that the reads give.
    std::vector<std::string_view> keys;
    for (std::size_t i = 0; i < names.size() && keys.size() < 5; i += 1 + layout % 3)
        keys.push_back(names[i].second);
    std::vector<const fuzzsupport::ReferenceIni::Section*> firsts;
    for (const auto& s : ref.sections) {
        if (ref.find(s.name) == &s)
            firsts.push_back(&s);
    }
    std::size_t visited = 0;
    const platform::ProfileScan scan(
        text, keys,
        [&](std::size_t index, std::string_view name, const platform::ProfileScan::Values& values) {
            FUZZ_CHECK(index == visited && index < firsts.size());
            FUZZ_CHECK(name == firsts[index]->name);
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const auto raw = ref.raw(name, keys[k]);
                FUZZ_CHECK(values[k].has_value() == raw.has_value());
                FUZZ_CHECK(!raw || std::string(*values[k]) == ref.asRead(*raw));
            }
            ++visited;
        });
    FUZZ_CHECK(visited == firsts.size() && scan.size() == visited);
    for (const auto& [section, key] : names)
        FUZZ_CHECK((scan.find(section) == platform::ProfileScan::npos) ==
                   (ref.find(section) == nullptr));
    FUZZ_CHECK(platform::GetPrivateProfileString("s", "k", "dflt", fuzzsupport::file("none.ini")) ==
               "dflt");
    return 0;
}
