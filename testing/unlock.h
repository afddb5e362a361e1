#pragma once

#include "accounts/sessionstate.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace quiz {

// "test" + n: the name of test n, of its menu item and of its mark's key in
// the users file.
inline std::string TestName(int n) {
    return accounts::MarkKey(n);
}

// One row a test that unlocks something: the count as text, then the items
// (columns 2 to the count) that the test unlocks.
struct UnlockRow {
    std::string_view test;
    std::string_view count;
    std::array<std::string_view, 2> items;
};

inline constexpr std::array<UnlockRow, 6> UnlockTable = {{
    {"test1", "3", {"n2", "test2"}},
    {"test2", "3", {"n3", "test3"}},
    {"test3", "3", {"n33", "test4"}},
    {"test4", "3", {"n34", "test5"}},
    {"test5", "3", {"n39", "test6"}},
    {"test6", "3", {"n312", "test7"}},
}};

// The lecture item that test n belongs to: lecture 1 ("n1") for test 1, and
// for a later test the lecture that the row of the test before unlocks with
// it. Empty for a test without a lecture.
std::string_view LectureOfTest(int n);

// The menu items of the main window, found by component name without regard
// to letter case.
class MenuItems {
public:
    virtual ~MenuItems() = default;
    virtual void setItemEnabled(std::string_view componentName, bool enabled) = 0;
};

// Sets the items of the named test's row (matched exactly, letter case
// included) to the value; a test without a row changes nothing.
void enable(MenuItems& menu, std::string_view testName, bool value);

// What a student's sign-in disables after a mark below 3: the row of test n,
// as enable(test n, false).
inline std::function<void(int)> LockRowsOf(MenuItems& menu) {
    return [&menu](int n) { enable(menu, TestName(n), false); };
}

} // namespace quiz
