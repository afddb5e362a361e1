#pragma once

#include "platform/storedtext.h"
#include "testing/attempt.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// Open attempts lie in this folder beside the users file, one file a student,
// so that a copy killed in the middle of a test, or another computer of the
// lab, can take the attempt up where it stood.
inline constexpr const char* kAttemptsFolder = "attempts";

// A graded attempt as the shared folder keeps it while it runs: what was
// drawn and in which order, and every answer as it was given.
struct KeptAttempt {
    platform::StoredText user;
    // The registration stamp of the student's section (none for the
    // administrator), so that the attempt ends only into that account.
    std::optional<platform::StoredText> registration;
    std::string test; // "test1" to "test7"
    // The copy that runs it: another copy that takes the attempt over puts
    // its own here, and the first one then stops at its next step.
    std::string holder;
    std::optional<Attempt> plan; // none: a test without options, asked as stored
    // The answers given, in order: the buttons chosen (0 to 5), the places
    // ticked (as AnswerDigits gives them), the texts typed, the lists matched.
    std::vector<GivenAnswer> answers;
    // Times of the shared folder, in milliseconds since 1970 (UTC): the
    // clocks of the lab's PCs play no part.
    std::int64_t start = 0;
    std::int64_t deadline = 0; // 0: no time limit

    bool timed() const { return deadline > 0; }
    bool overdue(std::int64_t folderNow) const { return timed() && folderNow >= deadline; }
    // Time left at that moment of the folder's clock, never below zero.
    std::chrono::milliseconds left(std::int64_t folderNow) const;
};

// The shared folder's time, in milliseconds since 1970 (UTC). Tests put a
// clock of their own in its place.
class FolderClock {
public:
    virtual ~FolderClock() = default;
    virtual std::int64_t now() const = 0;
};

// The time of the machine that holds the attempts folder, read from a file
// written there (throws the run time's I/O error when it takes no write).
class SharedFolderClock : public FolderClock {
public:
    std::int64_t now() const override;
};

// A new holder's name for a copy of the program: random hex digits.
std::string NewAttemptHolder(AttemptRandom& random);

// The attempt as its file holds it, and back; nothing for a text that is not
// such a file (a torn or hand-edited one is then no open attempt).
std::string ComposeKeptAttempt(const KeptAttempt& attempt);
std::optional<KeptAttempt> ParseKeptAttempt(std::string_view text);

// The file of the student's open attempt (letter case of the name ignored).
std::string KeptAttemptPath(platform::StoredView user);

// The student's open attempt, or nothing.
std::optional<KeptAttempt> LoadKeptAttempt(platform::StoredView user);

// Writes the attempt under its file's lock as the student's open attempt,
// replacing any other; a refused write throws and leaves the file as it was.
void KeepAttempt(const KeptAttempt& attempt);

enum class KeptStep {
    Kept,      // the step is in the file
    TakenOver, // another copy runs the attempt now: nothing was written
    Gone,      // the attempt was ended elsewhere: nothing was written
    Running    // the attempt goes on: the test of its end said no
};

// Adds the answer given to the attempt that holder runs, under the file's lock.
KeptStep KeepAnswer(platform::StoredView user, std::string_view holder, const GivenAnswer& chosen);

// The open attempt passes to holder, under the file's lock: the attempt as it
// then stands, or nothing when none is open.
std::optional<KeptAttempt> TakeOverAttempt(platform::StoredView user, std::string_view holder);

// Ends the open attempt once, whichever copies try at the same time: under
// the file's lock, record runs with the attempt as it stands and the file is
// removed after it. With a holder, only the attempt that this holder still
// runs is ended; a test that would end it is given the attempt to decide
// (for instance, that it is overdue). What the lock found is returned:
// Kept when record ran, else why it did not. A record that throws leaves
// the attempt open.
KeptStep CloseKeptAttempt(platform::StoredView user, std::optional<std::string_view> holder,
                          const std::function<bool(const KeptAttempt&)>& shouldEnd,
                          const std::function<void(const KeptAttempt&)>& record);

// What the student is asked and told about an attempt left open: %1 the
// test's number, %2 a mark; %3 and %4 the sentences of the time left, in
// Kazakh and Russian, only for a timed attempt.
inline constexpr std::string_view kContinueAttemptQuestion =
    "Сізде аяқталмаған %1-тест бар.%3\nЖалғастырасыз ба? «Жоқ» болса, тест осы күйінде "
    "бағаланады.\n"
    "У вас есть незавершённый тест %1.%4\nПродолжить его? При ответе «Нет» тест будет оценён "
    "в нынешнем виде.";
inline constexpr std::string_view kTimeLeftSentenceKz = " Қалған уақыт: %1.";
inline constexpr std::string_view kTimeLeftSentenceRu = " Осталось: %1.";
inline constexpr std::string_view kOverdueEndedMessage =
    "Аяқталмаған %1-тесттің уақыты бітті, ол бағаланды: %2.\n"
    "Время незавершённого теста %1 истекло, он оценён: %2.";
inline constexpr std::string_view kEndedAsItStandsMessage =
    "%1-тест бағаланды: %2.\nТест %1 оценён: %2.";
inline constexpr std::string_view kTakenOverMessage =
    "Бұл тест басқа компьютерде жалғасуда, мұнда жауаптар сақталмайды.\n"
    "Этот тест продолжается на другом компьютере, здесь ответы не сохраняются.";
inline constexpr std::string_view kEndedElsewhereMessage =
    "Бұл тест басқа компьютерде аяқталды.\nЭтот тест завершён на другом компьютере.";
inline constexpr std::string_view kLeaveTestQuestion =
    "Тесттен шығасыз ба? Оны кейін жалғастыруға болады, уақыт жүре береді.\n"
    "Выйти из теста? Его можно будет продолжить позже, время идёт.";

// Every open attempt in the folder, for the register.
std::vector<KeptAttempt> LoadKeptAttempts();

} // namespace quiz
