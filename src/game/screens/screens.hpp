#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/platform/gamepad.hpp"
#include "game/platform/input.hpp"
#include "game/platform/keymap.hpp"
#include "world/level/level_index.hpp"
#include "world/level/progress.hpp"
#include "world/search/best_run.hpp"
#include "world/search/level_ratings.hpp"
#include "world/search/replay.hpp"
#include "world/level/settings.hpp"
#include "world/share/level_package.hpp"
#include "game/platform/frame_loop.hpp"
#include "game/screens/mainmenu.hpp"
#include "game/screens/victory_panel.hpp"
#include "game/ui/menu_pad.hpp"

namespace cloudhop {

class SDLRenderer;
class TileMap;
struct EntityMap;
class LevelDocument;
class Editor;
class Level1;
class ThumbnailMaker;

// The level files the game reads and the editor writes, as the resource
// rule resolves them (a plain name is looked for in Resources).
struct LevelFiles {
    std::string level = "level.json";
    std::string entities = "entities.json";
    std::string settings = "settings.json";
    // Where the won levels are kept; empty: progress.json in the user data
    // folder.
    std::string progress;
    // Where the best runs are kept; empty: runs/ in the user data folder.
    std::string runs;

    // The three files in a folder.
    static LevelFiles In(const std::string& folder);
};

// The inputs of play since the level last started over, and where the
// player stood after the last of them.
struct Recording {
    Replay inputs;
    float playerX = 0;
    float playerY = 0;
};

// The game side of the frame loop: builds the long-lived objects, keeps the
// modes (menu, play, edit), routes events, steps the level and chooses what
// is drawn.
class Screens : public GamePoints {
public:
    enum class Mode { Menu, Play, Edit };

    // The player's input comes from `input` (headless runs script it) and,
    // at the same time, from any gamepad.
    explicit Screens(const InputSource& input = SystemInput(), LevelFiles files = {});
    ~Screens() override;

    Result<> Startup(SDL_Renderer* renderer) override;
    Result<> Event(const SDL_Event& event) override;
    bool Step() override;
    Result<> Draw() override;
    void Release() override;
    // The menu changes only with the events it is given, and paused play
    // not at all.
    bool Still() const override {
        if (loading()) return false;
        if (checkingPackage()) return false;
        return (mode_ == Mode::Menu && !picturesToDraw() && !ratingsChanged_) || paused() || askingAfterVictory();
    }
    int SpeedPercent() const override { return menu_.options().gameSpeed; }

    // Keeps the inputs of play in `recording` from now on.
    void Record(Recording* recording) { recording_ = recording; }
    // A level package to import once the game has started (the file named
    // on the command line).
    void OpenOnStart(std::string path) { openOnStart_ = std::move(path); }
    // Adds a level package to the player's levels, asking first when it
    // would replace one, and shows the level page with it (a file dropped
    // on the window, or named on the command line).
    void ImportPackage(const std::string& path);
    // A package is being checked ("Checking package..." on the level page).
    bool checkingPackage() const { return packageCheck_ != nullptr; }

