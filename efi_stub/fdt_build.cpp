#include "efi_stub/fdt_build.h"

#include <libfdt.h>

#include "common/byte_order.h"
#include "common/device_tree_check.h"
#include "common/string.h"
#include "efi_stub/config_table.h"
#include "efi_stub/console.h"
#include "efi_stub/stub_globals.h"

namespace {

bool set_be32(void *tree, int node, const char *name, uint32_t value)
{
    uint8_t bytes[4];
    store_be32(bytes, value);
    return fdt_setprop(tree, node, name, bytes, sizeof bytes) == 0;
}

bool set_be64(void *tree, int node, const char *name, uint64_t value)
{
    uint8_t bytes[8];
    store_be64(bytes, value);
    return fdt_setprop(tree, node, name, bytes, sizeof bytes) == 0;
}

bool refuse_header()
{
    log_message(LOG_ERROR "ERROR: Device Tree header not valid!\n");
    return false;
}

bool start_tree(void *tree, uint32_t tree_size, const void *source_tree, uint32_t source_size)
{
    if (!source_tree) {
        if (fdt_create_empty_tree(tree, (int)tree_size) != 0)
            return false;
        int root = fdt_path_offset(tree, "/");
        set_be32(tree, root, "#address-cells", 2);
        set_be32(tree, root, "#size-cells", 2);
        return true;
    }
    if (fdt_check_header(source_tree) != 0)
        return refuse_header();
    if (source_size != 0 && source_size < fdt_totalsize(source_tree)) {
        log_message(LOG_ERROR "ERROR: Truncated device tree! foo!\n");
        return false;
    }
    // Only now is the whole tree known to be there to walk.
    if (check_device_tree(source_tree) != tree_fault::none)
        return refuse_header();
    return fdt_open_into(source_tree, tree, (int)tree_size) == 0;
}

} // namespace

void *tree_from_config_table(uint32_t *size)
{
    void *tree = find_configuration_table(EFI_DTB_TABLE_GUID);
    if (!tree)
        return nullptr;
    // A damaged structure is refused like a damaged header: libfdt's walks
    // rely on it.
    if (fdt_check_header(tree) != 0 || check_device_tree(tree) != tree_fault::none) {
        log_message(LOG_ERROR
                    "ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n");
        return nullptr;
    }
    *size = fdt_totalsize(tree);
    return tree;
}

bool build_kernel_tree(void *tree, uint32_t tree_size, const void *source_tree,
                       uint32_t source_size, const char *cmdline, uint64_t initrd_addr,
                       uint64_t initrd_size)
{
    if (!start_tree(tree, tree_size, source_tree, source_size))
        return false;

    // Highest index first, so the remaining indexes stay valid.
    for (int i = fdt_num_mem_rsv(tree) - 1; i >= 0; i--)
        fdt_del_mem_rsv(tree, i);

    int chosen = fdt_subnode_offset(tree, 0, "chosen");
    if (chosen < 0)
        chosen = fdt_add_subnode(tree, 0, "chosen");
    if (chosen < 0)
        return false;

    if (cmdline && cmdline[0] != '\0' &&
        fdt_setprop(tree, chosen, "bootargs", cmdline, (int)strlen(cmdline) + 1) != 0)
        return false;
    if (initrd_size != 0 &&
        (!set_be64(tree, chosen, "dravo,initrd-start", initrd_addr) ||
         !set_be64(tree, chosen, "dravo,initrd-end", initrd_addr + initrd_size)))
        return false;

    // Adding properties may have moved the node's offset.
    chosen = fdt_subnode_offset(tree, 0, "chosen");
    if (!set_be64(tree, chosen, "dravo,uefi-system-table", (uintptr_t)system_table) ||
        !set_be64(tree, chosen, CHOSEN_MMAP_START, ~0ull) ||
        !set_be32(tree, chosen, CHOSEN_MMAP_SIZE, ~0u) ||
        !set_be32(tree, chosen, CHOSEN_MMAP_DESC_SIZE, ~0u) ||
        !set_be32(tree, chosen, CHOSEN_MMAP_DESC_VER, ~0u))
        return false;

    fdt_pack(tree);
    return true;
}
