#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The one failure type of the core. It carries the text that the standard
// error box shows (UTF-8).
class RtlError : public std::runtime_error {
public:
    explicit RtlError(const std::string& message) : std::runtime_error(message) {}
};

// Texts of the file errors.
std::string ioErrorText(int code);
// The system's reason for a failed open or create, as a sentence.
std::string systemReason(int errnoValue);

// The input/output error for an errno value ("File not found",
// "File access denied", "Disk full", "I/O error %d").
[[noreturn]] void throwIoError(int errnoValue);
// "Cannot open file "%s". %s" and "Cannot create file "%s". %s".
[[noreturn]] void throwCannotOpen(const std::string& path, int errnoValue);
[[noreturn]] void throwCannotCreate(const std::string& path, int errnoValue);
// The INI layer's refusal: "Unable to write to %s".
[[noreturn]] void throwUnableToWrite(const std::string& path);

} // namespace platform
