#!/usr/bin/env bash
# Every test of both builds: set-up, the native build with its unit and script tests, then the
# Windows build with its tests under Wine. Ends with one line "N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/setup.sh || exit 1

passed=0
failed=0
status=0
report="$(mktemp)"
trap 'rm -f "$report"' EXIT

# Adds the counts of ctest's closing line in $report; a build or ctest failure fails the run.
count_results() {
  local line
  line="$(grep -E '[0-9]+ tests? failed out of [0-9]+' "$report" | tail -1)"
  if [[ "$line" =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  else
    status=1
  fi
}

# A test that hangs fails after this many seconds instead of holding the whole run.
timeout=300

echo "== native build and tests"
if cmake --preset native >/dev/null && cmake --build --preset native; then
  ctest --preset native --timeout "$timeout" 2>&1 | tee "$report"
  [ "${PIPESTATUS[0]}" = 0 ] || status=1
  count_results
else
  echo "native build failed"
  failed=$((failed + 1))
  status=1
fi

echo "== Windows build and tests under Wine"
if cmake --preset win32 >/dev/null && cmake --build --preset win32; then
  bash tools/wine-ctest.sh build/win32 --output-on-failure --timeout "$timeout" 2>&1 | tee "$report"
  [ "${PIPESTATUS[0]}" = 0 ] || status=1
  count_results
else
  echo "Windows build failed"
  failed=$((failed + 1))
  status=1
fi

echo "all: $passed passed, $failed failed"
exit "$status"
