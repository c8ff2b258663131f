#pragma once

#include <optional>
#include <string>
#include <vector>

#include "world/base/error.hpp"

namespace cloudhop {

// What the game was asked to do on its command line.
struct CommandLine {
    std::optional<std::string> record;  // --record FILE: play, keeping the inputs
    std::optional<std::string> replay;  // --replay FILE: run the inputs headless
    std::optional<std::string> level;   // --level DIR: the level folder to use
    bool solve = false;                 // --solve [DIR]: look for a winning route headless
    bool check = false;                 // --check [DIR]: the level's whole check headless
    bool json = false;                  // --json: the check as one JSON object
    bool softlockSearch = false;        // --softlock-search: look for places the player cannot leave
    std::optional<std::string> steps;   // --steps N: how long the search plays
    std::optional<std::string> seed;    // --seed S: which random inputs it plays (or the check's players)
    std::optional<std::string> players;  // --players N: the check's simulated runs per profile
    std::optional<std::string> out;     // --out FILE: where the route, a soft-lock's replay or a package goes
    bool help = false;                  // --help: print the usage and the options
    std::optional<std::string> exportDir;  // --export DIR: pack the level in DIR into --out FILE
    std::optional<std::string> import;     // --import FILE: add a level package to the player's levels
    bool replace = false;                  // --replace: an import may replace the level of the same id
    std::optional<std::string> open;       // FILE.cloudhop: start the game and import it there
};

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);
// The usage and one line per option, as --help prints them.
std::string HelpText();

// Runs a replay without a window and prints its lines; the exit code.
int RunReplayCommand(const CommandLine& command);
// Searches the level for a winning route without a window, prints the
// answer and writes the route; the exit code.
int RunSolveCommand(const CommandLine& command);
// Checks the level without a window (route, reachable cells, unreachable
// items, needs, difficulty, dead ends) and prints the lines or the JSON; 0
// without problems, 1 with, 2 when the level cannot be read.
int RunCheckCommand(const CommandLine& command);
// Searches the level for soft-locks without a window; 0 when none is found,
// 1 when one is (its replay written), 2 on bad input.
int RunSoftlockSearchCommand(const CommandLine& command);
// Packs a level folder into a package without a window; the exit code.
int RunExportCommand(const CommandLine& command);
// Adds a package to the player's levels without a window; the exit code.
int RunImportCommand(const CommandLine& command);
// Plays in the window; with --record writes the inputs at the end.
int RunGameCommand(const CommandLine& command);

}  // namespace cloudhop
