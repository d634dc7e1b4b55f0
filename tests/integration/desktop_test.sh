#!/usr/bin/env bash
# The wallpaper on a real X server with a real window manager (openbox), a real XEmbed tray host
# (trayer) and a private session bus, driven the way a user would: xdotool clicks and keys, the
# settings file, the windows' properties and their pixels.
#
#   desktop_test.sh PROGRAM real|fake [WINDOW_PROBE]
#
# PROGRAM is sceneporter ("real") or the shell with a stand-in player that paints a new colour
# every frame ("fake"). Either way the shell's call log (SCENEPORTER_PLAYER_LOG) shows what it asked
# of the player and when. The real program's music plays into a private PulseAudio whose output is
# recorded; its pacing is measured on a still scene packed here, whose frames cost little.
set -uo pipefail
PROGRAM=$1
KIND=$2
HERE=$(cd "$(dirname "$0")" && pwd)
PROBE=$(dirname "$PROGRAM")/window_probe
[ "$KIND" = real ] && PROBE=$(dirname "$PROGRAM")/../tests/shell/window_probe
PROBE=${3:-$PROBE}
SCENETOOL=${SCENETOOL:-$(dirname "$PROGRAM")/../tools/scenetool}
[ -x "$PROBE" ] || { echo "window_probe not found beside the program ($PROBE)"; exit 1; }
. "$HERE/session.sh"

BROWSER_LOG=$WORK/browser.log
mkdir -p "$WORK/my browser"
cat >"$WORK/my browser/browse" <<EOS
#!/bin/sh
for a in "\$@"; do printf '[%s]\n' "\$a"; done >> "$BROWSER_LOG"
EOS
chmod +x "$WORK/my browser/browse"
cat >"$XDG_DATA_HOME/applications/test-browser.desktop" <<EOS
[Desktop Entry]
Type=Application
Name=Test browser
Exec="$WORK/my browser/browse" %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;
EOS
printf '[Default Applications]\nx-scheme-handler/http=test-browser.desktop\ntext/html=test-browser.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

# The sound server: a private PulseAudio whose only output is a null sink, recorded from its monitor.
if [ "$KIND" = real ]; then
  mkdir -p "$WORK/pulse"
  HOME=$WORK/pulse XDG_RUNTIME_DIR=$WORK/pulse XDG_CONFIG_HOME=$WORK/pulse \
    pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    "--load=module-null-sink sink_name=sp_test rate=44100 channels=2" \
    "--load=module-native-protocol-unix auth-anonymous=1 socket=$WORK/pulse/native" >"$WORK/pulse/log" 2>&1 &
  PIDS+=($!)
  export PULSE_SERVER=unix:$WORK/pulse/native
  wait_for 10 pactl info >/dev/null 2>&1 || { echo "pulseaudio did not start:"; cat "$WORK/pulse/log"; exit 1; }
fi

dbus-monitor --session "interface='org.freedesktop.Notifications'" >"$WORK/notifications.log" 2>&1 &
PIDS+=($!)

# --- helpers
# The root mean square of what the speakers play over a second and a half (-1: nothing recorded).
sound_level() {
  timeout 1.5 parec -d sp_test.monitor --format=s16le --channels=1 --rate=8000 --raw --latency-msec=20 2>/dev/null |
    od -An -v -td2 | awk '{for (i = 1; i <= NF; i++) {s += $i * $i; n++}} END {if (n > 2000) print int(sqrt(s / n)); else print -1}'
}
# The brightest channel value in a band along the top of the window: 0 where a fitted wide
# picture leaves a bar.
top_band() { "$PROBE" "$1" 300 0 400 40 | cut -d' ' -f1; }
top_band_black() { [ "$(top_band "$1")" -eq 0 ]; }
top_band_lit() { [ "$(top_band "$1")" -gt 20 ]; }
# What the real player made of it: the sound it plays.
check_sound() { if [ "$KIND" = real ]; then check "$@"; fi; }
# Mean milliseconds between the frames rendered in the next second.
frame_period() {
  local from
  from=$(wc -l <"$SCENEPORTER_PLAYER_LOG")
  sleep 1.2
  tail -n +"$((from + 1))" "$SCENEPORTER_PLAYER_LOG" | awk '$2 == "Frame" {if (n++) sum += $1 - last; last = $1} END {if (n > 1) print int(sum / (n - 1)); else print 100000}'
}
browser_calls_are() { [ "$(grep -c . "$BROWSER_LOG" 2>/dev/null)" = "$1" ]; }

