# The editor with a plain mouse and keyboard, in the real window: arrow keys
# scroll the view one cell per press, and clicks in the black bars of a
# 1920x1080 window change no cell.
source "$(dirname "$0")/editor_lib.sh"

start_xvfb
make_sandbox
TILE=terrain_stone_block

# Three presses of the right arrow: the view starts three cells on, so the
# click in view cell (2, 3) places in level cell (5, 3), and the save keeps
# the view at 192.
start_and_play
press 1
press Right
press Right
press Right
pick_tile "$TILE"
click_cell 2 3
press Return
sleep 0.3
expect_saved_last "$TILE" 5 3 192
close_and_expect_exit "$WIN" 3

# 1920x1080 shows the canvas at its own size with bars of 320 and 180 px.
cp "$LEVEL" "$TMP/level.before"
start_game
WIN=$(wait_window)
size_window 1920 1080
OX=320
OY=180
click_at 640 288  # "Start New"
sleep 0.5
press 1
pick_tile "$TILE"
for at in "100 500" "1800 500" "960 60" "960 1020" "10 10" "1910 1070"; do
  click_window $at
  click_window $at 3
done
press Return
sleep 0.3
expect_output_line "editor: tilemap saved to level.json"
# Saved with the view of a level saved at 192: only the camera may differ.
sed 's/"CameraX": 192/"CameraX": 0/' "$TMP/level.before" >"$TMP/level.expected"
cmp "$LEVEL" "$TMP/level.expected" || fail "a click in the bars changed the level"
close_and_expect_exit "$WIN" 3
echo "editor view window test passed"
