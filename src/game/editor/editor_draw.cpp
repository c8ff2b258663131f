/*
 * Draws the level editor's overlay on the canvas each frame, over whatever the level drawing left
 * there. Render is the entry point: faint grid lines, then either the picker alone, or the check's
 * reach tint, death map and problem rings, the route marks, the selection outline, the active
 * tool's preview under the pointer, and finally the HUD with its check panel. Everything is placed
 * from cameraX_ and Zoom(), so world pixels become canvas pixels as (worldX - cameraX_) * zoom
 * with no vertical camera offset. Translucent parts rely on blend mode BLEND, which the normal
 * paths switch back to NONE before the HUD or inside the picker.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "game/editor/editor.hpp"
#include "game/ui/window.hpp"
#include "world/base/commons.hpp"

// The editor's drawing: the grid, the tool's preview under the pointer, the
// HUD, the route of the last check, and the picker.

namespace cloudhop {
namespace {

std::int64_t Trunc(float v) { return TruncToInt64(v); }

// Leaves the renderer's draw colour set, so later raw SDL draw calls inherit it unless they set
// their own.
void Fill(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha, SDL_FRect rect) {
    SDL_SetRenderDrawColor(r, red, green, blue, alpha);
    SDL_RenderFillRect(r, &rect);
}

void Outline(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha, SDL_FRect rect) {
    SDL_SetRenderDrawColor(r, red, green, blue, alpha);
    SDL_RenderRect(r, &rect);
}

// A rectangle of cells: white outside dark blue, to show over sky and
// ground alike.
void OutlineCells(SDL_Renderer* r, SDL_FRect area) {
    Outline(r, 255, 255, 255, 255, area);
    // Inset by one pixel on every side, so the dark rectangle sits just inside the white one.
    Outline(r, 20, 20, 90, 255, SDL_FRect{area.x + 1, area.y + 1, area.w - 2, area.h - 2});
}

}  // namespace

Result<> Editor::Render(SDLRenderer& renderer) {
    SDL_Renderer* r = renderer.Renderer();
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    // Alpha 25 only shows as faint lines because blending was just enabled; the fill rects in both
    // loops use this colour.
    SDL_SetRenderDrawColor(r, 255, 255, 255, 25);
    // The grid, as long as its cells are big enough to tell apart.
    const float zoom = Zoom();
    // Below a quarter zoom the grid is skipped, so the whole-level view carries no lines.
    if (zoom >= 0.25f) {
        const float step = TileSize * zoom;
        // Only columns scroll, so only the vertical lines shift. If TileSize were 64 with cameraX_
        // at 100, the remainder is 36 and the first line falls at -36 * zoom, just off the left
        // edge.
        const float offset = -static_cast<float>(Trunc(cameraX_) % TileSize) * zoom;
        // Running one step past the width gives the partly visible column at the right edge its
        // line too.
        for (float x = offset; x < LogicalWidth + step; x += step) {
            const SDL_FRect line{x, 0, 1, LogicalHeight};
            SDL_RenderFillRect(r, &line);
        }
        for (float y = 0; y < LogicalHeight; y += step) {
            const SDL_FRect line{0, y, LogicalWidth, 1};
            SDL_RenderFillRect(r, &line);
        }
    }
    // The open picker hides the tool preview, the check overlays and the HUD, and it handles its
    // own blend mode.
    if (pickerOpen_) return renderPicker(renderer);
    // Order sets the stacking: the tint and death map first, then route marks, then outlines, so
    // the outlines stay readable on top.
    renderCheck(r);
    renderRoute(r);
    if (selection_) OutlineCells(r, boxRect(*selection_));
    // A pointer over the bars around the canvas points at no cell.
    if (!PointerCell()) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        return renderHud(renderer);
    }

    const auto [gridX, gridY] = *PointerCell();
    // A failed draw is returned at once, before the HUD is drawn.
    if (auto drawn = renderTool(renderer, Cell{gridX, gridY}); !drawn) return drawn;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    return renderHud(renderer);
}

SDL_FRect Editor::boxRect(const CellBox& box) const {
    const SDL_FRect first = cellRect(Cell{box.left, box.top});
    const SDL_FRect last = cellRect(Cell{box.right, box.bottom});
    // Spans from the top-left corner of the first cell to the bottom-right corner of the last. A
    // box from column 2 to 4 at one row therefore covers three whole cells.
    return SDL_FRect{first.x, first.y, last.x + last.w - first.x, last.y + last.h - first.y};
}

// The active tool's picture of what it would do: the cursor cell, then
// see-through items, then outlines.
Result<> Editor::renderTool(SDLRenderer& renderer, Cell hover) {
    SDL_Renderer* r = renderer.Renderer();
    // The tool decides what to show from the editor context and the hovered cell; this method only
    // draws what comes back.
    const ToolPreview preview = tools_.Active().Preview(context(), hover);
    if (preview.cursor) {
        const SDL_FRect cell = cellRect(hover);
        Fill(r, 255, 255, 0, 50, cell);
        Outline(r, 255, 255, 0, 200, cell);
    }
    for (const ToolPreview::Ghost& ghost : preview.ghosts) {
        SpritePtr sprite = spriteOf(ghost.name, ghost.tile);
        // A name that no sheet knows is skipped, and the other ghosts are still drawn.
        if (!sprite) continue;
        // The mirrored copy comes from mirrors_, so only the copy is flipped and the sprite it was
        // made from stays as it is.
        if (ghost.flipped) sprite = mirrors_.Mirrored(sprite);
        // A sprite without pixels has no texture: no preview then.
        if (auto tex = renderer.texture(sprite); tex && *tex) {
            const SDL_FRect cell = cellRect(ghost.cell);
            // The texture is shared with every other drawing of the sprite.
            SDL_SetTextureAlphaMod(*tex, 160);
            SDL_RenderTexture(r, *tex, nullptr, &cell);
            // Putting the alpha back to full keeps every later drawing of the same texture opaque.
            SDL_SetTextureAlphaMod(*tex, 255);
        }
    }
    for (const CellBox& box : preview.outlines) OutlineCells(r, boxRect(box));
    return {};
}

// Tile names are looked up only in tab 0. Other names go first to the selected tab, then to tabs 1
// onward in order, so a name found in several sheets resolves to the selected tab or else the
// lowest index. Tab 0 is never searched for non-tile names.
SpritePtr Editor::spriteOf(const std::string& name, bool tile) const {
    // The selected tab's sheet first, where the picker found the name.
    const auto in = [&](size_t tab) -> SpritePtr {
        // An index past the tabs or a tab without a sheet yields null rather than failing.
        if (tab >= tabs_.size() || !tabs_[tab].sheet) return nullptr;
        auto sprite = tabs_[tab].sheet->Sprite(name);
        return sprite ? *sprite : nullptr;
    };
    if (tile) return in(0);
    if (selectedTab_ > 0) {
        if (SpritePtr sprite = in(static_cast<size_t>(selectedTab_))) return sprite;
    }
    for (size_t tab = 1; tab < tabs_.size(); ++tab) {
        if (SpritePtr sprite = in(tab)) return sprite;
    }
    return nullptr;
}

namespace {

// A raised panel with one line of text, like the picker's window frame.
void Panel(SDL_Renderer* r, float x, float y, const std::string& text, Uint8 red) {
    // Eight pixels per character of the debug font plus ten of padding: "* unsaved" (9 characters)
    // gives a panel 82 pixels wide.
    const float w = 8 * static_cast<float>(text.size()) + 10;
    constexpr float h = 18;
    Fill(r, 192, 192, 192, 255, SDL_FRect{x, y, w, h});
    Outline(r, 0, 0, 0, 255, SDL_FRect{x, y, w, h});
    // White on the top and left edges and grey on the bottom and right give the raised bevel.
    Fill(r, 255, 255, 255, 255, SDL_FRect{x + 1, y + 1, w - 2, 1});
    Fill(r, 255, 255, 255, 255, SDL_FRect{x + 1, y + 1, 1, h - 2});
    Fill(r, 128, 128, 128, 255, SDL_FRect{x + 1, y + h - 2, w - 2, 1});
    Fill(r, 128, 128, 128, 255, SDL_FRect{x + w - 2, y + 1, 1, h - 2});
    // Only the red channel varies: 0 draws black text and 128 dark red.
    SDL_SetRenderDrawColor(r, red, 0, 0, 255);
    SDL_RenderDebugText(r, x + 5, y + 5, text.c_str());
}

}  // namespace

// The HUD sprite, a mark beside it while edits are unsaved, and under the
// mark the outcome of the last save for a few seconds.
Result<> Editor::renderHud(SDLRenderer& renderer) {
    if (auto drawn = renderer.DrawSprite(hudSprite_, 4, 4); !drawn) return drawn;
    SDL_Renderer* r = renderer.Renderer();
    // The tool in use, and the zoom when it is not 1, at the top right.
    std::string tool(ToolName());
    const float zoom = Zoom();
    // The zoom is compared exactly against the steps it can take; at zoom 1 nothing is added.
    if (zoom == 0.5f) tool += "  1/2";
    if (zoom == 0.25f) tool += "  1/4";
    if (zoom < 0.25f) tool += "  whole level";
    // This uses the same width formula as Panel, so the panel's right edge lands 4 pixels from the
    // canvas edge.
    Panel(r, LogicalWidth - 4 - (8 * static_cast<float>(tool.size()) + 10), 4, tool, 0);
    // The panels start to the right of the HUD sprite, with a 4-pixel gap on each side of it.
    const float x = 4 + static_cast<float>(hudSprite_->Width) + 4;
    if (Unsaved()) Panel(r, x, 4, "* unsaved", 128);
    if (auto notice = Notice()) {
        // As much as fits on the canvas; standard output has it whole.
        const size_t room = static_cast<size_t>((LogicalWidth - x - 14) / 8);
        std::string text = notice->first;
        if (text.size() > room) text = text.substr(0, room - 3) + "...";
        // A true second member marks a failed outcome and turns the text dark red.
        Panel(r, x, 26, text, notice->second ? 128 : 0);
    }
    if (!check_.Line().empty()) {
        // A level that cannot be won is said in red, like a failed save.
        Panel(r, x, 48, check_.Line(), check_.Failed() ? 128 : 0);
    }
    // The check panel belongs to the HUD, so it is drawn only on paths that reach the HUD and
    // never over the picker.
    renderCheckPanel(renderer);
    return {};
}

namespace {

// A ring around a point, `thickness` pixels wide inside `radius`.
void Ring(SDL_Renderer* r, float cx, float cy, float radius, float thickness) {
    constexpr int Segments = 40;
    std::array<SDL_FPoint, Segments + 1> points{};
    // Several loops, each drawn half a pixel further in, make the thickness: a thickness of 3
    // gives six loops, from radius down to radius - 2.5.
    for (float k = 0; k < thickness; k += 0.5f) {
        // Segments + 1 points repeat the first angle at the end, which closes each loop.
        for (int i = 0; i <= Segments; ++i) {
            const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / Segments;
            points[static_cast<size_t>(i)] = {cx + (radius - k) * std::cos(a), cy + (radius - k) * std::sin(a)};
        }
        SDL_RenderLines(r, points.data(), static_cast<int>(points.size()));
    }
}

}  // namespace

void Editor::renderCheck(SDL_Renderer* r) const {
    const auto& answer = check_.Answer();
    if (!answer) return;
    const float zoom = Zoom();
    const float cell = TileSize * zoom;
    // These bounds limit the tint to visible columns; the +1 takes in a column that is only partly
    // on screen.
    const float firstColumn = std::floor(cameraX_ / TileSize);
    const float lastColumn = firstColumn + LogicalWidth / cell + 1;
    // Light enough to see the tiles through, and a shade no tile has.
    SDL_SetRenderDrawColor(r, 110, 255, 130, 80);
    for (const GridCell& reached : answer->reach.cells) {
        const auto column = static_cast<float>(reached.first);
        if (column < firstColumn || column > lastColumn) continue;
        // Rows take no camera offset, matching the grid's horizontal lines, which start at 0.
        const SDL_FRect rect{(column * TileSize - cameraX_) * zoom, static_cast<float>(reached.second) * cell, cell,
                             cell};
        SDL_RenderFillRect(r, &rect);
    }
    // The death map goes over the reach tint and under the problem rings.
    renderDeathMap(r);
    // Red inside a white edge, to stand out on sky, ground and the tint.
    const float radius = std::max(10.0f, 0.7f * cell);
    for (const CheckProblem& problem : check_.Problems()) {
        // Problem positions are in world pixels, not cells, so they are scaled directly.
        const float x = (problem.x - cameraX_) * zoom;
        const float y = problem.y * zoom;
        if (x < -radius || x > LogicalWidth + radius) continue;
        SDL_SetRenderDrawColor(r, 255, 255, 255, 230);
        // The white ring is one pixel larger than the red one and sits just outside it.
        Ring(r, x, y, radius + 1, 1);
        SDL_SetRenderDrawColor(r, 220, 20, 20, 255);
        Ring(r, x, y, radius, 3);
    }
}

// Where simulated novices die: orange to red by how often, and the count
// written in the hottest cells, so that it reads without colour too.
void Editor::renderDeathMap(SDL_Renderer* r) const {
    const auto& answer = check_.Answer();
    if (!answer || !answer->players || answer->players->deathMap.empty()) return;
    const PlayersResult& players = *answer->players;
    const float zoom = Zoom();
    const float cell = TileSize * zoom;
    int most = 0;
    // Heat is measured against the largest count on the map, so the worst cell always gets the
    // full shade.
    for (const DeathCount& d : players.deathMap) most = std::max(most, d.count);
    const std::vector<DeathCount> worst = players.Worst();
    const auto screenX = [&](std::int64_t column) { return (static_cast<float>(column) * TileSize - cameraX_) * zoom; };
    for (const DeathCount& d : players.deathMap) {
        const float x = screenX(d.cell.first);
        if (x < -cell || x > LogicalWidth) continue;
        // With most 6, a count of 3 gives heat 0.5: green 80 and alpha 130. Heat 1 gives pure red
        // at alpha 190.
        const float heat = static_cast<float>(d.count) / static_cast<float>(most);
        SDL_SetRenderDrawColor(r, 255, static_cast<Uint8>(160 * (1 - heat)), 0, static_cast<Uint8>(70 + 120 * heat));
        const SDL_FRect rect{x, static_cast<float>(d.cell.second) * cell, cell, cell};
        SDL_RenderFillRect(r, &rect);
    }
    // Only the cells Worst() returns get a written count; the rest show colour alone.
    for (const DeathCount& d : worst) {
        const float x = screenX(d.cell.first);
        if (x < -cell || x > LogicalWidth) continue;
        const std::string count = std::to_string(d.count);
        // Eight pixels per digit, so stepping back four per digit centres the number in the cell.
        const float tx = x + cell / 2 - 4.0f * static_cast<float>(count.size());
        const float ty = static_cast<float>(d.cell.second) * cell + cell / 2 - 4;
        Fill(r, 0, 0, 0, 200, SDL_FRect{tx - 2, ty - 2, 8.0f * static_cast<float>(count.size()) + 4, 12});
        SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
        SDL_RenderDebugText(r, tx, ty, count.c_str());
    }
}

void Editor::renderCheckPanel(SDLRenderer& renderer) const {
    const auto& answer = check_.Answer();
    if (!answer) return;
    constexpr float Width = 360;
    constexpr float LineHeight = 12;
    constexpr size_t MostListed = 8;
    // (360 - 24) / 8 leaves 42 characters per line.
    constexpr size_t Chars = static_cast<size_t>((Width - 24) / 8);
    const auto& problems = check_.Problems();
    std::vector<std::string> summary = CheckSummary(*answer);
    if (const auto progress = check_.PlayersProgress()) {
        summary.push_back(Sprintf("players: %d of %d runs...", progress->first, progress->second));
    }
    const size_t listed = std::min(problems.size(), MostListed);
    const bool more = problems.size() > listed;
    // There is one row for each summary line, the count line, the listed problems, the optional
    // "in all" line and the key line. With 3 summary lines and 10 problems that is 3+1+8+1+1 = 14
    // rows, so the height is 30+168+14 = 212.
    const float rows = static_cast<float>(summary.size() + 1 + listed + (more ? 1 : 0) + 1);
    const float height = 30 + rows * LineHeight + 14;
    const float left = LogicalWidth - 4 - Width;
    const float top = 28;
    RenderWin98Window(renderer, left, top, Width, height);
    RenderWin98WindowTitle(renderer, "Level check", left + 3, top + 3, Width - 6, 18);
    SDL_Renderer* r = renderer.Renderer();
    const float textLeft = left + 12;
    float y = top + 30;
    const auto line = [&](const std::string& text, Uint8 red) {
        SDL_SetRenderDrawColor(r, red, 0, 0, 255);
        // Every line is cut to Chars characters, so long text never runs past the panel.
        SDL_RenderDebugText(r, textLeft, y, text.substr(0, Chars).c_str());
        y += LineHeight;
    };
    for (const std::string& text : summary) line(text, 0);
    const size_t count = problems.size();
    line(count == 0 ? std::string("no problems")
                    : Sprintf("%d %s", count, std::string(count == 1 ? "problem" : "problems")),
         count == 0 ? 0 : 128);
    // The list scrolls so that the problem N showed last is in it.
    const size_t shown = check_.Shown().value_or(0);
    // The window keeps the shown problem as its last row: with shown 10 and 8 listed, rows 3 to 10
    // appear. With nothing shown it starts at 0.
    const size_t first = shown < listed ? 0 : shown + 1 - listed;
    for (size_t i = first; i < first + listed; ++i) {
        // The one N showed last is selected, as in the era's list boxes.
        const bool selected = check_.Shown() == i;
        if (selected) Fill(r, 0, 0, 128, 255, SDL_FRect{textLeft - 4, y - 2, Width - 16, LineHeight});
        const Uint8 shade = selected ? 255 : 0;
        SDL_SetRenderDrawColor(r, selected ? 255 : 128, shade, shade, 255);
        // One character fewer than the other lines, because these rows are indented by 8 pixels.
        SDL_RenderDebugText(r, textLeft + 8, y, problems[i].text.substr(0, Chars - 1).c_str());
        y += LineHeight;
    }
    if (more) line(Sprintf("  ... %d in all", count), 0);
    y += 2;
    SDL_SetRenderDrawColor(r, 128, 128, 128, 255);
    // The hint names N only when there is something for it to step through: problems first, then
    // death places.
    const std::string keys = count > 0                       ? "N: next problem   Esc: close"
                             : !check_.DeathPlaces().empty() ? "N: next place   Esc: close"
                                                             : "Esc: close";
    SDL_RenderDebugText(r, textLeft, y, keys.c_str());
}

void Editor::renderRoute(SDL_Renderer* r) const {
    // A mark every few steps: dense enough to follow, sparse enough to see
    // the level through.
    constexpr size_t Every = 6;
    constexpr float Size = 4;
    SDL_SetRenderDrawColor(r, 255, 40, 160, 220);
    const auto& route = check_.Route();
    // Starting at Every - 1 marks route points 5, 11, 17 and so on; a route shorter than six
    // points draws nothing.
    for (size_t i = Every - 1; i < route.size(); i += Every) {
        const float zoom = Zoom();
        // Route points are world pixels and are mapped like problem positions.
        const float x = (route[i].first - cameraX_) * zoom;
        if (x < -Size || x > LogicalWidth + Size) continue;
        const SDL_FRect mark{x - Size / 2, route[i].second * zoom - Size / 2, Size, Size};
        SDL_RenderFillRect(r, &mark);
    }
}

Result<> Editor::renderPicker(SDLRenderer& renderer) {
    SDL_Renderer* r = renderer.Renderer();
    const PickerGeometry b = popupBounds();
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    // A translucent black wash dims the whole canvas behind the window, then blending goes off for
    // the opaque frame.
    Fill(r, 0, 0, 0, 120, SDL_FRect{0, 0, LogicalWidth, LogicalHeight});
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    RenderWin98Window(renderer, b.left, b.top, b.width, b.height);

    for (size_t i = 0; i < tabs_.size(); ++i) {
        const bool active = static_cast<std::int64_t>(i) == activeTab_;
        const float tx = b.TabLeft(i, tabs_.size());
        const float tw = b.TabWidth(tabs_.size()) - 1;
        // The active tab is raised: it starts at the top and is 26 tall, while the others start 2
        // lower and are 22 tall.
        const float ty = active ? b.top : b.top + 2;
        const float th = active ? 26 : 22;
        const Uint8 face = active ? 192 : 168;
        Fill(r, face, face, face, 255, SDL_FRect{tx, ty, tw, th});
        Fill(r, 255, 255, 255, 255, SDL_FRect{tx, ty, tw, 1});
        Fill(r, 255, 255, 255, 255, SDL_FRect{tx, ty, 1, th});
        Fill(r, 128, 128, 128, 255, SDL_FRect{tx + tw - 1, ty, 1, th});
        // Only inactive tabs get a bottom edge, so the active one joins the page beneath it.
        if (!active) Fill(r, 128, 128, 128, 255, SDL_FRect{tx, ty + th - 1, tw, 1});
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        const std::string& label = tabs_[i].label;
        SDL_RenderDebugText(r, tx + tw / 2 - 3 * static_cast<float>(label.size()), ty + th / 2 - 4,
                            label.c_str());
    }
    Fill(r, 128, 128, 128, 255, SDL_FRect{b.left + 1, b.top + PickerGeometry::TabStripHeight, b.width - 2, 1});
    // A grey line with a white one inside it gives the grid area a sunken frame.
    Outline(r, 128, 128, 128, 255, SDL_FRect{b.left + 13, b.top + 37, b.width - 42, b.height - 50});
    Outline(r, 255, 255, 255, 255, SDL_FRect{b.left + 14, b.top + 38, b.width - 44, b.height - 52});

    const pickerTab& tab = tabs_[static_cast<size_t>(activeTab_)];
    using G = PickerGeometry;
    // This is an upper bound on the rows to try; the bottom-margin check below ends the loop
    // earlier.
    const std::int64_t rows = static_cast<std::int64_t>(b.height - G::TabStripHeight) / G::Pitch + 1;
    for (std::int64_t row = 0; row < rows; ++row) {
        const float cy = b.CellTop(row);
        if (cy + G::CellSize > b.top + b.height - G::Margin) break;
        bool namesLeft = true;
        for (std::int64_t column = 0; column < G::Columns; ++column) {
            // Names run row by row, with scroll skipping whole rows: with scroll 2, row 1 and
            // column 3, the index is 3 + 8 * 3 = 27.
            const std::int64_t index = column + G::Columns * (tab.scroll + row);
            if (index >= static_cast<std::int64_t>(tab.names.size())) {
                // Running out of names ends both loops, since every later cell would be past the
                // end too.
                namesLeft = false;
                break;
            }
            const float cx = b.CellLeft(column);
            if (cx + G::CellSize > b.left + b.width - G::ScrollbarWidth - G::Margin) break;
            auto sprite = tab.sheet->Sprite(tab.names[static_cast<size_t>(index)]);
            // A name its sheet cannot find leaves its cell empty, and the grid keeps its
            // positions.
            if (!sprite) continue;
            SpritePtr shown = *sprite;
            // The selection is highlighted only while its own tab is open, because selectedIdx_
            // indexes that tab's names.
            if (index == selectedIdx_ && activeTab_ == selectedTab_) {
                const SDL_FRect square{cx - 3, cy - 3, G::CellPitch, G::CellPitch};
                // A teal square and the mirrored sprite show that the item will be placed flipped;
                // navy means it will be placed as it is.
                if (placeFlipped_) {
                    Fill(r, 0, 140, 140, 255, square);
                    shown = mirrors_.Mirrored(shown);
                } else {
                    Fill(r, 0, 0, 128, 255, square);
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
    // Only the position and size come from the arguments; the constants are PickerGeometry's own.
    const PickerGeometry geometry{width, height, left, top};
    const std::int64_t visible = geometry.VisibleRows();
    const std::int64_t rows = PickerGeometry::RowCount(tab.names.size());
    // When every row fits, the track is drawn without a thumb.
    if (visible >= rows) return;
    // The thumb's share of the track is the visible share of the rows, with at least 12 pixels.
    // For example, 7 of 14 rows on a 546-pixel track gives 273.
    const float h = std::max(12.0f, static_cast<float>(visible) * height / static_cast<float>(rows));
    const float x = left + width - 16 + 2;
    // Scroll runs from 0 to rows - visible and is mapped onto 0 to height - h, so the largest
    // scroll puts the thumb at the bottom.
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
