#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace cloudhop {

// One search at a time on a worker thread. Starting another or cancelling
// stops the one running (through the stop token it is given).
template <typename Result>
class BackgroundSearch {
public:
    BackgroundSearch() = default;
    BackgroundSearch(BackgroundSearch&&) noexcept = default;
    BackgroundSearch& operator=(BackgroundSearch&&) noexcept = default;
    ~BackgroundSearch() { Cancel(); }

    void Start(std::function<Result(std::stop_token)> search) {
        Cancel();
        auto slot = std::make_shared<Slot>();
        slot_ = slot;
        thread_ = std::jthread([slot, search = std::move(search)](std::stop_token stop) {
            Result result = search(stop);
#ifdef __GLIBC__
            // The search's many small states were freed into this thread's
            // arena, which would otherwise keep them resident for the rest
            // of the run: a check of a large level holds up to about 100 MiB.
            malloc_trim(0);
#endif
            const std::lock_guard lock(slot->mutex);
            slot->result = std::move(result);
            slot->finished = true;
        });
    }

    // Stops the search (waiting for the worker) and drops its answer.
    void Cancel() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        slot_.reset();
    }

    bool Running() const { return thread_.joinable() && !Finished(); }

    // The answer, once, when the search has ended.
    std::optional<Result> Take() {
        if (!slot_) return std::nullopt;
        std::optional<Result> result;
        {
            const std::lock_guard lock(slot_->mutex);
            if (!slot_->finished) return std::nullopt;
            result = std::move(slot_->result);
        }
        if (thread_.joinable()) thread_.join();
        slot_.reset();
        return result;
    }

private:
    struct Slot {
        std::mutex mutex;
        std::optional<Result> result;
        bool finished = false;
    };
    bool Finished() const {
        if (!slot_) return true;
        const std::lock_guard lock(slot_->mutex);
        return slot_->finished;
    }

    std::shared_ptr<Slot> slot_;
    std::jthread thread_;
};

}  // namespace cloudhop
