#include "game/editor/editor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "game/editor/bindings.hpp"
#include "world/base/commons.hpp"
#include "world/base/user_data.hpp"
#include "world/edit/brush.hpp"

namespace cloudhop {
namespace {

std::int64_t Trunc(float v) { return TruncToInt64(v); }

// The file a save line names: the plain file name where the game has always
// saved, the whole path when the save went to the user's data folder.
std::string SavedName(const std::string& path, const char* plain) {
    auto target = resolveDataWriteTarget(path);
    return target && target->inUserFolder ? target->path : plain;
}

}  // namespace

std::vector<std::string> firstPerGroup(const Spritesheet& sheet) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& sub : sheet.Atlas.SubTextures) {
        if (seen.insert(SpriteGroupPrefix(sub.Name)).second) names.push_back(sub.Name);
    }
    return names;
}

Result<std::unique_ptr<Editor>> NewEditor(LevelDocument& document) {
    SheetCache sheets;
    return NewEditor(document, sheets);
}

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
    std::vector<PickerTab> tabs{
        {"Tiles", *tiles, std::move(tileNames), 0},
        {"Characters", *characters, firstPerGroup(**characters), 0},
        {"Enemies", *enemies, firstPerGroup(**enemies), 0},
    };
    return std::make_unique<Editor>(document, *hud, std::move(tabs));
}

Editor::Editor(LevelDocument& document, SpritePtr hudSprite, std::vector<PickerTab> tabs)
    : document_(document),
      hudSprite_(std::move(hudSprite)),
      tabs_(std::move(tabs)),
      recovery_(document, Recovery::Report{[this](const std::string& line) { print(line); },
                                           [this](std::string text, bool failed) { show(std::move(text), failed); }}),
      check_([this](const std::string& line) { print(line); }) {
    tools_.Add(std::make_unique<Brush>());
}

std::uint64_t Editor::now() const { return clock_ ? clock_() : SDL_GetTicksNS(); }

