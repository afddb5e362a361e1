#pragma once

#include "platform/storedtext.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

namespace accounts {

// "test" + n: the key of test n's mark in a user's section, which is also
// the name of the test and of its menu item.
inline std::string MarkKey(int n) {
    return "test" + std::to_string(n);
}

// The state of one run of coursebook, held by the main window; never written
// to disk as a whole.
struct SessionState {
    platform::StoredText CurrentUser;
    std::array<std::uint8_t, 13> UserMarks{}; // indexed 1 to 12 by test number
    std::string CurrentTest;                  // "test1" to "test7": an ASCII component name
    int QuestionNo = 0;
    int CorrectCount = 0;     // questions scored in full
    double PartialPoints = 0; // the scores of questions scored in part (0 to 1 each)
    int QuestionTotal = 0;
    double Percent = 0.0;
    int Mark = 0;
    std::string ChosenAnswer; // "RadioButton1" to "RadioButton5": a component name
    bool SignedIn = false;
    bool UnlockValue = false;
    platform::StoredText AdminLogin;
    platform::StoredText AdminPassword;
    platform::StoredText ReportFile; // as the settings line holds it
    // Whether the settings file was read at start: without it nobody can take
    // the administrator path.
    bool AdminSettingsLoaded = false;
    std::string SavedDirectory; // UTF-8 path
    // The entries of UserMarks that this run changed and has not saved yet: a
    // save writes only these, so that copies of one student lose nothing.
    std::bitset<13> UnsavedMarks;
    // The registration stamp of the student's section as read at sign-in
    // (empty for a section from before stamps). Marks are saved only into a
    // section that still holds it. None for the administrator, whose marks go
    // to the section of the login, made when missing.
    std::optional<platform::StoredText> Registration;
};

} // namespace accounts
