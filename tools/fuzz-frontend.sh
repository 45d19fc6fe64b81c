#!/usr/bin/env bash
# Fuzzes the front end (assembly, compilation, check pass) under AddressSanitizer and
# UndefinedBehaviorSanitizer: tools/fuzz-frontend.sh [seconds] (default 600).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-600}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target frontend_fuzz
corpus=build/fuzz/corpus
mkdir -p "$corpus" build/fuzz/seeds
find examples tests/scripts/cases -type f \( -iname '*.vsk' \) -exec cp {} build/fuzz/seeds/ \;
build/fuzz/tests/fuzz/frontend_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 "$corpus" build/fuzz/seeds
