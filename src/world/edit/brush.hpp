#pragma once

#include "world/edit/tool.hpp"

namespace cloudhop {

// Places the selected item in the cell (left button), or clears the cell
// (right button: its placement, and with a tile selected its tile too);
// dragging does the same in every cell the pointer crosses.
class Brush final : public Tool {
public:
    static constexpr std::string_view ToolName = "Brush";

    std::string_view Name() const override { return ToolName; }
    void Press(EditContext& context, Cell cell, ToolButton button) override;
    void Drag(EditContext& context, Cell cell) override;
    ToolPreview Preview(const EditContext& context, Cell hover) const override;

private:
    void paint(EditContext& context, Cell cell) const;

    ToolButton button_ = ToolButton::Primary;
    Cell last_;
};

// The cells of a line from `from` to `to`, both ends included, each sharing
// an edge with the one before: a fast stroke leaves no cell out.
std::vector<Cell> CellsAlong(Cell from, Cell to);

}  // namespace cloudhop
