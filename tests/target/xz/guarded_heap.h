// The XZ decoder's allocation hooks for its target tests.
#pragma once

// The decoder's heap for the tests: every block between guard bytes, its
// contents set to junk first (the image's heap is not cleared either), and
// its address 4 modulo 8, so that a doubleword access would fault.
void test_heap_reset();
// Whether every guard of every block handed out since the reset holds.
bool test_heap_guards_intact();
int test_heap_live_blocks();
// Releases of an address that was not live.
int test_heap_bad_releases();
