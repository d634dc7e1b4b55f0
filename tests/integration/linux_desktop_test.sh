#!/usr/bin/env bash
# The wallpaper among a Linux desktop's own pieces, on a real X server with a real window manager
# (openbox) and a private session bus: a fullscreen window covering it, two RandR monitors and a
# change of resolution, a StatusNotifierItem host (a small watcher on the bus), and no tray at all.
#
#   linux_desktop_test.sh PROGRAM
#
# PROGRAM is the shell with a stand-in player (fake_player_program); what the shell asks of the
# player shows in its call log (SCENEPORTER_PLAYER_LOG).
set -uo pipefail
PROGRAM=$1
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/harness.sh"

# -noreset: monitors set with xrandr --setmonitor live only as long as the server is not reset,
# which happens whenever its last client leaves.
Xvfb -displayfd 3 -screen 0 1600x600x24 -nolisten tcp -noreset 3>"$WORK/display" >/dev/null 2>&1 &
PIDS+=($!)
wait_for 10 test -s "$WORK/display" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$WORK/display")
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
WM=$!
PIDS+=($WM)
wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' || { echo "openbox did not start"; exit 1; }

MARK=0
mark() { MARK=$(wc -l <"$SCENEPORTER_PLAYER_LOG"); }
player_said() { tail -n +"$((MARK + 1))" "$SCENEPORTER_PLAYER_LOG" | grep -q " $1\$"; }
frames_since_mark() { tail -n +"$((MARK + 1))" "$SCENEPORTER_PLAYER_LOG" | grep -c ' Frame$'; }
start_program() { "$PROGRAM" "$@" >"$WORK/out" 2>"$WORK/err" & APP=$!; PIDS+=($APP); }
manager_window() { xdotool search --class '^VLRManager$' 2>/dev/null | head -n1; }
visible_dialog() { xdotool search --onlyvisible --name '^Settings$' 2>/dev/null | head -n1; }
running() { kill -0 "$1" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }
stop_program() { "$PROGRAM" --close; wait_for 10 sh -c "! kill -0 $APP 2>/dev/null"; wait "$APP" 2>/dev/null; }
dialog_visible() {
  local d
  d=$(xdotool search --onlyvisible --name '^Settings$' 2>/dev/null | head -n1)
  [ -n "$d" ]
}

# --- two monitors side by side on one screen: the first takes over the screen's own output
xrandr --setmonitor left 800/211x600/158+0+0 screen
xrandr --setmonitor right 800/211x600/158+800+0 none
start_program
wait_for 15 sh -c '[ -n "$(xdotool search --class "^VLRManager\$" 2>/dev/null)" ]'
check "two monitors give two layouts, one on each" wait_for 5 player_said "SetLayout 0,0,800x600 800,0,800x600"
mark
xrandr --delmonitor right
check "a monitor taken away re-lays out on the one left within a second" wait_for 1 player_said "SetLayout 0,0,800x600"
mark
xrandr --delmonitor left
check "... and back to the whole screen" wait_for 1 player_said "SetLayout 0,0,1600x600"

# --- a fullscreen window covers it: paused, without frames; uncovered: playing again
mark
/usr/bin/python3 "$HERE/cover_window.py" &
COVER=$!
PIDS+=($COVER)
check "a fullscreen window pauses the player" wait_for 5 player_said "Pause 1"
mark
sleep 1
check "... and no frames come while it covers the wallpaper" test "$(frames_since_mark)" -eq 0
mark
kill "$COVER"
check "its going resumes the player" wait_for 5 player_said "Pause 0"
check "... and frames come again" wait_for 3 sh -c "[ \$(tail -n +$((MARK + 1)) '$SCENEPORTER_PLAYER_LOG' | grep -c ' Frame\$') -gt 3 ]"
mark
xlogo -geometry 300x200+10+10 2>/dev/null &
SMALL=$!
PIDS+=($SMALL)
sleep 1
check "a window covering part of it pauses nothing" sh -c "! tail -n +$((MARK + 1)) '$SCENEPORTER_PLAYER_LOG' | grep -q ' Pause '"
kill "$SMALL"

# --- no tray at all: starting the program again, or --settings, shows the running copy's dialog
xdotool search --name '^Settings$' 2>/dev/null | while read -r d; do xdotool windowunmap "$d"; done
wait_for 3 sh -c '! xdotool search --onlyvisible --name "^Settings\$" >/dev/null 2>&1'
"$PROGRAM" >/dev/null 2>&1
check "with no tray, a second start leaves the running copy running" running "$APP"
check "... and shows its settings dialog" wait_for 5 dialog_visible
check "... with one manager window" test "$(xdotool search --class '^VLRManager$' | wc -l)" -eq 1

