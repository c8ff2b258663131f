# The editor's tools in the real window: copy and paste with R, Ctrl+C and
# Ctrl+V, undo of the paste alone; a rectangle fill; an eyedropper pick
# placed with the brush; and a click at zoom 1/2 landing in the cell drawn
# under the pointer.
source "$(dirname "$0")/editor_lib.sh"

start_xvfb
make_sandbox
TILE=terrain_stone_block
OTHER=terrain_grass_block

# Whether level.json holds a tile of that name in that cell.
has_tile() {
  grep -Pzoq "\"name\": \"$1\",\n\s*\"grid_x\": $2,\n\s*\"grid_y\": $3\n" "$LEVEL"
}
expect_tile_at() { has_tile "$@" || fail "level.json has no $1 at ($2, $3)"; }
expect_no_tile_at() { ! has_tile "$@" || fail "level.json still has $1 at ($2, $3)"; }
# A left drag from one view cell to another.
drag_cells() {
  point $((64 * $1 + 20)) $((64 * $2 + 30))
  xdotool mousedown 1; sleep 0.2
  point $((64 * $3 + 20)) $((64 * $4 + 30))
  xdotool mouseup 1; sleep 0.3
}

start_and_play
press 1
pick_tile "$TILE"
click_cell 2 3
# Select it, copy, two cells right, paste: the second Ctrl+V places.
press r
click_cell 2 3
press ctrl+c
point $((64 * 4 + 9)) $((64 * 3 + 57))
press ctrl+v
press ctrl+v
press Return
sleep 0.3
expect_tile_at "$TILE" 2 3
expect_tile_at "$TILE" 4 3
# Undo takes back the paste only.
press ctrl+z
press Return
sleep 0.3
expect_tile_at "$TILE" 2 3
expect_no_tile_at "$TILE" 4 3

# A rectangle of three cells filled with the picker's tile.
press Escape  # the selection goes; the editor stays
drag_cells 6 2 8 2
press f
click_cell 7 2
press Return
sleep 0.3
for x in 6 7 8; do expect_tile_at "$TILE" "$x" 2; done

# The eyedropper takes the stone back after another tile was chosen, and
# the brush places it.
press Escape
pick_tile "$OTHER"
press b
xdotool keydown alt; sleep 0.1
click_cell 2 3
xdotool keyup alt; sleep 0.2
click_cell 10 4
press Return
sleep 0.3
expect_tile_at "$TILE" 10 4
[[ $(grep -c "^editor: selected \"$TILE\" (tab=0 flipped=false)$" "$TMP/game.out") -ge 2 ]] \
  || fail "the eyedropper did not print its selection: $(cat "$TMP/game.out")"

# At zoom 1/2 a cell is 32 pixels: the click lands in the cell drawn there.
press minus
click_at $((32 * 12 + 5)) $((32 * 5 + 27))
press Return
sleep 0.3
expect_tile_at "$TILE" 12 5
close_and_expect_exit "$WIN" 3
echo "editor tools window test passed"
