#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "world/base/error.hpp"
#include "world/play/world.hpp"
#include "world/search/solver.hpp"

namespace cloudhop {

// The editor's check that the level can be won, run in the background so
// the editor stays usable: started with a fresh world of the level as
// designed, dropped by any edit, and its answer taken up once it ends. The
// caller gives where the answer's lines go.
class LevelCheck {
public:
    using Print = std::function<void(const std::string&)>;
    // What the status line says while a check runs.
    static constexpr const char* CheckingLine = "checking...";
    // The longest a check may run before it gives up.
    static constexpr double Seconds = 120;

    explicit LevelCheck(Print print) : print_(std::move(print)) {}

    // Starts over with `world` (the level as designed now); a world that
    // could not be made is the answer at once.
    void Start(Result<World> world);
    // Stops a check under way and forgets the last answer.
    void Drop();
    // Takes up the answer of a check that has ended.
    void Poll();

    bool Running() const { return solve_.Running(); }
    // "checking..." or the last answer's headline; empty when there is none.
    const std::string& Line() const { return line_; }
    // Whether the line says something is wrong with the level.
    bool Failed() const { return !line_.empty() && line_ != CheckingLine && !line_.starts_with("solve: winnable"); }
    // The centre of the player along the route found, one point per step.
    const std::vector<std::pair<float, float>>& Route() const { return route_; }

private:
    Print print_;
    BackgroundSolve solve_;
    std::string line_;
    std::vector<std::pair<float, float>> route_;
};

}  // namespace cloudhop
