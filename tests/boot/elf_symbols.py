"""The symbols of a target ELF file (an image's IMAGE.elf, a test program),
read with the cross toolchain's nm."""

import subprocess

NM = "arm-none-eabi-nm"


def symbols(elf: str) -> dict:
    """name -> (address, size) of every defined symbol; size 0 where the
    symbol has none. Raises OSError or CalledProcessError when nm fails."""
    out = subprocess.run([NM, "-S", elf], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 4:
            found[parts[3]] = (int(parts[0], 16), int(parts[1], 16))
        elif len(parts) == 3:
            found[parts[2]] = (int(parts[0], 16), 0)
    return found


def addresses(elf: str) -> dict:
    """name -> address of every defined symbol."""
    return {name: address for name, (address, _) in symbols(elf).items()}
