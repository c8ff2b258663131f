/*
 * Builds data folders in temporary directories and checks how ListLevels turns them into the list
 * of levels. The folder's own level.json comes first, titled "Level 1" unless the index's
 * first_title renames it; then come the index entries in index order, then unlisted folders by
 * name. Warnings go to a callback and load errors stay on each level. CreateLevel adds a folder
 * and an index entry; DataPlaces splits reads and writes between a shipped and a user folder.
 * Progress keeps won level keys in a JSON file, keeps keys it does not know and moves broken files
 * aside.
 */
#include "world/level/level_index.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "world/level/progress.hpp"
#include "world/level/tile.hpp"
#include "world/search/replay.hpp"
#include "world/search/solver.hpp"
#include "support/fixtures.hpp"

// The levels folder and its index, and the progress file.
namespace cloudhop {
namespace {

using testing::TempDir;
using testing::ReadText;
using testing::WriteText;

// One tile at cell (0, 9), enough for a level file to read without error.
constexpr const char* GoodLevel = R"({"tiles": [{"name": "terrain_grass_top", "grid_x": 0, "grid_y": 9}]})";

// Makes levels/<folder> and writes its level.json; without that file a folder is not listed.
void MakeLevel(const TempDir& dir, const std::string& folder, const std::string& level = GoodLevel) {
    std::filesystem::create_directories(dir.Path() / "levels" / folder);
    WriteText(dir.File("levels/" + folder + "/level.json"), level);
}

struct Listed {
    std::vector<std::string> titles;
    std::vector<std::string> warnings;
    std::vector<LevelInfo> levels;
};

// Warnings are gathered through the callback instead of printed, so each case can count them.
Listed List(const TempDir& dir) {
    Listed out;
    out.levels = ListLevels(dir.Path().string(), [&](const std::string& line) { out.warnings.push_back(line); });
    for (const auto& level : out.levels) out.titles.push_back(level.title);
    return out;
}

// The index gives the order; folders it does not name follow by name; a
// named folder that is missing is skipped with one line.
TEST(LevelIndex, OrderUnlistedMissingAndBrokenFolders) {
    struct Case {
        const char* what;
        std::string index;  // "" for no index file
        std::vector<std::string> folders;
        std::vector<std::string> titles;
        size_t warnings;
    };
    // Each expected list starts with the root level. A missing listed folder gives one warning. A
    // broken index or a version-2 index gives one warning, and the folders are then listed by
    // name. The unsafe-names case gives three warnings: for "../x", for the repeated "a" and for
    // the empty name. Keys are matched in any letter case.
    const Case cases[] = {
        {"no levels folder", "", {}, {"Level 1"}, 0},
        {"index order, not folder order",
         R"({"version": 1, "levels": [{"folder": "b", "title": "Bee Hill"}, {"folder": "a", "title": "Ant Hill"}]})",
         {"a", "b"},
         {"Level 1", "Bee Hill", "Ant Hill"},
         0},
        {"unlisted folders after the listed ones, by name",
         R"({"version": 1, "levels": [{"folder": "m", "title": "Middle"}]})",
         {"z", "m", "c"},
         {"Level 1", "Middle", "c", "z"},
         0},
        {"a listed folder that is missing",
         R"({"version": 1, "levels": [{"folder": "gone", "title": "Gone"}, {"folder": "here", "title": "Here"}]})",
         {"here"},
         {"Level 1", "Here"},
         1},
        {"a broken index lists the folders by name", R"({"version": 1, "levels": [)", {"b", "a"},
         {"Level 1", "a", "b"}, 1},
        {"another version is not guessed at", R"({"version": 2, "levels": []})", {"a"}, {"Level 1", "a"}, 1},
        {"the first level's title, and an entry without one",
         R"({"version": 1, "first_title": "Green Hills", "levels": [{"folder": "a"}]})",
         {"a"},
         {"Green Hills", "a"},
         0},
        {"unsafe and repeated folder names are skipped",
         R"({"version": 1, "levels": [{"folder": "../x", "title": "Out"}, {"folder": "a", "title": "A"},
             {"folder": "a", "title": "Again"}, {"folder": "", "title": "None"}]})",
         {"a"},
         {"Level 1", "A"},
         3},
        {"keys in another letter case", R"({"Version": 1, "LEVELS": [{"Folder": "a", "Title": "A"}]})", {"a"},
         {"Level 1", "A"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Folders are made in the case's order, so the expected titles show sorting, not creation
        // order.
        for (const auto& folder : c.folders) MakeLevel(dir, folder);
        // An empty index string means no index file is written at all.
        if (!c.index.empty()) {
            std::filesystem::create_directories(dir.Path() / "levels");
            WriteText(dir.File("levels/index.json"), c.index);
        }
        const Listed listed = List(dir);
        EXPECT_EQ(listed.titles, c.titles);
        EXPECT_EQ(listed.warnings.size(), c.warnings);
        // Each warning starts with the index file's path, so the user knows which file to mend.
        for (const auto& line : listed.warnings) EXPECT_TRUE(line.starts_with(dir.File("levels/index.json"))) << line;
    }
}

TEST(LevelIndex, AFolderWithoutALevelFileIsNotALevel) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "levels" / "notes");
    // An empty folder is skipped without a warning, leaving only the root level.
    EXPECT_EQ(List(dir).titles, std::vector<std::string>{"Level 1"});
}

