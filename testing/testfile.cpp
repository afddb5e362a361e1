#include "testing/testfile.h"

#include "accounts/scrambled.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quiz {

namespace {

std::string section(int number) {
    return std::to_string(number);
}

platform::StoredText storedSection(int number) {
    return platform::asciiStored(section(number));
}

} // namespace

std::string TestFileName(std::string_view testName) {
    return "\\data\\tests\\" + std::string(testName) + ".ini";
}

int AnswerNumber(std::string_view digit) {
    return digit.size() == 1 && digit[0] >= '1' && digit[0] <= '5' ? digit[0] - '0' : 0;
}

QuestionType TypeNamed(std::string_view stored) {
    if (stored == kSeveralType)
        return QuestionType::Several;
    if (stored == kTrueFalseType)
        return QuestionType::TrueFalse;
    return QuestionType::OneChoice;
}

std::string_view TypeName(QuestionType type) {
    switch (type) {
    case QuestionType::Several:
        return kSeveralType;
    case QuestionType::TrueFalse:
        return kTrueFalseType;
    case QuestionType::OneChoice:
        break;
    }
    return {};
}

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

unsigned AnswerSet(int digits) {
    if (digits <= 0)
        return 0;
    const std::string text = std::to_string(digits);
    // Only the one form written: increasing digits.
    if (!std::is_sorted(text.begin(), text.end()))
        return 0;
    return AnswerSetOf(text);
}

int AnswerDigits(unsigned set) {
    int digits = 0;
    for (int n = 1; n <= 5; ++n) {
        if ((set & (1u << (n - 1))) != 0)
            digits = digits * 10 + n;
    }
    return digits;
}

std::optional<std::array<double, 5>> WeightsOf(std::string_view text) {
    std::array<double, 5> weights{};
    for (std::size_t k = 0; k < weights.size(); ++k) {
        const auto semicolon = text.find(';');
        if ((semicolon == std::string_view::npos) != (k + 1 == weights.size()))
            return std::nullopt;
        const std::string item(text.substr(0, semicolon));
        // Whole or decimal percentages with a point, as GIFT writes them.
        const bool plain =
            !item.empty() && item.find_first_not_of("-.0123456789") == std::string::npos;
        char* end = nullptr;
        const double value = plain ? std::strtod(item.c_str(), &end) : 0.0;
        if (!plain || end != item.c_str() + item.size() || value < -100.0 || value > 100.0)
            return std::nullopt;
        weights[k] = value;
        text = k + 1 == weights.size() ? std::string_view() : text.substr(semicolon + 1);
    }
    return weights;
}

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

double Score(const AnswerKey& key, unsigned ticked, unsigned shown) {
    if (ticked == 0 || key.right == 0)
        return 0.0;
    if (key.type != QuestionType::Several)
        return ticked == key.right ? 1.0 : 0.0;
    // Ticking everything is no answer when some of it is wrong.
    if ((ticked & shown) == shown && (shown & ~key.right) != 0)
        return 0.0;
    if (!key.weights)
        return ticked == key.right ? 1.0 : 0.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < key.weights->size(); ++k) {
        if ((ticked & (1u << k)) != 0)
            sum += (*key.weights)[k];
    }
    return std::clamp(sum / 100.0, 0.0, 1.0);
}

namespace {

// The type, the right answers and the weights of a section's values.
AnswerKey keyOf(std::string_view type, std::string_view ap, std::optional<std::string_view> w) {
    AnswerKey key;
    key.type = TypeNamed(type);
    if (key.type == QuestionType::Several) {
        key.right = AnswerSetOf(ap);
        if (w)
            key.weights = WeightsOf(*w);
    } else {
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
    const platform::StoredText ap = s.read(kQuestionKeys[6]);
    q.right = AnswerNumber(ap.bytes());
    const platform::StoredText type = s.has("type") ? s.read("type") : platform::StoredText();
    const platform::StoredText w =
        s.has(kWeightsKey) ? s.read(kWeightsKey) : platform::StoredText();
    q.key = keyOf(type.bytes(), ap.bytes(),
                  w.empty() ? std::nullopt : std::optional<std::string_view>(w.bytes()));
    if (q.key.type == QuestionType::Several)
        q.right = 0;
    return q;
}

int ReadQuestionTotal(std::string_view file) {
    return platform::StrToInt(
        accounts::ReadScrambled(platform::StoredView::fromBytes("inf"), "vsego", file));
}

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

std::optional<std::string> CheckTestFile(std::string_view file) {
    return ReadWholeTestFile(platform::profilePath(file)).refusal;
}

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
    if (total < 1) {
        whole.refusal = named + ": число вопросов " + std::to_string(total) + " меньше 1!";
        return whole;
    }
    for (int n = 1; n <= total; ++n) {
        for (const char* key : kQuestionKeys) {
            if (!ini.has(section(n), key)) {
                whole.refusal = named + ": в вопросе " + section(n) + " нет ключа \"" + key + "\"!";
                whole.questions.clear();
                return whole;
            }
        }
        const std::string ap = value(section(n), "ap");
        const std::string type = ini.has(section(n), "type") ? value(section(n), "type") : "";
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
        if (key.type == QuestionType::Several && (key.right == 0 || (hasWeights && !key.weights))) {
            whole.refusal = named + ": в вопросе " + section(n) +
                            " правильные ответы — цифры от 1 до 5 без повторов, веса — пять "
                            "процентов через \";\"!";
            whole.questions.clear();
            return whole;
        }
        if (key.type == QuestionType::TrueFalse && key.right == 0) {
            whole.refusal = named + ": в вопросе " + section(n) +
                            " правильный ответ — 1 (верно) или 2 (неверно)!";
            whole.questions.clear();
            return whole;
        }
        if (key.type == QuestionType::OneChoice && (ap.size() != 1 || ap[0] < '1' || ap[0] > '5')) {
            whole.refusal = named + ": в вопросе " + section(n) +
                            " номер правильного ответа должен быть от 1 до 5!";
            whole.questions.clear();
            return whole;
        }
        StoredQuestion q;
        q.question.text = platform::StoredText::fromBytes(value(section(n), "q"));
        for (std::size_t k = 0; k < q.question.answers.size(); ++k)
            q.question.answers[k] =
                platform::StoredText::fromBytes(value(section(n), kQuestionKeys[k + 1]));
        q.right = key.type == QuestionType::Several ? 0 : ap[0] - '0';
        q.key = key;
        whole.questions.push_back(std::move(q));
    }
    return whole;
}

} // namespace quiz
