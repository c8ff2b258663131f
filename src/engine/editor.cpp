/*
 * Runs the in-game level editor: HandleEvent sends keys, clicks and wheel turns either to the
 * picker popup or to the level view, and Render draws the matching layer each frame. The picker
 * state (the shown tab, each tab's scroll, the selected tab and index, and the flip flag) decides
 * what a left click in the level places, with tab 0 meaning tiles and any other tab meaning
 * entities. Every place or remove goes through edited(), which cancels a running check and clears
 * its answer and route. startCheck starts a new background solve from the world maker, and Update,
 * called once per frame, moves the finished answer into the HUD line and the route marks. The
 * picker's hit test and its drawing repeat the same geometry, partly as literals, so the two must
 * change together.
 */
#include "engine/editor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "engine/commons.hpp"
#include "engine/entity.hpp"
#include "engine/tile.hpp"
#include "engine/window.hpp"

namespace cloudhop {
namespace {

// Picker grid geometry: 8 cells per row, each 64-pixel sprite on a 70-pixel pitch with a 19-pixel
// margin inside the popup; the tab strip is 24 pixels tall and the scrollbar 16 wide.
constexpr std::int64_t Columns = 8;
constexpr float CellPitch = 70;
constexpr float CellMargin = 19;
constexpr float TabStripHeight = 24;
constexpr float ScrollbarWidth = 16;

std::int64_t Trunc(float v) { return TruncToInt64(v); }

// Rows of cells that fit in a popup of this height, never fewer than one. For the 546-pixel popup:
// (546 - 126) / 70 + 1 = 7, the same number of rows renderPicker draws before its bottom-margin
// test stops it.
std::int64_t VisibleRows(float height) {
    return std::max<std::int64_t>(1, (static_cast<std::int64_t>(height) - 126) / 70 + 1);
}

// Rows needed for this many names at 8 per row, rounded up: 20 names give 3 rows.
std::int64_t RowCount(size_t names) { return (static_cast<std::int64_t>(names) + 7) / 8; }

void Fill(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha, SDL_FRect rect) {
    SDL_SetRenderDrawColor(r, red, green, blue, alpha);
    SDL_RenderFillRect(r, &rect);
}

void Outline(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha, SDL_FRect rect) {
    SDL_SetRenderDrawColor(r, red, green, blue, alpha);
    SDL_RenderRect(r, &rect);
}

}  // namespace

// Keeps names in atlas order, taking only the first sub-texture of each prefix group; insert
// reports false for a prefix already seen, so later members of that group are dropped.
std::vector<std::string> firstPerGroup(const Spritesheet& sheet) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& sub : sheet.Atlas.SubTextures) {
        if (seen.insert(SpriteGroupPrefix(sub.Name)).second) names.push_back(sub.Name);
    }
    return names;
}

// Delegates with a cache that exists only for this call.
Result<Editor> NewEditor(TileMap& tilemap, EntityMap* entityMap) {
    SheetCache sheets;
    return NewEditor(tilemap, entityMap, sheets);
}

// Tab 0 must be the tiles tab, because worldClick treats selectedTab_ == 0 as placing tiles and
// every other tab as placing entities. The tiles tab lists every sub-texture, while the other two
// list one per group. The first failing load or sprite lookup ends construction with an error
// naming that step.
Result<Editor> NewEditor(TileMap& tilemap, EntityMap* entityMap, SheetCache& sheets) {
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
    return Editor(tilemap, entityMap, *hud, std::move(tabs));
}

// Holds a reference to the tile map, so the map must outlive the editor. entityMap may be null;
// entity placing and removal are then skipped.
Editor::Editor(TileMap& tilemap, EntityMap* entityMap, SpritePtr hudSprite,
               std::vector<pickerTab> tabs)
    : tilemap_(tilemap), entityMap_(entityMap), hudSprite_(std::move(hudSprite)),
      tabs_(std::move(tabs)) {}