TEST(LevelIndex, ABrokenLevelIsListedWithItsReason) {
    TempDir dir;
    MakeLevel(dir, "good");
    // "bad" has a tile whose name is a number; "badentities" has a good level file but an entities
    // file that does not parse.
    MakeLevel(dir, "bad", R"({"tiles": [{"name": 5}]})");
    MakeLevel(dir, "badentities");
    WriteText(dir.File("levels/badentities/entities.json"), "{");
    const Listed listed = List(dir);
    // Unlisted folders sort by name, so the order is root, bad, badentities, good.
    ASSERT_EQ(listed.levels.size(), 4u);
    EXPECT_TRUE(listed.levels[0].error.empty()) << "no files: an empty first level";
    // Each error starts with the path of the file that failed and a colon.
    EXPECT_TRUE(listed.levels[1].error.starts_with(dir.File("levels/bad/level.json") + ":"))
        << listed.levels[1].error;
    EXPECT_TRUE(listed.levels[2].error.starts_with(dir.File("levels/badentities/entities.json") + ":"))
        << listed.levels[2].error;
    EXPECT_TRUE(listed.levels[3].error.empty());
    EXPECT_TRUE(listed.warnings.empty()) << "the list shows it; standard error does not";
}

// The level the game holds is listed as read: a huge level is not read a
// second time (here its file has broken since, and the list does not see it).
TEST(LevelIndex, TheLevelHeldIsNotReadAgain) {
    TempDir dir;
    MakeLevel(dir, "held");
    const std::string file = dir.File("levels/held/level.json");
    TileMap held(file);
    // The map is loaded while the file is still good; only afterwards is the file broken.
    ASSERT_TRUE(held.Load());
    WriteText(file, "{");
    LevelChecks checks;
    checks.held = &held;
    // With checks.held pointing at this map, the listing takes the level from it for its file
    // instead of reading the broken text.
    const auto listed = ListLevels(dir.Path().string(), [](const std::string&) {}, checks);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].levelFile, file);
    EXPECT_TRUE(listed[1].error.empty()) << listed[1].error;
    // Listing again without held reads the file and reports the break.
    EXPECT_FALSE(List(dir).levels[1].error.empty()) << "without it the file is read";
}

