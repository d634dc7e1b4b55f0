# Sourced by the desktop tests before anything else: a private session bus (the script runs again
# inside it), user folders in a temporary WORK folder removed at exit, the shell's call log, the
# processes to stop at exit, and the pass/fail and polling helpers.
if [ -z "${SP_IN_SESSION:-}" ] && command -v dbus-run-session >/dev/null; then
  SP_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi

WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache \
  XDG_STATE_HOME=$WORK/state HOME=$WORK/home
# The single-instance locks and the music's private folder live here: a copy left by an earlier
# test cannot hold them.
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
SETTINGS=$XDG_CONFIG_HOME/Quillmere/Scenewright/settings.ini
# No accessibility bus: nothing here reads it.
export NO_AT_BRIDGE=1
export SCENEPORTER_PLAYER_LOG=$WORK/player.log
: >"$SCENEPORTER_PLAYER_LOG"
PIDS=()
passed=0
failed=0

cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  [ -n "${KEEP_WORK:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1"; }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; return 1; fi; }
# Polls a command for up to $1 seconds.
wait_for() { local limit=$1; shift; local i; for ((i = 0; i < limit * 20; i++)); do "$@" && return 0; sleep 0.05; done; return 1; }
# xdotool's search can come back empty while other windows come and go: a window that should be
# there is looked for again, for up to $1 seconds.
find_window() { local limit=$1 w i; shift; for ((i = 0; i < limit * 20; i++)); do w=$("$@"); [ -n "$w" ] && { echo "$w"; return 0; }; sleep 0.05; done; return 1; }
# xwininfo asks for a click when given no window: never call it without one.
window_info() { [ -n "$1" ] && xwininfo -id "$1"; }
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; }