// Sends the line to the hook when one is set, otherwise writes and flushes stdout. The line is
// written exactly as given, so any newline must come from the caller.
void Editor::print(const std::string& line) const {
    if (output_) {
        output_(line);
        return;
    }
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

// Returns null when the selected tab or index is out of range, for instance when a tab has no
// names; callers then neither place nor preview anything.
const std::string* Editor::selectedName() const {
    if (selectedTab_ < 0 || selectedTab_ >= static_cast<std::int64_t>(tabs_.size())) return nullptr;
    const auto& names = tabs_[static_cast<size_t>(selectedTab_)].names;
    if (selectedIdx_ < 0 || selectedIdx_ >= static_cast<std::int64_t>(names.size())) return nullptr;
    return &names[static_cast<size_t>(selectedIdx_)];
}

// Keys work whether or not the picker is open, and Return saves before it checks. Mouse motion
// only records the cursor and reports the event as unused, so other handlers still receive it.
// Clicks and wheel turns go to the picker while it is open and to the level otherwise, and are
// always reported as used.
bool Editor::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN: {
            const SDL_Scancode key = event.key.scancode;
            if (key == SDL_SCANCODE_I) {
                pickerOpen_ = !pickerOpen_;
                return true;
            }
            if (key == SDL_SCANCODE_RETURN) {
                save();
                startCheck();
                return true;
            }
            if (key == SDL_SCANCODE_K) {
                startCheck();
                return true;
            }
            return false;
        }
        case SDL_EVENT_MOUSE_MOTION:
            mouseX_ = event.motion.x;
            mouseY_ = event.motion.y;
            return false;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            mouseX_ = event.button.x;
            mouseY_ = event.button.y;
            if (pickerOpen_) {
                pickerClick(event.button.button, event.button.x, event.button.y);
            } else {
                worldClick(event.button.button, event.button.x, event.button.y);
            }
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

// Converts the screen point to a grid cell in world space: x = 100 with cameraX_ = 200 gives 300 /
// 64 = cell 4, and y = 130 gives row 2. A right click removes any entity at that cell, but removes
// a tile only while the tiles tab is selected. A left click with nothing selected changes nothing
// and keeps the last check; every other click counts as an edit.
void Editor::worldClick(Uint8 button, float x, float y) {
    const std::int64_t gridX = Trunc(x + cameraX_) / TileSize;
    const std::int64_t gridY = Trunc(y) / TileSize;
    if (button == SDL_BUTTON_LEFT) {
        const std::string* name = selectedName();
        if (name == nullptr) return;
        if (selectedTab_ == 0) {
            tilemap_.Place(*name, gridX, gridY, placeFlipped_);
        } else if (entityMap_ != nullptr) {
            entityMap_->Place(*name, gridX, gridY, placeFlipped_);
        }
        edited();
    } else if (button == SDL_BUTTON_RIGHT) {
        if (entityMap_ != nullptr) entityMap_->Remove(gridX, gridY);
        if (selectedTab_ == 0) tilemap_.Remove(gridX, gridY);
        edited();
    }
}

// edited() runs first, so a running check is cancelled and its answer and route are cleared even
// when no world maker is set. If the world cannot be built, the error goes to the HUD line and the
// output instead of a solve being started.
void Editor::startCheck() {
    edited();
    if (!makeWorld_) return;
    auto world = makeWorld_();
    if (!world) {
        checkLine_ = Sprintf("solve: %v", world.error());
        print(checkLine_ + "\n");
        return;
    }
    SolveOptions options;
    options.secondsLimit = CheckSeconds;
    check_.Start(std::move(*world), options);
    checkLine_ = "checking...";
}

void Editor::edited() {
    check_.Cancel();
    checkLine_.clear();
    route_.clear();
}

// Take yields a result only once a check has ended. Its headline replaces "checking...", and its
// trail becomes the route that renderRoute marks.
void Editor::Update() {
    auto result = check_.Take();
    if (!result) return;
    checkLine_ = SolveHeadline(*result);
    route_ = std::move(result->trail);
    print(DescribeSolve(*result));
}

// The popup is 608x546 at (336, 87), so the tab strip spans y 87 to 111 and each of the three tabs
// is about 197 pixels wide. A strip click only switches the shown tab and keeps the picker open,
// even when it hits no tab. A click outside the cell area, including on the scrollbar, closes the
// picker. Example: a click at (500, 300) gives column (500-336-19)/70 = 2 and row
// (300-87-24-19)/70 = 2, so index = 2 + 8*(2 + scroll).
void Editor::pickerClick(Uint8 button, float x, float y) {
    const Bounds b = popupBounds();
    const float tabWidth = (b.width - ScrollbarWidth) / static_cast<float>(tabs_.size());
    if (y >= b.top && y < b.top + TabStripHeight) {
        for (size_t i = 0; i < tabs_.size(); ++i) {
            const float tabLeft = b.left + static_cast<float>(i) * tabWidth;
            if (x >= tabLeft && x < tabLeft + tabWidth) {
                activeTab_ = static_cast<std::int64_t>(i);
                break;
            }
        }
        return;
    }
    const bool inContent = x >= b.left && x < b.left + b.width - ScrollbarWidth &&
                           y >= b.top + TabStripHeight && y < b.top + b.height;
    if (!inContent) {
        pickerOpen_ = false;
        return;
    }
    // Clicks in the 19-pixel left and top margins land in column or row 0.
    const std::int64_t column = std::max<std::int64_t>(0, Trunc(x - b.left - CellMargin) / 70);
    const std::int64_t row =
        std::max<std::int64_t>(0, Trunc(y - b.top - TabStripHeight - CellMargin) / 70);
    // The margins right of the last column and below the last visible row
    // hold no cell: a click there chooses nothing and keeps the picker open.
    if (column >= Columns || row >= VisibleRows(b.height)) return;
    const pickerTab& tab = tabs_[static_cast<size_t>(activeTab_)];
    const std::int64_t index = column + Columns * (row + tab.scroll);
    // An index past the end of the list, such as an empty cell in the last row, closes the picker
    // and leaves the selection unchanged.
    if (index < 0 || index >= static_cast<std::int64_t>(tab.names.size())) {
        pickerOpen_ = false;
        return;
    }
    const bool sameItem = index == selectedIdx_ && activeTab_ == selectedTab_;
    // A right click selects without closing the picker. On the item already selected it toggles
    // the flip; on any other item it selects that item already flipped.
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
    // A left click keeps the flip only when it lands on the item already selected. It then prints
    // the choice and closes the picker.
    if (!sameItem) placeFlipped_ = false;
    selectedIdx_ = index;
    selectedTab_ = activeTab_;
    print(Sprintf("editor: selected %q (tab=%d flipped=%v)\n", tab.names[static_cast<size_t>(index)],
                  selectedTab_, placeFlipped_));
    pickerOpen_ = false;
}

// Keeps scroll between 0 and the last row that can be shown at the top: 100 names make 13 rows
// with 7 visible, so the range is 0 to 6. A positive wheel y lowers the scroll, moving the list
// toward its start.
void Editor::pickerScroll(const SDL_MouseWheelEvent& wheel) {
    pickerTab& tab = tabs_[static_cast<size_t>(activeTab_)];
    const std::int64_t largest =
        std::max<std::int64_t>(0, RowCount(tab.names.size()) - VisibleRows(popupBounds().height));
    // No wheel moves further than the whole list, so absurd amounts cannot overflow.
    const std::int64_t ticks = std::clamp<std::int64_t>(Trunc(wheel.y), -largest - 1, largest + 1);
    tab.scroll = std::clamp<std::int64_t>(tab.scroll - ticks, 0, largest);
}

// Pans one 64-pixel tile per wheel unit, falling back to the integer amount when the float amount
// is 0. The view cannot move left of world x 0 and has no right limit.
void Editor::viewScroll(const SDL_MouseWheelEvent& wheel) {
    float amount = wheel.x;
    if (amount == 0) amount = static_cast<float>(wheel.integer_x);
    cameraX_ += 64 * amount;
    if (cameraX_ < 0) cameraX_ = 0;
}

// Saves the tile map, then the entity map when there is one; a failure in either is printed and
// does not stop the other save.
void Editor::save() {
    // The level file keeps the view the editor showed when it was saved.
    tilemap_.CameraX = cameraX_;
    if (auto saved = tilemap_.Save(); !saved) {
        print(Sprintf("editor: tilemap save failed: %v\n", saved.error()));
    } else {
        print("editor: tilemap saved to level.json\n");
    }
    if (entityMap_ == nullptr) return;
    if (auto saved = entityMap_->Save(); !saved) {
        print(Sprintf("editor: entitymap save failed: %v\n", saved.error()));
    } else {
        print("editor: entities saved to entities.json\n");
    }
}

// Vertical grid lines follow world tile edges: with cameraX_ = 100 the offset is -36, so lines
// fall at -36, 28, 92 and so on, running to one tile past the right edge. While the picker is
// open, it is drawn in place of the cursor, route, preview and HUD.
Result<> Editor::Render(SDLRenderer& renderer) {
    SDL_Renderer* r = renderer.Renderer();
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 25);
    const std::int64_t offset = -(Trunc(cameraX_) % TileSize);
    for (std::int64_t x = offset; x < LogicalWidth + TileSize; x += TileSize) {
        const SDL_FRect line{static_cast<float>(x), 0, 1, LogicalHeight};
        SDL_RenderFillRect(r, &line);
    }
    for (int y = 0; y < LogicalHeight; y += TileSize) {
        const SDL_FRect line{0, static_cast<float>(y), LogicalWidth, 1};
        SDL_RenderFillRect(r, &line);
    }
    if (pickerOpen_) return renderPicker(renderer);

    const float camera = cameraX_;
    renderRoute(r);
    // Snaps the cursor to the tile under it in world space, then converts back to the screen:
    // mouse x 100 with camera 30 gives 130 / 64 = 2, so the cell is drawn at 128 - 30 = 98.
    const float cx = static_cast<float>(TileSize * (Trunc(mouseX_ + camera) / TileSize)) - camera;
    const float cy = static_cast<float>(TileSize * (Trunc(mouseY_) / TileSize));
    const SDL_FRect cell{cx, cy, 64, 64};
    Fill(r, 255, 255, 0, 50, cell);
    Outline(r, 255, 255, 0, 200, cell);

    if (const std::string* name = selectedName()) {
        auto sprite = tabs_[static_cast<size_t>(selectedTab_)].sheet->Sprite(*name);
        if (sprite) {
            SpritePtr shown = placeFlipped_ ? mirrors_.Mirrored(*sprite) : *sprite;
            // A sprite without pixels has no texture: no preview then.
            if (auto tex = renderer.texture(shown); tex && *tex) {
                // The texture is shared with every other drawing of the sprite.
                SDL_SetTextureAlphaMod(*tex, 160);
                SDL_RenderTexture(r, *tex, nullptr, &cell);
                SDL_SetTextureAlphaMod(*tex, 255);
            }
        }
    }
    // The HUD sprite sits at (4, 4). The check line starts 8 pixels to its right, with its
    // 8-pixel-tall text centred on the sprite's height.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    if (auto drawn = renderer.DrawSprite(hudSprite_, 4, 4); !drawn) return drawn;
    if (!checkLine_.empty()) {
        renderer.DrawDebugText(checkLine_, 8 + static_cast<float>(hudSprite_->Width), 4 + static_cast<float>(hudSprite_->Height) / 2 - 4);
    }
    return {};
}