TEST(LevelIndex, FilesAndKeysOfEachLevel) {
    TempDir dir;
    MakeLevel(dir, "meadow");
    const Listed listed = List(dir);
    ASSERT_EQ(listed.levels.size(), 2u);
    // Listed from a plain folder path, so the root level's files sit directly in that folder and
    // its key is an absolute path.
    EXPECT_EQ(listed.levels[0].levelFile, dir.File("level.json"));
    EXPECT_EQ(listed.levels[0].entitiesFile, dir.File("entities.json"));
    EXPECT_EQ(listed.levels[0].key, dir.File("level.json")) << "a folder of its own: absolute keys";
    EXPECT_EQ(listed.levels[1].levelFile, dir.File("levels/meadow/level.json"));
    EXPECT_EQ(listed.levels[1].entitiesFile, dir.File("levels/meadow/entities.json"));
    EXPECT_EQ(listed.levels[1].key, dir.File("levels/meadow/level.json"));
}

// Progress names a level so that no other level can have its name: a level
// of the game's data folder (shipped or the user's own) by its path inside
// that folder, as progress files always had it; a folder given with
// --level by the absolute path of its level file.
TEST(LevelIndex, ProgressKeysCannotCollide) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "share" / "levels" / "dunes");
    std::filesystem::create_directories(dir.Path() / "user" / "levels" / "mine");
    std::filesystem::create_directories(dir.Path() / "elsewhere" / "levels" / "dunes");
    // share and elsewhere have the same relative layout, so only the kind of key keeps their
    // levels apart.
    for (const char* file : {"share/level.json", "share/levels/dunes/level.json", "user/levels/mine/level.json",
                             "elsewhere/level.json", "elsewhere/levels/dunes/level.json"}) {
        WriteText(dir.File(file), GoodLevel);
    }
    std::vector<std::string> keys;
    // Listed through DataPlaces, the shipped and user levels are keyed by paths relative to their
    // data folder.
    for (const auto& level : ListLevels(DataPlaces{dir.File("share"), false, dir.File("user")}, [](const std::string&) {})) {
        keys.push_back(level.key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"level.json", "levels/dunes/level.json", "levels/mine/level.json"}))
        << "the keys old progress files hold for the shipped levels";
    // Listed from a plain path, these keys are absolute and come after the three relative ones.
    for (const auto& level : ListLevels(dir.File("elsewhere"), [](const std::string&) {})) keys.push_back(level.key);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[3], dir.File("elsewhere/level.json"));
    EXPECT_EQ(keys[4], dir.File("elsewhere/levels/dunes/level.json"));
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "no two levels share a key";

    // Winning the --level copy of "the first level" leaves the shipped one unwon.
    Progress progress = Progress::Load(dir.File("progress.json"), [](const std::string&) {});
    // MarkWon writes the file at once, so a fresh Load sees the mark.
    ASSERT_TRUE(progress.MarkWon(keys[3]));
    // keys[3] is an absolute path, so winning it does not mark "level.json", the key of the
    // shipped root level.
    EXPECT_FALSE(Progress::Load(dir.File("progress.json"), [](const std::string&) {}).Won("level.json"));
}

