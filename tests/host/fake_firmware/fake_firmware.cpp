/*
 * Plays the part of UEFI firmware in a host process: it fills a system table with entry functions
 * that forward to the one live fake_firmware, and keeps pool blocks, events, keys, protocols and
 * configuration tables in containers. The service methods start with enter(), which logs the call
 * and may answer it with a failure the test ordered, so the real work is done only when it returns
 * false. Time is the counter now, moved only by waits and stalls. Misuse goes into errors, and
 * problems() adds what is still open or damaged at the end of a test.
 */
#include "fake_firmware.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// UEFI services are plain function pointers, and most get no pointer to their owner, so the entry
// functions find the fake through this variable.
fake_firmware *current_instance = nullptr;

// Bytes after each pool block that must stay untouched.
const size_t GUARD_SIZE = 16;
// Not zero, so a string terminator written one byte too far is noticed.
const uint8_t GUARD_BYTE = 0xa5;
// Fresh pool memory is not zero, as on real firmware.
const uint8_t FRESH_BYTE = 0xcd;

// The address given to the caller is the start of the malloc block; the guard lies behind it, at
// start + size.
uint8_t *block_start(void *buffer)
{
    return (uint8_t *)buffer;
}

// The entry functions only supply the EFIAPI calling convention and pass their arguments on;
// checks and logging are left to the methods.
EFI_STATUS EFIAPI allocate_pool_entry(EFI_MEMORY_TYPE type, UINTN size, void **buffer)
{
    return fake_firmware::current().allocate_pool(type, size, buffer);
}
EFI_STATUS EFIAPI free_pool_entry(void *buffer)
{
    return fake_firmware::current().free_pool(buffer);
}
EFI_STATUS EFIAPI create_event_entry(uint32_t type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify,
                                     void *context, EFI_EVENT *event)
{
    return fake_firmware::current().create_event(type, tpl, notify, context, event);
}
EFI_STATUS EFIAPI set_timer_entry(EFI_EVENT event, EFI_TIMER_DELAY type, uint64_t time)
{
    return fake_firmware::current().set_timer(event, type, time);
}
EFI_STATUS EFIAPI wait_for_event_entry(UINTN count, EFI_EVENT *events, UINTN *index)
{
    return fake_firmware::current().wait_for_event(count, events, index);
}
EFI_STATUS EFIAPI close_event_entry(EFI_EVENT event)
{
    return fake_firmware::current().close_event(event);
}
EFI_STATUS EFIAPI handle_protocol_entry(EFI_HANDLE handle, const EFI_GUID *guid, void **interface)
{
    return fake_firmware::current().handle_protocol(handle, guid, interface);
}
EFI_STATUS EFIAPI locate_handle_entry(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *guid, void *key,
                                      UINTN *size, EFI_HANDLE *buffer)
{
    return fake_firmware::current().locate_handle(type, guid, key, size, buffer);
}
EFI_STATUS EFIAPI locate_protocol_entry(const EFI_GUID *guid, void *registration, void **interface)
{
    return fake_firmware::current().locate_protocol(guid, registration, interface);
}
EFI_STATUS EFIAPI install_configuration_table_entry(const EFI_GUID *guid, void *table)
{
    return fake_firmware::current().install_configuration_table(guid, table);
}
EFI_STATUS EFIAPI output_string_entry(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, const CHAR16 *text)
{
    return fake_firmware::current().output_string(self, text);
}
EFI_STATUS EFIAPI read_key_stroke_entry(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *self, EFI_INPUT_KEY *key)
{
    return fake_firmware::current().read_key_stroke(self, key);
}

EFI_STATUS EFIAPI stall_entry(UINTN microseconds)
{
    return fake_firmware::current().stall(microseconds);
}

// Turns a pointer into a number, so that calls of all services fit the same four logged arguments.
uint64_t address_of(const void *p)
{
    return (uint64_t)(uintptr_t)p;
}

} // namespace

bool operator==(const EFI_GUID &a, const EFI_GUID &b)
{
    // A GUID is 16 bytes without padding, so comparing the raw bytes compares the fields.
    return memcmp(&a, &b, sizeof a) == 0;
}

