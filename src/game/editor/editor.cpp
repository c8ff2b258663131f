/*
 * Turns SDL input into edits of a LevelDocument and into view changes. HandleEvent sends keys
 * through the binding table into run, mouse buttons to the picker, an Alt pick, a middle-button
 * drag or the ToolManager's gestures, and the wheel to zoom or scrolling. Every change that a
 * tool, command or undo reports goes through edited, which stamps the edit time into Recovery and
 * drops the DesignCheck's now stale answer. The view is cameraX_, kept at 0 or above, and a zoom
 * step index into steps recomputed from the level's extent at each use. Messages go either to
 * show, as timed on-screen notices, or to print, as output lines.
 */
#include "game/editor/editor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "game/editor/bindings.hpp"
#include "world/base/commons.hpp"
#include "world/base/user_data.hpp"
#include "world/edit/brush.hpp"
#include "world/edit/fill.hpp"
#include "world/edit/region.hpp"
#include "world/edit/select.hpp"

namespace cloudhop {
namespace {

// Truncates toward zero; used for pixel-to-level positions and wheel amounts.
std::int64_t Trunc(float v) { return TruncToInt64(v); }

// After 1, 1/2 and 1/4 comes the whole level, for a level wider than 1/4 shows.
constexpr size_t WholeLevelStep = 3;

// The file a save line names: the plain file name where the game has always
// saved, the whole path when the save went to the user's data folder.
std::string SavedName(const std::string& path, const char* plain) {
    // When the target cannot be resolved, or is not in the user folder, the plain name is printed.
    auto target = ResolveDataWriteTarget(path);
    return target && target->inUserFolder ? target->path : plain;
}

}  // namespace

// The set holds the prefixes already met; insert reports true only the first time, so each group
// keeps only its first sub-texture, in atlas order.
std::vector<std::string> firstPerGroup(const Spritesheet& sheet) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& sub : sheet.Atlas.SubTextures) {
        if (seen.insert(SpriteGroupPrefix(sub.Name)).second) names.push_back(sub.Name);
    }
    return names;
}

// Uses a cache of its own for this single call.
Result<std::unique_ptr<Editor>> NewEditor(LevelDocument& document) {
    SheetCache sheets;
    return NewEditor(document, sheets);
}

// A failure to load any sheet, or to find the HUD sprite, aborts with an error naming that step.
// The tab order matters: selected treats tab 0 as tiles, and pickAt looks for placements from tab
// 1 on. The Tiles tab lists every sub-texture; the other two list one per group.
Result<std::unique_ptr<Editor>> NewEditor(LevelDocument& document, SheetCache& sheets) {
    auto tiles = sheets.Load("assets/spritesheet-tiles-default.xml");
    if (!tiles) return Fail(Errorf("editor: load tiles: %w", tiles.error()));
    std::vector<std::string> tileNames;
    for (const auto& sub : (*tiles)->Atlas.SubTextures) tileNames.push_back(sub.Name);
    auto hud = (*tiles)->Sprite("hud_player_yellow");
    if (!hud) return Fail(Errorf("editor: hud sprite: %w", hud.error()));
    auto characters = sheets.Load("assets/spritesheet-characters-default.xml");
    if (!characters) return Fail(Errorf("editor: load characters: %w", characters.error()));
    auto enemies = sheets.Load("assets/spritesheet-enemies-default.xml");
    if (!enemies) return Fail(Errorf("editor: load enemies: %w", enemies.error()));
    std::vector<pickerTab> tabs{
        {"Tiles", *tiles, std::move(tileNames), 0},
        {"Characters", *characters, firstPerGroup(**characters), 0},
        {"Enemies", *enemies, firstPerGroup(**enemies), 0},
    };
    return std::make_unique<Editor>(document, *hud, std::move(tabs));
}

