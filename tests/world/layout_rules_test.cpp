#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tiny_level.hpp"
#include "world/search/layout_rules.hpp"

// The rules of thumb for levels played by people: flags often enough and
// not just before a hazard, foes away from ladders, landings and the exit.
namespace cloudhop {
namespace {

using namespace testing_support;

void PassThrough(Settings& s) {
    for (const char* name : {"flag_green"}) s.NoCollisionTiles.push_back(name);
}

std::vector<std::string> Texts(const Level& level) {
    std::vector<std::string> texts;
    LayoutRules rules;
    rules.watchSteps = 600;
    for (const LayoutIssue& issue : CheckLayout(level.Make(), rules)) texts.push_back(issue.text);
    return texts;
}

// A walk of `columns` columns with the exit near its end and the given
// changes to the row the player stands in and to the ground.
Level Walk(int columns, std::vector<std::pair<int, char>> above, std::vector<std::pair<int, char>> ground = {},
           std::vector<std::pair<std::int64_t, std::int64_t>> frogs = {}) {
    std::vector<std::string> rows(5, std::string(static_cast<size_t>(columns), '.'));
    std::string floor(static_cast<size_t>(columns), '#');
    rows[4][static_cast<size_t>(columns - 2)] = 'E';
    for (auto [x, c] : above) rows[4][static_cast<size_t>(x)] = c;
    for (auto [x, c] : ground) floor[static_cast<size_t>(x)] = c;
    rows.push_back(floor);
    rows.push_back(std::string(static_cast<size_t>(columns), '#'));
    return Level{rows, frogs, {}, {}, PassThrough};
}

TEST(LayoutRules, SayWhereALevelIsHardOnPeople) {
    struct Case {
        const char* what;
        Level level;
        std::vector<std::string> issues;
    };
    const Case cases[] = {
        {"a short walk", Walk(20, {}), {}},
        {"a long walk without a flag", Walk(60, {}), {"57 columns without a flag from column 1 to 58"}},
        {"the same with a flag half way", Walk(60, {{30, 'F'}}), {}},
        {"a flag just before water",
         Walk(20, {{8, 'F'}}, {{10, '~'}, {11, '~'}}),
         {"the flag at (8, 4) is 2 cells before a hazard"}},
        {"a flag three cells before water", Walk(20, {{7, 'F'}}, {{10, '~'}, {11, '~'}}), {}},
        {"a frog at the exit",
         Walk(20, {}, {}, {{17, 4}}),
         {"a foe walks or hops at the way into the exit at (16, 4)",
          "a foe walks or hops at the way into the exit at (17, 4)"}},
        {"a frog away from the exit", Walk(20, {}, {}, {{9, 4}}), {}},
        {"a frog on an island between waters",
         Walk(20, {}, {{6, '~'}, {7, '~'}, {11, '~'}, {12, '~'}}, {{9, 4}}),
         {"a foe walks or hops at the only landing at (8, 4)", "a foe walks or hops at the only landing at (9, 4)",
          "a foe walks or hops at the only landing at (10, 4)"}},
        {"a frog on the ground past the island",
         Walk(30, {}, {{6, '~'}, {7, '~'}, {11, '~'}, {12, '~'}}, {{18, 4}}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Texts(c.level), c.issues);
    }
}

TEST(LayoutRules, AFoeAtTheFootOrTheTopOfALadder) {
    // The exit on the wall the ladder climbs; a low wall keeps the second
    // frog to its own corner. The ladder's corner is also where a player
    // lands who drops from the low wall.
    const std::vector<std::string> rows{"..........", "......H..E", "......H###",
                                        "....#.H###", "....#.H###", "##########"};
    EXPECT_EQ(Texts(Level{rows, {{6, 4}}}),
              (std::vector<std::string>{"a foe walks or hops at the only landing at (5, 4)",
                                        "a foe walks or hops at the foot of the ladder at (6, 4)",
                                        "a foe walks or hops at the only landing at (6, 4)"}));
    EXPECT_TRUE(Texts(Level{rows, {{2, 4}}}).empty());
}

}  // namespace
}  // namespace cloudhop
