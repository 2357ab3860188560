// The PE entry point that UEFI firmware calls, and the boot sequence it
// runs as a firmware application before handing over to the decompressor.
#include "efi_stub/stub_entry.h"

#include "common/byte_order.h"
#include "common/string.h"
#include "decompressor/library_got.h"
#include "efi_stub/cmdline.h"
#include "efi_stub/config_table.h"
#include "efi_stub/console.h"
#include "efi_stub/cpu_state.h"
#include "efi_stub/dtb_files.h"
#include "efi_stub/fdt_build.h"
#include "efi_stub/fdt_exit.h"
#include "efi_stub/graphics.h"
#include "efi_stub/image_check.h"
#include "efi_stub/initrd.h"
#include "efi_stub/options.h"
#include "efi_stub/placement.h"
#include "efi_stub/rng_seed.h"
#include "efi_stub/secure_boot.h"
#include "efi_stub/stub_globals.h"
#include "efi_stub/tpm_log.h"

namespace {

constexpr EFI_GUID MEMRESERVE_TABLE_GUID = {
    0x888eb0c6, 0x8ede, 0x4ff5, {0xa8, 0xf0, 0x9a, 0xee, 0x5c, 0xb9, 0x77, 0xc2}};
constexpr EFI_GUID EFI_PROPERTIES_TABLE_GUID = {
    0x880aaca3, 0x4adc, 0x4a04, {0x90, 0x79, 0xb7, 0x47, 0x34, 0x08, 0x25, 0xe5}};
constexpr EFI_GUID EFI_RT_PROPERTIES_TABLE_GUID = {
    0xeb66918a, 0x7eef, 0x402a, {0x84, 0x2e, 0x93, 0x1d, 0x21, 0xc3, 0x8a, 0xe9}};

constexpr uint32_t RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP = 0x80;
constexpr uint32_t RT_SUPPORTED_ALL = 0x3fff;

// Memory the stub holds between its steps; released latest first when a
// step fails.
struct boot_state {
    EFI_LOADED_IMAGE_PROTOCOL *loaded_image;
    char *cmdline;
    display_info *display_record;
    uint32_t kernel_dest, reserve_addr, reserve_size;
    void *tree_addr;
    uint32_t tree_size;
    bool tree_owned;
    uint32_t initrd_addr, initrd_size;
    uint32_t new_tree;
};

EFI_BOOT_SERVICES *boot_services()
{
    return system_table->BootServices;
}

// Graphics never stops the boot: without a usable output the display
// record is withdrawn again.
display_info *set_up_graphics()
{
    EFI_GUID gop = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
    UINTN size = 0;
    if (boot_services()->LocateHandle(ByProtocol, &gop, nullptr, &size, nullptr) !=
        EFI_BUFFER_TOO_SMALL)
        return nullptr;
    display_info *record = install_display_info_table();
    // Exact: a warning withdraws the record too.
    if (record && setup_framebuffer(record, &gop, uint32_t(size)) != EFI_SUCCESS) {
        remove_display_info_table(record);
        record = nullptr;
    }
    return record;
}

// The device tree the kernel's tree is built from: "dtb=" files only while
// Secure Boot is disabled, else the firmware's, else none (an empty tree).
EFI_STATUS choose_source_tree(boot_state &s)
{
    if (query_secure_boot_state() == SECURE_BOOT_DISABLED) {
        static const CHAR16 prefix[] = u"dtb=";
        uint32_t addr = 0, size = 0;
        const EFI_STATUS status = load_option_files(s.loaded_image, prefix, 8, 0xffffffffu,
                                                    0xffffffffu, &addr, &size);
        if (EFI_ERROR(status)) {
            log_message(LOG_ERROR "ERROR: Failed to load device tree!\n");
            return status;
        }
        s.tree_addr = reinterpret_cast<void *>(uintptr_t(addr));
        s.tree_size = size;
        s.tree_owned = s.tree_addr != nullptr;
    } else if (strstr(s.cmdline, "dtb=")) {
        log_message(LOG_ERROR "ERROR: Ignoring DTB from command line.\n");
    }

    if (s.tree_addr) {
        log_message(LOG_INFO "Using DTB from command line\n");
        return EFI_SUCCESS;
    }
    s.tree_addr = tree_from_config_table(&s.tree_size);
    if (s.tree_addr)
        log_message(LOG_INFO "Using DTB from configuration table\n");
    else
        log_message(LOG_INFO "Generating empty DTB\n");
    return EFI_SUCCESS;
}

// The firmware's properties tables decide how the runtime services are
// mapped: a table can force novamap but never clear it.
void read_runtime_properties()
{
    const uint8_t *properties = static_cast<const uint8_t *>(
        find_configuration_table(EFI_PROPERTIES_TABLE_GUID));
    flat_runtime_mapping = properties ? properties[8] & 1 : 0;

    const uint8_t *rt_properties = static_cast<const uint8_t *>(
        find_configuration_table(EFI_RT_PROPERTIES_TABLE_GUID));
    uint32_t supported = RT_SUPPORTED_ALL;
    if (rt_properties)
        memcpy(&supported, rt_properties + 4, sizeof supported);
    if (!(supported & RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP))
        novamap = 1;
}

// An empty memory-reservation record for the kernel; never fatal.
void install_memreserve_table()
{
    void *record = nullptr;
    if (EFI_ERROR(boot_services()->AllocatePool(EfiLoaderData, 16, &record))) {
        log_message(LOG_ERROR "ERROR: Failed to allocate memreserve entry!\n");
        return;
    }
    memset(record, 0, 16);
    EFI_GUID guid = MEMRESERVE_TABLE_GUID;
    if (EFI_ERROR(boot_services()->InstallConfigurationTable(&guid, record)))
        log_message(LOG_ERROR "ERROR: Failed to install memreserve config table!\n");
}

// The header's totalsize word, in the processor's byte order.
uint32_t tree_total_size(const void *tree)
{
    return load_be32(static_cast<const uint8_t *>(tree) + 4);
}

EFI_STATUS release_after_failure(boot_state &s, EFI_STATUS status, int acquired)
{
    // acquired counts the stages that hold memory: 3 initrd and tree, 2 the
    // kernel region, 1 the command line and the display record, if any.
    if (acquired >= 3) {
        free_page_span(s.initrd_size, s.initrd_addr);
        if (s.tree_owned)
            free_page_span(s.tree_size, uint32_t(uintptr_t(s.tree_addr)));
    }
    if (acquired >= 2)
        free_page_span(s.reserve_size, s.reserve_addr);
    remove_display_info_table(s.display_record);
    boot_services()->FreePool(s.cmdline);
    return status;
}

} // namespace