const char *fake_service_name(fake_service service)
{
    // There is no default, so a compiler that checks enum switches can report a service left
    // without a name.
    switch (service) {
    case fake_service::allocate_pages: return "AllocatePages";
    case fake_service::free_pages: return "FreePages";
    case fake_service::get_memory_map: return "GetMemoryMap";
    case fake_service::exit_boot_services: return "ExitBootServices";
    case fake_service::set_virtual_address_map: return "SetVirtualAddressMap";
    case fake_service::disconnect_controller: return "DisconnectController";
    case fake_service::pci_read: return "Pci.Read";
    case fake_service::pci_write: return "Pci.Write";
    case fake_service::pci_get_location: return "GetLocation";
    case fake_service::allocate_pool: return "AllocatePool";
    case fake_service::free_pool: return "FreePool";
    case fake_service::create_event: return "CreateEvent";
    case fake_service::set_timer: return "SetTimer";
    case fake_service::wait_for_event: return "WaitForEvent";
    case fake_service::close_event: return "CloseEvent";
    case fake_service::handle_protocol: return "HandleProtocol";
    case fake_service::locate_handle: return "LocateHandle";
    case fake_service::locate_protocol: return "LocateProtocol";
    case fake_service::install_configuration_table: return "InstallConfigurationTable";
    case fake_service::output_string: return "OutputString";
    case fake_service::read_key_stroke: return "ReadKeyStroke";
    case fake_service::get_variable: return "GetVariable";
    case fake_service::locate_device_path: return "LocateDevicePath";
    case fake_service::stall: return "Stall";
    }
    return "?";
}

fake_firmware::fake_firmware()
{
    // A second instance would take over the calls meant for the first, so the process stops
    // instead.
    if (current_instance) {
        fprintf(stderr, "fake_firmware: only one instance at a time\n");
        abort();
    }
    current_instance = this;

    // The tables are members that point at each other, so the object must not move while the stub
    // holds the system table.
    system_table_.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
    system_table_.Hdr.HeaderSize = sizeof system_table_;
    system_table_.BootServices = &boot_services_;
    system_table_.RuntimeServices = &runtime_services_;
    system_table_.ConOut = &con_out_;
    system_table_.ConIn = &con_in_;
    // Error output shares the console, so its text lands in the same output and passes the self
    // check in output_string().
    system_table_.StdErr = &con_out_;

    boot_services_.AllocatePool = allocate_pool_entry;
    boot_services_.FreePool = free_pool_entry;
    boot_services_.CreateEvent = create_event_entry;
    boot_services_.SetTimer = set_timer_entry;
    boot_services_.WaitForEvent = wait_for_event_entry;
    boot_services_.CloseEvent = close_event_entry;
    boot_services_.HandleProtocol = handle_protocol_entry;
    boot_services_.LocateHandle = locate_handle_entry;
    boot_services_.LocateProtocol = locate_protocol_entry;
    boot_services_.InstallConfigurationTable = install_configuration_table_entry;
    boot_services_.Stall = stall_entry;

    con_out_.OutputString = output_string_entry;
    con_in_.ReadKeyStroke = read_key_stroke_entry;
    // Only the address of this member counts. It is never put in events_; wait_for_event()
    // recognises it by comparison.
    con_in_.WaitForKey = &wait_for_key_event_;
    memory.install();
    pci.install();
}

fake_firmware::~fake_firmware()
{
    // Frees what the stub leaked, so problems() has to be asked before this point.
    for (auto &block : pool_)
        free(block_start(block.first));
    // Lets the next test construct its own firmware.
    current_instance = nullptr;
}

fake_firmware &fake_firmware::current()
{
    if (!current_instance) {
        fprintf(stderr, "fake_firmware: a service was called with no firmware\n");
        abort();
    }
    return *current_instance;
}

// The gate in front of every service method here. True means that the call is already answered and
// the method must return *status without doing anything; false leaves *status unset and the method
// goes on. a to d are only logged, and can be inspected by conditions.
bool fake_firmware::enter(fake_service service, EFI_STATUS *status, uint64_t a, uint64_t b,
                          uint64_t c, uint64_t d)
{
    memory.check_call(service);
    // Logged before any failure is chosen, so count() includes calls that were made to fail.
    calls.push_back({service, {a, b, c, d}});
    // Every condition sees the call, even when an earlier one takes it.
    size_t taken = conditional_.size();
    // taken starts as the size, meaning none, and keeps the first match. The loop runs on, so a
    // condition that counts calls in its own state misses none.
    for (size_t i = 0; i < conditional_.size(); i++)
        if (conditional_[i].matches(calls.back()) && taken == conditional_.size())
            taken = i;
    if (taken < conditional_.size()) {
        *status = conditional_[taken].status;
        // A condition fires once and is then gone. One that matched but lost to an earlier one
        // stays for a later call.
        conditional_.erase(conditional_.begin() + (ptrdiff_t)taken);
        return true;
    }
    auto range = forced_.equal_range(service);
    for (auto it = range.first; it != range.second; ++it) {
        forced_result &f = it->second;
        // A spent entry stays in the container and is passed over, so that another one for the
        // same service can act.
        if (f.times == 0)
            continue;
        // With skip 2 and times 1, the first two calls go through, the third fails and the fourth
        // goes through again. A skipped call returns at once, so entries further on do not count
        // it.
        if (f.skip > 0) {
            f.skip--;
            return false;
        }
        // ~0u stands for every call from now on and is never counted down.
        if (f.times != ~0u)
            f.times--;
        *status = f.status;
        return true;
    }
    return false;
}

