"""The QEMU machines the boot tests use: the one place that knows them.

Each entry gives the qemu-system-arm options, RAM, where `-kernel` loads a
raw image and what it passes in r1/r2, the demo kernel's output route, and
scratch addresses for the harness (trampoline and loaded device trees) at
the top of RAM, away from any kernel or image placement the tests make.
"""

from dataclasses import dataclass, field


@dataclass(frozen=True)
class Machine:
    name: str                 # key used by tests
    machine: str              # -M value
    cpu: str
    ram_base: int
    ram_size: int
    uart: str                 # how the demo kernel prints: "pl011@0x..." or "semihosting"
    kernel_r1: int            # r1 with -kernel (board number; all ones on virt)
    midr: int
    has_vbar: bool = False    # Security Extensions: the trampoline can catch exceptions
    has_hyp: bool = False     # virtualization=on starts in HYP (-kernel and loader)
    # The cache tests also boot the image loaded at the RAM base here (the
    # relocation's clean runs before the caches go on): cores for each flush
    # routine that runs with caches on (v7, v6, v5tej, mmu_v4, mpu_v4). Not
    # virt (it writes its tree at the RAM base) nor sx1 (it starts nothing
    # without -kernel).
    ram_base_boot: bool = False
    extra_args: tuple = field(default_factory=tuple)

    @property
    def kernel_load(self) -> int:
        """Where -kernel puts a raw image (and enters it)."""
        return self.ram_base + 0x10000

    @property
    def high_load(self) -> int:
        """Where tests place an image high in RAM (-device loader): above
        any kernel it decodes, so that it need not relocate."""
        return self.ram_base + HIGH_LOAD_OFFSET

    @property
    def kernel_r2(self) -> int:
        """r2 with -kernel and no -dtb: virt's own tree, else an ATAG list."""
        if self.machine == "virt":
            return self.dtb_with_kernel
        return self.ram_base + 0x100

    @property
    def dtb_with_kernel(self) -> int:
        """Where QEMU puts a device tree next to a -kernel image."""
        return self.ram_base + min(self.ram_size // 2, 128 << 20)

    @property
    def trampoline_addr(self) -> int:
        return self.ram_base + self.ram_size - (1 << 20)

    @property
    def dtb_addr(self) -> int:
        """Default place for a tree loaded with -device loader."""
        return self.ram_base + self.ram_size - (2 << 20)

    @property
    def ram_base_tree_written(self) -> bool:
        """virt writes its own tree at the RAM base when -kernel is absent."""
        return self.machine == "virt"

    def qemu_args(self, hyp: bool = False) -> list:
        m = self.machine
        if hyp:
            if not self.has_hyp:
                raise ValueError(f"{self.name}: no HYP mode in QEMU")
            m += ",virtualization=on"
        args = ["-M", m, "-cpu", self.cpu, "-m", f"{self.ram_size >> 20}M",
                "-nographic", "-semihosting", "-monitor", "none",
                "-audiodev", "none,id=noaudio"]
        return args + list(self.extra_args)


def _m(**kw) -> Machine:
    return Machine(**kw)


MiB = 1 << 20
HIGH_LOAD_OFFSET = 32 * MiB

MACHINES = {m.name: m for m in [
    _m(name="virt-a15", machine="virt", cpu="cortex-a15", ram_base=0x40000000,
       ram_size=128 * MiB, uart="pl011@0x09000000", kernel_r1=0xffffffff,
       midr=0x414fc0f0, has_vbar=True, has_hyp=True, extra_args=("-nic", "none")),
    _m(name="virt-a7", machine="virt", cpu="cortex-a7", ram_base=0x40000000,
       ram_size=128 * MiB, uart="pl011@0x09000000", kernel_r1=0xffffffff,
       midr=0x410fc075, has_vbar=True, has_hyp=True, extra_args=("-nic", "none")),
    _m(name="vexpress-a15", machine="vexpress-a15", cpu="cortex-a15",
       ram_base=0x80000000, ram_size=256 * MiB, uart="pl011@0x1c090000",
       kernel_r1=0x8e0, midr=0x414fc0f0, has_vbar=True),  # starts in SVC even with virtualization=on
    _m(name="vexpress-a9", machine="vexpress-a9", cpu="cortex-a9",
       ram_base=0x60000000, ram_size=128 * MiB, uart="pl011@0x10009000",
       kernel_r1=0x8e0, midr=0x410fc090, has_vbar=True, ram_base_boot=True),
    _m(name="realview-pb-a8", machine="realview-pb-a8", cpu="cortex-a8",
       ram_base=0x70000000, ram_size=128 * MiB, uart="pl011@0x10009000",
       kernel_r1=0x769, midr=0x410fc080, has_vbar=True),
    _m(name="raspi0", machine="raspi0", cpu="arm1176", ram_base=0x00000000,
       ram_size=512 * MiB, uart="pl011@0x20201000", kernel_r1=0xc42,
       midr=0x410fb767, has_vbar=True, ram_base_boot=True),
    _m(name="versatilepb-arm1136", machine="versatilepb", cpu="arm1136",
       ram_base=0, ram_size=128 * MiB, uart="pl011@0x101f1000",
       kernel_r1=0x183, midr=0x4117b363,
       ram_base_boot=True),
    _m(name="versatilepb-arm926", machine="versatilepb", cpu="arm926",
       ram_base=0, ram_size=128 * MiB, uart="pl011@0x101f1000",
       kernel_r1=0x183, midr=0x41069265,
       ram_base_boot=True),
    _m(name="versatilepb-arm946", machine="versatilepb", cpu="arm946",
       ram_base=0, ram_size=128 * MiB, uart="pl011@0x101f1000",
       kernel_r1=0x183, midr=0x41059461,
       ram_base_boot=True),
    _m(name="versatilepb-arm1026", machine="versatilepb", cpu="arm1026",
       ram_base=0, ram_size=128 * MiB, uart="pl011@0x101f1000",
       kernel_r1=0x183, midr=0x4106a262),
    _m(name="versatilepb-cortex-r5", machine="versatilepb", cpu="cortex-r5",
       ram_base=0, ram_size=128 * MiB, uart="pl011@0x101f1000",
       kernel_r1=0x183, midr=0x411fc153),
    _m(name="realview-eb-mpcore", machine="realview-eb-mpcore", cpu="arm11mpcore",
       ram_base=0, ram_size=128 * MiB, uart="pl011@0x10009000",
       kernel_r1=0x33b, midr=0x410fb022,
       ram_base_boot=True),
    _m(name="collie", machine="collie", cpu="sa1110", ram_base=0xc0000000,
       ram_size=512 * MiB, uart="sa1100@0x80010000", kernel_r1=0x208,
       midr=0x6901b119,
       ram_base_boot=True),
    _m(name="mainstone", machine="mainstone", cpu="pxa270", ram_base=0xa0000000,
       ram_size=64 * MiB, uart="16550@0x40100000", kernel_r1=0x196,
       midr=0x69054117,
       ram_base_boot=True),
    _m(name="sx1", machine="sx1", cpu="ti925t", ram_base=0x10000000,
       ram_size=32 * MiB, uart="16550@0xfffb0000", kernel_r1=0x265,
       midr=0x54029252),
]}


def _cmake_table() -> str:
    """The table as CMake variables, for the build files that name tests
    after machines and start QEMU on them."""
    def cmake_list(values) -> str:
        return '"' + ";".join(values) + '"'

    lines = [f"set(QEMU_MACHINES {cmake_list(MACHINES)})",
             f"set(QEMU_HYP_MACHINES {cmake_list(n for n, m in MACHINES.items() if m.has_hyp)})",
             f"set(QEMU_RAM_BASE_BOOT_MACHINES "
             f"{cmake_list(n for n, m in MACHINES.items() if m.ram_base_boot)})"]
    for name, m in MACHINES.items():
        prefix = f"QEMU_MACHINE_{name}"
        lines += [f"set({prefix}_M {m.machine})",
                  f"set({prefix}_CPU {m.cpu})",
                  f"set({prefix}_KERNEL_LOAD {m.kernel_load:#x})",
                  f"set({prefix}_HIGH_LOAD {m.high_load:#x})",
                  f"set({prefix}_EXTRA_ARGS {cmake_list(m.extra_args)})"]
    return "\n".join(lines) + "\n"


USAGE = """usage: machines.py --cmake
       machines.py --qemu-args NAME   (options for qemu-system-arm, one line)
       machines.py --get NAME FIELD   (a field or address of the machine)"""


def _query(argv: list) -> str:
    if argv == ["--cmake"]:
        return _cmake_table()
    if len(argv) >= 2 and argv[1] in MACHINES:
        m = MACHINES[argv[1]]
        if argv[0] == "--qemu-args" and len(argv) == 2:
            return " ".join(m.qemu_args()) + "\n"
        if argv[0] == "--get" and len(argv) == 3 and hasattr(m, argv[2]):
            value = getattr(m, argv[2])
            return (f"{value:#x}" if isinstance(value, int) else str(value)) + "\n"
    raise SystemExit(USAGE)


if __name__ == "__main__":
    import sys
    sys.stdout.write(_query(sys.argv[1:]))
