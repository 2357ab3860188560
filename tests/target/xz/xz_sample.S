/*
 * The decoder's input for the alignment test: an XZ stream made by the
 * build from the demo kernel (Arm branch filter, LZMA2, CRC32), and the
 * bytes it must decode to.
 */
	.section	.rodata.xz_sample, "a"
	.global	xz_sample_stream, xz_sample_stream_end, xz_sample_plain, xz_sample_plain_end
	.balign	4
xz_sample_stream:
	.incbin	XZ_SAMPLE_STREAM
xz_sample_stream_end:
	.balign	4
xz_sample_plain:
	.incbin	XZ_SAMPLE_PLAIN
xz_sample_plain_end:
