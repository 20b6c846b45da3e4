#!/usr/bin/env python3
"""Writes RING.mp3, the default alarm sound: a two-tone chime of about 3 s.

No MP3 encoder is needed: the file is built directly in the MP3 frequency
domain. Each frame (MPEG-1 Layer III, 48 kHz, mono, 32 kbit/s, no CRC) has
two granules of long blocks without scalefactors; a chime is a few spectral
lines of value 1 coded with Huffman table 1, and its loudness and decay come
from each granule's global gain alone. Standard library only.

    python3 scripts/make-ring.py [OUTPUT]   (default: resources/RING.mp3)
"""

import os
import sys

SAMPLE_RATE = 48000
FRAME_BYTES = 144 * 32000 // SAMPLE_RATE  # 96: no padding at 48 kHz
GRANULE = 576
LINE_HZ = SAMPLE_RATE / 2 / GRANULE  # width of one spectral line
SECONDS = 3.0

# MPEG-1, Layer III, no CRC; 32 kbit/s, 48 kHz, no padding; mono.
HEADER = bytes([0xFF, 0xFB, 0x14, 0xC0])

# Huffman table 1 (pairs of values 0..1): (x, y) -> code bits.
TABLE1 = {(0, 0): "1", (0, 1): "001", (1, 0): "01", (1, 1): "000"}


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, width):
        self.bits.extend((value >> (width - 1 - i)) & 1 for i in range(width))

    def put_code(self, code):
        self.bits.extend(int(c) for c in code)

    def to_bytes(self, length):
        bits = self.bits + [0] * (length * 8 - len(self.bits))
        assert len(bits) == length * 8, "frame overflow"
        return bytes(int("".join(map(str, bits[i : i + 8])), 2) for i in range(0, len(bits), 8))


def tone_lines(hz):
    """The spectral line nearest to a frequency, and its first overtone's."""
    return [round(hz / LINE_HZ - 0.5), round(2 * hz / LINE_HZ - 0.5)]


def granule_data(lines):
    """Huffman-coded big values for lines that are 1 (positive); returns (bits, big_values pairs)."""
    spectrum = [0] * GRANULE
    for line in lines:
        spectrum[line] = 1
    pairs = (max(lines) + 2) // 2
    bits = Bits()
    for i in range(pairs):
        x, y = spectrum[2 * i], spectrum[2 * i + 1]
        bits.put_code(TABLE1[(x, y)])
        for v in (x, y):
            if v:
                bits.put(0, 1)  # sign: positive
    return bits.bits, pairs


def side_info_granule(bits, data_bits, pairs, gain):
    bits.put(data_bits, 12)  # part2_3_length: no scalefactors
    bits.put(pairs, 9)  # big_values
    bits.put(gain, 8)  # global_gain
    bits.put(0, 4)  # scalefac_compress: no scalefactor bits
    bits.put(0, 1)  # window_switching_flag: long blocks
    for _ in range(3):
        bits.put(1, 5)  # table_select: table 1 in every region
    bits.put(7, 4)  # region0_count
    bits.put(7, 3)  # region1_count
    bits.put(0, 1)  # preflag
    bits.put(0, 1)  # scalefac_scale
    bits.put(0, 1)  # count1table_select


def gain_at(seconds, start):
    """Loud at each strike, then 1.5 dB softer every two granules (24 ms)."""
    if seconds < start:
        return None
    steps = int((seconds - start) / (GRANULE / SAMPLE_RATE))
    return max(0, 204 - steps // 2)


def chime_at(seconds):
    """(lines, gain) of the chime at a time: E5, then C5 from 0.6 s."""
    second = gain_at(seconds, 0.6)
    if second is not None:
        return tone_lines(523.25), second
    return tone_lines(659.25), gain_at(seconds, 0.0)


def frame(start_seconds):
    side = Bits()
    side.put(0, 9)  # main_data_begin: each frame holds its own data
    side.put(0, 5)  # private_bits
    side.put(0, 4)  # scfsi
    main = []
    for granule in range(2):
        lines, gain = chime_at(start_seconds + granule * GRANULE / SAMPLE_RATE)
        data, pairs = granule_data(lines)
        side_info_granule(side, len(data), pairs, gain)
        main.extend(data)
    body = Bits()
    body.bits = side.bits + main
    return HEADER + body.to_bytes(FRAME_BYTES - len(HEADER))


def info_frame(frames):
    """A silent first frame with a LAME-style "Info" tag: the frame count, so
    players know the length without reading the whole file."""
    side_info = bytes(17)  # mono MPEG-1: empty granules
    tag = b"Info" + (1).to_bytes(4, "big") + frames.to_bytes(4, "big")  # flags: frame count present
    body = side_info + tag
    return HEADER + body + bytes(FRAME_BYTES - len(HEADER) - len(body))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "RING.mp3")
    frames = int(SECONDS * SAMPLE_RATE / (2 * GRANULE))
    with open(output, "wb") as out:
        out.write(info_frame(frames))
        for n in range(frames):
            out.write(frame(n * 2 * GRANULE / SAMPLE_RATE))
    print("wrote", os.path.normpath(output), frames, "frames")


if __name__ == "__main__":
    main()