// recovery_ and check_ report through print and show, which use this object's output_, clock_ and
// notice_. The four tools are registered here and chosen later by name.
Editor::Editor(LevelDocument& document, SpritePtr hudSprite, std::vector<pickerTab> tabs)
    : document_(document),
      hudSprite_(std::move(hudSprite)),
      tabs_(std::move(tabs)),
      recovery_(document, Recovery::Report{[this](const std::string& line) { print(line); },
                                           [this](std::string text, bool failed) { show(std::move(text), failed); }}),
      check_([this](const std::string& line) { print(line); }) {
    tools_.Add(std::make_unique<Brush>());
    tools_.Add(std::make_unique<RectangleSelect>());
    tools_.Add(std::make_unique<FillTool>());
    tools_.Add(std::make_unique<PasteTool>());
}

// A clock set by SetClock replaces SDL's nanosecond ticks, which keeps notice expiry and recovery
// timing under test control.
std::uint64_t Editor::now() const { return clock_ ? clock_() : SDL_GetTicksNS(); }

void Editor::print(const std::string& line) const {
    if (output_) {
        output_(line);
        return;
    }
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

// Null when either index is outside its list, and then selected carries an empty name.
const std::string* Editor::selectedName() const {
    if (selectedTab_ < 0 || selectedTab_ >= static_cast<std::int64_t>(tabs_.size())) return nullptr;
    const auto& names = tabs_[static_cast<size_t>(selectedTab_)].names;
    if (selectedIdx_ < 0 || selectedIdx_ >= static_cast<std::int64_t>(names.size())) return nullptr;
    return &names[static_cast<size_t>(selectedIdx_)];
}

SelectedItem Editor::selected() const {
    SelectedItem item;
    if (const std::string* name = selectedName()) item.name = *name;
    // The Tiles tab places tiles; every other tab placements.
    item.tile = selectedTab_ == 0;
    item.flipped = placeFlipped_;
    return item;
}

// Divides pixels by the zoom to get world units and adds the camera only to x, since the view
// scrolls only sideways; then divides by TileSize to get cells. At zoom 0.5, x 100 with cameraX_
// 64 is world 264 before that division.
std::pair<std::int64_t, std::int64_t> Editor::cellAt(float x, float y) const {
    const float zoom = Zoom();
    return {Trunc(x / zoom + cameraX_) / TileSize, Trunc(y / zoom) / TileSize};
}

// The inverse of cellAt: the cell's world rectangle, shifted by the camera and scaled by the zoom.
SDL_FRect Editor::cellRect(Cell cell) const {
    const float zoom = Zoom();
    return SDL_FRect{(GridToWorld(cell.x) - cameraX_) * zoom, GridToWorld(cell.y) * zoom, TileSize * zoom,
                     TileSize * zoom};
}

// Gives the three fixed steps, plus a fourth only when the whole width needs less than 1/4. An
// extent from column 3 to 99 counts 100 columns, because the left end is taken as 0, while one
// from -5 to 99 counts 105. An empty level gets the three steps.
std::vector<float> Editor::zoomSteps() const {
    std::vector<float> steps{1.0f, 0.5f, 0.25f};
    if (const auto extent = document_.Extent()) {
        // The view cannot start left of 0, so the whole level counts from there.
        const std::int64_t columns = extent->right - std::min<std::int64_t>(0, extent->left) + 1;
        const float whole = static_cast<float>(LogicalWidth) / (static_cast<float>(columns) * TileSize);
        if (whole < steps.back()) steps.push_back(whole);
    }
    return steps;
}

// zoomStep_ can point past the list once the level shrinks and the fourth step disappears, so it
// is clamped to the last step.
float Editor::Zoom() const {
    const std::vector<float> steps = zoomSteps();
    return steps[std::min(zoomStep_, steps.size() - 1)];
}

// A step past the end only shows the limit notice. The current step changes nothing, and shows a
// notice only at 1:1. Otherwise the camera keeps the world x under the pointer fixed: with the
// pointer at 200, cameraX_ 1000 and zoom going from 1 to 0.5, world 1200 stays put and the camera
// becomes 1200 - 400 = 800. With the pointer off the canvas, the anchor is the left edge.
void Editor::zoomTo(size_t step) {
    const std::vector<float> steps = zoomSteps();
    const size_t from = std::min(zoomStep_, steps.size() - 1);
    if (step >= steps.size()) {
        show("Zoomed out as far as it goes: the whole level", true);
        return;
    }
    if (step == from) {
        if (step == 0) show("Zoomed in as far as it goes: 1:1", true);
        return;
    }
    // The level point under the pointer stays under it.
    const float anchor = pointerOnCanvas_ && OnCanvas(mouseX_, mouseY_) ? mouseX_ : 0.0f;
    const float world = anchor / steps[from] + cameraX_;
    zoomStep_ = step;
    // The whole level is seen from its left end.
    if (step == WholeLevelStep) {
        scrollTo(0);
        return;
    }
    scrollTo(world - anchor / steps[step]);
}

// Returns true only for events the editor consumed. While dragging with the middle button, the
// camera moves by the pointer's travel divided by the zoom, so a 100 px drag to the right at zoom
// 0.5 moves the view 200 world units left. A gesture goes on only while the left or right button
// is still held.
bool Editor::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN:
            return keyDown(event.key);
        case SDL_EVENT_MOUSE_MOTION:
            mouseX_ = event.motion.x;
            mouseY_ = event.motion.y;
            pointerOnCanvas_ = OnCanvas(mouseX_, mouseY_);
            // A release the editor did not see (it came in play or in the
            // menu) ends the drag too.
            if (dragging_ && (event.motion.state & SDL_BUTTON_MMASK) == 0) dragging_ = false;
            if (dragging_) scrollTo(dragFromCamera_ - (mouseX_ - dragFromX_) / Zoom());
            if (tools_.Gesturing()) {
                EditContext ctx = context();
                if ((event.motion.state & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)) == 0) {
                    // Its release went elsewhere.
                    tools_.EndGesture(ctx);
                } else if (pointerOnCanvas_) {
                    const auto [x, y] = cellAt(mouseX_, mouseY_);
                    edited(tools_.Drag(ctx, Cell{x, y}));
                }
                if (!ctx.notice.empty()) show(ctx.notice, true);
            }
            return false;
        case SDL_EVENT_WINDOW_MOUSE_LEAVE:
            pointerOnCanvas_ = false;
            return false;
        // Priority order: the open picker takes the click, then Alt+left picks from the level,
        // then the middle button starts a drag, and anything else goes to the active tool.
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            // The bars around the canvas show nothing to act on.
            if (!OnCanvas(event.button.x, event.button.y)) return false;
            mouseX_ = event.button.x;
            mouseY_ = event.button.y;
            pointerOnCanvas_ = true;
            if (pickerOpen_) {
                pickerClick(event.button.button, event.button.x, event.button.y);
            } else if (event.button.button == SDL_BUTTON_LEFT && (SDL_GetModState() & SDL_KMOD_ALT) != 0) {
                pickAt(event.button.x, event.button.y);
            } else if (event.button.button == SDL_BUTTON_MIDDLE) {
                dragging_ = true;
                dragFromX_ = mouseX_;
                dragFromCamera_ = cameraX_;
            } else {
                worldPress(event.button.button, event.button.x, event.button.y);
            }
            return true;
        // A left or right release that ends a gesture still returns false; only the release of a
        // middle-button drag counts as used.
        case SDL_EVENT_MOUSE_BUTTON_UP:
            if (event.button.button != SDL_BUTTON_MIDDLE) {
                if (tools_.Gesturing()) worldRelease(event.button.x, event.button.y);
                return false;
            }
            if (!dragging_) return false;
            dragging_ = false;
            return true;
        // Uses the precise y amount and falls back to integer_y when that is 0; each wheel event
        // moves one zoom step at most.
        case SDL_EVENT_MOUSE_WHEEL:
            if (!pickerOpen_ && (SDL_GetModState() & SDL_KMOD_CTRL) != 0) {
                // Ctrl + wheel zooms: away from the user in, towards out.
                const float amount = event.wheel.y != 0 ? event.wheel.y : static_cast<float>(event.wheel.integer_y);
                if (amount > 0) run(EditorCommand::ZoomIn);
                if (amount < 0) run(EditorCommand::ZoomOut);
                return true;
            }
            if (pickerOpen_) {
                pickerScroll(event.wheel);
            } else {
                viewScroll(event.wheel);
            }
            return true;
        default:
            return false;
    }
}