# --- "Open scene..." in the dialog: a chosen document plays and is remembered; a bad one is
# refused with the reason while the current one plays on
echo scene >"$WORK/my scene.scene"
echo "not a scene" >"$WORK/bad.scene"
open_scene() {  # $1: the path typed into the file chooser
  local d ox oy chooser
  d=$(find_window 5 visible_dialog)
  ox=$(window_info "$d" | awk '/Absolute upper-left X/{print $4}')
  oy=$(window_info "$d" | awk '/Absolute upper-left Y/{print $4}')
  xdotool mousemove $((ox + 120)) $((oy + 2 * 146 + 18)) click 1
  wait_for 5 sh -c 'xdotool search --onlyvisible --name "^Open scene\$" >/dev/null' || return 1
  chooser=$(xdotool search --onlyvisible --name '^Open scene$' | head -n1)
  xdotool windowactivate --sync "$chooser" 2>/dev/null
  xdotool key ctrl+l
  sleep 0.3
  xdotool type --delay 40 "$1"
  # What the entry's completion proposes beyond the typed path is selected: drop it.
  sleep 0.3
  xdotool key Delete Return
}
mark
open_scene "$WORK/my scene.scene" || fail "\"Open scene...\" opens a file chooser"
check "a chosen scene document plays" wait_for 5 player_said "Load $WORK/my scene.scene"
check "... and is remembered" wait_for 3 grep -qxF "Scene=$WORK/my scene.scene" "$SETTINGS"
mark
open_scene "$WORK/bad.scene"
notice() { xdotool search --onlyvisible --name '^Sceneporter$' >/dev/null 2>&1; }
check "a bad document is refused with a message" wait_for 5 notice
check "... and the one before is still remembered" grep -qxF "Scene=$WORK/my scene.scene" "$SETTINGS"
check "... while the wallpaper plays on" sh -c "sleep 0.5; [ \$(tail -n +$((MARK + 1)) '$SCENEPORTER_PLAYER_LOG' | grep -c ' Frame\$') -gt 5 ]"
stop_program
start_program
check "the next start plays the remembered scene" wait_for 10 player_said "Load $WORK/my scene.scene"
stop_program

# --- a StatusNotifierItem host: the icon registers with it
/usr/bin/python3 "$HERE/sni_watcher.py" "$WORK/items" 2>"$WORK/watcher.log" &
PIDS+=($!)
bus_names() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.ListNames; }
wait_for 10 sh -c 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true' ||
  fail "the watcher owns its name"
start_program
# 20 s: the toolkit, the bus and the item's own registration on a loaded machine.
if ! check "the icon registers as a StatusNotifierItem" wait_for 20 test -s "$WORK/items"; then
  running "$APP" && echo "the program runs" || echo "the program has gone"
  echo "--- its output:"; cat "$WORK/err"; echo "--- the watcher:"; cat "$WORK/watcher.log"
  echo "--- the bus:"; bus_names
fi
check "... as sceneporter, titled \"Quillmere Wallpaper Manager\"" grep -q ' sceneporter Quillmere Wallpaper Manager$' "$WORK/items"
"$PROGRAM" --settings
check "--settings shows the running copy's dialog" wait_for 5 dialog_visible
stop_program

# --- a change of resolution, in a nested X server that can change it (Xephyr inside this one)
Xephyr -displayfd 3 -screen 800x500 -resizeable -nolisten tcp 3>"$WORK/nested" >/dev/null 2>&1 &
PIDS+=($!)
if wait_for 10 test -s "$WORK/nested"; then
  export DISPLAY=:$(head -n1 "$WORK/nested")
  start_program
  wait_for 15 sh -c '[ -n "$(xdotool search --class "^VLRManager\$" 2>/dev/null)" ]'
  MW=$(find_window 5 manager_window)
  check "in the nested server it lays out on its one screen" wait_for 5 player_said "SetLayout 0,0,800x500"
  mark
  xrandr -s 640x480 2>/dev/null
  check "a change of resolution re-lays out within a second" wait_for 1 player_said "SetLayout 0,0,640x480"
  geometry=$(window_info "$MW" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
  check "... and the window takes the new size ($geometry)" test "$geometry" = 640x480
  stop_program
else
  fail "the nested X server starts"
fi

echo "$passed passed, $failed failed"
if [ "$failed" -ne 0 ]; then
  kill -0 "$WM" 2>/dev/null && echo "openbox still runs" || echo "openbox has gone"
  echo "--- openbox:"; cat "$WORK/openbox.log"; echo "--- program:"; cat "$WORK/err"
  echo "--- monitors:"; xrandr --listmonitors
fi
[ "$failed" -eq 0 ]
