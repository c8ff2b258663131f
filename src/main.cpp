/*
 * Parses the command line and runs exactly one command, checked in a fixed order, with the game
 * itself as the fallback.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "game/command_line.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto command = cloudhop::ParseCommandLine(args);
    if (!command) {
        std::fprintf(stderr, "%s\n", command.error().Message().c_str());
        // A command line that fails to parse prints its error to stderr and exits with status 2.
        return 2;
    }
    if (command->help) {
        std::fputs(cloudhop::HelpText().c_str(), stdout);
        return 0;
    }
    // Only the first flag that is set counts: with both export and import set, only the export
    // runs.
    if (command->exportDir) return cloudhop::RunExportCommand(*command);
    if (command->import) return cloudhop::RunImportCommand(*command);
    if (command->softlockSearch) return cloudhop::RunSoftlockSearchCommand(*command);
    if (command->replay) return cloudhop::RunReplayCommand(*command);
    if (command->solve) return cloudhop::RunSolveCommand(*command);
    if (command->check) return cloudhop::RunCheckCommand(*command);
    return cloudhop::RunGameCommand(*command);
}
