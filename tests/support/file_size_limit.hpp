#pragma once

// A full disk, as far as this process can tell: while a FileSizeLimit
// lives, writes that would make a file larger than the limit fail part-way
// (for root too), instead of the process being stopped by SIGXFSZ.

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

namespace cloudhop::testing_support {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previousAction_);
        ::getrlimit(RLIMIT_FSIZE, &previousLimit_);
        struct rlimit small = previousLimit_;
        small.rlim_cur = static_cast<rlim_t>(bytes);
        active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
        ::sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit could be set.
    bool active() const { return active_; }

private:
    struct sigaction previousAction_ {};
    struct rlimit previousLimit_ {};
    bool active_ = false;
};

}  // namespace cloudhop::testing_support
