#!/usr/bin/env python3
"""Boot an image under qemu-system-arm and check the demo kernel's report.

Placements:
  --kernel             QEMU's own -kernel loader (RAM base + 0x10000).
  --load EXPR          the image at an address of our choice, started by the
                       trampoline (tests/boot/trampoline.S) that sets r0-r2
                       and jumps to the image (offset 0, --entry-symbol SYM
                       from IMAGE.elf, or --entry-offset EXPR).
  --uefi               the 32-bit Arm UEFI firmware starts the image as an EFI
                       application (-kernel, with --append as its load
                       options and --initrd offered through LoadFile2).
  --uboot bootz|bootefi
                       U-Boot starts the image: bootz through QEMU's -kernel,
                       or bootefi from a FAT disk with a boot script.
  --uefi-shell         the UEFI shell starts the image from a FAT volume
                       (with --disk-file files beside it) through startup.nsh,
                       then prints "image returned STATUS" and powers off:
                       for images that must return (--expect-return STATUS).
  --expect-halt        the image must not reach the kernel: no "demo kernel:"
                       output before the timeout; then, when IMAGE.elf is
                       there, the pc must be on the halt loop of an intact
                       halt routine (--halt-symbol) in an intact running
                       image (tests/boot/halt_check.py); QEMU is then killed.

Numbers are expressions over: ram, ram_size, ram_end, load, dtb, dtb_size,
kernel_dest, sym_<name> (run-time address of an image symbol), off_<name>
(its offset in the image), kernel_size (the image's size word) and the
layout constants of image/layout.h by their names, with + - * & | << >>
and parentheses, e.g. --r0 'ram+0x200000+KERNEL_LOAD_OFFSET'.

The demo kernel prints "demo kernel: key=value ..." lines; every expected
key must be present with the expected value. Defaults: r0=0, r1 and r2 as
passed, pc=kernel_dest (RAM base + KERNEL_LOAD_OFFSET unless --kernel-dest), mode=svc
with IRQ/FIQ masked and SCTLR M/C clear (mode=hyp with HSCTLR M/C clear
under --hyp), crc=ok, result=pass, exit code 0. `--expect key=` drops a
default check.
"""

import argparse
import atexit
import ast
import operator
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from machines import MACHINES  # noqa: E402
from image_layout import LAYOUT  # noqa: E402
from halt_check import free_port, run_until_halt  # noqa: E402
from elf_symbols import NM, addresses  # noqa: E402

TRAMP_MAGIC = b"TRMP"
TRAMP_R0, TRAMP_R1, TRAMP_R2, TRAMP_ENTRY, TRAMP_FLAGS = 0x08, 0x0C, 0x10, 0x14, 0x18
TRAMP_USER, TRAMP_CATCH, TRAMP_ALIGN = 1, 2, 4
TRAMP_EXIT_MESSAGES = {
    100: "the trampoline's SVC handler saw a second or malformed Angel request",
    101: "an unexpected exception reached the trampoline's vector table",
}
PREFIX = "demo kernel: "


class HarnessError(Exception):
    pass


_OPS = {ast.Add: operator.add, ast.Sub: operator.sub, ast.Mult: operator.mul,
        ast.BitAnd: operator.and_, ast.BitOr: operator.or_,
        ast.LShift: operator.lshift, ast.RShift: operator.rshift}


def evaluate(text: str, names: dict) -> int:
    """Integer expression with the names above; no other Python."""
    def walk(node):
        if isinstance(node, ast.Expression):
            return walk(node.body)
        if isinstance(node, ast.Constant) and isinstance(node.value, int):
            return node.value
        if isinstance(node, ast.Name):
            if node.id not in names:
                raise HarnessError(f"unknown name '{node.id}' in '{text}'")
            return names[node.id]
        if isinstance(node, ast.BinOp) and type(node.op) in _OPS:
            return _OPS[type(node.op)](walk(node.left), walk(node.right))
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
            return -walk(node.operand)
        raise HarnessError(f"unsupported expression '{text}'")
    try:
        tree = ast.parse(text, mode="eval")
    except SyntaxError as err:
        raise HarnessError(f"bad expression '{text}': {err}") from None
    return walk(tree) & 0xFFFFFFFF


