#!/usr/bin/env bash
# Headless autoplay against a fresh local backend whose configuration picks the ads SDK
# (flag_admob 1) and then the coin toss between the SDK and the tag ads (flag_admob 2): the levels
# complete, the SDK's ads come from the backend's development ad network, and with the toss both
# paths show ads.
set -u
game="$1"
backend="$2"
assets="$3"
tmp=$(mktemp -d)
backend_pid=""
stop_backend() {
  if [ -n "$backend_pid" ]; then
    kill -TERM "$backend_pid" 2>/dev/null
    wait "$backend_pid" 2>/dev/null
  fi
  backend_pid=""
}
cleanup() {
  stop_backend
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# start_backend NAME FLAG_ADMOB ADS_BETWEEN_LEVELS: the configuration document with those values.
start_backend() {
  local dir="$tmp/$1"
  mkdir -p "$dir"
  sed -e "s/\"flag_admob\": *[0-9]*/\"flag_admob\": $2/" \
      -e "s/\"ads_between_levels\": *\"[0-9]*\"/\"ads_between_levels\": \"$3\"/" \
      "$assets/backend/games/5.json" >"$dir/gdd.json"
  "$backend" --port 0 --data-dir "$dir/backend" --gdd "$dir/gdd.json" --ads-seed 1 \
    --ad-unit '*=latency_ms:50' >"$dir/backend.out" 2>&1 &
  backend_pid=$!
  url=""
  for _ in $(seq 200); do
    url=$(sed -n 's/^backend url=\([^ ]*\).*/\1/p' "$dir/backend.out")
    [ -n "$url" ] && break
    kill -0 "$backend_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$url" ] || fail "the backend did not start: $(cat "$dir/backend.out")"
}

# play NAME LEVELS [ARGS...]: the summary line of a seeded headless autoplay run.
play() {
  local name="$1" dir="$tmp/$1" levels="$2"
  shift 2
  timeout 300 "$game" --headless --autoplay --levels "$levels" --seed 1 --data-dir "$dir/game" \
    --backend "$url" --ca-file "$dir/backend/ca.pem" "$@" >"$dir/game.out" 2>"$dir/game.err"
  local rc=$?
  [ "$rc" -eq 0 ] || fail "$name: the game exited $rc: $(tail -n 3 "$dir/game.err")"
  [ "$(grep -c 'result=complete' "$dir/game.out")" -eq "$levels" ] || fail "$name: the levels did not complete: $(cat "$dir/game.out")"
  summary=$(grep '^autoplay levels=' "$dir/game.out")
  echo "$name: $summary"
}

field() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" <<<"$summary"; }

# The SDK only: every shown ad is the SDK's, and the backend served and recorded them.
start_backend sdk 1 1
# A return in the first seconds after the SDK started shows no app-open ad; a later one does.
play sdk 3 --simulate-resume-at 1 --simulate-resume-at 25
[ "$(sed -n 's/.* ads=\([0-9]*\)\/.*/\1/p' <<<"$summary")" -gt 0 ] || fail "sdk: no ad was shown"
[ "$(field ads_tags)" -eq 0 ] || fail "sdk: a tag ad was shown"
[ "$(field ads_sdk)" -gt 0 ] || fail "sdk: no SDK ad was shown"
log="$tmp/sdk/backend/backend.log"
grep -q '^ads init' "$log" || fail "sdk: the SDK did not initialise against the backend: $(head -n 5 "$log")"
for format in banner interstitial rewarded app_open; do
  grep -q "^ads load format=$format .*-> fill" "$log" || fail "sdk: no $format was served: $(head -n 20 "$log")"
done
grep -q '^ads event .*kind=impression' "$log" || fail "sdk: no impression was reported"
game_log="$tmp/sdk/game/tumbleguard.log"
grep -q '\[ADMOB\]: admob initialized' "$game_log" || fail "sdk: the formats manager did not start"
[ "$(grep -c 'showing app open ad' "$game_log")" -eq 1 ] || fail "sdk: expected one app-open ad: $(grep -c 'showing app open ad' "$game_log")"
stop_backend

# The coin toss, an ad at every chance: both paths show some.
start_backend mixed 2 0
play mixed 6
[ "$(field ads_sdk)" -gt 0 ] || fail "mixed: no SDK ad was shown"
[ "$(field ads_tags)" -gt 0 ] || fail "mixed: no tag ad was shown"
stop_backend
echo "sdk ads: the development network's ads played, and the mix split them"
