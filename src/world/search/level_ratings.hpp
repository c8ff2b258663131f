#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "world/base/error.hpp"
#include "world/play/world.hpp"
#include "world/search/background.hpp"
#include "world/search/level_check.hpp"

namespace cloudhop {

// What the level check says of a level's difficulty.
struct LevelRating {
    enum class Kind { Rated, NoRoute, Unknown };
    Kind kind = Kind::Unknown;
    int difficulty = 0;  // Rated: 0 to 100
    // Rated, once simulated players have played it: the share of novices
    // who clear it within 10 tries, in percent (-1: not played).
    int novicePercent = -1;

    bool operator==(const LevelRating&) const = default;
};

// Rated when the check found a route and rated it; NoRoute when it found
// none; Unknown when it stopped early.
LevelRating RatingOf(const LevelCheck& check);

// "difficulty 42" (", novices 90%" after it once players have played),
// "no route found" or "difficulty unknown"; while the
// rating is not known yet, "difficulty ...".
std::string RatingText(const std::optional<LevelRating>& rating);

// The difficulty of many levels, each worked out once by the whole level
// check on a worker thread, one level at a time, in the order asked, and
// kept by the level's fingerprint: a level changed since is a new level.
class LevelRatings {
public:
    // Makes the world of a level's start; called on the worker.
    using WorldMaker = std::function<Result<World>()>;
    // The longest each search of one level's check may run.
    static constexpr double Seconds = 120;

    // The rating worked out for a fingerprint, if any.
    std::optional<LevelRating> Find(const std::string& fingerprint) const;
    // Queues a level, unless its rating is known or it is queued already.
    void Want(const std::string& fingerprint, WorldMaker make);
    // Takes up a check that has ended and starts the next one queued. With
    // `run` false the one running stops (its level goes back to the front
    // of the queue) and none starts. True when a rating became known.
    bool Poll(bool run = true);
    // Levels queued or being checked.
    bool Busy() const { return running_.has_value() || !queue_.empty(); }

private:
    struct Job {
        std::string fingerprint;
        WorldMaker make;
    };

    std::map<std::string, LevelRating> known_;
    std::deque<Job> queue_;
    std::optional<Job> running_;
    BackgroundSearch<LevelRating> search_;
};

}  // namespace cloudhop
