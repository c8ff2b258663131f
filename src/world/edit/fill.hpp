#pragma once

#include "world/edit/region.hpp"
#include "world/edit/tool.hpp"

namespace cloudhop {

// F: a left click fills the selection with the picker's item, or without a
// selection the 4-connected cells around the one clicked that hold the same
// tile (or none), as far as the level's extent and a screen beyond it.
class FillTool final : public Tool {
public:
    static constexpr std::string_view ToolName = "Fill";

    std::string_view Name() const override { return ToolName; }
    void Press(EditContext& context, Cell cell, ToolButton button) override;
    ToolPreview Preview(const EditContext& context, Cell hover) const override;
};

}  // namespace cloudhop
