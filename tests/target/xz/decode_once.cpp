/*
 * Runs one single-call decode on a freshly reset test heap, so the heap checks a test makes
 * afterwards concern that decode alone.
 */
#include "tests/target/xz/decode_once.h"

#include "tests/target/xz/guarded_heap.h"
#include "xz/crc32_table_size.h"

// Filled by xz_crc32_init; BSS in the image.
extern "C" {
uint32_t crc32_table[XZ_CRC32_TABLE_ENTRIES];
}

xz_ret decode_once(xz_buf *buffer)
{
    test_heap_reset();
    xz_crc32_init();
    xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
    if (!state)
        return XZ_MEM_ERROR;
    const xz_ret ret = xz_dec_run(state, buffer);
    xz_dec_end(state);
    return ret;
}

bool is_possible_result(xz_ret ret)
{
    // XZ_MEM_ERROR is left out, so a failed state allocation counts as impossible here.
    return ret == XZ_STREAM_END || ret == XZ_FORMAT_ERROR || ret == XZ_OPTIONS_ERROR ||
           ret == XZ_DATA_ERROR || ret == XZ_BUF_ERROR;
}
