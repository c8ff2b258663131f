#!/usr/bin/env bash
# A shipped level exported and imported again from the command line: the
# imported level's three files are the exported ones byte for byte, and the
# solver wins it.   package_round_trip.sh GAME LEVEL_FOLDER SETTINGS
set -euo pipefail
game=$1 folder=$2 settings=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/xdg" SDL_VIDEO_DRIVER=offscreen
"$game" --export "$folder" --out "$tmp/level.cloudhop" | tee "$tmp/export.out"
grep -qx "export: wrote $tmp/level.cloudhop" "$tmp/export.out"
"$game" --import "$tmp/level.cloudhop" | tee "$tmp/import.out"
line=$(cat "$tmp/import.out")
[[ $line == 'import: added "'*'" as levels/'*'; not validated by its author' ]] || { echo "import line: $line"; exit 1; }
imported=${line#*as levels/}
imported="$XDG_DATA_HOME/cloudhop/cloudhop/levels/${imported%%;*}"
cmp "$folder/level.json" "$imported/level.json"
cmp "$folder/entities.json" "$imported/entities.json"
cmp "$settings" "$imported/settings.json"
# The same package again is refused without --replace and taken with it.
if "$game" --import "$tmp/level.cloudhop" 2>"$tmp/again.err"; then echo "imported twice"; exit 1; fi
grep -q "installed already as levels/.*; --replace replaces it" "$tmp/again.err"
"$game" --import "$tmp/level.cloudhop" --replace >/dev/null
"$game" --solve "$imported"
