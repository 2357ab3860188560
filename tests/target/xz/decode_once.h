// One decode of a whole stream, as the image's wrapper makes it.
#pragma once

#include "xz/xz.h"

// One xz_crc32_init, xz_dec_init, xz_dec_run and xz_dec_end, as the image's
// wrapper calls them. Returns the run's result (XZ_MEM_ERROR when the state
// could not be allocated).
xz_ret decode_once(xz_buf *buffer);

// Whether the result is one xz_dec_run may give at all.
bool is_possible_result(xz_ret ret);
