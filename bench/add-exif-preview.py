#!/usr/bin/env python3
"""Gives JPEG files the EXIF preview a camera stores: a 160x120 JPEG in IFD1.

    bench/add-exif-preview.py IN.jpg OUT.jpg

The preview is made with ImageMagick's convert; the APP1 "Exif" segment (little endian, IFD0
with orientation 1, IFD1 with the preview's place and length) replaces a JFIF APP0 at the start,
as cameras write it. For benchmark folders only: no other EXIF data is kept.
"""
import struct
import subprocess
import sys


def exif_segment(preview: bytes) -> bytes:
    entries0 = [(0x0112, 3, 1, 1)]  # orientation: as stored
    ifd1_at = 8 + 2 + 12 * len(entries0) + 4
    entries1_count = 3
    preview_at = ifd1_at + 2 + 12 * entries1_count + 4
    entries1 = [(0x0103, 3, 1, 6),  # compression: JPEG
                (0x0201, 4, 1, preview_at),
                (0x0202, 4, 1, len(preview))]

    def ifd(entries, next_at):
        out = struct.pack("<H", len(entries))
        for tag, kind, count, value in entries:
            packed = struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
            out += struct.pack("<HHI", tag, kind, count) + packed
        return out + struct.pack("<I", next_at)

    tiff = b"II" + struct.pack("<HI", 42, 8) + ifd(entries0, ifd1_at) + ifd(entries1, 0)
    payload = b"Exif\0\0" + tiff + preview
    if len(payload) + 2 > 0xFFFF:
        raise ValueError("preview too large for one APP1 segment")
    return b"\xFF\xE1" + struct.pack(">H", len(payload) + 2) + payload


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        jpeg = f.read()
    if jpeg[:2] != b"\xFF\xD8":
        print(f"{source}: not a JPEG", file=sys.stderr)
        return 1
    preview = subprocess.run(
        ["convert", source, "-thumbnail", "160x120!", "-strip", "-quality", "85", "jpeg:-"],
        check=True, capture_output=True).stdout
    rest = jpeg[2:]
    if rest[:2] == b"\xFF\xE0":  # a JFIF header: cameras write EXIF in its place
        rest = rest[2 + struct.unpack(">H", rest[2:4])[0]:]
    with open(target, "wb") as f:
        f.write(b"\xFF\xD8" + exif_segment(preview) + rest)
    return 0


if __name__ == "__main__":
    sys.exit(main())
