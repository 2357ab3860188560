/* A target test program: flat binary linked at 0, run at any address. All
   data, zero-initialised data and the stack live inside the file, so the
   program uses no memory but its own bytes and what a test maps itself. */
ENTRY(test_entry)

SECTIONS
{
  . = 0;
  image_base = .;
  .text : {
    KEEP(*(.text.entry))
    *(.text .text.* .startup .stretch.*)
    *(.rodata .rodata.*)
  }
  .data : {
    *(.data .data.*)
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    *(.got.plt)
    library_got_start = .;
    *(.got)
    library_got_end = .;
    . = ALIGN(16);
    *(.test_stack)
    . = ALIGN(16);
    test_program_end = .;
  }
  /DISCARD/ : {
    *(.ARM.exidx*) *(.ARM.extab*) *(.comment) *(.note*)
  }
}
