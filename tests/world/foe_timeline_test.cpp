#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/tiny_level.hpp"
#include "world/play/world.hpp"

// Worlds that share their foes' moves step exactly as worlds that work
// every foe out for themselves: stomped, over used blocks, in copies.
namespace cloudhop {
namespace {

using namespace testing_support;

constexpr std::uint8_t L = PlayerInput::Left;

// The keys of a run: each held for so many steps.
struct Held {
    std::uint8_t keys;
    int steps;
};

std::vector<PlayerInput> Keys(const std::vector<Held>& script) {
    std::vector<PlayerInput> out;
    for (const Held& h : script) out.insert(out.end(), static_cast<size_t>(h.steps), PlayerInput{h.keys});
    return out;
}

// A crate whose used picture keeps only its lower half solid: a foe on it
// sinks once it is used.
void HalfCrate(Settings& s) { s.SpecialBlockTiles.push_back("crate"); }

Level WithCrates(std::vector<std::string> rows, std::vector<PlacedEntity> foes) {
    return Level{std::move(rows),
                 {},
                 {{'C', "crate_active"}},
                 {SolidSprite("crate_active", 64, 64), SolidSprite("crate", 64, 64, 32)},
                 HalfCrate,
                 std::move(foes)};
}

TEST(FoeTimeline, SharedFoeMovesStepExactlyAsTheirOwn) {
    const std::vector<std::string> open = {"..................", "..................", "..................",
                                           "..................", "................E.", "##################"};
    struct Case {
        const char* what;
        Level level;
        std::vector<PlayerInput> keys;
        // What must happen on the way, or the case proves nothing.
        std::optional<WorldEvent> expected;
    };
    const Case cases[] = {
        {"frogs walking, hopping and turning at a wall",
         Level{{"..................", "..................", "..................", "..................",
                "#...............E#", "##################"},
               {{4, 4}, {9, 4}, {14, 4}}},
         Keys({{0, 200}, {R, 40}, {0, 400}}), WorldEvent::Died},
        {"a frog stomped from above", Level{open, {{6, 4}, {12, 4}}}, Keys({{0, 150}, {U, 60}, {0, 200}}),
         WorldEvent::Stomped},
        {"every kind of foe",
         Level{{"..................", "..................", "..................", "..................",
                "................E.", "#####~~~##########", "##################"},
               {},
               {},
               {},
               {},
               {{"snail_idle", 10, 4, false},
                {"bee_a", 12, 2, true},
                {"slime_idle", 14, 4, false},
                {"fish_a", 6, 5, false}}},
         Keys({{0, 300}, {L, 30}}), std::nullopt},
        {"a used block under a snail changes its way, a used block elsewhere does not",
         WithCrates({"..................", "..................", "....B.....C.......", "..................",
                     "................E.", "##################"},
                    {{"snail_idle", 10, 1, false}}),
         Keys({{0, 30}, {R, 50}, {U, 40}, {0, 20}, {R, 115}, {U, 40}, {0, 200}}), WorldEvent::Bumped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World own = c.level.Make();
        World shared = own;
        shared.ShareFoeMoves();
        bool happened = !c.expected;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            own.Step(c.keys[i]);
            shared.Step(c.keys[i]);
            ASSERT_EQ(own.Fingerprint(), shared.Fingerprint()) << "step " << i;
            happened = happened || own.Events().Has(*c.expected);
            // A copy taken on the way goes another way with the same timeline.
            if (i == c.keys.size() / 2) {
                World ownCopy = own;
                World sharedCopy = shared;
                for (int j = 0; j < 120; ++j) {
                    const PlayerInput keys{static_cast<std::uint8_t>(j % 40 < 20 ? L : L | U)};
                    ownCopy.Step(keys);
                    sharedCopy.Step(keys);
                    ASSERT_EQ(ownCopy.Fingerprint(), sharedCopy.Fingerprint()) << "copy step " << j;
                }
            }
        }
        EXPECT_TRUE(happened);
    }
}

}  // namespace
}  // namespace cloudhop
