#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <string_view>

// A lecture opens only to whom its menu item is open: after sign-in, and
// once the test before it is passed. Its page stays closed to every other
// way in (a link of another page, an address, a script).
namespace app {

inline constexpr std::string_view kLectureAfterTestMessage =
    "Бұл дәріс алдыңғы тест тапсырылғаннан кейін ашылады. — Эта лекция откроется после сдачи "
    "предыдущего теста.";
inline constexpr std::string_view kLectureAfterSignInMessage =
    "Дәрістер авторизациядан кейін ашылады. — Лекции открываются после авторизации.";

// The component name of the lecture item (menu N0) whose page the address
// names, the pages lying under the current directory; nothing for any other
// address.
std::optional<std::string_view> lectureItemOf(const QUrl& address, const QString& currentDirectory);

} // namespace app
