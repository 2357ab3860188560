/*
 * Link layout of the boot image. Linked at 0 and run at any address: file
 * offset = link address. See image/header.S for the header page. The build
 * runs it through the C preprocessor for the layout constants and the
 * decompressor's data list.
 */
#include "decompressor/global_list.h"
#include "image/layout.h"

OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(boot_entry)

SECTIONS
{
	. = 0;
	image_base = .;
	.header : {
		KEEP(*(.header))
		. = IMAGE_TEXT_START;
	}

	.text IMAGE_TEXT_START : {
		/* boot_entry, check_placement, fixup_and_decode, in that order */
		KEEP(*(.startup))
		/* Cleaned from the caches as one range on UEFI re-entry: the
		   dispatcher and its table, the off and flush routines, the
		   hand-over and the re-entry itself. It directly follows the
		   start-up code because the clean after the self-copy still runs
		   in the old image, below the copy's destination. */
		KEEP(*(SORT_BY_NAME(.stretch.*)))
		*(.text .text.*)
		. = ALIGN(4);
		KEEP(*(.rodata.image_info_table))
		*(.rodata .rodata.*)
		KEEP(*(.payload))
		. = ALIGN(PE_SECTION_ALIGNMENT);
	}

	.data : {
		data_start = .;
		KEEP(*(.data.got))
		KEEP(*(.data.stub))
		*(.data .data.*)
		/* The device-tree library reaches its stack guard through the
		   linker's GOT; rebase_library_got points its slots at the
		   running image. */
		. = ALIGN(4);
		*(.got.plt)
		library_got_start = .;
		*(.got)
		library_got_end = .;
		/* The marker ends the file: an image cut short lacks it. */
		. = ALIGN(. + 4, PE_FILE_ALIGNMENT) - 4;
		KEEP(*(.end_marker))
		image_end = .;
	}

	.bss (NOLOAD) : {
		bss_start = .;
		KEEP(*(.bss.decompressor))
		*(.bss .bss.* COMMON)
		. = ALIGN(8);
		bss_end = .;
	}

	stack_top = bss_end + STACK_SIZE;
	heap_end = stack_top + HEAP_SIZE;

	/* PE/COFF figures: .data's memory also covers BSS, stack and heap, so
	   that the firmware hands the image every byte it uses. */
	pe_text_size = data_start - IMAGE_TEXT_START;
	pe_data_file_size = image_end - data_start;
	pe_data_virtual_size = ALIGN(heap_end - data_start, PE_FILE_ALIGNMENT);
	pe_size_of_image = ALIGN(data_start + pe_data_virtual_size, PE_SECTION_ALIGNMENT);

	/DISCARD/ : {
		*(.ARM.exidx* .ARM.extab* .comment .note* .eh_frame* .init_array* .fini_array*)
		*(.rel.* .dynsym .dynstr .hash .dynamic .interp)
	}
	.ARM.attributes 0 : { *(.ARM.attributes) }
	.debug_info 0 : { *(.debug_info) }
	.debug_abbrev 0 : { *(.debug_abbrev) }
	.debug_line 0 : { *(.debug_line) }
	.debug_str 0 : { *(.debug_str) }
	.debug_line_str 0 : { *(.debug_line_str) }
	.debug_aranges 0 : { *(.debug_aranges) }
	.debug_rnglists 0 : { *(.debug_rnglists) }
	.debug_loclists 0 : { *(.debug_loclists) }
	.debug_frame 0 : { *(.debug_frame) }
}

#define GOT_WORD_BYTES(entry, symbol) + 4
#define BSS_VARIABLE_BYTES(name, size) + size
ASSERT(boot_entry == IMAGE_TEXT_START, "boot_entry must start the code")
ASSERT(decompressor_got == data_start, "the global offset table must start .data")
ASSERT(decompressor_got_end - decompressor_got == 0 DECOMPRESSOR_GOT(GOT_WORD_BYTES),
	"the global offset table holds the listed words")
ASSERT(image_end_marker == image_end - 4 && image_end % PE_FILE_ALIGNMENT == 0,
	"the end marker must be the file's last word")
ASSERT(bss_end - bss_start == ALIGN(0 DECOMPRESSOR_BSS(BSS_VARIABLE_BYTES), 8),
	"BSS holds exactly the decompressor's globals")
/* The copy starts more than the relocation margin less 256 bytes above
   fixup_and_decode: the kernel ends above it, and the margin is added
   before rounding down to 256. */
ASSERT(clean_caches_range_end <= fixup_and_decode + RELOCATION_MARGIN - 0x100,
	"the flush routines must lie within the relocation margin of fixup_and_decode")
ASSERT(check_placement > boot_entry && fixup_and_decode > check_placement, "start-up order")
