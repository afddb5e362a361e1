// Sign-in and registration on a users file of 10,000 and 100,000 users,
// against one raw read (sign-in) and one raw read plus durable write (registration);
// the preview and the import of a class list on a file of 10,000.
#include "accounts/classlist.h"
#include "accounts/users.h"
#include "benchsupport.h"
#include "testing/unlock.h"

using namespace benchsupport;

namespace {
// Its setItemEnabled does nothing, so SignIn can be given a LockRowsOf without a real menu behind
// it.
struct NoMenu : quiz::MenuItems {
    void setItemEnabled(std::string_view, bool) override {}
};
} // namespace

static void SignInLastStudent(benchmark::State& state) {
    const std::string path = usersFolder(state.range(0));
    // This is the last user that usersFolder writes, at the end of the file: for 10000 users,
    // student9999 with password pw9999.
    const platform::StoredText last =
        platform::asciiStored("student" + std::to_string(state.range(0) - 1));
    // The baseline is one raw read of the same users file the sign-in looks up.
    const CallTime base = rawReadTime({path});
    NoMenu menu;
    runAgainst(state, base, "x_raw_read", [&] {
        accounts::SessionState s;
        // Anything other than a student sign-in marks the run as failed rather than timing a wrong
        // path.
        if (accounts::SignIn(s, last,
                             platform::asciiStored("pw" + std::to_string(state.range(0) - 1)),
                             quiz::LockRowsOf(menu)) != accounts::SignInResult::Student)
            state.SkipWithError("sign-in failed");
    });
}
BENCHMARK(SignInLastStudent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void RegisterNewStudent(benchmark::State& state) {
    const std::string path = usersFolder(state.range(0));
    const CallTime base = rawReadWriteTime(path);
    // The list is loaded once, outside the timing, and shared by every call; before keeps its
    // length for the restore below.
    std::vector<platform::StoredText> list = accounts::LoadUsersList();
    const std::size_t before = list.size();
    const auto password = accounts::Password::parse(platform::asciiStored("pw"));
    int i = 0;
    runAgainst(state, base, "x_read_plus_write", [&] {
        accounts::SessionState s;
        // i makes every name new (newcomer0, newcomer1, ...), so no call registers a name already
        // taken.
        const auto name =
            accounts::UserName::parse(platform::asciiStored("newcomer" + std::to_string(i++)));
        accounts::RegisterUser(s, list, *name, *password);
    });
    // Leave the shared file as it was made.
    for (int k = 0; k < i; ++k)
        accounts::EraseUserSection(platform::asciiStored("newcomer" + std::to_string(k)),
                                   accounts::kUsersFile);
    // Dropping the entries past the original length and saving restores the users list, just as
    // the erase loop above removes the added sections.
    list.resize(before);
    accounts::SaveUsersList(list);
}
BENCHMARK(RegisterNewStudent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A class list of that many students, all new.
static accounts::ClassTable classOf(long students, const std::string& prefix) {
    // The first row is the header, so the table has students + 1 rows (31 for 30), and a full
    // preview returns table.size() − 1 rows.
    accounts::ClassTable table = {{"ФИО", "Группа"}};
    for (long i = 0; i < students; ++i)
        table.push_back({prefix + std::to_string(i), "ИС-21"});
    return table;
}

static void PreviewClass(benchmark::State& state) {
    const std::string path = usersFolder(10000);
    const CallTime base = rawReadTime({path});
    const accounts::ClassTable table = classOf(state.range(0), "Студент ");
    const accounts::ClassColumns columns = accounts::DetectClassColumns(table);
    int n = 0;
    runAgainst(state, base, "x_raw_read", [&] {
        // The chooser yields n++ % below, a value in [0, below) that varies from call to call.
        const auto rows =
            accounts::PreviewClassList(table, columns, [&](int below) { return n++ % below; });
        if (rows.size() != table.size() - 1)
            state.SkipWithError("rows lost");
    });
}
BENCHMARK(PreviewClass)->Arg(30)->Arg(3000)->Unit(benchmark::kMillisecond);

static void ImportClass(benchmark::State& state) {
    const std::string path = usersFolder(10000);
    const CallTime base = rawReadWriteTime(path);
    std::vector<platform::StoredText> list = accounts::LoadUsersList();
    const std::size_t before = list.size();
    int round = 0;
    std::vector<platform::StoredText> added;
    runAgainst(state, base, "x_read_plus_write", [&] {
        // A prefix that is new each round (Группа0, Группа1, ...) means no round meets a name that
        // an earlier round registered.
        const accounts::ClassTable table =
            classOf(state.range(0), "Группа" + std::to_string(round++) + " ");
        const auto rows = accounts::PreviewClassList(table, accounts::DetectClassColumns(table),
                                                     [](int) { return 0; });
        const auto registered = accounts::RegisterStudents(list, accounts::NewStudents(rows));
        // Every registered name is kept so it can be erased after the timing.
        added.insert(added.end(), registered.begin(), registered.end());
    });
    // Leave the shared file as it was made.
    for (const auto& name : added)
        accounts::EraseUserSection(name, accounts::kUsersFile);
    list.resize(before);
    accounts::SaveUsersList(list);
}
BENCHMARK(ImportClass)->Arg(30)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
