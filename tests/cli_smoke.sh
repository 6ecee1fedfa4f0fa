#!/usr/bin/env bash
# The executable's contract: a headless run exits 0, --help exits 0, bad arguments give one
# line and exit 2, a bad data or settings file one line and exit 1, a run whose progress could
# not be saved exits 3.
set -u
bin="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$bin" --headless --frames 600 --seed 1 --data-dir "$tmp/data" || fail "headless run exited $?"
# The terminal gets the results, warnings and errors; info lines go to the log file.
"$bin" --headless --autoplay --levels 1 --seed 1 --data-dir "$tmp/quiet" >"$tmp/out" 2>"$tmp/err" || fail "autoplay exited $?"
! grep -q '^\[info\]' "$tmp/err" || fail "info lines on the terminal: $(grep -c '^\[info\]' "$tmp/err")"
grep -q '^\[info\]' "$tmp/quiet/tumbleguard.log" || fail "no info lines in the log file"
# The result closes the output: the summary line, its frame times last, then the same in words.
tail -n 2 "$tmp/out" | head -n 1 | grep -Eq '^autoplay levels=1 .* worst_frame_ms=[0-9.]+ p99_frame_ms=[0-9.]+$' ||
  fail "no summary line with frame times before the last line: $(tail -n 2 "$tmp/out")"
[ "$(tail -n 1 "$tmp/out")" = "The bot played 1 level and completed 1." ] || fail "no closing sentence: $(tail -n 1 "$tmp/out")"
# --verbose shows the info lines on the terminal as well.
"$bin" --headless --frames 5 --verbose --data-dir "$tmp/verbose" 2>"$tmp/err" >/dev/null || fail "--verbose exited $?"
grep -q '^\[info\]' "$tmp/err" || fail "--verbose: no info lines on the terminal"
# Headless with nothing to end the run is refused at once, not left waiting for input.
timeout 20 "$bin" --headless --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" -eq 2 ] || fail "bare --headless exited $rc, expected 2"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "bare --headless printed $(wc -l <"$tmp/err") lines: $(cat "$tmp/err")"
"$bin" --help >/dev/null || fail "--help exited $?"
# --open-panel opens the panel over the menu, as its button does, and says so in the log. Long
# enough for the toggles' icon fades to end: routines still running at exit are reported as
# leaks under the sanitizer build.
for panel in shop settings leaderboard name-entry ad-banner ad-interstitial ad-rewarded ad-app-open; do
  "$bin" --headless --frames 30 --open-panel "$panel" --data-dir "$tmp/panel-$panel" || fail "--open-panel $panel exited $?"
  grep -q -- "--open-panel: the $panel" "$tmp/panel-$panel/tumbleguard.log" || fail "--open-panel $panel: the panel did not open"
done
for bad in "--frames -3" "--fixed-dt 0" "--no-such-flag" "--seed banana" "--open-panel trophies" \
           "--open-panel shop --autoplay" "--backend ftp://127.0.0.1" "--backend https://" \
           "--ca-file $tmp/no-such-ca.pem" "--settings $tmp/no-such-settings.json" \
           "--replay $tmp/any.rec --autoplay" "--replay $tmp/any.rec --seed 3" "--replay $tmp/any.rec --frames 9" \
           "--record $tmp/any.rec --open-panel shop" "--media-volume 16/15" "--media-volume 4"; do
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
# The service settings: --backend points both hosts at one server, --ca-file replaces the file's
# CA; the log says what the game uses.
printf 'pem' >"$tmp/ca.pem"
"$bin" --headless --frames 5 --backend http://127.0.0.1:9/ --ca-file "$tmp/ca.pem" --data-dir "$tmp/svc" ||
  fail "--backend run exited $?"
grep -q "service settings from .*settings.json: backend http://127.0.0.1:9, device http://127.0.0.1:9, CA $tmp/ca.pem" \
  "$tmp/svc/tumbleguard.log" || fail "--backend/--ca-file not applied: $(grep 'service settings' "$tmp/svc/tumbleguard.log")"
# A bad settings file stops the game with one line naming the file and the key, exit 1: a typo,
# a missing key, a bad value, broken JSON.
hosts='"backend_url": "https://127.0.0.1:1", "device_url": "https://127.0.0.1:2", "probe_url": "http://127.0.0.1:3"'
units='"ad_units": {"banner": "/1,2/b", "interstitial": "/1,2/i", "rewarded": "/1,2/r", "app_open": "/1,2/o"}'
printf '{%s, %s, "game_id": "5"}' "$hosts" "$units" >"$tmp/good.json"
"$bin" --headless --frames 5 --settings "$tmp/good.json" --data-dir "$tmp/data" || fail "good settings file: exited $?"
printf '{%s, %s, "game_id": "5", "backend_host": "x"}' "$hosts" "$units" >"$tmp/typo.json"
printf '{%s, "game_id": "5"}' "$hosts" >"$tmp/missing.json"
printf '{%s, %s, "game_id": "5", "request_timeout_ms": 0}' "$hosts" "$units" >"$tmp/timeout.json"
printf '{%s, %s, "game_id": "five"}' "$hosts" "$units" >"$tmp/gameid.json"
printf '{ "backend_url": ' >"$tmp/broken.json"
for case in typo:backend_host missing:ad_units timeout:request_timeout_ms gameid:game_id broken:1:; do
  name="${case%%:*}"
  "$bin" --headless --frames 5 --settings "$tmp/$name.json" --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "settings $name exited $rc, expected 1"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "settings $name printed $(wc -l <"$tmp/err") lines: $(cat "$tmp/err")"
  grep -qF "$name.json: ${case#*:}" "$tmp/err" || grep -qF "$name.json:${case#*:}" "$tmp/err" ||
    fail "settings $name: the error names neither file nor key: $(cat "$tmp/err")"
