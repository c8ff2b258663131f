/*
 * Checks ParseSettings on JSON text, LoadSettings on a file, and the process-wide current
 * settings. Both loaders return a shared Settings or an error with a message. For a file, the
 * message also carries its path, line and column, and a missing file gives defaults.
 * CurrentSettings, SetSettings, setCurrentSoundsEnabled and the free IsSoundsEnabled share one
 * current object, which the last test changes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "world/level/settings.hpp"

namespace cloudhop {
namespace {

using Names = std::vector<std::string>;

// Runs first in this binary: the built-in settings before anything is set.
TEST(CurrentSettings, BuiltInHasSoundOnAndNoTiles) {
    // Built in, SoundsEnabled is set to true, unlike a parsed empty object, which leaves it unset.
    const SettingsPtr built_in = CurrentSettings();
    ASSERT_TRUE(built_in);
    EXPECT_EQ(built_in->SoundsEnabled, std::optional<bool>(true));
    EXPECT_TRUE(built_in->WaterTiles.empty());
    EXPECT_TRUE(IsSoundsEnabled());
}

// sounds is nullopt where the key is absent or null; water keeps file order and duplicates.
struct ParseCase {
    const char* json;
    std::optional<bool> sounds;
    Names water;
};

// The cases pin these key rules: an exact key beats a differently cased one in either order, and
// among differently cased keys only the last counts. A repeated exact key keeps its last value,
// and unknown keys or null values are ignored.
TEST(ParseSettings, AcceptedFiles) {
    const ParseCase cases[] = {
        {"{}", std::nullopt, {}},
        {R"({"sounds_enabled": null})", std::nullopt, {}},
        {R"({"sounds_enabled": false, "water_tiles": ["water"]})", false, {"water"}},
        {R"({"Sounds_Enabled": false})", false, {}},
        {R"({"SOUNDS_ENABLED": false, "sounds_enabled": true})", true, {}},
        {R"({"sounds_enabled": true, "SOUNDS_ENABLED": false})", true, {}},
        {R"({"Sounds_enabled": true, "SOUNDS_ENABLED": false})", false, {}},
        {R"({"water_tiles": ["a"], "water_tiles": ["b", "b"]})", std::nullopt, {"b", "b"}},
        {R"({"water_tiles": null, "lava_tiles": 3, "sounds": "x"})", std::nullopt, {}},
        // The one key rule of every file: simple case folding, so the long s
        // folds to an s as it does in the level files.
        {"{\"\u017fOUNDS_ENABLED\": false}", false, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.json);
        const auto settings = ParseSettings(c.json);
        // gtest builds the streamed message only when the assertion fails, so error() is read only
        // after a failed parse.
        ASSERT_TRUE(settings) << settings.error().Message();
        EXPECT_EQ((*settings)->SoundsEnabled, c.sounds);
        EXPECT_EQ((*settings)->WaterTiles, c.water);
        // An unset value reads as on, so the first two cases give true.
        EXPECT_EQ((*settings)->IsSoundsEnabled(), c.sounds.value_or(true));
    }
}

TEST(ParseSettings, AllFourListsAreRead) {
    const auto settings = ParseSettings(
        R"({"water_tiles": ["w"], "ladder_tiles": ["l1", "l2"], "no_collision_tiles": ["n"],
            "special_block_tiles": ["s"]})");
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)->WaterTiles, Names{"w"});
    EXPECT_EQ((*settings)->LadderTiles, (Names{"l1", "l2"}));
    EXPECT_EQ((*settings)->NoCollisionTiles, Names{"n"});
    EXPECT_EQ((*settings)->SpecialBlockTiles, Names{"s"});
}

// A bare null counts as an empty object, though an array or a string at the top is rejected.
TEST(ParseSettings, BareNullSetsNothing) {
    const auto settings = ParseSettings("null");
    ASSERT_TRUE(settings);
    EXPECT_TRUE((*settings)->IsSoundsEnabled());
    EXPECT_TRUE((*settings)->WaterTiles.empty());
}

// Wrong types fail rather than being skipped, also under a differently cased key, and lists may
// hold only strings.
TEST(ParseSettings, RejectedFiles) {
    const char* cases[] = {
        "",
        "{",
        "[]",
        R"({"water_tiles": "water"})",
        R"({"ladder_tiles": ["a", 1]})",
        R"({"special_block_tiles": {"a": 1}})",
        R"({"sounds_enabled": "false"})",
        R"({"Sounds_Enabled": 0})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        const auto settings = ParseSettings(json);
        ASSERT_FALSE(settings);
        EXPECT_FALSE(settings.error().Message().empty());
    }
}

// Each test gets a fresh mkdtemp directory, removed afterwards; every Write replaces the same
// settings.json in it.
class LoadSettingsFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "cloudhop-settings-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& contents) {
        const auto path = dir_ / "settings.json";
        // Binary mode keeps the bytes as given, and the line and column numbers in error messages
        // count those bytes. The temporary stream closes at the end of the statement, so the file
        // is whole before it is read.
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }

    std::filesystem::path dir_;
};

TEST_F(LoadSettingsFile, MissingFileGivesDefaults) {
    const auto settings = LoadSettings((dir_ / "settings.json").string());
    ASSERT_TRUE(settings) << settings.error().Message();
    EXPECT_FALSE((*settings)->SoundsEnabled.has_value());
    EXPECT_TRUE((*settings)->IsSoundsEnabled());
    EXPECT_TRUE((*settings)->WaterTiles.empty());
    EXPECT_TRUE((*settings)->SpecialBlockTiles.empty());
}

TEST_F(LoadSettingsFile, ReadsTheFileAndFailsOnBadContents) {
    const auto off = LoadSettings(Write(R"({"sounds_enabled": false, "water_tiles": ["water"]})"));
    ASSERT_TRUE(off);
    EXPECT_FALSE((*off)->IsSoundsEnabled());
    EXPECT_EQ((*off)->WaterTiles, Names{"water"});

    EXPECT_FALSE(LoadSettings(Write("")));
    EXPECT_FALSE(LoadSettings(Write(R"({"water_tiles": "water"})")));
}

TEST_F(LoadSettingsFile, UnusedKeysMayHoldAnyNumberAndErrorsSayWhere) {
    const auto fine = LoadSettings(Write(R"({"note": 1e999, "other": [-2E+400, {"x": 1e309}], "sounds_enabled": false})"));
    ASSERT_TRUE(fine) << fine.error().Message();
    EXPECT_FALSE((*fine)->IsSoundsEnabled());

    const std::pair<std::string, std::string> cases[] = {
        {"{\n \"sounds_enabled\": 1e999\n}", ":2:20: settings: sounds_enabled: cannot use JSON number as a boolean"},
        {"{\"water_tiles\": [\"a\",\n  7]}", ":2:3: settings: water_tiles: cannot use JSON number as a name"},
        {"\n\"x\"", ":2:1: settings: cannot use JSON string as the settings object"},
        {"{\"water_tiles\": [}", ":1:18: settings: json: syntax error while parsing value - unexpected '}'; "
                                 "expected '[', '{', or a literal"},
    };
    for (const auto& [json, want] : cases) {
        SCOPED_TRACE(json);
        const std::string path = Write(json);
        const auto settings = LoadSettings(path);
        ASSERT_FALSE(settings);
        EXPECT_EQ(settings.error().Message(), path + want);
    }
}

// A directory at the path is a read failure other than a missing file, so it is an error that
// names the path.
TEST_F(LoadSettingsFile, OtherReadFailuresAreErrors) {
    std::filesystem::create_directory(dir_ / "settings.json");
    const auto settings = LoadSettings((dir_ / "settings.json").string());
    ASSERT_FALSE(settings);
    EXPECT_NE(settings.error().Message().find("settings.json"), std::string::npos);
}

TEST(CurrentSettings, SwitchFollowsSetAndToggle) {
    auto off = std::make_shared<Settings>();
    off->SoundsEnabled = false;
    SetSettings(off);
    EXPECT_EQ(CurrentSettings(), off);
    EXPECT_FALSE(IsSoundsEnabled());

    setCurrentSoundsEnabled(true);
    EXPECT_TRUE(IsSoundsEnabled());
    // The toggle writes into the installed object itself, so the caller's off changes too.
    EXPECT_EQ(off->SoundsEnabled, std::optional<bool>(true));

    // Clearing leaves a fresh current object with SoundsEnabled unset, not the built-in true.
    SetSettings(nullptr);
    ASSERT_TRUE(CurrentSettings());
    EXPECT_FALSE(CurrentSettings()->SoundsEnabled.has_value());
    EXPECT_TRUE(IsSoundsEnabled());
    setCurrentSoundsEnabled(false);
    EXPECT_EQ(CurrentSettings()->SoundsEnabled, std::optional<bool>(false));
    EXPECT_FALSE(IsSoundsEnabled());
}

}  // namespace
}  // namespace cloudhop
