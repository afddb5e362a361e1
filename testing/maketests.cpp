// Build step: turns the course's test sources into its test files with the
// same code as the builder window.
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/rtlerror.h"
#include "testing/builder.h"

#include <cstdio>
#include <filesystem>

// Exits with 2 for a wrong call and 1 at the first source that fails, leaving the later sources
// unbuilt.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: maketests OUTPUT-FOLDER SOURCE...\n");
        return 2;
    }
    try {
        const auto out = std::filesystem::absolute(argv[1]);
        std::filesystem::create_directories(out);
        for (int i = 2; i < argc; ++i) {
            const auto source = std::filesystem::absolute(argv[i]);
            const std::string name = platform::utf8Path(source.stem());
            // The test's name is the source file's stem, and its earlier output file is deleted
            // before the build.
            std::filesystem::remove(out / (name + ".ini"));
            // The build runs with the output folder as the current folder, which relative file
            // names resolve against.
            std::filesystem::current_path(out);
            const auto checked = quiz::NewTestName::parse(platform::codec::encode(name));
            if (!checked) {
                std::fprintf(stderr, "%s: %s\n", argv[i], std::string(checked.refusal()).c_str());
                return 1;
            }
            quiz::BuilderScratch scratch;
            const auto result = quiz::BuildTestFile(platform::utf8Path(source), *checked, scratch);
            // The lock file beside the output is removed whether or not the build succeeded,
            // before its result is checked.
            std::filesystem::remove(out / ("." + name + ".ini.lock"));
            if (result.refusal) {
                std::fprintf(stderr, "%s: %s\n", argv[i], result.refusal->c_str());
                return 1;
            }
            if (result.fault) {
                std::fprintf(stderr, "%s:%d: %s\n", argv[i], result.fault->line,
                             result.fault->message.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "maketests: %s\n", e.what());
        return 1;
    }
    return 0;
}
