#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "world/base/assets.hpp"
#include "game/platform/preferences.hpp"
#include "world/base/user_data.hpp"
#include "world/level/progress.hpp"
#include "support/captured_output.hpp"
#include "support/fixtures.hpp"

namespace cloudhop {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Folders : public ::testing::Test {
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
        EXPECT_EQ(c.places->ReadPath(c.name), c.read);
        auto target = c.places->WriteTarget(c.name);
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
    EXPECT_EQ(ResolveDataReadPath("level.json"), resolveResourcePath("level.json"));
    auto target = ResolveDataWriteTarget("entities.json");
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

    // One position, from 1, as the reader counts it, then what was wrong.
    const std::pair<const char*, const char*> bad[] = {
        {"", "1:1: json: syntax error while parsing value - unexpected end of input"},
        {"[]", "1:1: json: cannot unmarshal a non-object into the preferences"},
        {"null", "1:1: json: cannot unmarshal a non-object into the preferences"},
        {R"({"fullscreen": "yes"})", "1:16: json: cannot unmarshal string into \"fullscreen\" of type bool"},
        {"{\n  \"sounds_enabled\": 1}", "2:21: json: cannot unmarshal number into \"sounds_enabled\" of type bool"},
        {R"({"fullscreen": tru})", "1:19: json: syntax error while parsing value - invalid literal"},
    };
    for (const auto& [text, want] : bad) {
        SCOPED_TRACE(text);
        auto r = ParsePreferences(text);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().Message().starts_with(want)) << r.error().Message();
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

    // Out of range is brought into range; a speed not offered is the
    // nearest one offered; each is told.
    auto odd = ParsePreferencesDocument(R"({"music_volume": 250, "effects_volume": -3, "game_speed": 60})");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->preferences.MusicVolume, 100);
    EXPECT_EQ(odd->preferences.EffectsVolume, 0);
    EXPECT_EQ(odd->preferences.GameSpeed, 50);
    EXPECT_EQ(odd->adjusted,
              (std::vector<std::string>{"\"music_volume\" is 250, not 0 to 100; the game uses 100",
                                        "\"effects_volume\" is -3, not 0 to 100; the game uses 0",
                                        "\"game_speed\" is 60, not one of 100, 90, 75 or 50; the game uses 50"}));
    for (const char* bad : {R"({"music_volume": "loud"})", R"({"keys": ["Space"]})", R"({"keys": {"jump": "Space"}})",
                            R"({"keys": {"jump": [32]}})", R"({"show_timer": 0})"}) {
        EXPECT_FALSE(ParsePreferences(bad)) << bad;
    }
}

// What the game does not understand stays in the file as written when
// another choice is saved: unknown actions and key names, and numbers out
// of range (used as the nearest valid value meanwhile).
TEST_F(Folders, PreferencesKeepWhatTheyDoNotUnderstand) {
    const std::string written = R"({
  "version": 1,
  "game_speed": 33,
  "music_volume": 500,
  "keys": {
    "dash": ["Left Shift"],
    "left": ["Left", "Hyper Key"],
    "jump": ["Up"]
  }
})";
    Touch("preferences.json", written);
    auto loaded = LoadPreferencesFrom(root_.string());
    ASSERT_TRUE(loaded) << loaded.error().Message();
    EXPECT_EQ(loaded->preferences.GameSpeed, 50);
    EXPECT_EQ(loaded->preferences.MusicVolume, 100);
    EXPECT_EQ(loaded->adjusted.size(), 2u);
    // Jump rebound to Space, as the Controls page saves it.
    ASSERT_TRUE(UpdatePreferencesIn(root_.string(), [](Preferences& p) { p.Keys["jump"] = {"Space"}; }));
    EXPECT_EQ(Slurp(root_ / "preferences.json"), R"({
  "version": 1,
  "game_speed": 33,
  "music_volume": 500,
  "keys": {
    "dash": [
      "Left Shift"
    ],
    "left": [
      "Left",
      "Hyper Key"
    ],
    "jump": [
      "Space"
    ]
  },
  "fullscreen": false
}
)");
    // A choice that differs from what the file reads as is written.
    ASSERT_TRUE(UpdatePreferencesIn(root_.string(), [](Preferences& p) { p.MusicVolume = 40; }));
    EXPECT_NE(Slurp(root_ / "preferences.json").find("\"music_volume\": 40"), std::string::npos);
    EXPECT_NE(Slurp(root_ / "preferences.json").find("\"game_speed\": 33"), std::string::npos);
}

