#include "screens.hpp"

#include "engine/assets.hpp"
#include "engine/commons.hpp"
#include "engine/editor.hpp"
#include "engine/entity.hpp"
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
    if (editing_) editor_->SetCameraX(0);
    mode_ = editing_ ? Mode::Edit : Mode::Play;
    return {};
}

Result<> Screens::toggleEdit() {
    editing_ = mode_ == Mode::Play;
    if (editing_) {
        editor_->SetCameraX(0);
    } else {
        editor_->ClosePicker();
    }
    mode_ = editing_ ? Mode::Edit : Mode::Play;
    // Both ways the level starts over: into the editor it stands at its
    // start; out of it, play takes up the edits.
    return startOver();
}

Result<> Screens::Event(const SDL_Event& event) {
    if (mode_ == Mode::Menu) {
        if (menu_.Update(event) == MainMenu::StartChosen) return startPlay();
        return {};
    }
    if (event.type == SDL_EVENT_KEY_DOWN) {
        switch (event.key.scancode) {
            case SDL_SCANCODE_ESCAPE:
                StopMusic();
                mode_ = Mode::Menu;
                return {};
            case SDL_SCANCODE_P:
                ToggleDebugPhysics();
                break;
            case SDL_SCANCODE_1:
                return toggleEdit();
            default:
                break;
        }
    }
    if (mode_ == Mode::Edit) editor_->HandleEvent(event);
    return {};
}

bool Screens::Step() {
    // A check started in the editor answers whatever the mode is now.
    editor_->Update();
    if (mode_ != Mode::Play) return true;
    const PlayerInput input = input_.Held();
    level_->Step(input);
    if (recording_ != nullptr) {
        recording_->inputs.Inputs.push_back(input);
        recording_->playerX = level_->player().Body.X;
        recording_->playerY = level_->player().Body.Y;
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
    // Sounds still playing must not outlive the audio device or SDL.
    ShutdownAudio();
    // Textures go while the SDL renderer still exists.
    renderer_.reset();
}

}  // namespace cloudhop
