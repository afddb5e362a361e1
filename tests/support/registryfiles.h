#pragma once

#include "accounts/sessionstate.h"
#include "platform/storedtext.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder for the registry's two files, with a copy's state and list.
class RegistryFiles : public ::testing::Test {
protected:
    TempDir dir;
    accounts::SessionState state;
    std::vector<platform::StoredText> list;

    std::string usersFile() { return slurp(dir.path() / "users.ini"); }
    std::string usersList() { return slurp(dir.path() / "users"); }
};

} // namespace testsupport
