#!/usr/bin/env bash
# Runs the tests of a Windows build directory in one Wine session:
#   tools/wine-ctest.sh <build directory> [ctest arguments...]
# The session is started once and stopped at the end (VESK_WINE_KEEP=1 keeps it up).
set -u
if [ $# -lt 1 ]; then
  echo "usage: $0 <build directory> [ctest arguments...]" >&2
  exit 2
fi
build="$1"
shift
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
vesk_wine_start || exit 1
if [ "${VESK_WINE_KEEP:-0}" != 1 ]; then
  trap vesk_wine_stop EXIT
fi
ctest --test-dir "$build" "$@"
