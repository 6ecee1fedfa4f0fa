#!/usr/bin/env bash
# The executable's contract: a headless run exits 0, --help exits 0, bad arguments give one
# line and exit 2.
set -u
bin="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$bin" --headless --frames 600 --seed 1 --data-dir "$tmp/data" || fail "headless run exited $?"
"$bin" --help >/dev/null || fail "--help exited $?"
# --open-panel opens the panel over the menu, as its button does, and says so in the log. Long
# enough for the toggles' icon fades to end: routines still running at exit are reported as
# leaks under the sanitizer build.
for panel in shop settings; do
  "$bin" --headless --frames 30 --open-panel "$panel" --data-dir "$tmp/panel-$panel" || fail "--open-panel $panel exited $?"
  grep -q -- "--open-panel: the $panel" "$tmp/panel-$panel/tumbleguard.log" || fail "--open-panel $panel: the panel did not open"
done
for bad in "--frames -3" "--fixed-dt 0" "--no-such-flag" "--seed banana" "--open-panel leaderboard" \
           "--open-panel shop --autoplay"; do
  # shellcheck disable=SC2086
  "$bin" --headless $bad --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ "$rc" -eq 2 ] || fail "'$bad' exited $rc, expected 2"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "'$bad' printed $(wc -l <"$tmp/err") lines: $(cat "$tmp/err")"
done
# A broken levels.json stops the game with one line naming the file, exit 1.
mkdir -p "$tmp/assets"
printf '{ "tuning": ' >"$tmp/assets/levels.json"
TG_ASSETS="$tmp/assets" "$bin" --headless --frames 10 --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" -eq 1 ] || fail "broken levels.json exited $rc, expected 1"
grep -q "levels.json" "$tmp/err" || fail "broken levels.json: the error does not name the file: $(cat "$tmp/err")"
echo "cli smoke: ok"
