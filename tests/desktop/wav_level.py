#!/usr/bin/env python3
"""Measures a WAV recording: wav_level.py FILE  ->  "SECONDS PEAK RMS" on one line.

Reads 8/16/32-bit integer and 32-bit float PCM, plain or WAVE_FORMAT_EXTENSIBLE (as OpenAL
Soft's wave writer makes it), over all channels; levels are fractions of full scale. A data
chunk whose size was never filled in (a writer that did not close) is read to the end."""
import math
import struct
import sys


def read_wav(path):
    b = open(path, "rb").read()
    if b[:4] != b"RIFF" or b[8:12] != b"WAVE":
        raise ValueError(path + ": not a WAV file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(b):
        kind, size = b[pos:pos + 4], struct.unpack("<I", b[pos + 4:pos + 8])[0]
        if kind == b"fmt ":
            fmt = b[pos + 8:pos + 8 + size]
        elif kind == b"data":
            end = pos + 8 + size
            data = b[pos + 8:end if 0 < size and end <= len(b) else len(b)]
            break
        pos += 8 + size + (size & 1)
    if fmt is None or data is None or len(fmt) < 16:
        raise ValueError(path + ": no fmt or data chunk")
    tag, channels, rate = struct.unpack("<HHI", fmt[:8])
    bits = struct.unpack("<H", fmt[14:16])[0]
    if tag == 0xFFFE and len(fmt) >= 26:
        tag = struct.unpack("<H", fmt[24:26])[0]
    width = bits // 8
    n = len(data) // width if width else 0
    if tag == 3 and bits == 32:
        samples, full = struct.unpack("<%df" % n, data[:n * 4]), 1.0
    elif tag == 1 and bits == 32:
        samples, full = struct.unpack("<%di" % n, data[:n * 4]), 2147483648.0
    elif tag == 1 and bits == 16:
        samples, full = struct.unpack("<%dh" % n, data[:n * 2]), 32768.0
    elif tag == 1 and bits == 8:
        samples, full = [x - 128 for x in data], 128.0
    else:
        raise ValueError("%s: unsupported format %d, %d bits" % (path, tag, bits))
    return samples, full, max(channels, 1), rate


def main():
    samples, full, channels, rate = read_wav(sys.argv[1])
    if not samples:
        print("0 0 0")
        return
    # A NaN sample is a fault of its own: it reports as an infinite peak.
    peak = max(abs(x) if x == x else math.inf for x in samples) / full
    rms = math.sqrt(sum(x * x for x in samples if x == x) / len(samples)) / full
    print("%.3f %.5f %.6f" % (len(samples) / channels / rate, peak, rms))


if __name__ == "__main__":
    try:
        main()
    except (OSError, ValueError, struct.error) as e:
        print(e, file=sys.stderr)
        sys.exit(1)
