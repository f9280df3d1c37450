#!/usr/bin/python3
"""Reads three recordings of a steady tone (the tone sent, then Murel's output,
side by side) and succeeds only if the output is gated: silent while the input
was muted, the loud tone back at about its level, the quiet one darker and
lower in level than the loud one.

Usage: gate-levels.py MUTED_WAV LOUD_WAV QUIET_WAV
"""
import math
import struct
import sys
import wave


def levels(path):
    """The RMS of the tone sent and of the output over the recording's second
    half, once the gate has settled."""
    with wave.open(path) as w:
        channels = w.getnchannels()
        width = w.getsampwidth()
        frames = w.readframes(w.getnframes())

    if channels != 2 or width not in (2, 4):
        sys.exit("%s: expected two channels of 16- or 32-bit samples" % path)

    code, scale = ("i", 2 ** 31) if width == 4 else ("h", 2 ** 15)
    samples = struct.unpack("<%d%s" % (len(frames) // width, code), frames)
    half = len(samples) // 4 * 2
    settled = samples[half:]

    def rms(values):
        return math.sqrt(sum((v / scale) ** 2 for v in values) / max(1, len(values)))

    return rms(settled[0::2]), rms(settled[1::2])


def main(muted_path, loud_path, quiet_path):
    muted_in, muted_out = levels(muted_path)
    loud_in, loud_out = levels(loud_path)
    quiet_in, quiet_out = levels(quiet_path)

    if min(muted_in, loud_in, quiet_in) <= 0.0:
        print("host-checks: a tone was not recorded (RMS %.6f, %.6f, %.6f)" % (muted_in, loud_in, quiet_in))
        return 1

    loud_gain = loud_out / loud_in
    quiet_gain = quiet_out / quiet_in
    print("host-checks: Standalone through JACK: muted output RMS %.6f for %.4f in; "
          "gain %.3f for a loud tone, %.3f for a quiet one" % (muted_out, muted_in, loud_gain, quiet_gain))

    ok = True
    if muted_out > 1e-4:
        print("host-checks: the muted input reached the output")
        ok = False
    if not 0.5 < loud_gain < 1.5:
        print("host-checks: the loud tone did not come back at about its level")
        ok = False
    if not quiet_gain < 0.5 * loud_gain:
        print("host-checks: the quiet tone did not come back darker than the loud one")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