size_t fake_firmware::count(fake_service service) const
{
    size_t n = 0;
    for (const fake_call &call : calls)
        n += call.service == service;
    return n;
}

std::vector<fake_call> fake_firmware::calls_of(fake_service service) const
{
    // Copies in call order, so the result stays unchanged while more calls are logged.
    std::vector<fake_call> result;
    for (const fake_call &call : calls)
        if (call.service == service)
            result.push_back(call);
    return result;
}

// Lets skip calls of the service through and makes the next times calls return status. Nothing
// happens until the service is called.
void fake_firmware::fail(fake_service service, EFI_STATUS status, unsigned skip, unsigned times)
{
    forced_.insert({service, {skip, times, status}});
}

// matches is run on calls of every service, so it has to test call.service itself if it means just
// one.
void fake_firmware::fail_when(std::function<bool(const fake_call &)> matches, EFI_STATUS status)
{
    conditional_.push_back({std::move(matches), status});
}

std::vector<std::string> fake_firmware::problems() const
{
    // Starts from a copy of the errors noted during the calls and changes nothing, so it may be
    // asked more than once.
    std::vector<std::string> result = errors;
    for (const auto &block : pool_) {
        char text[96];
        snprintf(text, sizeof text, "pool block of %zu bytes (type %u) never freed",
                 block.second.size, block.second.type);
        if (!memory.exited()) // after the exit the kernel owns memory
            result.push_back(text);
        // The guard is looked at even after the exit from boot services, when the leak report is
        // left out. Freed blocks were checked in free_pool().
        const uint8_t *guard = block_start(block.first) + block.second.size;
        for (size_t i = 0; i < GUARD_SIZE; i++)
            if (guard[i] != GUARD_BYTE) {
                result.push_back("write past the end of a live pool block");
                break;
            }
    }
    // Closing an event erases it, so whatever is left in events_ was never closed.
    if (!events_.empty())
        result.push_back(std::to_string(events_.size()) + " event(s) never closed");
    memory.add_problems(result);
    return result;
}

// --- Pool memory -------------------------------------------------------

