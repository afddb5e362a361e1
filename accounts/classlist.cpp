/*
 * Turns a spreadsheet's CSV export into the rows of a class import. ReadCsvTable decodes the bytes
 * to UTF-8 through csvText and splits them into cells. DetectClassColumns finds the name, group
 * and password columns, from a header or failing that from the cells. PreviewClassList runs each
 * row through the same stored-text checks as a registration and records whether it is new, already
 * registered or refused; NewStudents then collects the rows to register. Header matching compares
 * headerKey forms, so punctuation, blanks and letter case do not matter.
 */
#include "accounts/classlist.h"

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>

namespace accounts {

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool wellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        char32_t cp = b;
        if (b >= 0xF0 && b <= 0xF4)
            length = 4, cp = b & 0x07u;
        else if (b >= 0xE0)
            length = 3, cp = b & 0x0Fu;
        else if (b >= 0xC2 && b < 0xE0)
            length = 2, cp = b & 0x1Fu;
        else if (b >= 0x80)
            return false;
        // A character cut off by the end of the text means the text is not UTF-8.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0u) != 0x80u)
                return false;
            cp = cp << 6 | (c & 0x3Fu);
        }
        // The range checks run on the assembled value. For example, E0 80 80 builds 0, which is
        // below 0x800, so an overlong three-byte form is refused. Two-byte overlongs never get
        // here, because C0 and C1 fall to the lead-byte refusal.
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

// UTF-16 after its byte-order mark; an unpaired surrogate becomes U+FFFD.
std::string fromUtf16(std::string_view bytes, bool littleEndian) {
    std::string out;
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return littleEndian ? (static_cast<char32_t>(b) << 8 | a)
                            : (static_cast<char32_t>(a) << 8 | b);
    };
    // Units are read in pairs of bytes; an odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t cp = unit(i);
        // A high surrogate is joined with a following low one. For example, D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        out += platform::codec::utf8Of(cp);
    }
    return out;
}

// The file's text as UTF-8.
std::string csvText(std::string_view bytes) {
    // A byte-order mark decides first; only without one does the text's own shape choose between
    // UTF-8 and the stored code page's decode.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return fromUtf16(bytes.substr(2), true);
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return fromUtf16(bytes.substr(2), false);
    // Cyrillic in Windows-1251 is almost never well-formed UTF-8.
    if (wellFormedUtf8(bytes))
        return std::string(bytes);
    return platform::codec::decode(platform::StoredView::fromBytes(bytes));
}

// How often each separator stands outside quotes in the first lines.
char detectSeparator(std::string_view text) {
    constexpr std::array<char, 3> candidates = {';', ',', '\t'};
    std::array<int, 3> counts{};
    bool quoted = false;
    int lines = 0;
    // Quotes toggle a state in which separators and line ends are not counted, so a quoted
    // "Иванов, Пётр" adds no comma; counting stops after 20 line ends.
    for (std::size_t i = 0; i < text.size() && lines < 20; ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\n')
            ++lines;
        else if (!quoted) {
            for (std::size_t k = 0; k < candidates.size(); ++k)
                counts[k] += c == candidates[k] ? 1 : 0;
        }
    }
    // A tie goes to ";", the list separator of the Russian and Kazakh settings.
    const auto best = std::max_element(counts.begin(), counts.end());
    // With no candidate anywhere, every count is 0 and the first, ";", is returned.
    return candidates[static_cast<std::size_t>(best - counts.begin())];
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string trimmed(std::string_view text) {
    // A no-break space (U+00A0), which spreadsheets keep in pasted names, is a blank too.
    for (;;) {
        // Each pass strips one blank or one no-break space from either end, front first, until
        // neither end has one.
        if (!text.empty() && isBlank(text.front()))
            text.remove_prefix(1);
        else if (text.substr(0, 2) == "\xC2\xA0")
            text.remove_prefix(2);
        else if (!text.empty() && isBlank(text.back()))
            text.remove_suffix(1);
        else if (text.size() >= 2 && text.substr(text.size() - 2) == "\xC2\xA0")
            text.remove_suffix(2);
        else
            return std::string(text);
    }
}

// A header's letters and digits alone, in lower case: "Аты-жөні" and
// "аты жөні" are one, "Ф.И.О." and "фио" too.
std::string headerKey(std::string_view cell) {
    std::string letters;
    for (const char c : cell) {
        const auto b = static_cast<unsigned char>(c);
        // Every byte of a multibyte UTF-8 character is kept, so Cyrillic and Kazakh letters
        // survive while ASCII punctuation and blanks are dropped.
        if (b >= 0x80 || std::isalnum(b))
            letters += c;
    }
    // The letters are put into the stored code page and folded there. A letter that the code page
    // lacks makes the key empty, and headerRole matches no empty key.
    try {
        const platform::StoredText stored = platform::codec::encode(letters);
        std::string key = platform::codec::folded(stored.bytes());
        return key;
    } catch (const platform::RtlError&) {
        return {};
    }
}

enum class Role { None, Name, Surname, GivenName, Patronymic, Group, Password };

Role headerRole(std::string_view cell) {
    // The table's words go through headerKey once, on first use, so they compare with cells in
    // exactly the same form.
    static const auto keys = [] {
        const struct {
            Role role;
            std::vector<const char*> words;
        } table[] = {
            {Role::Name,
             {"атыжөні", "толықатыжөні", "студенттіңатыжөні", "білімалушы", "студент", "фио",
              "фамилияимя", "фамилияиимя", "фамилияимяотчество", "фиостудента", "обучающийся",
              "пользователь", "қолданушы", "name", "fullname", "studentname", "student", "user",
              "username"}},
            // A name in parts, as dean's lists often keep it.
            {Role::Surname, {"тегі", "фамилия", "surname", "lastname", "familyname"}},
            {Role::GivenName, {"аты", "имя", "firstname", "givenname"}},
            {Role::Patronymic,
             {"әкесініңаты", "отчество", "patronymic", "middlename", "secondname"}},
            {Role::Group,
             {"топ", "тобы", "топнөмірі", "группа", "групп", "номергруппы", "group", "class",
              "groupname"}},
            {Role::Password, {"құпиясөз", "пароль", "password", "pass"}},
        };
        std::vector<std::pair<std::string, Role>> out;
        for (const auto& row : table) {
            for (const char* word : row.words)
                out.emplace_back(headerKey(word), row.role);
        }
        return out;
    }();
    const std::string key = headerKey(cell);
    for (const auto& [word, role] : keys) {
        if (!key.empty() && key == word)
            return role;
    }
    return Role::None;
}

bool looksLikeNumber(std::string_view cell) {
    return !cell.empty() && std::all_of(cell.begin(), cell.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == ',';
    });
}

