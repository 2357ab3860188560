"""Tells the image's silent halt from an abort or a wild jump.

After the halt timeout QEMU's gdb stub is asked where the processor is. A
halt means: the pc is on the branch-to-itself of an intact copy of the halt
routine, and the running image's code, read-only data and payload (from its
placement test up to .data, as far as the file holds them) are still what
the file holds. The copy may be the relocated one: its place is found from
the pc."""

import os
import re
import socket
import subprocess
import tempfile
import time

from elf_symbols import symbols

BRANCH_TO_SELF = b"\xfe\xff\xff\xea"


class HaltCheckError(Exception):
    pass


def gdb_batch(port: int, commands: list, timeout: float) -> str:
    args = ["gdb-multiarch", "-q", "-batch", "-nx", "-ex", "set architecture arm",
            "-ex", f"target remote 127.0.0.1:{port}"]
    for command in commands:
        args += ["-ex", command]
    args += ["-ex", "detach"]
    for _ in range(50):  # QEMU may not listen yet
        run = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
        if "Connection refused" not in run.stdout + run.stderr:
            return run.stdout + run.stderr
        time.sleep(0.1)
    raise HaltCheckError("QEMU's gdb stub never answered")


def dump(port: int, start: int, end: int, tmp: str, timeout: float) -> bytes:
    path = os.path.join(tmp, "dump.bin")
    gdb_batch(port, [f"dump binary memory {path} 0x{start:x} 0x{end:x}"], timeout)
    if not os.path.exists(path):
        raise HaltCheckError(f"could not read memory 0x{start:x}-0x{end:x}")
    with open(path, "rb") as f:
        data = f.read()
    os.unlink(path)
    return data


def check_halted(port: int, image: str, elf: str, halt_symbol: str, timeout: float) -> list:
    """Problems found in the halted machine; empty when it halted cleanly."""
    syms = symbols(elf)
    for name in (halt_symbol, "check_placement", "data_start"):
        if name not in syms:
            raise HaltCheckError(f"symbol {name} not in {elf}")
    with open(image, "rb") as f:
        file = f.read()
    func, size = syms[halt_symbol]
    reference = file[func:func + size]
    if not size or len(reference) != size:
        raise HaltCheckError(f"{halt_symbol} is not inside {image}")

    out = gdb_batch(port, ["info registers pc", "info registers cpsr"], timeout)
    found = re.search(r"^pc\s+0x([0-9a-f]+)", out, re.M)
    if not found:
        raise HaltCheckError(f"gdb did not report the pc: {out.strip()}")
    pc = int(found.group(1), 16)
    with tempfile.TemporaryDirectory(prefix="halt_check_") as tmp:
        window = dump(port, max(pc - size, 0), pc + size, tmp, timeout)
        base = max(pc - size, 0)
        # Every place of the routine that puts pc inside it and matches.
        start = None
        for at in range(0, len(window) - size + 1, 4):
            if base + at <= pc < base + at + size and window[at:at + size] == reference:
                start = base + at
                break
        if start is None:
            return [f"pc 0x{pc:08x} is not in an intact copy of {halt_symbol} "
                    "(an abort, a wild jump or overwritten code)"]
        if window[pc - base:pc - base + 4] != BRANCH_TO_SELF:
            return [f"pc 0x{pc:08x} is in {halt_symbol} but not on its halt loop"]
        load = start - func
        first = syms["check_placement"][0] & ~0x1F
        last = min(syms["data_start"][0], len(file))
        running = dump(port, load + first, load + last, tmp, timeout)
    expected = file[first:last]
    if running != expected:
        at = next((i for i, (a, b) in enumerate(zip(running, expected)) if a != b),
                  min(len(running), len(expected)))
        return [f"the running image at 0x{load:08x} differs from the file at offset "
                f"0x{first + at:x}: its code or payload was overwritten"]
    return []


def free_port() -> int:
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def run_until_halt(cmd: list, wait: float, image: str, elf: str, halt_symbol: str):
    """Runs QEMU for wait seconds, then checks the halt through its gdb
    stub. Returns (output, exit code or None when it was still running,
    problems)."""
    port = free_port()
    env = dict(os.environ, QEMU_AUDIO_DRV="none")
    proc = subprocess.Popen(cmd + ["-gdb", f"tcp:127.0.0.1:{port}"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    problems = []
    try:
        try:
            proc.wait(timeout=wait)
        except subprocess.TimeoutExpired:
            try:
                problems = check_halted(port, image, elf, halt_symbol, timeout=20)
            except (HaltCheckError, subprocess.SubprocessError, OSError) as err:
                problems = [f"halt check failed: {err}"]
    finally:
        code = proc.poll()
        if code is None:
            proc.kill()
        out, _ = proc.communicate()
    return out.decode(errors="replace"), code, problems
