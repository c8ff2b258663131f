#pragma once

#include "world/edit/region.hpp"
#include "world/edit/tool.hpp"

namespace cloudhop {

// R: a left drag selects a rectangle of cells; a click outside the
// selection clears it (with none, it selects that one cell); a drag that
// starts inside the selection moves what it holds, leaving its cells empty.
// The right button clears the selection.
class RectangleSelect final : public Tool {
public:
    static constexpr std::string_view ToolName = "Select";

    std::string_view Name() const override { return ToolName; }
    void Press(EditContext& context, Cell cell, ToolButton button) override;
    void Drag(EditContext& context, Cell cell) override;
    void Release(EditContext& context, Cell cell) override;
    bool Cancel(EditContext& context) override;
    ToolPreview Preview(const EditContext& context, Cell hover) const override;

private:
    enum class Doing { Nothing, Selecting, Moving };
    Doing doing_ = Doing::Nothing;
    Cell from_;
    Cell to_;
    bool dragged_ = false;
    bool hadSelection_ = false;
    Clip moving_;  // what a move carries, for its preview
};

// The clipboard following the pointer, see-through: a left click puts it
// with its top-left corner in the cell, a right click (or Escape) gives up.
// The editor takes this tool up for Ctrl+V and goes back to the one before.
class PasteTool final : public Tool {
public:
    static constexpr std::string_view ToolName = "Paste";

    std::string_view Name() const override { return ToolName; }
    void Press(EditContext& context, Cell cell, ToolButton button) override;
    ToolPreview Preview(const EditContext& context, Cell hover) const override;
};

// The see-through picture of a clip with its top-left corner at `at`.
ToolPreview ClipPreview(const Clip& clip, Cell at);

}  // namespace cloudhop
