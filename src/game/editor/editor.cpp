#include "game/editor/editor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "world/base/commons.hpp"
#include "world/level/entity.hpp"
#include "world/base/files.hpp"
#include "world/level/tile.hpp"
#include "world/base/user_data.hpp"
#include "game/ui/window.hpp"

namespace cloudhop {
namespace {

constexpr std::int64_t Columns = 8;
constexpr std::int64_t Pitch = 70;  // a picker cell and the gap to the next
constexpr float CellPitch = Pitch;
constexpr float CellMargin = 19;
constexpr float TabStripHeight = 24;
constexpr float ScrollbarWidth = 16;
// What the HUD says while a check runs.
constexpr const char* CheckingLine = "checking...";

std::int64_t Trunc(float v) { return TruncToInt64(v); }

std::int64_t VisibleRows(float height) {
    return std::max<std::int64_t>(1, (static_cast<std::int64_t>(height) - 126) / Pitch + 1);
}

std::int64_t RowCount(size_t names) { return (static_cast<std::int64_t>(names) + Columns - 1) / Columns; }

void Fill(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha, SDL_FRect rect) {
    SDL_SetRenderDrawColor(r, red, green, blue, alpha);
    SDL_RenderFillRect(r, &rect);
}

void Outline(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha, SDL_FRect rect) {
    SDL_SetRenderDrawColor(r, red, green, blue, alpha);
    SDL_RenderRect(r, &rect);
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

Result<Editor> NewEditor(TileMap& tilemap, EntityMap* entityMap) {
    SheetCache sheets;
    return NewEditor(tilemap, entityMap, sheets);
}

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

Editor::Editor(TileMap& tilemap, EntityMap* entityMap, SpritePtr hudSprite,
               std::vector<pickerTab> tabs)
    : tilemap_(tilemap), entityMap_(entityMap), hudSprite_(std::move(hudSprite)),
      tabs_(std::move(tabs)), history_(tilemap, entityMap) {}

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
                worldClick(event.button.button, event.button.x, event.button.y);
            }
            return true;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            if (event.button.button != SDL_BUTTON_MIDDLE || !dragging_) return false;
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
    const bool ctrl = (key.mod & SDL_KMOD_CTRL) != 0;
    const bool shift = (key.mod & SDL_KMOD_SHIFT) != 0;
    constexpr float Cell = TileSize;
    constexpr float Screen = LogicalWidth;
    switch (key.scancode) {
        case SDL_SCANCODE_I:
            pickerOpen_ = !pickerOpen_;
            return true;
        case SDL_SCANCODE_RETURN:
            save();
            // Saved or not, the designer hears whether the level can be won.
            startCheck();
            return true;
        case SDL_SCANCODE_K:
            startCheck();
            return true;
        case SDL_SCANCODE_Z:
            if (!ctrl) return false;
            edited(shift ? history_.Redo() : history_.Undo());
            return true;
        case SDL_SCANCODE_Y:
            if (!ctrl) return false;
            edited(history_.Redo());
            return true;
        case SDL_SCANCODE_LEFT:
            scrollTo(cameraX_ - Cell);
            return true;
        case SDL_SCANCODE_RIGHT:
            scrollTo(cameraX_ + Cell);
            return true;
        case SDL_SCANCODE_PAGEUP:
            scrollTo(cameraX_ - Screen);
            return true;
        case SDL_SCANCODE_PAGEDOWN:
            scrollTo(cameraX_ + Screen);
            return true;
        case SDL_SCANCODE_HOME:
            scrollTo(0);
            return true;
        case SDL_SCANCODE_END:
            scrollTo(levelEnd() - Screen);
            return true;
        default:
            return false;
    }
}

void Editor::scrollTo(float cameraX) { cameraX_ = std::max(0.0f, cameraX); }

// The right edge of the rightmost column that holds a tile or a placement.
float Editor::levelEnd() const {
    std::optional<std::int64_t> last;
    if (!tilemap_.Tiles.empty()) {
        const float right = tilemap_.WorldBounds().second;
        last = TruncToInt64(right) / TileSize - 1;
    }
    if (entityMap_ != nullptr) {
        for (const PlacedEntity& e : entityMap_->Entities) {
            if (!last || e.GridX > *last) last = e.GridX;
        }
    }
    return last ? GridEndToWorld(*last) : 0.0f;
}

std::optional<std::pair<std::int64_t, std::int64_t>> Editor::PointerCell() const {
    if (!pointerOnCanvas_ || !OnCanvas(mouseX_, mouseY_)) return std::nullopt;
    return std::pair{Trunc(mouseX_ + cameraX_) / TileSize, Trunc(mouseY_) / TileSize};
}

void Editor::worldClick(Uint8 button, float x, float y) {
    const std::int64_t gridX = Trunc(x + cameraX_) / TileSize;
    const std::int64_t gridY = Trunc(y) / TileSize;
    if (button == SDL_BUTTON_LEFT) {
        const std::string* name = selectedName();
        if (name == nullptr) return;
        if (selectedTab_ == 0) {
            edited(history_.PlaceTile(*name, gridX, gridY, placeFlipped_));
        } else {
            edited(history_.PlaceEntity(*name, gridX, gridY, placeFlipped_));
        }
    } else if (button == SDL_BUTTON_RIGHT) {
        edited(history_.ClearCell(gridX, gridY, selectedTab_ == 0));
    }
}

void Editor::startCheck() {
    dropCheck();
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
    checkLine_ = CheckingLine;
}

void Editor::dropCheck() {
    check_.Cancel();
    checkLine_.clear();
    route_.clear();
}

void Editor::takeCheck() {
    auto result = check_.Take();
    if (!result) return;
    checkLine_ = SolveHeadline(*result);
    route_ = std::move(result->trail);
    print(DescribeSolve(*result));
}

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
    const std::int64_t column = std::max<std::int64_t>(0, Trunc(x - b.left - CellMargin) / Pitch);
    const std::int64_t row =
        std::max<std::int64_t>(0, Trunc(y - b.top - TabStripHeight - CellMargin) / Pitch);
    // The margins right of the last column and below the last visible row
    // hold no cell: a click there chooses nothing and keeps the picker open.
    if (column >= Columns || row >= VisibleRows(b.height)) return;
    const pickerTab& tab = tabs_[static_cast<size_t>(activeTab_)];
    const std::int64_t index = column + Columns * (row + tab.scroll);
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
    pickerTab& tab = tabs_[static_cast<size_t>(activeTab_)];
    const std::int64_t largest =
        std::max<std::int64_t>(0, RowCount(tab.names.size()) - VisibleRows(popupBounds().height));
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

namespace {

// The file a save line names: the plain file name where the game has always
// saved, the whole path when the save went to the user's data folder.
std::string SavedName(const std::string& path, const char* plain) {
    auto target = ResolveDataWriteTarget(path);
    return target && target->inUserFolder ? target->path : plain;
}

}  // namespace

void Editor::save() {
    // The level file keeps the view the editor showed when it was saved.
    tilemap_.CameraX = cameraX_;
    std::optional<Error> failure;
    bool anyWritten = false;
    if (auto saved = tilemap_.Save(); !saved) {
        print(Sprintf("editor: tilemap save failed: %v\n", saved.error()));
        failure = saved.error();
    } else {
        print(Sprintf("editor: tilemap saved to %s\n", SavedName(tilemap_.Path(), "level.json")));
        anyWritten = true;
    }
    if (entityMap_ != nullptr) {
        if (auto saved = entityMap_->Save(); !saved) {
            print(Sprintf("editor: entitymap save failed: %v\n", saved.error()));
            if (!failure) failure = saved.error();
        } else {
            print(Sprintf("editor: entities saved to %s\n", SavedName(entityMap_->path, "entities.json")));
            anyWritten = true;
        }
    }
    if (failure) {
        // Half a save leaves the files matching no state of the history.
        if (anyWritten) history_.MarkSavedUnknown();
        show(Sprintf("Save failed: %v", *failure), true);
        return;
    }
    history_.MarkSaved();
    show(entityMap_ != nullptr ? "Saved level.json and entities.json" : "Saved level.json", false);
    // The level files hold everything now.
    waitingSince_.reset();
    removeRecovery();
}

// The recovery files go, after any write of them still under way.
void Editor::removeRecovery() {
    recoveredRevision_ = history_.Revision();
    std::vector<std::string> stale;
    const auto [tiles, entities] = RecoveryPaths();
    for (const std::string& path : {tiles, entities}) {
        if (!path.empty() && std::find(held_.begin(), held_.end(), path) == held_.end()) stale.push_back(path);
    }
    if (!writer_) writer_ = std::make_unique<RecoveryWriter>();
    writer_->Remove(std::move(stale));
}

void Editor::edited(bool changed) {
    if (!changed) return;
    if (!waitingSince_) waitingSince_ = now();
    // The last check answered for a level that is no more.
    dropCheck();
}

namespace {

// Beside the file a save writes, which is where the game may write.
std::string RecoveryOf(const std::string& name) {
    auto target = ResolveDataWriteTarget(name);
    return RecoveryPathFor(target ? target->path : ResolveDataReadPath(name));
}

}  // namespace

std::pair<std::string, std::string> Editor::RecoveryPaths() const {
    return {RecoveryOf(tilemap_.Path()), entityMap_ != nullptr ? RecoveryOf(entityMap_->path) : std::string()};
}

void Editor::LevelChanged() {
    history_.Forget();
    recoveredRevision_ = history_.Revision();
    waitingSince_.reset();
    notice_.reset();
    // Whatever was found for the level left belongs to it.
    restore_.reset();
    held_.clear();
    cameraX_ = 0;
    CheckRecovery();
}

void Editor::CheckRecovery() {
    const auto [tilePath, entityPath] = RecoveryPaths();
    // Newer than the level files the game loaded.
    const bool newer = RecoveryIsNewer(ResolveDataReadPath(tilemap_.Path()), tilePath) ||
                       (entityMap_ != nullptr && RecoveryIsNewer(ResolveDataReadPath(entityMap_->path), entityPath));
    // Parts without a recovery file keep what the level files hold.
    TileMap tiles(tilemap_.Path());
    tiles.ReplaceTiles(tilemap_.Tiles.Items(), tilemap_.TilesCreated());
    EntityMap entities(entityMap_ != nullptr ? entityMap_->path : std::string());
    if (entityMap_ != nullptr) {
        entities.Entities = entityMap_->Entities;
        entities.EntitiesCreated = entityMap_->EntitiesCreated;
    }
    std::vector<std::string> found;
    std::vector<std::string> read;
    bool readable = true;
    // Even a file too old to restore is read: one that cannot be read is
    // someone's work that no autosave may write over.
    const auto load = [&](const std::string& path, auto& map) {
        if (path.empty()) return;
        auto bytes = ReadWholeFile(path);
        if (!bytes && bytes.error().Is(ErrorKind::NotFound)) return;
        found.push_back(path);
        Result<> decoded = bytes ? map.Decode(*bytes) : Fail(bytes.error());
        if (!decoded) {
            print(Sprintf("editor: cannot restore unsaved edits from %s: %v (the file is left as it is)\n", path,
                          decoded.error()));
            readable = false;
            return;
        }
        read.push_back(path);
    };
    load(tilePath, tiles);
    load(entityPath, entities);
    // Placements play could not make would end the game at the next start.
    if (readable && checkPlacements_ && std::find(read.begin(), read.end(), entityPath) != read.end()) {
        if (const std::string why = checkPlacements_(entities.Entities, entityPath); !why.empty()) {
            print(Sprintf("editor: cannot restore unsaved edits from %s (the file is left as it is)\n", why));
            readable = false;
        }
    }
    if (!readable) {
        // The two files go together: neither is used, and both stay as
        // they are until someone moves them away.
        held_ = found;
        return;
    }
    if (!newer) return;
    Restore restore;
    restore.tilesDiffer = tiles.Tiles.Items() != tilemap_.Tiles.Items() || tiles.TilesCreated() != tilemap_.TilesCreated();
    restore.entitiesDiffer = entityMap_ != nullptr && (entities.Entities != entityMap_->Entities ||
                                                       entities.EntitiesCreated != entityMap_->EntitiesCreated);
    restore.tiles = tiles.Tiles.Items();
    restore.tilesCreated = tiles.TilesCreated();
    restore.entities = std::move(entities.Entities);
    restore.entitiesCreated = entities.EntitiesCreated;
    restore.files = std::move(read);
    restore_ = std::move(restore);
}

void Editor::Enter() {
    // While an unreadable recovery file is kept nothing is autosaved: the
    // designer sees it on entering, not only in the line printed at start.
    if (recoveryHeld()) {
        show(Sprintf("Autosave off until %s is moved away",
                     std::filesystem::path(held_.front()).filename().string()),
             true);
    }
    if (!restore_) return;
    Restore restore = std::move(*restore_);
    restore_.reset();
    if (!history_.ReplaceLevel(std::move(restore.tiles), restore.tilesCreated, std::move(restore.entities),
                               restore.entitiesCreated)) {
        return;
    }
    const auto [tilePath, entityPath] = RecoveryPaths();
    for (const std::string& path : restore.files) {
        if ((path == tilePath && restore.tilesDiffer) || (path == entityPath && restore.entitiesDiffer)) {
            print(Sprintf("editor: restored unsaved edits from %s\n", path));
        }
    }
    show("Restored unsaved edits (Ctrl+Z takes them back)", false);
    // The recovery files hold this state already.
    recoveredRevision_ = history_.Revision();
}

bool Editor::recoveryHeld() {
    std::erase_if(held_, [](const std::string& path) {
        std::error_code ec;
        return !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    });
    return !held_.empty();
}

void Editor::writeRecovery() {
    waitingSince_.reset();
    const std::uint64_t revision = history_.Revision();
    if (revision == recoveredRevision_ || recoveryHeld()) return;
    // Undone back to the saved level: recovery files of the undone edits
    // would bring them back at the next start.
    if (!history_.Dirty()) {
        removeRecovery();
        return;
    }
    const auto [tilePath, entityPath] = RecoveryPaths();
    std::vector<RecoveryWriter::Document> documents;
    auto tiles = tilemap_.Encode();
    if (!tiles) {
        print(Sprintf("editor: autosave failed: %v\n", tiles.error()));
        return;
    }
    // The bigger file first: when the disk is full it is the one to fail,
    // and then neither recovery file changes.
    documents.push_back({tilePath, std::move(*tiles)});
    if (entityMap_ != nullptr) {
        auto entities = entityMap_->Encode();
        if (!entities) {
            print(Sprintf("editor: autosave failed: %v\n", entities.error()));
            return;
        }
        documents.push_back({entityPath, std::move(*entities)});
    }
    if (!writer_) writer_ = std::make_unique<RecoveryWriter>();
    writer_->Write(std::move(documents));
    recoveredRevision_ = revision;
}

void Editor::reportRecovery() {
    if (!writer_) return;
    for (const auto& outcome : writer_->TakeOutcomes()) {
        if (!outcome.error) continue;
        if (outcome.kind == RecoveryWriter::Outcome::Kind::Written) {
            print(Sprintf("editor: autosave failed: %v\n", *outcome.error));
            show(Sprintf("Autosave failed: %v", *outcome.error), true);
            // The next edit tries again.
            recoveredRevision_ = 0;
        } else {
            print(Sprintf("editor: %v\n", *outcome.error));
        }
    }
}

void Editor::Poll() {
    takeCheck();
    reportRecovery();
    if (waitingSince_ && now() - *waitingSince_ >= AutosaveDelayNs) writeRecovery();
}

void Editor::SaveRecoveryNow() { writeRecovery(); }

void Editor::FinishRecovery() {
    if (writer_) writer_->Flush();
    reportRecovery();
}

void Editor::show(std::string text, bool failed) { notice_ = Shown{std::move(text), failed, now() + NoticeNs}; }

std::optional<std::pair<std::string, bool>> Editor::Notice() const {
    if (!notice_ || now() >= notice_->until) return std::nullopt;
    return std::pair{notice_->text, notice_->failed};
}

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
    renderRoute(r);
    // A pointer over the bars around the canvas points at no cell.
    if (!PointerCell()) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        return renderHud(renderer);
    }

    const float camera = cameraX_;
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
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    return renderHud(renderer);
}

