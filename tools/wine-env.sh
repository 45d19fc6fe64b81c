# Wine session for running and testing vesk.exe. Source this file, then:
#   vesk_wine_start   # X display, window manager, prefix, persistent wineserver (idempotent)
#   vesk_wine_stop    # stops the wineserver and whatever vesk_wine_start started
#
# Settings (environment, all optional):
#   VESK_WINEPREFIX  the prefix (default: <repository>/build/wine-prefix)
#   VESK_DISPLAY     the X display (default :77); an Xvfb is started on it when nothing answers
#
# One wineserver is kept alive for the whole session: a cold start costs seconds, a warm
# one milliseconds. Wine's helper processes (services, explorer, winedevice) inherit the
# standard handles of the first Wine process of a server, so that first process is a
# throw-away one with its output sent to /dev/null; otherwise a reader of a pipe (ctest,
# "| tee") waits for the helpers to go away.

VESK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${VESK_WINEPREFIX:-$VESK_ROOT/build/wine-prefix}"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installers (no network), and no menu entries written to $HOME.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export DISPLAY="${VESK_DISPLAY:-:77}"
# Wine turns file names into bytes by the locale's character set: without a UTF-8 one (a bare
# root shell on a fresh machine has no locale set) it cannot name a file outside ASCII.
if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then
  export LC_ALL=C.UTF-8
fi
# Where the session keeps the ids of the processes it started, and its lock.
VESK_WINE_STATE="$WINEPREFIX.session"

_vesk_wine_log() {
  echo "wine-env: $*" >&2
}

_vesk_display_up() {
  xdpyinfo -display "$DISPLAY" >/dev/null 2>&1
}

# True when the process with the id stored in file $1 is alive and runs program $2.
_vesk_pid_alive() {
  local file="$1" program="$2" pid
  [ -f "$file" ] || return 1
  pid="$(cat "$file")"
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "$program"
}

# Sends SIGTERM to the process stored in file $1 (if it still runs $2), waits for it to end.
_vesk_stop_pid() {
  local file="$1" program="$2" pid i
  if _vesk_pid_alive "$file" "$program"; then
    pid="$(cat "$file")"
    kill "$pid" 2>/dev/null
    for i in $(seq 1 50); do
      _vesk_pid_alive "$file" "$program" || break
      sleep 0.1
    done
    _vesk_pid_alive "$file" "$program" && kill -9 "$pid" 2>/dev/null
  fi
  rm -f "$file"
}

# Starts a program ($2...) in its own session, detached from our standard handles, and
# stores its process id in file $1.
_vesk_spawn() {
  local file="$1"
  shift
  rm -f "$file"
  setsid sh -c 'echo $$ >"$0"; exec "$@"' "$file" "$@" </dev/null >/dev/null 2>&1 &
  local i
  for i in $(seq 1 50); do
    [ -s "$file" ] && return 0
    sleep 0.05
  done
  return 1
}

_vesk_start_display() {
  _vesk_display_up && return 0
  local number="${DISPLAY#:}"
  number="${number%%.*}"
  # A lock left by an X server that no longer runs keeps a new one from starting.
  local lock="/tmp/.X$number-lock" owner
  if [ -f "$lock" ]; then
    owner="$(tr -dc '0-9' <"$lock")"
    if [ -z "$owner" ] || ! kill -0 "$owner" 2>/dev/null; then
      rm -f "$lock" "/tmp/.X11-unix/X$number"
    fi
  fi
  _vesk_spawn "$VESK_WINE_STATE/xvfb.pid" Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp
  # Up to 30 s: a loaded machine can take a while.
  local i
  for i in $(seq 1 300); do
    _vesk_display_up && break
    sleep 0.1
  done
  if ! _vesk_display_up; then
    _vesk_wine_log "Xvfb did not come up on $DISPLAY"
    return 1
  fi
  # Without a window manager every hide or close of a top-level window costs seconds.
  _vesk_spawn "$VESK_WINE_STATE/openbox.pid" openbox
}

_vesk_create_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  _vesk_wine_log "creating the Wine prefix $WINEPREFIX (about 20 s)"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i </dev/null >/dev/null 2>&1 || {
    _vesk_wine_log "wineboot -i failed"
    return 1
  }
  # The server that wineboot started is not persistent: let it finish first.
  wineserver -w
}

_vesk_start_server() {
  local rc=0
  wineserver -p </dev/null >/dev/null 2>&1 || rc=$?
  # 2: a server runs already for this prefix.
  [ "$rc" = 2 ] && return 0
  if [ "$rc" != 0 ]; then
    _vesk_wine_log "wineserver -p failed ($rc)"
    return 1
  fi
  wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
  return 0
}

vesk_wine_start() {
  mkdir -p "$VESK_WINE_STATE" || return 1
  (
    flock 9 || exit 1
    # Nothing started here may inherit the lock.
    _vesk_start_display 9>&- || exit 1
    _vesk_create_prefix 9>&- || exit 1
    _vesk_start_server 9>&- || exit 1
  ) 9>"$VESK_WINE_STATE/lock"
}

vesk_wine_stop() {
  [ -d "$VESK_WINE_STATE" ] || mkdir -p "$VESK_WINE_STATE"
  (
    flock 9 || exit 1
    if [ -d "$WINEPREFIX" ]; then
      wineserver -k </dev/null >/dev/null 2>&1 9>&-
      wineserver -w </dev/null >/dev/null 2>&1 9>&-
    fi
    _vesk_stop_pid "$VESK_WINE_STATE/openbox.pid" openbox
    _vesk_stop_pid "$VESK_WINE_STATE/xvfb.pid" Xvfb
    exit 0
  ) 9>"$VESK_WINE_STATE/lock"
}
