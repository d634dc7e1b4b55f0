#!/usr/bin/env bash
# The desktop icons of the real program over a still scene, on a desktop with pcmanfm's desktop
# under it: a temporary desktop folder whose launchers show plain coloured squares, so that the
# screen shows where each icon is. Opened, dragged, kept across a restart, new files, hidden and
# shown again.
#
#   desktop_icons_test.sh SCENEPORTER WINDOW_PROBE SCENETOOL
set -uo pipefail
PROGRAM=$1
PROBE=$2
SCENETOOL=$3
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/session.sh"

# --- the desktop folder, and what opens its files
DESKTOP=$HOME/Desktop
mkdir -p "$DESKTOP" "$XDG_DATA_HOME/mime/packages" "$WORK/icons"
printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
square() {  # a 48 x 48 PNG of one colour
  case $1 in
    red) echo iVBORw0KGgoAAAANSUhEUgAAADAAAAAwCAIAAADYYG7QAAAANklEQVR42u3OQQ0AAAgAoetfWls4H2wEoKlXEhISEhISEhISEhISEhISEhISEhISEhISEhK6s98T93mKDkyKAAAAAElFTkSuQmCC ;;
    blue) echo iVBORw0KGgoAAAANSUhEUgAAADAAAAAwCAIAAADYYG7QAAAANklEQVR42u3OQQ0AAAgAoetfWls4H2wEoJpnhISEhISEhISEhISEhISEhISEhISEhISEhITOLPAF93mLO63RAAAAAElFTkSuQmCC ;;
    green) echo iVBORw0KGgoAAAANSUhEUgAAADAAAAAwCAIAAADYYG7QAAAANklEQVR42u3OQQ0AAAgAoetfWls4H2wEoKZfhISEhISEhISEhISEhISEhISEhISEhISEhITuLOeM93lxxIVMAAAAAElFTkSuQmCC ;;
  esac | base64 -d >"$WORK/icons/$1.png"
}
launcher() {  # a launcher named after its colour, showing its square
  square "$1"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true\nIcon=%s\n' "$1" "$WORK/icons/$1.png" >"$2"
}
launcher red "$DESKTOP/red.desktop"
launcher blue "$DESKTOP/blue.desktop"
echo "quarterly figures" >"$DESKTOP/report.sptest"
# A file type of the test's own, whose default application records what it was asked to open.
cat >"$XDG_DATA_HOME/mime/packages/sceneporter-test.xml" <<EOS
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-sceneporter-test"><glob pattern="*.sptest"/></mime-type>
</mime-info>
EOS
update-mime-database "$XDG_DATA_HOME/mime" >/dev/null 2>&1
OPENED=$WORK/opened
cat >"$WORK/opener" <<EOS
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >> "$OPENED"
EOS
chmod +x "$WORK/opener"
printf '[Desktop Entry]\nType=Application\nName=Test opener\nExec=%s %%f\nMimeType=application/x-sceneporter-test;\n' \
  "$WORK/opener" >"$XDG_DATA_HOME/applications/test-opener.desktop"
printf '[Default Applications]\napplication/x-sceneporter-test=test-opener.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

# Where icons were placed: the report by us before, the blue launcher on pcmanfm's desktop.
mkdir -p "$XDG_STATE_HOME/sceneporter" "$XDG_CONFIG_HOME/pcmanfm/default"
echo "420 300 report.sptest" >"$XDG_STATE_HOME/sceneporter/desktop-icons"
# pcmanfm keeps its settings in the same file, and writes them over a file without them.
printf '[*]\nwallpaper_mode=color\ndesktop_bg=#000000\ndesktop_fg=#ffffff\ndesktop_shadow=#000000\n\n[blue.desktop]\nx=600\ny=100\n' \
  >"$XDG_CONFIG_HOME/pcmanfm/default/desktop-items-0.conf"

# The settings dialog stays hidden at start: it would lie over the icons.
mkdir -p "$(dirname "$SETTINGS")"
printf '[Scenewright]\nShow dialog=0\n' >"$SETTINGS"

