/*
 * Tells a source's format by its content, Aiken tried before GIFT, and writes stored questions out
 * as Aiken or GIFT text. ExportQuestions converts each question to plain form and stops at the
 * first one that cannot be written, naming it by its 1-based number. ExportTestFile reads a whole
 * built test file, exports its questions and writes the target only when nothing was refused.
 */
#include "testing/banks.h"

#include "platform/files.h"
#include "testing/aiken.h"
#include "testing/gift.h"

namespace quiz {

SourceFormat DetectSourceFormat(std::string_view bytes) {
    if (LooksLikeAiken(bytes))
        return SourceFormat::Aiken;
    if (LooksLikeGift(bytes))
        return SourceFormat::Gift;
    return SourceFormat::Own;
}

ExportResult ExportQuestions(const std::vector<StoredQuestion>& questions, ExchangeFormat format) {
    ExportResult result;
    std::string out;
    // n counts from 1 so that a refusal names the question as a reader counts it.
    for (std::size_t n = 1; n <= questions.size(); ++n) {
        bank::PlainQuestion q;
        auto why = bank::ToPlain(questions[n - 1], q);
        if (!why) {
            // Aiken takes only one-choice questions without a picture, and WriteAiken may still
            // give its own reason; WriteGift gives none.
            if (format == ExchangeFormat::Aiken && q.type != QuestionType::OneChoice)
                why = "в формате Aiken — только вопросы с одним ответом";
            else if (format == ExchangeFormat::Aiken && !q.picture.empty())
                why = "в формате Aiken нет рисунков";
            else if (format == ExchangeFormat::Aiken)
                why = WriteAiken(q, out);
            else
                WriteGift(q, out);
        }
        // On a refusal, text stays empty and questions holds how many were written before it: a
        // third question refused leaves 2.
        if (why) {
            result.refusal = "Вопрос " + std::to_string(n) + ": " + *why;
            return result;
        }
        ++result.questions;
    }
    result.text = std::move(out);
    return result;
}

ExportResult ExportTestFile(const std::string& testFile, const std::string& target,
                            ExchangeFormat format) {
    const WholeTestFile whole = ReadWholeTestFile(testFile);
    if (whole.refusal) {
        ExportResult refused;
        refused.refusal = whole.refusal;
        return refused;
    }
    ExportResult result = ExportQuestions(whole.questions, format);
    // A refused export leaves the target file as it was.
    if (!result.refusal)
        platform::replaceFile(target, result.text, platform::FileErrors::Stream);
    return result;
}

} // namespace quiz