// Keys missing from the table, and the commands run leaves to the screens, return false.
bool Editor::keyDown(const SDL_KeyboardEvent& key) {
    const auto command = EditorCommandFor(key);
    return command && run(*command);
}

bool Editor::run(EditorCommand command) {
    constexpr float OneCell = TileSize;
    constexpr float Screen = LogicalWidth;
    switch (command) {
        case EditorCommand::Picker:
            pickerOpen_ = !pickerOpen_;
            return true;
        case EditorCommand::Save:
            // The check starts whether or not the save succeeded.
            save();
            // Saved or not, the designer hears whether the level can be won.
            startCheck();
            return true;
        case EditorCommand::Check:
            startCheck();
            return true;
        case EditorCommand::NextProblem:
            nextProblem();
            return true;
        case EditorCommand::Undo:
            undo(false);
            return true;
        case EditorCommand::Redo:
            undo(true);
            return true;
        case EditorCommand::ScrollLeft:
            scrollTo(cameraX_ - OneCell);
            return true;
        case EditorCommand::ScrollRight:
            scrollTo(cameraX_ + OneCell);
            return true;
        case EditorCommand::PageLeft:
            // A page is one view width in world units, LogicalWidth / Zoom(), so at 1/4 it covers
            // four screens of level.
            scrollTo(cameraX_ - Screen / Zoom());
            return true;
        case EditorCommand::PageRight:
            scrollTo(cameraX_ + Screen / Zoom());
            return true;
        case EditorCommand::ScrollHome:
            scrollTo(0);
            return true;
        case EditorCommand::ScrollEnd:
            // Puts the level's right end at the view's right edge. A level narrower than the view
            // makes this negative, and scrollTo clamps it to 0.
            scrollTo(levelEnd() - Screen / Zoom());
            return true;
        case EditorCommand::Brush:
            choose(Brush::ToolName);
            return true;
        case EditorCommand::RectangleSelect:
            choose(RectangleSelect::ToolName);
            return true;
        case EditorCommand::Fill:
            choose(FillTool::ToolName);
            return true;
        case EditorCommand::SelectAll:
            // Becomes nullopt on an empty level, which also clears any earlier selection.
            selection_ = document_.Extent();
            if (!selection_) show("The level is empty: nothing to select", true);
            return true;
        case EditorCommand::Copy:
        case EditorCommand::Cut:
        case EditorCommand::Delete:
            if (!selection_) {
                show("Nothing selected: drag a rectangle with R first", true);
                return true;
            }
            // Copy only copies, Cut copies and then clears, and Delete only clears. The clearing
            // goes through command, so it is a single history step.
            if (command != EditorCommand::Delete) clipboard_ = CopyRegion(document_, *selection_);
            if (command != EditorCommand::Copy) {
                this->command([&](EditContext& ctx) { ClearRegion(ctx.document, *ctx.selection); });
            }
            return true;
        case EditorCommand::Paste:
            // A second Ctrl+V places the clip at the pointer and goes back to the earlier tool.
            // With the pointer off the canvas nothing happens, and the paste tool stays.
            if (ToolName() == PasteTool::ToolName) {
                // Ctrl+V again puts it where the pointer is.
                if (const auto cell = PointerCell()) {
                    EditContext ctx = context();
                    edited(tools_.Press(ctx, Cell{cell->first, cell->second}, ToolButton::Primary));
                    tools_.EndGesture(ctx);
                    endPaste();
                }
                return true;
            }
            if (!clipboard_ || clipboard_->Empty()) {
                show("Nothing to paste: copy a selection first (R, then Ctrl+C)", true);
                return true;
            }
            // Remembered so that endPaste can go back to this tool.
            beforePaste_ = ToolName();
            choose(PasteTool::ToolName);
            return true;
        case EditorCommand::InsertColumn:
            columns(true);
            return true;
        case EditorCommand::RemoveColumn:
            columns(false);
            return true;
        case EditorCommand::ZoomOut:
            // Goes one past the clamped step; past the last step, zoomTo only shows the limit
            // notice.
            zoomTo(std::min(zoomStep_, zoomSteps().size() - 1) + 1);
            return true;
        case EditorCommand::ZoomIn: {
            const size_t at = std::min(zoomStep_, zoomSteps().size() - 1);
            // At step 0 this asks for 0 again, which makes zoomTo show the 1:1 notice.
            zoomTo(at == 0 ? 0 : at - 1);
            return true;
        }
        case EditorCommand::ZoomReset:
            // Silent when already at 1:1, unlike ZoomIn.
            if (zoomStep_ != 0) zoomTo(0);
            return true;
        default:
            // The screens' own: 1, Escape and T.
            return false;
    }
}

