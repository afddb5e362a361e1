// The users list and registration: the list's lines against a plain split;
// a list saved and loaded again is the same list; a registration is refused
// with both files untouched, or the name and password typed are exactly
// those that sign in (and no prefix of the password does).
#include "accounts/inputcheck.h"
#include "accounts/users.h"
#include "fuzzsupport.h"
#include "platform/files.h"
#include "platform/rtlerror.h"
#include "testing/unlock.h"

namespace {

struct NoMenu : quiz::MenuItems {
    void setItemEnabled(std::string_view, bool) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::workDir();
    return 0;
}

namespace {

std::vector<std::string> bytesOf(const std::vector<platform::StoredText>& names) {
    std::vector<std::string> out;
    for (const auto& n : names)
        out.push_back(n.bytes());
    return out;
}

platform::StoredView stored(const std::string& bytes) {
    return platform::StoredView::fromBytes(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string name = in.ConsumeRandomLengthString(64);
    std::string password = in.ConsumeRandomLengthString(64);
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        while (!password.empty() && password.size() < 2100)
            password += password;
    const std::string listText = in.ConsumeRemainingBytesAsString();

    const std::string list = fuzzsupport::file("users");
    const std::string ini = fuzzsupport::file("users.ini");
    fuzzsupport::spit(list, listText);
    fuzzsupport::remove(ini);
    std::vector<platform::StoredText> names = accounts::LoadUsersList();
    FUZZ_CHECK(bytesOf(names) == fuzzsupport::lines(listText));
    FUZZ_CHECK(platform::splitLines(listText) == bytesOf(names));
    accounts::SaveUsersList(names);
    FUZZ_CHECK(accounts::LoadUsersList() == names);

    // One user stands already, so that a name may be taken; the list starts
    // empty, since registration merges into the list the file holds.
    fuzzsupport::remove(list);
    accounts::SessionState state;
    std::vector<platform::StoredText> one;
    FUZZ_CHECK(accounts::RegisterUser(state, one, *accounts::UserName::parse(stored("anna")),
                                      *accounts::Password::parse(stored("pw"))) ==
               accounts::RegisterResult::Registered);
    const std::string listBefore = fuzzsupport::slurp(list);
    const std::string iniBefore = fuzzsupport::slurp(ini);
    const auto checkedName = accounts::UserName::parse(stored(name));
    const auto checkedPassword = accounts::Password::parse(stored(password));
    if (!checkedName || !checkedPassword) {
        FUZZ_CHECK(!checkedName.refusal().empty() || !checkedPassword.refusal().empty());
        return 0;
    }
    // What passes the checks can stand in both files and in a results log line.
    FUZZ_CHECK(name.find_first_of(std::string_view("[]|\r\n\0", 6)) == std::string::npos);
    const auto result = accounts::RegisterUser(state, one, *checkedName, *checkedPassword);
    NoMenu menu;
    if (result != accounts::RegisterResult::Registered) {
        FUZZ_CHECK(fuzzsupport::slurp(list) == listBefore);
        FUZZ_CHECK(fuzzsupport::slurp(ini) == iniBefore);
        FUZZ_CHECK(one.size() == 1);
        return 0;
    }
    FUZZ_CHECK(bytesOf(accounts::LoadUsersList()) == (std::vector<std::string>{"anna", name}));
    accounts::SessionState signIn;
    FUZZ_CHECK(accounts::SignIn(signIn, stored(name), stored(password), quiz::LockRowsOf(menu)) ==
               accounts::SignInResult::Student);
    FUZZ_CHECK(signIn.UserMarks[1] == 1 && signIn.UserMarks[2] == 0);
    if (!password.empty())
        FUZZ_CHECK(accounts::SignIn(
                       signIn, stored(name), stored(password.substr(0, password.size() - 1)),
                       quiz::LockRowsOf(menu)) == accounts::SignInResult::WrongNameOrPassword);
    FUZZ_CHECK(
        accounts::SignIn(signIn, stored(name), stored(password + "x"), quiz::LockRowsOf(menu)) ==
        accounts::SignInResult::WrongNameOrPassword);
    FUZZ_CHECK(accounts::SignIn(signIn, stored("anna"), stored("pw"), quiz::LockRowsOf(menu)) ==
               accounts::SignInResult::Student);
    return 0;
}