extern "C" EFI_STATUS stub_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE *table)
{
    // The firmware applies no relocation: the device-tree library's slots
    // are made to point into the image before anything can call it.
    rebase_library_got();

    system_table = table;
    if (table->Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE)
        return EFI_INVALID_PARAMETER;

    // Exact: any status but success, a warning too, is returned unchanged.
    EFI_STATUS status = check_cpu_and_record_state();
    if (status != EFI_SUCCESS)
        return status;

    boot_state s = {};
    EFI_GUID loaded_image_guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
    status = boot_services()->HandleProtocol(image_handle, &loaded_image_guid,
                                             reinterpret_cast<void **>(&s.loaded_image));
    if (EFI_ERROR(status)) {
        log_message(LOG_ERROR "ERROR: Failed to get loaded image protocol\n");
        return status;
    }
    // A cut file would run on without its payload or its data.
    if (!image_is_complete(s.loaded_image)) {
        log_message(LOG_ERROR "ERROR: Image file is incomplete\n");
        return EFI_LOAD_ERROR;
    }

    uint32_t cmdline_size = 0;
    s.cmdline = load_options_to_command_line(s.loaded_image, &cmdline_size);
    if (!s.cmdline) {
        log_message(LOG_ERROR "ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n");
        return EFI_OUT_OF_RESOURCES;
    }

    status = apply_command_line_options(s.cmdline);
    if (EFI_ERROR(status)) {
        log_message(LOG_ERROR "ERROR: Failed to parse options\n");
        return release_after_failure(s, status, 1);
    }

    log_message(LOG_INFO "Booting Dravo Kernel...\n");
    s.display_record = set_up_graphics();

    status = place_kernel_image(&s.kernel_dest, &s.reserve_addr, &s.reserve_size);
    if (EFI_ERROR(status)) {
        log_message(LOG_ERROR "ERROR: Failed to relocate kernel\n");
        return release_after_failure(s, status, 1);
    }

    install_tpm_event_log();
    status = choose_source_tree(s);
    if (EFI_ERROR(status))
        return release_after_failure(s, status, 2);

    if (!noinitrd) {
        uint32_t addr = 0, size = 0;
        const uint32_t hard_limit = (s.kernel_dest & ~0x3fffffu) + 0x20000000u;
        if (EFI_ERROR(load_initrd_from_media_path(s.loaded_image, &addr, &size, 0xffffffffu,
                                                  hard_limit))) {
            log_message(LOG_ERROR "ERROR: Failed to load initrd!\n");
        } else {
            s.initrd_addr = addr;
            s.initrd_size = size;
        }
    }

    install_rng_seed();
    read_runtime_properties();
    install_memreserve_table();

    status = install_tree_and_exit(image_handle, &s.new_tree, s.initrd_addr, s.initrd_size,
                                   s.cmdline, s.tree_addr, s.tree_size);
    if (EFI_ERROR(status)) {
        log_message(LOG_ERROR "ERROR: Failed to update FDT and exit boot services\n");
        return release_after_failure(s, status, 3);
    }

    // Boot services are gone: nothing is printed or allocated from here on.
    record_cpu_state_at_exit();
    const void *tree = reinterpret_cast<const void *>(uintptr_t(s.new_tree));
    uefi_reentry(s.kernel_dest, tree, tree_total_size(tree));
}