# --- a bad document
printf 'not a scene document\n' >"$WORK/bad.scene"
start_program --scene "$WORK/bad.scene"
# GTK's hidden leader window carries the program's name too: only a mapped window is the box.
message_box() { xdotool search --onlyvisible --name '^Sceneporter$' 2>/dev/null | head -n1; }
if wait_for 15 sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^Sceneporter\$' 2>/dev/null)\" ]"; then
  BOX=$(message_box)
  check "a bad document shows the message box captioned Sceneporter" sh -c "xprop -id $BOX WM_NAME | grep -qF '= \"Sceneporter\"'"
  check "the program waits for the message box to be closed" running "$APP"
  xdotool windowactivate --sync "$BOX" 2>/dev/null
  xdotool key Return
else
  fail "a bad document shows the message box captioned Sceneporter"
fi
ended "$APP"
check "a bad document ends with status 1" test $? -eq 1
check "standard error gives the message and the reason" sh -c "grep -qx 'Cannot open file: Wrong file format.' '$WORK/err' && grep -qF '$WORK/bad.scene is not a scene document.' '$WORK/err'"
check "no tray icon is left behind" test "$(tray_icons)" -eq 0

# --- start-up
start_program
FIRST=$APP
wait_for 15 sh -c '[ -n "$(xdotool search --class "^VLRManager\$" 2>/dev/null)" ]'
MW=$(find_window 5 manager_window)
check "the manager window exists" test -n "$MW"
check "the running copy keeps its program's name for ps and pkill" test "$(cat /proc/$FIRST/comm)" = "$(basename "$PROGRAM" | cut -c1-15)"
check "its class and name are VLRManager" sh -c "xprop -id $MW WM_CLASS | grep -qF '\"VLRManager\", \"VLRManager\"' && xprop -id $MW WM_NAME | grep -qF '\"VLRManager\"'"
geometry=$(window_info "$MW" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x "," y "," w "x" h}')
check "it covers the screen ($geometry)" test "$geometry" = "0,0,$SCREEN"
check "it is a desktop-type window" sh -c "xprop -id $MW _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DESKTOP"
check "the tray icon appears" wait_for 10 tray_icons_are 1
check "the balloon is sent as a desktop notification" wait_for 5 grep -qF 'string "Animated wallpaper is running"' "$WORK/notifications.log"
check "... titled \"Animated Wallpaper\"" grep -qF 'string "Animated Wallpaper"' "$WORK/notifications.log"
check "the dialog is shown at the first start" wait_for 5 dialog_visible
check "start-up writes no settings" test ! -e "$SETTINGS"
check_player "the player got the default stretch" "SetStretch 1"
check_player "the player got the default volume, muted" "ApplyVolume 100 1"
check "the wallpaper is stretched: no bars" wait_for 10 top_band_lit "$MW"
# The music's level comes within $1..$2 in the next few seconds: what is already on its way to
# the speakers (about a second here) plays out first.
sound_is() {
  local level i
  for ((i = 0; i < 5; i++)); do
    level=$(sound_level)
    [ "$level" -ge "$1" ] && [ "$level" -le "$2" ] && return 0
  done
  echo "     (sound level $level)"
  return 1
}
check_sound "muted by default: the music is silent" sound_is 0 20

a=$(pixels "$MW"); sleep 0.3; b=$(pixels "$MW")
check "its content changes from frame to frame" test "$a" != "$b"

