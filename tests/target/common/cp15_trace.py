"""The CP15 operations a target program executes, with the values written.

QEMU has no caches, so a cache routine that skips an invalidation or a
barrier still passes every functional test. This module runs a program
under QEMU with one instruction per translation block and its CPU state
logged before each instruction inside the traced address ranges (-singlestep
-d nochain,cpu -dfilter), then decodes every MCR/MRC to coprocessor 15 whose
condition held, with the value of its register: the operations themselves.
"""

import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "boot"))
from elf_symbols import addresses  # noqa: E402

_TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
_ENCODING = re.compile(r"^#define\s+(\w+)\s+p15, (\d), c(\d+), c(\d+), (\d)\b")
_VALUE = re.compile(r"^#define\s+(\w+)\s+(?:\((1 << \d+)\)|(0x[0-9a-f]+|\d+))\s*(?:/\*.*)?$")
_REG = re.compile(r"R(\d\d)=([0-9a-f]{8})")
_PSR = re.compile(r"^PSR=([0-9a-f]{8})")


@dataclass(frozen=True)
class Step:
    pc: int
    regs: tuple      # r0-r15 before the instruction
    psr: int


@dataclass(frozen=True)
class Cp15Op:
    pc: int
    read: bool       # MRC (else MCR)
    opc1: int
    crn: int
    crm: int
    opc2: int
    rt: int
    value: int       # MCR: the value written; MRC: the value read, once known

    @property
    def key(self) -> tuple:
        return (self.opc1, self.crn, self.crm, self.opc2)

    def __str__(self):
        kind = "mrc" if self.read else "mcr"
        return (f"{kind} p15, {self.opc1}, r{self.rt}, c{self.crn}, c{self.crm}, {self.opc2}"
                f" (r{self.rt}=0x{self.value:08x}) at 0x{self.pc:08x}")


def header_names(header: str = "common/arm_registers.h"):
    """The coprocessor-15 registers and operations of a header of the tree
    (common/arm_registers.h by default) as {name: (opc1, CRn, CRm, opc2)},
    and its plain values as {name: int}."""
    encodings, values = {}, {}
    with open(os.path.join(_TREE, header)) as f:
        for line in f:
            found = _ENCODING.match(line)
            if found:
                encodings[found.group(1)] = tuple(int(found.group(i)) for i in range(2, 6))
                continue
            found = _VALUE.match(line)
            if found:
                shift, number = found.group(2), found.group(3)
                values[found.group(1)] = 1 << int(shift.split("<<")[1]) if shift else int(number, 0)
    return encodings, values


def run_traced(cmd: list, ranges: list, timeout: float = 120):
    """Runs QEMU with the trace over ranges [(lo, hi), ...]; returns (exit
    code, QEMU's output, steps in execution order)."""
    with tempfile.TemporaryDirectory(prefix="cp15_trace_") as tmp:
        log = os.path.join(tmp, "trace.log")
        dfilter = ",".join(f"0x{lo:x}+0x{hi - lo:x}" for lo, hi in ranges)
        run = subprocess.run(cmd + ["-singlestep", "-d", "nochain,cpu", "-dfilter", dfilter,
                                    "-D", log], stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=timeout)
        steps = list(parse_log(log)) if os.path.exists(log) else []
    return run.returncode, run.stdout + run.stderr, steps


def parse_log(path: str):
    """One step per register dump: r0-r15 (r15 = the instruction's address)
    and the PSR line that ends it."""
    regs = {}
    with open(path, errors="replace") as f:
        for line in f:
            for number, value in _REG.findall(line):
                regs[int(number)] = int(value, 16)
            found = _PSR.match(line)
            if found:
                if len(regs) == 16:
                    yield Step(regs[15], tuple(regs[i] for i in range(16)), int(found.group(1), 16))
                regs = {}


def condition_holds(cond: int, psr: int) -> bool:
    """A32 condition codes: each odd code is the even one negated."""
    if cond >= 14:
        return True
    n, z, c, v = (psr >> 31) & 1, (psr >> 30) & 1, (psr >> 29) & 1, (psr >> 28) & 1
    holds = (z, c, n, v, c and not z, n == v, not z and n == v)[cond >> 1]
    return bool(holds) != bool(cond & 1)


def cp15_op(step: Step, word: int):
    """The executed CP15 register transfer of this step, or None."""
    if (word >> 24) & 0xF != 0xE or not (word >> 4) & 1 or (word >> 8) & 0xF != 15:
        return None
    if (word >> 28) == 0xF or not condition_holds(word >> 28, step.psr):
        return None
    rt = (word >> 12) & 0xF
    return Cp15Op(step.pc, bool((word >> 20) & 1), (word >> 21) & 7, (word >> 16) & 0xF,
                  word & 0xF, (word >> 5) & 7, rt, step.regs[rt])


class Program:
    """A flat target program loaded at `load`: its words and symbols."""

    def __init__(self, binary: str, elf: str, load: int):
        with open(binary, "rb") as f:
            self.data = f.read()
        self.load = load
        self.symbols = {name: load + value for name, value in addresses(elf).items()}

    def word(self, pc: int) -> int:
        at = pc - self.load
        return int.from_bytes(self.data[at:at + 4], "little")
