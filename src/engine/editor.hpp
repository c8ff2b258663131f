#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/error.hpp"
#include "engine/sdl_renderer.hpp"
#include "engine/sheet_cache.hpp"
#include "engine/spritesheet.hpp"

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
// designed level, scrolls its own view, saves with Return.
class Editor {
public:
    struct Bounds {
        float width, height, left, top;
    };
    using Output = std::function<void(const std::string&)>;

    Editor(TileMap& tilemap, EntityMap* entityMap, SpritePtr hudSprite, std::vector<pickerTab> tabs);

    // Events of edit mode; true when the editor used the event.
    bool HandleEvent(const SDL_Event& event);
    // Leaving edit mode closes the picker; everything else stays.
    void ClosePicker() { pickerOpen_ = false; }
    Result<> Render(SDLRenderer& renderer);
    Result<> renderPicker(SDLRenderer& renderer);
    void renderPickerScrollbar(SDL_Renderer* sdlRenderer, float left, float top, float width,
                               float height) const;
    static Bounds popupBounds() { return Bounds{608, 546, 336, 87}; }

    // Where the "editor: " lines go; standard output unless a test says otherwise.
    void SetOutput(Output output) { output_ = std::move(output); }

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
};

// One name per sprite group, in the order the groups first appear.
std::vector<std::string> firstPerGroup(const Spritesheet& sheet);

// Loads the three picker sheets and the HUD sprite.
Result<Editor> NewEditor(TileMap& tilemap, EntityMap* entityMap);
// The same, taking the sheets from a cache shared with the other screens.
Result<Editor> NewEditor(TileMap& tilemap, EntityMap* entityMap, SheetCache& sheets);

}  // namespace cloudhop
