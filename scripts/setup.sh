#!/usr/bin/env bash
# Installs everything the build needs on a Debian 12 machine. Safe to run
# again: when everything is present it only checks, in well under a second.
set -euo pipefail

SDL3_MIN=3.4
# Debian's sid index may name a libsdl3 upload that the mirror no longer
# holds; this one is known to be there. Its .dsc is pinned by checksum and
# the tarballs are checked against the .dsc.
SDL3_PIN_VERSION=3.4.16+ds-1
SDL3_PIN_DSC_SHA256=035f693852208eaef7642f932d6cbd765f7ff78da1c29122f79a6c9585cc207f

PACKAGES=(
  build-essential cmake ninja-build pkgconf git curl ca-certificates xz-utils
  libpng-dev libpugixml-dev nlohmann-json3-dev libfmt-dev libzip-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-19 libclang-rt-19-dev
  xvfb xdotool x11-utils x11-apps imagemagick openbox sox
  desktop-file-utils appstream shared-mime-info
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev
  libxss-dev libxtst-dev libxkbcommon-dev
  libasound2-dev libpulse-dev
  libgl-dev libegl-dev libgles-dev
)

say() { printf 'setup: %s\n' "$*" >&2; }
die() { say "error: $*"; exit 1; }

ROOT_DIR=$(cd "$(dirname "$0")/.." && pwd)
CACHE_DIR="$ROOT_DIR/build/deps"

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else die "need root (or sudo) to run: $*"; fi
}

missing_packages() {
  local p status
  for p in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [[ $status == installed ]] || printf '%s\n' "$p"
  done
}

install_packages() {
  local missing
  mapfile -t missing < <(missing_packages)
  ((${#missing[@]} == 0)) && return 0
  command -v apt-get >/dev/null || die "apt-get not found; install by hand: ${missing[*]}"
  say "installing: ${missing[*]}"
  mkdir -p "$CACHE_DIR"
  as_root apt-get update -qq >"$CACHE_DIR/apt.log" 2>&1 || { tail -n 20 "$CACHE_DIR/apt.log" >&2; die "apt-get update failed"; }
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >>"$CACHE_DIR/apt.log" 2>&1 || { tail -n 20 "$CACHE_DIR/apt.log" >&2; die "could not install: ${missing[*]}"; }
}

# The first Debian mirror named by this machine's own apt configuration.
debian_mirror() {
  local f uri=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    uri=$(awk '
      /^[[:space:]]*$/ { if (types ~ /deb/ && suites ~ /bookworm([[:space:]]|$)/ && u != "") { print u; exit } types=""; suites=""; u=""; next }
      /^Types:/  { types=$0 }
      /^Suites:/ { suites=$0 }
      /^URIs:/   { u=$2 }
      END { if (types ~ /deb/ && suites ~ /bookworm([[:space:]]|$)/ && u != "") print u }' "$f" | head -n1)
    [[ -n $uri ]] && break
  done
  if [[ -z $uri ]]; then
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
      | awk '$1 == "deb" && $0 ~ / bookworm / { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' | head -n1)
  fi
  [[ -n $uri ]] || die "no Debian mirror found in the apt configuration"
  printf '%s\n' "${uri%/}"
}

sha256_of() { sha256sum "$1" | awk '{print $1}'; }

# Checks every file named in the Checksums-Sha256 field of a .dsc.
verify_dsc_files() {
  local dsc=$1 sum size name
  while read -r sum size name; do
    [[ -f $name ]] || return 1
    [[ $(sha256_of "$name") == "$sum" ]] || { say "checksum mismatch: $name"; return 1; }
  done < <(awk '/^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0} on {print $1, $2, $3}' "$dsc")
}

fetch_sdl3_source() {
  local mirror=$1 work=$2 list version
  list=/etc/apt/sources.list.d/cloudhop-sdl3-src.sources
  cat <<EOF | as_root tee "$list" >/dev/null
Types: deb-src
URIs: $mirror
Suites: sid
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  as_root apt-get update -qq -o Dir::Etc::sourcelist="$list" -o Dir::Etc::sourceparts=- \
    -o APT::Get::List-Cleanup=0 || say "could not read the sid source index"
  version=$(apt-cache showsrc libsdl3 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n1 || true)
  as_root rm -f "$list"
  (
    cd "$work"
    if [[ -n $version ]] && apt-get source --download-only -qq "libsdl3=$version" >/dev/null 2>&1; then
      say "fetched libsdl3 $version"
      exit 0
    fi
    say "libsdl3 ${version:-?} not held by the mirror; using $SDL3_PIN_VERSION"
    rm -f libsdl3_*
    local pool="$mirror/pool/main/libs/libsdl3" dsc="libsdl3_${SDL3_PIN_VERSION}.dsc" name
    curl -fsSLO "$pool/$dsc" || die "download failed: $pool/$dsc"
    [[ $(sha256_of "$dsc") == "$SDL3_PIN_DSC_SHA256" ]] || die "checksum mismatch: $dsc"
    for name in $(awk '/^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0} on {print $3}' "$dsc"); do
      curl -fsSLO "$pool/$name" || die "download failed: $pool/$name"
    done
    verify_dsc_files "$dsc" || die "libsdl3 source files do not match $dsc"
  )
}

build_sdl3() {
  pkg-config --atleast-version="$SDL3_MIN" sdl3 2>/dev/null && return 0
  say "SDL3 >= $SDL3_MIN not found; building it from Debian's libsdl3 source package"
  local mirror work src
  mirror=$(debian_mirror)
  work="$CACHE_DIR/sdl3"
  rm -rf "$work" && mkdir -p "$work"
  fetch_sdl3_source "$mirror" "$work"
  tar -C "$work" -xf "$(ls "$work"/libsdl3_*.orig.tar.* | head -n1)" || die "cannot unpack the SDL3 source"
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
  [[ -f $src/CMakeLists.txt ]] || die "unexpected SDL3 source layout in $work"
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr/local -DSDL_SHARED=ON -DSDL_STATIC=OFF \
    -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_TESTS=OFF \
    -DSDL_WAYLAND=OFF -DSDL_PIPEWIRE=OFF -DSDL_JACK=OFF -DSDL_SNDIO=OFF \
    -DSDL_IBUS=OFF -DSDL_HIDAPI_LIBUSB=OFF >"$work/configure.log" 2>&1 \
    || { tail -n 30 "$work/configure.log" >&2; die "SDL3 configure failed (log: $work/configure.log)"; }
  cmake --build "$work/build" >"$work/build.log" 2>&1 \
    || { tail -n 30 "$work/build.log" >&2; die "SDL3 build failed (log: $work/build.log)"; }
  as_root cmake --install "$work/build" >/dev/null || die "SDL3 install failed"
  as_root ldconfig
  pkg-config --atleast-version="$SDL3_MIN" sdl3 || die "SDL3 installed but pkg-config does not find it"
  say "SDL3 $(pkg-config --modversion sdl3) installed in /usr/local"
}

install_packages
build_sdl3
