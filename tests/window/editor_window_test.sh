# The editor in the real window: pick a tile in the picker, place it, save
# with Return; the saved level holds it and a restarted game draws it. Then
# the same in a 2560x1440 window, where the tile must land under the pointer.
source "$(dirname "$0")/editor_lib.sh"

start_xvfb
make_sandbox

# 1280x720: place, save, check the files and the printed lines.
TILE=terrain_dirt_center
start_and_play
before="$TMP/before.png"
press 1
point 1200 40
screenshot "$WIN" "$before"
press 1
[[ $(pixel "$before" $((64 * 5 + 32)) $((64 * 2 + 32))) != $(pixel "$ATLAS_PNG" 224 160) ]] \
  || fail "cell (5, 2) should start empty"
place_and_save "$TILE" 5 2
expect_output_line "editor: selected \"$TILE\" (tab=0 flipped=false)"
expect_output_line "editor: tilemap saved to level.json"
expect_output_line "editor: entities saved to entities.json"
expect_saved_last "$TILE" 5 2
grep -q '"entities": \[' "$TMP/game/Resources/entities.json" || fail "entities.json not written"
close_and_expect_exit "$WIN" 3

# A new run of the same game reads the tile back and draws it.
start_and_play
press 1
point 1200 40
sleep 0.3
shot="$TMP/restart.png"
screenshot "$WIN" "$shot"
expect_tile_drawn "$shot" "$TILE" 5 2
close_and_expect_exit "$WIN" 3

# 2560x1440: the canvas is shown at twice its size, so the pointer at window
# (2x, 2y) stands over canvas (x, y); the tile goes where it is drawn.
SCALE=2
TILE=terrain_stone_block
start_and_play
place_and_save "$TILE" 7 3
expect_output_line "editor: selected \"$TILE\" (tab=0 flipped=false)"
expect_output_line "editor: tilemap saved to level.json"
expect_saved_last "$TILE" 7 3
point 1200 40
sleep 0.3
shot="$TMP/double.png"
screenshot "$WIN" "$shot"
expect_tile_drawn "$shot" "$TILE" 7 3
expect_tile_drawn "$shot" terrain_dirt_center 5 2
close_and_expect_exit "$WIN" 3
echo "editor window test passed"
