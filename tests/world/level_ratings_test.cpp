/*
 * Tests a background rater that checks queued levels one at a time and keeps each result under the
 * fingerprint it was asked for. Want queues a fingerprint together with a function that builds its
 * world. Poll drives the work, Busy reports checks still pending, and Find returns a rating only
 * once its check has ended. RatingOf and RatingText turn a finished check into the text the page
 * shows.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "world/search/level_ratings.hpp"
#include "support/tiny_level.hpp"

// The level page's difficulties: worked out in the background, one level at
// a time, and kept by fingerprint.
namespace cloudhop {
namespace {

using namespace testing_support;

// Flat is expected to rate as winnable and Walled as having no route, as the second test checks.
const Level Flat{{"..........", "..........", "..........", "..........", "........E.", "##########"}};
const Level Walled{{"..........", "..........", "......####", "......#E.#", "......#..#", "##########"}};

// Each outcome gets its own text: a score when rated, no route when lost, and unknown when a
// winnable check gave up; a rating not yet known (nullopt) shows an ellipsis.
TEST(LevelRatings, SaysTheDifficultyOrWhyThereIsNone) {
    LevelCheck rated;
    rated.solve.outcome = SolveResult::Outcome::Winnable;
    rated.difficulty = Difficulty{};
    rated.difficulty->score = 42;
    LevelCheck lost;
    lost.solve.outcome = SolveResult::Outcome::NoRoute;
    LevelCheck stopped;
    stopped.solve.outcome = SolveResult::Outcome::Winnable;
    stopped.gaveUp = true;
    EXPECT_EQ(RatingText(RatingOf(rated)), "difficulty 42");
    EXPECT_EQ(RatingText(RatingOf(lost)), "no route found");
    EXPECT_EQ(RatingText(RatingOf(stopped)), "difficulty unknown");
    EXPECT_EQ(RatingText(std::nullopt), "difficulty ...");
    LevelCheck played = rated;
    played.players.emplace();
    played.players->profiles[0].runs = 10;
    played.players->profiles[0].cleared = 9;
    // Profile 0 cleared 9 of its 10 runs, so the novice rate reads 90%.
    EXPECT_EQ(RatingText(RatingOf(played)), "difficulty 42, novices 90%");
}

void AwaitAll(LevelRatings& ratings) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Poll must be called for the work to advance; the 120 s deadline ends the loop if it never
    // finishes.
    while (ratings.Busy() && std::chrono::steady_clock::now() < until) {
        ratings.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(LevelRatings, ChecksEachLevelOnceAndKeepsItsRatingByFingerprint) {
    LevelRatings ratings;
    int made = 0;
    const auto maker = [&made](const Level& level) {
        // The inner lambda holds level by reference, which the globals Flat and Walled outlive.
        return [&made, &level]() -> Result<World> {
            ++made;
            return level.Make();
        };
    };
    ratings.Want("flat", maker(Flat));
    ratings.Want("walled", maker(Walled));
    ratings.Want("flat", maker(Flat));
    ratings.Want("broken", [&made]() -> Result<World> {
        ++made;
        return Fail(Error("level.json: not JSON"));
    });
    EXPECT_FALSE(ratings.Find("flat")) << "nothing is known before a check has ended";
    AwaitAll(ratings);
    EXPECT_FALSE(ratings.Busy());
    // The second "flat" is not queued again, so only flat, walled and broken build worlds.
    EXPECT_EQ(made, 3) << "the same fingerprint is checked once";
    ASSERT_TRUE(ratings.Find("flat"));
    EXPECT_EQ(ratings.Find("flat")->kind, LevelRating::Kind::Rated);
    EXPECT_EQ(ratings.Find("walled"), (LevelRating{LevelRating::Kind::NoRoute, 0}));
    // A world that fails to build still ends its check, with the default LevelRating.
    EXPECT_EQ(ratings.Find("broken"), LevelRating{});

    // Known already: not checked again.
    ratings.Want("flat", maker(Flat));
    EXPECT_FALSE(ratings.Busy());
    EXPECT_EQ(made, 3);
}

TEST(LevelRatings, AStoppedCheckGoesBackToTheQueueAndIsDoneLater) {
    LevelRatings ratings;
    ratings.Want("flat", [] { return Result<World>(Flat.Make()); });
    ratings.Poll();
    // Poll() starts the check and Poll(false) holds it back: it stays pending with no rating, and
    // further held-back polls return false.
    ratings.Poll(false);
    EXPECT_TRUE(ratings.Busy());
    EXPECT_FALSE(ratings.Find("flat"));
    // Held back, it stays queued.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(ratings.Poll(false));
    EXPECT_TRUE(ratings.Busy());
    AwaitAll(ratings);
    ASSERT_TRUE(ratings.Find("flat"));
    EXPECT_EQ(ratings.Find("flat")->kind, LevelRating::Kind::Rated);
}

}  // namespace
}  // namespace cloudhop
