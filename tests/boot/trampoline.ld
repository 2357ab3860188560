/* Flat, position-independent; the runner patches words at fixed offsets. */
ENTRY(tramp_header)
SECTIONS
{
  . = 0;
  .text : { *(.text .text.*) *(.data .data.*) }
  /DISCARD/ : { *(.ARM.attributes) *(.comment) }
}
