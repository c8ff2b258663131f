/*
 * Gives tools their default preview and the shared place-an-item helper, and runs the tool
 * manager's gestures. A press first ends any unfinished gesture, then starts a fresh one at its
 * cell. Drags within one cell are dropped, and the release closes the gesture. Every event goes
 * through run, which commits at once and lets later events join the step the first one made.
 */
#include "world/edit/tool.hpp"

#include <utility>

namespace cloudhop {

ToolPreview Tool::Preview(const EditContext& context, Cell hover) const {
    (void)context;
    (void)hover;
    return ToolPreview{};
}

void PlaceItem(LevelDocument& document, const SelectedItem& item, Cell cell) {
    if (!item.name) return;
    EditHistory& history = document.History();
    if (item.tile) {
        history.PlaceTile(*item.name, cell.x, cell.y, item.flipped);
    } else {
        history.PlaceEntity(*item.name, cell.x, cell.y, item.flipped);
    }
}

ToolPreview ItemPreview(const SelectedItem& item, Cell hover) {
    ToolPreview preview;
    if (item.name) preview.ghosts.push_back({hover, *item.name, item.tile, item.flipped});
    return preview;
}

void ToolManager::Add(std::unique_ptr<Tool> tool) { tools_.push_back(std::move(tool)); }

bool ToolManager::Choose(EditContext& context, std::string_view name) {
    for (size_t i = 0; i < tools_.size(); ++i) {
        if (tools_[i]->Name() != name) continue;
        // A gesture under way is released on the old tool before the new one takes over, so it
        // still ends as one step.
        EndGesture(context);
        active_ = i;
        return true;
    }
    return false;
}

bool ToolManager::Press(EditContext& context, Cell cell, ToolButton button) {
    EndGesture(context);
    gesturing_ = true;
    // Forgetting any earlier step keeps this gesture from joining it.
    step_.reset();
    last_ = cell;
    return run(context, [&] { Active().Press(context, cell, button); });
}

bool ToolManager::Drag(EditContext& context, Cell cell) {
    // Moves within the same cell, or after the gesture ended, reach no tool and report no change.
    if (!gesturing_ || cell == last_) return false;
    last_ = cell;
    return run(context, [&] { Active().Drag(context, cell); });
}

bool ToolManager::Release(EditContext& context, Cell cell) {
    if (!gesturing_) return false;
    gesturing_ = false;
    const bool changed = run(context, [&] { Active().Release(context, cell); });
    // Cleared so that the next gesture never joins this one's step.
    step_.reset();
    return changed;
}

void ToolManager::EndGesture(EditContext& context) {
    // Releases at the last cell the gesture reached, as if the button went up there.
    if (gesturing_) Release(context, last_);
}

}  // namespace cloudhop
