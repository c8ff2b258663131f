#include "game/screens/screens.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "world/base/assets.hpp"
#include "world/base/commons.hpp"
#include "game/editor/bindings.hpp"
#include "game/editor/editor.hpp"
#include "world/edit/level_document.hpp"
#include "world/level/entity.hpp"
#include "world/level/missing_art.hpp"
#include "game/platform/preferences.hpp"
#include "world/level/fingerprint.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "world/art/sheet_cache.hpp"
#include "game/platform/sound.hpp"
#include "world/level/tile.hpp"
#include "world/base/user_data.hpp"
#include "game/screens/level1.hpp"
#include "game/screens/thumbnail.hpp"
#include "game/ui/window.hpp"

namespace cloudhop {

namespace {

constexpr const char* LevelMusic = "assets/music/level1.wav";

// A level's reason for the list, without the folder every level shares.
std::string ShortError(const std::string& error, const std::string& base) {
    std::vector<std::string> folders = {base};
    if (base.empty()) {
        const DataPlaces places = CurrentDataPlaces();
        folders = {places.base, places.userFolder};
    }
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
        if (error.starts_with(prefix)) return error.substr(prefix.size());
    }
    return error;
}

}  // namespace

LevelFiles LevelFiles::In(const std::string& folder) {
    LevelFiles files;
    files.level = JoinPath({folder, "level.json"});
    files.entities = JoinPath({folder, "entities.json"});
    files.settings = JoinPath({folder, "settings.json"});
    return files;
}

// The system keyboard is read through the player's own keys.
Screens::Screens(const InputSource& input, LevelFiles files)
    : input_(&input == &SystemInput() ? static_cast<const InputSource&>(keyboard_) : input), files_(std::move(files)) {}
Screens::~Screens() = default;

TileMap* Screens::tilemap() const { return document_ ? &document_->Tiles() : nullptr; }
EntityMap* Screens::entityMap() const { return document_ ? &document_->Entities() : nullptr; }

Result<> Screens::Startup(SDL_Renderer* renderer) {
    renderer_ = std::make_unique<SDLRenderer>(renderer);
    // A big level is announced on the first frame and read after it, so the
    // window never stands empty while it loads.
    return readLevel(files_.level, [this] { return finishStartup(); });
}

Result<> Screens::readLevel(const std::string& levelFile, std::function<Result<>()> read) {
    if (levelFile.empty()) return read();
    const std::string levelPath = ResolveDataReadPath(levelFile);
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(levelPath, ec);
    if (ec || bytes < SlowLevelBytes) return read();
    const std::filesystem::path path(levelPath);
    const std::string folder = path.parent_path().filename().string();
    const std::string name = path.filename().string();
    noticeDetail_ = Sprintf("%s (%d MB)", folder.empty() ? name : JoinPath({folder, name}),
                            static_cast<long long>((bytes + (1u << 19)) >> 20));
    afterNotice_ = std::move(read);
    noticeShown_ = false;
    return {};
}

std::string Screens::levelFileOf(size_t index) const {
    // The level in hand is read already.
    if (index == current_ || index >= levels_.size()) return {};
    return levels_[index].levelFile;
}