class SymbolNames(dict):
    """Expression names; sym_<name> (run-time address) and off_<name>
    (offset from the image's first byte) are looked up in the image's ELF
    on use, kernel_size in the image's size word."""

    def __init__(self, base: dict, elf: str, load, image: str = None):
        super().__init__(base)
        self.elf, self.load, self.image = elf, load, image

    def __contains__(self, key):
        return super().__contains__(key) or key.startswith(("sym_", "off_")) \
            or (key == "kernel_size" and self.image is not None)

    def __getitem__(self, key):
        if not super().__contains__(key):
            if key.startswith("sym_") and self.load is not None:
                return self.load + symbol_offset(self.elf, key[4:])
            if key.startswith("off_"):
                return symbol_offset(self.elf, key[4:])
            if key == "kernel_size" and self.image is not None:
                return size_word(self.image, symbol_offset(self.elf, "payload_size_word"))
        return super().__getitem__(key)


def size_word(image: str, offset: int) -> int:
    """The decoded kernel's size as the image's size word holds it."""
    with open(image, "rb") as f:
        f.seek(offset)
        return int.from_bytes(f.read(4), "little")


def elf_load_base(path: str) -> int:
    """Lowest address of the ELF's loaded contents: the image's first byte."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 1 or data[5] != 1:
        raise HarnessError(f"{path}: not a 32-bit little-endian ELF file")
    phoff, = struct.unpack_from("<I", data, 0x1C)
    phentsize, phnum = struct.unpack_from("<HH", data, 0x2A)
    bases = []
    for i in range(phnum):
        p_type, _, vaddr, _, filesz = struct.unpack_from("<5I", data, phoff + i * phentsize)
        if p_type == 1 and filesz:
            bases.append(vaddr)
    if not bases:
        raise HarnessError(f"{path}: no loadable segment")
    return min(bases)


def symbol_offset(elf: str, name: str) -> int:
    """Offset of a symbol from the image's first byte, read with nm."""
    if not os.path.exists(elf):
        raise HarnessError(f"missing {elf}: the build leaves IMAGE.elf beside the image")
    try:
        found = addresses(elf)
    except (OSError, subprocess.CalledProcessError) as err:
        raise HarnessError(f"{NM} {elf} failed: {err}") from None
    if name in found:
        return found[name] - elf_load_base(elf)
    raise HarnessError(f"symbol {name} not found in {elf}")


def tree_size(path: str) -> int:
    with open(path, "rb") as f:
        head = f.read(8)
    magic, size = struct.unpack(">II", head)
    if magic != 0xD00DFEED:
        raise HarnessError(f"{path}: not a flattened device tree")
    return size


def prepare_tree(spec: str, machine, hyp: bool, tmp: str) -> str:
    """Returns a .dtb path for 'qemu-dump', a .dts (compiled with dtc) or a .dtb."""
    out = os.path.join(tmp, "tree.dtb")
    if spec == "qemu-dump":
        if machine.machine != "virt":
            raise HarnessError("qemu-dump needs a machine that builds its own tree (virt)")
        args = machine.qemu_args(hyp)
        args[1] += f",dumpdtb={out}"
        run = subprocess.run(["qemu-system-arm"] + args, capture_output=True, text=True)
        if not os.path.exists(out):
            raise HarnessError(f"QEMU did not dump its tree: {run.stderr.strip()}")
        return out
    path = spec if os.path.isabs(spec) else os.path.join(REPO, spec)
    if not os.path.exists(path):
        raise HarnessError(f"device tree {path} not found")
    if path.endswith(".dts"):
        compile_dts(path, out)
        return out
    return path


def compile_dts(path: str, out: str) -> None:
    if not os.path.exists(path):
        raise HarnessError(f"device tree {path} not found")
    run = subprocess.run(["dtc", "-I", "dts", "-O", "dtb", "-o", out, path],
                         capture_output=True, text=True)
    if run.returncode:
        raise HarnessError(f"dtc failed on {path}: {run.stderr.strip()}")


