#!/usr/bin/env python3
"""Writes the two click sounds (short 16-bit mono WAV files) into the given folder."""
import math
import struct
import sys
import wave


def click(path, freq, ms):
    rate = 22050
    n = rate * ms // 1000
    frames = bytearray()
    for i in range(n):
        t = i / rate
        env = math.exp(-t * 1000 / (ms / 5))  # a sharp attack that dies away quickly
        frames += struct.pack("<h", int(12000 * env * math.sin(2 * math.pi * freq * t)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    click(f"{out}/click1.wav", 1800, 30)
    click(f"{out}/click2.wav", 1200, 45)