xmessage -geometry 300x100+10+10 "a normal window" &
NORMAL=$!
PIDS+=($NORMAL)
wait_for 10 sh -c 'xdotool search --class "^Xmessage\$" >/dev/null'
# Prints the stacking order (bottom first) when a stacking check fails.
show_stacking() {
  echo "     (stacking: $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //'); manager $(printf '0x%x' "$(manager_window)"))"
  kill -0 "$WM" 2>/dev/null || { echo "     (the window manager has ended:"; sed 's/^/     /' "$WORK/openbox.log"; echo "     )"; }
}
below_normal() {
  local stacking mw nw
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
  mw=$(printf '0x%x' "$(manager_window)")
  nw=$(printf '0x%x' "$(xdotool search --class '^Xmessage$' | head -n1)")
  local i=0 pm=-1 pn=-1 w
  for w in $stacking; do [ "$w" = "$mw" ] && pm=$i; [ "$w" = "$nw" ] && pn=$i; i=$((i + 1)); done
  [ "$pm" -ge 0 ] && [ "$pn" -ge 0 ] && [ "$pm" -lt "$pn" ]
}
# The window manager takes the new window into its stacking list in its own time.
check "it stays below a normal window" wait_for 10 below_normal || show_stacking
xdotool windowraise "$MW"
sleep 0.3
check "it goes back below a normal window after being raised" wait_for 3 below_normal || show_stacking

# --- the tray menu
if open_menu 1; then pass "a left click opens the menu"; else fail "a left click opens the menu"; fi
xdotool key Escape; sleep 0.3
if open_menu 3; then pass "a right click opens the menu"; else fail "a right click opens the menu"; fi
MENU=$(popup_menu)
menu_height=$(window_info "$MENU" | awk '/Height:/{print $2}')
xdotool key Escape; sleep 0.3
with_stretch=$(menu_pixels)

mark
choose 2   # "Stretch"
check "\"Stretch\" in the menu turns stretching off in the settings file" wait_for 3 stored '"Stretch"=0'
check_player "\"Stretch\" reaches the player" "SetStretch 0"
check "... which fits the picture between bars" wait_for 3 top_band_black "$MW"
without_stretch=$(menu_pixels)
check "the menu's check mark follows \"Stretch\"" test "$with_stretch" != "$without_stretch"
choose 2
check "\"Stretch\" again turns it back on" wait_for 3 stored '"Stretch"=1'
check "... and the bars go" wait_for 3 top_band_lit "$MW"
check "the check mark is back" test "$(menu_pixels)" = "$with_stretch"

mark
choose 1   # "Show desktop icons" (the icons are tested on their own; this desktop has none)
check "\"Show desktop icons\" hides the icons: unticked in the menu" test "$(menu_pixels)" != "$with_stretch"
check_player "... and the overlay is no longer drawn" "SetDrawOverlay 0"
choose 1
check "... and shows them again: ticked" test "$(menu_pixels)" = "$with_stretch"
check "... and the program runs on" running "$FIRST"

choose 4   # "Get more wallpapers" (after the separator)
check "\"Get more wallpapers\" opens the page in the browser" wait_for 5 browser_calls_are 1
# GIO hands a local page over as its path.
check "... with the page as one whole argument" grep -qE '^\[(file://)?/.*/wallpapers\.html\]$' "$BROWSER_LOG"

# --- the settings dialog
click_control 12 90 96 18 50        # "Hide this window"
check "\"Hide this window\" hides the dialog" wait_for 3 dialog_hidden
choose 0   # "Configuration..."
check "\"Configuration...\" shows it again" wait_for 3 dialog_visible

mark
click_control 126 82 108 8           # "Stretch background image"
check "the stretch check box stores \"Stretch\"=0" wait_for 3 stored '"Stretch"=0'
check_player "the stretch check box reaches the player" "SetStretch 0"
check "... which fits the picture between bars" wait_for 3 top_band_black "$MW"
click_control 126 82 108 8
check "... and back to \"Stretch\"=1" wait_for 3 stored '"Stretch"=1'
check "... and the bars go" wait_for 3 top_band_lit "$MW"

mark
click_control 126 94 54 8            # "Mute sound"
check "the mute check box stores \"Mute\"=0" wait_for 3 stored '"Mute"=0'
check_player "unmuting reaches the player" "ApplyVolume 100 0"
check_sound "unmuted at full volume, the music plays" sound_is 1000 32767
loud=$(sound_level)

