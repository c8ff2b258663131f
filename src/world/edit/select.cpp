/*
 * Carries out the select and paste tools' gestures on the shared edit context. A select gesture
 * either draws a rectangle from the press cell to the latest cell, or moves one. For a move, the
 * press copies the selection into a clip, drags only update the end cell, and the release moves
 * the region by the whole offset and shifts the selection with it. The paste tool puts the
 * clipboard at the pressed cell, and both tools draw clips through ClipPreview.
 */
#include "world/edit/select.hpp"

namespace cloudhop {

ToolPreview ClipPreview(const Clip& clip, Cell at) {
    ToolPreview preview;
    // The ghosts show where things land, so the cursor cell is not drawn.
    preview.cursor = false;
    for (const PlacedTile& t : clip.tiles) {
        preview.ghosts.push_back({Cell{at.x + t.GridX, at.y + t.GridY}, t.Name, true, t.FlippedH});
    }
    for (const PlacedEntity& e : clip.entities) {
        preview.ghosts.push_back({Cell{at.x + e.GridX, at.y + e.GridY}, e.Type, false, e.FlippedH});
    }
    // The outline covers the clip's whole rectangle, empty cells included: a 3 by 2 clip at (5, 4)
    // outlines (5, 4) to (7, 5).
    preview.outlines.push_back(CellBox{at.x, at.y, at.x + clip.width - 1, at.y + clip.height - 1});
    return preview;
}

void RectangleSelect::Press(EditContext& context, Cell cell, ToolButton button) {
    dragged_ = false;
    if (button == ToolButton::Secondary) {
        context.selection.reset();
        doing_ = Doing::Nothing;
        return;
    }
    from_ = to_ = cell;
    // Remembered so that a click without a drag can tell clearing a selection from selecting one
    // cell.
    hadSelection_ = context.selection.has_value();
    if (context.selection && context.selection->Contains(cell.x, cell.y)) {
        doing_ = Doing::Moving;
        // The clip is taken at the press, before any edit, and only feeds the preview; the move
        // itself happens once, at release.
        moving_ = CopyRegion(context.document, *context.selection);
        return;
    }
    doing_ = Doing::Selecting;
    context.selection.reset();
}

void RectangleSelect::Drag(EditContext& context, Cell cell) {
    to_ = cell;
    dragged_ = true;
    if (doing_ == Doing::Selecting) context.selection = BoxOf(from_, to_);
}

void RectangleSelect::Release(EditContext& context, Cell cell) {
    to_ = cell;
    const Doing doing = doing_;
    doing_ = Doing::Nothing;
    if (doing == Doing::Selecting) {
        // A click clears a selection; with none it selects its one cell.
        if (!dragged_ && to_ == from_) {
            if (!hadSelection_) context.selection = BoxOf(from_, from_);
            return;
        }
        context.selection = BoxOf(from_, to_);
        return;
    }
    if (doing != Doing::Moving || !context.selection) return;
    const std::int64_t dx = to_.x - from_.x, dy = to_.y - from_.y;
    // A release back in the press cell leaves level and selection as they were, whatever drags
    // came between.
    if (dx == 0 && dy == 0) return;
    MoveRegion(context.document, *context.selection, dx, dy);
    CellBox& box = *context.selection;
    // The selection follows what it held: a box (2, 2) to (4, 3) moved by (3, -1) becomes (5, 1)
    // to (7, 2).
    box = CellBox{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
}

bool RectangleSelect::Cancel(EditContext& context) {
    (void)context;
    if (doing_ == Doing::Nothing) return false;
    // A move given up mid-drag changes nothing.
    doing_ = Doing::Nothing;
    return true;
}

ToolPreview RectangleSelect::Preview(const EditContext& context, Cell hover) const {
    (void)context;
    if (doing_ != Doing::Moving) return ToolPreview{};
    const CellBox& box = *context.selection;
    // The clip's corner is the selection's corner shifted by the drag so far.
    ToolPreview preview = ClipPreview(moving_, Cell{box.left + to_.x - from_.x, box.top + to_.y - from_.y});
    (void)hover;
    return preview;
}

void PasteTool::Press(EditContext& context, Cell cell, ToolButton button) {
    if (button == ToolButton::Secondary) return;
    // A missing or empty clipboard edits nothing and only leaves a notice for the screen.
    if (!context.clipboard || context.clipboard->Empty()) {
        context.notice = "Nothing to paste: the clipboard is empty";
        return;
    }
    PasteClip(context.document, *context.clipboard, cell);
}

ToolPreview PasteTool::Preview(const EditContext& context, Cell hover) const {
    if (!context.clipboard) return ToolPreview{};
    return ClipPreview(*context.clipboard, hover);
}

}  // namespace cloudhop
