#include "game/editor/picker.hpp"

#include <algorithm>

#include "world/base/commons.hpp"

namespace cloudhop {

std::int64_t PickerGeometry::VisibleRows() const {
    // The tab strip, a margin, one whole cell and a margin, then one row per pitch.
    constexpr std::int64_t Fixed = 126;
    return std::max<std::int64_t>(1, (static_cast<std::int64_t>(height) - Fixed) / Pitch + 1);
}

std::int64_t PickerGeometry::LargestScroll(size_t names) const {
    return std::max<std::int64_t>(0, RowCount(names) - VisibleRows());
}

PickerGeometry::Hit PickerGeometry::HitTest(float x, float y, size_t tabs, std::int64_t scroll) const {
    if (y >= top && y < top + TabStripHeight) {
        for (size_t i = 0; i < tabs; ++i) {
            const float tabLeft = TabLeft(i, tabs);
            if (x >= tabLeft && x < tabLeft + TabWidth(tabs)) return Hit{Hit::Kind::Tab, static_cast<std::int64_t>(i)};
        }
        return Hit{Hit::Kind::TabStrip};
    }
    const bool inContent = x >= left && x < left + width - ScrollbarWidth && y >= top + TabStripHeight && y < top + height;
    if (!inContent) return Hit{Hit::Kind::Outside};
    const std::int64_t column = std::max<std::int64_t>(0, TruncToInt64(x - CellLeft(0)) / Pitch);
    const std::int64_t row = std::max<std::int64_t>(0, TruncToInt64(y - CellTop(0)) / Pitch);
    // The margins right of the last column and below the last visible row
    // hold no cell.
    if (column >= Columns || row >= VisibleRows()) return Hit{Hit::Kind::Margin};
    return Hit{Hit::Kind::Item, column + Columns * (row + scroll)};
}

}  // namespace cloudhop
