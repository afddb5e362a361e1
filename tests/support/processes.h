#pragma once

#ifndef _WIN32

#include <cerrno>
#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Other copies of the program, as forked processes: they share the folder and
// nothing else, and may be killed at any point.
namespace testsupport {

// The account of the unprivileged user that a test may switch to.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

inline bool isRoot() {
    return ::geteuid() == 0;
}

// Starts body in a child process, as the unprivileged user when asked; its
// result is the exit code, 99 when it threw.
inline pid_t startCopy(const std::function<int()>& body, bool unprivileged = false) {
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    int code = 98;
    if (!unprivileged ||
        (::setgroups(0, nullptr) == 0 && ::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0)) {
        try {
            code = body();
        } catch (...) {
            code = 99;
        }
    }
    ::_exit(code);
}

// The child's exit code, or minus the signal that ended it.
inline int waitCopy(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1000;
    }
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

inline int runCopy(const std::function<int()>& body, bool unprivileged = false) {
    return waitCopy(startCopy(body, unprivileged));
}

// Ends the calling process at once, as a kill from outside would: no
// destructor runs, no buffer is flushed, the system releases the locks.
[[noreturn]] inline void killSelf() {
    ::raise(SIGKILL);
    ::_exit(97);
}

} // namespace testsupport

#endif
