#!/usr/bin/env bash
# The set-up's source-package entries: twins of the machine's own deb entries, in both apt
# formats, never a second twin, nothing left from a host the machine no longer uses.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../tools/apt-sources.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

expect_file() {  # name, path, expected content ("" = no file)
  local actual=""
  [ -f "$2" ] && actual="$(cat "$2")"
  if [ "$actual" != "$3" ]; then
    echo "FAIL $1: $(basename "$2")"
    echo "--- expected"; printf '%s\n' "$3"
    echo "--- actual"; printf '%s\n' "$actual"
    failed=$((failed + 1))
  fi
}

# One-line lists: options kept, comments and deb-src lines with a twin skipped.
mkdir -p "$work/a/out"
cat >"$work/a/sources.list" <<'SRC'
# deb http://old.example/debian bookworm main
deb http://mirror.example/debian bookworm main contrib   # the main archive
deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://mirror.example/debian bookworm-updates main
deb [ trusted=yes ] http://local.example/repo ./
deb http://security.example/debian-security bookworm-security main
deb-src http://security.example/debian-security bookworm-security main
SRC
vesk_write_deb_src_twins "$work/a/out" "$work/a/sources.list"
expect_file "one-line twins" "$work/a/out/vesk-deb-src.list" \
'deb-src http://mirror.example/debian bookworm main contrib
deb-src [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://mirror.example/debian bookworm-updates main
deb-src [ trusted=yes ] http://local.example/repo ./'
expect_file "no deb822 input" "$work/a/out/vesk-deb-src.sources" ""

# deb822: every field but Types kept, continuation lines too; disabled stanzas, stanzas with
# their own deb-src and comments left out. A stale output of an earlier set-up is replaced.
mkdir -p "$work/b/out"
cat >"$work/b/debian.sources" <<'SRC'
Types: deb
# http://snapshot.example/archive/debian/20250520T000000Z
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb deb-src
URIs: http://both.example/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: no

types: deb
uris: http://keyed.example/debian
suites: bookworm-security
components: main non-free-firmware
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL
 -----END PGP PUBLIC KEY BLOCK-----
SRC
printf 'Types: deb-src\nURIs: http://stale.example/debian\n' >"$work/b/out/vesk-deb-src.sources"
vesk_write_deb_src_twins "$work/b/out" "$work/b/debian.sources" "$work/b/out/vesk-deb-src.sources"
expect_file "deb822 twins" "$work/b/out/vesk-deb-src.sources" \
'Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
uris: http://keyed.example/debian
suites: bookworm-security
components: main non-free-firmware
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL
 -----END PGP PUBLIC KEY BLOCK-----'
expect_file "no one-line input" "$work/b/out/vesk-deb-src.list" ""

# Run again with its own output among the inputs: the same result, nothing doubled.
before="$(cat "$work/b/out/vesk-deb-src.sources")"
vesk_write_deb_src_twins "$work/b/out" "$work/b/debian.sources" "$work/b/out/vesk-deb-src.sources"
expect_file "second run" "$work/b/out/vesk-deb-src.sources" "$before"

# Every deb entry has its twin already: nothing written, and the result says deb entries exist.
mkdir -p "$work/c/out"
printf 'deb http://m.example/d bookworm main\ndeb-src http://m.example/d bookworm main\n' \
  >"$work/c/sources.list"
if ! vesk_write_deb_src_twins "$work/c/out" "$work/c/sources.list" /nonexistent.sources; then
  echo "FAIL all twinned: reported no deb entry"; failed=$((failed + 1))
fi
expect_file "all twinned" "$work/c/out/vesk-deb-src.list" ""

# No deb entry anywhere (an empty sources.list, missing files): failure, nothing written.
mkdir -p "$work/d/out"
: >"$work/d/sources.list"
if vesk_write_deb_src_twins "$work/d/out" "$work/d/sources.list" "$work/d/none.sources"; then
  echo "FAIL no deb entry: reported success"; failed=$((failed + 1))
fi
expect_file "no deb entry" "$work/d/out/vesk-deb-src.list" ""

if [ "$failed" = 0 ]; then
  echo "apt sources: all passed"
fi
exit "$failed"
