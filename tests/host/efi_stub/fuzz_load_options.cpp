// libFuzzer target: any load options, through the command line and every
// option parser. The options are a heap block of exactly their size, so
// the sanitizer sees any read past LoadOptionsSize; the fake firmware
// aborts the run on leaks, double frees and writes past pool blocks.
//
// Run by hand: build/host/tests/host/efi_stub/fuzz_load_options -max_total_time=60
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "efi_stub/cmdline.h"
#include "efi_stub/fb_options.h"
#include "efi_stub/options.h"
#include "efi_stub/stub_globals.h"
#include "fake_firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    fake_firmware fw;
    system_table = fw.system_table();

    std::unique_ptr<uint8_t[]> options(new uint8_t[length ? length : 1]);
    memcpy(options.get(), data, length);
    EFI_LOADED_IMAGE_PROTOCOL image{};
    image.LoadOptions = length ? options.get() : nullptr;
    image.LoadOptionsSize = (uint32_t)length;

    uint32_t size = 0;
    char *line = load_options_to_command_line(&image, &size);
    if (!line || size == 0 || size > COMMAND_LINE_MAX_SIZE || strlen(line) >= size)
        abort();

    if (apply_command_line_options(line) != EFI_SUCCESS)
        abort();
    parse_fb_options(line);
    int32_t values[6];
    parse_int_list(line, 6, values);
    if (values[0] < 0 || values[0] > 5)
        abort();
    parse_int_list(line, 0, values);
    parse_size_with_suffix(line, nullptr);

    fw.free_pool(line);
    for (const std::string &problem : fw.problems()) {
        fprintf(stderr, "firmware misuse: %s\n", problem.c_str());
        abort();
    }
    system_table = nullptr;
    return 0;
}