// Ends any gesture under way before stepping the history; edited runs only if the undo or redo
// changed something.
void Editor::undo(bool redo) {
    EditContext ctx = context();
    tools_.EndGesture(ctx);
    EditHistory& history = document_.History();
    edited(redo ? history.Redo() : history.Undo());
}

// Each Escape closes one thing, in this order: picker, paste, the tool's own cancel, selection,
// then the check's drawing. Returning false hands Escape to the screens.
bool Editor::Leave() {
    if (pickerOpen_) {
        pickerOpen_ = false;
        return true;
    }
    if (ToolName() == PasteTool::ToolName) {
        endPaste();
        return true;
    }
    EditContext ctx = context();
    if (tools_.Active().Cancel(ctx)) return true;
    if (selection_) {
        selection_.reset();
        return true;
    }
    // The check's drawing and panel, once everything else is out of the way.
    if (check_.Answer()) {
        check_.Drop();
        return true;
    }
    return false;
}

void Editor::choose(std::string_view tool) {
    EditContext ctx = context();
    tools_.Choose(ctx, tool);
}

// With no tool recorded before the paste, it falls back to Brush.
void Editor::endPaste() { choose(beforePaste_.empty() ? Brush::ToolName : beforePaste_); }

// ctx outlives the Command call, so a notice the edits set inside it is shown afterwards.
template <typename Edits>
void Editor::command(Edits edits) {
    EditContext ctx = context();
    edited(tools_.Command(ctx, [&] { edits(ctx); }));
    if (!ctx.notice.empty()) show(ctx.notice, true);
}

