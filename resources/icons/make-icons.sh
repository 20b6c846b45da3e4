#!/usr/bin/env bash
# Draws the program icon (a pickaxe over a gold coin on a slate tile) with
# ImageMagick and writes the sizes the desktop asks for: 32-bit PNGs at 16,
# 24, 32, 48, 64 and 256 pixels, and rigmonitor.ico for a Windows build with
# eleven images: those six and the five small sizes again at 8 bits.
set -euo pipefail
cd "$(dirname "$0")"

draw() { # size
    local s=$1
    convert -size 256x256 xc:none \
        -fill '#24415f' -draw 'roundrectangle 6,6 249,249 44,44' \
        -fill '#2f5a83' -draw 'roundrectangle 6,6 249,128 44,44' \
        -fill '#f2b233' -stroke '#a86d0c' -strokewidth 8 -draw 'circle 178,184 178,234' \
        -fill none -stroke '#c98a1a' -strokewidth 5 -draw 'circle 178,184 178,216' \
        -stroke '#4a2a12' -strokewidth 28 -draw 'line 50,222 160,96' \
        -stroke '#c98b45' -strokewidth 18 -draw 'line 50,222 160,96' \
        -fill '#e6ecf0' -stroke '#56697a' -strokewidth 7 -draw "path 'M 66,62 Q 206,20 218,182 Q 176,80 66,62 Z'" \
        -fill '#56697a' -stroke none -draw 'circle 160,96 160,112' \
        -resize "${s}x${s}" "PNG32:rigmonitor-${s}.png"
}

for s in 16 24 32 48 64 256; do draw "$s"; done

# The Windows icon: the six 32-bit images (ImageMagick writes those) and the
# five small sizes again as 8-bit palette images with a 1-bit mask, which
# ImageMagick does not write, so they are put together here.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert rigmonitor-16.png rigmonitor-24.png rigmonitor-32.png rigmonitor-48.png rigmonitor-64.png \
    rigmonitor-256.png "$tmp/32bit.ico"
for s in 16 24 32 48 64; do
    convert "rigmonitor-${s}.png" -background '#24415f' -alpha remove -colors 256 -type Palette \
        -compress none "BMP3:$tmp/${s}.bmp"
    convert "rigmonitor-${s}.png" -alpha extract -depth 8 "gray:$tmp/${s}.alpha"
done
python3 - "$tmp" <<'PY'
import struct, sys
tmp = sys.argv[1]

def eight_bit(size):
    bmp = open(f"{tmp}/{size}.bmp", "rb").read()
    dib = bytearray(bmp[14:])                      # drop the file header
    bits, used = struct.unpack_from("<H", dib, 14)[0], struct.unpack_from("<I", dib, 32)[0]
    assert bits == 8, f"{size}: {bits}-bit palette"
    struct.pack_into("<i", dib, 8, 2 * size)       # icon height counts the mask too
    alpha = open(f"{tmp}/{size}.alpha", "rb").read()
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):                # bottom-up, like the pixels
        row = bytearray(stride)
        for x in range(size):
            if alpha[y * size + x] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return size, used or 256, 8, bytes(dib + mask)

old = open(f"{tmp}/32bit.ico", "rb").read()
count = struct.unpack_from("<H", old, 4)[0]
images = [eight_bit(s) for s in (16, 24, 32, 48, 64)]
for i in range(count):
    w, h, _, _, _, bpp, size, off = struct.unpack_from("<BBBBHHII", old, 6 + 16 * i)
    images.append((w or 256, 0, bpp, old[off:off + size]))

out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
offset = 6 + 16 * len(images)
for w, colours, bpp, data in images:
    side = 0 if w >= 256 else w
    out += struct.pack("<BBBBHHII", side, side, colours if colours < 256 else 0, 0, 1, bpp, len(data), offset)
    offset += len(data)
for *_, data in images:
    out += data
open("rigmonitor.ico", "wb").write(out)
PY