mark
click_control 126 130 120 18 25      # the volume slider, a quarter along
volume=$(sed -n 's/^"Sound Volume"=//p' "$SETTINGS")
check "the volume slider stores \"Sound Volume\" ($volume)" test "${volume:-0}" -ge 10 -a "${volume:-100}" -le 40
check_player "the volume reaches the player" "ApplyVolume ${volume:-x} 0"
check_sound "at that volume the music is quieter but plays (full volume: $loud)" sound_is 5 $((loud / 8))
mark
click_control 126 94 54 8
check "muting again stores \"Mute\"=1" wait_for 3 stored '"Mute"=1'
check_player "muted, the volume stays set but silent" "ApplyVolume ${volume:-x} 1"
check_sound "muted again, the music is silent" sound_is 0 20

click_control 192 49 54 12 50 4      # wheel up over "Execution priority": "High"
check "\"High\" stores \"Sleep time\"=0" wait_for 3 stored '"Sleep time"=0'
click_control 192 49 54 12 50 5
click_control 192 49 54 12 50 5      # "Low"
check "\"Low\" stores \"Sleep time\"=2" wait_for 3 stored '"Sleep time"=2'
click_control 192 49 54 12 50 4      # "Normal"
check "\"Normal\" stores \"Sleep time\"=1" wait_for 3 stored '"Sleep time"=1'
a=$(pixels "$MW"); sleep 0.3; b=$(pixels "$MW")
check "frames keep coming after every change" test "$a" != "$b"

click_control 12 120 96 8            # "Don't show this at startup"
check "\"Don't show this at startup\" stores Show dialog=0" wait_for 3 stored 'Show dialog=0'
click_control 12 132 102 8           # "Start when I log in"
check "autorun writes an autostart entry with the program's path" wait_for 3 sh -c \
  "grep -qF 'Exec=\"$(readlink -f "$PROGRAM")\"' '$XDG_CONFIG_HOME/autostart/sceneporter.desktop'"
click_control 12 132 102 8
check "autorun off removes it" wait_for 3 test ! -e "$XDG_CONFIG_HOME/autostart/sceneporter.desktop"

: >"$BROWSER_LOG"
click_control 12 42 96 18 50         # "Get more wallpapers..."
click_control 12 66 96 18 50         # "Open FAQ"
check "both page buttons open the browser" wait_for 5 browser_calls_are 2
check "... on the page of scenes and on the user guide" sh -c \
  "grep -qE '^\\[(file://)?/.*/wallpapers\\.html\\]\$' '$BROWSER_LOG' && grep -qE '^\\[(file://)?/.*/guide\\.html\\]\$' '$BROWSER_LOG'"

# --- other processes: hide, show, close; a second copy
click_control 12 90 96 18 50        # "Hide this window"
mark
"$PROGRAM" --hide
check "--hide unmaps the window" wait_for 3 unmapped "$MW"
check "--hide removes the tray icon" wait_for 3 tray_icons_are 0
check_player "--hide pauses the player" "Pause 1"
mark
"$PROGRAM" --show
check "--show maps the window again" wait_for 3 mapped "$MW"
check "--show brings the tray icon back" wait_for 3 tray_icons_are 1
check_player "--show resumes the player" "Pause 0"
check "--show leaves the dialog hidden" dialog_hidden

rss() { awk '/VmRSS/{print $2}' "/proc/$FIRST/status"; }
for i in $(seq 10); do "$PROGRAM" --hide; "$PROGRAM" --show; done
sleep 0.5
before=$(rss)
for i in $(seq 100); do "$PROGRAM" --hide; "$PROGRAM" --show; done
sleep 1
after=$(rss)
check "hidden and shown 100 times, the memory stays flat (${before} kB -> ${after} kB)" test $((after - before)) -lt 3072
check "... and there is one tray icon" wait_for 3 tray_icons_are 1
check "... and it runs on" running "$FIRST"

