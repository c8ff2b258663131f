#include "world/edit/brush.hpp"

#include <cstdlib>

namespace cloudhop {

void Brush::paint(EditContext& context, Cell cell) const {
    if (button_ == ToolButton::Secondary) {
        context.document.History().ClearCell(cell.x, cell.y, context.selected.tile);
        return;
    }
    PlaceItem(context.document, context.selected, cell);
}

void Brush::Press(EditContext& context, Cell cell, ToolButton button) {
    button_ = button;
    last_ = cell;
    paint(context, cell);
}

void Brush::Drag(EditContext& context, Cell cell) {
    const std::vector<Cell> line = CellsAlong(last_, cell);
    // The first is the cell painted last.
    for (size_t i = 1; i < line.size(); ++i) paint(context, line[i]);
    last_ = cell;
}

ToolPreview Brush::Preview(const EditContext& context, Cell hover) const {
    return ItemPreview(context.selected, hover);
}

std::vector<Cell> CellsAlong(Cell from, Cell to) {
    // Steps one cell at a time along x or y, choosing the axis whose next
    // cell boundary the exact line between the cell centres meets first.
    std::vector<Cell> cells{from};
    const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
    const std::int64_t nx = std::llabs(dx), ny = std::llabs(dy);
    const std::int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // A stroke longer than any level is not walked cell by cell.
    constexpr std::int64_t Longest = 1 << 16;
    if (nx + ny > Longest) {
        cells.push_back(to);
        return cells;
    }
    Cell at = from;
    std::int64_t ix = 0, iy = 0;
    while (ix < nx || iy < ny) {
        // Compare (ix + 0.5) / nx with (iy + 0.5) / ny without fractions.
        if ((1 + 2 * ix) * ny < (1 + 2 * iy) * nx) {
            at.x += sx;
            ++ix;
        } else {
            at.y += sy;
            ++iy;
        }
        cells.push_back(at);
    }
    return cells;
}

}  // namespace cloudhop
