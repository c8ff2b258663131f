#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/art/spritesheet.hpp"

namespace cloudhop {

// One tab of the editor's picker.
struct PickerTab {
    std::string label;
    SpritesheetPtr sheet;
    std::vector<std::string> names;  // in display order
    std::int64_t scroll = 0;         // first visible row
};

// Where everything of the picker window lies on the canvas, for clicks and
// drawing alike: a 608 x 546 window centred in the canvas, a strip of tabs
// along its top, a grid of 8 columns of 64-pixel sprites 70 pixels apart,
// and a scrollbar down its right edge.
struct PickerGeometry {
    static constexpr std::int64_t Columns = 8;
    static constexpr std::int64_t Pitch = 70;  // a cell and the gap to the next
    static constexpr float CellPitch = Pitch;
    static constexpr float CellSize = 64;
    static constexpr float Margin = 19;
    static constexpr float TabStripHeight = 24;
    static constexpr float ScrollbarWidth = 16;

    float width = 608, height = 546, left = 336, top = 87;

    float TabWidth(size_t tabs) const { return (width - ScrollbarWidth) / static_cast<float>(tabs); }
    float TabLeft(size_t tab, size_t tabs) const { return left + static_cast<float>(tab) * TabWidth(tabs); }
    // The top-left corner of the sprite in grid column `column`, visible row `row`.
    float CellLeft(std::int64_t column) const { return left + Margin + CellPitch * static_cast<float>(column); }
    float CellTop(std::int64_t row) const {
        return top + TabStripHeight + Margin + CellPitch * static_cast<float>(row);
    }
    // Rows that fit the grid whole (7).
    std::int64_t VisibleRows() const;
    // Rows a tab of that many names takes.
    static std::int64_t RowCount(size_t names) {
        return (static_cast<std::int64_t>(names) + Columns - 1) / Columns;
    }
    // The largest scroll of a tab of that many names.
    std::int64_t LargestScroll(size_t names) const;

    // What a click at (x, y) meets.
    struct Hit {
        enum class Kind {
            Tab,      // a tab, `index`
            TabStrip, // the strip beside the tabs
            Item,     // a grid cell showing the tab's name `index` (or past the end)
            Margin,   // inside the grid's frame but on no cell
            Outside,  // anywhere else, the scrollbar included
        };
        Kind kind;
        std::int64_t index = 0;
    };
    Hit HitTest(float x, float y, size_t tabs, std::int64_t scroll) const;
};

}  // namespace cloudhop
