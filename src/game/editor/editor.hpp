#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/editor/bindings.hpp"
#include "game/editor/picker.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "world/art/sheet_cache.hpp"
#include "world/art/spritesheet.hpp"
#include "world/base/error.hpp"
#include "world/edit/design_check.hpp"
#include "world/edit/level_document.hpp"
#include "world/edit/recovery.hpp"
#include "world/edit/region.hpp"
#include "world/edit/tool.hpp"
#include "world/play/world.hpp"

namespace cloudhop {

// The in-game level editor, shown while the screens are in edit mode: picks
// from a tabbed picker (key I), edits the designed level with its tools,
// scrolls its own view, undoes and redoes, saves with Return, and keeps
// unsaved edits in recovery files beside the level files until they are
// saved. K, and every save, checks the level in the background and shows
// what the check found: the route, the reachable cells, the problems (N
// visits them) in a panel. Its keys are those of the binding table
// (bindings.hpp); its drawing is in editor_draw.cpp.
class Editor {
public:
    using Bounds = PickerGeometry;
    using Output = std::function<void(const std::string&)>;
    // Monotonic time in nanoseconds.
    using Clock = std::function<std::uint64_t()>;

    static constexpr std::uint64_t AutosaveDelayNs = Recovery::DelayNs;
    // How long a save's outcome stays on screen.
    static constexpr std::uint64_t NoticeNs = 4'000'000'000;
    // A fresh world of the level as designed at this moment.
    using WorldMaker = std::function<Result<World>()>;
    static constexpr double CheckSeconds = DesignCheck::Seconds;

    Editor(LevelDocument& document, SpritePtr hudSprite, std::vector<pickerTab> tabs);
    // Its units call back into it.
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Events of edit mode; true when the editor used the event.
    bool HandleEvent(const SDL_Event& event);
    // Leaving edit mode closes the picker; everything else stays.
    void ClosePicker() { pickerOpen_ = false; }
    // Escape in edit mode: true when it closed or dropped something here
    // (the picker first); false leaves it to the screens (the menu).
    bool Leave();
    Result<> Render(SDLRenderer& renderer);
    Result<> renderPicker(SDLRenderer& renderer);
    void renderRoute(SDL_Renderer* sdlRenderer) const;
    // The reachable cells lightly tinted and the problems ringed in red.
    void renderCheck(SDL_Renderer* sdlRenderer) const;
    void renderDeathMap(SDL_Renderer* sdlRenderer) const;
    // The problems, the needs and the difficulty, in a window at the right.
    void renderCheckPanel(SDLRenderer& renderer) const;
    void renderPickerScrollbar(SDL_Renderer* sdlRenderer, float left, float top, float width,
                               float height) const;
    static Bounds popupBounds() { return Bounds{}; }

    // Reads the recovery files once at start, before anything is edited:
    // those newer than the level files wait for Enter; one that cannot be
    // read is reported and kept from every later write.
    void CheckRecovery() { recovery_.Check(); }
    // Edit mode begins: unsaved edits found at start are loaded now, once.
    void Enter();
    // The document holds another level: the view goes to its left end, and
    // its own unsaved edits (if its recovery files hold any) are offered
    // when edit mode begins.
    void LevelChanged();
    // Once a frame in every mode: writes the recovery files when due,
    // reports how earlier writes went, and takes up the answer of a check
    // that has ended.
    void Poll();
    // The game is about to stop or leave the level: unsaved edits go to the
    // recovery files now.
    void SaveRecoveryNow() { recovery_.WriteNow(); }
    // Waits for recovery writes under way, and reports them.
    void FinishRecovery() { recovery_.Finish(); }

    // The cell under the pointer, when the pointer is over the level.
    std::optional<std::pair<std::int64_t, std::int64_t>> PointerCell() const;

