# Driving the editor in the real window: used by the install test, which
# places tiles through the picker. Source after lib.sh, then use_atlas with
# the assets directory the game under test reads.

use_atlas() {
  ATLAS="$1/spritesheet-tiles-default.xml"
  ATLAS_PNG="$1/spritesheet-tiles-default.png"
  [[ -f $ATLAS ]] || fail "no tile atlas at $ATLAS"
}

# Index of a sprite in atlas order (the order of the picker's first tab).
atlas_index() {
  grep -o '<SubTexture name="[^"]*"' "$ATLAS" | sed 's/.*name="//; s/"$//' \
    | grep -nx "$1" | cut -d: -f1 | awk '{print $1 - 1}'
}

# Prints "x y" of a sprite's top-left corner in the atlas image.
atlas_origin() {
  grep "<SubTexture name=\"$1\"" "$ATLAS" | sed 's/.* x="\([0-9]*\)" y="\([0-9]*\)".*/\1 \2/'
}

# The window's scale; pointer positions are given in canvas pixels.
SCALE=1
point() { xdotool mousemove --window "$WIN" $(($1 * SCALE)) $(($2 * SCALE)); sleep 0.15; }
click_at() { point "$1" "$2"; xdotool click "${3:-1}"; sleep 0.3; }
press() { xdotool windowfocus --sync "$WIN" 2>/dev/null || true; xdotool key "$1"; sleep 0.3; }

start_and_play() {
  start_game
  WIN=$(wait_window)
  if ((SCALE != 1)); then
    local want="$((1280 * SCALE))x$((720 * SCALE))"
    # At the screen's corner, so that the whole window can be pointed at.
    xdotool windowmove --sync "$WIN" 0 0
    xdotool windowsize "$WIN" $((1280 * SCALE)) $((720 * SCALE))
    for _ in $(seq 50); do
      [[ $(window_size "$WIN") == "$want" ]] && break
      sleep 0.1
    done
    [[ $(window_size "$WIN") == "$want" ]] || fail "window did not resize to $want"
    sleep 0.5
  fi
  click_at 640 288  # "Start New"
  sleep 0.5
}

# Places tile $1 in grid cell ($2, $3) through the picker and saves.
place_and_save() {
  local name=$1 gx=$2 gy=$3 index
  index=$(atlas_index "$name")
  [[ -n $index ]] || fail "$name is not in the tile atlas"
  ((index < 56)) || fail "$name is not on the picker's first page"
  press 1
  press i
  click_at $((355 + 70 * (index % 8) + 32)) $((130 + 70 * (index / 8) + 32))
  # Not the cell's centre: the pointer anywhere inside it picks the cell.
  click_at $((64 * gx + 9)) $((64 * gy + 57))
  press Return
  sleep 0.3
}

expect_output_line() {
  grep -qxF "$1" "$TMP/game.out" || fail "no line '$1' in: $(cat "$TMP/game.out")"
}

# The new tile is the last of the list, written in the file's exact form
# (in the sandbox's level.json unless a file is given).
expect_saved_last() {
  local name=$1 gx=$2 gy=$3 file=${4:-$TMP/game/Resources/level.json} content block
  content=$(<"$file")
  block=$(printf '    {\n      "name": "%s",\n      "grid_x": %d,\n      "grid_y": %d\n    }\n  ],\n  "CameraX": 0,\n  "WaterScrollX": ' \
    "$name" "$gx" "$gy")
  [[ $content == *"$block"* ]] || fail "level.json does not end its tiles with $name at ($gx, $gy): $content"
  [[ $(tail -c1 "$file") == "}" ]] || fail "level.json should end at its closing brace"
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
