#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/edit/level_document.hpp"

namespace cloudhop {

// A grid cell of the level.
struct Cell {
    std::int64_t x = 0, y = 0;
    bool operator==(const Cell&) const = default;
};

// The left button acts (places, selects, fills); the right one takes away
// or cancels.
enum class ToolButton { Primary, Secondary };

// What the picker has chosen: a tile (the Tiles tab) or a placement (the
// other tabs), mirrored or not. Without a name there is nothing to place,
// but the tab still says what a right click clears.
struct SelectedItem {
    std::optional<std::string> name;
    bool tile = true;
    bool flipped = false;
};

struct Clip;

// What an edit acts on and with: the level, the picker's choice, the
// rectangle of cells selected and the clipboard (both the editor's, kept
// across levels), and a line a tool may leave for the screen.
struct EditContext {
    LevelDocument& document;
    SelectedItem selected;
    std::optional<CellBox>& selection;
    std::optional<Clip>& clipboard;
    std::string notice = {};
};

// What a tool shows over the level for the cell under the pointer, drawn by
// the game: the cursor cell, see-through items, outlined rectangles.
struct ToolPreview {
    struct Ghost {
        Cell cell;
        std::string name;
        bool tile = true;
        bool flipped = false;
    };
    bool cursor = true;
    std::vector<Ghost> ghosts;
    std::vector<CellBox> outlines;
};

// Puts the item in the cell, replacing the cell's first tile (or
// placement); nothing without a name.
void PlaceItem(LevelDocument& document, const SelectedItem& item, Cell cell);
// The item seen through at the cell under the pointer, over the cursor.
ToolPreview ItemPreview(const SelectedItem& item, Cell hover);

// An editing tool: a gesture is a press, any number of drags to other cells
// and a release, all in cell coordinates. Tools edit through the document's
// history; the tool manager makes each gesture one undo step.
class Tool {
public:
    virtual ~Tool() = default;
    // As the editor's HUD names it.
    virtual std::string_view Name() const = 0;
    virtual void Press(EditContext& context, Cell cell, ToolButton button) = 0;
    // The pointer moved to another cell with the button still down.
    virtual void Drag(EditContext& context, Cell cell) {
        (void)context;
        (void)cell;
    }
    virtual void Release(EditContext& context, Cell cell) {
        (void)context;
        (void)cell;
    }
    // Escape: drop what the tool holds; true when there was something.
    virtual bool Cancel(EditContext& context) {
        (void)context;
        return false;
    }
    virtual ToolPreview Preview(const EditContext& context, Cell hover) const;
};

// The tools by name (the editor's key table gives each its key), the
// active one, and the gesture under way: every gesture is one undo step,
// however many events it takes, and a gesture that changes nothing is none.
class ToolManager {
public:
    // The first tool added is the active one.
    void Add(std::unique_ptr<Tool> tool);
    const std::vector<std::unique_ptr<Tool>>& Tools() const { return tools_; }
    Tool& Active() { return *tools_.at(active_); }
    const Tool& Active() const { return *tools_.at(active_); }
    // Makes the tool of that name active (ending a gesture under way);
    // false when there is none.
    bool Choose(EditContext& context, std::string_view name);

    // Each returns true when the level changed.
    bool Press(EditContext& context, Cell cell, ToolButton button);
    bool Drag(EditContext& context, Cell cell);
    bool Release(EditContext& context, Cell cell);
    bool Gesturing() const { return gesturing_; }
    // A command outside any gesture (a paste key, a column), as one step.
    template <typename Edits>
    bool Command(EditContext& context, Edits edits) {
        EndGesture(context);
        return run(context, edits, false);
    }
    // Ends a gesture whose release never came (the button went up outside).
    void EndGesture(EditContext& context);

private:
    template <typename Act>
    bool run(EditContext& context, Act act, bool joining = true) {
        EditHistory& history = context.document.History();
        const std::uint64_t before = history.Revision();
        history.Begin();
        act();
        // Committed at every event, so undo and the unsaved mark see the
        // gesture at once; the events after the first join its step.
        if (!joining) {
            history.Commit();
        } else if (history.CommitJoining(step_.value_or(~std::uint64_t{0}))) {
            step_ = history.NewestStep();
        }
        return history.Revision() != before;
    }

    std::vector<std::unique_ptr<Tool>> tools_;
    size_t active_ = 0;
    bool gesturing_ = false;
    std::optional<std::uint64_t> step_;  // the gesture's step, once it made one
    Cell last_;
};

}  // namespace cloudhop