# A still picture, so that only the icons change what the screen shows.
mkdir -p "$WORK/still"
cp "$HERE/../../assets/builtin/lake.jpg" "$HERE/../../assets/builtin/Track1.ogg" "$WORK/still/"
sed -e "s/@LAKE_SIZE@/$(stat -c %s "$WORK/still/lake.jpg")/" -e "s/@TRACK_SIZE@/$(stat -c %s "$WORK/still/Track1.ogg")/" \
  "$HERE/still_scene.json" >"$WORK/still/scene.json"
"$SCENETOOL" pack "$WORK/still/scene.json" -o "$WORK/still.scene" || { echo "the still scene does not pack"; exit 1; }

# --- where icons are: a cell's icon is 48 pixels square, 34 in from its left and 7 down
# The colour a 40 x 40 square inside the icon of the cell at ($2, $3) of window $1 shows.
colour_at() {
  local r g b
  read -r _ _ r g b < <("$PROBE" "$1" $(($2 + 38)) $(($3 + 11)) 40 40)
  if [ "$r" -gt 230 ] && [ "$g" -lt 25 ] && [ "$b" -lt 25 ]; then echo red
  elif [ "$b" -gt 230 ] && [ "$r" -lt 25 ] && [ "$g" -lt 25 ]; then echo blue
  elif [ "$g" -gt 230 ] && [ "$r" -lt 25 ] && [ "$b" -lt 25 ]; then echo green
  else echo "scene($r,$g,$b)"; fi
}
shows() { [ "$(colour_at "$1" "$2" "$3")" = "$4" ]; }
shows_not() { [ "$(colour_at "$1" "$2" "$3")" != "$4" ]; }
# Says what is there when a check of a place fails.
there() { echo "     (at $2,$3: $(colour_at "$1" "$2" "$3"))"; }
# pcmanfm keeps the corner of an item 116 wide whose icon is centred: the same as our cell.
BLUE_X=600 BLUE_Y=100
FIRST_X=2 FIRST_Y=2

# --- pcmanfm's desktop draws the blue launcher where it saved it
pcmanfm --desktop >"$WORK/pcmanfm.log" 2>&1 &
PIDS+=($!)
wait_for 15 sh -c '[ -n "$(xdotool search --class "^pcmanfm\$" 2>/dev/null)" ]'
ROOT=$(xwininfo -root | awk '/Window id:/{print $4}')
check "pcmanfm's desktop shows the blue launcher where it saved it" wait_for 15 shows "$ROOT" $BLUE_X $BLUE_Y blue ||
  { there "$ROOT" $BLUE_X $BLUE_Y; sed 's/^/     /' "$WORK/pcmanfm.log" | tail -5; }

# --- start: every icon where it belongs
# The wallpaper goes right above pcmanfm's desktop window once it plays.
above_pcmanfm() {
  local mw below="" w
  mw=$(printf '0x%x' "$(manager_window)")
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    [ "$w" = "$mw" ] && break
    below=$w
  done
  [ -n "$below" ] && xprop -id "$below" WM_CLASS | grep -q '"pcmanfm"'
}
# Our icons are in the overlay and frames have drawn them: until then the window may still show
# what lay under it.
icons_drawn() {
  tail -n +"$((MARK + 1))" "$SCENEPORTER_PLAYER_LOG" |
    awk '$2 == "UpdateIconOverlay" && $5 > $3 {seen = 1} seen && $2 == "Frame" {n++} END {exit !(n >= 2)}'
}
mark
start_program --scene "$WORK/still.scene"
wait_for 15 has_manager_window
MW=$(find_window 5 manager_window)
check "the wallpaper covers pcmanfm's desktop" wait_for 15 above_pcmanfm
check "the icons are drawn over the scene" wait_for 20 icons_drawn
check "an icon nobody placed takes the first cell" wait_for 15 shows "$MW" $FIRST_X $FIRST_Y red || there "$MW" $FIRST_X $FIRST_Y
check "an icon placed on pcmanfm's desktop is where pcmanfm showed it" shows "$MW" $BLUE_X $BLUE_Y blue || there "$MW" $BLUE_X $BLUE_Y

