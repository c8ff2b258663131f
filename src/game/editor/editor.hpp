#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "world/edit/autosave.hpp"
#include "world/edit/edit_history.hpp"
#include "world/base/error.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "world/art/sheet_cache.hpp"
#include "world/search/solver.hpp"
#include "world/art/spritesheet.hpp"
#include "world/play/world.hpp"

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
// designed level, scrolls its own view, undoes and redoes, saves with
// Return, and keeps unsaved edits in recovery files beside the level files
// until they are saved. K, and every save, checks in the background that
// the level can be won, and shows the route found.
class Editor {
public:
    struct Bounds {
        float width, height, left, top;
    };
    using Output = std::function<void(const std::string&)>;
    // Monotonic time in nanoseconds.
    using Clock = std::function<std::uint64_t()>;

    // Unsaved edits reach the recovery files this long after the first
    // edit they do not hold yet.
    static constexpr std::uint64_t AutosaveDelayNs = 3'000'000'000;
    // How long a save's outcome stays on screen.
    static constexpr std::uint64_t NoticeNs = 4'000'000'000;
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

    // Reads the recovery files once at start, before anything is edited:
    // those newer than the level files wait for Enter; one that cannot be
    // read is reported and kept from every later write.
    void CheckRecovery();
    // Edit mode begins: unsaved edits found at start are loaded now, once.
    void Enter();
    // The maps were loaded anew with another level: its history starts
    // empty, the view at its left end, and its own unsaved edits (if its
    // recovery files hold any) are offered when edit mode begins.
    void LevelChanged();
    // Once a frame in every mode: writes the recovery files when due,
    // reports how earlier writes went, and takes up the answer of a check
    // that has ended.
    void Poll();
    // The game is about to stop or leave the level: unsaved edits go to the
    // recovery files now.
    void SaveRecoveryNow();
    // Waits for recovery writes under way, and reports them.
    void FinishRecovery();

    // The cell under the pointer, when the pointer is over the level.
    std::optional<std::pair<std::int64_t, std::int64_t>> PointerCell() const;

    // Where the "editor: " lines go; standard output unless a test says otherwise.
    void SetOutput(Output output) { output_ = std::move(output); }
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Without a world maker, K and saving check nothing.
    void SetWorldMaker(WorldMaker maker) { makeWorld_ = std::move(maker); }
    // Why placements read from a recovery file could not be played (an
    // enemy without a picture), or "": such a file is held as unreadable.
    using PlacementCheck = std::function<std::string(const std::vector<PlacedEntity>&, const std::string& file)>;
    void SetPlacementCheck(PlacementCheck check) { checkPlacements_ = std::move(check); }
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
    EditHistory& history() { return history_; }
    // Edits that Return has not saved.
    bool Unsaved() const { return history_.Dirty(); }
    // The outcome of the last save while it is shown, and whether it failed.
    std::optional<std::pair<std::string, bool>> Notice() const;
    // The two recovery files, as resolved now (the second empty without an
    // entity map).
    std::pair<std::string, std::string> RecoveryPaths() const;

private:
    struct Shown {
        std::string text;
        bool failed = false;
        std::uint64_t until = 0;
    };
    // Unsaved edits found at start, for the next switch into edit mode.
    struct Restore {
        std::vector<PlacedTile> tiles;
        bool tilesCreated = false;
        std::vector<PlacedEntity> entities;
        bool entitiesCreated = false;
        std::vector<std::string> files;  // the recovery files read
        bool tilesDiffer = false, entitiesDiffer = false;
    };

    void worldClick(Uint8 button, float x, float y);
    void pickerClick(Uint8 button, float x, float y);
    void pickerScroll(const SDL_MouseWheelEvent& wheel);
    void viewScroll(const SDL_MouseWheelEvent& wheel);
    bool keyDown(const SDL_KeyboardEvent& key);
    void scrollTo(float cameraX);
    float levelEnd() const;
    void save();
    void edited(bool changed);
    void writeRecovery();
    void removeRecovery();
    bool recoveryHeld();
    void reportRecovery();
    void show(std::string text, bool failed);
    Result<> renderHud(SDLRenderer& renderer);
    void startCheck();
    // Stops a check under way and forgets the last answer.
    void dropCheck();
    // Takes up the answer of a check that has ended.
    void takeCheck();
    void print(const std::string& line) const;
    std::uint64_t now() const;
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
    bool pointerOnCanvas_ = true;
    bool dragging_ = false;
    float dragFromX_ = 0;
    float dragFromCamera_ = 0;
    float cameraX_ = 0;
    MirrorCache mirrors_;
    Output output_;
    Clock clock_;
    EditHistory history_;
    std::optional<Shown> notice_;
    // Recovery: what the files hold, and since when edits wait for them.
    std::unique_ptr<RecoveryWriter> writer_;
    std::uint64_t recoveredRevision_ = 0;
    std::optional<std::uint64_t> waitingSince_;
    std::optional<Restore> restore_;
    // Recovery files that could not be read: never written over or removed.
    std::vector<std::string> held_;
    // The check that the level can be won, and its last answer.
    WorldMaker makeWorld_;
    PlacementCheck checkPlacements_;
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