// Checked as play would make them, when the page lists them: what play
// cannot make marks the level broken, naming the file; what only looks
// wrong is told once, with the file, and the level plays.
TEST(LevelIndex, LevelsAreCheckedAsPlayWouldMakeThem) {
    // The sheets play would use: the tile sheet has only terrain_grass_top and the enemy sheet
    // only frog_idle, so any other name has no picture.
    const LevelChecks checks{testing::SheetOf({testing::FloorSprite("terrain_grass_top", 0)}),
                             testing::SheetOf({testing::FloorSprite("frog_idle", 0)})};
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;  // under levels/x/
        std::string error;                          // "" plays; else how the reason starts, after the folder
        std::vector<std::string> told;              // pieces of the lines told, after the folder
    };
    // An error marks the level broken; a told line is a warning while the level still plays. The
    // unknown tile is told once, at its first cell (4, 8), and not again for (5, 8). A recovery
    // file is reported but not applied. A named folder that lost its level.json is told of and
    // plays as an empty level.
    const Case cases[] = {
        {"a known enemy", {{"entities.json", R"({"entities": [{"type": "frog_idle", "grid_x": 1, "grid_y": 2}]})"}}, "", {}},
        {"an enemy the sheet has no picture for",
         {{"entities.json", R"({"entities": [{"type": "frog_idle", "grid_x": 1, "grid_y": 2},
                                              {"type": "snail_purple", "grid_x": 7, "grid_y": 3}]})"}},
         "entities.json: enemy \"snail_purple\" at cell (7, 3) has no picture in the enemy sprite sheet",
         {}},
        {"a placement that is no enemy is not one", {{"entities.json", R"({"entities": [{"type": "note", "grid_x": 0, "grid_y": 0}]})"}}, "", {}},
        {"an unknown tile name, told once at its first cell",
         {{"level.json", R"({"tiles": [{"name": "terrain_grass_top", "grid_x": 0, "grid_y": 9},
                                        {"name": "lava", "grid_x": 4, "grid_y": 8}, {"name": "lava", "grid_x": 5, "grid_y": 8}]})"}},
         "",
         {"level.json: unknown tile \"lava\" at cell (4, 8) is kept"}},
        {"a recovery file that does not read",
         {{"level.json.recovery", "{ half written"}},
         "",
         {"level.json.recovery:1:", "kept as they are and not restored: fix or remove the file"}},
        {"a recovery file with an enemy play cannot make",
         {{"entities.json.recovery", R"({"entities": [{"type": "bee_ghost", "grid_x": 2, "grid_y": 2}]})"}},
         "",
         {"entities.json.recovery: enemy \"bee_ghost\" at cell (2, 2) has no picture"}},
        {"a named folder without its level file", {{"level.json", ""}}, "", {"level.json: missing; the level is empty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Every case starts from a good level "x" that the index names, then replaces or removes
        // its files.
        MakeLevel(dir, "x");
        WriteText(dir.File("levels/index.json"), R"({"version": 1, "levels": [{"folder": "x"}]})");
        for (const auto& [name, text] : c.files) {
            // An empty text removes the file instead of writing an empty one.
            if (text.empty()) {
                std::filesystem::remove(dir.File("levels/x/" + name));
            } else {
                WriteText(dir.File("levels/x/" + name), text);
            }
        }
        std::vector<std::string> told;
        const auto levels = ListLevels(dir.Path().string(), [&](const std::string& line) { told.push_back(line); }, checks);
        ASSERT_EQ(levels.size(), 2u);
        // Errors and told lines must both start with this folder path.
        const std::string folder = dir.File("levels/x/");
        if (c.error.empty()) {
            EXPECT_EQ(levels[1].error, "");
        } else {
            EXPECT_TRUE(levels[1].error.starts_with(folder + c.error)) << levels[1].error;
        }
        // At most one line is told per case, and every expected piece must appear in it.
        ASSERT_EQ(told.size(), c.told.empty() ? 0u : 1u) << (told.empty() ? "" : told[0]);
        for (const std::string& piece : c.told) {
            EXPECT_TRUE(told[0].starts_with(folder) && told[0].find(piece) != std::string::npos) << told[0];
        }
        if (c.files.contains("level.json.recovery")) {
            // Reading a broken recovery file leaves its text untouched.
            EXPECT_EQ(ReadText(dir.File("levels/x/level.json.recovery")), "{ half written") << "kept as it was";
        }
    }
}

