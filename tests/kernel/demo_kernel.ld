/* Flat binary linked at 0: the code reaches everything pc-relative, so it
   runs at any load address. The stack area is kept inside the file. */
ENTRY(demo_entry)

SECTIONS
{
  . = 0;
  .text : {
    KEEP(*(.text.entry))
    *(.text .text.*)
    *(.rodata .rodata.*)
  }
  .data : {
    *(.data .data.*)
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    *(.demo_stack)
    . = ALIGN(16);
    demo_kernel_end = .;
  }
  /DISCARD/ : {
    *(.ARM.exidx*) *(.ARM.extab*) *(.comment) *(.note*)
  }
}
