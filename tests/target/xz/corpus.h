// The decoder's corpus as the build embeds it (tests/target/xz/xz_corpus.S):
// each case's stream and the bytes it must decode to.
#pragma once

#include <stdint.h>

struct corpus_case {
    const char *name;
    const uint8_t *stream;
    uint32_t stream_size;
    const uint8_t *plain;
    uint32_t plain_size;
};

uint32_t corpus_count();
corpus_case corpus_entry(uint32_t index);
