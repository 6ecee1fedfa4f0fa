# Shared start of the desktop smoke scripts, sourced with the game binary as $1: a scratch
# folder removed on exit, `fail`, and a skip (exit 77) where xvfb-run or python3 is missing.
# The caller passes what python3 reads, for the skip message, as SMOKE_READS.
set -u
bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed (apt-get install xvfb)"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 is needed to read the ${SMOKE_READS:-output}"; exit 77; }
