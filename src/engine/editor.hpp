#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/error.hpp"
#include "engine/sdl_renderer.hpp"
#include "engine/sheet_cache.hpp"
#include "engine/solver.hpp"
#include "engine/spritesheet.hpp"
#include "engine/world.hpp"

namespace cloudhop {

class TileMap;
struct EntityMap;

struct pickerTab {
    std::string label;
    SpritesheetPtr sheet;
    std::vector<std::string> names;  // in display order
    std::int64_t scroll = 0;         // first visible row
};

// The in-game level editor, shown while the screens are in edit mode: picks
// from a tabbed picker (key I), places and removes with the mouse on the
// designed level, scrolls its own view, saves with Return. K, and every
// save, checks in the background that the level can be won.
class Editor {
public:
    struct Bounds {
        float width, height, left, top;
    };
    using Output = std::function<void(const std::string&)>;
    // A fresh world of the level as designed at this moment.
    using WorldMaker = std::function<Result<World>()>;
    // The longest a check may run before it gives up.
    static constexpr double CheckSeconds = 120;

    Editor(TileMap& tilemap, EntityMap* entityMap, SpritePtr hudSprite, std::vector<pickerTab> tabs);

    // Events of edit mode; true when the editor used the event.
    bool HandleEvent(const SDL_Event& event);
    // Leaving edit mode closes the picker; everything else stays.
    void ClosePicker() { pickerOpen_ = false; }
    Result<> Render(SDLRenderer& renderer);
    Result<> renderPicker(SDLRenderer& renderer);
    void renderRoute(SDL_Renderer* sdlRenderer) const;
    void renderPickerScrollbar(SDL_Renderer* sdlRenderer, float left, float top, float width,
                               float height) const;
    static Bounds popupBounds() { return Bounds{608, 546, 336, 87}; }

    // Where the "editor: " lines go; standard output unless a test says otherwise.
    void SetOutput(Output output) { output_ = std::move(output); }
    // Without a world maker, K and saving check nothing.
    void SetWorldMaker(WorldMaker maker) { makeWorld_ = std::move(maker); }
    // Takes up the answer of a check that has ended; once per frame.
    void Update();
    bool Checking() const { return check_.Running(); }
    // What the HUD says about the last check: "checking..." or its answer.
    const std::string& CheckLine() const { return checkLine_; }
    // The centre of the player along the route found, one point per step.
    const std::vector<std::pair<float, float>>& Route() const { return route_; }

    const std::vector<pickerTab>& tabs() const { return tabs_; }
    std::vector<pickerTab>& tabs() { return tabs_; }
    std::int64_t activeTab() const { return activeTab_; }
    std::int64_t selectedIdx() const { return selectedIdx_; }
    std::int64_t selectedTab() const { return selectedTab_; }
    bool pickerOpen() const { return pickerOpen_; }
    bool placeFlipped() const { return placeFlipped_; }
    float mouseX() const { return mouseX_; }
    float mouseY() const { return mouseY_; }
    // The world x shown at the left edge of the view.
    float CameraX() const { return cameraX_; }
    void SetCameraX(float x) { cameraX_ = x; }
    // Mirrored copies of the sprites the editor shows, one per name.
    MirrorCache& mirrors() { return mirrors_; }

private:
    void worldClick(Uint8 button, float x, float y);
    void pickerClick(Uint8 button, float x, float y);
    void pickerScroll(const SDL_MouseWheelEvent& wheel);
    void viewScroll(const SDL_MouseWheelEvent& wheel);
    void save();
    void startCheck();
    // An edit makes the last answer stale.
    void edited();
    void print(const std::string& line) const;
    const std::string* selectedName() const;

    TileMap& tilemap_;
    EntityMap* entityMap_;
    SpritePtr hudSprite_;
    std::vector<pickerTab> tabs_;
    std::int64_t activeTab_ = 0;
    std::int64_t selectedIdx_ = 0;
    std::int64_t selectedTab_ = 0;
    bool pickerOpen_ = false;
    bool placeFlipped_ = false;
    float mouseX_ = 0;
    float mouseY_ = 0;
    float cameraX_ = 0;
    MirrorCache mirrors_;
    Output output_;
    WorldMaker makeWorld_;
    BackgroundSolve check_;
    std::string checkLine_;
    std::vector<std::pair<float, float>> route_;
};

// One name per sprite group, in the order the groups first appear.
std::vector<std::string> firstPerGroup(const Spritesheet& sheet);

// Loads the three picker sheets and the HUD sprite.
Result<Editor> NewEditor(TileMap& tilemap, EntityMap* entityMap);
// The same, taking the sheets from a cache shared with the other screens.
Result<Editor> NewEditor(TileMap& tilemap, EntityMap* entityMap, SheetCache& sheets);

}  // namespace cloudhop
