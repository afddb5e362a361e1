// The class list's CSV: any bytes read into a table; the table written back
// with every field quoted reads as the same table; the preview refuses a row
// or takes exactly the name the file gave, with a password that passes its
// check.
#include "accounts/classlist.h"
#include "fuzzsupport.h"
#include "platform/codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::workDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const accounts::ClassTable table = accounts::ReadCsvTable(bytes);

    std::string again = "\xEF\xBB\xBF";
    for (const auto& row : table) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                again += ';';
            again += '"';
            for (const char ch : row[c])
                again += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            again += '"';
        }
        again += "\r\n";
    }
    FUZZ_CHECK(accounts::ReadCsvTable(again) == table);

    int n = 0;
    const auto rows = accounts::PreviewClassList(table, accounts::DetectClassColumns(table),
                                                 [&](int below) { return n++ % below; });
    for (const auto& row : rows) {
        FUZZ_CHECK((row.outcome == accounts::ClassRowOutcome::New) == row.student.has_value());
        FUZZ_CHECK(row.outcome != accounts::ClassRowOutcome::Refused || !row.reason.empty());
        if (!row.student)
            continue;
        FUZZ_CHECK(platform::codec::decode(row.student->name) == row.name);
        FUZZ_CHECK(platform::codec::decode(row.student->password) == row.password);
        FUZZ_CHECK(!row.passwordGenerated ||
                   row.password.size() == accounts::kGeneratedPasswordLength);
    }
    return 0;
}
