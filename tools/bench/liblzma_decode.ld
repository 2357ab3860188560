/* The liblzma reference as an ELF that QEMU loads at its link address, with
   the target tests' entry (stack, test_main, semihosting exit). Zeroed data
   lies in the file. Output and heap lie high in a 1 GiB RAM, clear of what
   QEMU places at the bottom (device tree, boot code). */
ENTRY(test_entry)
SECTIONS
{
  . = 0x40100000;
  .text : { KEEP(*(.text.entry)) *(.text .text.*) *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*) *(.got.plt) *(.got)
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    *(.test_stack)
  }
  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) *(.comment) *(.note*) }
}
output_start = 0x50000000;
output_end = 0x58000000;
heap_start = 0x58000000;
heap_end = 0x7f000000;