std::string cellOf(const std::vector<std::string>& row, const std::optional<std::size_t>& column) {
    if (!column || *column >= row.size())
        return {};
    return trimmed(row[*column]);
}

std::string replaced(std::string_view pattern, const std::string& value) {
    std::string text(pattern);
    const auto at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

} // namespace

ClassTable ReadCsvTable(std::string_view bytes) {
    std::string text = csvText(bytes);
    // A first line "sep=;" names the separator for spreadsheets and is no row.
    char separator = 0;
    // Only "sep=" with exactly one character and then a line end or the text's end counts;
    // "sep=;x" stays an ordinary row.
    if (text.size() >= 5 && text.compare(0, 4, "sep=") == 0 &&
        (text.size() == 5 || text[5] == '\r' || text[5] == '\n')) {
        separator = text[4];
        std::size_t next = 5;
        if (next < text.size() && text[next] == '\r')
            ++next;
        if (next < text.size() && text[next] == '\n')
            ++next;
        text.erase(0, next);
    }
    if (separator == 0)
        separator = detectSeparator(text);
    ClassTable table;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    bool rowStarted = false;
    const auto endField = [&] {
        row.push_back(std::move(field));
        field.clear();
    };
    const auto endRow = [&] {
        endField();
        table.push_back(std::move(row));
        row.clear();
        rowStarted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote is one literal quote and a single one closes the
            // quotes; separators and line ends are kept in the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        rowStarted = true;
        // A quote outside quotes opens them even mid-field: a"b;c"d gives the one field ab;cd.
        if (c == '"')
            quoted = true;
        else if (c == separator)
            endField();
        else if (c == '\r' || c == '\n') {
            // CRLF ends one row, not two. A lone CR or LF ends a row as well, so an empty line
            // becomes a row holding one empty cell.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            endRow();
        } else
            field += c;
    }
    // A last line without a line end is still a row, while a text ending with one adds no empty
    // row: "a;b\n" and "a;b" both give the one row [a, b].
    if (rowStarted || !field.empty() || !row.empty())
        endRow();
    return table;
}

ClassColumns DetectClassColumns(const ClassTable& table) {
    ClassColumns columns;
    const std::size_t searched = std::min<std::size_t>(table.size(), 10);
    for (std::size_t r = 0; r < searched; ++r) {
        // Indexed by Role, whose None slot gathers every unmatched cell; within a row, the
        // leftmost cell of each role wins.
        std::optional<std::size_t> found[7];
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            auto& column = found[static_cast<std::size_t>(headerRole(table[r][c]))];
            if (!column)
                column = c;
        }
        const auto at = [&](Role role) { return found[static_cast<std::size_t>(role)]; };
        // A whole-name column outranks a surname, and a given-name column alone serves as the
        // name. A row with none of them is not the header, and the search moves on through the
        // first ten rows.
        if (at(Role::Name)) {
            columns.name = at(Role::Name);
        } else if (at(Role::Surname)) {
            columns.name = at(Role::Surname);
            columns.givenName = at(Role::GivenName);
            columns.patronymic = at(Role::Patronymic);
        } else {
            columns.name = at(Role::GivenName);
        }
        if (columns.name) {
            columns.group = at(Role::Group);
            columns.password = at(Role::Password);
            columns.headerRow = r;
            return columns;
        }
    }
    // No header: the first column with text that is not a number (a row's
    // number, a year) holds the names.
    std::size_t width = 0;
    for (const auto& row : table)
        width = std::max(width, row.size());
    // Columns are tried left to right, each down the whole table, so a numbering column is passed
    // over; headerRow stays empty.
    for (std::size_t c = 0; c < width && !columns.name; ++c) {
        for (const auto& row : table) {
            const std::string cell = cellOf(row, c);
            if (!cell.empty() && !looksLikeNumber(cell)) {
                columns.name = c;
                break;
            }
        }
    }
    return columns;
}

