# Fullscreen in the real window, under a window manager: F11 makes the
# window cover the screen with the canvas letterboxed in it, a click on a
# menu button still lands, F11 again restores the window. Alt+Enter does the
# same, and the choice is there again at the next start. The window cannot
# be shrunk below its minimum size.
source "$(dirname "$0")/lib.sh"

SCREEN=2560x1600
start_xvfb
start_wm
make_sandbox
start_game
win=$(wait_window)
xdotool windowactivate --sync "$win" 2>/dev/null || true
sleep 0.3
[[ $(window_size "$win") == 1280x720 ]] || fail "the window should open at 1280x720, not $(window_size "$win")"
# The window's class is the desktop entry's StartupWMClass.
xprop -id "$win" WM_CLASS | grep -q '"io.github.cloudhop.Cloudhop"' || fail "window class: $(xprop -id "$win" WM_CLASS)"

wait_size() {
  for _ in $(seq 50); do
    [[ $(window_size "$win") == "$1" ]] && break
    sleep 0.1
  done
  [[ $(window_size "$win") == "$1" ]] || fail "window is $(window_size "$win"), expected $1 $2"
  sleep 0.5
}

# The window manager keeps the window from shrinking below 320x180.
xdotool windowsize "$win" 120 80
wait_size 320x180 "when shrunk to 120x80"
xdotool windowsize "$win" 1280 720
wait_size 1280x720 "when sized back"

xdotool key F11
wait_size $SCREEN "after F11"
grep -q '"fullscreen": true' "$TMP/user-data/cloudhop/cloudhop/preferences.json" \
  || fail "the choice is not remembered: $(cat "$TMP/user-data/cloudhop/cloudhop/preferences.json" 2>&1)"

# 2560x1600 shows the canvas at scale 2, 2560x1440, with 80-pixel bars
# above and below.
shot="$TMP/full.png"
screenshot "$win" "$shot"
expect_pixel "$shot" 1280 40 0,0,0
expect_pixel "$shot" 1280 1560 0,0,0
expect_pixel "$shot" 0 80 100,150,200
expect_pixel "$shot" 2559 1519 100,150,200
# The menu's title bar at canvas (900, 190).
expect_pixel "$shot" 1800 460 0,0,128

# "Settings" at canvas (640, 468) is window (1280, 80 + 936).
xdotool mousemove --window "$win" 1280 1016
sleep 0.1
xdotool click 1
sleep 0.5
screenshot "$win" "$TMP/settings.png"
# The settings page's check box outline at canvas (408, 252).
expect_pixel "$TMP/settings.png" 816 584 0,0,0
region_differs "$shot" "$TMP/settings.png" 1120x768+720+416 || fail "the click on Settings did nothing"

xdotool key F11
wait_size 1280x720 "after F11 again"
grep -q '"fullscreen": false' "$TMP/user-data/cloudhop/cloudhop/preferences.json" || fail "leaving fullscreen is not remembered"

xdotool key alt+Return
wait_size $SCREEN "after Alt+Enter"
close_and_expect_exit "$win" 3

# The next start opens fullscreen.
start_game
win=$(wait_window)
wait_size $SCREEN "at the next start"
close_and_expect_exit "$win" 3
echo "fullscreen window test passed"