# Someone else's window of the class a new copy closes.
xdotool set_window --class VLRManager_prv "$(xdotool search --class '^Xmessage$' | head -n1)"
# The next copy starts unmuted: its music starts after its first frame, at the stored volume.
sed -i 's/^"Mute"=1$/"Mute"=0/' "$SETTINGS"
start_program
SECOND=$APP
# The new copy makes its window after waiting for the old one: by then the old window is gone.
new_manager_window() { xdotool search --class '^VLRManager$' 2>/dev/null | grep -vqx "$MW"; }
wait_for 15 new_manager_window
check "a second start closes the first's window within its wait" sh -c "! xwininfo -id $MW >/dev/null 2>&1"
wait_for 5 sh -c "! kill -0 $FIRST 2>/dev/null || grep -q '^State:.*Z' /proc/$FIRST/status"
ended "$FIRST"
check "a second start closes the first (status 0)" test $? -eq 0
check "the second copy takes over" wait_for 10 manager_windows_are 1
check "with one tray icon" wait_for 10 tray_icons_are 1
not_running() { ! running "$1"; }
check "a window of class VLRManager_prv is closed at start" wait_for 5 not_running "$NORMAL"
sleep 0.5
check "and no dialog this time (\"Show dialog\" is 0)" dialog_hidden
check_sound "started unmuted, the music plays at the stored volume" sound_is 5 32767

"$PROGRAM" --close
ended "$SECOND"
check "--close ends it with status 0" test $? -eq 0
check "--close leaves no tray icon" wait_for 3 tray_icons_are 0
check "--close without a running copy says so" sh -c "! '$PROGRAM' --close 2>/dev/null"

# --- five copies started at the same moment: the first wins, the others leave
RACE=()
for i in 1 2 3 4 5; do
  "$PROGRAM" >"$WORK/race$i.out" 2>"$WORK/race$i.err" &
  RACE+=($!)
  PIDS+=($!)
done
still_running() { local n=0 pid; for pid in "${RACE[@]}"; do running "$pid" && n=$((n + 1)); done; echo "$n"; }
one_left() { [ "$(still_running)" -eq 1 ] && manager_windows_are 1; }
check "of five copies started together one plays" wait_for 60 one_left
sleep 1
statuses=
WINNER=
for pid in "${RACE[@]}"; do
  if running "$pid"; then WINNER=$pid; else wait "$pid"; statuses="$statuses $?"; fi
done
check "... the other four leave with status 0 ($statuses)" test "$statuses" = " 0 0 0 0"
check "... leaving one manager window" manager_windows_are 1
check "... and one tray icon" wait_for 10 tray_icons_are 1

# --- a document that cannot be played, started while a copy plays: that copy plays on
PLAYING=$(manager_window)
for bad in bad missing; do
  start_program --scene "$WORK/$bad.scene"
  if wait_for 15 sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^Sceneporter\$' 2>/dev/null)\" ]"; then
    check "a $bad document while a copy plays shows the message box, the copy still playing" \
      sh -c "[ '$(manager_window)' = '$PLAYING' ] && kill -0 $WINNER"
    xdotool windowactivate --sync "$(message_box)" 2>/dev/null
    xdotool key Return
  else
    fail "a $bad document while a copy plays shows the message box"
  fi
  ended "$APP"
  check "... and ends with status 1" test $? -eq 1
done
check "the box names why the missing one cannot be opened" grep -qx "Cannot open file: No such file or directory." "$WORK/err"
check "the copy that plays keeps its window" test "$(manager_window)" = "$PLAYING"
a=$(pixels "$PLAYING"); sleep 0.3; b=$(pixels "$PLAYING")
check "... and its frames keep coming" test "$a" != "$b"

