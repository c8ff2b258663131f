#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "world/base/assets.hpp"
#include "game/platform/preferences.hpp"
#include "world/base/user_data.hpp"

namespace cloudhop {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Folders : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("cloudhop-userdata-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string At(const std::string& rel) const { return (root_ / rel).string(); }
    void Touch(const std::string& rel, const std::string& text = "{}") {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel) << text;
    }

    fs::path root_;
};

// An installed copy, PREFIX/bin/cloudhop, finds its data in
// PREFIX/share/cloudhop; a Resources folder beside it still comes first.
TEST_F(Folders, InstalledCopiesFindTheirSharedData) {
    fs::create_directories(root_ / "usr/bin");
    fs::create_directories(root_ / "usr/share/cloudhop/assets");
    const std::string exe = At("usr/bin/cloudhop");
    ResourceBase base = ResourceBaseFor(exe);
    EXPECT_EQ(base.kind, ResourceBase::Kind::Installed);
    EXPECT_EQ(base.dir, At("usr/share/cloudhop"));
    EXPECT_EQ(resolveResourcePathFor(exe, "level.json"), At("usr/share/cloudhop/level.json"));
    EXPECT_EQ(resolveAssetPathFor(exe, "assets/music/level1.wav"),
              At("usr/share/cloudhop/assets/music/level1.wav"));

    fs::create_directories(root_ / "usr/Resources");
    base = ResourceBaseFor(exe);
    EXPECT_EQ(base.kind, ResourceBase::Kind::Beside);
    EXPECT_EQ(resolveResourcePathFor(exe, "level.json"), At("usr/Resources/level.json"));

    EXPECT_EQ(ResourceBaseFor(At("elsewhere/bin/cloudhop")).kind, ResourceBase::Kind::WorkingDirectory);
}

// Where each data file is read and written, for a writable base and for a
// read-only one with and without the user's own copy.
TEST_F(Folders, ReadOnlyBasesSaveToTheUserFolderAndReadItFirst) {
    const std::string base = At("share");
    const std::string user = At("user");
    Touch("share/level.json");
    Touch("share/settings.json");
    Touch("user/level.json");
    const DataPlaces writable{base, true, ""};
    const DataPlaces readOnly{base, false, user};
    const DataPlaces workingDir{"", true, ""};

    struct Case {
        const DataPlaces* places;
        std::string name, read, write;
        bool inUser;
    };
    const Case cases[] = {
        {&writable, "level.json", base + "/level.json", base + "/level.json", false},
        {&writable, "entities.json", base + "/entities.json", base + "/entities.json", false},
        // The user's copy is read only when the base cannot be written.
        {&readOnly, "level.json", user + "/level.json", user + "/level.json", true},
        {&readOnly, "settings.json", base + "/settings.json", user + "/settings.json", true},
        {&readOnly, "entities.json", base + "/entities.json", user + "/entities.json", true},
        {&workingDir, "level.json", "level.json", "level.json", false},
        {&readOnly, "/tmp//abs.json", "/tmp//abs.json", "/tmp//abs.json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.places->baseWritable ? " writable" : " read-only"));
        EXPECT_EQ(DataReadPath(*c.places, c.name), c.read);
        auto target = DataWriteTarget(*c.places, c.name);
        ASSERT_TRUE(target) << target.error().Message();
        EXPECT_EQ(target->path, c.write);
        EXPECT_EQ(target->inUserFolder, c.inUser);
    }
}

// The running test binary sits in a writable build tree: everything stays
// where it always was, and no user folder is even looked up.
TEST(DataPlacesOfThisBuild, AWritableBuildTreeBehavesAsAlways) {
    const DataPlaces places = CurrentDataPlaces();
    EXPECT_TRUE(places.baseWritable);
    EXPECT_TRUE(places.userFolder.empty());
    EXPECT_EQ(resolveDataReadPath("level.json"), resolveResourcePath("level.json"));
    auto target = resolveDataWriteTarget("entities.json");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->path, resolveResourcePath("entities.json"));
    EXPECT_FALSE(target->inUserFolder);
}

TEST(UserFolder, FollowsXdgDataHome) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(xdg, nullptr) << "the tests run with their own XDG_DATA_HOME";
    auto folder = UserDataFolder();
    ASSERT_TRUE(folder) << folder.error().Message();
    EXPECT_EQ(*folder, std::string(xdg) + "/cloudhop/cloudhop");
    EXPECT_TRUE(fs::is_directory(*folder));
}