# --- a double click opens a file in its default application
xdotool mousemove $((420 + 58)) $((300 + 31)) click --repeat 2 --delay 80 1
check "a double click opens the file placed earlier in its default application" wait_for 10 grep -qxF "$DESKTOP/report.sptest" "$OPENED"
check "... once" test "$(grep -c . "$OPENED" 2>/dev/null)" = 1

# --- a drag moves an icon
xdotool mousemove $((FIRST_X + 58)) $((FIRST_Y + 31)) mousedown 1
for step in 1 2 3 4 5 6 7 8; do xdotool mousemove $((FIRST_X + 58 + 25 * step)) $((FIRST_Y + 31 + 50 * step)); sleep 0.05; done
xdotool mouseup 1
check "a dragged icon moves where it was dropped" wait_for 5 shows "$MW" $((FIRST_X + 200)) $((FIRST_Y + 400)) red ||
  there "$MW" $((FIRST_X + 200)) $((FIRST_Y + 400))
check "... and has left its old place" shows_not "$MW" $FIRST_X $FIRST_Y red
check "... which is kept for the next start" wait_for 3 grep -qxF "$((FIRST_X + 200)) $((FIRST_Y + 400)) red.desktop" "$XDG_STATE_HOME/sceneporter/desktop-icons"

# --- the folder changes
launcher green "$DESKTOP/green.desktop"
check "a new file's icon appears within a second, in the first free cell" wait_for 1 shows "$MW" $FIRST_X $FIRST_Y green ||
  { sleep 2; there "$MW" $FIRST_X $FIRST_Y; }
rm "$DESKTOP/blue.desktop"
check "a deleted file's icon goes within a second" wait_for 1 shows_not "$MW" $BLUE_X $BLUE_Y blue
mv "$DESKTOP/green.desktop" "$DESKTOP/lime.desktop"
sleep 1
check "a renamed file keeps its place" shows "$MW" $FIRST_X $FIRST_Y green

# --- "Show desktop icons" in the menu and the dialog
shown_menu=$(menu_pixels)
mark
choose 1
check "\"Show desktop icons\" hides the icons" wait_for 3 shows_not "$MW" $((FIRST_X + 200)) $((FIRST_Y + 400)) red
check_player "... and the overlay is no longer drawn" "SetDrawOverlay 0"
check "... and the menu shows it unticked" test "$(menu_pixels)" != "$shown_menu"
xdotool mousemove $((420 + 58)) $((300 + 31)) click --repeat 2 --delay 80 1
sleep 1
check "... and hidden icons cannot be opened" test "$(grep -c . "$OPENED")" = 1
choose 0  # "Configuration..."
wait_for 3 dialog_visible
click_control 126 106 102 8  # the dialog's "Show desktop icons"
click_control 12 90 96 18 50  # "Hide this window": it lies over the dragged icon
check "the dialog's \"Show desktop icons\" shows them again" wait_for 3 shows "$MW" $((FIRST_X + 200)) $((FIRST_Y + 400)) red
check "... and the menu shows it ticked" test "$(menu_pixels)" = "$shown_menu"

# --- a restart finds every icon where it was
"$PROGRAM" --close
ended "$APP"
mark
start_program --scene "$WORK/still.scene"
wait_for 15 has_manager_window
MW=$(find_window 5 manager_window)
wait_for 20 icons_drawn
check "after a restart the dragged icon is where it was dropped" wait_for 15 shows "$MW" $((FIRST_X + 200)) $((FIRST_Y + 400)) red ||
  there "$MW" $((FIRST_X + 200)) $((FIRST_Y + 400))
check "... and the new one in the first cell" shows "$MW" $FIRST_X $FIRST_Y green
"$PROGRAM" --close
ended "$APP"
check "it ends with status 0" test $? -eq 0

finish
