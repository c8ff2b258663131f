#pragma once

// Killing a piece of work at each of its file operations in turn: the work
// runs in a forked child under ptrace, and the child gets SIGKILL on entry
// to its Nth system call that changes files, before the call is made. A
// kill at every N, from 0 until the work ends by itself, covers every
// instant at which a crash or a power cut could stop it.

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace cloudhop::testing_support {

// Whether the system call changes what is on disk: made, written, synced,
// renamed or removed. An open counts when it may create or write.
inline bool ChangesFiles(const __ptrace_syscall_info& call) {
#if defined(__x86_64__)
    const auto flags = [&](int at) { return static_cast<long>(call.entry.args[at]); };
    switch (call.entry.nr) {
        case SYS_open:
            return (flags(1) & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
        case SYS_openat:
            return (flags(2) & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
        case SYS_fsync:
        case SYS_fdatasync:
        case SYS_ftruncate:
        case SYS_fchmod:
        case SYS_chmod:
        case SYS_fchown:
        case SYS_rename:
        case SYS_renameat:
        case SYS_renameat2:
        case SYS_mkdir:
        case SYS_mkdirat:
        case SYS_unlink:
        case SYS_unlinkat:
        case SYS_rmdir:
        case SYS_link:
        case SYS_linkat:
        case SYS_symlink:
        case SYS_symlinkat:
            return true;
        default:
            return false;
    }
#else
    (void)call;
    return false;
#endif
}

// Whether this machine can run KilledAt (x86-64 Linux with ptrace allowed).
inline bool CanKillAtFileOperations() {
#if defined(__x86_64__)
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#else
    return false;
#endif
}

// Runs `work` in a child and kills it on entry to its `killAt`-th file
// operation (from 0). True when it was killed; false when it ended first
// (then `killAt` is past its last operation). The child's exit code is
// 0 when the work returned true.
inline bool KilledAt(int killAt, const std::function<bool()>& work, bool* workSucceeded = nullptr) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int seen = 0;
    int pass = 0;  // a signal the child gets, handed on
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
        pass = 0;
        if (::waitpid(child, &status, 0) != child) return false;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (workSucceeded != nullptr) *workSucceeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            return false;
        }
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info call{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof call), &call) <= 0) continue;
        if (call.op != PTRACE_SYSCALL_INFO_ENTRY || !ChangesFiles(call)) continue;
        if (seen++ == killAt) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return true;
        }
    }
}

}  // namespace cloudhop::testing_support
