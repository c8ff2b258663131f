#include "screens.hpp"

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

Screens::Screens(const KeyState& keys) : keys_(keys, gamepads_) {}
Screens::~Screens() = default;

Result<> Screens::Startup(SDL_Renderer* renderer) {
    renderer_ = std::make_unique<SDLRenderer>(renderer);
    tilemap_ = std::make_unique<TileMap>("level.json");
    if (auto loaded = tilemap_->Load(); !loaded) return loaded;
    auto settings = LoadSettings("settings.json");
    if (!settings) return Fail(settings.error());
    settings_ = *settings;
    // The sound switch last flipped in the menu outlasts the run.
    if (auto sounds = LoadPreferences().SoundsEnabled) settings_->SoundsEnabled = *sounds;
    SetSettings(settings_);
    tilemap_->SetSettings(*settings_);
    entityMap_ = std::make_unique<EntityMap>("entities.json");
    if (auto loaded = entityMap_->Load(); !loaded) return loaded;
    // Each sheet is read once and shared by the editor, the level, the
    // player and the frogs.
    SheetCache sheets;
    auto editor = NewEditor(*tilemap_, entityMap_.get(), sheets);
    if (!editor) return Fail(editor.error());
    editor_ = std::make_unique<Editor>(std::move(*editor));
    auto level = NewLevel1(*tilemap_, entityMap_.get(), sheets, keys_);
    if (!level) return Fail(level.error());
    level_ = std::move(*level);
    menu_ = NewMainMenu();
    mode_ = Mode::Menu;
    return {};
}

Result<> Screens::startPlay() {
    menu_.SetGameStarted(true);
    level_->Reset();
    if (auto played = PlayMusic(LevelMusic); !played) return played;
    mode_ = Mode::Play;
    return {};
}

void Screens::leavePlay() {
    StopMusic();
    mode_ = Mode::Menu;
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

bool Screens::paused() const {
    return mode_ == Mode::Play && !IsEditorActive() && (!focused_ || minimised_);
}

Result<> Screens::Event(const SDL_Event& event) {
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
    if (pad == PadAction::Start) {
        leavePlay();
        return {};
    }
    if (event.type == SDL_EVENT_KEY_DOWN) {
        if (event.key.scancode == SDL_SCANCODE_ESCAPE) {
            leavePlay();
            return {};
        }
        if (event.key.scancode == SDL_SCANCODE_P) ToggleDebugPhysics();
    }
    editor_->HandleEvent(event);
    return {};
}

bool Screens::Update(float delta) {
    // The music and loops wait with the level, and go on where they were.
    if (paused() != soundsHeld_) {
        soundsHeld_ = paused();
        HoldRepeatingSounds(soundsHeld_);
    }
    if (mode_ != Mode::Play || paused()) return true;
    level_->Update(delta);
    if (level_->VictoryComplete()) {
        menu_.SetGameStarted(false);
        level_->Reset();
        mode_ = Mode::Menu;
        return false;
    }
    if (!IsEditorActive()) tilemap_->Update(delta);
    return true;
}

Result<> Screens::Draw() {
    if (mode_ == Mode::Menu) return menu_.Render(*renderer_);
    if (auto drawn = level_->Render(*renderer_); !drawn) return drawn;
    return editor_->Render(*renderer_);
}

void Screens::Release() {
    gamepads_.CloseAll();
    // Sounds still playing must not outlive the audio device or SDL.
    ShutdownAudio();
    // Textures go while the SDL renderer still exists.
    renderer_.reset();
}

}  // namespace cloudhop
