/*
 * The header page: boot-loader words laid over a DOS stub, then the PE/COFF
 * header that lets UEFI firmware start the same file as an EFI application.
 * Values that depend on the link come from symbols that image.ld.S defines.
 */
#include "image/layout.h"

	.section .header, "a"
	.arm

image_header:
	/* eor r5, r5, #0x4d000 twice: harmless, and its first bytes spell "MZ" */
	.word	0xe2255a4d
	.word	0xe2255a4d
	.rept	6
	.word	0xe1a00000		/* nop */
	.endr
	/* b boot_entry: from 0x20, with the pc 8 bytes ahead */
	.word	0xea000000 | ((IMAGE_TEXT_START - 0x20 - 8) >> 2)
	.word	0x016f2818		/* image_magic */
	.word	0			/* image_start: linked at 0 */
	.word	image_end
	.word	0x04030201		/* endian_marker */
	.word	0x45454545		/* table_magic */
	.word	image_info_table	/* table_offset */
	.word	pe_header - image_header	/* e_lfanew */

pe_header:
	.ascii	"PE\0\0"
	.hword	0x01c2			/* Machine: 32-bit Arm (Thumb-2 type, A32 entry) */
	.hword	2			/* NumberOfSections */
	.word	0			/* TimeDateStamp */
	.word	0			/* PointerToSymbolTable */
	.word	0			/* NumberOfSymbols */
	.hword	optional_header_end - optional_header
	.hword	0x0306			/* executable, no line numbers, 32-bit, no debug */

optional_header:
	.hword	0x010b			/* PE32 */
	.byte	2, 20			/* linker version */
	.word	pe_text_size		/* SizeOfCode */
	.word	pe_data_virtual_size	/* SizeOfInitializedData */
	.word	0			/* SizeOfUninitializedData */
	.word	stub_entry		/* AddressOfEntryPoint */
	.word	IMAGE_TEXT_START	/* BaseOfCode */
	.word	data_start		/* BaseOfData */
	.word	0			/* ImageBase */
	.word	PE_SECTION_ALIGNMENT
	.word	PE_FILE_ALIGNMENT
	.hword	0, 0			/* operating-system version */
	.hword	1, 0			/* image version */
	.hword	0, 0			/* subsystem version */
	.word	0			/* Win32VersionValue */
	.word	pe_size_of_image
	.word	IMAGE_TEXT_START	/* SizeOfHeaders: the header page */
	.word	0			/* CheckSum */
	.hword	10			/* Subsystem: EFI application */
	.hword	0			/* DllCharacteristics */
	.word	0, 0, 0, 0		/* stack and heap reserve and commit */
	.word	0			/* LoaderFlags */
	.word	6			/* NumberOfRvaAndSizes */
	/* export, import, resource, exception, certificate, base relocation:
	   none, the firmware applies no relocation */
	.rept	12
	.word	0
	.endr
optional_header_end:

section_table:
	.ascii	".text\0\0\0"
	.word	pe_text_size		/* VirtualSize */
	.word	IMAGE_TEXT_START	/* VirtualAddress */
	.word	pe_text_size		/* SizeOfRawData */
	.word	IMAGE_TEXT_START	/* PointerToRawData */
	.word	0, 0			/* relocations, line numbers */
	.hword	0, 0
	.word	0x60000020		/* code, execute, read */

	.ascii	".data\0\0\0"
	.word	pe_data_virtual_size	/* VirtualSize */
	.word	data_start		/* VirtualAddress */
	.word	pe_data_file_size	/* SizeOfRawData */
	.word	data_start		/* PointerToRawData */
	.word	0, 0
	.hword	0, 0
	.word	0xc0000040		/* initialised data, read, write */

	.word	0xe320f000, 0xe320f000	/* nop, nop */
