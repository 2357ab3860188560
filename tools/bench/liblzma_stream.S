/* The stream that the liblzma reference decodes, linked into the program. */
	.section	.rodata.stream, "a"
	.global	stream_start, stream_end
	.balign	4
stream_start:
	.incbin	STREAM_FILE
stream_end:
