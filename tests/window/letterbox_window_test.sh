# The real window: resized to 1920x1080 it shows the 1280x720 canvas centred
# between black bars, and closing it ends the game cleanly.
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
sleep 0.5
shot="$TMP/letterbox.png"
screenshot "$win" "$shot"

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

close_and_expect_exit "$win" 2
echo "letterbox window test passed"