namespace {

// A raised panel with one line of text, like the picker's window frame.
void Panel(SDL_Renderer* r, float x, float y, const std::string& text, Uint8 red) {
    const float w = 8 * static_cast<float>(text.size()) + 10;
    constexpr float h = 18;
    Fill(r, 192, 192, 192, 255, SDL_FRect{x, y, w, h});
    Outline(r, 0, 0, 0, 255, SDL_FRect{x, y, w, h});
    Fill(r, 255, 255, 255, 255, SDL_FRect{x + 1, y + 1, w - 2, 1});
    Fill(r, 255, 255, 255, 255, SDL_FRect{x + 1, y + 1, 1, h - 2});
    Fill(r, 128, 128, 128, 255, SDL_FRect{x + 1, y + h - 2, w - 2, 1});
    Fill(r, 128, 128, 128, 255, SDL_FRect{x + w - 2, y + 1, 1, h - 2});
    SDL_SetRenderDrawColor(r, red, 0, 0, 255);
    SDL_RenderDebugText(r, x + 5, y + 5, text.c_str());
}

}  // namespace

// The HUD sprite, a mark beside it while edits are unsaved, and under the
// mark the outcome of the last save for a few seconds.
Result<> Editor::renderHud(SDLRenderer& renderer) {
    if (auto drawn = renderer.DrawSprite(hudSprite_, 4, 4); !drawn) return drawn;
    SDL_Renderer* r = renderer.Renderer();
    const float x = 4 + static_cast<float>(hudSprite_->Width) + 4;
    if (history_.Dirty()) Panel(r, x, 4, "* unsaved", 128);
    if (auto notice = Notice()) {
        // As much as fits on the canvas; standard output has it whole.
        const size_t room = static_cast<size_t>((LogicalWidth - x - 14) / 8);
        std::string text = notice->first;
        if (text.size() > room) text = text.substr(0, room - 3) + "...";
        Panel(r, x, 26, text, notice->second ? 128 : 0);
    }
    if (!checkLine_.empty()) {
        // A level that cannot be won is said in red, like a failed save.
        const bool won = checkLine_ == CheckingLine || checkLine_.starts_with("solve: winnable");
        Panel(r, x, 48, checkLine_, won ? 0 : 128);
    }
    return {};
}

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

