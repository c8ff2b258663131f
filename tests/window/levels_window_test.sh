# The level page in the real window: the four shipped levels are listed,
# the second starts a level of its own, and a new level made from the menu
# keeps a tile placed in it across a restart.
source "$(dirname "$0")/lib.sh"

start_xvfb
make_sandbox
[[ -f $TMP/game/Resources/levels/index.json ]] || fail "the build seeded no levels"

# Row i of the level page: the button's face shows 1 px inside its left edge.
level_row_y() { echo $((232 + 46 * $1 + 20)); }
expect_rows() {
  local shot=$1 count=$2 i
  for i in 0 1 2 3 4; do
    if ((i < count)); then
      expect_pixel "$shot" 401 "$(level_row_y $i)" 214,212,200
    else
      expect_pixel "$shot" 401 "$(level_row_y $i)" 192,192,192
    fi
  done
}
# Where the pointer rests while shots are taken: over no button, no cell
# that matters.
rest_pointer() { xdotool mousemove --window "$1" 1270 700; sleep 0.3; }

start_game
win=$(wait_window)
sleep 0.3

click_at "$win" 640 378
screenshot "$win" "$TMP/page.png"
expect_pixel "$TMP/page.png" 900 180 0,0,128
expect_rows "$TMP/page.png" 4

# The first level from Start New, the second from the page.
click_at "$win" 830 492
click_at "$win" 640 288
rest_pointer "$win"
screenshot "$win" "$TMP/first.png"
press Escape
click_at "$win" 640 378
click_at "$win" 640 "$(level_row_y 1)"
rest_pointer "$win"
screenshot "$win" "$TMP/second.png"
[[ $(pixel "$TMP/second.png" 900 180) != 0,0,128 ]] || fail "the second level did not start"
region_differs "$TMP/first.png" "$TMP/second.png" 1280x300+0+420 || fail "the second level looks like the first"

# New Level: the editor on a level of its own; one tile placed and saved.
press Escape
click_at "$win" 640 378
click_at "$win" 470 492
rest_pointer "$win"
screenshot "$win" "$TMP/new-empty.png"
click_at "$win" 352 224
press Return
rest_pointer "$win"
screenshot "$win" "$TMP/new-tile.png"
region_differs "$TMP/new-empty.png" "$TMP/new-tile.png" 64x64+320+192 || fail "no tile shows where it was placed"
grep -q 'editor: tilemap saved' "$TMP/game.out" || fail "no save line: $(cat "$TMP/game.out")"
new_level=$TMP/game/Resources/levels/level-5/level.json
[[ -f $new_level ]] || fail "no level-5 folder: $(ls "$TMP/game/Resources/levels")"
grep -q '"level-5"' "$TMP/game/Resources/levels/index.json" || fail "level-5 is not in the index"
cmp -s "$TMP/game/Resources/level.json" "$BUILD_DIR/Resources/level.json" || fail "the first level was written"
close_and_expect_exit "$win" 3

# After a restart the new level is listed and holds the tile.
start_game
win=$(wait_window)
sleep 0.3
click_at "$win" 640 378
screenshot "$win" "$TMP/page-after.png"
expect_rows "$TMP/page-after.png" 5
click_at "$win" 640 "$(level_row_y 4)"
press 1
rest_pointer "$win"
screenshot "$win" "$TMP/reopened.png"
region_differs "$TMP/new-tile.png" "$TMP/reopened.png" 64x64+320+192 && fail "the tile is gone after the restart"
close_and_expect_exit "$win" 3
echo "levels window test passed"
