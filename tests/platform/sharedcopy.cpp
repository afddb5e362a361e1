// A copy of the program's registrations and mark saves in a shared folder,
// built natively and for Windows, so that copies of both kinds can be run on
// one folder at once (tests/platform/mixed-copies.sh).
//
//   sharedcopy run FOLDER PREFIX COUNT   registers PREFIX0 ... and saves a mark
//                                        of test 2 for each; waits for the
//                                        file "go" in FOLDER before the first
//   sharedcopy check FOLDER PREFIX COUNT [PREFIX COUNT ...]
//                                        counts the registrations and marks
//                                        that are not in the files
//
// A registration refused with an error is reported and left out of the check:
// only what was written and then lost counts as lost.
#include "accounts/users.h"
#include "platform/rtlerror.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

platform::StoredText nameOf(const std::string& prefix, int i) {
    return platform::StoredText::fromBytes(prefix + std::to_string(i));
}

std::uint8_t markOf(int i) {
    return static_cast<std::uint8_t>(1 + i % 5);
}

int run(const std::string& prefix, int count) {
    std::FILE* ready = std::fopen(("ready-" + prefix).c_str(), "wb");
    if (ready)
        std::fclose(ready);
    while (!std::filesystem::exists("go"))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::FILE* refusals = std::fopen(("refused-" + prefix).c_str(), "wb");
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        try {
            accounts::SessionState state;
            std::vector<platform::StoredText> list;
            const auto name = accounts::UserName::parse(nameOf(prefix, i));
            const auto password = accounts::Password::parse(nameOf("pw", i));
            if (!name || !password)
                return 2;
            accounts::RegisterUser(state, list, *name, *password);
            // False when the section is gone: a lost registration, which the
            // check finds.
            accounts::WriteUserMarks(name->view(), state.Registration, {{2, markOf(i)}});
        } catch (const platform::RtlError& e) {
            std::printf("%s%d: %s\n", prefix.c_str(), i, e.what());
            if (refusals)
                std::fprintf(refusals, "%d\n", i);
            ++refused;
        }
    }
    if (refusals)
        std::fclose(refusals);
    std::printf("%s: %d of %d refused\n", prefix.c_str(), refused, count);
    return 0;
}

int check(int argc, char** argv) {
    const std::vector<platform::StoredText> list = accounts::LoadUsersList();
    int expected = 0;
    int lost = 0;
    for (int a = 3; a + 1 < argc; a += 2) {
        const std::string prefix = argv[a];
        const int count = std::atoi(argv[a + 1]);
        std::vector<bool> refused(static_cast<std::size_t>(count));
        if (std::FILE* f = std::fopen(("refused-" + prefix).c_str(), "rb")) {
            for (int i; std::fscanf(f, "%d", &i) == 1;) {
                if (i >= 0 && i < count)
                    refused[static_cast<std::size_t>(i)] = true;
            }
            std::fclose(f);
        }
        for (int i = 0; i < count; ++i) {
            if (refused[static_cast<std::size_t>(i)])
                continue;
            const platform::StoredText name = nameOf(prefix, i);
            bool listed = false;
            for (const auto& n : list)
                listed = listed || n == name;
            std::array<std::uint8_t, 13> marks{};
            const bool registered = accounts::IsRegistered(name);
            if (registered)
                accounts::ReadStoredMarks(name, marks, 2);
            lost += !listed;
            lost += !registered;
            lost += marks[2] != markOf(i);
            expected += 3;
        }
    }
    std::printf("lost %d of %d writes\n", lost, expected);
    return lost == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5)
        return 2;
    const std::string mode = argv[1];
    std::error_code ec;
    std::filesystem::current_path(argv[2], ec);
    if (ec)
        return 2;
    try {
        if (mode == "run" && argc == 5)
            return run(argv[3], std::atoi(argv[4]));
        if (mode == "check")
            return check(argc, argv);
    } catch (const platform::RtlError& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    return 2;
}
