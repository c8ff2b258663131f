#pragma once

#include <string>
#include <vector>

#include "world/play/world.hpp"
#include "world/search/reachability.hpp"

namespace cloudhop {

// Rules of thumb for levels played by people, not by a perfect player:
// where simulated and real players died most in the shipped levels.
struct LayoutRules {
    // The longest stretch of columns without a flag (from the start to the
    // first flag, between flags, and from the last flag to the exit).
    int flaglessColumns = 40;
    // A flag at least this many cells before a hazard ahead of it (water,
    // lava, spikes), so that a respawn is not a blind step into it.
    int flagToHazard = 3;
    // Floor this narrow, between two pits or hazards, is the only place a
    // jump can land.
    int islandColumns = 4;
    // How long the foes are watched to learn where they walk and hop.
    int watchSteps = 30 * 60;
};

struct LayoutIssue {
    GridCell cell;
    std::string text;
};

// Where the level breaks the rules, left to right: a stretch without a
// flag, a flag close before a hazard, a foe whose walk or hop covers the
// foot or the top of a ladder, the only landing of a jump or a drop, or the
// two cells before the exit sign.
std::vector<LayoutIssue> CheckLayout(const World& start, const LayoutRules& rules = {});

}  // namespace cloudhop
