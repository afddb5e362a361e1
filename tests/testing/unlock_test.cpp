/*
 * Checks the unlock table: which lecture each test number belongs to, and what passing or failing
 * a test switches in the menu. A fake menu records each setItemEnabled call as the item's name
 * followed by + or -, so each case compares the calls in order.
 */
#include "support/stored.h"
#include "testing/unlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FakeMenu : quiz::MenuItems {
    std::vector<std::string> calls;
    void setItemEnabled(std::string_view name, bool enabled) override {
        calls.push_back(std::string(name) + (enabled ? "+" : "-"));
    }
};

TEST(Unlock, EachTestBelongsToTheLectureOpenedWithIt) {
    // Tests 1 to 7 have lectures; 0 and 8 fall outside the table and give an empty name.
    const std::vector<std::string> lectures{"", "n1", "n2", "n3", "n33", "n34", "n39", "n312", ""};
    for (int n = 0; n <= 8; ++n)
        EXPECT_EQ(quiz::LectureOfTest(n), lectures[static_cast<std::size_t>(n)]) << n;
}

// Test N opens the lecture of test N + 1 and test N + 1 itself, so "test3" sets n33 and test4.
// test7 and names not spelled exactly as testN with N up to 6 change nothing.
TEST(Unlock, EachRowSetsItsLectureAndTest) {
    const struct {
        const char* test;
        bool value;
        std::vector<std::string> calls;
    } cases[] = {
        {"test1", true, {"n2+", "test2+"}},
        {"test2", false, {"n3-", "test3-"}},
        {"test3", true, {"n33+", "test4+"}},
        {"test4", true, {"n34+", "test5+"}},
        {"test5", true, {"n39+", "test6+"}},
        {"test6", false, {"n312-", "test7-"}},
        {"test7", true, {}},
        {"test12", true, {}},
        {"Test1", true, {}},
        {"", true, {}},
    };
    for (const auto& c : cases) {
        FakeMenu menu;
        quiz::enable(menu, c.test, c.value);
        EXPECT_EQ(menu.calls, c.calls) << c.test;
    }
}

} // namespace
