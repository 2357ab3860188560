#include "decompressor/unpack.h"
#include "common/byte_order.h"
#include "decompressor/globals.h"
#include "decompressor/halt.h"
#include "xz/xz.h"

static const char *message_for(enum xz_ret result)
{
    switch (result) {
    case XZ_MEM_ERROR: return "XZ decompressor ran out of memory";
    case XZ_FORMAT_ERROR: return "Input is not in the XZ format (wrong magic bytes)";
    case XZ_OPTIONS_ERROR:
        return "Input was encoded with settings that are not supported by this XZ decoder";
    case XZ_DATA_ERROR:
    case XZ_BUF_ERROR: return "XZ-compressed data is corrupt";
    default: return "Bug in the XZ decompressor";
    }
}

extern "C" int xz_unpack_buffer(const uint8_t *input, uint32_t length, uint8_t *output,
                                uint32_t output_size, unpack_error_callback callback)
{
    xz_crc32_init();

    struct xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
    if (!state) {
        callback("XZ decompressor ran out of memory");
        return -1;
    }

    struct xz_buf buffer;
    buffer.in = input;
    buffer.in_pos = 0;
    buffer.in_size = length;
    buffer.out = output;
    buffer.out_pos = 0;
    // The region the placement reserved: a stream that decodes to more
    // ends in an error instead of writing past it.
    buffer.out_size = output_size;

    const enum xz_ret result = xz_dec_run(state, &buffer);
    xz_dec_end(state);

    if (result == XZ_STREAM_END)
        return 0;
    callback(message_for(result));
    return -1;
}

// The size word follows the stream without alignment: read byte by byte.
static uint32_t read_size_word(const uint8_t *payload_end)
{
    return load_le32(payload_end - 4);
}

extern "C" void unpack_kernel(uintptr_t output, uintptr_t heap_start, uintptr_t heap_end,
                              uint32_t machine_number)
{
    got_object<uintptr_t>(GOT_KERNEL_DEST) = output;
    got_object<uintptr_t>(GOT_HEAP_START) = heap_start;
    got_object<uintptr_t>(GOT_HEAP_LIMIT) = heap_end;
    got_object<uint32_t>(GOT_MACHINE_NUMBER) = machine_number;

    output_text("Uncompressing Dravo...");

    const uint8_t *start = reinterpret_cast<const uint8_t *>(decompressor_got[GOT_PAYLOAD_START]);
    const uint8_t *end = reinterpret_cast<const uint8_t *>(decompressor_got[GOT_PAYLOAD_END]);
    // The table's halt entry is halt_with_message; reaching it through the
    // table lets a host build substitute its own.
    const unpack_error_callback halt = reinterpret_cast<unpack_error_callback>(
        decompressor_got[GOT_HALT]);

    // The placement made room for exactly the size word's bytes.
    if (xz_unpack_buffer(start, (uint32_t)(end - start), reinterpret_cast<uint8_t *>(output),
                         read_size_word(end), halt) != 0)
        halt("decompressor returned an error");

    output_text(" done, booting the kernel.\n");
}