    // Where the "editor: " lines go; standard output unless a test says otherwise.
    void SetOutput(Output output) { output_ = std::move(output); }
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Without a world maker, K and saving check nothing.
    void SetWorldMaker(WorldMaker maker) { makeWorld_ = std::move(maker); }
    // Recovery files with placements play could not make are held, not restored.
    void SetPlacementCheck(Recovery::PlacementCheck check) { recovery_.SetPlacementCheck(std::move(check)); }
    bool Checking() const { return check_.Running(); }
    // What the HUD says about the last check: "checking..." or its answer.
    const std::string& CheckLine() const { return check_.Line(); }
    // The centre of the player along the route found, one point per step.
    const std::vector<std::pair<float, float>>& Route() const { return check_.Route(); }
    // The last check's whole answer and its problems, while they stand.
    const DesignCheck& Check() const { return check_; }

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
    EditHistory& history() { return document_.History(); }
    LevelDocument& document() { return document_; }
    // The active tool, as the HUD names it.
    std::string_view ToolName() const { return tools_.Active().Name(); }
    // How much smaller than in play the level is drawn: 1, 1/2, 1/4, or
    // whatever fits the level's whole width on the canvas.
    float Zoom() const;
    // The rectangle of cells selected, if any.
    const std::optional<CellBox>& Selection() const { return selection_; }
    // Edits that Return has not saved.
    bool Unsaved() const { return document_.History().Dirty(); }
    // The outcome of the last save while it is shown, and whether it failed.
    std::optional<std::pair<std::string, bool>> Notice() const;
    // The two recovery files, as resolved now (the second empty without a
    // placement file).
    std::pair<std::string, std::string> RecoveryPaths() const { return recovery_.Paths(); }

private:
    struct Shown {
        std::string text;
        bool failed = false;
        std::uint64_t until = 0;
    };

    void worldPress(Uint8 button, float x, float y);
    void worldRelease(float x, float y);
    void pickAt(float x, float y);
    void choose(std::string_view tool);
    // Goes back from the paste tool to the tool before it.
    void endPaste();
    void columns(bool insert);
    void zoomTo(size_t step);
    // The zoom steps this level offers: 1, 1/2, 1/4 and, when it is
    // smaller still, the whole level.
    std::vector<float> zoomSteps() const;
    // Runs an edit outside any gesture as one step, then shows what it had
    // to say.
    template <typename Edits>
    void command(Edits edits);
    void pickerClick(Uint8 button, float x, float y);
    void pickerScroll(const SDL_MouseWheelEvent& wheel);
    void viewScroll(const SDL_MouseWheelEvent& wheel);
    bool keyDown(const SDL_KeyboardEvent& key);
    bool run(EditorCommand command);
    void scrollTo(float cameraX);
    float levelEnd() const;
    void save();
    void edited(bool changed);
    void undo(bool redo);
    void show(std::string text, bool failed);
    Result<> renderHud(SDLRenderer& renderer);
    Result<> renderTool(SDLRenderer& renderer, Cell hover);
    // The picture of an item as the picker shows it; none when no sheet has it.
    SpritePtr spriteOf(const std::string& name, bool tile) const;
    void startCheck();
    // N: the view goes to the next problem of the last check.
    void nextProblem();
    void print(const std::string& line) const;
    std::uint64_t now() const;
    const std::string* selectedName() const;
    SelectedItem selected() const;
    EditContext context() { return EditContext{document_, selected(), selection_, clipboard_}; }
    std::pair<std::int64_t, std::int64_t> cellAt(float x, float y) const;
    // The canvas rectangle of a cell at the current view and zoom.
    SDL_FRect cellRect(Cell cell) const;
    SDL_FRect boxRect(const CellBox& box) const;

    LevelDocument& document_;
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
    size_t zoomStep_ = 0;
    // The tool a paste (Ctrl+V) goes back to.
    std::string_view beforePaste_;
    MirrorCache mirrors_;
    Output output_;
    Clock clock_;
    std::optional<Shown> notice_;
    ToolManager tools_;
    // The rectangle selected, and what was copied: for the whole run,
    // across levels.
    std::optional<CellBox> selection_;
    std::optional<Clip> clipboard_;
    Recovery recovery_;
    // The level's check, and its last answer.
    WorldMaker makeWorld_;
    DesignCheck check_;
};

// One name per sprite group, in the order the groups first appear.
std::vector<std::string> firstPerGroup(const Spritesheet& sheet);

// Loads the three picker sheets and the HUD sprite.
Result<std::unique_ptr<Editor>> NewEditor(LevelDocument& document);
// The same, taking the sheets from a cache shared with the other screens.
Result<std::unique_ptr<Editor>> NewEditor(LevelDocument& document, SheetCache& sheets);

}  // namespace cloudhop
