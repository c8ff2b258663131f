/*
 * Rates levels by the level check and caches each rating by fingerprint, running one check at a
 * time on a worker. Want queues a level unless it is already known, running or queued; Poll,
 * called repeatedly, collects a finished rating into the cache and starts the next queued job;
 * Find reads the cache.
 */
#include "world/search/level_ratings.hpp"

#include <algorithm>
#include <utility>

namespace cloudhop {

// The novice share comes from the first player profile when players ran; otherwise it stays -1.
LevelRating RatingOf(const LevelCheck& check) {
    if (check.difficulty) {
        return {LevelRating::Kind::Rated, check.difficulty->score,
                check.players ? check.players->profiles[0].ClearPercent() : -1};
    }
    // Any other outcome, such as a check stopped early, gives the default Unknown rating.
    if (check.solve.outcome == SolveResult::Outcome::NoRoute) return {LevelRating::Kind::NoRoute, 0};
    return {};
}

std::string RatingText(const std::optional<LevelRating>& rating) {
    if (!rating) return "difficulty ...";
    switch (rating->kind) {
        case LevelRating::Kind::Rated:
            if (rating->novicePercent >= 0) {
                return Sprintf("difficulty %d, novices %d%%", rating->difficulty, rating->novicePercent);
            }
            return Sprintf("difficulty %d", rating->difficulty);
        case LevelRating::Kind::NoRoute: return "no route found";
        // Unknown falls through to the text after the switch.
        case LevelRating::Kind::Unknown: break;
    }
    return "difficulty unknown";
}

std::optional<LevelRating> LevelRatings::Find(const std::string& fingerprint) const {
    const auto found = known_.find(fingerprint);
    if (found == known_.end()) return std::nullopt;
    return found->second;
}

void LevelRatings::Want(const std::string& fingerprint, WorldMaker make) {
    if (known_.contains(fingerprint)) return;
    if (running_ && running_->fingerprint == fingerprint) return;
    if (std::ranges::any_of(queue_, [&](const Job& job) { return job.fingerprint == fingerprint; })) return;
    queue_.push_back(Job{fingerprint, std::move(make)});
}

bool LevelRatings::Poll(bool run) {
    bool known = false;
    if (running_) {
        // The cancelled job goes back to the front, so it is checked first when polling resumes.
        if (!run) {
            search_.Cancel();
            queue_.push_front(std::move(*running_));
            running_.reset();
            return false;
        }
        auto rating = search_.Take();
        // No result yet means the check is still running, so nothing new starts.
        if (!rating) return false;
        known_[running_->fingerprint] = *rating;
        running_.reset();
        known = true;
    }
    if (!run || queue_.empty()) return known;
    running_ = std::move(queue_.front());
    queue_.pop_front();
    // The lambda captures only a copy of the maker, so the job's state is not touched from the
    // worker.
    search_.Start([make = running_->make](std::stop_token stop) {
        auto world = make();
        // A level that cannot be made into a world shows its error elsewhere.
        if (!world) return LevelRating{};
        CheckOptions options;
        options.secondsLimit = Seconds;
        options.stop = stop;
        options.players = DefaultPlayerRuns;
        return RatingOf(CheckLevel(*world, options));
    });
    return known;
}

}  // namespace cloudhop
