# Shared start of the desktop smoke scripts, sourced with the game binary as $1: a scratch
# folder removed on exit, `fail`, a skip (exit 77) where xvfb-run or python3 is missing, and
# `play_in_xvfb`, which runs the game in a virtual X server.
# The caller passes what python3 reads, for the skip message, as SMOKE_READS.
set -u
bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed (apt-get install xvfb)"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 is needed to read the ${SMOKE_READS:-output}"; exit 77; }

# Runs the game with these arguments in a virtual X server, its output in $tmp/out. Skips when
# no X server can be started; fails, showing the output, when the game exits with an error.
play_in_xvfb() {
  # Under the sanitizer build the GL driver's own allocations show up as leaks; they are not ours.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$bin" "$@" >"$tmp/out" 2>&1
  local rc=$?
  [ $rc -eq 0 ] && return 0
  if grep -qiE "xvfb-run: error|Xvfb failed|cannot open display" "$tmp/out"; then
    echo "SKIP: no X server could be started"; cat "$tmp/out"; exit 77
  fi
  cat "$tmp/out"
  fail "tumbleguard $* exited $rc"
}
