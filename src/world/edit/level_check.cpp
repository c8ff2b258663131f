/*
 * Runs the editor's BackgroundSolve. Start drops any earlier check and launches a new one with a
 * time limit, and Poll takes a finished result's headline and route and prints its description.
 */
#include "world/edit/level_check.hpp"

namespace cloudhop {

void LevelCheck::Start(Result<World> world) {
    Drop();
    // A world that could not be made never reaches the solver: its error is printed and kept as
    // the status line.
    if (!world) {
        line_ = Sprintf("solve: %v", world.error());
        print_(line_ + "\n");
        return;
    }
    SolveOptions options;
    options.secondsLimit = Seconds;
    solve_.Start(std::move(*world), options);
    line_ = CheckingLine;
}

void LevelCheck::Drop() {
    solve_.Cancel();
    line_.clear();
    route_.clear();
}

void LevelCheck::Poll() {
    auto result = solve_.Take();
    if (!result) return;
    line_ = SolveHeadline(*result);
    route_ = std::move(result->trail);
    print_(DescribeSolve(*result));
}

}  // namespace cloudhop