done
# Saved progress, played one level through: a wrong-typed level is recovered from the good
# backup, which the level's saves do not destroy; the damaged file is kept aside.
mkdir -p "$tmp/typed"
printf '{"LEVEL":7,"COINS":500}' >"$tmp/typed/prefs.json.bak"
printf '{"LEVEL":"seven","COINS":500}' >"$tmp/typed/prefs.json"
"$bin" --headless --autoplay --levels 1 --seed 1 --data-dir "$tmp/typed" >"$tmp/out" 2>"$tmp/err" || fail "wrong-typed level: exited $?"
grep -q "^autoplay level=8 result=complete" "$tmp/out" || fail "wrong-typed level: not played as level 8: $(cat "$tmp/out")"
grep -q '"LEVEL": 8' "$tmp/typed/prefs.json" || fail "wrong-typed level: level 8 not saved"
grep -q '"LEVEL": [78]' "$tmp/typed/prefs.json.bak" || fail "wrong-typed level: the backup lost level 7"
grep -q '"seven"' "$tmp/typed/prefs.json.corrupt" || fail "wrong-typed level: damaged file not kept"
# The game's level counter stops at the int limit, so it may have written that value itself.
mkdir -p "$tmp/maxlevel"
printf '{"LEVEL":2147483647}' >"$tmp/maxlevel/prefs.json"
"$bin" --headless --autoplay --levels 1 --seed 1 --data-dir "$tmp/maxlevel" >"$tmp/out" 2>"$tmp/err" || fail "level 2147483647: exited $?"
grep -q "^autoplay level=2147483647 result=" "$tmp/out" || fail "level 2147483647: $(cat "$tmp/out")"
# A run whose progress cannot be saved says why and exits 3 (the file replaced by a folder).
mkdir -p "$tmp/unsaved/prefs.json"
"$bin" --headless --autoplay --levels 1 --seed 1 --data-dir "$tmp/unsaved" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" -eq 3 ] || fail "unsavable progress exited $rc, expected 3"
grep -q "progress could not be saved: .*prefs.json: .*Is a directory" "$tmp/err" || fail "unsavable progress: no reason given: $(cat "$tmp/err")"
# --check-config: the shipped document passes with its decisions shown; a broken one gives one
# line naming the file and the place, exit 1.
assets="$(dirname "$0")/../assets"
"$bin" --check-config "$assets/backend/games/5.json" >"$tmp/out" 2>"$tmp/err" || fail "--check-config on the shipped document exited $?: $(cat "$tmp/err")"
grep -q "ad provider" "$tmp/out" || fail "--check-config shows no provider: $(cat "$tmp/out")"
printf '{"game":[{"id":5,"ads_between_levels":"x-3"}]}' >"$tmp/badcfg.json"
"$bin" --check-config "$tmp/badcfg.json" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" -eq 1 ] || fail "--check-config on a bad interval exited $rc, expected 1"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "--check-config printed $(wc -l <"$tmp/err") error lines: $(cat "$tmp/err")"
grep -qF "badcfg.json: /game/0/ads_between_levels" "$tmp/err" || fail "--check-config: the error names no place: $(cat "$tmp/err")"
# --check-vast: one line on what the ad player would play, exit 0; a wrapper is named, not
# fetched, exit 1; an unreadable file is named, exit 2.
printf '<VAST version="3.0"><Ad><InLine><Creatives><Creative><Linear><MediaFiles><MediaFile width="640" height="360.5"><![CDATA[ https://cdn.example/ad.mp4?sig=1 ]]></MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>' >"$tmp/ad.xml"
"$bin" --check-vast "$tmp/ad.xml" >"$tmp/out" 2>"$tmp/err" || fail "--check-vast on an inline ad exited $?: $(cat "$tmp/err")"
[ "$(cat "$tmp/out")" = "vast media=https://cdn.example/ad.mp4?sig=1 format=video width=640 height=360.5 wrappers=0" ] ||
  fail "--check-vast line: $(cat "$tmp/out")"
printf '<VAST version="4.1"><Ad><Wrapper><VASTAdTagURI>http://127.0.0.1:9/next</VASTAdTagURI></Wrapper></Ad></VAST>' >"$tmp/wrapper.xml"
"$bin" --check-vast "$tmp/wrapper.xml" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" -eq 1 ] || fail "--check-vast on a wrapper exited $rc, expected 1"
[ "$(cat "$tmp/out")" = "vast media=none format=none width=none height=none wrappers=1 wrapper=http://127.0.0.1:9/next" ] ||
  fail "--check-vast wrapper line: $(cat "$tmp/out")"
