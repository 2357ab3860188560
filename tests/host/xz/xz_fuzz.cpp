// libFuzzer target: arbitrary bytes as a single-call stream into a bounded
// output buffer. Both buffers are exactly sized heap blocks, so the
// sanitizers catch any access outside them.
#include <stdlib.h>
#include <string.h>

#include "xz/xz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool table_ready = false;
    if (!table_ready) {
        xz_crc32_init();
        table_ready = true;
    }
    const size_t out_size = 1 << 20;
    uint8_t *in = static_cast<uint8_t *>(malloc(size ? size : 1));
    uint8_t *out = static_cast<uint8_t *>(malloc(out_size));
    if (size)
        memcpy(in, data, size);
    xz_dec *dec = xz_dec_init(XZ_SINGLE, 0);
    if (dec) {
        xz_buf b{in, 0, size, out, 0, out_size};
        const xz_ret ret = xz_dec_run(dec, &b);
        if (ret == XZ_STREAM_END ? (b.in_pos > size || b.out_pos > out_size)
                                 : (b.in_pos != 0 || b.out_pos != 0))
            abort();
        xz_dec_end(dec);
    }
    free(out);
    free(in);
    return 0;
}
