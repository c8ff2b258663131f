/*
 * Tests how a finished level check becomes the editor's problem list, summary lines and status
 * line, and how DesignCheck runs a check. ProblemsOf turns a LevelCheck into problems ordered by
 * their middle x, and CheckSummary turns it into lines of text. DesignCheck is started with a made
 * world or with a failure and runs until Running turns false. Poll then takes its answer in, and
 * Problems, Line and NextProblem read from that answer until Drop clears it. The callback given to
 * DesignCheck receives the text the check prints.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "world/edit/design_check.hpp"
#include "support/tiny_level.hpp"

// The editor's check: the problems it lists and visits with N, in order,
// and what its panel says besides.
namespace cloudhop {
namespace {

using namespace testing_support;

// Keeps only each problem's text, so whole lists compare in one EXPECT_EQ.
std::vector<std::string> Texts(const std::vector<CheckProblem>& problems) {
    std::vector<std::string> texts;
    for (const CheckProblem& problem : problems) texts.push_back(problem.text);
    return texts;
}

TEST(DesignCheck, ProblemsGoLeftToRightWhateverTheirKind) {
    LevelCheck check;
    check.solve.outcome = SolveResult::Outcome::Winnable;
    check.unreachable = {{TouchKind::Coin, 9, 2}, {TouchKind::Checkpoint, 3, 4}, {TouchKind::Coin, 3, 1}};
    check.reach.deadEnds = {{400.5f, 100}, {1000, 50}};
    // The last two arguments size the box used for dead ends: half of 40 and half of 60 are added,
    // so (400.5, 100) becomes (420.5, 130).
    const std::vector<CheckProblem> problems = ProblemsOf(check, 40, 60);
    // Ordered by middle x: the coin and the checkpoint in column 3 both sit at 3 * 64 + 32 = 224,
    // with the row-1 coin first, then the dead end at 420.5, the column-9 coin at 608 and the dead
    // end at 1020.
    EXPECT_EQ(Texts(problems), (std::vector<std::string>{"unreachable coin at (3, 1)",
                                                         "unreachable checkpoint at (3, 4)", "dead end at (400.5, 100)",
                                                         "unreachable coin at (9, 2)", "dead end at (1000, 50)"}));
    // An item's middle is its cell's; a dead end's the player's box there.
    EXPECT_EQ(problems[0].x, 3 * 64 + 32);
    EXPECT_EQ(problems[0].y, 64 + 32);
    EXPECT_EQ(problems[2].kind, CheckProblem::Kind::DeadEnd);
    EXPECT_EQ(problems[2].x, 420.5f);
    EXPECT_EQ(problems[2].y, 130);

    LevelCheck lost;
    lost.solve.outcome = SolveResult::Outcome::NoRoute;
    lost.solve.furthestX = 300;
    lost.solve.furthestY = 200;
    lost.unreachable = {{TouchKind::Coin, 1, 1}};
    // A lost search adds a problem naming its furthest point, which ends the list here.
    EXPECT_EQ(Texts(ProblemsOf(lost, 40, 60)),
              (std::vector<std::string>{"unreachable coin at (1, 1)", "no route found; furthest point (300, 200)"}));
    // A search that gave up found no problem: it said nothing either way.
    LevelCheck gaveUp;
    gaveUp.solve.outcome = SolveResult::Outcome::GaveUp;
    gaveUp.gaveUp = true;
    EXPECT_TRUE(ProblemsOf(gaveUp, 40, 60).empty());
    // The node count reads 0 because this LevelCheck never set one.
    EXPECT_EQ(CheckSummary(gaveUp),
              (std::vector<std::string>{"gave up after 0 nodes", "the check stopped before its end"}));
}

// Waits at most 120 seconds, looking every 2 milliseconds, then calls Poll so a finished answer is
// taken in; if time runs out, the later ASSERT on Answer fails instead of the test hanging.
void Await(DesignCheck& check) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (check.Running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    check.Poll();
}

// Adds these names to the settings' NoCollisionTiles for this level.
void PassThrough(Settings& s) {
    for (const char* name : {"coin_gold", "gem_blue", "flag_green"}) s.NoCollisionTiles.push_back(name);
}

TEST(DesignCheck, NVisitsEveryProblemAndStartsOverAfterTheLast) {
    // A coin sealed in a box at the left, a pit at the right of it.
    const Level level{{"..................", "..................", "....###...........", "....#o#...........",
                       "....###...........", "..................", "................E.", "##########..######",
                       "##########..######", "##########..######", "##################"},
                      {},
                      {},
                      {},
                      PassThrough};
    // The callback appends everything the check prints, so it can be compared with DescribeCheck
    // of the answer.
    std::string printed;
    DesignCheck check([&](const std::string& text) { printed += text; });
    EXPECT_EQ(check.NextProblem(), nullptr) << "no answer yet";
    // Right after Start, before any answer, the status line is the constant checking line.
    check.Start(level.Make());
    EXPECT_EQ(check.Line(), DesignCheck::CheckingLine);
    Await(check);
    ASSERT_TRUE(check.Answer());
    EXPECT_EQ(printed, DescribeCheck(*check.Answer()));
    // The status line is the first printed line with the problem count added.
    EXPECT_EQ(check.Line(), printed.substr(0, printed.find('\n')) + "; 2 problems");
    EXPECT_TRUE(check.Failed());
    ASSERT_EQ(check.Problems().size(), 2u) << printed;
    // The sealed coin is in column 5, row 3 of the drawn rows; the second problem is a dead end.
    EXPECT_EQ(check.Problems()[0].text, "unreachable coin at (5, 3)");
    EXPECT_EQ(check.Problems()[1].kind, CheckProblem::Kind::DeadEnd);
    EXPECT_FALSE(check.Shown());
    std::vector<const CheckProblem*> visited;
    // Three presses of N on two problems wrap around to 0, 1, then 0 again, so Shown holds 0
    // afterwards; before the first press it was empty.
    for (int i = 0; i < 3; ++i) visited.push_back(check.NextProblem());
    EXPECT_EQ(visited, (std::vector<const CheckProblem*>{&check.Problems()[0], &check.Problems()[1],
                                                         &check.Problems()[0]}));
    EXPECT_EQ(check.Shown(), 0u);

    const std::vector<std::string> summary = CheckSummary(*check.Answer());
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_EQ(summary[0].rfind("winnable in ", 0), 0u);
    EXPECT_EQ(summary[1].rfind("difficulty ", 0), 0u);
    EXPECT_EQ(summary[2], "needs no special move");
    EXPECT_EQ(summary[3].rfind("reachable cells ", 0), 0u);

    // Drop clears the answer, the problem list and the status line, and NextProblem goes back to
    // nullptr.
    check.Drop();
    EXPECT_FALSE(check.Answer());
    EXPECT_TRUE(check.Problems().empty());
    EXPECT_EQ(check.NextProblem(), nullptr);
    EXPECT_EQ(check.Line(), "");
}

TEST(DesignCheck, AFlatWalkHasNoProblemsAndAWorldNotMadeIsTheAnswer) {
    DesignCheck check([](const std::string&) {});
    check.Start(Level{{"..........", "..........", "..........", "..........", "........E.", "##########"}}.Make());
    Await(check);
    ASSERT_TRUE(check.Answer());
    EXPECT_FALSE(check.Failed());
    EXPECT_TRUE(check.Problems().empty());
    EXPECT_FALSE(check.Route().empty());

    std::string printed;
    DesignCheck broken([&](const std::string& text) { printed += text; });
    // A world that could not be made is taken as the answer at once: nothing runs, and the check
    // counts as failed.
    broken.Start(Fail(Error("spawn frog at (3,3): no such picture")));
    EXPECT_FALSE(broken.Running());
    EXPECT_TRUE(broken.Failed());
    EXPECT_EQ(printed, "check: spawn frog at (3,3): no such picture\n");
    // The status line is the printed text without its trailing newline.
    EXPECT_EQ(broken.Line() + "\n", printed);
}

}  // namespace
}  // namespace cloudhop