// A copy whose data cannot be written (an installed one) keeps the user's
// levels in the user's data folder, as it does the first level's files:
// listed beside the shipped ones, and a shipped level saved there too.
TEST(LevelIndex, AReadOnlyCopyKeepsNewAndSavedLevelsInTheUserFolder) {
    TempDir dir;
    const std::string share = dir.File("share");
    const std::string user = dir.File("user");
    std::filesystem::create_directories(dir.Path() / "share" / "levels" / "a");
    std::filesystem::create_directories(user);
    WriteText(dir.File("share/levels/a/level.json"), GoodLevel);
    const std::string shippedIndex = R"({"version": 1, "levels": [{"folder": "a", "title": "Ant Hill"}]})";
    WriteText(dir.File("share/levels/index.json"), shippedIndex);
    const DataPlaces places{share, false, user};
    const auto titles = [&] {
        std::vector<std::string> out;
        // Any warning fails the test here: both folders are meant to read cleanly.
        for (const auto& level : ListLevels(places, [](const std::string& line) { ADD_FAILURE() << line; })) {
            out.push_back(level.title + (level.error.empty() ? "" : " (broken)"));
        }
        return out;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"Level 1", "Ant Hill"}));

    // With two levels listed, the next folder is "level-3". It is made in the user folder; the
    // shipped folder and its index stay as they were.
    auto made = CreateLevel(places, 2);
    ASSERT_TRUE(made) << made.error().Message();
    EXPECT_EQ(*made, "level-3");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / "user/levels/level-3/level.json"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "share/levels/level-3"));
    EXPECT_EQ(ReadText(dir.File("share/levels/index.json")), shippedIndex);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Level 1", "Ant Hill", "Level 3"}));

    const auto levels = ListLevels(places, [](const std::string&) {});
    ASSERT_EQ(levels.size(), 3u);
    // ReadPath finds a relative name under share while only share has it; WriteTarget sends its
    // save to the same relative path under user.
    EXPECT_EQ(levels[1].levelFile, "levels/a/level.json") << "names stay relative, resolved at each load and save";
    EXPECT_EQ(places.ReadPath(levels[1].levelFile), dir.File("share/levels/a/level.json"));
    EXPECT_EQ(places.ReadPath(levels[2].levelFile), dir.File("user/levels/level-3/level.json"));
    auto target = places.WriteTarget(levels[1].levelFile);
    ASSERT_TRUE(target) << target.error().Message();
    EXPECT_EQ(target->path, dir.File("user/levels/a/level.json"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "user/levels/a")) << "its folder is made for the save";
}

// The player's own levels form a group after the game's, by the user's
// index; the game's index always counts, so a newer version's levels show;
// a user index written by an earlier version (which repeated the shipped
// entries) still reads, without those entries twice, and the next write
// keeps only the player's own.
TEST(LevelIndex, TheUsersIndexListsOnlyTheirLevelsAndNewShippedLevelsShow) {
    TempDir dir;
    const std::string user = dir.File("user");
    // The user folder has its own copy of the shipped "a", its own "mine" and an unlisted "zed".
    for (const char* folder : {"share/levels/a", "share/levels/b", "user/levels/a", "user/levels/mine", "user/levels/zed"}) {
        std::filesystem::create_directories(dir.Path() / folder);
        WriteText(dir.File(std::string(folder) + "/level.json"), GoodLevel);
    }
    WriteText(dir.File("share/levels/index.json"),
              R"({"version": 1, "levels": [{"folder": "a", "title": "Ant Hill"}, {"folder": "b", "title": "Bee Hill"}]})");
    // As an earlier version wrote it: the shipped entries copied, then the
    // player's level.
    WriteText(dir.File("user/levels/index.json"),
              R"({"version": 1, "first_title": "Old", "levels": [{"folder": "a", "title": "Ant Hill"},)"
              R"( {"folder": "mine", "title": "Mine"}]})");
    const DataPlaces places{dir.File("share"), false, user};
    const auto list = [&] {
        std::vector<std::string> out;
        for (const auto& level : ListLevels(places, [](const std::string& line) { ADD_FAILURE() << line; })) {
            out.push_back((level.own ? "own " : "") + level.title);
        }
        return out;
    };
    // The order is root, the game's index, the user index's own entries, then unlisted user
    // folders by name. "Ant Hill" appears once although both indexes hold it, and the user index's
    // first_title "Old" is not used.
    EXPECT_EQ(list(), (std::vector<std::string>{"Level 1", "Ant Hill", "Bee Hill", "own Mine", "own zed"}));
    const auto levels = ListLevels(places, [](const std::string&) {});
    EXPECT_EQ(places.ReadPath(levels[1].levelFile), dir.File("user/levels/a/level.json"))
        << "the user's copy of a shipped level is still the one played";
    // The user's own level's file is an absolute path, while its key stays relative to the data
    // folder.
    EXPECT_EQ(levels[3].levelFile, dir.File("user/levels/mine/level.json"));
    EXPECT_EQ(levels[3].key, "levels/mine/level.json") << "won marks of earlier versions still count";

    // With five levels listed, the new level's title is "Level 6".
    auto made = CreateLevel(places, 5);
    ASSERT_TRUE(made) << made.error().Message();
    auto index = ParseLevelIndex(ReadText(dir.File("user/levels/index.json")));
    ASSERT_TRUE(index) << index.error().Message();
    // The rewrite keeps only the player's own entries: the copied "a" and first_title are gone.
    EXPECT_EQ(index->levels, (std::vector<LevelIndex::Entry>{{"mine", "Mine"}, {*made, "Level 6"}}));
    EXPECT_FALSE(index->firstTitle);
    // The new level joins the indexed group, before the unlisted "zed".
    EXPECT_EQ(list(), (std::vector<std::string>{"Level 1", "Ant Hill", "Bee Hill", "own Mine", "own Level 6", "own zed"}));
}

