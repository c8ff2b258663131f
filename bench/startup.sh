#!/usr/bin/env bash
# Starts the game several times, in a real window under Xvfb and with SDL's
# offscreen driver, both with the software renderer, and prints how long
# each run took from process start to its first presented frame.
#   startup.sh BUILD_DIR [RUNS]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build dir}" && pwd)
RUNS=${2:-10}
TMP=$(mktemp -d)
XVFB_PID=""
cleanup() {
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

start_xvfb() {
  exec 9>"$TMP/display"
  Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp >"$TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do
    [[ -s $TMP/display ]] && break
    sleep 0.1
  done
  [[ -s $TMP/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$TMP/display")"
}

# Prints min, median and max of the numbers on stdin.
summary() { sort -n | awk '{v[NR]=$1} END {printf "min %.3f s, median %.3f s, max %.3f s over %d runs\n", v[1], v[int((NR+1)/2)], v[NR], NR}'; }

measure() {
  local label=$1 video=$2 i
  for ((i = 0; i < RUNS; i++)); do
    SDL_VIDEO_DRIVER=$video SDL_RENDER_DRIVER=software SDL_AUDIO_DRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0 \
      XDG_DATA_HOME="$TMP/user-data" "$BUILD_DIR/bin/cloudhop-startup" | awk '{print $4}'
  done | { printf 'start-up, %s: ' "$label"; summary; }
}

command -v Xvfb >/dev/null && { start_xvfb; measure "window under Xvfb" x11; }
measure "offscreen" offscreen