TEST(PreferencesFile, ReadsWritesAndRefusesWrongTypes) {
    auto parsed = ParsePreferences(R"({"version": 1, "fullscreen": true, "sounds_enabled": false})");
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->Fullscreen);
    EXPECT_EQ(parsed->SoundsEnabled, false);

    // Unknown keys (a newer game's) and null are ignored; nothing set is the default.
    parsed = ParsePreferences(R"({"version": 7, "window": [1, 2], "sounds_enabled": null})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, Preferences{});

    for (const char* bad : {"", "[]", "null", R"({"fullscreen": "yes"})", R"({"sounds_enabled": 1})"}) {
        SCOPED_TRACE(bad);
        auto r = ParsePreferences(bad);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().Message().starts_with("preferences: ")) << r.error().Message();
    }

    for (const Preferences& p : {Preferences{}, Preferences{true, true}, Preferences{false, false}}) {
        auto back = ParsePreferences(EncodePreferences(p));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, p);
    }
    EXPECT_EQ(EncodePreferences(Preferences{true, false}),
              "{\n  \"version\": 1,\n  \"fullscreen\": true,\n  \"sounds_enabled\": false\n}\n");
}

TEST(PreferencesFile, VolumesSpeedShownThingsAndKeys) {
    Preferences chosen;
    chosen.MusicVolume = 40;
    chosen.EffectsVolume = 0;
    chosen.ShowTimer = false;
    chosen.ShowGhosts = false;
    chosen.GameSpeed = 75;
    chosen.Keys = {{"jump", {"Space", "W"}}, {"menu", {}}};
    auto back = ParsePreferences(EncodePreferences(chosen));
    ASSERT_TRUE(back) << back.error().Message();
    EXPECT_EQ(*back, chosen);

    // Out of range is brought into range; a speed not offered is full speed.
    auto odd = ParsePreferences(R"({"music_volume": 250, "effects_volume": -3, "game_speed": 60})");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->MusicVolume, 100);
    EXPECT_EQ(odd->EffectsVolume, 0);
    EXPECT_EQ(odd->GameSpeed, 100);
    for (const char* bad : {R"({"music_volume": "loud"})", R"({"keys": ["Space"]})", R"({"keys": {"jump": "Space"}})",
                            R"({"keys": {"jump": [32]}})", R"({"show_timer": 0})"}) {
        EXPECT_FALSE(ParsePreferences(bad)) << bad;
    }
}

TEST_F(Folders, PreferencesLiveInTheirFolderAndSurviveABrokenFile) {
    auto none = LoadPreferencesFrom(At("nowhere"));
    ASSERT_TRUE(none) << "no file yet is no error";
    EXPECT_EQ(*none, Preferences{});

    ASSERT_TRUE(SavePreferencesTo(root_.string(), Preferences{true, std::nullopt}));
    EXPECT_EQ(Slurp(root_ / "preferences.json"), "{\n  \"version\": 1,\n  \"fullscreen\": true\n}\n");
    EXPECT_TRUE(LoadPreferencesFrom(root_.string())->Fullscreen);

    Touch("preferences.json", "{\"fullscreen\": tru");
    EXPECT_FALSE(LoadPreferencesFrom(root_.string()));
}

// The real user folder of this run (a temporary one): an update keeps what
// it does not change, and replaces a file it cannot read.
TEST(PreferencesFile, UpdatesKeepTheOtherChoices) {
    auto folder = UserDataFolder();
    ASSERT_TRUE(folder);
    fs::remove(fs::path(*folder) / "preferences.json");
    EXPECT_EQ(LoadPreferences(), Preferences{});
    UpdatePreferences([](Preferences& p) { p.Fullscreen = true; });
    UpdatePreferences([](Preferences& p) { p.SoundsEnabled = false; });
    EXPECT_EQ(LoadPreferences(), (Preferences{true, false}));

    std::ofstream(fs::path(*folder) / "preferences.json") << "not json";
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadPreferences(), Preferences{});
    UpdatePreferences([](Preferences& p) { p.SoundsEnabled = true; });
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(said.starts_with("preferences: ")) << said;
    EXPECT_EQ(LoadPreferences(), (Preferences{false, true}));
    fs::remove(fs::path(*folder) / "preferences.json");
}

}  // namespace
}  // namespace cloudhop
