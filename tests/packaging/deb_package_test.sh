#!/usr/bin/env bash
# The Debian package end to end: made by CPack from this build tree, its
# control fields and file list checked, unpacked with dpkg-deb -x into a
# temporary folder, and the unpacked programs and desktop entry tried there.
#
# usage: deb_package_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION HAS_CLI
#
# Exits 77 (skipped) after all other checks have passed when the tree has no
# command-line program, whose checks then cannot run.
set -euo pipefail

cpack=$1 build=$2 source=$3 version=$4 has_cli=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "-- $*"; }

# ------------------------------------------------------------ the package --
arch=$(dpkg --print-architecture)
step "cpack -G DEB"
start=$(date +%s)
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  fail "cpack failed"
fi
echo "   took $(($(date +%s) - start)) s"
deb=$tmp/pkg/avbatch_${version}_${arch}.deb
[ -f "$deb" ] || fail "no avbatch_${version}_${arch}.deb; cpack made: $(ls "$tmp/pkg")"

step "control fields"
dpkg-deb -f "$deb" >"$tmp/control"
cat "$tmp/control"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = avbatch ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), want $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = video ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Names of packages in a relation field, one a line, versions dropped.
names() { field "$1" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | sed '/^$/d'; }
names Depends >"$tmp/depends"
names Recommends >"$tmp/recommends"
# The run-time libraries come from dpkg-shlibdeps, so their package names carry
# the libraries' sonames; the ffmpeg program is a dependency of its own.
for want in ffmpeg libc6 'libstdc\+\+6' libqt6core6 libqt6gui6 libqt6widgets6 \
  'libavformat[0-9]+' 'libavcodec[0-9]+' 'libavutil[0-9]+' 'libswresample[0-9]+' 'libavfilter[0-9]+'; do
  grep -Eqx "$want" "$tmp/depends" || fail "Depends lacks $want: $(field Depends)"
done
grep -Eq 'libavformat[0-9]+ \(>=' <<<"$(field Depends)" ||
  fail "Depends were not computed by dpkg-shlibdeps (no versions): $(field Depends)"
for want in qt6-translations-l10n libqt6svg6 fonts-wqy-microhei; do
  grep -Eqx "$want" "$tmp/recommends" || fail "Recommends lacks $want: $(field Recommends)"
done

step "file list"
dpkg-deb -c "$deb" >"$tmp/contents"
grep -v '^d' "$tmp/contents" | awk '{print $NF}' | sort >"$tmp/files"
{
  echo ./usr/bin/avbatch
  echo ./usr/share/applications/avbatch.desktop
  echo ./usr/share/icons/hicolor/scalable/apps/avbatch.svg
  if [ "$has_cli" = 1 ]; then
    echo ./usr/bin/avbatch-cli
    echo ./usr/share/man/man1/avbatch-cli.1.gz
  fi
} | sort >"$tmp/want-files"
diff -u "$tmp/want-files" "$tmp/files" || fail "the package's files differ from the list above"
if grep -v '^d' "$tmp/contents" | grep -v ' root/root ' >&2; then
  fail "files not owned by root"
fi
grep -E '^-rwxr-xr-x .* \./usr/bin/avbatch$' "$tmp/contents" >/dev/null || fail "avbatch is not executable"

# ---------------------------------------------------------- unpacked tree --
root=$tmp/root
dpkg-deb -x "$deb" "$root"

step "avbatch --version (no display: nothing but the version may start)"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/avbatch" --version) ||
  fail "avbatch --version exited with $?"
[ "$out" = "avbatch $version" ] || fail "avbatch --version printed '$out'"
if readelf -S "$root/usr/bin/avbatch" | grep -q '\.debug_info'; then
  fail "avbatch carries debug information: the package is not stripped"
fi

step "desktop entry"
desktop=$root/usr/share/applications/avbatch.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Exec)" = avbatch ] || fail "Exec=$(key Exec)"
[ "$(key Icon)" = avbatch ] || fail "Icon=$(key Icon): the icon is installed as avbatch.svg"
[ "$(key Categories)" = "AudioVideo;Audio;Video;" ] || fail "Categories=$(key Categories)"
grep -Eq '^Name\[zh_CN\]=.*[^ -~]' "$desktop" || fail "no Chinese Name"
grep -Eq '^Comment\[zh_CN\]=.*[^ -~]' "$desktop" || fail "no Chinese Comment"
grep -Eq '^Name=[ -~]+$' "$desktop" || fail "no English Name to fall back on"
grep -Eq '^Comment=[ -~]+$' "$desktop" || fail "no English Comment to fall back on"
# Every video extension the program reads has its MIME type in the entry.
mime=";$(key MimeType)"
exts=$(grep 'VIDEO_EXTS' "$source/src/media_files/extensions.cpp" | grep -o '"\.[a-z0-9]*"' | tr -d '".')
[ -n "$exts" ] || fail "no video extensions found in extensions.cpp"
for e in $exts; do
  type=$(sed -n "s/^[0-9]*:\([^:]*\):\*\.$e\$/\1/p" /usr/share/mime/globs2 | head -n1)
  [ -n "$type" ] || fail "the MIME database knows no type for .$e"
  [[ $mime == *";$type;"* ]] || fail "MimeType lacks $type (.$e): $(key MimeType)"
done

step "icon"
head -c 400 "$root/usr/share/icons/hicolor/scalable/apps/avbatch.svg" | grep -q '<svg' || fail "the icon is no SVG"

if [ "$has_cli" != 1 ]; then
  echo "SKIPPED: this tree has no avbatch-cli target; the package was built and checked" \
    "without it, its --version, extraction and manual page were not tried"
  exit 77
fi

step "manual page"
man=$root/usr/share/man/man1/avbatch-cli.1.gz
gzip -t "$man" || fail "the manual page is not a gzip file"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man" >"$tmp/man.txt" 2>"$tmp/man.err" ||
  fail "man could not format the manual page"
[ ! -s "$tmp/man.err" ] || fail "troff warnings: $(cat "$tmp/man.err")"
grep -q 'avbatch-cli extract' "$tmp/man.txt" || fail "the manual page shows no usage"

step "avbatch-cli --version"
cli=$root/usr/bin/avbatch-cli
out=$("$cli" --version) || fail "avbatch-cli --version exited with $?"
[[ $out == *"$version"* ]] || fail "avbatch-cli --version printed '$out'"

step "avbatch-cli extract"
mkdir -p "$tmp/in"
ffmpeg -v error -nostdin -f lavfi -i testsrc=size=160x120:rate=10:duration=1 \
  -f lavfi -i sine=frequency=440:duration=1 -c:v libx264 -c:a aac -shortest "$tmp/in/clip.mp4"
(cd "$tmp" && env -u FFMPEG_EXE "$cli" extract -o "$tmp/out" "$tmp/in/clip.mp4") >"$tmp/cli.out" ||
  fail "avbatch-cli extract exited with $?: $(cat "$tmp/cli.out")"
cat "$tmp/cli.out"
grep -q 'clip.mp3' "$tmp/cli.out" || fail "no log line names clip.mp3"
[ -s "$tmp/out/clip.mp3" ] || fail "no $tmp/out/clip.mp3"
probe=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name:format=duration \
  -of default=nw=1 "$tmp/out/clip.mp3")
grep -qx 'codec_name=mp3' <<<"$probe" || fail "clip.mp3 is not MP3: $probe"
awk -F= '/^duration=/ { exit !($2 > 0.8 && $2 < 1.3) }' <<<"$probe" ||
  fail "clip.mp3 does not last about 1 s: $probe"

echo "the package checks passed"
