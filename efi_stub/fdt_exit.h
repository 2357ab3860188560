// The kernel's device tree and the exit from boot services: the tree is
// built with its "/chosen" properties, the final memory map is patched into
// it right before ExitBootServices (one retry when the key went stale), and
// the runtime services get their virtual map.
#pragma once

#include <stdint.h>

#include "efi_stub/memory_map.h"
#include "efi_stub/uefi.h"

#define NEW_TREE_SIZE 0x200000u // pages of the kernel's tree, below 4 GiB

// Runs after every map fetch, right before the ExitBootServices call that
// uses that fetch's key. Must neither allocate, free nor print.
typedef EFI_STATUS (*exit_callback)(const map_request *request, void *context);

// What install_tree_and_exit hands to final_map_callback.
struct exit_context {
    EFI_MEMORY_DESCRIPTOR *runtime_map; // buffer of the first fetch
    uint32_t *runtime_count;            // descriptors copied by the last walk
    void *new_tree;
    uint32_t runtime_map_bytes; // capacity of runtime_map
};

// Builds the kernel's tree from source_tree (null: a new empty tree) with
// the command line (null or empty: no "bootargs"), the initrd (size 0:
// none) and the memory map, then exits boot services and sets the virtual
// map. *tree_slot receives the new tree's address as soon as its pages are
// allocated. source_size 0 skips the truncation test. EFI_SUCCESS only
// after ExitBootServices succeeded; on failure the new tree and the first
// map are released (the final map of a failed ExitBootServices stays).
EFI_STATUS install_tree_and_exit(EFI_HANDLE image_handle, uint32_t *tree_slot, uint64_t initrd_addr,
                                 uint64_t initrd_size, const char *cmdline, const void *source_tree,
                                 uint32_t source_size);

// Fetches the map, runs callback, calls ExitBootServices; when the key went
// stale, fetches once more into the same buffer and tries once again.
EFI_STATUS leave_boot_services(EFI_HANDLE image_handle, const map_request *request, void *context,
                               exit_callback callback);

// Builds the runtime map from the fetched map and patches the four
// memory-map properties of "/chosen" in place. context: an exit_context.
EFI_STATUS final_map_callback(const map_request *request, void *context);
