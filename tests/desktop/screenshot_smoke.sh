#!/usr/bin/env bash
# Draws the test scene in a virtual X server and checks the screenshot: the corner shows the
# camera's background colour and the button's centre the button's colour. Exit 77 (skipped)
# only when no X server can be had.
SMOKE_READS=screenshot
source "$(dirname "$0")/smoke_setup.sh"

play_in_xvfb --screenshot "$tmp/shot.png" --frames 5 --test-scene --window 540x960 --data-dir "$tmp/data"
[ -s "$tmp/shot.png" ] || fail "no screenshot written"

# The scene's colours (scene/TestScene.h) as 8-bit values, and where to look.
read -r -a corner < <(python3 "$here/png_pixels.py" "$tmp/shot.png" 0.01,0.01) || fail "unreadable PNG"
read -r -a button < <(python3 "$here/png_pixels.py" "$tmp/shot.png" 0.5,0.7917) || fail "unreadable PNG"
check() {
  local what="$1"; shift
  local got=("$1" "$2" "$3"); local want=("$4" "$5" "$6")
  for i in 0 1 2; do
    local d=$(( got[i] - want[i] ))
    [ ${d#-} -le 8 ] || fail "$what is ${got[*]}, expected about ${want[*]}"
  done
}
check "corner pixel" "${corner[@]}" 46 107 199
check "button centre" "${button[@]}" 38 204 89
echo "screenshot smoke: ok"
