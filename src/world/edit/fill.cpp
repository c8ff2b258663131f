/*
 * Handles primary presses for filling with the picker's item. With a selection, every cell of the
 * selection box gets the item, unless the box holds more than MostCells cells. Without one, the
 * item is placed on each cell of the flood region around the pressed cell. The preview only shows
 * the picked item at the hovered cell.
 */
#include "world/edit/fill.hpp"

namespace cloudhop {

void FillTool::Press(EditContext& context, Cell cell, ToolButton button) {
    if (button != ToolButton::Primary) return;
    const SelectedItem& item = context.selected;
    if (!item.name) {
        context.notice = "Nothing to fill with: choose an item in the picker (I)";
        return;
    }
    if (context.selection) {
        if (CellsIn(*context.selection) > MostCells) {
            context.notice = "The selection is too big to fill";
            return;
        }
        FillRegion(context.document, *context.selection, item);
        return;
    }
    // The whole region is computed before anything is placed, so items placed here cannot change
    // which cells the walk reaches.
    for (const Cell c : FloodRegion(context.document, cell, FloodBounds(context.document, cell))) {
        PlaceItem(context.document, item, c);
    }
}

ToolPreview FillTool::Preview(const EditContext& context, Cell hover) const {
    return ItemPreview(context.selected, hover);
}

}  // namespace cloudhop