void Editor::print(const std::string& line) const {
    if (output_) {
        output_(line);
        return;
    }
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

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

std::pair<std::int64_t, std::int64_t> Editor::cellAt(float x, float y) const {
    return {Trunc(x + cameraX_) / TileSize, Trunc(y) / TileSize};
}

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
            if (dragging_) scrollTo(dragFromCamera_ - (mouseX_ - dragFromX_));
            return false;
        case SDL_EVENT_WINDOW_MOUSE_LEAVE:
            pointerOnCanvas_ = false;
            return false;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            // The bars around the canvas show nothing to act on.
            if (!OnCanvas(event.button.x, event.button.y)) return false;
            mouseX_ = event.button.x;
            mouseY_ = event.button.y;
            pointerOnCanvas_ = true;
            if (pickerOpen_) {
                pickerClick(event.button.button, event.button.x, event.button.y);
            } else if (event.button.button == SDL_BUTTON_MIDDLE) {
                dragging_ = true;
                dragFromX_ = mouseX_;
                dragFromCamera_ = cameraX_;
            } else {
                worldPress(event.button.button, event.button.x, event.button.y);
            }
            return true;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            if (event.button.button != SDL_BUTTON_MIDDLE) {
                if (tools_.Gesturing()) {
                    EditContext ctx = context();
                    const auto [x, y] = cellAt(event.button.x, event.button.y);
                    edited(tools_.Release(ctx, Cell{x, y}));
                }
                return false;
            }
            if (!dragging_) return false;
            dragging_ = false;
            return true;
        case SDL_EVENT_MOUSE_WHEEL:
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

bool Editor::keyDown(const SDL_KeyboardEvent& key) {
    const auto command = EditorCommandFor(key);
    return command && run(*command);
}

bool Editor::run(EditorCommand command) {
    constexpr float Cell = TileSize;
    constexpr float Screen = LogicalWidth;
    switch (command) {
        case EditorCommand::Picker:
            pickerOpen_ = !pickerOpen_;
            return true;
        case EditorCommand::Save:
            save();
            // Saved or not, the designer hears whether the level can be won.
            startCheck();
            return true;
        case EditorCommand::Check:
            startCheck();
            return true;
        case EditorCommand::Undo:
            undo(false);
            return true;
        case EditorCommand::Redo:
            undo(true);
            return true;
        case EditorCommand::ScrollLeft:
            scrollTo(cameraX_ - Cell);
            return true;
        case EditorCommand::ScrollRight:
            scrollTo(cameraX_ + Cell);
            return true;
        case EditorCommand::PageLeft:
            scrollTo(cameraX_ - Screen);
            return true;
        case EditorCommand::PageRight:
            scrollTo(cameraX_ + Screen);
            return true;
        case EditorCommand::ScrollHome:
            scrollTo(0);
            return true;
        case EditorCommand::ScrollEnd:
            scrollTo(levelEnd() - Screen);
            return true;
        default:
            // The screens' own: 1, Escape and T.
            return false;
    }
}

void Editor::undo(bool redo) {
    EditContext ctx = context();
    tools_.EndGesture(ctx);
    EditHistory& history = document_.History();
    edited(redo ? history.Redo() : history.Undo());
}

bool Editor::Leave() {
    if (pickerOpen_) {
        pickerOpen_ = false;
        return true;
    }
    return false;
}

void Editor::scrollTo(float cameraX) { cameraX_ = std::max(0.0f, cameraX); }

// The right edge of the rightmost column that holds a tile or a placement.
float Editor::levelEnd() const {
    const auto extent = document_.Extent();
    return extent ? GridEndToWorld(extent->right) : 0.0f;
}

std::optional<std::pair<std::int64_t, std::int64_t>> Editor::PointerCell() const {
    if (!pointerOnCanvas_ || !OnCanvas(mouseX_, mouseY_)) return std::nullopt;
    return cellAt(mouseX_, mouseY_);
}

void Editor::worldPress(Uint8 button, float x, float y) {
    if (button != SDL_BUTTON_LEFT && button != SDL_BUTTON_RIGHT) return;
    const auto [gridX, gridY] = cellAt(x, y);
    EditContext ctx = context();
    edited(tools_.Press(ctx, Cell{gridX, gridY}, button == SDL_BUTTON_LEFT ? ToolButton::Primary : ToolButton::Secondary));
}

void Editor::edited(bool changed) {
    if (!changed) return;
    recovery_.Edited(now());
    // The last check answered for a level that is no more.
    check_.Drop();
}

void Editor::startCheck() {
    check_.Drop();
    if (!makeWorld_) return;
    check_.Start(makeWorld_());
}

void Editor::pickerClick(Uint8 button, float x, float y) {
    const PickerGeometry picker = popupBounds();
    const PickerTab& tab = tabs_[static_cast<size_t>(activeTab_)];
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

void Editor::pickerScroll(const SDL_MouseWheelEvent& wheel) {
    PickerTab& tab = tabs_[static_cast<size_t>(activeTab_)];
    const std::int64_t largest = popupBounds().LargestScroll(tab.names.size());
    // No wheel moves further than the whole list, so absurd amounts cannot overflow.
    const std::int64_t ticks = std::clamp<std::int64_t>(Trunc(wheel.y), -largest - 1, largest + 1);
    tab.scroll = std::clamp<std::int64_t>(tab.scroll - ticks, 0, largest);
}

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

void Editor::LevelChanged() {
    EditContext ctx = context();
    tools_.EndGesture(ctx);
    notice_.reset();
    cameraX_ = 0;
    recovery_.LevelChanged();
}

void Editor::Enter() { recovery_.Enter(); }

void Editor::Poll() {
    check_.Poll();
    recovery_.Poll(now());
}

void Editor::show(std::string text, bool failed) { notice_ = Shown{std::move(text), failed, now() + NoticeNs}; }

std::optional<std::pair<std::string, bool>> Editor::Notice() const {
    if (!notice_ || now() >= notice_->until) return std::nullopt;
    return std::pair{notice_->text, notice_->failed};
}

}  // namespace cloudhop
