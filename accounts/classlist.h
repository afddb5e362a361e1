#pragma once

#include "accounts/users.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A class list from the dean's office: a table of names, groups and
// passwords, read from a spreadsheet's file, shown to the teacher row by row
// with what the import will do, then registered in one step. Cells are UTF-8.
namespace accounts {

using ClassTable = std::vector<std::vector<std::string>>;

// A CSV file as spreadsheets save it: UTF-8 with or without a byte-order
// mark, UTF-16 with one ("Unicode text"), else Windows-1251 (the Kazakh
// letters at the bytes of the Kazakh code page); ";", "," or a tab between
// fields, whichever splits the first lines most, or the one that a first
// line "sep=;" names; fields in quotes may hold
// the separator, line breaks and doubled quotes. Line ends CRLF, LF or CR.
ClassTable ReadCsvTable(std::string_view bytes);

// Where the name, the group and the password stand. A name kept in parts
// has the surname in name, followed by the given name and the patronymic.
struct ClassColumns {
    std::optional<std::size_t> name, givenName, patronymic, group, password;
    // The row that names the columns; the rows after it are the students.
    // None when no row does: every row is a student.
    std::optional<std::size_t> headerRow;
};

// The columns as their header names them, in Kazakh, Russian or English
// ("Аты-жөні", "ФИО", "Name", "Топ", "Группа", "Group", "Құпия сөз",
// "Пароль", "Password"...; a name in parts: "Тегі", "Фамилия", "Surname",
// then "Аты", "Имя", "First name" and "Әкесінің аты", "Отчество"), looked for
// in the first rows (a title may stand above the header). Without a header, the first column that
// holds text other than numbers is the name.
ClassColumns DetectClassColumns(const ClassTable& table);

// Passwords easy to read aloud and to type from paper: lower-case Latin
// letters and digits without 0, o, 1, l, i.
inline constexpr std::string_view kPasswordAlphabet = "abcdefghjkmnpqrstuvwxyz23456789";
inline constexpr std::size_t kGeneratedPasswordLength = 8;
// A whole number from 0 to n - 1: the caller's random source, replaceable in tests.
using RandomBelow = std::function<int(int)>;
std::string GeneratePassword(const RandomBelow& below);

enum class ClassRowOutcome { New, Registered, Refused };

inline constexpr std::string_view kDuplicateRowMessage = "Имя повторяется в списке (строка %1)";
inline constexpr std::string_view kNoNameColumnMessage = "Не выбран столбец с именами";

struct ClassRow {
    std::size_t line = 0;              // of the table, from 1
    std::string name, group, password; // as the cells hold them, blanks trimmed
    bool passwordGenerated = false;
    ClassRowOutcome outcome = ClassRowOutcome::Refused;
    std::string reason;                // why refused
    std::optional<NewStudent> student; // for a new one
};

// Every row after the header with a name or a group or a password in it, and
// what the import will do with it. A name goes through the registration's
// checks (a character the stored code page lacks, then UserName and
// Password); a name met above in the list (letter case ignored) is refused;
// one that the users file has is registered already and kept untouched. A
// row without a password gets a generated one.
std::vector<ClassRow> PreviewClassList(const ClassTable& table, const ClassColumns& columns,
                                       const RandomBelow& below);

// The new students of a preview.
std::vector<NewStudent> NewStudents(const std::vector<ClassRow>& rows);

} // namespace accounts
