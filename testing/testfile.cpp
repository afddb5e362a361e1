#include "testing/testfile.h"

#include "accounts/scrambled.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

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

Question ReadQuestion(std::string_view file, int number) {
    // The question and its answers come from one read of its section.
    const accounts::ScrambledSection s(storedSection(number), file);
    Question q;
    q.text = s.read("q");
    for (std::size_t k = 0; k < q.answers.size(); ++k)
        q.answers[k] = s.read("a" + std::to_string(k + 1));
    return q;
}

platform::StoredText ReadRightAnswer(std::string_view file, int number) {
    return accounts::ReadScrambled(storedSection(number), "ap", file);
}

int ReadQuestionTotal(std::string_view file) {
    return platform::StrToInt(
        accounts::ReadScrambled(platform::StoredView::fromBytes("inf"), "vsego", file));
}

std::optional<std::string> CheckTestFile(std::string_view file) {
    const std::string path = platform::profilePath(file);
    const std::string named = "Файл теста \"" + path + "\"";
    const platform::ProfileSnapshot ini(path);
    if (!ini.exists())
        return named + " не найден!";
    if (!ini.has("inf", "vsego"))
        return named + ": нет числа вопросов (ключ \"vsego\" раздела \"inf\")!";
    const std::string vsego = accounts::crypt(ini.get("inf", "vsego"), accounts::kScrambleKey);
    int total = 0;
    try {
        total = platform::StrToInt(vsego);
    } catch (const platform::RtlError&) {
        return named + ": число вопросов \"" +
               platform::codec::decode(platform::StoredView::fromBytes(vsego)) +
               "\" не является целым числом!";
    }
    if (total < 1)
        return named + ": число вопросов " + std::to_string(total) + " меньше 1!";
    for (int n = 1; n <= total; ++n) {
        for (const char* key : kQuestionKeys) {
            if (!ini.has(section(n), key))
                return named + ": в вопросе " + section(n) + " нет ключа \"" + key + "\"!";
        }
        const std::string ap = accounts::crypt(ini.get(section(n), "ap"), accounts::kScrambleKey);
        if (ap.size() != 1 || ap[0] < '1' || ap[0] > '5')
            return named + ": в вопросе " + section(n) +
                   " номер правильного ответа должен быть от 1 до 5!";
    }
    return std::nullopt;
}

} // namespace quiz
