#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace cloudhop::testing_support {

// The user that permission tests run as when the tests run as root (CI
// does), so that read-only files and folders refuse writes as they do for
// players.
struct TestUser {
    uid_t uid;
    gid_t gid;
};

inline TestUser UnprivilegedUser() {
    if (::geteuid() != 0) return {::geteuid(), ::getegid()};
    if (const passwd* nobody = ::getpwnam("nobody")) return {nobody->pw_uid, nobody->pw_gid};
    return {65534, 65534};
}

// Runs fn in a forked child and returns the text it returned, or a line
// saying how the child failed. With unprivileged, a child of root first
// becomes UnprivilegedUser(). Files fn makes belong to that user.
inline std::string RunInChild(const std::function<std::string()>& fn, bool unprivileged = false) {
    int fds[2];
    if (::pipe(fds) != 0) return "child: no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return "child: no fork";
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        if (unprivileged && ::geteuid() == 0) {
            const TestUser user = UnprivilegedUser();
            if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) {
                out = "child: cannot drop privileges";
            }
        }
        if (out.empty()) out = fn();
        for (size_t at = 0; at < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + at, out.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child: ended with status " + std::to_string(status);
    return out;
}

}  // namespace cloudhop::testing_support
