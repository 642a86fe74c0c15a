#!/usr/bin/env python3
"""Makes the sound of a beacon catching fire, light.wav: a soft bell-like chime of 0.4 s (660 Hz
and two partials above it, ringing down together) over a short breath of flame. Mono, 16-bit, 48,000
frames a second (the engine's own rate, so nothing is converted but its one side to two).

Its first and last samples are not silent, so that the chime is found in a recording by its
first sound and ends where its file ends.

    make_light_wav.py [OUT.wav]       writes the sound (default: light.wav beside this script)
    make_light_wav.py --check WAV     exits 1 unless WAV holds exactly the samples made here

Only the standard library: wave writes the file.
"""
import math
import os
import sys
import wave

RATE = 48000
SECONDS = 0.4
FRAMES = int(RATE * SECONDS)
ATTACK = RATE * 4 // 1000   # 4 ms from nearly nothing to the full chime
RELEASE = RATE * 15 // 1000  # the last 15 ms fall to a tenth, too little to click
PEAK = 14000                 # of 32767: room to spare when several beacons are lit at once
# (frequency, share of the chime, seconds it takes to fall to about a third)
PARTIALS = ((660.0, 0.55, 0.16), (990.0, 0.3, 0.09), (1320.0, 0.15, 0.05))


def noise(i):
    """A small, fixed hiss: a linear congruential sequence, the same on every machine."""
    value = (1103515245 * (i + 12345) + 12345) % (1 << 31)
    return value / (1 << 30) - 1.0


def samples():
    out = []
    for i in range(FRAMES):
        t = i / RATE
        chime = sum(share * math.exp(-t / fall) * math.cos(2 * math.pi * frequency * t)
                    for frequency, share, fall in PARTIALS)
        breath = 0.06 * noise(i) * math.exp(-t / 0.05)
        level = min(1.0, (i + 1) / ATTACK) * min(1.0, 0.1 + 0.9 * (FRAMES - 1 - i) / RELEASE)
        out.append(round(PEAK * level * (chime + breath)))
    assert out[0] != 0 and out[-1] != 0, "the chime must start and end on a sound"
    return out


def wav_frames():
    return b"".join(s.to_bytes(2, "little", signed=True) for s in samples())


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    if len(argv) == 3 and argv[1] == "--check":
        with wave.open(argv[2], "rb") as f:
            same = ((f.getnchannels(), f.getsampwidth(), f.getframerate()) == (1, 2, RATE) and
                    f.readframes(f.getnframes()) == wav_frames())
        if not same:
            print(f"{argv[2]} differs from what {os.path.basename(argv[0])} makes; run it again", file=sys.stderr)
        return 0 if same else 1
    out = argv[1] if len(argv) == 2 else os.path.join(here, "light.wav")
    with wave.open(out, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(wav_frames())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
