#!/usr/bin/env bash
# Developer entry point: installs the Debian packages that are missing, builds,
# then starts the program (./dev.sh run) or runs the whole test suite
# (./dev.sh test). Run it as root, or as a user who may use sudo.
set -euo pipefail
cd "$(dirname "$0")"

# Build: compiler, CMake, Qt 6, FFmpeg's libraries, GoogleTest.
# Run: the ffmpeg program, Qt's Chinese translations, a CJK font.
# Tests: the same (widget tests use Qt's offscreen platform, no display).
PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-translations-l10n
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  ffmpeg libgtest-dev libgmock-dev
  fonts-wqy-microhei
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build build
}

case "${1:-}" in
  run)
    install_missing
    build
    exec ./build/src/avbatch
    ;;
  test)
    install_missing
    build
    cd build && ctest --output-on-failure -j "$(nproc)"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
