#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "world/base/error.hpp"

namespace cloudhop {

// Where the unsaved edits of a level file are kept: beside it, with
// ".recovery" added ("level.json.recovery"). The level files themselves are
// written only by the editor's save.
std::string RecoveryPathFor(const std::string& levelFile);

// Whether a recovery file exists and was written after its level file (or
// the level file is missing).
bool RecoveryIsNewer(const std::string& levelFile, const std::string& recoveryFile);

// Writes and removes recovery files on a thread of its own, so that a slow
// disk never holds up a frame. Jobs run in the order they were given; each
// file is written as the level files are saved (WriteFileSafely), so a
// failed write (a full disk) leaves the previous recovery file whole.
class RecoveryWriter {
public:
    struct Document {
        std::string path;
        std::string bytes;
    };
    struct Outcome {
        enum class Kind { Written, Removed };
        Kind kind;
        std::optional<Error> error;  // none: done
    };

    RecoveryWriter() = default;
    // Finishes every job already given.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // Writes the documents in order, stopping at the first failure. A write
    // still waiting to start is replaced, as its contents are out of date.
    void Write(std::vector<Document> documents);
    // Removes the files; a file already gone is no failure.
    void Remove(std::vector<std::string> paths);
    // Waits until every job given so far is done.
    void Flush();
    // What the finished jobs came to, oldest first, each reported once.
    std::vector<Outcome> TakeOutcomes();

private:
    struct Job {
        Outcome::Kind kind;
        std::vector<Document> documents;  // Written
        std::vector<std::string> paths;   // Removed
    };

    void push(Job job, bool replaceWaitingWrite);
    void run();
    static Outcome perform(const Job& job);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::vector<Outcome> outcomes_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;  // started with the first job
};

}  // namespace cloudhop
