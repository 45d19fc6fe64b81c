#!/usr/bin/env python3
"""Converts an uncompressed 24- or 32-bit BMP (as SAVEIMG writes it) into a PNG, with the
standard library only: bmp-to-png.py in.bmp out.png [scale]."""
import struct
import sys
import zlib


def read_bmp(path):
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:2] != b"BM":
        raise SystemExit(f"{path}: not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _planes, bits = struct.unpack_from("<iiHH", data, 18)
    if bits not in (24, 32):
        raise SystemExit(f"{path}: {bits} bits per pixel are not supported")
    step = bits // 8
    stride = (width * step + 3) & ~3
    bottom_up = height > 0
    height = abs(height)
    rows = []
    for y in range(height):
        source = height - 1 - y if bottom_up else y
        start = offset + source * stride
        row = bytearray()
        for x in range(width):
            blue, green, red = data[start + x * step:start + x * step + 3]
            row += bytes((red, green, blue))
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as handle:
        handle.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def scaled(width, height, rows, factor):
    if factor == 1:
        return width, height, rows
    out = []
    for row in rows:
        wide = b"".join(row[x * 3:x * 3 + 3] * factor for x in range(width))
        out.extend([wide] * factor)
    return width * factor, height * factor, out


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit("usage: bmp-to-png.py in.bmp out.png [scale]")
    factor = int(sys.argv[3]) if len(sys.argv) == 4 else 1
    write_png(sys.argv[2], *scaled(*read_bmp(sys.argv[1]), factor))


if __name__ == "__main__":
    main()
