# Fullscreen on a 1920x1080 screen, which is not a whole multiple of the
# 1280x720 picture: the picture fills the screen edge to edge (the
# whole-number rule would leave it at 1280x720 with black bars round it),
# and clicks still land on what is drawn.
source "$(dirname "$0")/lib.sh"

XVFB_SCREEN=1920x1080
start_xvfb
start_wm
make_sandbox
start_game
win=$(wait_window)
xdotool windowactivate --sync "$win" 2>/dev/null || true
sleep 0.3
xdotool key F11
for _ in $(seq 50); do
  [[ $(window_size "$win") == 1920x1080 ]] && break
  sleep 0.1
done
[[ $(window_size "$win") == 1920x1080 ]] || fail "window is $(window_size "$win") after F11"
sleep 0.5

# The sky of the menu reaches every corner; the title bar at canvas
# (900, 190) is at 1.5 times that.
filled() { pixels_are "$TMP/full.png" 1 1 100,150,200 1918 1078 100,150,200 1350 285 0,0,128; }
screenshot_until "$win" "$TMP/full.png" filled
filled || fail "the picture does not fill the screen: corner $(pixel "$TMP/full.png" 1 1), title $(pixel "$TMP/full.png" 1350 285)"

# "Settings" at canvas (640, 468).
xdotool mousemove --window "$win" 960 702
sleep 0.1
xdotool click 1
sleep 0.5
opened() { region_differs "$TMP/full.png" "$TMP/settings.png" 840x576+540+252; }
screenshot_until "$win" "$TMP/settings.png" opened
opened || fail "the click on Settings did nothing"
close_and_expect_exit "$win" 3
echo "fullscreen fill window test passed"
