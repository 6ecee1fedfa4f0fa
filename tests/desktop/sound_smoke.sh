#!/usr/bin/env bash
# Plays a few seconds of the game with the bot in a virtual X server, with OpenAL Soft writing
# its output to a WAV file instead of a sound card, and checks the recording is not silent and
# not clipped. Exit 77 (skipped) only when no X server or no wave output can be had.
SMOKE_READS=recording
source "$(dirname "$0")/smoke_setup.sh"

# OpenAL Soft reads its driver and the wave file's path from this file; the variable picks the
# driver too, and also tells the game not to fall back to the null output on a machine without
# a sound card.
printf '[general]\ndrivers = wave\n[wave]\nfile = %s\n' "$tmp/out.wav" >"$tmp/alsoft.conf"
export ALSOFT_CONF="$tmp/alsoft.conf" ALSOFT_DRIVERS=wave

# Whether this OpenAL can write a wave file at all, asked of the library itself (opening the
# wave output creates its file), so that a game which fails to open it fails rather than skips.
probe=$(python3 - <<'PY' 2>&1
import ctypes, ctypes.util, sys
try:
    al = ctypes.CDLL(ctypes.util.find_library("openal") or "libopenal.so.1")
except OSError as e:
    print("no OpenAL library:", e); sys.exit(1)
al.alcOpenDevice.restype = ctypes.c_void_p
al.alcCloseDevice.argtypes = [ctypes.c_void_p]
dev = al.alcOpenDevice(None)
if not dev:
    print("OpenAL opened no output with the wave driver"); sys.exit(1)
al.alcCloseDevice(dev)
PY
)
probeRc=$?
if [ $probeRc -ne 0 ] || [ ! -e "$tmp/out.wav" ]; then
  echo "SKIP: OpenAL has no wave file output here ${probe:+($probe)}"; exit 77
fi
rm -f "$tmp/out.wav"

play_in_xvfb --window 360x640 --autoplay --frames 480 --seed 1 --data-dir "$tmp/data"
# The device the game opened is an info line: the log file has it, the terminal does not.
grep -q "sound: OpenAL" "$tmp/data/tumbleguard.log" || { cat "$tmp/out"; fail "the game did not play through OpenAL"; }
[ -s "$tmp/out.wav" ] || { cat "$tmp/out"; fail "no recording written"; }

read -r seconds peak rms < <(python3 "$here/wav_level.py" "$tmp/out.wav") || fail "unreadable recording"
echo "recorded ${seconds}s: peak $peak, RMS $rms"
python3 - "$seconds" "$peak" "$rms" <<'PY' || fail "recording out of range (seconds peak RMS: $seconds $peak $rms)"
import sys
seconds, peak, rms = map(float, sys.argv[1:])
# The game's start sound alone peaks near 0.2; silence, a few stray samples or clipping fail.
sys.exit(0 if seconds >= 0.5 and 0.02 <= peak < 1.0 and rms >= 0.002 else 1)
PY
echo "sound smoke: ok"