def patched_trampoline(path: str, r0: int, r1: int, r2: int, entry: int,
                       flags: int, tmp: str) -> str:
    if not os.path.exists(path):
        raise HarnessError(f"missing trampoline {path}: build it with make boot-harness")
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[4:8] != TRAMP_MAGIC:
        raise HarnessError(f"{path}: not the boot trampoline")
    for offset, value in ((TRAMP_R0, r0), (TRAMP_R1, r1), (TRAMP_R2, r2),
                          (TRAMP_ENTRY, entry), (TRAMP_FLAGS, flags)):
        struct.pack_into("<I", data, offset, value)
    out = os.path.join(tmp, "trampoline.bin")
    with open(out, "wb") as f:
        f.write(data)
    return out


def loader(file: str, addr: int) -> list:
    return ["-device", f"loader,file={file},addr=0x{addr:x},force-raw=on"]


def parse_report(output: str) -> dict:
    facts = {}
    for line in output.splitlines():
        line = line.strip("\r")
        at = line.find(PREFIX)
        if at < 0:
            continue
        for token in line[at + len(PREFIX):].split():
            key, sep, value = token.partition("=")
            if sep:
                facts[key] = value
    return facts


def start_swtpm(tmp: str) -> list:
    """Starts a software TPM that ends with QEMU's connection; returns the
    QEMU arguments that attach it."""
    state = os.path.join(tmp, "tpm")
    os.makedirs(state)
    sock = os.path.join(state, "sock")
    try:
        proc = subprocess.Popen(["swtpm", "socket", "--tpm2", "--tpmstate", f"dir={state}",
                                 "--ctrl", f"type=unixio,path={sock}", "--terminate"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        # It ends with QEMU's connection, and at the latest with this run.
        atexit.register(proc.kill)
    except OSError as err:
        raise HarnessError(f"cannot start swtpm (install swtpm): {err}") from None
    for _ in range(100):
        if os.path.exists(sock):
            break
        time.sleep(0.02)
    else:
        raise HarnessError("swtpm did not create its socket")
    return ["-chardev", f"socket,id=chrtpm,path={sock}", "-tpmdev", "emulator,id=tpm0,chardev=chrtpm",
            "-device", "tpm-tis-device,tpmdev=tpm0"]


def stop_once(cmd: list, address: int, commands: list, timeout: float):
    """Runs QEMU under its gdb stub until address is reached once, runs the
    gdb commands there and lets the run go on. Returns (output, exit code or
    None, gdb's output or None when the address was never reached)."""
    port = free_port()
    env = dict(os.environ, QEMU_AUDIO_DRV="none")
    proc = subprocess.Popen(cmd + ["-gdb", f"tcp:127.0.0.1:{port}", "-S"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    reached = None
    try:
        # QEMU may not listen yet when gdb first knocks: try again.
        for _ in range(50):
            gdb = subprocess.run(
                ["gdb-multiarch", "-q", "-batch", "-nx", "-ex", "set architecture arm",
                 "-ex", f"target remote 127.0.0.1:{port}", "-ex", f"break *0x{address:x}",
                 "-ex", "continue"] + [arg for c in commands for arg in ("-ex", c)]
                + ["-ex", "delete", "-ex", "detach"],
                capture_output=True, text=True, timeout=timeout)
            if "Connection refused" not in gdb.stdout + gdb.stderr:
                break
            time.sleep(0.1)
        if re.search(r"^Breakpoint 1, ", gdb.stdout, re.M):
            reached = gdb.stdout
        out, _ = proc.communicate(timeout=timeout)
        return out.decode(errors="replace"), proc.returncode, reached
    except (subprocess.TimeoutExpired, OSError):
        proc.kill()
        out, _ = proc.communicate()
        return out.decode(errors="replace"), None, reached


def control_register_at(cmd: list, address: int, timeout: float):
    """Stops once at address and reads the control register there. Returns
    (output, exit code or None, control register value or None)."""
    output, code, gdb = stop_once(cmd, address, ["info registers SCTLR", "info registers SCTLR_S",
                                                 "info registers SCR"], timeout)

    def register(name):
        found = re.search(rf"^{name}\s+0x([0-9a-f]+)", gdb or "", re.M)
        return int(found.group(1), 16) if found else None
    # With the Security Extensions the live copy is the bank of the
    # state the core runs in: SCR.NS clear means Secure (some boards
    # start there, others in Non-secure state).
    scr, secure_copy = register("SCR"), register("SCTLR_S")
    value = secure_copy if scr is not None and not scr & 1 and secure_copy is not None \
        else register("SCTLR")
    return output, code, value


def word_at(cmd: list, address: int, word: int, timeout: float):
    """Stops once at address and reads the 32-bit word at word there.
    Returns (output, exit code or None, the word or None)."""
    output, code, gdb = stop_once(cmd, address, [f"x/wx 0x{word:x}"], timeout)
    found = re.search(r"^0x[0-9a-f]+(?: <[^>]*>)?:\s+0x([0-9a-f]+)", gdb or "", re.M)
    return output, code, int(found.group(1), 16) if found else None


def run_qemu(cmd: list, timeout: float):
    """Runs QEMU; returns (output, exit code or None when it had to be killed)."""
    env = dict(os.environ, QEMU_AUDIO_DRV="none")
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=env)
    try:
        out, _ = proc.communicate(timeout=timeout)
        return out.decode(errors="replace"), proc.returncode
    except subprocess.TimeoutExpired:
        proc.kill()
        out, _ = proc.communicate()
        return out.decode(errors="replace"), None


def main(argv=None) -> int:
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--machine", required=True, choices=sorted(MACHINES))
    ap.add_argument("--image", required=True, help="image (or raw demo kernel) to boot")
    ap.add_argument("--hyp", action="store_true", help="virtualization=on: start in HYP mode")
    place = ap.add_mutually_exclusive_group(required=True)
    place.add_argument("--kernel", action="store_true", help="boot with QEMU's -kernel")
    place.add_argument("--load", metavar="EXPR", help="load the image here (-device loader)")
    place.add_argument("--uefi", action="store_true", help="start it from the UEFI firmware")
    place.add_argument("--uboot", choices=("bootz", "bootefi"), help="start it from U-Boot")
    place.add_argument("--uefi-shell", action="store_true",
                       help="start it from the UEFI shell, which goes on with its script")
    ap.add_argument("--append", default="", help="command line (firmware placements)")
    ap.add_argument("--initrd", help="initial RAM disk file (firmware placements)")
    ap.add_argument("--memory", metavar="MIB", type=int, help="RAM size instead of the machine's")
    ap.add_argument("--disk-file", action="append", default=[], metavar="FILE",
                    help="another file on the bootefi disk or the shell's volume "
                         "(a .dts is compiled to .dtb)")
    ap.add_argument("--qemu-arg", action="append", default=[], metavar="ARG",
                    help="one more argument for QEMU (e.g. --qemu-arg=-device --qemu-arg=ramfb)")
    ap.add_argument("--tpm", action="store_true",
                    help="a TPM 2.0 (swtpm) on the machine's TPM interface")
    ap.add_argument("--caches-at", metavar="SYMBOL",
                    help="stop there once through QEMU's gdb stub and require the data cache "
                         "on (control register bit 2); the image must not relocate before it")
    ap.add_argument("--word-at", metavar="SYMBOL:ADDR=VALUE",
                    help="stop once at SYMBOL (of IMAGE.elf) and require the word at ADDR "
                         "to be VALUE (both expressions)")
    ap.add_argument("--reached", metavar="ADDR=yes|no",
                    help="whether the code at ADDR (an expression) runs at all, seen through "
                         "QEMU's gdb stub (e.g. sym_fixup_and_decode=no: the image relocated)")
    ap.add_argument("--console-has", action="append", default=[], metavar="TEXT",
                    help="text the output must contain")
    ap.add_argument("--console-lacks", action="append", default=[], metavar="TEXT",
                    help="text the output must not contain")
    ap.add_argument("--entry-symbol", help="enter at this symbol of IMAGE.elf")
    ap.add_argument("--entry-offset", metavar="EXPR", help="enter at load + offset")
    ap.add_argument("--elf", help="ELF beside the image (default IMAGE.elf)")
    ap.add_argument("--r0", default="0")
    ap.add_argument("--r1", help="default: the machine's number as -kernel passes it")
    ap.add_argument("--r2", help="default: dtb when a tree is loaded, else 0")
    ap.add_argument("--dtb", help="'qemu-dump', a .dts or a .dtb file (repo-relative)")
    ap.add_argument("--dtb-addr", metavar="EXPR", help="where to load the tree")
    ap.add_argument("--user-mode", action="store_true",
                    help="enter in user mode; the trampoline answers one Angel request")
    ap.add_argument("--alignment-faults", action="store_true",
                    help="the trampoline sets SCTLR.A: an unaligned access faults")
    ap.add_argument("--no-catch", action="store_true",
                    help="do not install the trampoline's exception vectors")
    ap.add_argument("--raw", action="store_true",
                    help="the image is the demo kernel itself: expect pc = its load address")
    ap.add_argument("--kernel-dest", metavar="EXPR", help="expected kernel entry (pc)")
    ap.add_argument("--expect", action="append", default=[], metavar="KEY=EXPR")
    ap.add_argument("--expect-exit", type=int, default=0)
    ap.add_argument("--expect-halt", action="store_true")
    ap.add_argument("--expect-return", metavar="STATUS",
                    help="(--uefi-shell) the image returns this status to the shell, "
                         "e.g. 0x80000001, and the shell runs on")
    ap.add_argument("--timeout", type=float, default=10.0)
    ap.add_argument("--halt-timeout", type=float, default=4.0)
    ap.add_argument("--halt-symbol", default="halt_with_message",
                    help="the routine whose loop a halt must end in (--expect-halt)")
    ap.add_argument("--trampoline", default=os.path.join(REPO, "build", "boot", "trampoline.bin"))
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args(argv)

    try:
        return boot(args)
    except (HarnessError, ValueError) as err:
        print(f"FAIL: {err}")
        return 1


def boot(args) -> int:
    m = MACHINES[args.machine]
    image = args.image if os.path.isabs(args.image) else os.path.join(REPO, args.image)
    if not os.path.exists(image):
        raise HarnessError(f"image {image} not found: build it first "
                           "(the root Makefile builds build/images/*.img before CTest)")
    elf = args.elf or image + ".elf"
    names = dict(LAYOUT, ram=m.ram_base, ram_size=m.ram_size, ram_end=m.ram_base + m.ram_size)

    with tempfile.TemporaryDirectory(prefix="boot_run_") as tmp:
        cmd = ["qemu-system-arm"] + m.qemu_args(args.hyp)
        if args.memory:
            cmd[cmd.index("-m") + 1] = f"{args.memory}M"
        cmd += args.qemu_arg
        if args.tpm:
            cmd += start_swtpm(tmp)
        tree = prepare_tree(args.dtb, m, args.hyp, tmp) if args.dtb else None
        names["dtb_size"] = tree_size(tree) if tree else 0

        if args.uefi or args.uboot or args.uefi_shell:
            load = 0
            names["load"] = 0
            names["dtb"] = 0
            cmd += firmware_boot(args, image, tmp)
            r0 = 0
            r1 = 0 if args.uboot == "bootz" else 0xFFFFFFFF
            r2 = 0
        elif args.kernel:
            load = m.kernel_load
            names["load"] = load
            cmd += ["-kernel", image]
            if tree:
                cmd += ["-dtb", tree]
                names["dtb"] = m.dtb_with_kernel
                r2 = names["dtb"]
            else:
                names["dtb"] = m.kernel_r2 if m.machine == "virt" else 0
                r2 = m.kernel_r2
            r0, r1 = 0, m.kernel_r1
        else:
            load = evaluate(args.load, SymbolNames(names, elf, None, image))
            names["load"] = load
            if tree:
                names["dtb"] = evaluate(args.dtb_addr, names) if args.dtb_addr else m.dtb_addr
            else:
                names["dtb"] = 0
            names = SymbolNames(names, elf, load, image)
            entry = load
            if args.entry_symbol:
                entry = load + symbol_offset(elf, args.entry_symbol)
            elif args.entry_offset:
                entry = load + evaluate(args.entry_offset, names)
            r0 = evaluate(args.r0, names)
            r1 = evaluate(args.r1, names) if args.r1 else m.kernel_r1
            r2 = evaluate(args.r2, names) if args.r2 else names["dtb"]
            flags = 0
            if args.user_mode:
                if not m.has_vbar:
                    raise HarnessError(f"{m.name}: user-mode entry needs a core with VBAR")
                if args.hyp:
                    raise HarnessError("user-mode entry starts from SVC, not HYP")
                flags |= TRAMP_USER | TRAMP_CATCH
            elif m.has_vbar and not args.no_catch and not args.hyp:
                flags |= TRAMP_CATCH
            if args.alignment_faults:
                flags |= TRAMP_ALIGN
            tramp = patched_trampoline(args.trampoline, r0, r1, r2, entry, flags, tmp)
            cmd += loader(image, load)
            if tree:
                cmd += loader(tree, names["dtb"])
            cmd += loader(tramp, m.trampoline_addr)
            cmd += ["-device", f"loader,addr=0x{m.trampoline_addr:x},cpu-num=0"]

        if not isinstance(names, SymbolNames):
            names = SymbolNames(names, elf, load, image)
        if args.kernel_dest:
            kernel_dest = evaluate(args.kernel_dest, names)
        else:
            kernel_dest = load if args.raw else m.ram_base + LAYOUT["KERNEL_LOAD_OFFSET"]
        names["kernel_dest"] = kernel_dest

        expected = default_expectations(m, args, r1, r2, kernel_dest)
        if args.initrd:
            path = args.initrd if os.path.isabs(args.initrd) else os.path.join(REPO, args.initrd)
            with open(path, "rb") as f:
                expected["initrd.crc"] = f"0x{zlib.crc32(f.read()):08x}"
        if args.uefi or args.uboot:
            # The firmware chooses the tree's place, and on the UEFI path
            # the kernel's and the interrupt masks too.
            expected.pop("r2")
            expected["dtb"] = "yes"
            if args.uboot != "bootz":
                for key in ("pc", "irq", "fiq"):
                    expected.pop(key, None)
        for item in args.expect:
            key, sep, value = item.partition("=")
            if not sep:
                raise HarnessError(f"--expect {item}: want KEY=VALUE")
            if value:
                expected[key] = value
            else:
                expected.pop(key, None)

        started = time.monotonic()
        timeout = args.halt_timeout if args.expect_halt else args.timeout
        control = None
        halt_problems = []
        if args.expect_halt and os.path.exists(elf):
            output, code, halt_problems = run_until_halt(cmd, timeout, image, elf, args.halt_symbol)
        elif args.caches_at:
            if not args.kernel:
                raise HarnessError("--caches-at needs --kernel (a known load address)")
            output, code, control = control_register_at(
                cmd, load + symbol_offset(elf, args.caches_at), timeout)
        elif args.word_at:
            where, sep, value = args.word_at.partition("=")
            symbol, sep2, address = where.partition(":")
            if not sep or not sep2:
                raise HarnessError(f"--word-at {args.word_at}: want SYMBOL:ADDR=VALUE")
            output, code, word = word_at(cmd, load + symbol_offset(elf, symbol),
                                         evaluate(address, names), timeout)
            expected["word"] = value
            output += f"\n{PREFIX}word={'unread' if word is None else f'0x{word:08x}'}"
        elif args.reached:
            address, sep, want = args.reached.partition("=")
            if want not in ("yes", "no"):
                raise HarnessError(f"--reached {args.reached}: want ADDR=yes or ADDR=no")
            output, code, gdb = stop_once(cmd, evaluate(address, names), [], timeout)
            expected["reached"] = want
            output += f"\n{PREFIX}reached={'no' if gdb is None else 'yes'}"
        else:
            output, code = run_qemu(cmd, timeout)
        took = time.monotonic() - started
        if args.caches_at:
            expected["decode.dcache"] = "on"
            output += f"\n{PREFIX}decode.dcache={'unknown' if control is None else ('on' if control & 4 else 'off')}"
    return judge(args, cmd, output, code, took, expected, names, halt_problems)


AAVMF_CODE = "/usr/share/AAVMF/AAVMF32_CODE.fd"
AAVMF_VARS = "/usr/share/AAVMF/AAVMF32_VARS.fd"
UBOOT = "/usr/lib/u-boot/qemu_arm/u-boot.bin"


def firmware_boot(args, image: str, tmp: str) -> list:
    """QEMU arguments that let a firmware start the image."""
    initrd = []
    if args.initrd:
        path = args.initrd if os.path.isabs(args.initrd) else os.path.join(REPO, args.initrd)
        initrd = ["-initrd", path]
    if args.uefi or args.uefi_shell:
        for path in (AAVMF_CODE, AAVMF_VARS):
            if not os.path.exists(path):
                raise HarnessError(f"{path} missing: install qemu-efi-arm")
        vars_copy = os.path.join(tmp, "vars.fd")
        with open(AAVMF_VARS, "rb") as src, open(vars_copy, "wb") as dst:
            dst.write(src.read())
        flash = ["-drive", f"if=pflash,format=raw,readonly=on,file={AAVMF_CODE}",
                 "-drive", f"if=pflash,format=raw,file={vars_copy}",
                 "-boot", "menu=on,splash-time=0"]
        if args.uefi_shell:
            return flash + shell_volume(image, args.append, disk_files(args, tmp), tmp) + initrd
        return flash + ["-kernel", image, "-append", args.append] + initrd
    if not os.path.exists(UBOOT):
        raise HarnessError(f"{UBOOT} missing: install u-boot-qemu")
    if args.uboot == "bootz":
        return ["-bios", UBOOT, "-kernel", image, "-append", args.append] + initrd
    disk = uboot_disk(image, args.append, disk_files(args, tmp), tmp)
    return ["-bios", UBOOT, "-drive", f"if=none,file={disk},format=raw,id=disk0",
            "-device", "virtio-blk-device,drive=disk0"]


def disk_files(args, tmp: str) -> list:
    """The --disk-file paths, each .dts compiled to a .dtb in tmp."""
    paths = []
    for name in args.disk_file:
        path = name if os.path.isabs(name) else os.path.join(REPO, name)
        if path.endswith(".dts"):
            dtb = os.path.join(tmp, os.path.basename(path)[:-4] + ".dtb")
            compile_dts(path, dtb)
            path = dtb
        paths.append(path)
    return paths


SHELL_RETURN = "image returned "


def shell_volume(image: str, options: str, extra: list, tmp: str) -> list:
    """QEMU arguments for a FAT volume whose startup.nsh starts the image
    with the options, then shows the status it returned and powers off."""
    volume = os.path.join(tmp, "volume")
    os.mkdir(volume)
    shutil.copyfile(image, os.path.join(volume, "boot.efi"))
    for path in extra:
        shutil.copyfile(path, os.path.join(volume, os.path.basename(path)))
    with open(os.path.join(volume, "startup.nsh"), "w", newline="\r\n") as f:
        f.write(f"fs0:\nboot.efi {options}\necho \"{SHELL_RETURN}%lasterror%\"\nreset -s\n")
    return ["-drive", f"file=fat:rw:{volume},format=raw,if=virtio"]


def uboot_disk(image: str, bootargs: str, extra: list, tmp: str) -> str:
    """A partitioned FAT disk holding the image and a boot script that
    starts it with bootefi; U-Boot's distro boot runs the script."""
    script = os.path.join(tmp, "boot.cmd")
    with open(script, "w") as f:
        f.write(f'setenv bootargs "{bootargs}"\n'
                "load virtio 0:1 ${kernel_addr_r} boot.img\n"
                "bootefi ${kernel_addr_r} ${fdtcontroladdr}\n")
    scr = os.path.join(tmp, "boot.scr")
    disk = os.path.join(tmp, "disk.img")
    size, first = 16 << 20, 2048
    mbr = bytearray(size // 16)
    mbr[0x1BE:0x1CE] = struct.pack("<B3sB3sII", 0, b"\0\2\0", 0x0C, b"\xff\xff\xff",
                                   first, size // 512 - first)
    mbr[510:512] = b"\x55\xaa"
    with open(disk, "wb") as f:
        f.write(mbr)
        f.truncate(size)
    part = f"{disk}@@{first * 512}"
    try:
        subprocess.run(["mkimage", "-T", "script", "-C", "none", "-A", "arm", "-d", script, scr],
                       check=True, capture_output=True)
        subprocess.run(["mformat", "-i", part, "-T", str(size // 512 - first), "-h", "64",
                        "-s", "32", "::"], check=True, capture_output=True)
        subprocess.run(["mcopy", "-i", part, scr, "::/boot.scr"], check=True, capture_output=True)
        subprocess.run(["mcopy", "-i", part, image, "::/boot.img"], check=True, capture_output=True)
        for path in extra:
            subprocess.run(["mcopy", "-i", part, path, "::/" + os.path.basename(path)],
                           check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError) as err:
        raise HarnessError(f"making the U-Boot disk failed (u-boot-tools, mtools?): {err}") from None
    return disk


def default_expectations(m, args, r1: int, r2: int, kernel_dest: int) -> dict:
    exp = {"r0": "0", "r1": f"0x{r1:08x}", "r2": f"0x{r2:08x}", "pc": f"0x{kernel_dest:08x}",
           "crc": "ok", "result": "pass", "output": m.uart}
    if args.hyp:
        exp.update({"mode": "hyp", "hsctlr.m": "0", "hsctlr.c": "0"})
    else:
        exp.update({"mode": "svc", "irq": "masked", "fiq": "masked",
                    "sctlr.m": "0", "sctlr.c": "0"})
    return exp


def matches(reported: str, expected: str, names) -> bool:
    if re.fullmatch(r"0x[0-9a-fA-F]+", reported):
        try:
            return int(reported, 16) == evaluate(expected, names)
        except HarnessError:
            return False
    return reported == expected


def console_problems(args, output: str) -> list:
    """What the --console-has and --console-lacks texts find wrong."""
    return ([f"output lacks {text!r}" for text in args.console_has if text not in output] +
            [f"output has {text!r}" for text in args.console_lacks if text in output])


def judge(args, cmd, output, code, took, expected, names, halt_problems=()) -> int:
    facts = parse_report(output)
    problems = list(halt_problems)
    if args.expect_return:
        if facts:
            problems.append("the kernel was entered, a return to the shell was expected")
        returned = re.search(re.escape(SHELL_RETURN) + r"(0x[0-9a-fA-F]+)", output)
        if not returned:
            problems.append("the shell did not go on after the image")
        elif returned.group(1).lower() != args.expect_return.lower():
            problems.append(f"the image returned {returned.group(1)}, expected {args.expect_return}")
        if code != 0:
            problems.append("timeout (QEMU killed)" if code is None else f"QEMU exit code {code}")
        problems += console_problems(args, output)
    elif args.expect_halt:
        if facts:
            problems.append("the kernel was entered, a halt was expected")
        elif code is not None:
            why = TRAMP_EXIT_MESSAGES.get(code, "")
            problems.append(f"QEMU exited with code {code} instead of halting"
                            + (f": {why}" if why else ""))
    else:
        if code is None:
            problems.append(f"timeout after {args.timeout:g} s (QEMU killed)")
        elif code < 0:
            problems.append(f"QEMU died from signal {-code} (an unsupported semihosting "
                            "request, e.g. an Angel 0x17 made from a privileged mode, does this)")
        elif code != args.expect_exit:
            why = TRAMP_EXIT_MESSAGES.get(code, "")
            problems.append(f"exit code {code}, expected {args.expect_exit}"
                            + (f": {why}" if why else ""))
        if not facts:
            problems.append("no 'demo kernel:' report")
        problems += console_problems(args, output)
        for key, value in expected.items() if facts else ():
            if key not in facts:
                problems.append(f"{key}: not reported (expected {value})")
            elif not matches(facts[key], value, names):
                problems.append(f"{key}={facts[key]}, expected {value}")
    if problems or args.verbose:
        print("$ " + " ".join(cmd))
        print(output.rstrip())
    if problems:
        for p in problems:
            print(f"FAIL: {p}")
        return 1
    what = ("returned as expected" if args.expect_return else
            "halted as expected" if args.expect_halt else "report as expected")
    print(f"PASS: {args.machine}: {what} ({took:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
