/*
 * Tests the level editor's tools through a Rig: a LevelDocument built from drawn rows and saved to
 * a temporary folder, plus the selection, clipboard and picker item the editor would hand the
 * tools. Each script draws a level and runs gestures or commands through the ToolManager. It then
 * compares the drawn result and the number of undo steps. Undoing everything and saving must give
 * back the loaded bytes, and redoing must give the edited ones again. Further tests check that
 * brush lines have no gaps, that a flood fill in empty space is bounded, and that refused edits
 * change nothing and leave a notice.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "world/edit/brush.hpp"
#include "world/edit/fill.hpp"
#include "world/edit/level_document.hpp"
#include "world/edit/region.hpp"
#include "world/edit/select.hpp"

namespace cloudhop {
namespace {

using testing::ReadText;
using testing::TempDir;

// A small level drawn as rows: a letter is a tile of that one-letter name,
// its capital the same tile mirrored, '.' nothing. Placements are drawn the
// same way in rows of their own ("f" a placement named "f").
struct Rows {
    std::vector<std::string> tiles;
    std::vector<std::string> entities;
};

// The editor's tools over a document loaded from files, with the
// selection, clipboard and picker choice the editor would hand them.
class Rig {
public:
    explicit Rig(const Rows& rows) : document(dir.File("level.json"), dir.File("entities.json")) {
        for (size_t y = 0; y < rows.tiles.size(); ++y) {
            for (size_t x = 0; x < rows.tiles[y].size(); ++x) {
                const char c = rows.tiles[y][x];
                if (c == '.') continue;
                // The lowercase letter is the tile's name and a capital marks it mirrored, so 'D'
                // is tile "d" mirrored.
                document.Tiles().Place(std::string(1, static_cast<char>(std::tolower(c))), static_cast<std::int64_t>(x),
                                       static_cast<std::int64_t>(y), std::isupper(c) != 0);
            }
        }
        for (size_t y = 0; y < rows.entities.size(); ++y) {
            for (size_t x = 0; x < rows.entities[y].size(); ++x) {
                const char c = rows.entities[y][x];
                if (c == '.') continue;
                document.Entities().Place(std::string(1, static_cast<char>(std::tolower(c))),
                                          static_cast<std::int64_t>(x), static_cast<std::int64_t>(y),
                                          std::isupper(c) != 0);
            }
        }
        // Saving here writes both files, so loaded holds the bytes that a later
        // undo-everything-then-save must reproduce.
        for (const auto& saved : document.Save()) EXPECT_TRUE(saved.result);
        loaded = Bytes();
        tools.Add(std::make_unique<Brush>());
        tools.Add(std::make_unique<RectangleSelect>());
        tools.Add(std::make_unique<FillTool>());
        tools.Add(std::make_unique<PasteTool>());
    }

    // A fresh context per call over the rig's own fields; the scripts rely on a select gesture
    // setting rig.selection, which Copy reads later.
    EditContext Context() { return EditContext{document, item, selection, clipboard}; }
    void Use(std::string_view tool) {
        EditContext context = Context();
        tools.Choose(context, tool);
    }
    void Tile(const std::string& name, bool flipped = false) { item = SelectedItem{name, true, flipped}; }
    void Entity(const std::string& name, bool flipped = false) { item = SelectedItem{name, false, flipped}; }
    // A press at the first cell, drags through the others, a release at the last.
    void Gesture(std::vector<Cell> cells, ToolButton button = ToolButton::Primary) {
        EditContext context = Context();
        // A one-cell gesture presses and releases at the same cell with no drag in between.
        tools.Press(context, cells.front(), button);
        for (size_t i = 1; i < cells.size(); ++i) tools.Drag(context, cells[i]);
        tools.Release(context, cells.back());
        // The notice comes from this call's context, so it holds what the last gesture said.
        notice = context.notice;
    }
    template <typename Edits>
    void Command(Edits edits) {
        EditContext context = Context();
        // Every edit made inside one Command call is one undo step; the cut script's two calls
        // give two.
        tools.Command(context, [&] { edits(context); });
        notice = context.notice;
    }

    std::string Bytes() const { return *document.Tiles().Encode() + "\n--\n" + *document.Entities().Encode(); }
    std::string Saved() {
        for (const auto& saved : document.Save()) EXPECT_TRUE(saved.result);
        return ReadText(dir.File("level.json")) + "\n--\n" + ReadText(dir.File("entities.json"));
    }
    Rows Drawn(size_t width, size_t height) const {
        Rows rows{std::vector<std::string>(height, std::string(width, '.')),
                  std::vector<std::string>(height, std::string(width, '.'))};
        const auto put = [&](std::vector<std::string>& grid, std::int64_t x, std::int64_t y, const std::string& name,
                             bool flipped) {
            // Cells outside the requested width and height are skipped, so edits beyond the drawn
            // area do not show.
            if (x < 0 || y < 0 || x >= static_cast<std::int64_t>(width) || y >= static_cast<std::int64_t>(height)) return;
            char& c = grid[static_cast<size_t>(y)][static_cast<size_t>(x)];
            // The first of several in a cell, as every edit sees it.
            if (c == '.') c = flipped ? static_cast<char>(std::toupper(name[0])) : name[0];
        };
        // Tiles go in list order, so the first tile of a cell is the one drawn.
        for (const PlacedTile& t : document.Tiles().Tiles) put(rows.tiles, t.GridX, t.GridY, t.Name, t.FlippedH);
        for (const PlacedEntity& e : document.Placements()) put(rows.entities, e.GridX, e.GridY, e.Type, e.FlippedH);
        return rows;
    }

    TempDir dir;
    LevelDocument document;
    std::optional<CellBox> selection;
    std::optional<Clip> clipboard;
    SelectedItem item;
    ToolManager tools;
    // The bytes of both files just after the constructor's save; a script may reset it when it
    // changes the starting level.
    std::string loaded;
    std::string notice;
};

struct Script {
    const char* what;
    Rows before;
    std::function<void(Rig&)> edit;
    Rows after;
    // The number of undo steps the edit must leave.
    size_t steps;
};

void Copy(Rig& rig) {
    // With no selection the clipboard keeps what it held.
    if (rig.selection) rig.clipboard = CopyRegion(rig.document, *rig.selection);
}

std::vector<Script> Scripts() {
    return {
        {"a brush drag paints every cell it crosses, as one step",
         {{"......", "......", "......"}, {}},
         [](Rig& rig) {
             rig.Tile("g");
             // (0,0) to (5,2) crosses 5 + 2 + 1 = 8 cells, each sharing an edge with the one
             // before: two in row 0, four in row 1, two in row 2.
             rig.Gesture({{0, 0}, {5, 2}});
         },
         {{"gg....", ".gggg.", "....gg"}, {"......", "......", "......"}},
         1},
        {"a right drag clears tiles and placements along the way",
         {{"gggg", "dddd"}, {"f...", "...."}},
         [](Rig& rig) {
             rig.Tile("x");
             // The secondary button clears each cell's tile and placement; (2,0) is cleared too
             // because the drag from (1,0) to (3,0) crosses it, and row 1 is untouched.
             rig.Gesture({{0, 0}, {1, 0}, {3, 0}}, ToolButton::Secondary);
         },
         {{"....", "dddd"}, {"....", "...."}},
         1},
        {"a drag that changes nothing is no step",
         {{"gg"}, {}},
         [](Rig& rig) {
             rig.Tile("g");
             // Painting g over g changes nothing, so the history gets no step.
             rig.Gesture({{0, 0}, {1, 0}});
         },
         {{"gg"}, {".."}},
         0},
        {"copy and paste keep mirroring and placements",
         {{"gD..", "....", "...."}, {".F..", "....", "...."}},
         [](Rig& rig) {
             rig.Use(RectangleSelect::ToolName);
             // Selects (0,0) to (1,0); the select gesture adds no step, so the paste is the only
             // one.
             rig.Gesture({{0, 0}, {1, 0}});
             Copy(rig);
             // The paste cell is where the clip's top-left goes: g from (0,0) lands on (2,2), the
             // mirrored D on (3,2), and the placement F from (1,0) on (3,2).
             rig.Command([](EditContext& c) { PasteClip(c.document, *c.clipboard, Cell{2, 2}); });
         },
         {{"gD..", "....", "..gD"}, {".F..", "....", "...F"}},
         1},
        {"paste replaces the cells it covers, and leaves the rest",
         {{"g.", "dd"}, {}},
         [](Rig& rig) {
             rig.selection = CellBox{0, 0, 1, 0};
             Copy(rig);
             rig.Use(PasteTool::ToolName);
             // The one-row clip "g." pasted at (0,1) puts g on (0,1); its empty cell leaves the d
             // at (1,1) in place.
             rig.Gesture({{0, 1}});
         },
         {{"g.", "gd"}, {"..", ".."}},
         1},
        {"cut empties the selection; the clip goes elsewhere",
         {{"ab..", "cd.."}, {"f...", "...."}},
         [](Rig& rig) {
             rig.selection = CellBox{0, 0, 1, 1};
             // Copy and clear in one command make one step; the paste below is a second.
             rig.Command([](EditContext& c) {
                 c.clipboard = CopyRegion(c.document, *c.selection);
                 ClearRegion(c.document, *c.selection);
             });
             rig.Command([](EditContext& c) { PasteClip(c.document, *c.clipboard, Cell{2, 0}); });
         },
         {{"..ab", "..cd"}, {"..f.", "...."}},
         2},
        {"dragging inside the selection moves it, covering what it lands on",
         {{"ab..", "..cc"}, {"f...", "...."}},
         [](Rig& rig) {
             rig.Use(RectangleSelect::ToolName);
             rig.Gesture({{0, 0}, {1, 0}});
             // Pressing at (0,0) inside the selection and releasing at (2,1) moves it by (+2, +1):
             // a and b land on (2,1) and (3,1) over the c tiles, f goes from (0,0) to (2,1), and
             // the old cells are left empty.
             rig.Gesture({{0, 0}, {1, 0}, {2, 1}});
             EXPECT_EQ(rig.selection, (CellBox{2, 1, 3, 1})) << "the selection moves with it";
         },
         {{"....", "..ab"}, {"....", "..f."}},
         1},
        {"fill puts the item in every selected cell",
         {{"g...", "...."}, {}},
         [](Rig& rig) {
             rig.selection = CellBox{1, 0, 3, 0};
             rig.Use(FillTool::ToolName);
             rig.Tile("w", true);
             // The press is at (0,1), outside the selection, yet the selected cells (1,0) to (3,0)
             // are the ones filled, with the mirrored W.
             rig.Gesture({{0, 1}});
         },
         {{"gWWW", "...."}, {"....", "...."}},
         1},
        {"a flood fill takes the connected cells of the same tile only",
         {{"ggd.", "g.dg", "ggdg"}, {}},
         [](Rig& rig) {
             rig.Use(FillTool::ToolName);
             rig.Tile("s");
             // From (0,0), the g cells joined to it by edges are (1,0), (0,1), (0,2) and (1,2);
             // the g tiles in column 3 are cut off by the d column and stay.
             rig.Gesture({{0, 0}});
         },
         {{"ssd.", "s.dg", "ssdg"}, {"....", "....", "...."}},
         1},
        {"delete clears tiles and placements of the selection, every one of a cell",
         {{"abc", "def"}, {".f.", "..."}},
         [](Rig& rig) {
             rig.document.Tiles().InsertAt(0, {"z", 1, 0, false});  // a second tile in (1, 0)
             // The baseline is taken again so that the inserted tile is part of what undoing must
             // restore.
             rig.loaded = rig.Bytes();
             rig.selection = CellBox{1, 0, 2, 1};
             rig.Command([](EditContext& c) { ClearRegion(c.document, *c.selection); });
             // Both tiles of (1,0) are gone, not only the first.
             EXPECT_FALSE(rig.document.Tiles().FirstInCell(1, 0));
         },
         {{"a..", "d.."}, {"...", "..."}},
         1},
        {"a column goes in at the pointer: everything right of it, the exit too, moves right",
         {{"ggge", "gggg"}, {"..f.", "...."}},
         [](Rig& rig) { rig.Command([](EditContext& c) { EXPECT_FALSE(InsertColumn(c.document, 2)); }); },
         {{"gg.ge", "gg.gg"}, {"...f.", "....."}},
         1},
        {"a column goes out: its cells go, everything right of it moves left",
         {{"gage", "gbgg"}, {"..f.", "...."}},
         [](Rig& rig) { rig.Command([](EditContext& c) { EXPECT_FALSE(RemoveColumn(c.document, 2)); }); },
         {{"gae.", "gbg."}, {"....", "...."}},
         1},
    };
}

// Each script's result; each gesture one step; undoing them all and saving
// gives the loaded bytes, and redoing gives the edited ones again.
TEST(EditTools, ScriptsEditAsDrawnAndUndoExactly) {
    for (const Script& script : Scripts()) {
        SCOPED_TRACE(script.what);
        Rig rig(script.before);
        script.edit(rig);
        // The width comes from the first expected tile row; all rows of a script have the same
        // width.
        const size_t width = script.after.tiles.front().size(), height = script.after.tiles.size();
        const Rows drawn = rig.Drawn(width, height);
        EXPECT_EQ(drawn.tiles, script.after.tiles);
        EXPECT_EQ(drawn.entities, script.after.entities);
        EXPECT_EQ(rig.document.History().UndoSteps(), script.steps);
        const std::string edited = rig.Bytes();
        while (rig.document.History().Undo()) {
        }
        // Undoing every step and then saving must give the files as the Rig constructor saved
        // them.
        EXPECT_EQ(rig.Saved(), rig.loaded);
        while (rig.document.History().Redo()) {
        }
        EXPECT_EQ(rig.Bytes(), edited);
    }
}

TEST(EditTools, ABrushStrokeLeavesNoCellOut) {
    // The ends include negative cells and every direction; pairing each end with itself also
    // covers a one-cell stroke.
    const Cell ends[] = {{0, 0}, {7, 0}, {0, 9}, {-5, 3}, {13, -8}, {-20, -20}, {3, 1}};
    for (const Cell from : ends) {
        for (const Cell to : ends) {
            const std::vector<Cell> line = CellsAlong(from, to);
            EXPECT_EQ(line.front(), from);
            EXPECT_EQ(line.back(), to);
            // The cell count is the sum of the x and y distances plus one; for example, (-20,-20)
            // to (13,-8) gives 33 + 12 + 1 = 46 cells.
            EXPECT_EQ(line.size(), static_cast<size_t>(std::llabs(to.x - from.x) + std::llabs(to.y - from.y) + 1));
            for (size_t i = 1; i < line.size(); ++i) {
                EXPECT_EQ(std::llabs(line[i].x - line[i - 1].x) + std::llabs(line[i].y - line[i - 1].y), 1)
                    << "each cell shares an edge with the one before";
            }
        }
    }
}

TEST(EditTools, AFloodFillInOpenSkyStopsAScreenBeyondTheLevel) {
    Rig rig({{"..", ".g"}, {}});
    rig.Use(FillTool::ToolName);
    rig.Tile("s");
    // The fill starts in the empty cell (0,0), so it spreads through empty cells around the single
    // g tile.
    rig.Gesture({{0, 0}});
    // One tile at (1, 1): a screen beyond it on every side, less that tile.
    const auto cells = (2 * ScreenColumns + 1) * (2 * ScreenRows + 1);
    // The box holds (2 * ScreenColumns + 1) * (2 * ScreenRows + 1) cells; every cell but g's is
    // filled, and g's own tile brings the tile count to exactly that number.
    EXPECT_EQ(static_cast<std::int64_t>(rig.document.Tiles().Tiles.size()), cells);
    EXPECT_EQ(rig.document.History().UndoSteps(), 1u);
    // The extent now spans the filled box, centred on the g tile at (1,1).
    EXPECT_EQ(rig.document.Extent(), (CellBox{1 - ScreenColumns, 1 - ScreenRows, 1 + ScreenColumns, 1 + ScreenRows}));
}

TEST(EditTools, BadInputChangesNothingAndSaysWhy) {
    Rig rig({{"gg"}, {}});
    // Fill with nothing chosen in the picker.
    rig.Use(FillTool::ToolName);
    // No item is chosen in the picker, so the fill refuses and leaves a notice.
    rig.Gesture({{0, 0}});
    EXPECT_NE(rig.notice, "");
    // Paste with an empty clipboard.
    rig.Use(PasteTool::ToolName);
    rig.Gesture({{0, 0}});
    EXPECT_NE(rig.notice, "");
    // Columns at the player's start, and the last column.
    rig.Command([](EditContext& c) {
        // Here a true return goes with a refused edit.
        EXPECT_TRUE(InsertColumn(c.document, StartColumn()));
        EXPECT_TRUE(RemoveColumn(c.document, 0));
    });
    Rig single({{"..g"}, {}});
    // Removing column 2, the last one holding anything, is refused, and so is removing column 9,
    // beyond it.
    single.Command([](EditContext& c) { EXPECT_TRUE(RemoveColumn(c.document, 2)); });
    single.Command([](EditContext& c) { EXPECT_TRUE(RemoveColumn(c.document, 9)); });
    EXPECT_EQ(rig.Bytes(), rig.loaded);
    EXPECT_EQ(single.Bytes(), single.loaded);
    // Refused edits add no undo step in either rig.
    EXPECT_EQ(rig.document.History().UndoSteps() + single.document.History().UndoSteps(), 0u);
}

}  // namespace
}  // namespace cloudhop