"$bin" --check-vast "$tmp/no-such-ad.xml" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" -eq 2 ] || fail "--check-vast on a missing file exited $rc, expected 2"
grep -qF "$tmp/no-such-ad.xml: " "$tmp/err" || fail "--check-vast: the missing file is not named: $(cat "$tmp/err")"
# A recorded autoplay level replays headless, without the bot, to the same level line and hash.
"$bin" --headless --autoplay --levels 1 --seed 1 --data-dir "$tmp/rec" --record "$tmp/run.rec" >"$tmp/out" 2>"$tmp/err" ||
  fail "recording exited $?"
grep -Eq '^autoplay level=1 result=complete .* hash=[0-9a-f]{16}$' "$tmp/out" || fail "no level line with a hash: $(cat "$tmp/out")"
head -n 1 "$tmp/run.rec" | grep -qx 'tumbleguard-recording 1' || fail "recording without its header: $(head -n 1 "$tmp/run.rec")"
# Without --data-dir it plays in a scratch folder of its own, gone afterwards.
mkdir -p "$tmp/scratch"
TMPDIR="$tmp/scratch" "$bin" --headless --replay "$tmp/run.rec" >"$tmp/replayed" 2>"$tmp/err" ||
  fail "replay exited $?: $(cat "$tmp/err")"
[ -z "$(ls -A "$tmp/scratch")" ] || fail "replay left its scratch folder: $(ls -A "$tmp/scratch")"
[ "$(grep '^autoplay level=' "$tmp/out")" = "$(grep '^autoplay level=' "$tmp/replayed")" ] ||
  fail "replay differs: $(grep '^autoplay level=' "$tmp/replayed")"
# A returning player's run (the consent accepted in the first) replays in a fresh folder too.
"$bin" --headless --autoplay --levels 1 --seed 2 --data-dir "$tmp/rec" --record "$tmp/again.rec" >"$tmp/out2" 2>"$tmp/err" ||
  fail "second recording exited $?"
grep -Eq '^progress 1 [0-9]+ 1$' "$tmp/again.rec" || fail "consent not in the header: $(grep '^progress' "$tmp/again.rec")"
"$bin" --headless --replay "$tmp/again.rec" >"$tmp/replayed" 2>"$tmp/err" || fail "second replay exited $?: $(cat "$tmp/err")"
[ "$(grep '^autoplay level=' "$tmp/out2")" = "$(grep '^autoplay level=' "$tmp/replayed")" ] ||
  fail "second replay differs: $(grep '^autoplay level=' "$tmp/replayed")"
# Changed input (the steering press, after consent and play) drifts: one line naming file and step, exit 1.
awk '$2=="down" {n++; if (n==3) $3=100} {print}' "$tmp/run.rec" >"$tmp/tampered.rec"
end_step=$(awk '$2=="level" {print $1; exit}' "$tmp/run.rec")
"$bin" --headless --replay "$tmp/tampered.rec" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" -eq 1 ] || fail "tampered replay exited $rc, expected 1"
[ "$(grep -c 'drifted' "$tmp/err")" -eq 1 ] || fail "tampered replay: not one drift line: $(cat "$tmp/err")"
grep -q "tampered.rec drifted at step [0-9]*: " "$tmp/err" || fail "tampered replay: no file and step: $(cat "$tmp/err")"
grep -q "level 1 ends .*step $end_step\|step $end_step: " "$tmp/err" || fail "tampered replay: not the level's end step $end_step: $(cat "$tmp/err")"
# A bad or missing recording is refused before anything runs: one line naming file and line, exit 2.
printf 'tumbleguard-recording 9\n' >"$tmp/version.rec"
sed 's/^seed .*/seed -4/' "$tmp/run.rec" >"$tmp/seed.rec"
head -n 20 "$tmp/run.rec" >"$tmp/cut.rec"
for case in "version.rec:1" "seed.rec:2" "cut.rec:21" "no-such.rec:0"; do
  name="${case%%:*}"
  "$bin" --headless --replay "$tmp/$name" --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ "$rc" -eq 2 ] || fail "recording $name exited $rc, expected 2"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "recording $name printed $(wc -l <"$tmp/err") lines: $(cat "$tmp/err")"
  grep -qF "$tmp/$case: " "$tmp/err" || fail "recording $name: file and line not named: $(cat "$tmp/err")"
done
# A recording that cannot be written stops the run at once.
"$bin" --headless --autoplay --levels 1 --data-dir "$tmp/data" --record "$tmp/no-such-dir/run.rec" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" -eq 1 ] || fail "unwritable recording exited $rc, expected 1"
grep -q "no-such-dir/run.rec" "$tmp/err" || fail "unwritable recording: file not named: $(cat "$tmp/err")"
echo "cli smoke: ok"
