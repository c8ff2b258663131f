/*
 * Keeps recovery files beside level files, running their writes and removals on one worker thread
 * that the first job starts. Write and Remove queue jobs under the mutex, and a new write replaces
 * a write still waiting at the back of the queue. The worker takes jobs in order, performs each
 * with the lock released, and records an Outcome for TakeOutcomes. Flush waits for an empty queue
 * with nothing in progress. The destructor lets the worker finish every queued job before joining
 * it.
 */
#include "world/edit/autosave.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "world/base/files.hpp"

namespace cloudhop {

std::string RecoveryPathFor(const std::string& levelFile) { return levelFile + ".recovery"; }

bool RecoveryIsNewer(const std::string& levelFile, const std::string& recoveryFile) {
    std::error_code ec;
    const auto recovered = std::filesystem::last_write_time(recoveryFile, ec);
    // No readable recovery time means nothing to recover, while a missing level file makes any
    // recovery newer.
    if (ec) return false;
    const auto saved = std::filesystem::last_write_time(levelFile, ec);
    if (ec) return true;
    return recovered > saved;
}

RecoveryWriter::~RecoveryWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void RecoveryWriter::Write(std::vector<Document> documents) {
    push(Job{Outcome::Kind::Written, std::move(documents), {}}, true);
}

void RecoveryWriter::Remove(std::vector<std::string> paths) {
    push(Job{Outcome::Kind::Removed, {}, std::move(paths)}, false);
}

void RecoveryWriter::push(Job job, bool replaceWaitingWrite) {
    {
        std::lock_guard lock(mutex_);
        // Only the back job is replaced, so a write never jumps a removal queued after an earlier
        // write.
        if (replaceWaitingWrite && !jobs_.empty() && jobs_.back().kind == Outcome::Kind::Written) {
            jobs_.back() = std::move(job);
        } else {
            jobs_.push_back(std::move(job));
        }
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

void RecoveryWriter::Flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

std::vector<RecoveryWriter::Outcome> RecoveryWriter::TakeOutcomes() {
    std::lock_guard lock(mutex_);
    return std::exchange(outcomes_, {});
}

void RecoveryWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        // Jobs given before the end are still done: they are the edits
        // that must not be lost when the game closes.
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // busy_ keeps Flush waiting while a job already taken off the queue is still being
        // performed.
        busy_ = true;
        lock.unlock();
        Outcome outcome = perform(job);
        lock.lock();
        busy_ = false;
        outcomes_.push_back(std::move(outcome));
        changed_.notify_all();
    }
}

RecoveryWriter::Outcome RecoveryWriter::perform(const Job& job) {
    Outcome outcome{job.kind, std::nullopt};
    if (job.kind == Outcome::Kind::Written) {
        for (const Document& doc : job.documents) {
            if (auto written = WriteFileSafely(doc.path, doc.bytes); !written) {
                outcome.error = written.error();
                break;
            }
        }
        return outcome;
    }
    for (const std::string& path : job.paths) {
        // Every path is tried, and only the first failure is reported.
        if (std::remove(path.c_str()) != 0 && errno != ENOENT && !outcome.error) {
            outcome.error = Error(Sprintf("remove %s: %s", path, std::strerror(errno)));
        }
    }
    return outcome;
}

}  // namespace cloudhop
