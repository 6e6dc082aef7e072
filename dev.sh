#!/usr/bin/env bash
# Developer entry point: installs the Debian packages that are missing, builds,
# then starts the program (./dev.sh run), runs the whole test suite
# (./dev.sh test) or makes the Debian package (./dev.sh package). Run it as root, or as a user who may use sudo.
set -euo pipefail
cd "$(dirname "$0")"

# Build: compiler, CMake, Qt 6, FFmpeg's libraries, GoogleTest.
# Run: the ffmpeg program, Qt's Chinese translations and SVG icon engine, a CJK font.
# Tests: the same (widget tests use Qt's offscreen platform, no display), and
# dbus-daemon for a private session bus that receives the end-of-batch notice,
# espeak-ng for real speech in the sound tests; for
# the package tests CPack's Debian tools (dpkg-dev, file), the desktop entry
# validator, man and the YAML linter; for the compile check of the Windows
# branches the MinGW-w64 cross compiler (70 MB to fetch, 400 MB installed).
PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-translations-l10n libqt6svg6
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libavfilter-dev
  ffmpeg libgtest-dev libgmock-dev dbus-daemon espeak-ng
  fonts-wqy-microhei
  dpkg-dev file desktop-file-utils man-db yamllint
  g++-mingw-w64-x86-64-posix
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
    # The benchmark programs are built too, so that a change that breaks
    # them shows here and not first in bench/run.
    build -DAVBATCH_BUILD_BENCH=ON
    cd build && ctest --output-on-failure -j "$(nproc)"
    ;;
  package)
    install_missing
    cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DAVBATCH_BUILD_TESTS=OFF
    cmake --build build-package --target package
    ls -l build-package/avbatch_*.deb
    ;;
  *)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac
