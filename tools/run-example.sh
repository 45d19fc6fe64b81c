#!/usr/bin/env bash
# Runs an example script in the Windows program under Wine, unattended, and shows what it
# printed and its exit code: tools/run-example.sh [script.vsk] (default examples/hello.vsk).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
script="$(realpath "${1:-examples/hello.vsk}")"
bash tools/setup.sh || exit 1
cmake --preset win32 >/dev/null && cmake --build --preset win32 --target vesk || exit 1
source tools/wine-env.sh
vesk_wine_start || exit 1
trap vesk_wine_stop EXIT
cd "$(dirname "$script")"
wine "$root/build/win32/shell/vesk.exe" /console "$(winepath -w "$script")"
code=$?
echo "(exit code $code)"
exit "$code"
