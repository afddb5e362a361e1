#include "testing/testfile.h"

#include "accounts/scrambled.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

#include <algorithm>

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

StoredQuestion ReadQuestion(std::string_view file, int number) {
    // The question, its answers and its key come from one read of its section.
    const accounts::ScrambledSection s(storedSection(number), file);
    StoredQuestion q;
    q.question.text = s.read(kQuestionKeys[0]);
    for (std::size_t k = 0; k < q.question.answers.size(); ++k)
        q.question.answers[k] = s.read(kQuestionKeys[k + 1]);
    q.right = AnswerNumber(s.read(kQuestionKeys[6]).bytes());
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
        if (ap.size() != 1 || ap[0] < '1' || ap[0] > '5') {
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
        q.right = ap[0] - '0';
        whole.questions.push_back(std::move(q));
    }
    return whole;
}

} // namespace quiz
