#!/usr/bin/env bash
# Every fault the local backend can play, on every endpoint the game calls at start, leaves the
# game playing: a headless level completes, exit 0, and the log says what went wrong. Also a game
# with no backend at all, and one with a healthy backend for the summary's good case.
set -u
game="$1"
backend="$2"
tmp=$(mktemp -d)
backend_pid=""
stop_backend() {
  if [ -n "$backend_pid" ]; then
    kill -TERM "$backend_pid" 2>/dev/null
    wait "$backend_pid" 2>/dev/null
    backend_pid=""
  fi
}
trap 'stop_backend; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Starts the backend with the given arguments and sets $url, or fails.
start_backend() {
  local name="$1"; shift
  "$backend" --port 0 --data-dir "$tmp/$name-backend" "$@" >"$tmp/$name-backend.log" 2>&1 &
  backend_pid=$!
  url=""
  for _ in $(seq 200); do
    url=$(sed -n 's/^backend url=\([^ ]*\).*/\1/p' "$tmp/$name-backend.log")
    [ -n "$url" ] && return 0
    kill -0 "$backend_pid" 2>/dev/null || break
    sleep 0.05
  done
  fail "$name: the backend did not start: $(cat "$tmp/$name-backend.log")"
}

# Plays one level against $url (or nothing) and checks that it completed and what was logged.
play() {
  local name="$1" summary="$2"; shift 2
  local args=()
  [ -n "$url" ] && args=(--backend "$url" --ca-file "$tmp/$name-backend/ca.pem")
  timeout 120 "$game" --headless --autoplay --levels 1 --seed 1 --data-dir "$tmp/$name-game" "${args[@]}" \
    >"$tmp/$name.out" 2>"$tmp/$name.err"
  local rc=$?
  [ "$rc" -eq 0 ] || fail "$name: the game exited $rc: $(tail -n 3 "$tmp/$name.err")"
  grep -q "result=complete" "$tmp/$name.out" || fail "$name: the level did not complete: $(cat "$tmp/$name.out")"
  grep -q "$summary" "$tmp/$name.out" || fail "$name: the summary lacks '$summary': $(tail -n 1 "$tmp/$name.out")"
  local expected
  for expected in "$@"; do
    grep -qF -- "$expected" "$tmp/$name-game/tumbleguard.log" || fail "$name: the log lacks '$expected'"
  done
}

endpoints=(/ipAddress /video_games/production/5 /video_games/topscore/5 /store-device-id /video_games/score/save)
faults_for() {
  local mode="$1" p
  for p in "${endpoints[@]}"; do printf -- '--fault\n%s=%s\n' "$p" "$mode"; done
}

start_backend healthy
play healthy "backend=ok config=loaded" "ggd parsed: Game: id: 5" "loading top score list for gameid: 5" "leaderboard is empty"
stop_backend

url=""
play nobackend "backend=unreachable config=missing" "rc error while fetching GDD"

# mode | summary | lines the game's log must hold
while IFS='|' read -r mode summary lines; do
  mapfile -t fault_args < <(faults_for "$mode")
  start_backend "$mode" "${fault_args[@]}"
  IFS=';' read -r -a expected <<<"$lines"
  play "$mode" "$summary" "${expected[@]}"
  stop_backend
done <<'TABLE'
down|backend=unreachable config=missing|rc error while fetching GDD
status=500|backend=ok config=missing|rc error while fetching GDD;HTTP 500
garbage|backend=ok config=missing|trial error: ;top 20: 
truncated|backend=ok config=missing|rc error while fetching GDD
slow=150|backend=ok config=loaded|ggd parsed: 
hang|backend=unreachable config=missing|loading top score list for gameid: 5
TABLE
echo "backend faults: all modes played through"
