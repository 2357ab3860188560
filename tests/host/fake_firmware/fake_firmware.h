// A fake UEFI firmware for host tests of the EFI stub.
//
// One `fake_firmware` at a time owns a system table whose services record
// every call, can be told to fail, and check how they are used: pool
// memory comes from an allocator that reports leaks, double or unknown
// frees and writes past a block's end; events must be closed once; the
// console keeps everything written to it; keys and time are scripted.
//
// Extending it: add a `fake_service` id, a member doing the work (call
// `enter()` first: it records the call and applies forced statuses) and a
// trampoline in fake_firmware.cpp that installs it in the table. A test
// that needs an odd behaviour once can also overwrite a function pointer
// of `boot_services()` directly.
#pragma once

#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "efi_stub/uefi.h"
#include "fake_memory.h"
#include "fake_pci.h"

enum class fake_service {
    // fake_memory.h
    allocate_pages,
    free_pages,
    get_memory_map,
    exit_boot_services,
    set_virtual_address_map,
    // fake_pci.h
    disconnect_controller,
    pci_read,
    pci_write,
    pci_get_location,
    allocate_pool,
    free_pool,
    create_event,
    set_timer,
    wait_for_event,
    close_event,
    handle_protocol,
    locate_handle,
    locate_protocol,
    install_configuration_table,
    output_string,
    read_key_stroke,
    get_variable,       // fake_variables.h
    locate_device_path, // fake_load_file2.h
    stall,
};

const char *fake_service_name(fake_service service);

struct fake_call {
    fake_service service;
    uint64_t args[4];
};

struct fake_pool_block {
    size_t size;
    EFI_MEMORY_TYPE type;
};

class fake_firmware {
public:
    fake_firmware();
    ~fake_firmware();
    fake_firmware(const fake_firmware &) = delete;
    fake_firmware &operator=(const fake_firmware &) = delete;

    // The instance the services reach; there is one at a time.
    static fake_firmware &current();

    EFI_SYSTEM_TABLE *system_table() { return &system_table_; }
    EFI_BOOT_SERVICES *boot_services() { return &boot_services_; }

    // --- Calls and forced results -------------------------------------
    std::vector<fake_call> calls;
    size_t count(fake_service service) const;
    // The calls of one service, in order.
    std::vector<fake_call> calls_of(fake_service service) const;
    // Let `skip` calls of the service behave normally, then make the next
    // `times` calls return status without doing anything.
    void fail(fake_service service, EFI_STATUS status, unsigned skip = 0, unsigned times = 1);
    void fail_always(fake_service service, EFI_STATUS status) { fail(service, status, 0, ~0u); }
    // Makes the first call for which `matches` answers true return status
    // without doing anything. `matches` sees every call as it is recorded,
    // so it can keep state (for instance to fail a call only after another
    // one has been seen).
    void fail_when(std::function<bool(const fake_call &)> matches, EFI_STATUS status);

    // --- Misuse found so far (leaks excluded) and leak report ---------
    std::vector<std::string> errors;
    // Every problem including leaked pool blocks and open events; empty
    // when the firmware was used cleanly.
    std::vector<std::string> problems() const;
    const std::map<void *, fake_pool_block> &pool_blocks() const { return pool_; }

    // --- Console ------------------------------------------------------
    std::u16string output;              // everything OutputString accepted
    std::vector<std::u16string> writes; // one entry per accepted call
    std::string output_utf8() const;    // output re-encoded as UTF-8
    void clear_output();
    void remove_con_in() { system_table_.ConIn = nullptr; }

    // --- Time, keys and events ----------------------------------------
    uint64_t now = 0; // in 100 ns units
    // A key that becomes available at the given time.
    void press_key(uint16_t scan_code, CHAR16 unicode_char, uint64_t at = 0);
    size_t open_events() const { return events_.size(); }

    // --- Configuration tables and protocols ---------------------------
    void add_configuration_table(const EFI_GUID &guid, void *table);
    void *configuration_table(const EFI_GUID &guid) const;
    EFI_HANDLE new_handle();
    void install_protocol(EFI_HANDLE handle, const EFI_GUID &guid, void *interface);

    // --- Services (reached through the table) --------------------------
    EFI_STATUS allocate_pool(EFI_MEMORY_TYPE type, UINTN size, void **buffer);
    EFI_STATUS free_pool(void *buffer);
    EFI_STATUS create_event(uint32_t type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, void *context,
                            EFI_EVENT *event);
    EFI_STATUS set_timer(EFI_EVENT event, EFI_TIMER_DELAY type, uint64_t time);
    EFI_STATUS wait_for_event(UINTN count, EFI_EVENT *events, UINTN *index);
    EFI_STATUS close_event(EFI_EVENT event);
    EFI_STATUS handle_protocol(EFI_HANDLE handle, const EFI_GUID *guid, void **interface);
    EFI_STATUS locate_handle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *guid, void *key,
                             UINTN *size, EFI_HANDLE *buffer);
    EFI_STATUS locate_protocol(const EFI_GUID *guid, void *registration, void **interface);
    EFI_STATUS install_configuration_table(const EFI_GUID *guid, void *table);
    EFI_STATUS output_string(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, const CHAR16 *text);
    EFI_STATUS read_key_stroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *self, EFI_INPUT_KEY *key);
    // Advances now by the time asked for.
    EFI_STATUS stall(UINTN microseconds);

    // Records the call; returns true with *status set when a forced
    // result applies.
    bool enter(fake_service service, EFI_STATUS *status, uint64_t a = 0, uint64_t b = 0,
               uint64_t c = 0, uint64_t d = 0);

private:
    struct forced_result {
        unsigned skip;
        unsigned times;
        EFI_STATUS status;
    };
    struct event {
        uint32_t type;
        bool armed = false;
        uint64_t due = 0;
    };
    struct key_press {
        EFI_INPUT_KEY key;
        uint64_t at;
    };
    struct protocol_entry {
        EFI_HANDLE handle;
        EFI_GUID guid;
        void *interface;
    };

    void publish_configuration_tables();

    EFI_SYSTEM_TABLE system_table_{};
    EFI_BOOT_SERVICES boot_services_{};
    EFI_RUNTIME_SERVICES runtime_services_{};
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL con_out_{};
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL con_in_{};
    char wait_for_key_event_ = 0; // its address is the key event

    struct conditional_failure {
        std::function<bool(const fake_call &)> matches;
        EFI_STATUS status;
    };

    std::multimap<fake_service, forced_result> forced_;
    std::vector<conditional_failure> conditional_;
    std::map<void *, fake_pool_block> pool_;
    std::set<void *> freed_;
    std::map<void *, std::unique_ptr<event>> events_;
    std::deque<key_press> keys_;
    std::vector<EFI_CONFIGURATION_TABLE> tables_;
    std::vector<protocol_entry> protocols_;
    uintptr_t next_handle_ = 0x1000;

public:
    // Components with services of their own (the constructor installs
    // their trampolines).
    fake_memory memory{*this};
    fake_pci pci{*this};
};

bool operator==(const EFI_GUID &a, const EFI_GUID &b);
