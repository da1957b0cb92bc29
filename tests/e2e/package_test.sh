#!/usr/bin/env bash
# The .deb that cpack makes of the build: lintian finds no error and no warning
# but the known one, every program and the window module are stripped, every
# program has its manual page, which man renders without a warning, the desktop
# entry is valid and its icon is there in every size, and the dependencies name
# the libraries and the fonts the programs open.
test_name=package
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_require cpack lintian dpkg-deb desktop-file-validate man file

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

cpack --config "$e2e_build/CPackConfig.cmake" -B "$root/out" >"$root/cpack.log" 2>&1 ||
  e2e_fail "cpack failed: $(cat "$root/cpack.log")"
debs=("$root"/out/*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || e2e_fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

# CPack's DEB generator calls ldconfig from postinst and postrm for any shared
# object one folder below /usr/lib, so also for the window module.
lintian --tag-display-limit 0 "$deb" >"$root/lintian.log" 2>&1 || true
if grep -E '^E: ' "$root/lintian.log" >&2; then e2e_fail "lintian reports errors"; fi
if grep -E '^W: ' "$root/lintian.log" | grep -Ev ': maintscript-calls-ldconfig \[post(inst|rm)\]$' >&2; then
  e2e_fail "lintian reports new warnings"
fi

tree="$root/tree"
dpkg-deb -x "$deb" "$tree"
depends=$(dpkg-deb -f "$deb" Depends)
for package in unifont fonts-dejavu-core libsdl2-2.0-0 libncursesw6 libcairo2 libc6; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || e2e_fail "Depends lacks $package: $depends"
done

programs=("$tree"/usr/bin/*)
names=$(cd "$tree/usr/bin" && echo *)
[[ $names == "rundomat rundomat-auswertung rundomat2" ]] || e2e_fail "programs in the package: $names"
for binary in "${programs[@]}" "$tree"/usr/lib/rundomat/rundomat-window.so; do
  kind=$(file -b "$binary")
  [[ $kind == *", stripped"* ]] || e2e_fail "$(basename "$binary") is not stripped: $kind"
done

for program in "${programs[@]}"; do
  name=$(basename "$program")
  page="$tree/usr/share/man/man1/$name.1.gz"
  [[ -f $page ]] || e2e_fail "no manual page for $name"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$root/man.err") ||
    e2e_fail "man cannot show the page of $name: $(cat "$root/man.err")"
  [[ ! -s $root/man.err ]] || e2e_fail "man warns on the page of $name: $(cat "$root/man.err")"
  grep -q "^       $name - " <<<"$text" || e2e_fail "the page of $name does not name it"
done

entry="$tree/usr/share/applications/rundomat.desktop"
desktop-file-validate "$entry" || e2e_fail "the desktop entry is not valid"
grep -qx 'Exec=rundomat' "$entry" || e2e_fail "the desktop entry does not start rundomat"
grep -q '^Comment\[de\]=' "$entry" || e2e_fail "the desktop entry has no German comment"
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -f $tree/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || e2e_fail "no scalable icon $icon"
for size in 16 22 24 32 48 64 128 256; do
  png="$tree/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [[ $(file -b "$png") == "PNG image data, $size x $size,"* ]] ||
    e2e_fail "icon $size: $(file -b "$png" 2>&1)"
done

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes; lintian: $(grep -c '^W: ' "$root/lintian.log") known warnings, no errors"
