/*
 * Builds the RtlError texts for file failures. An errno value is first mapped to a run-time error
 * number, which ioErrorText turns into a short message, while systemReason gives a sentence for
 * failed opens and creates. Each throw helper composes its message and throws, never returning.
 */
#include "platform/rtlerror.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// The numbers of the file errors: a few have a text of their own, any other
// shows as "I/O error" and its number.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kInvalidFilename = 123;
constexpr int kDiskFull = 101;

// Several errno values collapse into one run-time number, and an unlisted errno passes through as
// its own number, so ENOSPC gives 101 while ENOMEM keeps its errno value.
int runTimeCode(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
        return kFileNotFound;
    case ENOTDIR:
        return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
        return kAccessDenied;
    case ENOSPC:
        return kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
        return kInvalidFilename;
    default:
        return errnoValue;
    }
}

} // namespace

// kPathNotFound has no text of its own here, so ENOTDIR, mapped to 3, ends as "I/O error 3".
std::string ioErrorText(int code) {
    switch (code) {
    case kFileNotFound:
        return "File not found";
    case kAccessDenied:
        return "File access denied";
    case kDiskFull:
        return "Disk full";
    case kInvalidFilename:
        return "Invalid filename";
    default:
        return "I/O error " + std::to_string(code);
    }
}

// EBUSY is not listed here, so it takes the C library's strerror text even though runTimeCode
// counts it as access denied.
std::string systemReason(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
        return "The system cannot find the file specified";
    case ENOTDIR:
        return "The system cannot find the path specified";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return "Access is denied";
    case ENOSPC:
        return "There is not enough space on the disk";
    default:
        return std::strerror(errnoValue);
    }
}

void throwIoError(int errnoValue) {
    throw RtlError(ioErrorText(runTimeCode(errnoValue)));
}

void throwCannotOpen(const std::string& path, int errnoValue) {
    throw RtlError("Cannot open file \"" + path + "\". " + systemReason(errnoValue));
}

void throwCannotCreate(const std::string& path, int errnoValue) {
    throw RtlError("Cannot create file \"" + path + "\". " + systemReason(errnoValue));
}

void throwUnableToWrite(const std::string& path) {
    throw RtlError("Unable to write to " + path);
}

} // namespace platform
