/*
 * Reads and checks the INI test files a quiz is given from, and scores answers to their questions.
 * Each question lives in a section named by its number, and section "inf" holds the count "vsego".
 * ReadQuestion reads one section for a running test. ReadWholeTestFile reads every section at once
 * and refuses the file at its first fault. keyOf turns a section's type, "ap" and weights into an
 * AnswerKey whose right answers are a bit set, bit k standing for answer k+1. Score, ScoreTyped,
 * ScoreNumber and ScoreMatching turn a given answer into a share from 0 to 1 against that key.
 */
#include "testing/testfile.h"

#include "accounts/scrambled.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quiz {

namespace {

// Sections are named by the question's number in decimal, so question 3 lives in section "3".
std::string section(int number) {
    return std::to_string(number);
}

platform::StoredText storedSection(int number) {
    return platform::asciiStored(section(number));
}

} // namespace

// The name goes in unchanged, so test7 gives \data\tests\test7.ini.
std::string TestFileName(std::string_view testName) {
    return "\\data\\tests\\" + std::string(testName) + ".ini";
}

// Only a single digit 1 to 5 counts. "12", "0", "6" or an empty text give 0, which callers read as
// no answer.
int AnswerNumber(std::string_view digit) {
    return digit.size() == 1 && digit[0] >= '1' && digit[0] <= '5' ? digit[0] - '0' : 0;
}

// Names are compared byte for byte, and anything unknown or empty falls back to OneChoice.
QuestionType TypeNamed(std::string_view stored) {
    if (stored == kSeveralType)
        return QuestionType::Several;
    if (stored == kTrueFalseType)
        return QuestionType::TrueFalse;
    if (stored == kTypedType)
        return QuestionType::Typed;
    if (stored == kNumberType)
        return QuestionType::Number;
    if (stored == kMatchingType)
        return QuestionType::Matching;
    return QuestionType::OneChoice;
}

// These are the types whose "ap" holds a set of digits rather than one answer: Several, Typed,
// Number and Matching.
bool ListsAnswers(QuestionType type) {
    return type != QuestionType::OneChoice && type != QuestionType::TrueFalse;
}

bool IsTyped(QuestionType type) {
    return type == QuestionType::Typed || type == QuestionType::Number;
}

// OneChoice has no stored name and gives an empty view, matching TypeNamed's reading of an absent
// type.
std::string_view TypeName(QuestionType type) {
    switch (type) {
    case QuestionType::Several:
        return kSeveralType;
    case QuestionType::TrueFalse:
        return kTrueFalseType;
    case QuestionType::Typed:
        return kTypedType;
    case QuestionType::Number:
        return kNumberType;
    case QuestionType::Matching:
        return kMatchingType;
    case QuestionType::OneChoice:
        break;
    }
    return {};
}