Result<> Editor::renderPicker(SDLRenderer& renderer) {
    SDL_Renderer* r = renderer.Renderer();
    const Bounds b = popupBounds();
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    Fill(r, 0, 0, 0, 120, SDL_FRect{0, 0, LogicalWidth, LogicalHeight});
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    RenderWin98Window(renderer, b.left, b.top, b.width, b.height);

    const float tabWidth = (b.width - ScrollbarWidth) / static_cast<float>(tabs_.size());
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
    const std::int64_t rows = static_cast<std::int64_t>(b.height - TabStripHeight) / Pitch + 1;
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
            if (cx + 64 > b.left + b.width - ScrollbarWidth - CellMargin) break;
            auto sprite = tab.sheet->Sprite(tab.names[static_cast<size_t>(index)]);
            if (!sprite) continue;
            SpritePtr shown = *sprite;
            if (index == selectedIdx_ && activeTab_ == selectedTab_) {
                if (placeFlipped_) {
                    Fill(r, 0, 140, 140, 255, SDL_FRect{cx - 3, cy - 3, CellPitch, CellPitch});
                    shown = mirrors_.Mirrored(shown);
                } else {
                    Fill(r, 0, 0, 128, 255, SDL_FRect{cx - 3, cy - 3, CellPitch, CellPitch});
                }
            }
            if (auto drawn = renderer.DrawSprite(shown, cx, cy); !drawn) return drawn;
        }
        if (!namesLeft) break;
    }
    renderPickerScrollbar(r, b.left, b.top, b.width, b.height);
    return {};
}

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
