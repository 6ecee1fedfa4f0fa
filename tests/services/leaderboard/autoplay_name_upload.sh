#!/usr/bin/env bash
# Against a fresh local backend (an empty board) a headless autoplay level completes as a new
# best: the bot types a name into the entry that opens and submits it, and the backend's top
# list then holds that name with the level count. A second level raises the same name's score.
set -u
game="$1"
backend="$2"
tmp=$(mktemp -d)
backend_pid=""
cleanup() {
  if [ -n "$backend_pid" ]; then
    kill -TERM "$backend_pid" 2>/dev/null
    wait "$backend_pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$backend" --port 0 --data-dir "$tmp/backend" >"$tmp/backend.log" 2>&1 &
backend_pid=$!
url=""
for _ in $(seq 200); do
  url=$(sed -n 's/^backend url=\([^ ]*\).*/\1/p' "$tmp/backend.log")
  [ -n "$url" ] && break
  kill -0 "$backend_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$url" ] || fail "the backend did not start: $(cat "$tmp/backend.log")"

timeout 120 "$game" --headless --autoplay --levels 2 --seed 1 --data-dir "$tmp/game" \
  --backend "$url" --ca-file "$tmp/backend/ca.pem" >"$tmp/game.out" 2>"$tmp/game.err"
rc=$?
[ "$rc" -eq 0 ] || fail "the game exited $rc: $(tail -n 3 "$tmp/game.err")"
[ "$(grep -c 'result=complete' "$tmp/game.out")" -eq 2 ] || fail "the levels did not complete: $(cat "$tmp/game.out")"
grep -q "score upload response: " "$tmp/game/tumbleguard.log" || fail "no upload was answered"

board=$(curl -sS --cacert "$tmp/backend/ca.pem" "$url/video_games/topscore/5") || fail "the top list did not answer"
echo "top list: $board"
case "$board" in
  *'{"player":"Autoplay","score":2}'*) ;;
  *) fail "the top list lacks the bot's best: $board" ;;
esac
case "$board" in
  *'{"player":"Autoplay","score":1}'*) ;;
  *) fail "the top list lacks the first level's upload: $board" ;;
esac
grep -q '"savedname": *"Autoplay"' "$tmp/game/prefs.json" || fail "the name was not saved: $(cat "$tmp/game/prefs.json")"
echo "leaderboard upload: the bot's name is on the board"