// Marks every sixth route point, starting with the sixth, as a 4x4 square centred on the point; a
// 14-point route marks indices 5 and 11. Points more than 4 pixels beyond either side of the
// screen are skipped.
void Editor::renderRoute(SDL_Renderer* r) const {
    // A mark every few steps: dense enough to follow, sparse enough to see
    // the level through.
    constexpr size_t Every = 6;
    constexpr float Size = 4;
    SDL_SetRenderDrawColor(r, 255, 40, 160, 220);
    for (size_t i = Every - 1; i < route_.size(); i += Every) {
        const float x = route_[i].first - cameraX_;
        if (x < -Size || x > LogicalWidth + Size) continue;
        const SDL_FRect mark{x - Size / 2, route_[i].second - Size / 2, Size, Size};
        SDL_RenderFillRect(r, &mark);
    }
}

// Dims the screen, then draws the frame, tabs, framed cell area, cells and scrollbar in that
// order, so each later part covers the earlier ones. A failing sprite draw returns at once, and
// the scrollbar is then not drawn.
Result<> Editor::renderPicker(SDLRenderer& renderer) {
    SDL_Renderer* r = renderer.Renderer();
    const Bounds b = popupBounds();
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    Fill(r, 0, 0, 0, 120, SDL_FRect{0, 0, LogicalWidth, LogicalHeight});
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    RenderWin98Window(renderer, b.left, b.top, b.width, b.height);

    const float tabWidth = (b.width - ScrollbarWidth) / static_cast<float>(tabs_.size());
    // The active tab is drawn 2 pixels higher, 4 pixels taller and lighter, and without the bottom
    // shadow line, so it reads as joined to the content below.
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const bool active = static_cast<std::int64_t>(i) == activeTab_;
        const float tx = b.left + static_cast<float>(i) * tabWidth;
        const float tw = tabWidth - 1;
        const float ty = active ? b.top : b.top + 2;
        const float th = active ? 26 : 22;
        const Uint8 face = active ? 192 : 168;
        Fill(r, face, face, face, 255, SDL_FRect{tx, ty, tw, th});
        Fill(r, 255, 255, 255, 255, SDL_FRect{tx, ty, tw, 1});
        Fill(r, 255, 255, 255, 255, SDL_FRect{tx, ty, 1, th});
        Fill(r, 128, 128, 128, 255, SDL_FRect{tx + tw - 1, ty, 1, th});
        if (!active) Fill(r, 128, 128, 128, 255, SDL_FRect{tx, ty + th - 1, tw, 1});
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        const std::string& label = tabs_[i].label;
        SDL_RenderDebugText(r, tx + tw / 2 - 3 * static_cast<float>(label.size()), ty + th / 2 - 4,
                            label.c_str());
    }
    Fill(r, 128, 128, 128, 255, SDL_FRect{b.left + 1, b.top + 24, b.width - 2, 1});
    Outline(r, 128, 128, 128, 255, SDL_FRect{b.left + 13, b.top + 37, b.width - 42, b.height - 50});
    Outline(r, 255, 255, 255, 255, SDL_FRect{b.left + 14, b.top + 38, b.width - 44, b.height - 52});

    const pickerTab& tab = tabs_[static_cast<size_t>(activeTab_)];
    // This count allows one more row than fits, and the bottom-margin test on cy ends the loop: at
    // height 546, row 6 ends exactly at the margin (87+43+420+64 = 614 = 87+546-19), so row 7 is
    // not drawn.
    const std::int64_t rows = static_cast<std::int64_t>(b.height - 24) / 70 + 1;
    for (std::int64_t row = 0; row < rows; ++row) {
        const float cy = b.top + 43 + CellPitch * static_cast<float>(row);
        if (cy + 64 > b.top + b.height - 19) break;
        bool namesLeft = true;
        for (std::int64_t column = 0; column < Columns; ++column) {
            const std::int64_t index = column + Columns * (tab.scroll + row);
            if (index >= static_cast<std::int64_t>(tab.names.size())) {
                namesLeft = false;
                break;
            }
            const float cx = b.left + CellMargin + CellPitch * static_cast<float>(column);
            // At width 608, column 7 ends exactly at the right margin (19+490+64 = 573 =
            // 608-16-19), so all 8 columns are drawn.
            if (cx + 64 > b.left + b.width - ScrollbarWidth - CellMargin) break;
            auto sprite = tab.sheet->Sprite(tab.names[static_cast<size_t>(index)]);
            // A name the sheet cannot resolve leaves its cell blank.
            if (!sprite) continue;
            SpritePtr shown = *sprite;
            // The selected item gets a 70x70 backing square 3 pixels around its cell: teal with
            // the mirrored sprite when flipped, navy otherwise.
            if (index == selectedIdx_ && activeTab_ == selectedTab_) {
                if (placeFlipped_) {
                    Fill(r, 0, 140, 140, 255, SDL_FRect{cx - 3, cy - 3, 70, 70});
                    shown = mirrors_.Mirrored(shown);
                } else {
                    Fill(r, 0, 0, 128, 255, SDL_FRect{cx - 3, cy - 3, 70, 70});
                }
            }
            if (auto drawn = renderer.DrawSprite(shown, cx, cy); !drawn) return drawn;
        }
        // Stops at the first row that ran out of names.
        if (!namesLeft) break;
    }
    renderPickerScrollbar(r, b.left, b.top, b.width, b.height);
    return {};
}