Result<> Screens::finishStartup() {
    document_ = std::make_unique<LevelDocument>(files_.level, files_.entities);
    TileMap& tilemap = document_->Tiles();
    // A first level that cannot be read is listed as broken and cannot be
    // started; the game itself goes on.
    if (auto loaded = tilemap.Load(); !loaded) {
        warnOnce(loaded.error().Message());
    } else {
        levelChecks_.held = &tilemap;
    }
    if (std::error_code ec; !std::filesystem::exists(ResolveDataReadPath(files_.level), ec)) {
        warnOnce(MissingLevelFile(ResolveDataReadPath(files_.level)));
    }
    auto settings = LoadSettings(files_.settings);
    if (!settings) return Fail(settings.error());
    settings_ = *settings;
    // The sound switch last flipped in the menu outlasts the run.
    const Preferences preferences = LoadPreferences();
    if (auto sounds = preferences.SoundsEnabled) settings_->SoundsEnabled = *sounds;
    SetSettings(settings_);
    tilemap.SetSettings(*settings_);
    EntityMap& entities = document_->Entities();
    if (auto loaded = entities.Load(); !loaded) warnOnce(loaded.error().Message());
    // Each sheet is read once and shared by the editor, the level, the
    // player and the frogs.
    SheetCache sheets;
    if (auto tiles = sheets.Load("assets/spritesheet-tiles-default.xml")) levelChecks_.tiles = *tiles;
    if (auto enemies = sheets.Load("assets/spritesheet-enemies-default.xml")) {
        levelChecks_.enemies = *enemies;
        // An enemy play cannot make keeps the level from starting, not the game.
        if (!MissingEnemyPicture(entities.Entities, **enemies, files_.entities).empty()) entities.Entities.clear();
    }
    auto editor = NewEditor(*document_, sheets);
    if (!editor) return Fail(editor.error());
    editor_ = std::move(*editor);
    editor_->SetPlacementCheck([this](const std::vector<PlacedEntity>& placements, const std::string& file) {
        return levelChecks_.enemies ? MissingEnemyPicture(placements, *levelChecks_.enemies, file) : std::string();
    });
    // Before anything can be edited: unsaved edits of a run that ended
    // without saving them.
    editor_->CheckRecovery();
    auto level = NewLevel1(*document_, sheets);
    if (!level) return Fail(level.error());
    level_ = std::move(*level);
    editor_->SetWorldMaker([this] { return level_->NewWorld(); });
    menu_ = NewMainMenu();
    PlayOptions& options = menu_.options();
    options.musicVolume = preferences.MusicVolume;
    options.effectsVolume = preferences.EffectsVolume;
    options.gameSpeed = preferences.GameSpeed;
    options.showTimer = preferences.ShowTimer;
    options.showGhosts = preferences.ShowGhosts;
    SetVolume(SoundChannel::Music, options.musicVolume);
    SetVolume(SoundChannel::Effects, options.effectsVolume);
    menu_.keys() = Keymap::FromNames(preferences.Keys, [this](const std::string& line) { warnOnce(line); });
    keyboard_.SetKeymap(menu_.keys());
    mode_ = Mode::Menu;
    // The game's own data folder follows the data rule; a folder given on
    // the command line holds everything itself.
    base_ = files_.level.starts_with('/') ? DirName(files_.level) : std::string();
    std::string progressPath = files_.progress;
    if (progressPath.empty()) {
        if (auto folder = UserDataFolder(); folder) {
            progressPath = JoinPath({*folder, "progress.json"});
        } else {
            warnOnce(Sprintf("progress: %s; wins are not kept", folder.error().Message()));
        }
    }
    progress_ = Progress::Load(progressPath, [this](const std::string& line) { warnOnce(line); });
    refreshLevels();
    if (!openOnStart_.empty()) ImportPackage(openOnStart_);
    return {};
}

