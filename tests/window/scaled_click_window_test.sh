# In a scaled or letterboxed window a click on the drawn "Start New" button
# starts the game: mouse positions reach the menu as canvas positions.
source "$(dirname "$0")/lib.sh"

start_xvfb
make_sandbox

check_size() {
  local w=$1 h=$2 scale=$3 ox=$4 oy=$5 win
  start_game
  win=$(wait_window)
  resize_window "$win" "$w" "$h"
  # "Start New" is drawn at canvas (640, 288).
  click_at "$win" $((ox + 640 * scale)) $((oy + 288 * scale))
  sleep 0.8
  screenshot "$win" "$TMP/after-$w.png"
  [[ $(pixel "$TMP/after-$w.png" $((ox + 900 * scale)) $((oy + 190 * scale))) != 0,0,128 ]] \
    || fail "$w x $h: the click did not start the game"
  close_and_expect_exit "$win" 2
}

check_size 2560 1440 2 0 0
check_size 1920 1080 1 320 180
echo "scaled click window test passed"