// Works on the column under the pointer and does nothing when the pointer is off the canvas; a
// refusal text from the edit is shown as a failure.
void Editor::columns(bool insert) {
    const auto cell = PointerCell();
    if (!cell) return;
    std::optional<std::string> refused;
    command([&](EditContext& ctx) {
        refused = insert ? InsertColumn(ctx.document, cell->first) : RemoveColumn(ctx.document, cell->first);
    });
    if (refused) show(*refused, true);
}

// A tile is looked for only in tab 0, because of the break after the first pass; a placement is
// looked for in every tab from 1 on. Both the browsed tab and the selected tab move to the one
// where it was found.
void Editor::pickAt(float x, float y) {
    const auto [gridX, gridY] = cellAt(x, y);
    const auto item = document_.ItemAt(gridX, gridY);
    if (!item) {
        show("Nothing in this cell to pick", true);
        return;
    }
    // The tab that lists it: the tiles, or the first other tab that does.
    for (size_t tab = item->tile ? 0 : 1; tab < tabs_.size(); ++tab) {
        const auto& names = tabs_[tab].names;
        const auto found = std::find(names.begin(), names.end(), item->name);
        if (found != names.end()) {
            selectedTab_ = activeTab_ = static_cast<std::int64_t>(tab);
            selectedIdx_ = found - names.begin();
            placeFlipped_ = item->flipped;
            print(Sprintf("editor: selected %q (tab=%d flipped=%v)\n", item->name, selectedTab_, placeFlipped_));
            return;
        }
        if (item->tile) break;
    }
    show(Sprintf("%s is not in the picker", item->name), true);
}

// Only the left side is bounded; the view may scroll past the level's end.
void Editor::scrollTo(float cameraX) { cameraX_ = std::max(0.0f, cameraX); }

