#include "decompressor/memory_base.h"

extern "C" uint32_t memory_base_from_tree(uint32_t guess, const void *)
{
    return guess;
}