// When every row is visible, only the track is drawn. Otherwise the thumb's height is the visible
// share of the track, at least 12 pixels, and its position follows the scroll. For example, 13
// rows with 7 visible at height 546 give a 294-pixel thumb, and scroll 6 places it 253 pixels
// down.
void Editor::renderPickerScrollbar(SDL_Renderer* r, float left, float top, float width,
                                   float height) const {
    const SDL_FRect track{left + width - 16, top, 16, height};
    Fill(r, 160, 160, 160, 255, track);
    Outline(r, 128, 128, 128, 255, track);
    const pickerTab& tab = tabs_[static_cast<size_t>(activeTab_)];
    const std::int64_t visible = VisibleRows(height);
    const std::int64_t rows = RowCount(tab.names.size());
    if (visible >= rows) return;
    const float h = std::max(12.0f, static_cast<float>(visible) * height / static_cast<float>(rows));
    const float x = left + width - 16 + 2;
    const float y = top + static_cast<float>(tab.scroll) * (height - h) /
                              static_cast<float>(rows - visible) + 1;
    const float w = 12;
    const float thumbH = h - 2;
    Fill(r, 192, 192, 192, 255, SDL_FRect{x, y, w, thumbH});
    Fill(r, 255, 255, 255, 255, SDL_FRect{x, y, w, 1});
    Fill(r, 255, 255, 255, 255, SDL_FRect{x, y, 1, thumbH});
    Fill(r, 128, 128, 128, 255, SDL_FRect{x, y + thumbH - 1, w, 1});
    Fill(r, 128, 128, 128, 255, SDL_FRect{x + w - 1, y, 1, thumbH});
}

}  // namespace cloudhop
