#!/usr/bin/env bash
# Takes the pictures of the main window for the user documentation: starts vesk.exe without
# arguments under the project's Wine session, lets a script of its own save the window as a
# BMP file with SAVEIMG, and turns it into a PNG file in docs/images/.
#   tools/screenshot.sh [build directory, default build/win32]
# Needs the Windows build; the session's display is VESK_DISPLAY (default :77).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/win32}"
program="$build/shell/vesk.exe"
[ -x "$program" ] || { echo "no $program: build the win32 preset first" >&2; exit 2; }
source "$root/tools/wine-env.sh"
vesk_wine_start || exit 125

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/vesk.exe"
# An English interface and no settings of an earlier run: the pictures show the defaults.
export LANG=C LC_ALL=C
cat >"$work/shoot.vsk" <<'VSK'
id = GETID("V.E.SK", "TFOYA.UNICODECLASS", 30)
SLEEP(1)
SAVEIMG("main-window.bmp", id)
CTRLWIN(id, CLOSE)
VSK
(cd "$work" && wine vesk.exe >/dev/null 2>&1 &)
(cd "$work" && wine vesk.exe /console shoot.vsk)
sleep 1
mkdir -p "$root/docs/images"
for name in main-window; do
  python3 "$root/tools/bmp-to-png.py" "$work/$name.bmp" "$root/docs/images/$name.png"
  echo "docs/images/$name.png"
done
