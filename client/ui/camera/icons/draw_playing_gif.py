#!/usr/bin/env python3
"""Writes playing.gif: three white bars that rise and fall (the card's "playing" mark), 48 x 48,
eight frames, looping. A plain GIF89a writer: each frame's pixels go out as literal LZW codes with a
clear code every 120 pixels, so the code size stays at 8+1 bits."""
import math
import struct
import sys

W = H = 48
FRAMES = 8


def frame_pixels(n):
    px = bytearray(W * H)  # 0 = transparent, 1 = white
    for i in range(3):
        phase = (n / FRAMES) * 2 * math.pi + i * 2.1
        h = int(12 + 14 * (0.5 + 0.5 * math.sin(phase)))
        x0 = 10 + i * 11
        for y in range(40 - h, 40):
            for x in range(x0, x0 + 6):
                px[y * W + x] = 1
    return px


def lzw_literal(px):
    clear, end, bits = 256, 257, 9
    codes = []
    for i, p in enumerate(px):
        if i % 120 == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    out, acc, nacc = bytearray(), 0, 0
    for c in codes:
        acc |= c << nacc
        nacc += bits
        while nacc >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8
    if nacc:
        out.append(acc & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes([8]) + bytes(blocks) + b"\x00"


def main(path):
    palette = bytes([0, 0, 0, 255, 255, 255]) + bytes(3 * 254)
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF7, 0, 0) + palette)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for n in range(FRAMES):
        data += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, 10, 0, 0)  # 100 ms, transparent index 0
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, W, H, 0) + lzw_literal(frame_pixels(n))
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
