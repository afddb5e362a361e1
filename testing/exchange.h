#pragma once

#include "platform/storedtext.h"
#include "testing/sourcefault.h"
#include "testing/testfile.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Question banks of the large learning platforms in their plain-text
// exchange formats: Aiken (aiken.h), and the multiple-choice questions of
// GIFT (gift.h). Both are UTF-8 files; what they hold becomes the questions
// of a test file, and a built test file goes back out in either (banks.h,
// above both). Here is what the two share.
namespace quiz {

enum class SourceFormat { Own, Aiken, Gift };

// A question of a bank as a test file holds it: the answers carry their
// "A) " prefix, and the right one ends with a blank, as the builder stores the
// answer that its source marks with "*". Answers past the bank's last choice
// are empty.
struct ImportedQuestion {
    int line = 0; // where the question starts in the bank
    StoredQuestion stored;
};

struct ImportResult {
    std::vector<ImportedQuestion> questions;
    std::vector<SkippedQuestion> skipped;
    // Questions that could not be read, each at its first fault; the reading
    // went on past them.
    std::vector<SourceFault> broken;
    std::optional<SourceFault> fault; // the first one; nothing else counts then
};

// Told along the reading how far it has come (done of total); false stops
// it, and what was read so far is no bank to use.
using ReadProgress = std::function<bool(std::size_t done, std::size_t total)>;

enum class ExchangeFormat { Aiken, Gift };

struct ExportResult {
    std::string text; // UTF-8
    int questions = 0;
    std::optional<std::string> refusal; // "Вопрос N: ...", nothing written then
};

// What the readers and writers of both formats use.
namespace bank {

inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view WithoutBom(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
bool IsBlank(char c);
std::string_view Trimmed(std::string_view text);

// The text of a source file: one with the byte-order mark of UTF-8 or of
// UTF-16 as UTF-8 without it, any other as its bytes are.
struct SourceText {
    std::string text;
    bool unicode = false; // a byte-order mark said which Unicode it is
    // Why the file is no text that the builder reads, at its line.
    std::optional<SourceFault> fault;
};
SourceText ReadSourceText(std::string_view bytes);

// A bank's text as UTF-8: a file that is no UTF-8 (nor said to be Unicode,
// nor mostly UTF-8 with a few bad bytes) is read in the test files' code
// page, and kCodePageMessage is returned.
// Refused, with the line, when it is no text of that code page either.
inline constexpr std::string_view kCodePageMessage =
    "Файл не в кодировке UTF-8 и прочитан в кодировке Windows-1251.";
struct BankText {
    std::string utf8;
    std::string codePage; // kCodePageMessage, or empty
    std::optional<SourceFault> fault;
};
BankText ReadBankText(SourceText source);

// Why a UTF-8 text cannot be stored in the test's code page, or nothing.
std::optional<std::string> WhyNotStorable(std::string_view utf8);

// A text of the bank and the line to name when it cannot be stored.
struct TextAt {
    std::string text; // UTF-8
    int line = 0;
};

// Adds the question as a test file holds it, from the stem and 2 to 5
// choices, or says why it cannot be stored. When every choice starts with a
// letter of its own ("A. ", "b) "), each another, those letters are dropped.
std::optional<SourceFault> MakeQuestion(int line, const TextAt& stem,
                                        const std::vector<TextAt>& choices, std::size_t right,
                                        ImportResult& result);

// Adds a typed answer or number question from the stem and its 1 to 5
// accepted answers, stored without a prefix, or says why it cannot be stored.
std::optional<SourceFault> MakeAcceptedQuestion(int line, const TextAt& stem,
                                                const std::vector<TextAt>& accepted,
                                                QuestionType type, ImportResult& result);

ImportResult Failed(ImportResult result, int line, std::string message);

// A question of a test file as both formats write it: the stem, the answers
// that are not empty without their prefix, the right one among them. A typed
// answer or number gives its accepted ones as its choices.
struct PlainQuestion {
    std::string stem;
    std::vector<std::string> choices;
    std::size_t right = 0;
    QuestionType type = QuestionType::OneChoice;
    // Several right answers: the percentage of each choice, the right ones
    // above 0 (equal shares, the wrong ones -100, when the file scores all or
    // nothing).
    std::vector<double> weights;
    std::string picture; // its file's name, or empty
};

// The question, or why no format can hold it.
std::optional<std::string> ToPlain(const StoredQuestion& stored, PlainQuestion& out);

} // namespace bank

} // namespace quiz