    Mode mode() const { return mode_; }
    // A level file big enough to take a while is being opened: the frame
    // shows "Loading level..." over what was there, and the next Draw reads
    // it (events and steps wait meanwhile).
    bool loading() const { return static_cast<bool>(afterNotice_); }
    // Files at least this big are announced before they are read: a tenth
    // of a second's reading on our two-core machine, so half a second on a
    // machine a few times slower.
    static constexpr std::uintmax_t SlowLevelBytes = 8u << 20;
    bool testPlay() const { return testPlay_; }
    const MainMenu& menu() const { return menu_; }
    // What a won level shows over the play, while it does.
    const VictoryPanel* victoryPanel() const { return victory_ ? &*victory_ : nullptr; }
    SDLRenderer* renderer() const { return renderer_.get(); }
    TileMap* tilemap() const;
    EntityMap* entityMap() const;
    LevelDocument* document() const { return document_.get(); }
    Editor* editor() const { return editor_.get(); }
    Level1* level() const { return level_.get(); }
    const Gamepads& gamepads() const { return gamepads_; }
    // Play stands still while the window is in the background.
    bool paused() const;
    // The levels as the menu lists them, and the one in play or editing.
    const std::vector<LevelInfo>& levels() const { return levels_; }
    size_t currentLevel() const { return current_; }
    const Progress& progress() const { return progress_; }
    // The settings page's choices and the player's keys.
    MainMenu& menu() { return menu_; }
    // Where the current level's best run is kept ("" when nowhere).
    std::string bestRunPath() const;
    // Whether the run in play was played at a slower speed at any step.
    bool runAssisted() const { return runAssisted_; }
    // R held this long (in steps of real time, at any game speed) restarts
    // the level from its start.
    static constexpr int RestartHoldSteps = 60;

private:
    // What Startup does once the level is to be read.
    Result<> finishStartup();
    // Runs `read` at once, or, when the level file is big, after a frame
    // has shown the loading notice.
    Result<> readLevel(const std::string& levelFile, std::function<Result<>()> read);
    Result<> drawScreen();
    // The file openLevel(index) would read; empty when it reads none.
    std::string levelFileOf(size_t index) const;
    Result<> startPlay();
    Result<> startOver();
    Result<> toggleEdit();
    Result<> menuEvent(const SDL_Event& event);
    Result<> menuChoice(MainMenu::Choice choice, bool resuming);
    Result<> resume();
    std::optional<size_t> nextLevel() const;
    // A fresh world, and no victory shown.
    Result<> resetLevel();
    Result<> victoryOver();
    Result<> victoryChoice(VictoryPanel::Choice choice);
    // The won level's question stands still until answered.
    bool askingAfterVictory() const;
    Result<> handleEvent(const SDL_Event& event);
    void trackWindow(const SDL_Event& event);
    Result<> startTestPlay();
    Result<> endTestPlay();
    Result<> leaveForMenu();
    // Reads the levels folder again and shows the list on the level page.
    void refreshLevels();
    void showLevels();
    // Makes a level the one designed and played; false (with the reason in
    // the list) when its files cannot be read.
    bool openLevel(size_t index);
    Result<> newLevel();
    void warnOnce(const std::string& line);
    Result<> escape();
    void holdSounds();
    void restartSilencedMusic(bool fromStart = false);
    // Sharing and managing levels (screens_share.cpp).
    Result<> levelPageAction(MainMenu::Choice choice);
    void exportLevel(size_t index);
    void renameLevel(size_t index, const std::string& title);
    void duplicateLevel(size_t index);
    void deleteLevel(size_t index);
    void installPending(bool replace);
    // The package checked in the background: its result, and Escape (the
    // notice closed) stops it.
    void pollPackageCheck();
    // The checked package goes on: asks before replacing a level, else
    // installs it.
    void offerPending();
    void showImported(const std::string& folder, const std::string& notice);
    // Keeps the run just won as the level's author run when the level
    // played is the level saved.
    void keepAuthorRun();
    void drawPictures();
    // Whether a row shown on the level page still waits for its picture:
    // one is drawn a frame, so the page shows at once.
    bool picturesToDraw() const;
    SpritePtr pictureOf(const LevelInfo& level);
    // Each listed level's difficulty on its row, as far as it is known;
    // the others are checked in the background (screens_ratings.cpp).
    void rateLevels();
    // Takes up a difficulty worked out, and lets the checks run while the
    // level page shows.
    void pollRatings();
    std::string userFolder();
    // A line on standard output and the same on the level page.
    void say(const std::string& line, const std::string& shown);
    // The inputs of play become the world's input; false once R was held
    // long enough to start over.
    PlayerInput playInput();
    void keyUp(const SDL_Event& event);
    // Applies and keeps what the settings and Controls pages changed.
    void applyOptions(const PlayOptions& before, const Keymap& keysBefore);
    // The level's fingerprint now, when the level in play is its files.
    std::optional<std::string> levelFingerprint() const;
    // The kept run whose ghost may race this start, if any.
    std::optional<BestRun> ghostRun();
    void recordWin();

    const InputSource& input_;
    LevelFiles files_;
    Recording* recording_ = nullptr;
    Gamepads gamepads_;
    MenuPad menuPad_;
    bool focused_ = true;
    bool minimised_ = false;
    bool soundsHeld_ = false;
    std::unique_ptr<SDLRenderer> renderer_;
    // What waits for the loading notice to be on screen, and the notice's
    // line of small print.
    std::function<Result<>()> afterNotice_;
    bool noticeShown_ = false;
    std::string noticeDetail_;
    // The level as designed, which the editor edits and play starts from.
    std::unique_ptr<LevelDocument> document_;
    SettingsPtr settings_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<Level1> level_;
    MainMenu menu_;
    std::optional<VictoryPanel> victory_;
    Mode mode_ = Mode::Menu;
    std::string base_;  // the folder of the first level's files
    std::vector<LevelInfo> levels_;
    // The sheets a level's tiles and enemies are checked against.
    LevelChecks levelChecks_;
    size_t current_ = 0;
    Progress progress_;
    std::set<std::string> warned_;
    // Whether play resumes in the editor: Escape leaves it on.
    bool editing_ = false;
    // Play started from the editor at the pointer (T); it ends back in the
    // editor.
    bool testPlay_ = false;
    // The system keyboard, read through the player's own keys.
    KeyboardInput keyboard_;
    // The inputs of the run since the level last started over: the ghost's,
    // should it become the best, and the author's run of a package.
    Replay run_;
    bool runAssisted_ = false;
    // A retry key went down: the next step retries.
    bool retryPressed_ = false;
    // How long a retry key has been held, while it is held: real time in
    // hundredths of a step.
    std::optional<int> retryHeld_;
    std::string openOnStart_;
    std::optional<CheckedPackage> pendingImport_;
    std::unique_ptr<BackgroundPackageCheck> packageCheck_;
    // What the question on the level page asks about the pending import.
    enum class ImportQuestion { None, NotValidated, Replace };
    ImportQuestion importQuestion_ = ImportQuestion::None;
    std::unique_ptr<ThumbnailMaker> thumbnails_;
    bool thumbnailsFailed_ = false;
    // Each level's small picture, by its key, with its files' fingerprint.
    struct Picture {
        std::string fingerprint;
        SpritePtr sprite;
    };
    std::map<std::string, Picture> pictures_;
    std::vector<bool> picturesChecked_;
    // The levels' difficulties by fingerprint, each listed level's
    // fingerprint ("" for one that cannot be read), and whether the page
    // shows a difficulty it has not drawn yet.
    LevelRatings ratings_;
    std::vector<std::string> ratingKeys_;
    bool ratingsChanged_ = false;
    // The levels listed since the ratings were last looked up.
    bool ratingsStale_ = true;
};

}  // namespace cloudhop
