#!/usr/bin/env bash
# screenshots.sh: builds the x64 program and its road tests, runs the roads
# and keeps the pictures they take of every window in its main states in
# docs/screenshots/ (the README shows some of them). Run it again after a
# window changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/arch.sh"
build=$(arch_build_dir x64)
cmake --build "$build" --target road_tests -j "$(nproc)"
shots=$root/docs/screenshots
rm -rf "$shots"
"$root/tests/road/road-run" --arch x64 --screenshots "$shots"
# The tests write their pictures uncompressed; the kept ones are packed.
python3 - "$shots"/*.png <<'PY'
import struct, sys, zlib
for name in sys.argv[1:]:
    data = open(name, "rb").read()
    chunks, at, pixels = [], 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IDAT":
            pixels += body
            if chunks and chunks[-1][0] == b"IDAT": continue
        chunks.append((kind, body))
    with open(name, "wb") as out:
        out.write(data[:8])
        for kind, body in chunks:
            if kind == b"IDAT": body = zlib.compress(zlib.decompress(pixels), 9)
            out.write(struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body)))
PY
