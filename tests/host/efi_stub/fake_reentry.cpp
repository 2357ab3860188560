#include "fake_reentry.h"

#include "decompressor/library_got.h"
#include "efi_stub/stub_entry.h"

fake_reentry_call fake_reentry;

extern "C" void uefi_reentry(uint32_t kernel_dest, const void *tree, uint32_t tree_size)
{
    fake_reentry.taken = true;
    fake_reentry.kernel_dest = kernel_dest;
    fake_reentry.tree = tree;
    fake_reentry.tree_size = tree_size;
    throw fake_reentry_taken();
}

// A host build has no library GOT to rebase.
extern "C" void rebase_library_got(void) {}
