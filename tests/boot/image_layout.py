"""The image's layout constants, read from image/layout.h, the one place
they are written: every `#define NAME value` line with a plain number."""

import os
import re

HEADER = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "image", "layout.h")


def read_layout(path: str = HEADER) -> dict:
    constants = {}
    with open(path) as f:
        for line in f:
            m = re.match(r"#define\s+(\w+)\s+(\S+)", line)
            if m:
                # Plain numbers only, so that a value that is not one fails
                # here instead of being skipped.
                constants[m.group(1)] = int(m.group(2), 0)
    return constants


LAYOUT = read_layout()
