/*
 * The last word of the image file. A file cut short anywhere before its end
 * lacks it, so the image can tell before touching its own data.
 */
#pragma once

#define IMAGE_END_MARKER	0x21444e45	/* "END!"; no zero or 0xff byte */
