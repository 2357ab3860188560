// Bump allocator over the 64 KiB arena above the decompressor's stack.
// Blocks carry no header; the arena becomes whole again once every block
// handed out has been released.
#pragma once

#include <stdint.h>

extern "C" {
// A 4-byte aligned block ending strictly below heap_limit, or NULL.
void *heap_alloc(int32_t size);
// Counts one block back; the address is not examined.
void heap_release(void *block);
}