std::string GeneratePassword(const RandomBelow& below) {
    std::string password;
    // The alphabet has 31 characters, so each of the 8 picks asks below for an index from 0 to 30.
    for (std::size_t i = 0; i < kGeneratedPasswordLength; ++i)
        password += kPasswordAlphabet[static_cast<std::size_t>(
            below(static_cast<int>(kPasswordAlphabet.size())))];
    return password;
}

std::vector<ClassRow> PreviewClassList(const ClassTable& table, const ClassColumns& columns,
                                       const RandomBelow& below) {
    // The users file read once; its sections are looked up by name, letter
    // case ignored, as a registration finds them.
    const platform::WholeFile usersFile(platform::profilePath(kUsersFile));
    const platform::ProfileScan sections(
        usersFile.text(), {},
        [](std::size_t, std::string_view, const platform::ProfileScan::Values&) {});
    std::vector<ClassRow> rows;
    std::unordered_map<std::string, std::size_t> seen; // folded name, its line
    // The header row itself is never previewed; without a header, row 0 is a student.
    const std::size_t first = columns.headerRow ? *columns.headerRow + 1 : 0;
    for (std::size_t r = first; r < table.size(); ++r) {
        ClassRow row;
        row.line = r + 1;
        row.name = cellOf(table[r], columns.name);
        // A name in parts: surname, given name and patronymic, one blank between.
        for (const auto& part : {columns.givenName, columns.patronymic}) {
            const std::string more = cellOf(table[r], part);
            if (!more.empty())
                row.name += (row.name.empty() ? "" : " ") + more;
        }
        row.group = cellOf(table[r], columns.group);
        row.password = cellOf(table[r], columns.password);
        // A row empty in all three cells is skipped outright rather than refused, so blank spacer
        // lines leave no trace.
        if (row.name.empty() && row.group.empty() && row.password.empty())
            continue;
        // refuse moves the row into the result, so every branch that calls it must continue at
        // once.
        const auto refuse = [&](std::string_view reason) {
            row.outcome = ClassRowOutcome::Refused;
            row.reason = std::string(reason);
            rows.push_back(std::move(row));
        };
        if (!columns.name) {
            refuse(kNoNameColumnMessage);
            continue;
        }
        platform::StoredText name, password, group;
        // A failure to encode the name or the password shares one message; the group gets its own
        // message below.
        try {
            name = platform::codec::encode(row.name);
            password = platform::codec::encode(row.password);
        } catch (const platform::RtlError&) {
            refuse(kUnstorableCharacterMessage);
            continue;
        }
        try {
            group = platform::codec::encode(row.group);
        } catch (const platform::RtlError&) {
            refuse(kBadGroupMessage);
            continue;
        }
        // A row with a group or password but no name is refused here as an empty name.
        auto checkedName = UserName::parse(name);
        if (!checkedName) {
            refuse(checkedName.refusal());
            continue;
        }
        const std::string key = platform::codec::folded(name.bytes());
        const auto [earlier, isFirst] = seen.emplace(key, row.line);
        if (!isFirst) {
            refuse(replaced(kDuplicateRowMessage, std::to_string(earlier->second)));
            continue;
        }
        // A registered student gets no password check, no generated password and no student value,
        // so NewStudents skips the row.
        if (sections.find(name.bytes()) != platform::ProfileScan::npos) {
            row.outcome = ClassRowOutcome::Registered;
            rows.push_back(std::move(row));
            continue;
        }
        // Only a missing password is generated. It is ASCII, so it is stored through asciiStored
        // rather than encode, and row.password keeps it for the teacher.
        if (row.password.empty()) {
            row.password = GeneratePassword(below);
            row.passwordGenerated = true;
            password = platform::asciiStored(row.password);
        }
        // Checked after generation, so a typed password and a generated one pass the same check.
        auto checkedPassword = Password::parse(password);
        if (!checkedPassword) {
            refuse(checkedPassword.refusal());
            continue;
        }
        auto checkedGroup = GroupName::parse(group);
        if (!checkedGroup) {
            refuse(checkedGroup.refusal());
            continue;
        }
        row.outcome = ClassRowOutcome::New;
        row.student = NewStudent{*std::move(checkedName), *std::move(checkedPassword),
                                 *std::move(checkedGroup)};
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<NewStudent> NewStudents(const std::vector<ClassRow>& rows) {
    std::vector<NewStudent> students;
    for (const auto& row : rows) {
        // Only rows with outcome New carry a student, so refused and registered rows are left out.
        if (row.student)
            students.push_back(*row.student);
    }
    return students;
}

} // namespace accounts
