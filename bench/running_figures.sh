#!/usr/bin/env bash
# What the real program costs on a 1920 x 1080 X screen (a private Xvfb): start to first frame,
# resident memory after a minute of playing, and the CPU it takes over 20 s while hidden. The start
# is measured warm, as on a user's daily start: one start before it fills the caches (the GL
# driver's shader cache among them) and is closed again.
#
#   running_figures.sh [PROGRAM] [DISPLAY_NUMBER]     (defaults: build/src/sceneporter, 65)
#
# The program runs as on a user's daily start: settings in a private folder with the dialog not
# shown at start-up; the pacing and quality are the defaults. FIRST_FRAME (the first_frame tool)
# and SECONDS_PLAYING (60) may be set in the environment.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
PROGRAM=$(realpath "${1:-$HERE/../build/src/sceneporter}")
DISPLAY_NUMBER=${2:-65}
FIRST_FRAME=${FIRST_FRAME:-$(dirname "$PROGRAM")/../bench/first_frame}
SECONDS_PLAYING=${SECONDS_PLAYING:-60}
[ -x "$FIRST_FRAME" ] || { echo "first_frame tool not found ($FIRST_FRAME)"; exit 1; }

WORK=$(mktemp -d)
XVFB=
PLAYER=
cleanup() {
  [ -n "$PLAYER" ] && kill "$PLAYER" 2>/dev/null && wait "$PLAYER" 2>/dev/null
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache HOME=$WORK
mkdir -p "$XDG_CONFIG_HOME/Quillmere/Scenewright"
printf '[Scenewright]\nShow dialog=0\n' >"$XDG_CONFIG_HOME/Quillmere/Scenewright/settings.ini"
export NO_AT_BRIDGE=1

Xvfb ":$DISPLAY_NUMBER" -screen 0 1920x1080x24 -br -nolisten tcp -noreset >/dev/null 2>&1 &
XVFB=$!
export DISPLAY=:$DISPLAY_NUMBER
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

# CPU seconds (user + system, all threads) of a process so far.
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) / hz}' "/proc/$1/stat"; }

"$FIRST_FRAME" "$PROGRAM" >"$WORK/started" 2>"$WORK/stderr" </dev/null
readarray -t started <"$WORK/started"
echo "start to first frame (cold):   ${started[0]:-?} ms"
[ -n "${started[1]:-}" ] && kill "${started[1]}" && sleep 1
"$FIRST_FRAME" "$PROGRAM" >"$WORK/started" 2>"$WORK/stderr" </dev/null
readarray -t started <"$WORK/started"
PLAYER=${started[1]:-}
echo "start to first frame (warm):   ${started[0]:-?} ms"
[ -n "$PLAYER" ] || exit 1

sleep "$SECONDS_PLAYING"
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$PLAYER/status")
echo "resident after ${SECONDS_PLAYING} s playing:   $((rss / 1024)) MB"
a=$(cpu_seconds "$PLAYER")
sleep 10
b=$(cpu_seconds "$PLAYER")
echo "CPU while playing:             $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.1f", (b - a) * 10}') % of a core"

"$PROGRAM" --hide
sleep 2
a=$(cpu_seconds "$PLAYER")
sleep 20
b=$(cpu_seconds "$PLAYER")
echo "CPU while hidden (20 s):       $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", (b - a) * 5}') % of a core"
