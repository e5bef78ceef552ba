#!/usr/bin/env python3
"""Turns model image cache files (zelmmdl image --cache) into the compact
input of the mdl_cache_load fuzz target: the header without its slot table,
the non-zero slots as records, then the image after the header.

usage: mdl_cache_compact.py CACHE_FILE OUT_FILE
"""
import struct
import sys

HEADER = 15952
SLOTS_AT = 48
SLOT_COUNT = 1977
TAIL_AT = SLOTS_AT + 8 * SLOT_COUNT


def compact(image: bytes) -> bytes:
    if len(image) < HEADER:
        raise ValueError("shorter than the header")
    slots = []
    for i in range(SLOT_COUNT):
        (value,) = struct.unpack_from("<Q", image, SLOTS_AT + 8 * i)
        if value:
            slots.append(struct.pack("<HQ", i, value))
    return (image[:SLOTS_AT] + image[TAIL_AT:HEADER] + struct.pack("<H", len(slots)) + b"".join(slots) +
            image[HEADER:])


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        data = compact(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
