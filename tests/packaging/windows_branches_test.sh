#!/usr/bin/env bash
# The Windows branches of the code compiled (syntax and types, no linking)
# with Debian's MinGW-w64 cross compiler, against the Windows API headers it
# brings and Qt's own headers, which are the same on every platform.
# Every source file under src/ that has a Windows branch, and every Windows
# part of a platform pair (name_win.cpp), is checked.
#
# usage: windows_branches_test.sh SOURCE_DIR BUILD_DIR QT_HEADERS_DIR
set -euo pipefail

source=$1 build=$2 qt=$3
cxx=x86_64-w64-mingw32-g++-posix # the posix thread model has std::mutex and std::thread
if ! command -v "$cxx" >/dev/null; then
  echo "SKIPPED: no $cxx (Debian package g++-mingw-w64-x86-64-posix)"
  exit 77
fi

flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -DUNICODE -D_UNICODE
  -I"$source/src" -I"$build/src/generated" -isystem "$qt")
for module in "$qt"/Qt*/; do flags+=(-isystem "$module"); done
# moc's output, for files that include it.
for gen in "$build"/src/*_autogen/include; do
  [ -d "$gen" ] && flags+=(-I"$gen")
done

mapfile -t files < <(cd "$source" && {
  # grep finds none once every branch has moved into a platform file.
  grep -rlE --include='*.cpp' '(Q_OS_WIN|_WIN32)' src || true
  find src -name '*_win.cpp'
} | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no source file with a Windows branch found" >&2; exit 1; }
failed=0
for f in "${files[@]}"; do
  if "$cxx" "${flags[@]}" "$source/$f"; then
    echo "ok   $f"
  else
    echo "FAIL $f" >&2
    failed=1
  fi
done
exit $failed
