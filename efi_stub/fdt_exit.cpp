#include "efi_stub/fdt_exit.h"

#include <libfdt.h>

#include "common/byte_order.h"
#include "efi_stub/console.h"
#include "efi_stub/fdt_build.h"
#include "efi_stub/pci.h"
#include "efi_stub/placement.h"
#include "efi_stub/runtime_map.h"
#include "efi_stub/stub_globals.h"

namespace {

// Runtime descriptors lose their virtual addresses when the firmware has
// no virtual map: the kernel then calls them by physical address.
void clear_runtime_virtual_starts(EFI_MEMORY_DESCRIPTOR *map, uint32_t map_size, uint32_t desc_size)
{
    for (uint32_t offset = 0; map_size - offset >= desc_size; offset += desc_size) {
        EFI_MEMORY_DESCRIPTOR *d = memory_descriptor_at(map, offset);
        if (d->Attribute & EFI_MEMORY_RUNTIME)
            d->VirtualStart = 0;
    }
}

bool patch_be32(void *tree, int node, const char *name, uint32_t value)
{
    uint8_t bytes[4];
    store_be32(bytes, value);
    return fdt_setprop_inplace(tree, node, name, bytes, sizeof bytes) == 0;
}

// A failed install gives back, latest first, the new tree's pages (when
// tree_slot holds them) and the first map's buffer.
EFI_STATUS release_after_failure(EFI_MEMORY_DESCRIPTOR *runtime_map, const uint32_t *tree_slot)
{
    if (tree_slot)
        free_page_span(NEW_TREE_SIZE, *tree_slot);
    system_table->BootServices->FreePool(runtime_map);
    return EFI_LOAD_ERROR;
}

} // namespace

EFI_STATUS final_map_callback(const map_request *request, void *context)
{
    const exit_context *ctx = (const exit_context *)context;
    build_runtime_map(*request->map, *request->map_size, *request->desc_size, ctx->runtime_map,
                      ctx->runtime_count, ctx->runtime_map_bytes);

    int chosen = fdt_path_offset(ctx->new_tree, "/chosen");
    if (chosen < 0)
        return EFI_LOAD_ERROR;
    uint8_t start[8];
    store_be64(start, (uintptr_t)*request->map);
    if (fdt_setprop_inplace(ctx->new_tree, chosen, CHOSEN_MMAP_START, start, sizeof start) != 0 ||
        !patch_be32(ctx->new_tree, chosen, CHOSEN_MMAP_SIZE, *request->map_size) ||
        !patch_be32(ctx->new_tree, chosen, CHOSEN_MMAP_DESC_SIZE, *request->desc_size) ||
        !patch_be32(ctx->new_tree, chosen, CHOSEN_MMAP_DESC_VER, *request->desc_ver))
        return EFI_LOAD_ERROR;
    return EFI_SUCCESS;
}

EFI_STATUS leave_boot_services(EFI_HANDLE image_handle, const map_request *request, void *context,
                               exit_callback callback)
{
    EFI_BOOT_SERVICES *bs = system_table->BootServices;
    if (disable_early_pci_dma)
        stop_pci_bridge_dma();

    EFI_STATUS status = fetch_memory_map(request);
    if (EFI_ERROR(status))
        return status;
    status = callback(request, context);
    if (EFI_ERROR(status)) {
        bs->FreePool(*request->map);
        return status;
    }
    status = bs->ExitBootServices(image_handle, *request->map_key);
    if (status != EFI_INVALID_PARAMETER)
        return status;

    // The key went stale (the map changed after the fetch): once more into
    // the same buffer, whose spare slots take a slightly larger map.
    UINTN map_size = *request->buff_size;
    UINTN map_key = 0;
    UINTN desc_size = 0;
    uint32_t desc_ver = 0;
    status = bs->GetMemoryMap(&map_size, *request->map, &map_key, &desc_size, &desc_ver);
    *request->map_size = (uint32_t)map_size;
    *request->map_key = (uint32_t)map_key;
    *request->desc_size = (uint32_t)desc_size;
    if (request->desc_ver)
        *request->desc_ver = desc_ver;
    if (EFI_ERROR(status))
        return status;
    if (desc_size < sizeof(EFI_MEMORY_DESCRIPTOR))
        return EFI_UNSUPPORTED;
    status = callback(request, context);
    if (EFI_ERROR(status))
        return status;
    return bs->ExitBootServices(image_handle, *request->map_key);
}

EFI_STATUS install_tree_and_exit(EFI_HANDLE image_handle, uint32_t *tree_slot, uint64_t initrd_addr,
                                 uint64_t initrd_size, const char *cmdline, const void *source_tree,
                                 uint32_t source_size)
{
    EFI_MEMORY_DESCRIPTOR *runtime_map = nullptr;
    EFI_MEMORY_DESCRIPTOR *final_map = nullptr;
    uint32_t map_size, desc_size, desc_ver, map_key, buff_size;
    map_request request = {&runtime_map, &map_size, &desc_size, &desc_ver, &map_key, &buff_size};

    EFI_STATUS status = fetch_memory_map(&request);
    if (EFI_ERROR(status)) {
        log_message(LOG_ERROR "ERROR: Unable to retrieve UEFI memory map.\n");
        return status;
    }
    // The runtime map is copied into this first buffer during the exit.
    uint32_t runtime_map_bytes = buff_size;

    log_message(LOG_INFO "Exiting boot services...\n");
    request.map = &final_map;

    if (EFI_ERROR(alloc_pages_below(NEW_TREE_SIZE, tree_slot, 0xffffffffu))) {
        log_message(LOG_ERROR "ERROR: Unable to allocate memory for new device tree.\n");
        return release_after_failure(runtime_map, nullptr);
    }
    void *new_tree = (void *)(uintptr_t)*tree_slot;

    if (!build_kernel_tree(new_tree, NEW_TREE_SIZE, source_tree, source_size, cmdline, initrd_addr,
                           initrd_size)) {
        log_message(LOG_ERROR "ERROR: Unable to construct new device tree.\n");
        return release_after_failure(runtime_map, tree_slot);
    }

    uint32_t runtime_count = 0;
    exit_context context = {runtime_map, &runtime_count, new_tree, runtime_map_bytes};
    status = leave_boot_services(image_handle, &request, &context, final_map_callback);
    if (EFI_ERROR(status)) {
        log_message(LOG_ERROR "ERROR: Exit boot services failed.\n");
        return release_after_failure(runtime_map, tree_slot);
    }

    if (novamap)
        return EFI_SUCCESS;
    // More runtime regions than the first map's buffer holds: no partial
    // virtual map, the kernel gets physical calls only.
    if ((uint64_t)runtime_count * desc_size > runtime_map_bytes ||
        EFI_ERROR(system_table->RuntimeServices->SetVirtualAddressMap(
            runtime_count * desc_size, desc_size, desc_ver, runtime_map)))
        clear_runtime_virtual_starts(final_map, map_size, desc_size);
    return EFI_SUCCESS;
}
