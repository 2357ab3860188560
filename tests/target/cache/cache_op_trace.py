#!/usr/bin/env python3
"""Runs a cache target program under a CP15 trace and checks each cache
operation it calls against the routines' contract:

- every operation on a whole cache, a whole TLB or a barrier writes zero;
- v7_flush and v6_flush with caches_off_flag set still invalidate the
  instruction cache and issue their barriers (v7: DSB, ICIALLU, DSB, ISB;
  v6: ICIALLU, drain), and touch no data cache;
- v7_flush by line cleans exactly the lines of [start, end) that the
  caller passed, in ascending order: none for an empty range.

usage: cache_op_trace.py PROGRAM.bin LOAD QEMU ARGS...
(PROGRAM.elf beside PROGRAM.bin; LOAD is where -kernel puts it.)
The program's own semihosting exit code must be 0 as well.
"""

import dataclasses
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from cp15_trace import Program, cp15_op, header_names, run_traced  # noqa: E402

OPERATIONS = ("enable_caches", "disable_caches", "clean_caches_range")
ROUTINES = ("mmu_v7_on", "mmu_v7_off", "v7_flush", "mmu_v6_on", "v6_flush", "mmu_v4_on",
            "mmu_v4_off", "mmu_v4_flush", "v5tej_flush", "mmu_fa526_on", "fa526_flush",
            "mpu_v4_on", "mpu_v4_off", "mpu_v4_flush", "mpu_v3_on", "mpu_v3_off", "mpu_v3_flush")
REG, BITS = header_names()
CACHES_OFF_FLAG = header_names("decompressor/startup.h")[1]["CACHES_OFF_FLAG"]
SCTLR, CTR, ID_MMFR1 = REG["SCTLR"], REG["CTR"], REG["ID_MMFR1"]
ICIALLU, CP15_ISB, DSB, DCCIMVAC = REG["ICIALLU"], REG["CP15ISB"], REG["CP15DSB"], REG["DCCIMVAC"]
DCACHE_CLEAN_INVALIDATE, UCACHE_CLEAN_INVALIDATE = REG["DCACHE_CLEAN_INVALIDATE"], REG["UCACHE_CLEAN_INVALIDATE"]
DATA_CACHE_OPS = {REG[name] for name in (
    "DCACHE_CLEAN_INVALIDATE", "DCCIMVAC", "DCACHE_CLEAN_INVALIDATE_INDEX",
    "DCACHE_TEST_CLEAN_INVALIDATE", "UCACHE_CLEAN_INVALIDATE", "DCACHE_INVALIDATE", "DCIMVAC",
    "DCCMVAC", "DCCSW", "CACHES_INVALIDATE")}
# Whole caches, whole TLBs and barriers take no operand: zero is written.
NO_OPERAND = {REG[name] for name in (
    "ICIALLU", "CP15ISB", "CP15DSB", "CP15DMB", "BPIALL", "DCACHE_CLEAN_INVALIDATE",
    "UCACHE_CLEAN_INVALIDATE", "CACHES_INVALIDATE", "DCACHE_INVALIDATE", "TLBIALL")}


class Call:
    """One operation: the steps from its entry to the next operation's."""

    def __init__(self, name, entry):
        self.name, self.entry, self.steps = name, entry, []

    @property
    def start(self):
        return self.entry.regs[0]

    @property
    def end(self):
        return self.entry.regs[1]

    @property
    def flagged(self):
        return bool(self.entry.regs[4] & CACHES_OFF_FLAG)

    def describe(self):
        return (f"{self.name}(r0=0x{self.start:08x}, r1=0x{self.end:08x}, "
                f"r4=0x{self.entry.regs[4]:08x})")


def split_calls(program, steps):
    entries = {program.symbols[name]: name for name in OPERATIONS}
    calls = []
    for step in steps:
        if step.pc in entries:
            calls.append(Call(entries[step.pc], step))
        if calls:
            calls[-1].steps.append(step)
    return calls


