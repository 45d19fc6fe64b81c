#!/usr/bin/env bash
# Takes the pictures of the program's windows for the user documentation: the main window, a
# message box, an input box, a selection box and a balloon, in English and in Japanese. For
# each language it starts vesk.exe without arguments under the project's Wine session, then
# plays a script of its own that saves the main window with SAVEIMG, shows each dialog with a
# script thread that saves it and closes it, and saves a balloon. The BMP files become PNG
# files docs/images/<window>-en.png and <window>-ja.png.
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
windows="main-window message-box input-box selection-box balloon"

# The script is UTF-8; its one parameter is the language ("en" or "ja") for its texts. Each
# dialog blocks the main script, so a script thread waits for it, saves it and presses Esc.
cat >"$work/sample.vsk" <<'VSK'
PUBLIC lang = ""
lang = PARAM_STR[0]
id = GETID("V.E.SK", "TFOYA.UNICODECLASS", 30)
SLEEP(1)
SAVEIMG("main-window-" + lang + ".bmp", id)
CTRLWIN(id, CLOSE)
SLEEP(1)

IFB lang = "ja" THEN
  message = "report.txt への変更を保存しますか?"
  prompt = "お名前を入力してください"
  name = "山田 太郎"
  question = "どの報告を作りますか?"
  first = "日報"
  second = "週報"
  third = "月報"
  balloon = "ファイルをコピーしています..."
ELSE
  message = "Save the changes to report.txt?"
  prompt = "Please enter your name"
  name = "Jane Smith"
  question = "Which report shall I make?"
  first = "Daily"
  second = "Weekly"
  third = "Monthly"
  balloon = "Copying files..."
ENDIF

THREAD Shoot("message-box")
MSGBOX(message, BTN_YES + BTN_NO + BTN_CANCEL)
THREAD Shoot("input-box")
INPUT(prompt, name)
THREAD Shoot("selection-box")
SLCTBOX(SLCT_BTN, 0, question, first, second, third)

// The balloon is taken as the screen area it covers (SAVEIMG of its window comes out black).
FUKIDASI(balloon, 200, 200, 2)
SLEEP(1)
b = GETID(GET_FUKIDASI_WIN)
SAVEIMG("balloon-" + lang + ".bmp", 0, STATUS(b, ST_X), STATUS(b, ST_Y), STATUS(b, ST_WIDTH), STATUS(b, ST_HEIGHT))
FUKIDASI("")

PROCEDURE Shoot(window)
  box = GETID("VESK - ", "#32770", 10)
  SLEEP(1)
  SAVEIMG(window + "-" + lang + ".bmp", box)
  SCKEY(box, VK_ESC)
FEND
VSK

# The language comes from the locale alone; each run starts without settings of an earlier
# one (a folder of its own), so the pictures show the defaults.
for lang in en ja; do
  case "$lang" in
    en) locale=en_US.UTF-8 ;;
    ja) locale=ja_JP.UTF-8 ;;
  esac
  mkdir "$work/$lang"
  cp "$program" "$work/sample.vsk" "$work/$lang/"
  (
    cd "$work/$lang"
    export LANG="$locale" LC_ALL="$locale"
    (wine vesk.exe >/dev/null 2>&1 &)
    # A dialog nobody answers would wait forever.
    timeout 120 wine vesk.exe /console sample.vsk "$lang"
  )
done
sleep 1
mkdir -p "$root/docs/images"
for lang in en ja; do
  for name in $windows; do
    python3 "$root/tools/bmp-to-png.py" "$work/$lang/$name-$lang.bmp" \
      "$root/docs/images/$name-$lang.png"
    echo "docs/images/$name-$lang.png"
  done
done
