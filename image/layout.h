/* clang-format off */
/*
 * The image's layout constants, written here only. C++, assembly and the
 * linker script include this file, and the boot harness reads its #define
 * lines, so every value is a plain number.
 */
#pragma once

/* The header page; the code starts at the first section boundary. */
#define IMAGE_TEXT_START	0x1000
#define PE_SECTION_ALIGNMENT	0x1000
#define PE_FILE_ALIGNMENT	0x200

/* The kernel's text offset above the RAM base: kernel_dest - RAM base. */
#define KERNEL_LOAD_OFFSET	0x8000
/* Keeps the 128 MiB block that holds the running code: the RAM-base guess. */
#define RAM_BASE_GUESS_MASK	0xf8000000

/* Above BSS: the decompressor's stack, then its heap arena. */
#define STACK_SIZE		0x1000
#define HEAP_SIZE		0x10000

/* section_map, the 16 KiB translation table enable_caches writes below
   kernel_dest. */
#define TRANSLATION_TABLE_ROOM	0x4000
/* Caches stay off at first while kernel_dest lies less than this far above
   the end of BSS plus the table room: the table would land on the image. */
#define CACHES_OFF_WINDOW	0x100000
/* Added to the decoded kernel's end, before rounding down to 256 bytes,
   to give the self-copy's destination. */
#define RELOCATION_MARGIN	0x900

/* The image file's last word: "END!", no zero or 0xff byte. A file cut
   short lacks it. */
#define IMAGE_END_MARKER	0x21444e45