namespace {

// A decimal number with a point, whatever the run time's locale says.
std::optional<double> decimal(std::string_view text) {
    // The character filter turns away exponents and words such as "inf" or "nan" before from_chars
    // sees them.
    if (text.empty() || text.find_first_not_of("-.0123456789") != std::string_view::npos)
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used, so "1.2.3", which passes the filter, fails here when from_chars
    // stops at the second point.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text) {
    // Only spaces and tabs count as blanks; other whitespace stays in the text.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

// Bit k stands for answer k+1, so "13" gives binary 101, which is 5. Any digit outside 1 to 5, or
// any repeat, makes the whole set 0, so both "113" and "16" give no set; an empty text also gives
// 0.
unsigned AnswerSetOf(std::string_view digits) {
    unsigned set = 0;
    for (const char c : digits) {
        if (c < '1' || c > '5')
            return 0;
        const unsigned bit = 1u << (c - '1');
        if ((set & bit) != 0)
            return 0;
        set |= bit;
    }
    return set;
}

// 31 is refused because its digits fall, so each set has exactly one integer form, the one
// AnswerDigits writes.
unsigned AnswerSet(int digits) {
    if (digits <= 0)
        return 0;
    const std::string text = std::to_string(digits);
    // Only the one form written: increasing digits.
    if (!std::is_sorted(text.begin(), text.end()))
        return 0;
    return AnswerSetOf(text);
}

// Digits come out in rising order: the set with bits 1, 2 and 4 gives 235, and an empty set gives
// 0.
int AnswerDigits(unsigned set) {
    int digits = 0;
    for (int n = 1; n <= 5; ++n) {
        if ((set & (1u << (n - 1))) != 0)
            digits = digits * 10 + n;
    }
    return digits;
}

// Exactly five values are needed: each of the first four must end at a semicolon and the last must
// have none, so "50;50;0;0" and "1;2;3;4;5;6" both fail. Each value must lie from -100 to 100.
std::optional<std::array<double, 5>> WeightsOf(std::string_view text) {
    std::array<double, 5> weights{};
    for (std::size_t k = 0; k < weights.size(); ++k) {
        const auto semicolon = text.find(';');
        if ((semicolon == std::string_view::npos) != (k + 1 == weights.size()))
            return std::nullopt;
        // Whole or decimal percentages with a point, as GIFT writes them.
        const auto value = decimal(text.substr(0, semicolon));
        if (!value || *value < -100.0 || *value > 100.0)
            return std::nullopt;
        weights[k] = *value;
        text = k + 1 == weights.size() ? std::string_view() : text.substr(semicolon + 1);
    }
    return weights;
}

// %g keeps six significant digits and drops trailing zeros, so 50 is written "50" and 33.33333 is
// written "33.3333".
std::string WeightsText(const std::array<double, 5>& weights) {
    std::string text;
    for (const double w : weights) {
        if (!text.empty())
            text += ';';
        char item[32];
        std::snprintf(item, sizeof item, "%g", w);
        text += item;
    }
    return text;
}

// ticked and shown are sets in AnswerSetOf's bit form, shown being the answers on screen. Nothing
// ticked, or a key with no right answers, scores 0. Types other than Several need the exact set.
double Score(const AnswerKey& key, unsigned ticked, unsigned shown) {
    if (ticked == 0 || key.right == 0)
        return 0.0;
    if (key.type != QuestionType::Several)
        return ticked == key.right ? 1.0 : 0.0;
    // Ticking everything is no answer when some of it is wrong.
    if ((ticked & shown) == shown && (shown & ~key.right) != 0)
        return 0.0;
    // Without weights only the exact set of right answers scores, so a partial pick gives 0.
    if (!key.weights)
        return ticked == key.right ? 1.0 : 0.0;
    // Weights of the ticked answers add as percentages, and negative ones subtract. With weights
    // 50;50;-50;0;0 and answers 1, 2 and 3 ticked, the sum is 50, a score of 0.5. A negative sum
    // clamps to 0.
    double sum = 0.0;
    for (std::size_t k = 0; k < key.weights->size(); ++k) {
        if ((ticked & (1u << k)) != 0)
            sum += (*key.weights)[k];
    }
    // Shares written with five decimals, 3 x 33.33333, fall short of 100 by
    // what no teacher meant.
    if (sum > 100.0 - 1e-3)
        return 1.0;
    return std::clamp(sum / 100.0, 0.0, 1.0);
}

// An answer made only of spaces and tabs counts as empty.
bool HoldsAnswer(platform::StoredView answer) {
    return !trimmed(answer.bytes()).empty();
}

// Runs of blanks inside become one space, so "  Big \t Ben " becomes "Big Ben" before folding, and
// spacing never decides a match.
std::string TypedForm(platform::StoredView typed) {
    std::string single;
    for (const char c : trimmed(typed.bytes())) {
        const bool blank = c == ' ' || c == '\t';
        if (blank && !single.empty() && single.back() == ' ')
            continue;
        single += blank ? ' ' : c;
    }
    return platform::codec::folded(single);
}

// An answer that is empty once trimmed never matches, not even an empty accepted answer.
bool TypedMatches(platform::StoredView typed, platform::StoredView accepted) {
    const std::string form = TypedForm(typed);
    return !form.empty() && form == TypedForm(accepted);
}

// A decimal comma and one leading plus are accepted, so " +3,5 " reads 3.5. A minus stays for
// decimal to read.
std::optional<double> TypedNumber(std::string_view text) {
    std::string point(trimmed(text));
    std::replace(point.begin(), point.end(), ',', '.');
    if (!point.empty() && point[0] == '+')
        point.erase(0, 1);
    return decimal(point);
}

// Three forms are read. "1..5" is the closed range from 1 to 5, and its low end may not exceed its
// high end. "3:0.1" is a value with a tolerance, giving 2.9 to 3.1. A bare number is a range of
// width zero. A negative tolerance is refused.
std::optional<NumberRange> NumberRangeOf(std::string_view text) {
    text = trimmed(text);
    if (const auto dots = text.find(".."); dots != std::string_view::npos) {
        const auto low = TypedNumber(text.substr(0, dots));
        const auto high = TypedNumber(text.substr(dots + 2));
        if (!low || !high || *low > *high)
            return std::nullopt;
        return NumberRange{*low, *high};
    }
    const auto colon = text.find(':');
    const auto value = TypedNumber(text.substr(0, colon));
    const auto tolerance = colon == std::string_view::npos ? std::optional<double>(0.0)
                                                           : TypedNumber(text.substr(colon + 1));
    if (!value || !tolerance || *tolerance < 0.0)
        return std::nullopt;
    return NumberRange{*value - *tolerance, *value + *tolerance};
}

namespace {

// Gives 1 as soon as any answer in `accepted` passes `accepts`, otherwise 0; there is no partial
// credit.
template <typename Accepts>
double scoreAccepted(const std::array<platform::StoredText, 5>& answers, unsigned accepted,
                     Accepts accepts) {
    for (std::size_t k = 0; k < answers.size(); ++k) {
        if ((accepted & (1u << k)) != 0 && accepts(answers[k]))
            return 1.0;
    }
    return 0.0;
}

} // namespace

double ScoreTyped(const std::array<platform::StoredText, 5>& answers, unsigned accepted,
                  platform::StoredView typed) {
    return scoreAccepted(answers, accepted,
                         [&](platform::StoredView answer) { return TypedMatches(typed, answer); });
}

double ScoreNumber(const std::array<platform::StoredText, 5>& answers, unsigned accepted,
                   platform::StoredView typed) {
    // A typed text that is no number scores 0 before any range is read.
    const auto number = TypedNumber(typed.bytes());
    if (!number)
        return 0.0;
    // Each accepted answer is parsed anew on every call. The slack grows with the number: it is
    // 0.0005 at 1000 and never below 5e-7.
    return scoreAccepted(answers, accepted, [&](platform::StoredView answer) {
        const auto range = NumberRangeOf(answer.bytes());
        // Half a millionth of slack, so that 0.1 + 0.2 is 0.3 as the teacher meant.
        const double slack = range ? 5e-7 * std::max(1.0, std::fabs(*number)) : 0.0;
        return range && *number >= range->low - slack && *number <= range->high + slack;
    });
}

// matched[k-1] holds the right item chosen for left item k, and a pair is right only when it is k
// itself. With three pairs asked and two matched rightly the score is 2/3. No pairs asked gives 0.
double ScoreMatching(unsigned pairs, const std::array<int, 5>& matched) {
    int all = 0;
    int right = 0;
    for (int k = 1; k <= 5; ++k) {
        if ((pairs & (1u << (k - 1))) == 0)
            continue;
        ++all;
        right += matched[static_cast<std::size_t>(k - 1)] == k ? 1 : 0;
    }
    return all == 0 ? 0.0 : static_cast<double>(right) / all;
}

// Only the typed text is set; chosen and matched keep GivenAnswer's defaults.
GivenAnswer GivenAnswer::Typed(platform::StoredText text) {
    GivenAnswer given;
    given.typed = std::move(text);
    return given;
}

GivenAnswer GivenAnswer::Matched(const std::array<int, 5>& places) {
    GivenAnswer given;
    given.matched = places;
    return given;
}

// All three parts count, so two answers differ when any of chosen, matched or typed does.
bool GivenAnswer::operator==(const GivenAnswer& other) const {
    return chosen == other.chosen && matched == other.matched && typed == other.typed;
}

namespace {

// The type, the right answers and the weights of a section's values.
AnswerKey keyOf(std::string_view type, std::string_view ap, std::optional<std::string_view> w) {
    // For Several, weights that do not parse leave key.weights empty, and ReadWholeTestFile
    // catches that through hasWeights.
    AnswerKey key;
    key.type = TypeNamed(type);
    if (key.type == QuestionType::Several) {
        key.right = AnswerSetOf(ap);
        if (w)
            key.weights = WeightsOf(*w);
    } else if (ListsAnswers(key.type)) {
        key.right = AnswerSetOf(ap);
    } else {
        // OneChoice takes any digit 1 to 5, while TrueFalse takes only 1 or 2. TrueFalse with "3"
        // gives an empty set; OneChoice with "3" gives bit 3.
        const int n = AnswerNumber(ap);
        const bool fits = key.type == QuestionType::OneChoice || n <= 2;
        key.right = n != 0 && fits ? 1u << (n - 1) : 0;
    }
    return key;
}

} // namespace

StoredQuestion ReadQuestion(std::string_view file, int number) {
    // The question, its answers and its key come from one read of its section.
    const accounts::ScrambledSection s(storedSection(number), file);
    StoredQuestion q;
    q.question.text = s.read(kQuestionKeys[0]);
    for (std::size_t k = 0; k < q.question.answers.size(); ++k)
        q.question.answers[k] = s.read(kQuestionKeys[k + 1]);
    for (std::size_t k = 0; k < q.question.lefts.size(); ++k) {
        if (s.has(kLeftKeys[k]))
            q.question.lefts[k] = s.read(kLeftKeys[k]);
    }
    if (s.has(kPictureKey))
        q.question.picture = s.read(kPictureKey);
    const platform::StoredText ap = s.read(kQuestionKeys[6]);
    q.right = AnswerNumber(ap.bytes());
    // An absent type or weights key reads as empty text, which keyOf takes as OneChoice with no
    // weights.
    const platform::StoredText type = s.has("type") ? s.read("type") : platform::StoredText();
    const platform::StoredText w =
        s.has(kWeightsKey) ? s.read(kWeightsKey) : platform::StoredText();
    q.key = keyOf(type.bytes(), ap.bytes(),
                  w.empty() ? std::nullopt : std::optional<std::string_view>(w.bytes()));
    if (ListsAnswers(q.key.type))
        q.right = 0;
    return q;
}

// A "vsego" that is no integer is not caught here; StrToInt's error goes on to the caller.
int ReadQuestionTotal(std::string_view file) {
    return platform::StrToInt(
        accounts::ReadScrambled(platform::StoredView::fromBytes("inf"), "vsego", file));
}

// Index 0 is an empty placeholder, so texts[n] is question n's text. The count is capped at
// kMostQuestions, and a section without the text key gives empty text. A count that fails to read,
// or one below 1, leaves only the placeholder.
std::vector<platform::StoredText> ReadQuestionTexts(std::string_view file) {
    std::vector<platform::StoredText> texts(1);
    const accounts::ScrambledFile ini(platform::profilePath(file));
    int total = 0;
    try {
        total = std::min(platform::StrToInt(ini.read("inf", "vsego")), kMostQuestions);
    } catch (const platform::RtlError&) {
        // A missing or damaged file: no texts.
    }
    for (int n = 1; n <= total; ++n) {
        const std::string s = section(n);
        texts.push_back(ini.has(s, kQuestionKeys[0]) ? ini.read(s, kQuestionKeys[0])
                                                     : platform::StoredText());
    }
    return texts;
}

namespace {

// What is wrong with a question's key, as the end of a sentence, or nothing.
std::optional<std::string> keyFault(const AnswerKey& key, const Question& q, std::string_view ap,
                                    bool hasWeights) {
    // True when `fits` holds for every answer whose bit is in key.right.
    const auto listed = [&](auto fits) {
        for (std::size_t k = 0; k < q.answers.size(); ++k) {
            if ((key.right & (1u << k)) != 0 && !fits(k))
                return false;
        }
        return true;
    };
    const auto held = [&](std::size_t k) { return HoldsAnswer(q.answers[k]); };
    switch (key.type) {
    case QuestionType::Several:
        // A weights key with text that does not parse as five percentages is a fault even when the
        // right set is fine.
        if (key.right == 0 || (hasWeights && !key.weights))
            return "правильные ответы — цифры от 1 до 5 без повторов, веса — пять процентов "
                   "через \";\"";
        break;
    case QuestionType::TrueFalse:
        if (key.right == 0)
            return "правильный ответ — 1 (верно) или 2 (неверно)";
        break;
    case QuestionType::Typed:
        if (key.right == 0 || !listed(held))
            return "принимаемые ответы — цифры от 1 до 5 без повторов, и каждый из них не пуст";
        break;
    case QuestionType::Number:
        if (key.right == 0 ||
            !listed([&](std::size_t k) { return NumberRangeOf(q.answers[k].bytes()).has_value(); }))
            return "принимаемые числа — цифры от 1 до 5 без повторов, и каждое из них — число "
                   "(3.5), число с допуском (3:0.1) или промежуток (1..5)";
        break;
    case QuestionType::Matching: {
        // Each step clears the lowest set bit, so the set with bits 1, 2 and 4 takes three steps.
        int pairs = 0;
        for (unsigned set = key.right; set != 0; set &= set - 1)
            ++pairs;
        bool distinct = true;
        // Distinctness is checked across all five answers that hold text, not only the ones in
        // pairs, compared in TypedForm.
        for (std::size_t i = 0; i < q.answers.size(); ++i) {
            for (std::size_t j = i + 1; j < q.answers.size(); ++j)
                distinct = distinct && !(held(i) && held(j) &&
                                         TypedForm(q.answers[i]) == TypedForm(q.answers[j]));
        }
        if (pairs < 2 || !distinct ||
            !listed([&](std::size_t k) { return held(k) && HoldsAnswer(q.lefts[k]); }))
            return "пары — от двух до пяти цифр без повторов, у каждой пары обе части не пусты, "
                   "правые части различны";
        break;
    }
    case QuestionType::OneChoice:
        // This is checked on "ap" itself, since a OneChoice key's set is 0 for any other text.
        if (ap.size() != 1 || ap[0] < '1' || ap[0] > '5')
            return "номер правильного ответа должен быть от 1 до 5";
        break;
    }
    return std::nullopt;
}

} // namespace

// The name must not be empty and must hold neither the listed characters nor control bytes, so a
// colon also rules out a drive. Every part must be non-empty, must not be "." or "..", must not
// end in a space or a dot, and must not be a device name by isDeviceName. Empty parts turn away
// leading, doubled or trailing separators.
std::optional<std::string> PictureNameFault(std::string_view name) {
    const auto fault = [&] {
        return std::optional<std::string>(
            "рисунок \"" + platform::codec::decode(platform::StoredView::fromBytes(name)) +
            "\": имя файла PNG, JPEG или SVG в папке теста (без диска, без \"..\" и без "
            "символов : * ? \" < > |)");
    };
    if (name.empty() || name.find_first_of(":*?\"<>|") != std::string_view::npos)
        return fault();
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20)
            return fault();
    }
    // Every part between separators is a name of its own.
    for (std::size_t from = 0;;) {
        const std::size_t end = name.find_first_of("/\\", from);
        const std::string_view part = name.substr(from, end - from);
        if (part.empty() || part == "." || part == ".." || part.back() == ' ' ||
            part.back() == '.' || platform::isDeviceName(part))
            return fault();
        if (end == std::string_view::npos)
            break;
        from = end + 1;
    }
    // A name without a dot gets an empty extension and is refused. Only A to Z are lowered, so
    // "Map.PNG" passes as ".png".
    const auto dot = name.rfind('.');
    std::string extension(name.substr(dot == std::string_view::npos ? name.size() : dot));
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension != ".png" && extension != ".jpg" && extension != ".jpeg" && extension != ".svg")
        return fault();
    return std::nullopt;
}

