#include "tests/target/xz/corpus.h"

extern "C" {
extern const uint32_t xz_corpus_count;
extern const uint32_t xz_corpus[];
}

uint32_t corpus_count()
{
    return xz_corpus_count;
}

// Each record holds offsets from the table itself, so that it needs no
// relocation wherever the program was loaded.
corpus_case corpus_entry(uint32_t index)
{
    const uint32_t *record = xz_corpus + 5 * index;
    const uint8_t *base = reinterpret_cast<const uint8_t *>(xz_corpus);
    return {reinterpret_cast<const char *>(base + record[0]), base + record[1], record[2],
            base + record[3], record[4]};
}
