#!/usr/bin/python3
"""Prints the peak of a recorded WAV file and succeeds only if a click came
through: louder than a faint leak, and not beyond full scale.

Usage: click-peak.py WAV_FILE
"""
import struct
import sys
import wave


def main(path):
    with wave.open(path) as w:
        frames = w.readframes(w.getnframes())
        width = w.getsampwidth()

    # The driver records 32-bit samples; 16-bit ones are read as well so that
    # a change of recorder setting does not pass for a silent output.
    if width == 4:
        samples = struct.unpack("<%di" % (len(frames) // 4), frames)
        scale = 2 ** 31
    elif width == 2:
        samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
        scale = 2 ** 15
    else:
        sys.exit("unexpected sample width %d in %s" % (width, path))

    peak = max(abs(s) for s in samples) / scale if samples else 0.0
    print("host-checks: jalv output peak %.3f over %d samples" % (peak, len(samples)))
    return 0 if 0.05 < peak <= 1.0 else 1


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
