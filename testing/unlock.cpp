/*
 * Maps tests to the menu items they unlock through UnlockTable: LectureOfTest takes the first item
 * of the previous test's row, and enable sets a matching row's items through MenuItems.
 */
#include "testing/unlock.h"

#include "platform/strtoint.h"

namespace quiz {

std::string_view LectureOfTest(int n) {
    if (n == 1)
        return "n1";
    if (n < 2 || n - 2 >= static_cast<int>(UnlockTable.size()))
        return {};
    return UnlockTable[static_cast<std::size_t>(n - 2)].items[0];
}

void enable(MenuItems& menu, std::string_view testName, bool value) {
    for (const auto& row : UnlockTable) {
        if (row.test != testName)
            continue;
        const int count = platform::StrToInt(row.count);
        // Column c maps to items[c - 2], so count "3" covers both items: "test1" sets "n2" and
        // "test2".
        for (int column = 2; column <= count && column - 2 < static_cast<int>(row.items.size());
             ++column)
            menu.setItemEnabled(row.items[static_cast<std::size_t>(column - 2)], value);
        return;
    }
}

} // namespace quiz
