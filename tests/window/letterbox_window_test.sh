# The real window: resized to 1920x1080 it shows the 1280x720 canvas centred
# between black bars; shrunk below the canvas it shows all of it, smaller;
# closing it ends the game cleanly.
source "$(dirname "$0")/lib.sh"

start_xvfb
make_sandbox
start_game
win=$(wait_window)

xdotool windowsize "$win" 1920 1080
for _ in $(seq 50); do
  [[ $(window_size "$win") == 1920x1080 ]] && break
  sleep 0.1
done
[[ $(window_size "$win") == 1920x1080 ]] || fail "window did not resize"
shot="$TMP/letterbox.png"
screenshot_until "$win" "$shot" pixels_are "$shot" 0 540 0,0,0 1919 540 0,0,0 320 180 100,150,200 1599 899 100,150,200

# Bars: 320 px left and right, 180 px top and bottom.
expect_pixel "$shot" 0 540 0,0,0
expect_pixel "$shot" 319 540 0,0,0
expect_pixel "$shot" 1600 540 0,0,0
expect_pixel "$shot" 1919 540 0,0,0
expect_pixel "$shot" 960 0 0,0,0
expect_pixel "$shot" 960 179 0,0,0
expect_pixel "$shot" 960 900 0,0,0
expect_pixel "$shot" 960 1079 0,0,0
# The canvas's corners show the sky in the menu: the panel sits in the middle.
expect_pixel "$shot" 320 180 100,150,200
expect_pixel "$shot" 1599 899 100,150,200
expect_pixel "$shot" 330 190 100,150,200

# 1000x300, smaller than the canvas: the whole canvas shrunk to 533x300,
# centred between black bars, and a click on the shrunk "Start New" starts.
resize_window "$win" 1000 300
shot="$TMP/small.png"
screenshot_until "$win" "$shot" pixels_are "$shot" 100 150 0,0,0 900 150 0,0,0 240 5 100,150,200 760 295 100,150,200
expect_pixel "$shot" 100 150 0,0,0
expect_pixel "$shot" 900 150 0,0,0
expect_pixel "$shot" 240 5 100,150,200
expect_pixel "$shot" 760 295 100,150,200
# The menu's title bar, canvas (900, 190) at scale 300/720.
expect_pixel "$shot" 608 79 0,0,128
click_at "$win" 500 120
screenshot "$win" "$TMP/small-play.png"
[[ $(pixel "$TMP/small-play.png" 608 79) != 0,0,128 ]] || fail "the click on the shrunk Start New did not start"

close_and_expect_exit "$win" 2
echo "letterbox window test passed"