# --- SIGTERM: the normal shutdown
settings_before=$(md5sum <"$SETTINGS")
track_folders() { ls -d "$XDG_RUNTIME_DIR/sceneporter-$WINNER-"* 2>/dev/null | wc -l; }
[ "$KIND" = real ] && check "the music plays from a private folder" test "$(track_folders)" -eq 1
mark
kill -TERM "$WINNER"
ended "$WINNER"
check "SIGTERM ends the wallpaper with status 0" test $? -eq 0
check "... through the shutdown: the player is released" player_said Destroyed
check "... the tray icon removed" wait_for 3 tray_icons_are 0
check "... the window gone" wait_for 3 manager_windows_are 0
check "... the settings kept" test "$(md5sum <"$SETTINGS")" = "$settings_before"
[ "$KIND" = real ] && check "... the music's private folder removed" test "$(track_folders)" -eq 0

# --- pacing, on a scene whose frames cost little so that the timer sets their period: the still
# picture (packed here from the built-in scene's files) for the real player, any file for the
# stand-in, which reads only its first line
if [ "$KIND" = real ]; then
  mkdir -p "$WORK/still"
  cp "$HERE/../../assets/builtin/lake.jpg" "$HERE/../../assets/builtin/Track1.ogg" "$WORK/still/"
  sed -e "s/@LAKE_SIZE@/$(stat -c %s "$WORK/still/lake.jpg")/" -e "s/@TRACK_SIZE@/$(stat -c %s "$WORK/still/Track1.ogg")/" \
    "$HERE/still_scene.json" >"$WORK/still/scene.json"
  "$SCENETOOL" pack "$WORK/still/scene.json" -o "$WORK/still.scene" || fail "the still scene packs"
else
  echo scene >"$WORK/still.scene"
fi
start_program --scene "$WORK/still.scene"
wait_for 15 sh -c '[ -n "$(xdotool search --class "^VLRManager\$" 2>/dev/null)" ]'
wait_for 10 tray_icons_are 1
check "--scene FILE plays that document" wait_for 5 player_said "Load $WORK/still.scene"
choose 0   # "Configuration..."
wait_for 3 dialog_visible
click_control 192 49 54 12 50 4      # "High"
wait_for 3 stored '"Sleep time"=0'
high=$(frame_period)
click_control 192 49 54 12 50 5      # "Normal"
wait_for 3 stored '"Sleep time"=1'
normal=$(frame_period)
click_control 192 49 54 12 50 5      # "Low"
wait_for 3 stored '"Sleep time"=2'
low=$(frame_period)
check "the frame period follows the pacing level (High ${high} ms, Normal ${normal} ms, Low ${low} ms)" \
  test "$high" -lt "$normal" -a "$normal" -lt "$low" -a "$high" -ge 9 -a "$normal" -ge 28 -a "$low" -ge 57
click_control 12 90 96 18 50         # "Hide this window"
wait_for 3 dialog_hidden
choose 3   # "Exit"
ended "$APP"
check "\"Exit\" ends the program with status 0" test $? -eq 0
check "\"Exit\" removes the tray icon" wait_for 3 tray_icons_are 0

# --- a desktop environment's own desktop window: the wallpaper goes right above it
DESK=$(xdotool search --class '^Xmessage$' | head -n1)
if [ -z "$DESK" ]; then
  xmessage -geometry 200x100+300+300 "desktop" >/dev/null 2>&1 &
  PIDS+=($!)
  wait_for 10 sh -c 'xdotool search --class "^Xmessage\$" >/dev/null'
  DESK=$(xdotool search --class '^Xmessage$' | head -n1)
fi
xdotool windowunmap --sync "$DESK"
xprop -id "$DESK" -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_DESKTOP
xdotool windowmap --sync "$DESK"
right_above_desktop() {
  local stacking mw dw
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
  mw=$(printf '0x%x' "$(manager_window)")
  dw=$(printf '0x%x' "$DESK")
  echo " $stacking " | grep -q " $dw $mw "
}
start_program
wait_for 15 sh -c '[ -n "$(xdotool search --class "^VLRManager\$" 2>/dev/null)" ]'
# The program restacks itself from its first frames on, after the scene has loaded.
check "with a desktop window of the desktop environment, it stays right above it" wait_for 15 right_above_desktop ||
  { show_stacking; echo "     (desktop window $(printf '0x%x' "$DESK"))"; }
"$PROGRAM" --close
ended "$APP"

finish
