#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace cloudhop::testing_support {

// Sends what the process writes to standard output or standard error into a
// temporary file while it lives. Text() reads the file without flushing the
// C stream, so a line the code left unflushed does not show.
class CapturedOutput {
public:
    explicit CapturedOutput(std::FILE* stream) : stream_(stream), fd_(fileno(stream)) {
        std::fflush(stream_);
        char name[] = "/tmp/cloudhop-captured-XXXXXX";
        file_ = mkstemp(name);
        if (file_ >= 0) unlink(name);
        saved_ = dup(fd_);
        if (file_ < 0 || saved_ < 0 || dup2(file_, fd_) < 0) ADD_FAILURE() << "cannot capture fd " << fd_;
    }
    ~CapturedOutput() {
        Restore();
        if (file_ >= 0) close(file_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::string Text() const {
        std::string text;
        char buffer[4096];
        off_t at = 0;
        for (ssize_t n; (n = pread(file_, buffer, sizeof buffer, at)) > 0; at += n) text.append(buffer, size_t(n));
        return text;
    }

    // Puts the stream back; what was captured stays readable.
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stream_);
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }

private:
    std::FILE* stream_;
    int fd_;
    int file_ = -1;
    int saved_ = -1;
};

}  // namespace cloudhop::testing_support