// The right edge of the rightmost column that holds a tile or a placement.
float Editor::levelEnd() const {
    const auto extent = document_.Extent();
    return extent ? GridEndToWorld(extent->right) : 0.0f;
}

// pointerOnCanvas_ is set by motion and window-leave events; OnCanvas is checked again here as
// well.
std::optional<std::pair<std::int64_t, std::int64_t>> Editor::PointerCell() const {
    if (!pointerOnCanvas_ || !OnCanvas(mouseX_, mouseY_)) return std::nullopt;
    return cellAt(mouseX_, mouseY_);
}

// Only the left and right buttons reach a tool, as Primary and Secondary. A paste ends after its
// one click, placed or not.
void Editor::worldPress(Uint8 button, float x, float y) {
    if (button != SDL_BUTTON_LEFT && button != SDL_BUTTON_RIGHT) return;
    const auto [gridX, gridY] = cellAt(x, y);
    EditContext ctx = context();
    edited(tools_.Press(ctx, Cell{gridX, gridY}, button == SDL_BUTTON_LEFT ? ToolButton::Primary : ToolButton::Secondary));
    if (!ctx.notice.empty()) show(ctx.notice, true);
    if (ToolName() == PasteTool::ToolName) {
        // A paste is one click: placed or given up, the tool before comes back.
        tools_.EndGesture(ctx);
        endPaste();
    }
}

void Editor::worldRelease(float x, float y) {
    EditContext ctx = context();
    const auto [gridX, gridY] = cellAt(x, y);
    edited(tools_.Release(ctx, Cell{gridX, gridY}));
    if (!ctx.notice.empty()) show(ctx.notice, true);
}

// Unchanged edits leave both recovery and the check untouched.
void Editor::edited(bool changed) {
    if (!changed) return;
    recovery_.Edited(now());
    // The last check answered for a level that is no more.
    check_.Drop();
}

// The old answer is dropped even when there is no world maker, so K then only clears the drawing.
void Editor::startCheck() {
    check_.Drop();
    if (!makeWorld_) return;
    check_.Start(makeWorld_());
}

// Centres the problem: the camera goes to its x minus half a view width in world units, clamped at
// 0.
void Editor::nextProblem() {
    if (!check_.Answer()) {
        show(check_.Running() ? "The check is still running" : "No check to show: K checks the level", false);
        return;
    }
    const CheckProblem* problem = check_.NextProblem();
    if (problem == nullptr) {
        show("The check found no problems", false);
        return;
    }
    // The problem in the middle of the view.
    scrollTo(problem->x - LogicalWidth / 2.0f / Zoom());
}

// Right-click on the selected item flips it. Right-click on another item selects it already
// flipped and keeps the picker open. Left-click keeps the flip only when it picks the same item,
// then prints the choice and closes the picker. A hit index outside the list also closes the
// picker.
void Editor::pickerClick(Uint8 button, float x, float y) {
    const PickerGeometry picker = popupBounds();
    const pickerTab& tab = tabs_[static_cast<size_t>(activeTab_)];
    const PickerGeometry::Hit hit = picker.HitTest(x, y, tabs_.size(), tab.scroll);
    using Kind = PickerGeometry::Hit::Kind;
    switch (hit.kind) {
        case Kind::Tab:
            activeTab_ = hit.index;
            return;
        case Kind::TabStrip:
        case Kind::Margin:
            // Nothing there to choose; the picker stays open.
            return;
        case Kind::Outside:
            pickerOpen_ = false;
            return;
        case Kind::Item:
            break;
    }
    const std::int64_t index = hit.index;
    if (index < 0 || index >= static_cast<std::int64_t>(tab.names.size())) {
        pickerOpen_ = false;
        return;
    }
    const bool sameItem = index == selectedIdx_ && activeTab_ == selectedTab_;
    if (button == SDL_BUTTON_RIGHT) {
        if (sameItem) {
            placeFlipped_ = !placeFlipped_;
        } else {
            selectedIdx_ = index;
            selectedTab_ = activeTab_;
            placeFlipped_ = true;
        }
        return;
    }
    if (!sameItem) placeFlipped_ = false;
    selectedIdx_ = index;
    selectedTab_ = activeTab_;
    print(Sprintf("editor: selected %q (tab=%d flipped=%v)\n", tab.names[static_cast<size_t>(index)],
                  selectedTab_, placeFlipped_));
    pickerOpen_ = false;
}