EFI_STATUS fake_firmware::allocate_pool(EFI_MEMORY_TYPE type, UINTN size, void **buffer)
{
    EFI_STATUS status;
    if (enter(fake_service::allocate_pool, &status, type, size))
        return status;
    // The error list is written besides the status, so a stub that ignores the status still fails
    // its test.
    if (!buffer || type >= EfiMaxMemoryType) {
        errors.push_back("AllocatePool with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    // A size of 0 still gets a block of its own, made up of the guard alone.
    uint8_t *block = (uint8_t *)malloc(size + GUARD_SIZE);
    memset(block, FRESH_BYTE, size);
    memset(block + size, GUARD_BYTE, GUARD_SIZE);
    pool_[block] = {size, type};
    // Pool calls can change the UEFI memory map, which makes a map key obtained earlier stale, so
    // memory is told here and in free_pool().
    memory.map_changed();
    // malloc may hand out an address that was freed before; freed_ must hold only addresses that
    // are not live.
    freed_.erase(block);
    *buffer = block;
    return EFI_SUCCESS;
}

EFI_STATUS fake_firmware::free_pool(void *buffer)
{
    EFI_STATUS status;
    // A forced failure leaves the block in pool_, so it is still reported as never freed.
    if (enter(fake_service::free_pool, &status, address_of(buffer)))
        return status;
    auto it = pool_.find(buffer);
    if (it == pool_.end()) {
        // Both cases are rejected without touching the memory; freed_ serves only to tell them
        // apart in the message.
        errors.push_back(freed_.count(buffer) ? "FreePool of a block already freed"
                                              : "FreePool of memory that is no pool block");
        return EFI_INVALID_PARAMETER;
    }
    // Must come before free(), while the guard bytes can still be read.
    const uint8_t *guard = block_start(buffer) + it->second.size;
    for (size_t i = 0; i < GUARD_SIZE; i++)
        if (guard[i] != GUARD_BYTE) {
            errors.push_back("write past the end of a pool block");
            break;
        }
    free(buffer);
    pool_.erase(it);
    memory.map_changed();
    // Stores the address for comparison only; it is never followed again.
    freed_.insert(buffer);
    return EFI_SUCCESS;
}

// --- Events, timers and keys ---------------------------------------------

EFI_STATUS fake_firmware::create_event(uint32_t type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify,
                                       void *context, EFI_EVENT *out)
{
    EFI_STATUS status;
    // notify and context appear in the log but are not kept in the event, so a test reads them
    // from calls.
    if (enter(fake_service::create_event, &status, type, tpl, address_of((void *)notify),
              address_of(context)))
        return status;
    if (!out) {
        errors.push_back("CreateEvent without an event slot");
        return EFI_INVALID_PARAMETER;
    }
    auto e = std::make_unique<event>();
    e->type = type;
    // The address of the heap object is the handle, fetched before the move empties e. The object
    // itself stays put while events_ changes.
    void *handle = e.get();
    events_[handle] = std::move(e);
    *out = handle;
    return EFI_SUCCESS;
}

EFI_STATUS fake_firmware::set_timer(EFI_EVENT handle, EFI_TIMER_DELAY type, uint64_t time)
{
    EFI_STATUS status;
    if (enter(fake_service::set_timer, &status, address_of(handle), type, time))
        return status;
    auto it = events_.find(handle);
    // An event created without EVT_TIMER can never be armed, so setting a timer on it is misuse.
    if (it == events_.end() || !(it->second->type & EVT_TIMER)) {
        errors.push_back("SetTimer on something that is no open timer event");
        return EFI_INVALID_PARAMETER;
    }
    event &e = *it->second;
    // TimerCancel only disarms; the event stays open and still has to be closed.
    e.armed = type != TimerCancel;
    // due is a point on the fake clock: at now 500, a time of 1000 gives 1500.
    e.due = now + time;
    return EFI_SUCCESS;
}

// Never blocks: it works out which event would be signalled first, moves now to that time and
// returns its index. At now 100, with a timer due at 600 and a key at 300, it returns the key and
// sets now to 300, and the timer stays armed.
EFI_STATUS fake_firmware::wait_for_event(UINTN count, EFI_EVENT *handles, UINTN *index)
{
    EFI_STATUS status;
    if (enter(fake_service::wait_for_event, &status, count, address_of(handles)))
        return status;
    if (count == 0 || !handles || !index) {
        errors.push_back("WaitForEvent with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    // The event that is signalled first wins; on a tie the lower index.
    bool found = false;
    uint64_t first_time = 0;
    UINTN first_index = 0;
    for (UINTN i = 0; i < count; i++) {
        uint64_t when;
        // Checked ahead of the map, since the key event is not in events_ and would be taken for
        // one that is not open.
        if (handles[i] == &wait_for_key_event_) {
            if (keys_.empty())
                continue;
            // Looks at the front of the queue only, so tests queue their keys in order of time.
            when = keys_.front().at;
        } else {
            auto it = events_.find(handles[i]);
            if (it == events_.end()) {
                errors.push_back("WaitForEvent on an event that is not open");
                return EFI_INVALID_PARAMETER;
            }
            // Without an armed timer nothing will signal this event, so it cannot win.
            if (!it->second->armed)
                continue;
            when = it->second->due;
        }
        // The strict comparison keeps the earlier index when two times are equal.
        if (!found || when < first_time) {
            found = true;
            first_time = when;
            first_index = i;
        }
    }
    // On real firmware this call would hang; here the test gets a recorded problem and a status.
    if (!found) {
        errors.push_back("WaitForEvent would wait forever");
        return EFI_DEVICE_ERROR;
    }
    // The clock never runs backwards: a key that came before now is returned at once and leaves
    // now alone.
    if (first_time > now)
        now = first_time;
    // The key event is not found here, so its key stays queued until read_key_stroke() takes it,
    // and another wait would return it again.
    auto it = events_.find(handles[first_index]);
    if (it != events_.end())
        it->second->armed = false; // relative timers fire once
    *index = first_index;
    return EFI_SUCCESS;
}

EFI_STATUS fake_firmware::close_event(EFI_EVENT handle)
{
    EFI_STATUS status;
    if (enter(fake_service::close_event, &status, address_of(handle)))
        return status;
    // erase() returns the number removed, so 0 means an unknown handle or one closed before.
    if (!events_.erase(handle)) {
        errors.push_back("CloseEvent of an event that is not open");
        return EFI_INVALID_PARAMETER;
    }
    return EFI_SUCCESS;
}

EFI_STATUS fake_firmware::stall(UINTN microseconds)
{
    EFI_STATUS status;
    if (enter(fake_service::stall, &status, microseconds))
        return status;
    // now counts units of 100 ns, as SetTimer does, so a stall of 1000 microseconds adds 10000.
    now += (uint64_t)microseconds * 10;
    return EFI_SUCCESS;
}

// at is an absolute time on the same clock as now, not a delay from this call.
void fake_firmware::press_key(uint16_t scan_code, CHAR16 unicode_char, uint64_t at)
{
    keys_.push_back({{scan_code, unicode_char}, at});
}

EFI_STATUS fake_firmware::read_key_stroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *self, EFI_INPUT_KEY *key)
{
    EFI_STATUS status;
    if (enter(fake_service::read_key_stroke, &status, address_of(self), address_of(key)))
        return status;
    if (self != &con_in_ || !key) {
        errors.push_back("ReadKeyStroke with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    // A key queued for later is not visible yet. With an empty or future queue *key is left
    // unwritten.
    if (keys_.empty() || keys_.front().at > now)
        return EFI_NOT_READY;
    *key = keys_.front().key;
    keys_.pop_front();
    return EFI_SUCCESS;
}

// --- Console -------------------------------------------------------------

EFI_STATUS fake_firmware::output_string(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, const CHAR16 *text)
{
    // A null text becomes an empty string, so the length can be logged before the arguments are
    // checked.
    std::u16string units(text ? text : u"");
    EFI_STATUS status;
    if (enter(fake_service::output_string, &status, address_of(self), units.size()))
        return status;
    if (self != &con_out_ || !text) {
        errors.push_back("OutputString with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    output += units;
    // output joins the whole text, while writes keeps one entry per call, for tests that care how
    // the text was split.
    writes.push_back(units);
    return EFI_SUCCESS;
}

// Converts the collected UTF-16 to UTF-8, so tests can compare it with ordinary string literals.
std::string fake_firmware::output_utf8() const
{
    std::string result;
    for (size_t i = 0; i < output.size(); i++) {
        uint32_t c = output[i];
        // Joins a surrogate pair: 0xd83d 0xde00 becomes 0x1f600 and comes out as f0 9f 98 80. The
        // length test comes first, so a high half at the very end is not read past; a lone half
        // falls through to the three-byte form.
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < output.size() && output[i + 1] >= 0xdc00 &&
            output[i + 1] <= 0xdfff) {
            c = 0x10000 + ((c - 0xd800) << 10) + (output[++i] - 0xdc00);
        }
        if (c < 0x80) {
            result += (char)c;
        } else if (c < 0x800) {
            // Two bytes: 0xe9 gives c3 a9.
            result += (char)(0xc0 | c >> 6);
            result += (char)(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            // Three bytes: 0x20ac gives e2 82 ac.
            result += (char)(0xe0 | c >> 12);
            result += (char)(0x80 | ((c >> 6) & 0x3f));
            result += (char)(0x80 | (c & 0x3f));
        } else {
            result += (char)(0xf0 | c >> 18);
            result += (char)(0x80 | ((c >> 12) & 0x3f));
            result += (char)(0x80 | ((c >> 6) & 0x3f));
            result += (char)(0x80 | (c & 0x3f));
        }
    }
    return result;
}

void fake_firmware::clear_output()
{
    // Clears the text only; calls and count() keep the earlier OutputString calls.
    output.clear();
    writes.clear();
}

// --- Configuration tables and protocols --------------------------------

void fake_firmware::publish_configuration_tables()
{
    // The stub sees the vector's own storage, which moves when the vector grows, so this must run
    // after every change to tables_.
    system_table_.NumberOfTableEntries = tables_.size();
    system_table_.ConfigurationTable = tables_.empty() ? nullptr : tables_.data();
}

// Sets up a table for a test without going through enter(), so it is not logged and cannot be made
// to fail. It does not look for an existing entry with the same GUID.
void fake_firmware::add_configuration_table(const EFI_GUID &guid, void *table)
{
    tables_.push_back({guid, table});
    publish_configuration_tables();
}

void *fake_firmware::configuration_table(const EFI_GUID &guid) const
{
    // The first match wins if a GUID was added twice.
    for (const EFI_CONFIGURATION_TABLE &entry : tables_)
        if (entry.VendorGuid == guid)
            return entry.VendorTable;
    return nullptr;
}

EFI_STATUS fake_firmware::install_configuration_table(const EFI_GUID *guid, void *table)
{
    EFI_STATUS status;
    if (enter(fake_service::install_configuration_table, &status, address_of(guid),
              address_of(table)))
        return status;
    if (!guid) {
        errors.push_back("InstallConfigurationTable without a GUID");
        return EFI_INVALID_PARAMETER;
    }
    // For a GUID already listed, a new table replaces the pointer in place and a null one removes
    // the entry. The return follows at once, so the erase cannot upset the loop.
    for (size_t i = 0; i < tables_.size(); i++) {
        if (tables_[i].VendorGuid == *guid) {
            if (table)
                tables_[i].VendorTable = table;
            else
                tables_.erase(tables_.begin() + (ptrdiff_t)i);
            publish_configuration_tables();
            return EFI_SUCCESS;
        }
    }
    // Removing an entry that does not exist is an ordinary status here, not a recorded problem.
    if (!table)
        return EFI_NOT_FOUND;
    add_configuration_table(*guid, table);
    return EFI_SUCCESS;
}

EFI_HANDLE fake_firmware::new_handle()
{
    // Handles are mere numbers for comparison and point at nothing.
    next_handle_ += 0x10;
    return (EFI_HANDLE)next_handle_;
}

void fake_firmware::install_protocol(EFI_HANDLE handle, const EFI_GUID &guid, void *interface)
{
    // Keeps the order of installation, which decides what locate_protocol() finds and how
    // locate_handle() sorts its result.
    protocols_.push_back({handle, guid, interface});
}

EFI_STATUS fake_firmware::handle_protocol(EFI_HANDLE handle, const EFI_GUID *guid, void **interface)
{
    EFI_STATUS status;
    if (enter(fake_service::handle_protocol, &status, address_of(handle), address_of(guid)))
        return status;
    if (!guid || !interface)
        return EFI_INVALID_PARAMETER;
    for (const protocol_entry &entry : protocols_)
        if (entry.handle == handle && entry.guid == *guid) {
            *interface = entry.interface;
            return EFI_SUCCESS;
        }
    // Leaves *interface as the caller had it, whereas locate_protocol() sets it to null when it
    // finds nothing.
    return EFI_UNSUPPORTED;
}

EFI_STATUS fake_firmware::locate_handle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *guid,
                                        void *key, UINTN *size, EFI_HANDLE *buffer)
{
    EFI_STATUS status;
    // Logs the size as the caller passed it, before it is overwritten with the needed one.
    if (enter(fake_service::locate_handle, &status, type, address_of(guid), address_of(key),
              size ? *size : 0))
        return status;
    if (!size || (type == ByProtocol && !guid)) {
        errors.push_back("LocateHandle with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    std::vector<EFI_HANDLE> found;
    for (const protocol_entry &entry : protocols_)
        if (type == AllHandles || (type == ByProtocol && entry.guid == *guid))
            found.push_back(entry.handle);
    if (found.empty())
        return EFI_NOT_FOUND;
    UINTN needed = found.size() * sizeof(EFI_HANDLE);
    // The first of the usual two calls ends here: with size 0 and two handles of 8 bytes, *size
    // becomes 16 and buffer is not touched, so it may be null.
    if (*size < needed) {
        *size = needed;
        return EFI_BUFFER_TOO_SMALL;
    }
    *size = needed;
    memcpy(buffer, found.data(), needed);
    return EFI_SUCCESS;
}

EFI_STATUS fake_firmware::locate_protocol(const EFI_GUID *guid, void *registration,
                                          void **interface)
{
    EFI_STATUS status;
    if (enter(fake_service::locate_protocol, &status, address_of(guid), address_of(registration)))
        return status;
    if (!guid || !interface)
        return EFI_INVALID_PARAMETER;
    // The handle plays no part: the earliest installed interface with this GUID is returned.
    for (const protocol_entry &entry : protocols_)
        if (entry.guid == *guid) {
            *interface = entry.interface;
            return EFI_SUCCESS;
        }
    *interface = nullptr;
    return EFI_NOT_FOUND;
}