TEST_F(Folders, PreferencesLiveInTheirFolderAndSurviveABrokenFile) {
    auto none = LoadPreferencesFrom(At("nowhere"));
    ASSERT_TRUE(none) << "no file yet is no error";
    EXPECT_EQ(none->preferences, Preferences{});

    ASSERT_TRUE(UpdatePreferencesIn(root_.string(), [](Preferences& p) { p.Fullscreen = true; }));
    EXPECT_EQ(Slurp(root_ / "preferences.json"), "{\n  \"version\": 1,\n  \"fullscreen\": true\n}\n");
    EXPECT_TRUE(LoadPreferencesFrom(root_.string())->preferences.Fullscreen);

    Touch("preferences.json", "{\"fullscreen\": tru");
    auto broken = LoadPreferencesFrom(root_.string());
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().Message().starts_with(At("preferences.json") + ":1:")) << broken.error().Message();
}

// A change is written into the file as it is now: what could not be read
// is moved aside, never written over; what this game does not know stays;
// a newer game's file and one that cannot be read at all stay untouched.
TEST_F(Folders, PreferencesRewritesNeverLoseWhatTheyCannotRead) {
    struct Case {
        const char* what;
        std::string before;  // "" for none; "<pipe>" and "<folder>" for those
        bool saved;
        std::string after;  // the file afterwards ("" when not a file)
        std::string aside;  // preferences.json.broken afterwards
    };
    const Case cases[] = {
        {"no file", "", true, "{\n  \"version\": 1,\n  \"fullscreen\": true\n}\n", ""},
        {"a broken file is moved aside", "{\"sounds_enabled\": fals", true,
         "{\n  \"version\": 1,\n  \"fullscreen\": true\n}\n", "{\"sounds_enabled\": fals"},
        {"a wrong type is as broken", R"({"fullscreen": "no"})", true, "{\n  \"version\": 1,\n  \"fullscreen\": true\n}\n",
         R"({"fullscreen": "no"})"},
        {"unknown keys stay where they were",
         R"({"version": 1, "volume": 0.25, "Fullscreen": false, "colours": {"sky": "blue"}, "sounds_enabled": false})",
         true,
         "{\n  \"version\": 1,\n  \"volume\": 0.25,\n  \"Fullscreen\": true,\n  \"colours\": {\n    \"sky\": \"blue\"\n  },\n"
         "  \"sounds_enabled\": false\n}\n",
         ""},
        {"a newer game's file is not rewritten", R"({"version": 2, "fullscreen": false, "theme": "dark"})", false,
         R"({"version": 2, "fullscreen": false, "theme": "dark"})", ""},
        {"a named pipe is left alone", "<pipe>", false, "", ""},
        {"a folder is left alone", "<folder>", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_);
        fs::create_directories(root_);
        const std::string path = At("preferences.json");
        if (c.before == "<pipe>") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        } else if (c.before == "<folder>") {
            fs::create_directory(path);
        } else if (!c.before.empty()) {
            Touch("preferences.json", c.before);
        }
        testing_support::CapturedOutput err(stderr);
        const auto saved = UpdatePreferencesIn(root_.string(), [](Preferences& p) { p.Fullscreen = true; });
        const std::string said = err.Text();
        EXPECT_EQ(bool(saved), c.saved) << (saved ? "" : saved.error().Message());
        if (!saved) {
            EXPECT_TRUE(saved.error().Message().starts_with(path + ": ")) << saved.error().Message();
        }
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(Slurp(path), c.after);
        }
        EXPECT_EQ(c.after.empty(), !fs::is_regular_file(path));
        EXPECT_EQ(fs::exists(path + ".broken"), !c.aside.empty());
        if (!c.aside.empty()) {
            EXPECT_EQ(Slurp(path + ".broken"), c.aside);
            EXPECT_TRUE(said.starts_with(path + ": the file that could not be read is kept as " + path + ".broken"))
                << said;
        }
    }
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

    // A broken file: told once on standard error with its path and what
    // to do, however often it is read; kept aside at the next change.
    const std::string path = (fs::path(*folder) / "preferences.json").string();
    std::ofstream(path) << "not json";
    testing_support::CapturedOutput err(stderr);
    EXPECT_EQ(LoadPreferences(), Preferences{});
    EXPECT_EQ(LoadPreferences(), Preferences{});
    UpdatePreferences([](Preferences& p) { p.SoundsEnabled = true; });
    const std::string said = err.Text();
    EXPECT_TRUE(said.starts_with(path + ":1:2: json: syntax error")) << said;
    EXPECT_NE(said.find("fix or remove the file; the game uses its defaults meanwhile\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("preferences: "), std::string::npos) << said;
    EXPECT_EQ(said.find("syntax error"), said.rfind("syntax error")) << "the reason is told once: " << said;
    EXPECT_NE(said.find(path + ": the file that could not be read is kept as " + path + ".broken;"), std::string::npos)
        << said;
    EXPECT_EQ(LoadPreferences(), (Preferences{false, true}));
    EXPECT_EQ(Slurp(path + ".broken"), "not json");
    fs::remove(path);
    fs::remove(path + ".broken");
}

// Two running copies, as two real processes that read their files at start
// and then, at the same moment, each win a level and flip a choice: both
// wins and both choices are in the files afterwards, keys neither knows
// stay, and a broken file both found is kept once, never written over.
TEST(TwoCopies, KeepEachOthersWinsAndChoices) {
    struct Case {
        const char* what;
        std::string progress;  // the files before; "" for none
        std::string preferences;
        std::string keptProgress;  // in progress.json.broken afterwards; "" for none
        std::string keptPreferences;
    };
    const Case cases[] = {
        {"no files yet", "", "", "", ""},
        {"files with keys of a newer game", R"({"version": 1, "won": [], "best": {"level.json": 9}})",
         R"({"version": 1, "volume": 3})", "", ""},
        {"both files broken", "{ broken", "[1,", "{ broken", "[1,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 8; ++round) {
            testing::TempDir dir;
            const std::string progressPath = dir.File("progress.json");
            if (!c.progress.empty()) testing::WriteText(progressPath, c.progress);
            if (!c.preferences.empty()) testing::WriteText(dir.File("preferences.json"), c.preferences);
            int gate[2];
            ASSERT_EQ(::pipe(gate), 0);
            const auto copy = [&](const std::string& level, const std::function<void(Preferences&)>& change) {
                const pid_t pid = ::fork();
                if (pid != 0) return pid;
                ::close(gate[1]);
                Progress progress = Progress::Load(progressPath, [](const std::string&) {});
                char go = 0;
                (void)::read(gate[0], &go, 1);  // both start together when the gate closes
                const bool ok = progress.MarkWon(level) && UpdatePreferencesIn(dir.Path().string(), change);
                ::_exit(ok ? 0 : 1);
            };
            const pid_t a = copy("level.json", [](Preferences& p) { p.Fullscreen = true; });
            const pid_t b = copy("levels/dunes/level.json", [](Preferences& p) { p.SoundsEnabled = false; });
            ::close(gate[0]);
            ::usleep(20000);
            ::close(gate[1]);
            for (const pid_t pid : {a, b}) {
                int status = -1;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
            }
            const Progress after = Progress::Load(progressPath, [](const std::string& line) { ADD_FAILURE() << line; });
            EXPECT_EQ(after.WonLevels(), (std::set<std::string>{"level.json", "levels/dunes/level.json"})) << round;
            auto choices = LoadPreferencesFrom(dir.Path().string());
            ASSERT_TRUE(choices) << choices.error().Message();
            EXPECT_EQ(choices->preferences, (Preferences{true, false})) << "round " << round;
            if (c.progress.find("best") != std::string::npos) {
                EXPECT_NE(testing::ReadText(progressPath).find("\"best\""), std::string::npos);
                EXPECT_NE(testing::ReadText(dir.File("preferences.json")).find("\"volume\": 3"), std::string::npos);
            }
            EXPECT_EQ(fs::exists(progressPath + ".broken") ? testing::ReadText(progressPath + ".broken") : "",
                      c.keptProgress);
            EXPECT_EQ(fs::exists(dir.File("preferences.json.broken")) ? testing::ReadText(dir.File("preferences.json.broken"))
                                                                      : "",
                      c.keptPreferences);
            EXPECT_FALSE(fs::exists(progressPath + ".broken-2")) << "kept once: the second copy read the first's file";
        }
    }
}

}  // namespace
}  // namespace cloudhop
