// The stub's global variables. They all live in initialised data (none in
// BSS), in the order stub_globals.cpp defines them, and are reached
// pc-relative, so the stub runs wherever the firmware loaded the image.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

// What the "video=efifb:" option asks graphics set-up to do.
enum : uint32_t {
    FB_REQUEST_NONE = 0,
    FB_REQUEST_MODE = 1,
    FB_REQUEST_RESOLUTION = 2,
    FB_REQUEST_AUTO = 3,
    FB_REQUEST_LIST = 4,
};

// format values of a resolution request
enum : int32_t {
    FB_FORMAT_ANY = -1,
    FB_FORMAT_RGB = 0,
    FB_FORMAT_BGR = 1,
};

struct fb_request_record {
    uint32_t kind;
    union {
        uint32_t mode;  // FB_REQUEST_MODE
        uint32_t width; // FB_REQUEST_RESOLUTION
    };
    uint32_t height;
    int32_t format;
    uint8_t depth; // 0: any depth
};

// Processor state handed to the kernel as a configuration table.
struct cpu_state_record {
    uint32_t cpsr_at_entry;
    uint32_t sctlr_at_entry;
    uint32_t cpsr_at_exit;
    uint32_t sctlr_at_exit;
};

extern "C" {
extern uint64_t runtime_virtual_base;
extern EFI_SYSTEM_TABLE *system_table;
extern uint8_t flat_runtime_mapping;
extern fb_request_record fb_request;
extern EFI_GUID CPU_STATE_TABLE_GUID;
extern EFI_GUID DISPLAY_INFO_TABLE_GUID;
extern cpu_state_record *cpu_state;
extern int32_t log_threshold;
extern uint8_t nokaslr;
extern uint8_t spare_option_flag;
extern uint8_t noinitrd;
extern uint8_t nochunk;
extern uint8_t novamap;
extern uint8_t disable_early_pci_dma;
}
