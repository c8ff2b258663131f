/*
 * Exercises the pieces that keep and show a player's best. FormatRunTime turns a step count into
 * minutes, seconds and hundredths. FoldWin merges each win into a LevelRecord, and Progress stores
 * those records beside its won list. World handles the Retry input, and a BestRun is written as a
 * replay carrying its level fingerprint and winning step; it drives a Ghost that steps a fresh
 * World. The fixture builds one small level with a flag and an exit, so the retry and ghost tests
 * walk the same ground.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "world/level/fingerprint.hpp"
#include "world/level/progress.hpp"
#include "world/play/run_time.hpp"
#include "world/play/world.hpp"
#include "world/search/best_run.hpp"
#include "support/fixtures.hpp"
#include "support/tiny_world.hpp"

// Run times, best records, instant retry and the ghost of the best run.
namespace cloudhop {
namespace {

using namespace testing_support;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

TEST(RunTime, CountsStepsNotTheClock) {
    // Sixty steps make one second, and hundredths are cut down, not rounded: 59 steps is 0.983 s,
    // shown as 0:00.98, and 2023 steps is 33.716 s, shown as 0:33.71. Minutes have no upper limit,
    // and negative counts show as zero.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0:00.00"},     {1, "0:00.01"},       {59, "0:00.98"},         {60, "0:01.00"},
        {61, "0:01.01"},    {3599, "0:59.98"},    {3600, "1:00.00"},       {2023, "0:33.71"},
        {36000, "10:00.00"}, {360000, "100:00.00"}, {-5, "0:00.00"},
    };
    for (const auto& [steps, text] : cases) EXPECT_EQ(FormatRunTime(steps), text) << steps;
}

TEST(LevelRecords, BestKeptOnlyWhenBetterAndAssistedNeverBeatsFullSpeed) {
    struct Case {
        const char* what;
        std::optional<LevelRecord> before;
        WinningRun run;
        LevelRecord after;
        bool best;
    };
    const LevelRecord full{1000, 10, 2, false};
    const LevelRecord assisted{900, 12, 1, true};
    // Read with the case names: only a strictly lower time makes a best, while coins and deaths
    // are folded on their own, more coins and fewer deaths kept. The "faster" case shows this,
    // with 999 taken beside the old 10 and 2. An assisted win never touches a full-speed record,
    // and a full-speed win replaces an assisted one whole.
    const Case cases[] = {
        {"first win", std::nullopt, {1200, 5, 3, false}, {1200, 5, 3, false}, true},
        {"first win, assisted", std::nullopt, {1200, 5, 3, true}, {1200, 5, 3, true}, true},
        {"faster", full, {999, 4, 5, false}, {999, 10, 2, false}, true},
        {"as fast is not better", full, {1000, 11, 1, false}, {1000, 11, 1, false}, false},
        {"slower, more coins, fewer deaths", full, {1500, 20, 0, false}, {1000, 20, 0, false}, false},
        {"assisted and faster", full, {10, 99, 0, true}, full, false},
        {"full speed beats an assisted record", assisted, {5000, 1, 9, false}, {5000, 1, 9, false}, true},
        {"assisted against assisted", assisted, {800, 3, 4, true}, {800, 12, 1, true}, true},
    };
    for (const Case& c : cases) {
        std::optional<LevelRecord> record = c.before;
        // FoldWin returns whether the run set a new best and always leaves a record in place,
        // creating one on a first win.
        EXPECT_EQ(FoldWin(record, c.run), c.best) << c.what;
        ASSERT_TRUE(record) << c.what;
        EXPECT_EQ(*record, c.after) << c.what;
    }
}

TEST(LevelRecords, KeptInProgressBesideTheWonList) {
    TempDir dir;
    const std::string path = dir.File("progress.json");
    std::vector<std::string> warnings;
    const auto warn = [&](const std::string& line) { warnings.push_back(line); };
    // A file from before records were kept.
    WriteText(path, R"({"version": 1, "won": ["level.json"]})");
    Progress progress = Progress::Load(path, warn);
    EXPECT_TRUE(progress.Won("level.json"));
    EXPECT_FALSE(progress.Record("level.json"));

    // Its value is present when recording succeeds and holds whether the win was a new best; the
    // reload below shows the win was written to the loaded path.
    auto best = progress.RecordWin("/home/me/mine/level.json", {2000, 7, 1, false});
    ASSERT_TRUE(best);
    EXPECT_TRUE(*best);
    best = progress.RecordWin("/home/me/mine/level.json", {2100, 9, 0, false});
    ASSERT_TRUE(best);
    EXPECT_FALSE(*best);
    ASSERT_TRUE(progress.RecordWin("levels/dunes/level.json", {3000, 1, 4, true}));

    Progress again = Progress::Load(path, warn);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(again.Won("level.json")) << "the old list is kept";
    EXPECT_TRUE(again.Won("/home/me/mine/level.json"));
    // The second, slower win kept the time of 2000 but took its 9 coins and 0 deaths.
    EXPECT_EQ(again.Record("/home/me/mine/level.json"), (LevelRecord{2000, 9, 0, false}));
    EXPECT_EQ(again.Record("levels/dunes/level.json"), (LevelRecord{3000, 1, 4, true}));
    // What an older game reads of it: the won list, as before.
    auto won = ParseProgress(ReadText(path));
    ASSERT_TRUE(won);
    EXPECT_EQ(won->size(), 3u);
}

TEST(LevelRecords, ABrokenRecordIsABrokenFile) {
    // Records that are not an object, a record lacking fields, and a negative time each give
    // exactly one warning and load with no records.
    for (const std::string broken : {R"({"version": 1, "won": [], "records": []})",
                                     R"({"version": 1, "won": [], "records": {"level.json": {"most_coins": 3}}})",
                                     R"({"version": 1, "won": [], "records": {"level.json": {"best_time": -4}}})"}) {
        TempDir dir;
        const std::string path = dir.File("progress.json");
        WriteText(path, broken);
        std::vector<std::string> warnings;
        Progress progress = Progress::Load(path, [&](const std::string& line) { warnings.push_back(line); });
        EXPECT_EQ(warnings.size(), 1u) << broken;
        EXPECT_TRUE(progress.Records().empty());
    }
}

class RunsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings settings = TinySettings();
        // Putting flag_green among NoCollisionTiles keeps the flag from blocking the walk toward
        // the exit.
        settings.NoCollisionTiles.push_back("flag_green");
        map.SetSettings(settings);
        map.SetPhysicsSheet(TinyTileSheet());
        // The F in column 5 and the E in column 13 sit in row 4, directly above the solid row.
        Build(map, {"..............", "..............", "..............", "..............",
                    ".....F.......E", "##############"});
        art = *LoadPlayerArt(*TinyCharacterSheet());
    }

    // Each call builds a new World from the same map and art, so a run and its ghost start from
    // equal states.
    World Fresh() { return *World::New(map, {}, WorldArt{art}, frogArt); }

    TileMap map{"unused-level.json"};
    std::shared_ptr<const PlayerArt> art;
    enemies::EnemyArtCache frogArt{TinyEnemySheet()};
};

TEST_F(RunsTest, RetryGoesBackToTheLastFlagAtOnceAndCountsADeath) {
    World world = Fresh();
    for (int i = 0; i < 30; ++i) world.Step({});
    const float startX = world.player().Body.X;
    // With no checkpoint reached yet, Retry returns the player to the X it stood at and counts one
    // death.
    world.Step({PlayerInput::Retry});
    EXPECT_TRUE(world.Events().Has(WorldEvent::Retried));
    EXPECT_EQ(world.Deaths(), 1);
    EXPECT_FLOAT_EQ(world.player().Body.X, startX) << "no flag yet: the start";

    for (int i = 0; i < 600 && !world.Checkpoint(); ++i) world.Step({PlayerInput::Right});
    ASSERT_TRUE(world.Checkpoint());
    for (int i = 0; i < 20; ++i) world.Step({PlayerInput::Right});
    ASSERT_FALSE(world.InVictory());
    // Centres the player's width on the 64 px tile of column 5: 320 plus half of the tile width
    // the body leaves over.
    const float flagX = 5 * 64 + (64 - world.player().Body.W) / 2;
    world.Step({PlayerInput::Retry});
    EXPECT_FALSE(world.player().IsDead());
    EXPECT_NEAR(world.player().Body.X, flagX, 0.01f) << "on the flag, not after a death's pause";
    EXPECT_EQ(world.Deaths(), 2);
    EXPECT_GT(world.player().SafeSteps(), 0) << "safe from foes, blinking, as after a death";
}

TEST_F(RunsTest, TheGhostRunsTheSamePositionsAsTheRun) {
    // Walk, jump, retry, walk on to the exit.
    Replay inputs;
    // Right is held throughout, Up is added on steps 10, 60, 110 and so on, and Retry is added
    // once at step 200.
    for (int i = 0; i < 400; ++i) {
        std::uint8_t bits = PlayerInput::Right;
        if (i % 50 == 10) bits |= PlayerInput::Up;
        if (i == 200) bits |= PlayerInput::Retry;
        inputs.Inputs.push_back(PlayerInput{bits});
    }
    World run = Fresh();
    std::vector<std::pair<float, float>> positions;
    for (const PlayerInput input : inputs.Inputs) {
        run.Step(input);
        positions.emplace_back(run.player().Body.X, run.player().Body.Y);
        // Recording stops at the winning step, so positions has exactly one entry per step the run
        // took.
        if (run.WonAtStep() > 0) break;
    }
    ASSERT_GT(run.WonAtStep(), 200);
    ASSERT_EQ(run.Deaths(), 1);

    const std::string fingerprint = LevelFingerprintOf("level", "entities", "settings");
    // The best run ties the inputs to this fingerprint and to the step of the win.
    const BestRun best{inputs, fingerprint, run.WonAtStep()};
    auto kept = ParseBestRun(EncodeBestRun(best), "run");
    ASSERT_TRUE(kept) << kept.error().Message();
    ASSERT_EQ(*kept, best);

    // Every recorded position must match exactly, not nearly, so stepping a fresh World with the
    // same inputs must repeat the run; after the last recorded step the ghost reports Done.
    auto ghost = Ghost::For(*kept, fingerprint, Fresh());
    ASSERT_TRUE(ghost);
    for (size_t i = 0; i < positions.size(); ++i) {
        ASSERT_FALSE(ghost->Done()) << i;
        ghost->Step();
        ASSERT_EQ(std::make_pair(ghost->player().Body.X, ghost->player().Body.Y), positions[i]) << "step " << i;
    }
    EXPECT_TRUE(ghost->Done()) << "gone at the exit";

    // Changing the level text gives another fingerprint, and Ghost::For then returns nothing.
    EXPECT_FALSE(Ghost::For(*kept, LevelFingerprintOf("level edited", "entities", "settings"), Fresh()))
        << "a run of another level shows no ghost";
}

TEST(GhostArt, FadedCopiesScaleEveryChannelAndAreMadeOnce) {
    const SpritePtr solid = SolidSprite("character_green_idle", 4, 2);
    FadedCache faded(110);
    const SpritePtr ghost = faded.Faded(solid);
    EXPECT_EQ(faded.Faded(solid), ghost) << "one copy, one texture";
    ASSERT_EQ(ghost->Image.size(), solid->Image.size());
    EXPECT_EQ(ghost->Width, solid->Width);
    for (size_t i = 0; i < solid->Image.size(); ++i) {
        // Each byte is scaled by 110/255 and rounded to the nearest value: 255 becomes (28050 +
        // 127) / 255 = 110.
        EXPECT_EQ(ghost->Image[i], (solid->Image[i] * 110 + 127) / 255) << i;
    }
    EXPECT_EQ(solid->Image[3], 255) << "the original is left as it was";
}

TEST(BestRunFile, KeepsTheLevelAndRefusesARunWithout) {
    const BestRun run{Replay{{PlayerInput{2}, PlayerInput{2}, PlayerInput{18}}}, "00112233aabbccdd", 3};
    // Inputs 2, 2, 18 need lines only for steps 0 and 2; the level and the winning step go in as
    // comment lines, so the text stays a version 1 replay.
    EXPECT_EQ(EncodeBestRun(run), "cloudhop-replay 1\n# level 00112233aabbccdd\n# won 3\nsteps 3\n0 2\n2 18\n");
    auto plain = ParseReplay(EncodeBestRun(run), "r");
    ASSERT_TRUE(plain) << "any replay reader plays it";
    EXPECT_EQ(*plain, run.inputs);
    // A best run is refused when it has no level comment, and also when its fingerprint is the
    // two-digit "ab".
    EXPECT_FALSE(ParseBestRun("cloudhop-replay 1\nsteps 3\n", "r"));
    EXPECT_FALSE(ParseBestRun("cloudhop-replay 1\n# level ab\n# won 4\nsteps 3\n", "r"));

    TempDir dir;
    const std::string path = dir.File("runs/level-00000000.replay");
    ASSERT_TRUE(SaveBestRun(path, run));
    EXPECT_EQ(LoadBestRun(path), run);
}

TEST(BestRunFile, OneNamePerLevelKey) {
    const std::string keys[] = {"level.json", "levels/dunes/level.json", "/home/me/levels/dunes/level.json",
                                "/home/me/levels_dunes/level.json", "/tmp/a b/level.json"};
    std::set<std::string> names;
    for (const std::string& key : keys) {
        const std::string name = BestRunFileName(key);
        EXPECT_TRUE(name.ends_with(".replay")) << name;
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_EQ(name.find(' '), std::string::npos) << name;
        names.insert(name);
    }
    // Every key gets its own name, even "/home/me/levels/dunes" beside "/home/me/levels_dunes".
    // The last check shows that slashes in the readable part become underscores, followed by a
    // dash.
    EXPECT_EQ(names.size(), std::size(keys));
    EXPECT_TRUE(BestRunFileName("levels/dunes/level.json").starts_with("levels_dunes-"));
}

}  // namespace
}  // namespace cloudhop