def operations_of(program, call):
    """(routine run, CP15 operations with MRC results) of one call."""
    starts = {program.symbols[name]: name for name in ROUTINES if name in program.symbols}
    routine = next((starts[s.pc] for s in call.steps if s.pc in starts), None)
    ops = []
    for i, step in enumerate(call.steps):
        op = cp15_op(step, program.word(step.pc))
        if op is None:
            continue
        if op.read and i + 1 < len(call.steps):   # the result, as the next step sees it
            op = dataclasses.replace(op, value=call.steps[i + 1].regs[op.rt])
        ops.append(op)
    return routine, ops


def lines_of(start, end, line):
    if start == end:
        return []
    first = start & ~(line - 1)
    last = ((end - 1) & 0xFFFFFFFF) & ~(line - 1)
    return list(range(first, last + 1, line)) if last >= first else []


def check_call(routine, call, ops):
    problems = []
    for op in ops:
        if not op.read and op.key in NO_OPERAND and op.value != 0:
            problems.append(f"writes a non-zero operand: {op}")
    writes = [op for op in ops if not op.read]
    keys = [op.key for op in writes]
    reads = {op.key: op.value for op in ops if op.read}
    if routine == "v7_flush":
        if keys[-4:] != [DSB, ICIALLU, DSB, CP15_ISB]:
            problems.append("does not end with DSB, ICIALLU, DSB, ISB")
        if call.flagged:
            for op in writes[:-4]:
                if op.key not in (SCTLR, CP15_ISB) or (op.key == SCTLR and not op.value & BITS["SCTLR_CP15BEN"]):
                    problems.append(f"flagged: an operation beyond the CP15BEN set-up: {op}")
        elif DCACHE_CLEAN_INVALIDATE in keys:
            if not reads.get(ID_MMFR1, 0) & BITS["ID_MMFR1_L1_WHOLE_MASK"]:
                problems.append("cleans the whole data cache, which ID_MMFR1 does not offer")
        else:
            line = 4 << ((reads.get(CTR, 0) & BITS["CTR_DMINLINE_MASK"]) >> BITS["CTR_DMINLINE_SHIFT"])
            cleaned = [op.value for op in writes if op.key == DCCIMVAC]
            expected = lines_of(call.start, call.end, line)
            if cleaned != expected:
                problems.append(f"lines cleaned {[hex(a) for a in cleaned[:8]]} "
                                f"({len(cleaned)}), expected {[hex(a) for a in expected[:8]]} "
                                f"({len(expected)}) for {line}-byte lines")
    if routine == "v6_flush":
        want = ([ICIALLU, DSB] if call.flagged
                else [DCACHE_CLEAN_INVALIDATE, ICIALLU, UCACHE_CLEAN_INVALIDATE, DSB])
        if keys != want:
            problems.append(f"operations {keys}, expected {want}")
    if call.flagged and routine in ("v7_flush", "v6_flush"):
        touched = [op for op in writes if op.key in DATA_CACHE_OPS]
        if touched:
            problems.append(f"flagged: data-cache work {touched[0]}")
    return problems


def main(argv):
    binary, load, cmd = argv[0], int(argv[1], 0), argv[2:]
    program = Program(binary, binary[:-4] + ".elf", load)
    lo, hi = program.symbols["enable_caches"], program.symbols["cache_call"]
    code, output, steps = run_traced(cmd + ["-kernel", binary], [(lo, hi)])
    failures = 0
    if code != 0:
        print(output.rstrip())
        print(f"FAIL: the program exited with {code}")
        failures += 1
    calls = split_calls(program, steps)
    seen = {}
    for call in calls:
        routine, ops = operations_of(program, call)
        seen[routine] = seen.get(routine, 0) + 1
        for problem in check_call(routine, call, ops):
            print(f"FAIL: {routine} in {call.describe()}: {problem}")
            failures += 1
    print("calls traced: " + ", ".join(f"{name} x{n}" for name, n in sorted(seen.items(), key=str)))
    if not calls:
        print("FAIL: no cache operation traced")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
