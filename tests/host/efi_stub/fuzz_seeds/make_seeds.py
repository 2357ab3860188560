#!/usr/bin/env python3
"""Writes the seed inputs of the memory-map and TPM-log fuzz targets: maps
and logs laid out as the 32-bit Arm UEFI firmware reports them (48-byte
descriptors; a crypto-agile log with SHA-1 and SHA-256 banks behind its
Spec ID header, and a final-events table).

usage: make_seeds.py OUTDIR   (writes OUTDIR/memory_map/* and OUTDIR/tpm_log/*)"""

import os
import struct
import sys

RUNTIME = 1 << 63


def descriptor(kind, start, pages, attribute, stride=48):
    d = struct.pack("<IIQQQQ", kind, 0, start, 0, pages, attribute)
    return d + bytes(stride - len(d))


def firmware_map(stride=48):
    return b"".join([
        descriptor(7, 0x40000000, 0x3000, 0xf, stride),            # conventional
        descriptor(4, 0x43000000, 0x200, 0xf, stride),             # boot services data
        descriptor(5, 0x7c000000, 0x40, RUNTIME | 0xf, stride),    # runtime code
        descriptor(6, 0x7c040000, 0x83, RUNTIME | 0xf, stride),    # runtime data
        descriptor(11, 0x04000000, 0x4000, RUNTIME | 0x1, stride),  # flash, MMIO
    ])


SHA1, SHA256 = (0x0004, 20), (0x000B, 32)


def spec_id_header(banks):
    data = b"Spec ID Event03\0" + struct.pack("<IBBBBI", 0, 0, 2, 0, 2, len(banks))
    data += b"".join(struct.pack("<HH", a, s) for a, s in banks) + b"\0"
    return struct.pack("<II", 0, 3) + bytes(20) + struct.pack("<I", len(data)) + data


def agile_event(pcr, kind, banks, data):
    digests = b"".join(struct.pack("<H", a) + bytes([pcr + 1]) * s for a, s in banks)
    return struct.pack("<III", pcr, kind, len(banks)) + digests + struct.pack("<I", len(data)) + data


def tpm_input(flags, log, last, table=b""):
    return struct.pack("<BHH", flags, last, len(log)) + log + table


def main():
    out = sys.argv[1]
    for sub in ("memory_map", "tpm_log"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)

    def write(sub, name, data):
        with open(os.path.join(out, sub, name), "wb") as f:
            f.write(data)

    write("memory_map", "firmware_48", struct.pack("<IB", 48, 0x30) + firmware_map())
    write("memory_map", "firmware_40_novamap", struct.pack("<IB", 40, 0x21) + firmware_map(40))
    write("memory_map", "growing", struct.pack("<IB", 48, 0x84) + firmware_map())
    # Strides the walk once took as they came: too short, and misaligning.
    write("memory_map", "regression_short_stride", struct.pack("<IB", 8, 0x30) + firmware_map())
    write("memory_map", "regression_odd_stride", struct.pack("<IB", 44, 0x30) + firmware_map())

    banks = [SHA1, SHA256]
    header = spec_id_header(banks)
    first = agile_event(0, 8, banks, b"\x01\x02\x03\x04")
    second = agile_event(7, 0x80000001, banks, bytes(range(40)))
    log = header + first + second
    final = struct.pack("<QQ", 1, 2) + agile_event(7, 0x800000e0, banks, b"x" * 12) + \
        agile_event(4, 0x80000003, banks, b"boot")
    write("tpm_log", "agile_with_final_events", tpm_input(4, log, len(header) + len(first), final))
    write("tpm_log", "agile_header_only", tpm_input(0, header, 0))
    # A header whose algorithm count runs far past its own data, with an
    # event that claims as many digests: the walk once ran for minutes.
    huge = bytearray(header)
    struct.pack_into("<I", huge, 56, 0x08080808)
    event = bytearray(first)
    struct.pack_into("<I", event, 8, 0x08080808)
    write("tpm_log", "regression_algorithm_count_past_header",
          tpm_input(4, bytes(huge) + bytes(event), len(huge), final))
    old_event = struct.pack("<II", 0, 8) + bytes(20) + struct.pack("<I", 6) + b"tcg1.2"
    write("tpm_log", "tcg_1_2", tpm_input(1, old_event + old_event, len(old_event)))


if __name__ == "__main__":
    main()
