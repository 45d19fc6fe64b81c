#!/usr/bin/env bash
# Fuzzes the front end and the engine (assembly, compilation, the check pass and running
# scripts, on in-memory files with a step budget) under AddressSanitizer and
# UndefinedBehaviorSanitizer:
#   tools/fuzz-frontend.sh [seconds]            fuzz (default 600 s), then print the findings
#   tools/fuzz-frontend.sh --update-corpus      merge what the runs found into the committed
#                                               seed corpus, minimized
# The run starts from the committed corpus (tests/fuzz/corpus) and the script cases and
# examples; what it adds is kept in build/fuzz/corpus, crashes in build/fuzz/findings.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target frontend_fuzz -j2
fuzzer=build/fuzz/tests/fuzz/frontend_fuzz
work=build/fuzz/corpus
seeds=build/fuzz/seeds
mkdir -p "$work" "$seeds" build/fuzz/findings tests/fuzz/corpus
find examples tests/scripts/cases -type f -iname '*.vsk' -exec cp {} "$seeds"/ \;

if [[ "${1:-}" == "--update-corpus" ]]; then
  merged=build/fuzz/merged
  rm -rf "$merged" && mkdir -p "$merged"
  "$fuzzer" -merge=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 "$merged" \
    tests/fuzz/corpus "$seeds" "$work"
  rm -f tests/fuzz/corpus/*
  cp "$merged"/* tests/fuzz/corpus/
  echo "tests/fuzz/corpus: $(ls tests/fuzz/corpus | wc -l) files"
  exit 0
fi

seconds="${1:-600}"
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix=build/fuzz/findings/ -print_final_stats=1 \
  "$work" tests/fuzz/corpus "$seeds"