std::string PicturePath(std::string_view testFile, platform::StoredView picture) {
    // The folder runs up to and including the last backslash. With no backslash, npos + 1 wraps to
    // 0 and the folder is empty.
    const std::string_view folder = testFile.substr(0, testFile.find_last_of('\\') + 1);
    return platform::profilePath(std::string(folder) + platform::codec::decode(picture));
}

std::optional<std::string> CheckTestFile(std::string_view file) {
    // Only the refusal is kept; the questions read are thrown away.
    return ReadWholeTestFile(platform::profilePath(file)).refusal;
}

// The checks run in order, and the first fault sets refusal and returns. Questions is emptied on
// each refusal, so a caller never gets a partial list. Questions are kept in section order, 1 to
// total.
WholeTestFile ReadWholeTestFile(const std::string& path) {
    const std::string named = "Файл теста \"" + path + "\"";
    const accounts::ScrambledFile ini(path);
    const auto value = [&](const std::string& s, const char* key) {
        return std::string(ini.read(s, key).bytes());
    };
    WholeTestFile whole;
    if (!ini.exists()) {
        whole.refusal = named + " не найден!";
        return whole;
    }
    if (!ini.readError().empty()) {
        whole.refusal = named + " не удалось прочитать: " + ini.readError() + "!";
        return whole;
    }
    if (!ini.has("inf", "vsego")) {
        whole.refusal = named + ": нет числа вопросов (ключ \"vsego\" раздела \"inf\")!";
        return whole;
    }
    const std::string vsego = value("inf", "vsego");
    int total = 0;
    try {
        total = platform::StrToInt(vsego);
    } catch (const platform::RtlError&) {
        whole.refusal = named + ": число вопросов \"" +
                        platform::codec::decode(platform::StoredView::fromBytes(vsego)) +
                        "\" не является целым числом!";
        return whole;
    }
    // A count of zero or below is refused, as is a count that is no integer.
    if (total < 1) {
        whole.refusal = named + ": число вопросов " + std::to_string(total) + " меньше 1!";
        return whole;
    }
    for (int n = 1; n <= total; ++n) {
        // Every key in kQuestionKeys must be present, even one that the question's type leaves
        // unused.
        for (const char* key : kQuestionKeys) {
            if (!ini.has(section(n), key)) {
                whole.refusal = named + ": в вопросе " + section(n) + " нет ключа \"" + key + "\"!";
                whole.questions.clear();
                return whole;
            }
        }
        const std::string ap = value(section(n), "ap");
        const std::string type = ini.has(section(n), "type") ? value(section(n), "type") : "";
        // TypeNamed gives OneChoice for anything unknown, so a non-empty type that comes back as
        // OneChoice is unknown.
        if (!type.empty() && TypeNamed(type) == QuestionType::OneChoice) {
            whole.refusal = named + ": в вопросе " + section(n) + " неизвестный тип \"" +
                            platform::codec::decode(platform::StoredView::fromBytes(type)) + "\"!";
            whole.questions.clear();
            return whole;
        }
        // An emptied key is none.
        const bool hasWeights =
            ini.has(section(n), kWeightsKey) && !value(section(n), kWeightsKey).empty();
        const std::string w = hasWeights ? value(section(n), kWeightsKey) : "";
        const AnswerKey key =
            keyOf(type, ap, hasWeights ? std::optional<std::string_view>(w) : std::nullopt);
        StoredQuestion q;
        q.question.text = platform::StoredText::fromBytes(value(section(n), "q"));
        for (std::size_t k = 0; k < q.question.answers.size(); ++k) {
            q.question.answers[k] =
                platform::StoredText::fromBytes(value(section(n), kQuestionKeys[k + 1]));
            if (ini.has(section(n), kLeftKeys[k]))
                q.question.lefts[k] =
                    platform::StoredText::fromBytes(value(section(n), kLeftKeys[k]));
        }
        if (ini.has(section(n), kPictureKey))
            q.question.picture = platform::StoredText::fromBytes(value(section(n), kPictureKey));
        // The picture name is checked only once the key passes, so each question reports one fault
        // at a time.
        auto fault = keyFault(key, q.question, ap, hasWeights);
        if (!fault && !q.question.picture.empty())
            fault = PictureNameFault(q.question.picture.bytes());
        if (fault) {
            whole.refusal = named + ": в вопросе " + section(n) + " " + *fault + "!";
            whole.questions.clear();
            return whole;
        }
        // keyFault has made "ap" a single digit here: 1 to 5 for OneChoice, and for TrueFalse a
        // non-empty set that only 1 or 2 can give.
        q.right = ListsAnswers(key.type) ? 0 : ap[0] - '0';
        q.key = key;
        whole.questions.push_back(std::move(q));
    }
    return whole;
}

} // namespace quiz
