#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's session (the cross-compiling
# emulator of the Windows build): wine-run.sh program.exe [arguments...]
# Starts the session when it is not up; the exit code is the program's.
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
vesk_wine_start || exit 125
exec wine "$@"
