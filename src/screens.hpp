#pragma once

#include <memory>

#include "engine/gamepad.hpp"
#include "engine/input.hpp"
#include "engine/settings.hpp"
#include "frame_loop.hpp"
#include "levels/mainmenu.hpp"
#include "menu_pad.hpp"

namespace cloudhop {

class SDLRenderer;
class TileMap;
struct EntityMap;
class Editor;
class Level1;

// The game side of the frame loop: builds the long-lived objects, keeps the
// menu and play modes, routes events and chooses what is drawn.
class Screens : public GamePoints {
public:
    enum class Mode { Menu, Play };

    // The player reads the keyboard through keys (headless runs script it)
    // and, at the same time, any gamepad.
    explicit Screens(const KeyState& keys = SystemKeys());
    ~Screens() override;

    Result<> Startup(SDL_Renderer* renderer) override;
    Result<> Event(const SDL_Event& event) override;
    bool Update(float delta) override;
    Result<> Draw() override;
    void Release() override;
    // The menu changes only with the events it is given.
    bool Still() const override { return mode_ == Mode::Menu; }

    Mode mode() const { return mode_; }
    const MainMenu& menu() const { return menu_; }
    SDLRenderer* renderer() const { return renderer_.get(); }
    TileMap* tilemap() const { return tilemap_.get(); }
    EntityMap* entityMap() const { return entityMap_.get(); }
    Editor* editor() const { return editor_.get(); }
    Level1* level() const { return level_.get(); }
    const Gamepads& gamepads() const { return gamepads_; }
    // Play stands still while the window is in the background.
    bool paused() const;

private:
    Result<> startPlay();
    void leavePlay();
    Result<> menuEvent(const SDL_Event& event);
    void trackWindow(const SDL_Event& event);

    Gamepads gamepads_;
    KeysWithGamepads keys_;
    MenuPad menuPad_;
    bool focused_ = true;
    bool minimised_ = false;
    bool soundsHeld_ = false;
    std::unique_ptr<SDLRenderer> renderer_;
    std::unique_ptr<TileMap> tilemap_;
    SettingsPtr settings_;
    std::unique_ptr<EntityMap> entityMap_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<Level1> level_;
    MainMenu menu_;
    Mode mode_ = Mode::Menu;
};

}  // namespace cloudhop