void Screens::warnOnce(const std::string& line) {
    if (!warned_.insert(line).second) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void Screens::refreshLevels() {
    const std::string currentKey = current_ < levels_.size() ? levels_[current_].key : "level.json";
    levels_ = ListLevels(base_, [this](const std::string& line) { warnOnce(line); }, levelChecks_);
    current_ = 0;
    for (size_t i = 0; i < levels_.size(); ++i) {
        if (levels_[i].key == currentKey) current_ = i;
    }
    if (level_ != nullptr) level_->SetTitle(levels_[current_].title);
    showLevels();
}

void Screens::showLevels() {
    std::vector<LevelPage::Level> shown;
    for (const LevelInfo& level : levels_) {
        LevelPage::Level row{level.title, progress_.Won(level.key), ShortError(level.error, base_)};
        row.own = level.own;
        // The picture kept from before shows until drawPictures has looked
        // at the files again.
        if (auto kept = pictures_.find(level.key); kept != pictures_.end()) row.picture = kept->second.sprite;
        if (const auto record = progress_.Record(level.key)) {
            row.bestTime = record->bestTime;
            row.mostCoins = record->mostCoins;
            row.assisted = record->assisted;
        }
        shown.push_back(std::move(row));
    }
    picturesChecked_.assign(levels_.size(), false);
    menu_.levelPage().SetLevels(std::move(shown));
    ratingsStale_ = true;
}

bool Screens::openLevel(size_t index) {
    if (index >= levels_.size()) return false;
    if (index == current_) return levels_[index].error.empty();
    LevelInfo& info = levels_[index];
    TileMap tiles(info.levelFile);
    EntityMap entities(info.entitiesFile);
    Result<> loaded = tiles.Load();
    if (loaded) loaded = entities.Load();
    if (loaded && levelChecks_.enemies) {
        if (auto missing = MissingEnemyPicture(entities.Entities, *levelChecks_.enemies, info.entitiesFile);
            !missing.empty()) {
            loaded = Fail(Error(missing));
        }
    }
    if (!loaded || !info.error.empty()) {
        if (!loaded) info.error = loaded.error().Message();
        warnOnce(info.error);
        showLevels();
        return false;
    }
    // A level folder may bring settings of its own (an imported level
    // does); the sound switch stays the game's.
    SettingsPtr levelSettings = settings_;
    if (!info.settingsFile.empty()) {
        if (auto own = LoadSettings(info.settingsFile); own) levelSettings = *own;
    }
    tiles.SetSettings(*levelSettings);
    tiles.SetPhysicsSheet(document_->Tiles().PhysicsSheet());
    // Unsaved edits of the level left stay in its recovery files.
    editor_->SaveRecoveryNow();
    // The editor and the level screen hold the document: its contents
    // change, the object stays.
    document_->Adopt(std::move(tiles), std::move(entities));
    levelChecks_.held = &document_->Tiles();
    editor_->LevelChanged();
    current_ = index;
    level_->SetTitle(info.title);
    return true;
}

Result<> Screens::newLevel() {
    auto folder = CreateLevel(base_, levels_.size());
    if (!folder) {
        warnOnce(Sprintf("new level: %s", folder.error().Message()));
        return {};
    }
    refreshLevels();
    for (size_t i = 0; i < levels_.size(); ++i) {
        if (levels_[i].folder != *folder) continue;
        if (!openLevel(i)) return {};
        menu_.levelPage().Focus(static_cast<int>(i));
        editing_ = true;
        return startPlay();
    }
    return {};
}

Result<> Screens::menuChoice(MainMenu::Choice choice, bool resuming) {
    switch (choice) {
        case MainMenu::Choice::Start: {
            if (resuming) return resume();
            // A new game goes on with the first level not won yet.
            size_t next = 0;
            for (size_t i = 0; i < levels_.size(); ++i) {
                if (levels_[i].error.empty() && !progress_.Won(levels_[i].key)) {
                    next = i;
                    break;
                }
            }
            return readLevel(levelFileOf(next), [this, next]() -> Result<> {
                if (!openLevel(next)) openLevel(0);
                // Every level broken: the menu stays, the reasons were told.
                if (!levels_.at(current_).error.empty()) {
                    menu_.SetGameStarted(false);
                    return {};
                }
                editing_ = false;
                return startPlay();
            });
        }
        case MainMenu::Choice::SelectLevel:
            refreshLevels();
            menu_.levelPage().Focus(static_cast<int>(current_));
            return {};
        case MainMenu::Choice::Level: {
            const auto chosen = static_cast<size_t>(menu_.chosenLevel());
            return readLevel(levelFileOf(chosen), [this, chosen, resuming]() -> Result<> {
                if (!openLevel(chosen)) {
                    menu_.SetGameStarted(resuming);
                    return {};
                }
                editing_ = false;
                return startPlay();
            });
        }
        case MainMenu::Choice::NewLevel:
            menu_.SetGameStarted(resuming);
            return newLevel();
        case MainMenu::Choice::Nothing:
            return {};
        case MainMenu::Choice::Export:
        case MainMenu::Choice::Rename:
        case MainMenu::Choice::Duplicate:
        case MainMenu::Choice::Delete:
        case MainMenu::Choice::Confirmed:
            return levelPageAction(choice);
    }
    return {};
}

// The run goes on exactly where it was left: the same world (place,
// checkpoint, coins, foes) and, in the editor if that is where it was.
// The music held by the menu plays on from where it stopped.
Result<> Screens::resume() {
    mode_ = editing_ ? Mode::Edit : Mode::Play;
    return {};
}

// The next level not won after this one, round the end of the list.
std::optional<size_t> Screens::nextLevel() const {
    for (size_t step = 1; step < levels_.size(); ++step) {
        const size_t i = (current_ + step) % levels_.size();
        if (levels_[i].error.empty() && !progress_.Won(levels_[i].key)) return i;
    }
    return std::nullopt;
}

// Every way into the level starts it over: a fresh world from the level as
// designed, and a fresh recording.
Result<> Screens::startOver() {
    level_->SetGhostRun(testPlay_ ? std::nullopt : ghostRun());
    level_->ShowTimer(menu_.options().showTimer);
    if (auto reset = resetLevel(); !reset) return reset;
    run_.Inputs.clear();
    runAssisted_ = false;
    retryPressed_ = false;
    retryHeld_.reset();
    if (recording_ != nullptr) {
        recording_->inputs.Inputs.clear();
        recording_->playerX = level_->player().Body.X;
        recording_->playerY = level_->player().Body.Y;
        // The recording names the level as its files are now, so that a
        // replay finds it and knows when it has changed.
        recording_->inputs.Level.reset();
        // A level outside the data folder is keyed by its absolute path,
        // which a replay may not name: such a recording names no level.
        if (current_ < levels_.size() && LevelFolderOfKey(levels_[current_].key)) {
            const LevelInfo& info = levels_[current_];
            if (auto named = ReplayLevelOf(info.key, info.levelFile, info.entitiesFile, files_.settings)) {
                recording_->inputs.Level = *named;
            }
        }
    }
    return {};
}

Result<> Screens::resetLevel() {
    victory_.reset();
    return level_->Reset();
}

Result<> Screens::startPlay() {
    menu_.SetGameStarted(true);
    if (auto reset = startOver(); !reset) return reset;
    // A missing or damaged music file is told once and the level plays on
    // without it.
    restartSilencedMusic(true);
    if (editing_) {
        editor_->SetCameraX(0);
        editor_->Enter();
    }
    mode_ = editing_ ? Mode::Edit : Mode::Play;
    return {};
}

Result<> Screens::toggleEdit() {
    if (testPlay_) return endTestPlay();
    editing_ = mode_ == Mode::Play;
    if (editing_) {
        editor_->SetCameraX(0);
        editor_->Enter();
    } else {
        editor_->ClosePicker();
    }
    mode_ = editing_ ? Mode::Edit : Mode::Play;
    // Both ways the level starts over: into the editor it stands at its
    // start; out of it, play takes up the edits.
    if (auto reset = startOver(); !reset) return reset;
    if (mode_ == Mode::Play) restartSilencedMusic();
    return {};
}

// A death silences the music until the respawn, which a level started over
// by a switch of modes never reaches.
void Screens::restartSilencedMusic(bool fromStart) {
    if (!fromStart && MusicPlaying()) return;
    if (auto played = PlayMusic(LevelMusic); !played && !SoundFailureReported(played.error())) {
        std::fputs(Sprintf("play music: %v\n", played.error()).c_str(), stdout);
        std::fflush(stdout);
    }
}

Result<> Screens::menuEvent(const SDL_Event& event) {
    const bool sounds = IsSoundsEnabled();
    const bool resuming = menu_.gameStarted();
    const PlayOptions options = menu_.options();
    const Keymap keys = menu_.keys();
    const MainMenu::Choice chosen = menu_.Update(event);
    if (IsSoundsEnabled() != sounds) {
        UpdatePreferences([on = IsSoundsEnabled()](Preferences& p) { p.SoundsEnabled = on; });
    }
    applyOptions(options, keys);
    return menuChoice(chosen, resuming);
}

void Screens::applyOptions(const PlayOptions& before, const Keymap& keysBefore) {
    const PlayOptions& now = menu_.options();
    if (now != before) {
        SetVolume(SoundChannel::Music, now.musicVolume);
        SetVolume(SoundChannel::Effects, now.effectsVolume);
        level_->ShowTimer(now.showTimer);
        // Turned off, the ghost goes at once; turned on, it comes with the
        // next start.
        if (!now.showGhosts) level_->DropGhost();
        UpdatePreferences([&now](Preferences& p) {
            p.MusicVolume = now.musicVolume;
            p.EffectsVolume = now.effectsVolume;
            p.GameSpeed = now.gameSpeed;
            p.ShowTimer = now.showTimer;
            p.ShowGhosts = now.showGhosts;
        });
    }
    if (menu_.keys() != keysBefore) {
        keyboard_.SetKeymap(menu_.keys());
        // Only the actions whose keys changed are written: the others keep
        // their lists as written, key names this game does not know too.
        UpdatePreferences([keys = menu_.keys()](Preferences& p) {
            const Keymap written = Keymap::FromNames(p.Keys, [](const std::string&) {});
            const auto names = keys.Names();
            for (const KeyAction action : KeyActions) {
                const std::string name(KeyActionName(action));
                if (written.Keys(action) != keys.Keys(action)) p.Keys[name] = names.at(name);
            }
        });
    }
}

std::string Screens::bestRunPath() const {
    if (current_ >= levels_.size()) return {};
    std::string folder = files_.runs;
    if (folder.empty()) {
        auto data = UserDataFolder();
        if (!data) return {};
        folder = JoinPath({*data, "runs"});
    }
    return JoinPath({folder, BestRunFileName(levels_[current_].key)});
}

std::optional<std::string> Screens::levelFingerprint() const {
    // Edits not saved yet make a level its files do not hold.
    if (current_ >= levels_.size() || editor_->Unsaved()) return std::nullopt;
    const LevelInfo& info = levels_[current_];
    auto fingerprint = LevelFingerprint(ResolveDataReadPath(info.levelFile), ResolveDataReadPath(info.entitiesFile),
                                        ResolveDataReadPath(files_.settings));
    if (!fingerprint) return std::nullopt;
    return *fingerprint;
}

std::optional<BestRun> Screens::ghostRun() {
    if (!menu_.options().showGhosts) return std::nullopt;
    const std::string path = bestRunPath();
    if (path.empty()) return std::nullopt;
    auto run = LoadBestRun(path);
    if (!run) {
        if (!run.error().Is(ErrorKind::NotFound)) warnOnce(Sprintf("runs: %s; no ghost", run.error().Message()));
        return std::nullopt;
    }
    // A run of the level before it was changed would walk through it.
    if (levelFingerprint() != run->levelFingerprint) return std::nullopt;
    return std::move(*run);
}

// The exit is reached: the run goes into the records, and becomes the
// ghost when it is the best or no ghost fits the level any more.
void Screens::recordWin() {
    // A run on edits not saved yet is a run of another level.
    if (editor_->Unsaved()) return;
    const World& world = level_->world();
    const WinningRun run{world.WonAtStep(), world.Coins(), world.Deaths(), runAssisted_};
    auto best = progress_.RecordWin(levels_.at(current_).key, run);
    if (!best) warnOnce(Sprintf("progress: %s", best.error().Message()));
    showLevels();
    const auto fingerprint = levelFingerprint();
    const std::string path = bestRunPath();
    if (!fingerprint || path.empty() || static_cast<std::int64_t>(run_.Inputs.size()) < run.steps) return;
    if (!best || !*best) {
        auto kept = LoadBestRun(path);
        if (kept && kept->levelFingerprint == *fingerprint) return;
    }
    BestRun kept{run_, *fingerprint, run.steps};
    kept.inputs.Inputs.resize(static_cast<size_t>(run.steps));
    if (auto saved = SaveBestRun(path, kept); !saved) warnOnce(Sprintf("runs: %s", saved.error().Message()));
}

void Screens::trackWindow(const SDL_Event& event) {
    switch (event.type) {
        case SDL_EVENT_WINDOW_FOCUS_LOST: focused_ = false; break;
        case SDL_EVENT_WINDOW_FOCUS_GAINED: focused_ = true; break;
        case SDL_EVENT_WINDOW_MINIMIZED: minimised_ = true; break;
        case SDL_EVENT_WINDOW_RESTORED:
        case SDL_EVENT_WINDOW_MAXIMIZED: minimised_ = false; break;
        default: break;
    }
}

bool Screens::paused() const { return mode_ == Mode::Play && (!focused_ || minimised_); }

bool Screens::askingAfterVictory() const {
    return mode_ == Mode::Play && victory_ && victory_->asking() && level_->VictoryComplete();
}

// Play from the cell under the editor's pointer, with the level otherwise
// as at any start; the editor keeps its view, edits and history.
Result<> Screens::startTestPlay() {
    const auto cell = editor_->PointerCell();
    if (!cell) return {};
    // Elsewhere than the start, no kept run fits.
    level_->SetGhostRun(std::nullopt);
    if (auto reset = resetLevel(); !reset) return reset;
    level_->world().StartPlayerAt(cell->first, cell->second);
    testPlay_ = true;
    mode_ = Mode::Play;
    restartSilencedMusic();
    return {};
}

Result<> Screens::endTestPlay() {
    testPlay_ = false;
    mode_ = Mode::Edit;
    // The editor shows the player at the level's own start again.
    return startOver();
}

Result<> Screens::leaveForMenu() {
    // Leaving the level is a way out of the game too.
    editor_->SaveRecoveryNow();
    mode_ = Mode::Menu;
    menu_.Reopen();
    return {};
}

// The victory played out or was skipped: a test play goes back to the
// editor, a game marks the win and asks where to go on.
Result<> Screens::victoryOver() {
    if (testPlay_) return endTestPlay();
    keepAuthorRun();
    if (auto marked = progress_.MarkWon(levels_.at(current_).key); !marked) {
        warnOnce(Sprintf("progress: %s", marked.error().Message()));
    }
    showLevels();
    victory_->Ask(nextLevel().has_value());
    return {};
}

Result<> Screens::victoryChoice(VictoryPanel::Choice choice) {
    switch (choice) {
        case VictoryPanel::Choice::Skip:
            return victoryOver();
        case VictoryPanel::Choice::NextLevel:
            if (const auto next = nextLevel(); next && openLevel(*next)) {
                editing_ = false;
                return startPlay();
            }
            // The level went missing meanwhile: the menu's list says why.
            [[fallthrough]];
        case VictoryPanel::Choice::Menu:
            menu_.SetGameStarted(false);
            // Not startOver: a recording keeps the winning run.
            if (auto reset = resetLevel(); !reset) return reset;
            mode_ = Mode::Menu;
            menu_.Reopen();
            return {};
        case VictoryPanel::Choice::None:
            return {};
    }
    return {};
}

// The music and loops wait with the level, and go on where they were:
// while the window is in the background, and in the menu while the run
// can be resumed.
void Screens::holdSounds() {
    const bool hold = paused() || (mode_ == Mode::Menu && menu_.gameStarted());
    if (hold == soundsHeld_) return;
    soundsHeld_ = hold;
    HoldRepeatingSounds(soundsHeld_);
}

Result<> Screens::Event(const SDL_Event& event) {
    // Nothing is there to take events until the level is read.
    if (loading()) return {};
    auto handled = handleEvent(event);
    // No step may follow before the next frame is drawn, or none at all
    // while the paused picture stands still.
    holdSounds();
    return handled;
}

Result<> Screens::escape() {
    if (testPlay_) return endTestPlay();
    if (victory_ && victory_->asking()) return victoryChoice(VictoryPanel::Choice::Menu);
    // The editor's own first: the picker, what it holds.
    if (mode_ == Mode::Edit && editor_->Leave()) return {};
    return leaveForMenu();
}

Result<> Screens::handleEvent(const SDL_Event& event) {
    trackWindow(event);
    if (event.type == SDL_EVENT_DROP_FILE && event.drop.data != nullptr) {
        ImportPackage(event.drop.data);
        return {};
    }
    gamepads_.HandleEvent(event);
    const PadAction pad = PadActionOf(event);
    if (mode_ == Mode::Menu) {
        // The level page reads the pad's buttons itself.
        if (pad == PadAction::None || menu_.page() == MainMenu::Page::Levels) return menuEvent(event);
        for (const SDL_Event& e : menuPad_.Translate(pad, menu_)) {
            if (auto handled = menuEvent(e); !handled || mode_ != Mode::Menu) return handled;
        }
        return {};
    }
    // A gamepad's Start is the Escape key.
    if (pad == PadAction::Start) return escape();
    if (mode_ == Mode::Play && victory_) {
        if (const auto choice = victory_->Update(event); choice != VictoryPanel::Choice::None) {
            return victoryChoice(choice);
        }
    }
    if (event.type == SDL_EVENT_KEY_UP) keyUp(event);
    if (event.type == SDL_EVENT_KEY_DOWN) {
        // P is play's own; 1, Escape and T lead into the editor and out. In
        // play the player's own keys stand for the menu, the editor and
        // retry; the editor keeps its table.
        if (event.key.scancode == SDL_SCANCODE_P) ToggleDebugPhysics();
        const auto command = EditorCommandFor(event.key);
        const std::optional<KeyAction> action = menu_.keys().ActionOf(event.key.key);
        const bool playing = mode_ == Mode::Play;
        if (playing ? action == KeyAction::Menu : command == EditorCommand::Leave) return escape();
        // The win is not taken back: the victory plays out first.
        const bool toggle = playing ? action == KeyAction::Editor
                                    : command == EditorCommand::ToggleEditor || action == KeyAction::Editor;
        if (toggle && !(playing && level_->InVictory())) return toggleEdit();
        if (playing && action == KeyAction::Retry && !event.key.repeat) {
            retryPressed_ = true;
            retryHeld_ = 0;
        }
        if (command == EditorCommand::TestPlay) {
            if (testPlay_) return endTestPlay();
            if (mode_ == Mode::Edit && !editor_->pickerOpen()) return startTestPlay();
        }
    }
    if (mode_ == Mode::Edit) editor_->HandleEvent(event);
    return {};
}

void Screens::keyUp(const SDL_Event& event) {
    if (menu_.keys().Is(KeyAction::Retry, event.key.key)) retryHeld_.reset();
}

PlayerInput Screens::playInput() {
    // Keyboard and gamepads at once.
    PlayerInput input = input_.Held() | gamepads_.Held();
    if (retryPressed_) {
        input.Bits |= PlayerInput::Retry;
        retryPressed_ = false;
    }
    return input;
}

bool Screens::Step() {
    if (loading()) return true;
    editor_->Poll();
    pollRatings();
    pollPackageCheck();
    holdSounds();
    if (mode_ != Mode::Play || paused()) return true;
    const int speed = std::clamp(SpeedPercent(), 1, 100);
    if (speed < 100) runAssisted_ = true;
    if (retryHeld_ && !testPlay_) {
        // Held in real time, whatever the game speed.
        *retryHeld_ += 100 * 100 / speed;
        if (*retryHeld_ >= RestartHoldSteps * 100) {
            if (auto reset = startOver(); !reset) return true;
            restartSilencedMusic();
            return true;
        }
    }
    const PlayerInput input = playInput();
    level_->Step(input);
    // Up to the exit: what follows is no part of the run. A test play starts
    // elsewhere: its run is nobody's best and no author's.
    const World& played = level_->world();
    if (!testPlay_ && (played.WonAtStep() == 0 || played.Events().Has(WorldEvent::Won))) run_.Inputs.push_back(input);
    if (!testPlay_ && played.Events().Has(WorldEvent::Won)) recordWin();
    // A test play starts elsewhere than a replay would: it is not recorded.
    if (recording_ != nullptr && !testPlay_) {
        recording_->inputs.Inputs.push_back(input);
        recording_->playerX = level_->player().Body.X;
        recording_->playerY = level_->player().Body.Y;
    }
    if (level_->InVictory() && !victory_) {
        const Player& p = level_->player();
        const SDL_FRect player{p.Body.X - level_->world().CameraX(), p.Body.Y, p.Body.W, p.Body.H};
        victory_.emplace(level_->title(), player, testPlay_);
    }
    if (level_->VictoryComplete() && !victory_->asking()) (void)victoryOver();
    return true;
}

Result<> Screens::Draw() {
    if (afterNotice_) {
        if (!noticeShown_) {
            noticeShown_ = true;
            // At start there is nothing to show under it yet.
            if (document_) {
                if (auto drawn = drawScreen(); !drawn) return drawn;
            }
            constexpr SDL_FRect Notice{400, 285, 480, 150};
            RenderWin98Notice(*renderer_, "Please Wait", "Loading level...", noticeDetail_, Notice.x, Notice.y,
                              Notice.w, Notice.h);
            return {};
        }
        const auto read = std::move(afterNotice_);
        afterNotice_ = nullptr;
        if (auto done = read(); !done) return done;
    }
    return drawScreen();
}

Result<> Screens::drawScreen() {
    switch (mode_) {
        case Mode::Menu:
            ratingsChanged_ = false;
            if (menu_.page() == MainMenu::Page::Levels) drawPictures();
            return menu_.Render(*renderer_);
        case Mode::Play: {
            if (auto drawn = level_->Render(*renderer_); !drawn) return drawn;
            if (victory_) {
                const int steps = level_->world().VictoryStepsLeft();
                victory_->Render(*renderer_, (steps + StepsPerSecond - 1) / StepsPerSecond);
            }
            return {};
        }
        case Mode::Edit:
            if (auto drawn = level_->RenderDesign(*renderer_, editor_->CameraX(), editor_->Zoom()); !drawn) {
                return drawn;
            }
            return editor_->Render(*renderer_);
    }
    return {};
}

void Screens::Release() {
    gamepads_.CloseAll();
    // Closing the window is a way out too: unsaved edits reach the recovery
    // files before the game ends.
    if (editor_) {
        editor_->SaveRecoveryNow();
        editor_->FinishRecovery();
    }
    // Sounds still playing must not outlive the audio device or SDL.
    ShutdownAudio();
    thumbnails_.reset();
    // Textures go while the SDL renderer still exists.
    renderer_.reset();
}

}  // namespace cloudhop
