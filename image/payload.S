/*
 * The compressed kernel: one XZ stream followed directly by its decoded size
 * as a little-endian word. Neither has any alignment.
 */
	.section .payload, "a"
#if PAYLOAD_SKEW
	.space	PAYLOAD_SKEW	/* read-only fill that moves the payload */
#endif
	.global	payload_start
	.type	payload_start, %object
payload_start:
	.incbin	PAYLOAD_FILE
	.size	payload_start, . - payload_start
	.global	payload_end
payload_end:
	.global	payload_size_word
	.set	payload_size_word, payload_end - 4