TEST(LevelIndex, WrittenIndexReadsBack) {
    LevelIndex index;
    // Angle brackets and quotes in the titles make the round trip exercise escaping; the parsed
    // index must equal the original.
    index.firstTitle = "Green <Hills>";
    index.levels = {{"a", "A \"quoted\" title"}, {"b", "B"}};
    auto back = ParseLevelIndex(EncodeLevelIndex(index));
    ASSERT_TRUE(back) << back.error().Message();
    EXPECT_EQ(*back, index);
    // An empty index must encode to text that parses back with no levels.
    auto empty = ParseLevelIndex(EncodeLevelIndex(LevelIndex{}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->levels.empty());
}

TEST(NewLevel, TakesTheNextFreeFolderAndJoinsTheIndex) {
    TempDir dir;
    MakeLevel(dir, "meadow");
    std::filesystem::create_directories(dir.Path() / "levels");
    WriteText(dir.File("levels/index.json"), R"({"version": 1, "levels": [{"folder": "meadow", "title": "Meadow"}]})");
    std::filesystem::create_directories(dir.Path() / "levels" / "level-3");  // taken, though not a level

    // Two levels are listed (root and meadow), which points to level-3. That folder is taken, so
    // the first call picks level-4. Three levels are then listed, and level-4 is taken, so the
    // second call picks level-5.
    auto first = CreateLevel(dir.Path().string(), List(dir).levels.size());
    ASSERT_TRUE(first) << first.error().Message();
    EXPECT_EQ(*first, "level-4");
    auto second = CreateLevel(dir.Path().string(), List(dir).levels.size());
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, "level-5");
    // Titles follow the level count (3, then 4), not the folder names.
    EXPECT_EQ(List(dir).titles, (std::vector<std::string>{"Level 1", "Meadow", "Level 3", "Level 4"}))
        << "titles count levels, folders skip the taken name";
    EXPECT_TRUE(List(dir).warnings.empty());
}

// New Level adds its entry and changes nothing else in the index: keys of
// a newer game or the user's own stay where they were. An index of a newer
// game is read as far as understood and never rewritten.
TEST(NewLevel, TheIndexKeepsWhatTheGameDoesNotKnow) {
    struct Case {
        const char* what;
        std::string index;
        std::string after;  // "" when left as it was
    };
    const Case cases[] = {
        {"extra keys at the top and in entries",
         R"({"version": 1, "theme": {"sky": [1, 2.50]}, "levels": [{"folder": "meadow", "title": "Meadow", "music": "m.wav"}], "note": null})",
         "{\n  \"version\": 1,\n  \"theme\": {\n    \"sky\": [\n      1,\n      2.50\n    ]\n  },\n  \"levels\": [\n"
         "    {\n      \"folder\": \"meadow\",\n      \"title\": \"Meadow\",\n      \"music\": \"m.wav\"\n    },\n"
         "    {\n      \"folder\": \"level-3\",\n      \"title\": \"Level 3\"\n    }\n  ],\n  \"note\": null\n}"},
        {"keys in another letter case", R"({"Version": 1, "Levels": []})",
         "{\n  \"Version\": 1,\n  \"Levels\": [\n    {\n      \"folder\": \"level-3\",\n      \"title\": \"Level 3\"\n    }\n  ]\n}"},
        {"a newer game's index", R"({"version": 2, "levels": [{"folder": "meadow", "title": "Meadow"}], "groups": []})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        MakeLevel(dir, "meadow");
        WriteText(dir.File("levels/index.json"), c.index);
        auto made = CreateLevel(dir.Path().string(), 2);
        ASSERT_TRUE(made) << made.error().Message();
        EXPECT_EQ(*made, "level-3");
        EXPECT_EQ(ReadText(dir.File("levels/index.json")), c.after.empty() ? c.index : c.after);
        const Listed listed = List(dir);
        EXPECT_EQ(listed.titles.size(), 3u);
        EXPECT_EQ(listed.warnings.size(), c.after.empty() ? 1u : 0u) << "a newer index is told of in one line";
    }
}

TEST(NewLevel, ABrokenIndexIsLeftForTheUserToMend) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "levels");
    WriteText(dir.File("levels/index.json"), "{ broken");
    // The level is made but the broken index is not written, so the new folder is listed by its
    // name instead of a title.
    auto made = CreateLevel(dir.Path().string(), 1);
    ASSERT_TRUE(made);
    EXPECT_EQ(ReadText(dir.File("levels/index.json")), "{ broken");
    EXPECT_EQ(List(dir).titles, (std::vector<std::string>{"Level 1", "level-2"}));
}

// The starting level is won by holding right: a floor, the start, an exit;
// the solver says so too.
TEST(NewLevel, IsPlayableAndWinnable) {
    TempDir dir;
    auto made = CreateLevel(dir.Path().string(), 4);
    ASSERT_TRUE(made);
    const std::string folder = dir.File("levels/" + *made);
    auto level = LoadLevel(folder + "/level.json", folder + "/entities.json", "settings.json");
    ASSERT_TRUE(level) << level.error().Message();
    auto world = level->NewWorld();
    ASSERT_TRUE(world);
    // A fixed replay of 600 steps; the level must be won before it ends.
    auto route = ParseReplay("cloudhop-replay 1\nsteps 600\n60 2\n", "walk right");
    ASSERT_TRUE(route);
    const SolveResult solved = Solve(*world);
    EXPECT_EQ(SolveHeadline(solved).rfind("solve: winnable in ", 0), 0u) << SolveHeadline(solved);
    // The world is moved into RunReplay, so Solve has to run before it.
    const ReplayOutcome outcome = RunReplay(std::move(*world), *route);
    EXPECT_GT(outcome.wonAtStep, 0);
}

TEST(Progress, MarksSurviveARestart) {
    TempDir dir;
    std::vector<std::string> warnings;
    const auto warn = [&](const std::string& line) { warnings.push_back(line); };
    const std::string path = dir.File("data/progress.json");
    // The file does not exist yet: Load reports nothing and nothing is won.
    Progress progress = Progress::Load(path, warn);
    EXPECT_FALSE(progress.Won("level.json")) << "no file yet";
    ASSERT_TRUE(progress.MarkWon("levels/meadow/level.json"));
    ASSERT_TRUE(progress.MarkWon("level.json"));
    Progress again = Progress::Load(path, warn);
    EXPECT_TRUE(again.Won("level.json"));
    EXPECT_TRUE(again.Won("levels/meadow/level.json"));
    EXPECT_FALSE(again.Won("levels/other/level.json"));
    EXPECT_TRUE(warnings.empty());
}

// Found by the progress fuzzer: with the list under two keys of one name
// ("won" and "WON"), the win went into the one the reader does not take
// and was lost at the next start. Every key of the name now takes it.
TEST(Progress, AWinIsReadBackWhateverKeyTheListIsUnder) {
    for (const std::string before : {R"({"version": 1, "won": ["a"], "WON": ["b"]})",
                                     R"({"Won": ["a"], "version": 1, "won": ["b"]})",
                                     R"({"version": 1, "woe": ["a"]})"}) {
        SCOPED_TRACE(before);
        TempDir dir;
        const std::string path = dir.File("progress.json");
        WriteText(path, before);
        // Any warning fails here: all three files are valid.
        Progress progress = Progress::Load(path, [](const std::string& line) { ADD_FAILURE() << line; });
        ASSERT_TRUE(progress.MarkWon("c"));
        EXPECT_TRUE(Progress::Load(path, [](const std::string&) {}).Won("c")) << ReadText(path);
        if (before.find("woe") != std::string::npos) {
            // The unknown key "woe" is written back with its list intact.
            EXPECT_NE(ReadText(path).find("\"woe\": [\n    \"a\"\n  ]"), std::string::npos) << ReadText(path);
        }
    }
}

// A win rewrites the file with every key it had, where it had it.
TEST(Progress, AWinKeepsWhatTheGameDoesNotKnow) {
    TempDir dir;
    const std::string path = dir.File("progress.json");
    WriteText(path, R"({"version": 1, "best_times": {"level.json": 1234}, "won": ["level.json"], "ghosts": []})");
    Progress progress = Progress::Load(path, [](const std::string& line) { ADD_FAILURE() << line; });
    ASSERT_TRUE(progress.MarkWon("levels/dunes/level.json"));
    // The whole text is compared, so key order, indentation and the unknown keys' values must all
    // survive.
    EXPECT_EQ(ReadText(path), "{\n  \"version\": 1,\n  \"best_times\": {\n    \"level.json\": 1234\n  },\n"
                              "  \"won\": [\n    \"level.json\",\n    \"levels/dunes/level.json\"\n  ],\n  \"ghosts\": []\n}");
}

TEST(Progress, ABrokenFileCountsAsNothingWonAndIsKept) {
    // The file is broken in three ways: text that is not JSON, a version the game does not take,
    // and a won value that is not a list. Each gives exactly one warning.
    for (const std::string broken : {"{ not json", R"({"version": 7, "won": []})", R"({"won": "level.json"})"}) {
        SCOPED_TRACE(broken);
        TempDir dir;
        std::vector<std::string> warnings;
        const std::string path = dir.File("progress.json");
        WriteText(path, broken);
        Progress progress = Progress::Load(path, [&](const std::string& line) { warnings.push_back(line); });
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].starts_with(path + ":")) << warnings[0];
        EXPECT_TRUE(progress.WonLevels().empty());
        EXPECT_EQ(ReadText(path), broken) << "reading never changes it";

        ASSERT_TRUE(progress.MarkWon("level.json"));
        // The first write after a broken read moves the old text to ".broken", then writes a fresh
        // file.
        EXPECT_EQ(ReadText(path + ".broken"), broken) << "moved aside, not lost";
        Progress after = Progress::Load(path, [&](const std::string& line) { warnings.push_back(line); });
        EXPECT_TRUE(after.Won("level.json"));
        // The fresh file reads without adding a warning.
        EXPECT_EQ(warnings.size(), 1u);

        // Broken again: the first broken copy stays as it was.
        WriteText(path, "{ broken again");
        Progress again = Progress::Load(path, [&](const std::string& line) { warnings.push_back(line); });
        ASSERT_EQ(warnings.size(), 2u);
        // ".broken" is taken, so the next copy gets ".broken-2", and the warning names it.
        EXPECT_NE(warnings[1].find("kept as " + path + ".broken-2 "), std::string::npos) << warnings[1];
        ASSERT_TRUE(again.MarkWon("level.json"));
        EXPECT_EQ(ReadText(path + ".broken"), broken);
        EXPECT_EQ(ReadText(path + ".broken-2"), "{ broken again");
    }
}

}  // namespace
}  // namespace cloudhop
