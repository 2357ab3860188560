/*
 * Walks a flattened device tree once, printing the properties of "/chosen" as it meets them and
 * remembering the few that describe the initial RAM disk and the firmware tables. Only after the
 * walk does it follow those addresses, because the properties may come in any order and the
 * firmware's pointers need the complete memory map to be translated. Addresses are dereferenced as
 * they stand, so the code relies on running with memory mapped one to one or the MMU off. All
 * output goes through the caller's Console, one line per fact.
 */
#include "tests/kernel/chosen.h"

namespace {

constexpr uint32_t kBeginNode = 1, kEndNode = 2, kProp = 3, kNop = 4;

uint32_t be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Any length other than 8 is read as a single 4-byte cell, so callers pass 4 or 8 only.
uint64_t be_number(const uint8_t *p, uint32_t len)
{
    return len == 8 ? uint64_t(be32(p)) << 32 | be32(p + 4) : be32(p);
}

bool equal(const char *a, const char *b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

// Bitwise CRC-32 that needs no table set up first. For n = 0 the initial value is inverted
// straight back, giving 0.
uint32_t crc32(const uint8_t *p, uint32_t n)
{
    uint32_t crc = 0xffffffff;
    while (n--) {
        crc ^= *p++;
        for (int i = 0; i < 8; i++)
            crc = (crc >> 1) ^ (0xedb88320 & -(crc & 1));
    }
    return ~crc;
}

void put_hex64(Console &out, uint64_t v)
{
    // Two characters of prefix, 16 digits and the terminator.
    char text[19];
    text[0] = '0';
    text[1] = 'x';
    for (int i = 0; i < 16; i++) {
        const uint32_t digit = uint32_t(v >> (60 - 4 * i)) & 0xf;
        text[2 + i] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
    }
    text[18] = 0;
    out.put(text);
}

// Stops at the first NUL, so the terminator is not printed and a list of strings shows just its
// first entry.
void put_text(Console &out, const uint8_t *p, uint32_t len)
{
    for (uint32_t i = 0; i < len && p[i]; i++) {
        const char c = char(p[i]);
        // Keeps a value free of blanks and control characters, so a line still splits at spaces;
        // '%' becomes %25 to keep the escapes unambiguous. Bytes from 0x80 up are escaped whether
        // char is signed (below ' ') or unsigned (above '~').
        if (c <= ' ' || c == '%' || c > '~') {
            const char *digits = "0123456789abcdef";
            char escaped[4];
            escaped[0] = '%';
            escaped[1] = digits[p[i] >> 4];
            escaped[2] = digits[p[i] & 15];
            escaped[3] = 0;
            out.put(escaped);
        } else {
            char one[2];
            one[0] = c;
            one[1] = 0;
            out.put(one);
        }
    }
}

void put_guid(Console &out, const uint8_t *g)
{
    // Standard text form: the first three fields little-endian.
    const int order[16] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11};
    const char *digits = "0123456789abcdef";
    char text[37];
    // Each -1 in order stands for a dash. This loop writes bytes 0 to 11 with the four dashes, and
    // the next one adds bytes 12 to 15: 36 characters and the terminator.
    int at = 0;
    for (int i = 0; i < 16; i++) {
        if (order[i] < 0) {
            text[at++] = '-';
            continue;
        }
        text[at++] = digits[g[order[i]] >> 4];
        text[at++] = digits[g[order[i]] & 15];
    }
    for (int i = 12; i < 16; i++) {
        text[at++] = digits[g[i] >> 4];
        text[at++] = digits[g[i] & 15];
    }
    text[at] = 0;
    out.put(text);
}

uint32_t le32(const uint8_t *p)
{
    return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The three values come from separate properties. While desc_size is 0, to_physical returns
// addresses unchanged.
struct MemoryMap {
    const uint8_t *start;
    uint32_t size, desc_size;
};

// After SetVirtualAddressMap the firmware's own pointers are virtual: the
// memory map the stub handed over says where they lie physically.
uint32_t to_physical(const MemoryMap &map, uint32_t address)
{
    // The step is the desc_size handed over and not the 40 bytes read here, because firmware may
    // use longer descriptors.
    for (uint32_t at = 0; map.desc_size >= 40 && at + map.desc_size <= map.size;
         at += map.desc_size) {
        const uint8_t *d = map.start + at;
        const uint32_t physical = le32(d + 8), virt = le32(d + 16), pages = le32(d + 24);
        // Regions without a virtual address, or with an address or page count beyond 32 bits,
        // cannot hold a pointer of this layout.
        if ((le32(d + 20) | le32(d + 28)) != 0 || virt == 0)
            continue;
        // With virt 0x40000000, physical 0x80000000 and 2 pages, address 0x40001234 becomes
        // 0x80001234, while 0x40002000 is already outside.
        if (address >= virt && address - virt < pages * 4096u)
            return physical + (address - virt);
    }
    return address;
}

// The configuration tables an EFI stub left with the firmware, reached
// through the system table it recorded in the tree (32-bit layout).
void report_uefi_tables(Console &out, uint32_t system_table, const MemoryMap &map)
{
    const uint8_t *st = reinterpret_cast<const uint8_t *>(uintptr_t(system_table));
    // The count is read from the system table itself; the pointer to the array behind it may be
    // virtual and is translated first.
    const uint32_t count = le32(st + 0x40);
    const uint8_t *entries = reinterpret_cast<const uint8_t *>(
        uintptr_t(to_physical(map, le32(st + 0x44))));
    static const uint8_t cpu_state_guid[16] = {0xaa, 0xe4, 0x79, 0xef, 0x3d, 0x3c, 0x89, 0x49,
                                               0xb9, 0x02, 0x07, 0xa9, 0x43, 0xe5, 0x50, 0xd2};
    static const uint8_t display_info_guid[16] = {0x0a, 0xc2, 0x3f, 0xe0, 0xdc, 0x85, 0x6e, 0x40,
                                                  0xb9, 0x0e, 0x4a, 0xb5, 0x02, 0x37, 0x1d, 0x95};
    // An entry is a 16-byte GUID followed by a 32-bit pointer, 20 bytes in all. The limit of 64
    // bounds the output if the count is nonsense.
    for (uint32_t i = 0; i < count && i < 64; i++) {
        const uint8_t *entry = entries + 20 * i;
        const uint32_t table = to_physical(map, le32(entry + 16));
        out.begin_line();
        out.put("efi.table.");
        put_guid(out, entry);
        out.put("=");
        out.put_hex(table);
        out.end_line();
        // Compared in stored byte order, which differs from the text form that put_guid prints.
        bool is_cpu_state = true, is_display = true;
        for (int b = 0; b < 16; b++)
            is_cpu_state &= entry[b] == cpu_state_guid[b];
        for (int b = 0; b < 16; b++)
            is_display &= entry[b] == display_info_guid[b];
        if (is_display && table) {
            // The screen record: type, then width, height and depth (16-bit).
            const uint8_t *record = reinterpret_cast<const uint8_t *>(uintptr_t(table));
            out.begin_line();
            out.put("display.type=");
            out.put_hex(record[0x0f]);
            out.put(" display.width=");
            out.put_hex(record[0x12] | record[0x13] << 8);
            out.put(" display.height=");
            out.put_hex(record[0x14] | record[0x15] << 8);
            out.put(" display.depth=");
            out.put_hex(record[0x16] | record[0x17] << 8);
            out.end_line();
        }
        if (is_cpu_state && table) {
            const uint8_t *words = reinterpret_cast<const uint8_t *>(uintptr_t(table));
            out.begin_line();
            out.put("cpustate.cpsr_entry=");
            out.put_hex(le32(words));
            out.put(" cpustate.control_entry=");
            out.put_hex(le32(words + 4));
            out.put(" cpustate.cpsr_exit=");
            out.put_hex(le32(words + 8));
            out.put(" cpustate.control_exit=");
            out.put_hex(le32(words + 12));
            out.end_line();
        }
    }
}

} // namespace

// The caller has to check the magic number first; total and the offsets are taken from the header
// as they are.
void report_chosen(Console &out, const uint8_t *tree)
{
    const uint32_t total = be32(tree + 4);
    const uint8_t *structure = tree + be32(tree + 8);
    const char *strings = reinterpret_cast<const char *>(tree + be32(tree + 12));
    const uint8_t *end = tree + total;
    int depth = 0;
    bool in_chosen = false;
    uint64_t initrd_start = 0, initrd_end = 0, system_table = 0;
    MemoryMap map = {nullptr, 0, 0};
    bool have_start = false, have_end = false;

    for (const uint8_t *p = structure; p + 4 <= end;) {
        const uint32_t token = be32(p);
        p += 4;
        if (token == kBeginNode) {
            const char *name = reinterpret_cast<const char *>(p);
            depth++;
            // The root node has depth 1, so only a direct child of the root matches and a deeper
            // node named "chosen" does not. A child node of "/chosen" clears the flag too.
            in_chosen = depth == 2 && equal(name, "chosen");
            while (p < end && *p)
                p++;
            // p is at the terminating NUL, and adding 4 before rounding down skips it together
            // with the padding: from offset 6 to 8, and from 0 to 4 for the root's empty name.
            p = reinterpret_cast<const uint8_t *>((uintptr_t(p) + 4) & ~uintptr_t(3));
        } else if (token == kEndNode) {
            if (in_chosen)
                break;
            depth--;
        } else if (token == kProp) {
            const uint32_t len = be32(p);
            const char *name = strings + be32(p + 4);
            // A property token is followed by the value's length and the offset of its name in the
            // strings block, then the value.
            const uint8_t *value = p + 8;
            // A length running past the tree (a negative one too) ends the report.
            if (value > end || len > uint32_t(end - value))
                break;
            // Values are padded to whole words, so a length of 5 advances by 8. This comes before
            // the in_chosen test so that properties of other nodes are skipped correctly.
            p = value + ((len + 3) & ~3u);
            if (!in_chosen)
                continue;
            out.begin_line();
            out.put("chosen.");
            out.put(name);
            out.put("=");
            // The length alone decides the format, as the tree stores no types.
            if (len == 4 || len == 8) {
                const uint64_t v = be_number(value, len);
                if (len == 8)
                    put_hex64(out, v);
                else
                    out.put_hex(uint32_t(v));
                // Separate flags record that the property was seen, since 0 could be a real
                // address.
                if (equal(name, "dravo,initrd-start"))
                    initrd_start = v, have_start = true;
                if (equal(name, "dravo,initrd-end"))
                    initrd_end = v, have_end = true;
                if (equal(name, "dravo,uefi-system-table"))
                    system_table = v;
                if (equal(name, "dravo,uefi-mmap-start"))
                    map.start = reinterpret_cast<const uint8_t *>(uintptr_t(v));
                if (equal(name, "dravo,uefi-mmap-size"))
                    map.size = uint32_t(v);
                if (equal(name, "dravo,uefi-mmap-desc-size"))
                    map.desc_size = uint32_t(v);
            } else {
                put_text(out, value, len);
            }
            out.end_line();
        } else if (token != kNop) {
            break;
        }
    }

    // The 32-bit layout cannot be reached through an address of 4 GiB or more, which the cast
    // would truncate.
    if (system_table && system_table < 0x100000000ull)
        report_uefi_tables(out, uint32_t(system_table), map);

    // The end address is exclusive; equal addresses give the CRC of no bytes, 0x00000000.
    if (have_start && have_end && initrd_end >= initrd_start) {
        out.begin_line();
        out.put("initrd.crc=");
        out.put_hex(crc32(reinterpret_cast<const uint8_t *>(uintptr_t(initrd_start)),
                          uint32_t(initrd_end - initrd_start)));
        out.end_line();
    }
}
