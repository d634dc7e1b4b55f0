# Sourced by the desktop tests: a private desktop (X server, openbox, the trayer tray host) for
# PROGRAM, user folders in a temporary WORK folder, the shell's call log, and the helpers that
# drive it the way a user would (xdotool) and look at it (window properties and pixels).
#
# Before sourcing: PROGRAM (what is tested) and PROBE (window_probe).
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# --- the desktop: X server, window manager, tray host
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" >/dev/null 2>&1 &
PIDS+=($!)
# (Generous waits: on a busy machine the desktop's pieces can take a while to come up.)
wait_for 30 test -s "$WORK/display" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$WORK/display")
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
WM=$!
PIDS+=($WM)
wait_for 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' || { echo "openbox did not start"; cat "$WORK/openbox.log"; exit 1; }
trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
  --transparent false >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)
wait_for 30 sh -c 'xwininfo -root -tree | grep -q "\"panel\""' || { echo "trayer did not start"; cat "$WORK/trayer.log"; exit 1; }

# --- windows
SCREEN=$(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
manager_window() { xdotool search --class '^VLRManager$' 2>/dev/null | head -n1; }
manager_windows() { xdotool search --class '^VLRManager$' 2>/dev/null | wc -l; }
manager_windows_are() { [ "$(manager_windows)" -eq "$1" ]; }
map_state() { window_info "$1" 2>/dev/null | awk '/Map State:/{print $3}'; }
mapped() { [ "$(map_state "$1")" = IsViewable ]; }
unmapped() { [ "$(map_state "$1")" = IsUnMapped ]; }
pixels() { xwd -silent -id "$1" 2>/dev/null | md5sum | cut -d' ' -f1; }
stored() { grep -qxF "$1" "$SETTINGS" 2>/dev/null; }

# --- the tray icon and its menu
tray_icons() { xwininfo -root -tree | grep -c '"Quillmere Wallpaper Manager"'; }
tray_icons_are() { [ "$(tray_icons)" -eq "$1" ]; }
tray_icon_centre() {
  xwininfo -root -tree | awk '/"Quillmere Wallpaper Manager"/{split($NF, a, "+"); split($(NF-1), s, "[x+]"); print a[2] + int(s[1] / 2), a[3] + int(s[2] / 2); exit}'
}
popup_menu() {
  local w
  for w in $(xwininfo -root -children | awk '$1 ~ /^0x/{print $1}'); do
    if xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && [ "$(map_state "$w")" = IsViewable ]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
open_menu() {  # $1: mouse button
  read -r x y < <(tray_icon_centre)
  xdotool mousemove "$x" "$y" click "$1"
  wait_for 5 popup_menu >/dev/null
}
# Picks the menu item at a position (separators are skipped by the keys).
choose() {
  open_menu 3 || return 1
  xdotool mousemove 0 0
  sleep 0.2
  local i
  for ((i = 0; i <= $1; i++)); do xdotool key Down; done
  xdotool key Return
  sleep 0.3
}
# A fingerprint of the menu as it is shown now (its check marks).
menu_pixels() { open_menu 3 >/dev/null; xdotool mousemove 0 0; sleep 0.3; pixels "$(popup_menu)"; xdotool key Escape; sleep 0.3; }

# --- the settings dialog
dialog() { xdotool search --name '^Settings$' 2>/dev/null | head -n1; }
dialog_visible() { local d; d=$(dialog); [ -n "$d" ] && [ "$(map_state "$d")" = IsViewable ]; }
dialog_hidden() { ! dialog_visible; }
# Clicks a control of the settings dialog at a fraction of its width (dialog units x, y, w, h).
click_control() {
  local x=$1 y=$2 w=$3 h=$4 fx=${5:-0} button=${6:-1}
  local d ox oy
  d=$(find_window 5 dialog)
  ox=$(window_info "$d" | awk '/Absolute upper-left X/{print $4}')
  oy=$(window_info "$d" | awk '/Absolute upper-left Y/{print $4}')
  local px=$((ox + 2 * x + 8 + (2 * w - 16) * fx / 100)) py=$((oy + 2 * y + h))
  xdotool mousemove "$px" "$py" click "$button"
  sleep 0.3
}

# --- what the shell asked of the player
MARK=0
mark() { MARK=$(wc -l <"$SCENEPORTER_PLAYER_LOG"); }
# The player heard this since the last mark.
player_said() { tail -n +"$((MARK + 1))" "$SCENEPORTER_PLAYER_LOG" | grep -q " $1\$"; }
check_player() { check "$1" player_said "$2"; }

# --- the program
start_program() { "$PROGRAM" "$@" >"$WORK/out" 2>"$WORK/err" & APP=$!; PIDS+=($APP); }
running() { kill -0 "$1" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }
# Waits up to 20 s for a copy of the program to end and gives its exit status; one that does not
# end (say it sits at a message box) is killed and gives 124, so the run never hangs on it.
ended() {
  local i
  for ((i = 0; i < 400; i++)); do
    running "$1" || { wait "$1"; return; }
    sleep 0.05
  done
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 124
}
has_manager_window() { [ -n "$(manager_window)" ]; }
