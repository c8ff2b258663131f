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
    EditHistory& history = context.document.History();
    for (const Cell c : FloodRegion(context.document, cell, FloodBounds(context.document, cell))) {
        if (item.tile) {
            history.PlaceTile(*item.name, c.x, c.y, item.flipped);
        } else {
            history.PlaceEntity(*item.name, c.x, c.y, item.flipped);
        }
    }
}

ToolPreview FillTool::Preview(const EditContext& context, Cell hover) const {
    ToolPreview preview;
    const SelectedItem& selected = context.selected;
    if (selected.name) preview.ghosts.push_back({hover, *selected.name, selected.tile, selected.flipped});
    return preview;
}

}  // namespace cloudhop
