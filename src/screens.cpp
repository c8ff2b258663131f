#include "screens.hpp"

#include <cstdio>

#include "engine/assets.hpp"
#include "engine/commons.hpp"
#include "engine/editor.hpp"
#include "engine/entity.hpp"
#include "engine/preferences.hpp"
#include "engine/sdl_renderer.hpp"
#include "engine/sheet_cache.hpp"
#include "engine/sound.hpp"
#include "engine/tile.hpp"
#include "levels/level1.hpp"

namespace cloudhop {

namespace {
constexpr const char* LevelMusic = "assets/music/level1.wav";
}

LevelFiles LevelFiles::In(const std::string& folder) {
    return LevelFiles{JoinPath({folder, "level.json"}), JoinPath({folder, "entities.json"}),
                      JoinPath({folder, "settings.json"})};
}

Screens::Screens(const InputSource& input, LevelFiles files) : input_(input), files_(std::move(files)) {}
Screens::~Screens() = default;

Result<> Screens::Startup(SDL_Renderer* renderer) {
    renderer_ = std::make_unique<SDLRenderer>(renderer);
    tilemap_ = std::make_unique<TileMap>(files_.level);
    if (auto loaded = tilemap_->Load(); !loaded) return loaded;
    auto settings = LoadSettings(files_.settings);
    if (!settings) return Fail(settings.error());
    settings_ = *settings;
    // The sound switch last flipped in the menu outlasts the run.
    if (auto sounds = LoadPreferences().SoundsEnabled) settings_->SoundsEnabled = *sounds;
    SetSettings(settings_);
    tilemap_->SetSettings(*settings_);
    entityMap_ = std::make_unique<EntityMap>(files_.entities);
    if (auto loaded = entityMap_->Load(); !loaded) return loaded;
    // Each sheet is read once and shared by the editor, the level, the
    // player and the frogs.
    SheetCache sheets;
    auto editor = NewEditor(*tilemap_, entityMap_.get(), sheets);
    if (!editor) return Fail(editor.error());
    editor_ = std::make_unique<Editor>(std::move(*editor));
    // Before anything can be edited: unsaved edits of a run that ended
    // without saving them.
    editor_->CheckRecovery();
    auto level = NewLevel1(*tilemap_, entityMap_.get(), sheets);
    if (!level) return Fail(level.error());
    level_ = std::move(*level);
    editor_->SetWorldMaker([this] { return level_->NewWorld(); });
    menu_ = NewMainMenu();
    mode_ = Mode::Menu;
    return {};
}

// Every way into the level starts it over: a fresh world from the level as
// designed, and a fresh recording.
Result<> Screens::startOver() {
    if (auto reset = level_->Reset(); !reset) return reset;
    if (recording_ != nullptr) {
        recording_->inputs.Inputs.clear();
        recording_->playerX = level_->player().Body.X;
        recording_->playerY = level_->player().Body.Y;
    }
    return {};
}

Result<> Screens::startPlay() {
    menu_.SetGameStarted(true);
    if (auto reset = startOver(); !reset) return reset;
    if (auto played = PlayMusic(LevelMusic); !played) return played;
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
void Screens::restartSilencedMusic() {
    if (MusicPlaying()) return;
    if (auto played = PlayMusic(LevelMusic); !played) {
        std::fputs(Sprintf("play music: %v\n", played.error()).c_str(), stdout);
        std::fflush(stdout);
    }
}

Result<> Screens::menuEvent(const SDL_Event& event) {
    const bool sounds = IsSoundsEnabled();
    const int chosen = menu_.Update(event);
    if (IsSoundsEnabled() != sounds) {
        UpdatePreferences([on = IsSoundsEnabled()](Preferences& p) { p.SoundsEnabled = on; });
    }
    if (chosen == MainMenu::StartChosen) return startPlay();
    return {};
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

// Play from the cell under the editor's pointer, with the level otherwise
// as at any start; the editor keeps its view, edits and history.
Result<> Screens::startTestPlay() {
    const auto cell = editor_->PointerCell();
    if (!cell) return {};
    if (auto reset = level_->Reset(); !reset) return reset;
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
    StopMusic();
    mode_ = Mode::Menu;
    return {};
}

// The music and loops wait with the level, and go on where they were.
void Screens::holdSounds() {
    if (paused() == soundsHeld_) return;
    soundsHeld_ = paused();
    HoldRepeatingSounds(soundsHeld_);
}

Result<> Screens::Event(const SDL_Event& event) {
    auto handled = handleEvent(event);
    // No step may follow before the next frame is drawn, or none at all
    // while the paused picture stands still.
    holdSounds();
    return handled;
}

Result<> Screens::escape() {
    if (testPlay_) return endTestPlay();
    if (mode_ == Mode::Edit && editor_->pickerOpen()) {
        editor_->ClosePicker();
        return {};
    }
    return leaveForMenu();
}

Result<> Screens::handleEvent(const SDL_Event& event) {
    trackWindow(event);
    gamepads_.HandleEvent(event);
    const PadAction pad = PadActionOf(event);
    if (mode_ == Mode::Menu) {
        if (pad == PadAction::None) return menuEvent(event);
        for (const SDL_Event& e : menuPad_.Translate(pad, menu_)) {
            if (auto handled = menuEvent(e); !handled || mode_ != Mode::Menu) return handled;
        }
        return {};
    }
    // A gamepad's Start is the Escape key.
    if (pad == PadAction::Start) return escape();
    if (event.type == SDL_EVENT_KEY_DOWN) {
        switch (event.key.scancode) {
            case SDL_SCANCODE_ESCAPE:
                return escape();
            case SDL_SCANCODE_P:
                ToggleDebugPhysics();
                break;
            case SDL_SCANCODE_1:
                // The win is not taken back: the victory plays out first.
                if (mode_ == Mode::Play && level_->InVictory()) break;
                return toggleEdit();
            case SDL_SCANCODE_T:
                if (testPlay_) return endTestPlay();
                if (mode_ == Mode::Edit && !editor_->pickerOpen()) return startTestPlay();
                break;
            default:
                break;
        }
    }
    if (mode_ == Mode::Edit) editor_->HandleEvent(event);
    return {};
}

bool Screens::Step() {
    editor_->Poll();
    holdSounds();
    if (mode_ != Mode::Play || paused()) return true;
    // Keyboard and gamepads at once.
    const PlayerInput input = input_.Held() | gamepads_.Held();
    level_->Step(input);
    // A test play starts elsewhere than a replay would: it is not recorded.
    if (recording_ != nullptr && !testPlay_) {
        recording_->inputs.Inputs.push_back(input);
        recording_->playerX = level_->player().Body.X;
        recording_->playerY = level_->player().Body.Y;
    }
    if (testPlay_ && level_->VictoryComplete()) {
        (void)endTestPlay();
        return true;
    }
    if (level_->VictoryComplete()) {
        menu_.SetGameStarted(false);
        (void)level_->Reset();
        mode_ = Mode::Menu;
        return false;
    }
    return true;
}

Result<> Screens::Draw() {
    switch (mode_) {
        case Mode::Menu:
            return menu_.Render(*renderer_);
        case Mode::Play:
            return level_->Render(*renderer_);
        case Mode::Edit:
            if (auto drawn = level_->RenderDesign(*renderer_, editor_->CameraX()); !drawn) return drawn;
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
    // Textures go while the SDL renderer still exists.
    renderer_.reset();
}

}  // namespace cloudhop
