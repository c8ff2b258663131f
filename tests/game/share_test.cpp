/*
 * Drives the real Screens object through sharing and managing levels: dropped .cloudhop packages
 * checked in the background, the level page's rename, duplicate, delete and export, a winning run
 * kept as the author's run, and the thumbnail. ShareTest points HOME and XDG_DATA_HOME at a
 * temporary folder, builds a game folder with one level, "walk", and starts Screens on an
 * offscreen canvas; tests then feed it SDL events and step frames. Package() exports that level as
 * a sender would, and DropAndWait() drops a file and steps frames until the check ends. One test
 * drives LevelPage alone, without the fixture.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <string>

#include "game/platform/input.hpp"
#include "game/screens/level1.hpp"
#include "game/screens/screens.hpp"
#include "game/screens/thumbnail.hpp"
#include "support/captured_output.hpp"
#include "support/fixtures.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/sdl_events.hpp"
#include "world/base/user_data.hpp"
#include "world/level/level_index.hpp"
#include "world/share/export.hpp"

// The real screens sharing and managing levels: a package dropped on the
// window, the level page's Rename, Duplicate, Delete and Export, the
// author's run, and the thumbnail as play draws the level.
namespace cloudhop {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using testing::ReadText;
using testing::WriteText;

// Clicked on the main menu before a LevelButton, in the tests that open the level page.
constexpr SDL_FPoint SelectLevel{640, 378};

// The middle of a rectangle: {100, 200, 40, 20} gives (120, 210).
SDL_FPoint Centre(const SDL_FRect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

SDL_Event Drop(const std::string& path) {
    SDL_Event e{};
    e.type = SDL_EVENT_DROP_FILE;
    // The path is copied with SDL_strdup; Event() frees it after Screens has handled the drop, so
    // a Drop event must go through Event().
    e.drop.data = SDL_strdup(path.c_str());
    return e;
}

SDL_Event Typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_EVENT_TEXT_INPUT;
    // The text pointer is not copied, so the string must outlive the call; the literals used here
    // do.
    e.text.text = text;
    return e;
}

class ShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A user data folder and a home of this test's own.
        saved_ = std::getenv("XDG_DATA_HOME");
        ::setenv("XDG_DATA_HOME", dir.File("xdg").c_str(), 1);
        // HOME may be unset; an empty string is then saved and written back in TearDown.
        savedHome_ = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        ::setenv("HOME", dir.File("home").c_str(), 1);
        // SDL keeps a copy of the environment from its start.
        SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "HOME", dir.File("home").c_str(), true);
        fs::create_directories(dir.Path() / "home");
        // The user folder is looked up only after both variables point into the temp folder, so it
        // and any export under HOME land there.
        auto user = UserDataFolder();
        ASSERT_TRUE(user);
        userFolder = *user;
        const std::string data = std::string(CLOUDHOP_SOURCE_DIR) + "/data/";
        fs::create_directories(dir.Path() / "game" / "levels" / "walk");
        for (const char* name : {"level.json", "entities.json", "settings.json"}) {
            fs::copy_file(data + name, dir.File(std::string("game/") + name));
        }
        // The walk level's files come from the starter JSON, and the index lists it as the only
        // game level, titled "A Walk", which Package() and the tests rely on.
        WriteText(dir.File("game/levels/walk/level.json"), *StarterLevelJson());
        WriteText(dir.File("game/levels/walk/entities.json"), *StarterEntitiesJson());
        WriteText(dir.File("game/levels/index.json"),
                  R"({"version": 1, "levels": [{"folder": "walk", "title": "A Walk"}]})");
        files = LevelFiles::In(dir.File("game"));
        // Progress is kept in the temp folder too, so a played level writes no save elsewhere.
        files.progress = dir.File("progress.json");
        start();
    }
    void TearDown() override {
        // Screens is released before the environment is put back. An empty saved value unsets
        // XDG_DATA_HOME, while HOME is always set back, to an empty string if it was unset.
        if (screens) screens->Release();
        if (saved_.empty()) ::unsetenv("XDG_DATA_HOME");
        else ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
        ::setenv("HOME", savedHome_.c_str(), 1);
        SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "HOME", savedHome_.c_str(), true);
    }

    void start() {
        // The previous Screens is released before a new one replaces it.
        if (screens) screens->Release();
        screens = std::make_unique<Screens>(keys, files);
        ASSERT_TRUE(screens->Startup(canvas.renderer()));
    }
    void Event(SDL_Event e) {
        ASSERT_TRUE(screens->Event(e));
        if (e.type == SDL_EVENT_DROP_FILE) SDL_free(const_cast<char*>(e.drop.data));
    }
    // A dropped package, checked in the background while frames go on.
    void DropAndWait(const std::string& path) {
        Event(Drop(path));
        // At most 6000 frames with a 1 ms sleep each, so a check gets at least six seconds; while
        // it runs, Still() must be false, so frames keep coming.
        for (int frame = 0; frame < 6000 && screens->checkingPackage(); ++frame) {
            EXPECT_FALSE(screens->Still());
            screens->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(screens->checkingPackage());
    }
    void Click(SDL_FPoint p) { Event(ButtonDown(SDL_BUTTON_LEFT, p.x, p.y)); }
    void Key(SDL_Scancode key) { Event(KeyDown(key)); }
    const LevelPage& page() const { return screens->menu().levelPage(); }

    // The walk level packed, as another player would send it.
    std::string Package(const std::string& title = "A Walk") {
        // The thumbnail is drawn from the same three files before export; the sender has a user
        // folder apart from the receiving player's, and the package lands at
        // sent/<title>.cloudhop.
        auto maker = ThumbnailMaker::New();
        EXPECT_TRUE(maker);
        ExportRequest request;
        request.levelFile = dir.File("game/levels/walk/level.json");
        request.entitiesFile = dir.File("game/levels/walk/entities.json");
        request.settingsFile = dir.File("game/settings.json");
        request.title = title;
        auto png = (*maker)->DrawPNG(request.levelFile, request.entitiesFile, request.settingsFile);
        EXPECT_TRUE(png);
        request.thumbnail = *png;
        request.userFolder = dir.File("sender");
        request.out = dir.File("sent/" + title + ".cloudhop");
        auto exported = ExportLevel(request);
        EXPECT_TRUE(exported) << exported.error().Message();
        return request.out;
    }

    // Counts the player's own levels among all levels Screens lists, the game's levels left out.
    int OwnCount() const {
        int own = 0;
        for (const auto& level : screens->levels()) own += level.own ? 1 : 0;
        return own;
    }

    testing::TempDir dir;
    std::string userFolder;
    LevelFiles files;
    OffscreenCanvas canvas;
    ScriptedInput keys;
    std::unique_ptr<Screens> screens;
    std::string saved_;
    std::string savedHome_;
};

// A dropped package becomes one of the player's levels, focused on the
// level page; the same package again asks before it replaces the level.
TEST_F(ShareTest, ADroppedPackageIsAddedAndTheSameIdAsksBeforeReplacing) {
    const std::string package = Package();
    ASSERT_TRUE(screens->Event(KeyDown(SDL_SCANCODE_ESCAPE)));
    {
        CapturedOutput out(stdout);
        // Standard output is captured across the drop and restored before it is checked; the
        // import line names the new folder, which begins levels/a-walk-.
        DropAndWait(package);
        out.Restore();
        EXPECT_NE(out.Text().find("import: added \"A Walk\" as levels/a-walk-"), std::string::npos) << out.Text();
        EXPECT_NE(out.Text().find("; not validated by its author"), std::string::npos) << out.Text();
    }
    ASSERT_EQ(screens->mode(), Screens::Mode::Menu);
    EXPECT_EQ(screens->menu().page(), MainMenu::Page::Levels);
    ASSERT_EQ(OwnCount(), 1);
    // The imported level takes the focus, so its index picks it out of Screens' levels.
    const int focused = page().focus();
    ASSERT_GE(focused, 0);
    const LevelInfo imported = screens->levels()[static_cast<size_t>(focused)];
    EXPECT_TRUE(imported.own);
    EXPECT_EQ(imported.title, "A Walk");
    EXPECT_EQ(page().caption(), "Added \"A Walk\" (not validated by its author)");
    EXPECT_EQ(ReadText(imported.levelFile), ReadText(dir.File("game/levels/walk/level.json")));
    // The row's picture is checked only after a Draw().
    EXPECT_TRUE(screens->Draw());
    EXPECT_NE(page().levels()[static_cast<size_t>(focused)].picture, nullptr) << "the row shows the level";

    // The same package again opens a question first. Escape answers No and nothing moves to trash;
    // the next drop with Return answers Yes, moving the old folder into trash while the count of
    // own levels stays 1.
    DropAndWait(package);
    ASSERT_TRUE(page().dialogOpen());
    EXPECT_NE(page().dialogMessage().find("Replace it with version 1?"), std::string::npos) << page().dialogMessage();
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(fs::exists(userFolder + "/trash")) << "No replaces nothing";
    DropAndWait(package);
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(OwnCount(), 1);
    EXPECT_TRUE(fs::is_regular_file(userFolder + "/trash/" + imported.folder + "/level.json"));

    // A broken package is refused on screen, and nothing is added.
    WriteText(dir.File("broken.cloudhop"), "PK not really");
    DropAndWait(dir.File("broken.cloudhop"));
    ASSERT_TRUE(page().dialogOpen());
    EXPECT_NE(page().dialogMessage().find("broken.cloudhop: not a readable zip archive"), std::string::npos)
        << page().dialogMessage();
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(OwnCount(), 1);
}

// The author's run is checked beside the window: frames go on, Escape
// stops the check, and a package whose run did not validate goes in only
// when the player says so.
TEST_F(ShareTest, ThePackageCheckRunsBesideTheWindowAndEscapeStopsIt) {
    // The exported package is read back and its parts edited before it is encoded again.
    auto files = ReadPackage(Package());
    ASSERT_TRUE(files) << files.error().Message();
    // Enough foes that the run takes a while to check.
    files->entities = R"({"entities": [)";
    // 20000 frog_idle entities at grid_x 4 to 11 (4 + i mod 8) on grid_y 2, paired with a replay
    // that claims 37 steps.
    for (int i = 0; i < 20000; ++i) {
        files->entities +=
            Sprintf(R"(%s{"type": "frog_idle", "grid_x": %d, "grid_y": 2})", i == 0 ? "" : ",", 4 + i % 8);
    }
    files->entities += "]}";
    files->authorReplay = "cloudhop-replay 1\nsteps 37\n";
    auto zip = EncodePackage(*files);
    ASSERT_TRUE(zip);
    const std::string path = dir.File("frogs.cloudhop");
    WriteText(path, *zip);
    ASSERT_TRUE(screens->Event(KeyDown(SDL_SCANCODE_ESCAPE)));

    CapturedOutput out(stdout);
    Event(Drop(path));
    // The check must still be running right after the drop, and Draw() must still succeed during
    // it.
    ASSERT_TRUE(screens->checkingPackage());
    EXPECT_NE(page().dialogMessage().find("Checking package..."), std::string::npos) << page().dialogMessage();
    EXPECT_FALSE(screens->Still()) << "frames keep coming";
    EXPECT_TRUE(screens->Draw());
    // Escape during the check stops it; frames are stepped until checkingPackage() turns false,
    // and the question that follows asks whether to import a package left not validated.
    Key(SDL_SCANCODE_ESCAPE);
    for (int frame = 0; frame < 6000 && screens->checkingPackage(); ++frame) {
        screens->Step();
        EXPECT_TRUE(screens->Draw());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(screens->checkingPackage());
    ASSERT_TRUE(page().dialogOpen());
    EXPECT_NE(page().dialogMessage().find("all the same, not validated?"), std::string::npos) << page().dialogMessage();
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(OwnCount(), 0) << "No imports nothing";

    // Left to finish, the run does not win: asked again, Yes imports it.
    DropAndWait(path);
    ASSERT_TRUE(page().dialogOpen());
    EXPECT_NE(page().dialogMessage().find("the run ends without reaching the exit at step 37"), std::string::npos)
        << page().dialogMessage();
    Key(SDL_SCANCODE_RETURN);
    out.Restore();
    EXPECT_EQ(OwnCount(), 1);
    EXPECT_NE(out.Text().find("import: not validated by its author: "), std::string::npos) << out.Text();
}

// Rename with the text field, Duplicate, and Delete after asking: the
// folder goes to the trash.
TEST_F(ShareTest, RenameDuplicateAndDeleteThePlayersLevels) {
    DropAndWait(Package());
    // The imported level holds the focus, so its folder is read through it.
    const std::string folder = screens->levels()[static_cast<size_t>(page().focus())].folder;

    Key(SDL_SCANCODE_F2);
    ASSERT_TRUE(page().dialogOpen());
    // Six backspaces erase the six characters of "A Walk"; the new title arrives in two text
    // events that are joined.
    for (int i = 0; i < 6; ++i) Key(SDL_SCANCODE_BACKSPACE);
    Event(Typed("Long "));
    Event(Typed("Walk"));
    Key(SDL_SCANCODE_RETURN);
    ASSERT_FALSE(page().dialogOpen());
    EXPECT_EQ(screens->levels()[static_cast<size_t>(page().focus())].title, "Long Walk");
    EXPECT_EQ(screens->levels()[static_cast<size_t>(page().focus())].folder, folder) << "the folder stays";
    // The new title is written to index.json under the user folder.
    EXPECT_NE(ReadText(userFolder + "/levels/index.json").find("\"Long Walk\""), std::string::npos);

    // Duplicate copies the focused level into a new folder with " (copy)" added to its title, and
    // the copy takes the focus.
    Click(Centre(LevelPage::DuplicateButton));
    ASSERT_EQ(OwnCount(), 2);
    const LevelInfo copy = screens->levels()[static_cast<size_t>(page().focus())];
    EXPECT_EQ(copy.title, "Long Walk (copy)");
    EXPECT_NE(copy.folder, folder);
    EXPECT_EQ(ReadText(copy.levelFile), ReadText(dir.File("game/levels/walk/level.json")));

    Key(SDL_SCANCODE_DELETE);
    ASSERT_TRUE(page().dialogOpen());
    EXPECT_EQ(page().dialogMessage(), "Delete \"Long Walk (copy)\"? It moves to the trash folder.");
    // Clicking No in the dialog keeps the level; the Delete button then asks again and Yes
    // deletes.
    Click(Centre(LevelPage::DialogNo));
    EXPECT_EQ(OwnCount(), 2) << "No keeps it";
    Click(Centre(LevelPage::DeleteButton));
    Click(Centre(LevelPage::DialogYes));
    EXPECT_EQ(OwnCount(), 1);
    // Deleting moves the folder into trash under the user folder and removes it from levels and
    // from index.json.
    EXPECT_TRUE(fs::is_regular_file(userFolder + "/trash/" + copy.folder + "/level.json"));
    EXPECT_FALSE(fs::exists(userFolder + "/levels/" + copy.folder));
    EXPECT_EQ(ReadText(userFolder + "/levels/index.json").find(copy.folder), std::string::npos);

    // The game's own levels have Export alone.
    Key(SDL_SCANCODE_PAGEUP);
    ASSERT_GE(page().focus(), 0);
    EXPECT_FALSE(screens->levels()[static_cast<size_t>(page().focus())].own);
    Key(SDL_SCANCODE_DELETE);
    EXPECT_FALSE(page().dialogOpen()) << "the game's levels are not deleted";
}

// A win from the level's start, on the level as saved, is kept as the
// author's run; the export then carries it and the package is validated.
TEST_F(ShareTest, AWinIsTheAuthorsRunAndTheExportCarriesIt) {
    Click(SelectLevel);
    Click(Centre(LevelPage::LevelButton(1)));
    ASSERT_EQ(screens->mode(), Screens::Mode::Play);
    // Right is held for at most 60·30 = 1800 steps, until the victory panel asks; the test needs
    // the walk level to be won by holding Right alone.
    keys.Press(PlayerInput::Right);
    for (int i = 0; i < 60 * 30 && !(screens->victoryPanel() && screens->victoryPanel()->asking()); ++i) {
        screens->Step();
    }
    keys.ReleaseAll();
    ASSERT_TRUE(screens->victoryPanel() && screens->victoryPanel()->asking());
    // Escape leaves the panel for the menu; by then an author-runs folder exists under the user
    // folder.
    Key(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(screens->mode(), Screens::Mode::Menu);
    ASSERT_TRUE(fs::is_directory(userFolder + "/author-runs"));

    Click(SelectLevel);
    // The level just played stays selected, so Export acts on it.
    EXPECT_EQ(page().selected(), 1) << "the level played";
    CapturedOutput out(stdout);
    Click(Centre(LevelPage::ExportButton));
    out.Restore();
    ASSERT_TRUE(page().dialogOpen());
    const std::string line = out.Text();
    ASSERT_NE(line.find("export: wrote "), std::string::npos) << line;
    // The path follows the 14 characters of "export: wrote " and ends at the line's newline.
    std::string path = line.substr(line.find("export: wrote ") + 14);
    path = path.substr(0, path.find('\n'));
    // The package lands under the test's HOME, in a Cloudhop Levels folder, named after the title.
    EXPECT_TRUE(path.starts_with(dir.File("home"))) << path;
    EXPECT_TRUE(path.ends_with("Cloudhop Levels/A Walk.cloudhop")) << path;
    EXPECT_NE(page().dialogMessage().find("A Walk"), std::string::npos);
    auto read = ReadPackage(path);
    ASSERT_TRUE(read) << read.error().Message();
    // Reading and checking the written package shows the recorded win was carried along and
    // validates it.
    auto checked = CheckPackage(*read, path);
    ASSERT_TRUE(checked) << checked.error().Message();
    EXPECT_TRUE(checked->validated()) << checked->notValidated;
    EXPECT_TRUE(checked->meta.authorSteps.has_value());
}

// The player's levels start a page of their own; the actions under the
// buttons follow the selected level: Export alone for the game's levels.
TEST(LevelPageGroups, ThePlayersLevelsHavePagesAndActionsOfTheirOwn) {
    std::vector<LevelPage::Level> levels;
    for (int i = 0; i < 7; ++i) levels.push_back({"Shipped " + std::to_string(i + 1), false, ""});
    // The last two entries carry an extra true, which the checks below treat as the player's own
    // levels.
    for (int i = 0; i < 2; ++i) levels.push_back({"Mine " + std::to_string(i + 1), false, "", true});
    LevelPage page;
    page.SetLevels(levels);
    // Three pages: the seven game levels fill the first two, with indices 5 and 6 alone on the
    // second, and the own levels start the third instead of joining the second.
    EXPECT_EQ(page.pages(), 3);
    page.Focus(6);
    EXPECT_EQ(page.page(), 1);
    EXPECT_EQ(page.shownLevels(), (std::pair<int, int>{5, 7})) << "the game's levels end their page";
    EXPECT_EQ(page.caption(), "Choose a level (page 2 of 3)");
    // Two Down presses from index 6 on the bottom row pass to the action buttons, landing on
    // Export.
    page.Update(KeyDown(SDL_SCANCODE_DOWN));
    page.Update(KeyDown(SDL_SCANCODE_DOWN));
    EXPECT_EQ(page.focus(), LevelPage::FocusExport) << "from the bottom row down to the actions";
    page.Update(KeyDown(SDL_SCANCODE_RIGHT));
    EXPECT_EQ(page.focus(), LevelPage::FocusExport) << "a shipped level has Export alone";
    EXPECT_EQ(page.Update(KeyDown(SDL_SCANCODE_RETURN)), LevelPage::Choice::Export);
    EXPECT_EQ(page.selected(), 6) << "the actions act on the level last focused";

    page.Update(KeyDown(SDL_SCANCODE_PAGEDOWN));
    EXPECT_EQ(page.shownLevels(), (std::pair<int, int>{7, 9}));
    EXPECT_EQ(page.caption(), "Your levels (page 3 of 3)");
    page.Focus(8);
    // Delete gives no choice at first because it opens a dialog; Return in that dialog gives
    // Delete.
    EXPECT_EQ(page.Update(KeyDown(SDL_SCANCODE_DELETE)), LevelPage::Choice::None);
    ASSERT_TRUE(page.dialogOpen()) << "Delete asks first";
    EXPECT_EQ(page.Update(KeyDown(SDL_SCANCODE_RETURN)), LevelPage::Choice::Delete);
    EXPECT_EQ(page.Update(ButtonDown(SDL_BUTTON_LEFT, Centre(LevelPage::DuplicateButton).x,
                                     Centre(LevelPage::DuplicateButton).y)),
              LevelPage::Choice::Duplicate);
    // Rename: a title the field refuses is not taken.
    page.Update(KeyDown(SDL_SCANCODE_F2));
    ASSERT_TRUE(page.dialogOpen());
    // Ten backspaces are more than the six characters of "Mine 2", leaving the field empty, so
    // Return is refused.
    for (int i = 0; i < 10; ++i) page.Update(KeyDown(SDL_SCANCODE_BACKSPACE));
    EXPECT_EQ(page.Update(KeyDown(SDL_SCANCODE_RETURN)), LevelPage::Choice::None) << "an empty title";
    page.Update(Typed("Meadow"));
    EXPECT_EQ(page.Update(KeyDown(SDL_SCANCODE_RETURN)), LevelPage::Choice::Rename);
    EXPECT_EQ(page.enteredTitle(), "Meadow");
}

// The thumbnail is the first screen of play, as the window shows it,
// shrunk four times.
TEST_F(ShareTest, TheThumbnailIsTheFirstScreenAsPlayDrawsIt) {
    Click(SelectLevel);
    Click(Centre(LevelPage::LevelButton(0)));
    ASSERT_EQ(screens->mode(), Screens::Mode::Play);
    // The canvas is filled with a set colour before the frame is drawn, so any area play leaves
    // undrawn shows in the comparison.
    canvas.Clear({100, 150, 200, 255});
    ASSERT_TRUE(screens->Draw());
    canvas.ReadBack();
    RGBAImage played;
    played.Width = 1280;
    played.Height = 720;
    // The frame is copied out with alpha forced to 255 before shrinking.
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 1280; ++x) {
            const RGBA c = canvas.At(x, y);
            played.Pixels.insert(played.Pixels.end(), {c.r, c.g, c.b, 255});
        }
    }
    // Shrinking by 4 takes 1280x720 to the 320x180 the thumbnail must have.
    const RGBAImage expected = ShrinkImage(played, 4);
    auto maker = ThumbnailMaker::New();
    ASSERT_TRUE(maker) << maker.error().Message();
    auto thumbnail = (*maker)->Draw(files.level, files.entities, files.settings);
    ASSERT_TRUE(thumbnail) << thumbnail.error().Message();
    ASSERT_EQ(thumbnail->Width, 320);
    ASSERT_EQ(thumbnail->Height, 180);
    // The absolute channel differences over 320·180·4 = 230400 values must average under 2, so
    // small rounding differences pass while a different picture fails.
    long difference = 0;
    for (size_t i = 0; i < expected.Pixels.size(); ++i) {
        difference += std::abs(int(expected.Pixels[i]) - int(thumbnail->Pixels[i]));
    }
    EXPECT_LT(static_cast<double>(difference) / static_cast<double>(expected.Pixels.size()), 2.0)
        << "mean difference per channel";
}

}  // namespace
}  // namespace cloudhop
