# The game's X11 error handling, on a real X display: a window asked about
# while a window manager takes it away no longer ends the game.
source "$(dirname "$0")/lib.sh"

start_xvfb
SDL_VIDEO_DRIVER=x11 SDL_AUDIO_DRIVER=dummy "$BUILD_DIR/tests/x11_errors_test" \
  || fail "x11_errors_test failed"
echo "x11 errors window test passed"
