# Helpers for window tests that drive the editor: pointer positions are
# given in canvas pixels and turned into window positions by the window's
# scale (SCALE) and the offset of the canvas in it (OX, OY).
declare -F make_sandbox >/dev/null || source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The tile atlas of the game under test: the build's, unless a test runs
# another copy (an installed one) and names its assets folder.
use_atlas() {
  ATLAS="$1/spritesheet-tiles-default.xml"
  ATLAS_PNG="$1/spritesheet-tiles-default.png"
  [[ -f $ATLAS ]] || fail "no tile atlas at $ATLAS"
}
use_atlas "$BUILD_DIR/Resources/assets"
# The level file the game saves (the sandbox's unless a test says otherwise).
LEVEL="$TMP/game/Resources/level.json"
ENTITIES="$TMP/game/Resources/entities.json"

SCALE=1
OX=0
OY=0

# Index of a sprite in atlas order (the order of the picker's first tab).
atlas_index() {
  grep -o '<SubTexture name="[^"]*"' "$ATLAS" | sed 's/.*name="//; s/"$//' \
    | grep -nx "$1" | cut -d: -f1 | awk '{print $1 - 1}'
}

# Prints "x y" of a sprite's top-left corner in the atlas image.
atlas_origin() {
  grep "<SubTexture name=\"$1\"" "$ATLAS" | sed 's/.* x="\([0-9]*\)" y="\([0-9]*\)".*/\1 \2/'
}

point() { xdotool mousemove --window "$WIN" $((OX + $1 * SCALE)) $((OY + $2 * SCALE)); sleep 0.15; }
# A click at a window position itself, not a canvas one.
click_window() { xdotool mousemove --window "$WIN" "$1" "$2"; sleep 0.15; xdotool click "${3:-1}"; sleep 0.3; }
click_at() { point "$1" "$2"; xdotool click "${3:-1}"; sleep 0.3; }
press() { xdotool windowfocus --sync "$WIN" 2>/dev/null || true; xdotool key "$1"; sleep 0.3; }

# Resizes the window to $1 x $2 at the screen's corner, so that the whole
# window can be pointed at.
size_window() {
  xdotool windowmove --sync "$WIN" 0 0
  resize_window "$WIN" "$1" "$2"
}

# Starts the game, sized for SCALE, and clicks "Start New".
start_and_play() {
  start_game
  WIN=$(wait_window)
  ((SCALE != 1)) && size_window $((1280 * SCALE)) $((720 * SCALE))
  click_at 640 288  # "Start New"
  sleep 0.5
}

# Selects tile $1 in the picker (the editor must be on).
pick_tile() {
  local index
  index=$(atlas_index "$1")
  [[ -n $index ]] || fail "$1 is not in the tile atlas"
  ((index < 56)) || fail "$1 is not on the picker's first page"
  press i
  click_at $((355 + 70 * (index % 8) + 32)) $((130 + 70 * (index / 8) + 32))
}

# Places tile $1 in grid cell ($2, $3) through the picker and saves.
place_and_save() {
  press 1
  pick_tile "$1"
  click_cell "$2" "$3"
  press Return
  sleep 0.3
}

# Clicks in the canvas cell ($1, $2) of the view, not at its centre: the
# pointer anywhere inside a cell picks it.
click_cell() { click_at $((64 * $1 + 9)) $((64 * $2 + 57)) "${3:-1}"; }

expect_output_line() {
  grep -qxF "$1" "$TMP/game.out" || fail "no line '$1' in: $(cat "$TMP/game.out")"
}

# The new tile is the last of the list, written in the file's exact form,
# with the view's position saved beside it.
expect_saved_last() {
  local name=$1 gx=$2 gy=$3 camera=${4:-0} content block
  content=$(<"$LEVEL")
  block=$(printf '    {\n      "name": "%s",\n      "grid_x": %d,\n      "grid_y": %d\n    }\n  ],\n  "CameraX": %s,\n  "WaterScrollX": ' \
    "$name" "$gx" "$gy" "$camera")
  [[ $content == *"$block"* ]] || fail "level.json does not end its tiles with $name at ($gx, $gy): $content"
  [[ $(tail -c1 "$LEVEL") == "}" ]] || fail "level.json should end at its closing brace"
}

# Checks that window pixels show the sprite's own pixels at cell (gx, gy).
expect_tile_drawn() {
  local shot=$1 name=$2 gx=$3 gy=$4 ox oy dx dy want
  read -r ox oy < <(atlas_origin "$name")
  for d in "32 32" "20 44" "50 12"; do
    read -r dx dy <<<"$d"
    want=$(pixel "$ATLAS_PNG" $((ox + dx)) $((oy + dy)))
    expect_pixel "$shot" $(((64 * gx + dx) * SCALE)) $(((64 * gy + dy) * SCALE)) "$want"
  done
}