// A positive wheel y lowers the scroll. The ticks are clamped to ±(largest+1) before they are
// subtracted, so no overflow can occur. For example, with largest 5 and scroll 2, a wheel y of 3
// gives -1, which is clamped to 0.
void Editor::pickerScroll(const SDL_MouseWheelEvent& wheel) {
    pickerTab& tab = tabs_[static_cast<size_t>(activeTab_)];
    const std::int64_t largest = popupBounds().LargestScroll(tab.names.size());
    // No wheel moves further than the whole list, so absurd amounts cannot overflow.
    const std::int64_t ticks = std::clamp<std::int64_t>(Trunc(wheel.y), -largest - 1, largest + 1);
    tab.scroll = std::clamp<std::int64_t>(tab.scroll - ticks, 0, largest);
}

// A sideways wheel is used first; only when it reads 0 does Shift turn the vertical wheel,
// negated, into sideways motion. Each step is 64 world units, so Shift with wheel y 1 moves the
// camera 64 left.
void Editor::viewScroll(const SDL_MouseWheelEvent& wheel) {
    float amount = wheel.x;
    if (amount == 0) amount = static_cast<float>(wheel.integer_x);
    // With Shift an ordinary wheel scrolls sideways: away from the user
    // goes left, towards the user right.
    if (amount == 0 && (SDL_GetModState() & SDL_KMOD_SHIFT) != 0) {
        amount = -wheel.y;
        if (amount == 0) amount = -static_cast<float>(wheel.integer_y);
    }
    scrollTo(cameraX_ + 64 * amount);
}

// Every file's outcome is printed; the first error is shown, and recovery_ learns of the save only
// when no file failed.
void Editor::save() {
    // The level file keeps the view the editor showed when it was saved.
    document_.Tiles().CameraX = cameraX_;
    std::optional<Error> failure;
    for (const LevelDocument::Saved& saved : document_.Save()) {
        const bool tiles = saved.kind == LevelDocument::Saved::Kind::Tiles;
        if (!saved.result) {
            print(Sprintf(tiles ? "editor: tilemap save failed: %v\n" : "editor: entitymap save failed: %v\n",
                          saved.result.error()));
            if (!failure) failure = saved.result.error();
        } else if (tiles) {
            print(Sprintf("editor: tilemap saved to %s\n", SavedName(document_.Tiles().Path(), "level.json")));
        } else {
            print(Sprintf("editor: entities saved to %s\n", SavedName(document_.Entities().path, "entities.json")));
        }
    }
    if (failure) {
        show(Sprintf("Save failed: %v", *failure), true);
        return;
    }
    show(document_.HasEntityFile() ? "Saved level.json and entities.json" : "Saved level.json", false);
    recovery_.Saved();
}

// Ends any gesture and clears the notice, selection, view and check; the clipboard is kept, so it
// can be pasted into the new level.
void Editor::LevelChanged() {
    EditContext ctx = context();
    tools_.EndGesture(ctx);
    notice_.reset();
    // The selection was of the level left; the clipboard goes along.
    selection_.reset();
    cameraX_ = 0;
    // The last check was of the level left.
    check_.Drop();
    recovery_.LevelChanged();
}

void Editor::Enter() { recovery_.Enter(); }

// Once a frame: first takes up a finished check, then lets recovery write when due.
void Editor::Poll() {
    check_.Poll();
    recovery_.Poll(now());
}

// Replaces any notice still on screen and restarts the NoticeNs countdown.
void Editor::show(std::string text, bool failed) { notice_ = Shown{std::move(text), failed, now() + NoticeNs}; }

// Nothing is returned once now() reaches the deadline, even though notice_ is still held.
std::optional<std::pair<std::string, bool>> Editor::Notice() const {
    if (!notice_ || now() >= notice_->until) return std::nullopt;
    return std::pair{notice_->text, notice_->failed};
}

}  // namespace cloudhop
