#include <gtest/gtest.h>

#include "tests/host/support/host_files.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "decompressor/globals.h"
#include "image/layout.h"

namespace {

using bytes = std::vector<uint8_t>;

struct Image {
    std::string path;
    bytes file;
    std::map<std::string, uint32_t> symbols;

    explicit Image(const std::string &image_path) : path(image_path), file(read_file(image_path))
    {
        std::istringstream nm(command_output(std::string(TARGET_NM) + " " + path + ".elf"));
        std::string address, type, name;
        while (nm >> address >> type >> name)
            symbols[name] = uint32_t(std::stoul(address, nullptr, 16));
    }
    uint32_t sym(const std::string &name) const
    {
        auto it = symbols.find(name);
        EXPECT_NE(it, symbols.end()) << "no symbol " << name;
        return it == symbols.end() ? 0 : it->second;
    }
    uint32_t u32(size_t at) const
    {
        EXPECT_LE(at + 4, file.size());
        // Byte by byte: the size word has no alignment.
        return load_le32(&file[at]);
    }
    uint16_t u16(size_t at) const { return load_le16(&file[at]); }
    std::string text(size_t at, size_t n) const
    {
        return std::string(file.begin() + at, file.begin() + at + n);
    }
};

uint32_t align_up(uint32_t v, uint32_t a)
{
    return (v + a - 1) & ~(a - 1);
}

const std::string kBuild = TARGET_BUILD_DIR;

class ImageLayout : public ::testing::Test {
protected:
    Image image{kBuild + "/images/demo_kernel.img"};
    void SetUp() override
    {
        ASSERT_GT(image.file.size(), uint32_t(IMAGE_TEXT_START))
            << image.path << " missing: run make test-images";
    }

    // The data section's memory covers .data, BSS, the stack and the heap.
    uint32_t data_virtual_size() const
    {
        return align_up(image.sym("bss_end") + STACK_SIZE + HEAP_SIZE - image.sym("data_start"),
                        PE_FILE_ALIGNMENT);
    }
};

TEST_F(ImageLayout, BootLoaderHeaderWords)
{
    const uint32_t expected[] = {
        0xe2255a4d, 0xe2255a4d, 0xe1a00000,
        0xe1a00000, 0xe1a00000, 0xe1a00000,
        0xe1a00000, 0xe1a00000, 0xea000000 | (image.sym("boot_entry") - 0x28) >> 2,
        0x016f2818, 0,          image.sym("image_end"),
        0x04030201, 0x45454545, image.sym("image_info_table"),
        0x40,
    };
    for (size_t i = 0; i < std::size(expected); i++)
        EXPECT_EQ(image.u32(4 * i), expected[i]) << "header word at 0x" << std::hex << 4 * i;
    EXPECT_EQ(image.text(0, 2), "MZ");
    EXPECT_EQ(image.sym("boot_entry"), uint32_t(IMAGE_TEXT_START));
    EXPECT_EQ(image.file.size(), image.sym("image_end")) << "the file ends at image_end";
    EXPECT_EQ(image.sym("image_end") % PE_FILE_ALIGNMENT, 0u);
}

TEST_F(ImageLayout, PeCoffHeaderFields)
{
    const uint32_t data_start = image.sym("data_start");
    EXPECT_EQ(data_start % PE_SECTION_ALIGNMENT, 0u);
    EXPECT_EQ(image.text(0x40, 4), std::string("PE\0\0", 4));

    struct {
        size_t at;
        int width;
        uint32_t value;
        const char *field;
    } fields[] = {
        {0x44, 2, 0x01c2, "Machine"},
        {0x46, 2, 2, "NumberOfSections"},
        {0x48, 4, 0, "TimeDateStamp"},
        {0x4c, 4, 0, "PointerToSymbolTable"},
        {0x50, 4, 0, "NumberOfSymbols"},
        {0x54, 2, 0x90, "SizeOfOptionalHeader"},
        {0x56, 2, 0x0306, "Characteristics"},
        {0x58, 2, 0x010b, "Magic"},
        {0x5a, 2, 2 | 20 << 8, "linker version"},
        {0x5c, 4, data_start - IMAGE_TEXT_START, "SizeOfCode"},
        {0x60, 4, data_virtual_size(), "SizeOfInitializedData"},
        {0x64, 4, 0, "SizeOfUninitializedData"},
        {0x68, 4, image.sym("stub_entry"), "AddressOfEntryPoint"},
        {0x6c, 4, IMAGE_TEXT_START, "BaseOfCode"},
        {0x70, 4, data_start, "BaseOfData"},
        {0x74, 4, 0, "ImageBase"},
        {0x78, 4, PE_SECTION_ALIGNMENT, "SectionAlignment"},
        {0x7c, 4, PE_FILE_ALIGNMENT, "FileAlignment"},
        {0x80, 4, 0, "operating-system version"},
        {0x84, 4, 1, "image version"},
        {0x88, 4, 0, "subsystem version"},
        {0x8c, 4, 0, "Win32VersionValue"},
        {0x90, 4, align_up(data_start + data_virtual_size(), PE_SECTION_ALIGNMENT), "SizeOfImage"},
        {0x94, 4, IMAGE_TEXT_START, "SizeOfHeaders"},
        {0x98, 4, 0, "CheckSum"},
        {0x9c, 2, 10, "Subsystem"},
        {0x9e, 2, 0, "DllCharacteristics"},
        {0xb0, 4, 0, "LoaderFlags"},
        {0xb4, 4, 6, "NumberOfRvaAndSizes"},
        {0x138, 4, 0xe320f000, "nop"},
        {0x13c, 4, 0xe320f000, "nop"},
    };
    for (const auto &f : fields)
        EXPECT_EQ(f.width == 2 ? image.u16(f.at) : image.u32(f.at), f.value) << f.field;
    for (size_t at = 0xa0; at < 0xb0; at += 4)
        EXPECT_EQ(image.u32(at), 0u) << "stack and heap sizes";
    for (size_t at = 0xb8; at < 0xe8; at += 4)
        EXPECT_EQ(image.u32(at), 0u) << "data directories: no relocation, import or certificate";
    EXPECT_EQ(image.sym("stub_entry") % 4, 0u) << "the entry is A32 code";
    for (size_t at = 0x140; at < IMAGE_TEXT_START; at++)
        ASSERT_EQ(image.file[at], 0) << "header page fill at 0x" << std::hex << at;
}

TEST_F(ImageLayout, SectionTable)
{
    const uint32_t data_start = image.sym("data_start");
    const uint32_t data_file_size = image.sym("image_end") - data_start;
    struct {
        const char *name;
        uint32_t vsize, vaddr, raw_size, raw_at, flags;
    } sections[] = {
        {".text", data_start - IMAGE_TEXT_START, IMAGE_TEXT_START, data_start - IMAGE_TEXT_START,
         IMAGE_TEXT_START, 0x60000020},
        {".data", data_virtual_size(), data_start, data_file_size, data_start, 0xc0000040},
    };
    for (size_t i = 0; i < 2; i++) {
        const size_t at = 0xe8 + 40 * i;
        const auto &s = sections[i];
        EXPECT_EQ(image.text(at, 8), std::string(s.name) + std::string(8 - strlen(s.name), '\0'));
        EXPECT_EQ(image.u32(at + 8), s.vsize) << s.name << " VirtualSize";
        EXPECT_EQ(image.u32(at + 12), s.vaddr) << s.name << " VirtualAddress";
        EXPECT_EQ(image.u32(at + 16), s.raw_size) << s.name << " SizeOfRawData";
        EXPECT_EQ(image.u32(at + 20), s.raw_at) << s.name << " PointerToRawData";
        for (size_t z = 24; z < 36; z += 4)
            EXPECT_EQ(image.u32(at + z), 0u) << s.name << " relocations and line numbers";
        EXPECT_EQ(image.u32(at + 36), s.flags) << s.name << " Characteristics";
    }
    EXPECT_EQ(data_file_size % PE_FILE_ALIGNMENT, 0u);
    // The firmware gives the image memory for everything it uses, heap included.
    EXPECT_GE(data_start + data_virtual_size(), image.sym("heap_end"));
}

TEST_F(ImageLayout, ExtensionTableAndPayload)
{
    const uint32_t table = image.u32(0x38);
    const uint32_t size_word = image.sym("payload_size_word");
    EXPECT_EQ(table % 4, 0u);
    EXPECT_EQ(image.u32(table), 6u);
    EXPECT_EQ(image.text(table + 4, 4), "KDSZ");
    EXPECT_EQ(image.u32(table + 8), size_word);
    EXPECT_EQ(image.u32(table + 12), 0u) << "kernel BSS extent as given to the build";
    EXPECT_EQ(image.u32(table + 16), uint32_t(KERNEL_LOAD_OFFSET));
    EXPECT_EQ(image.u32(table + 20), uint32_t(HEAP_SIZE));
    // Walking the records by their length words reaches the terminator.
    uint32_t at = table;
    while (image.u32(at) != 0)
        at += 4 * image.u32(at);
    EXPECT_EQ(at, table + 24);

    const uint32_t start = image.sym("payload_start");
    EXPECT_EQ(image.text(start, 6), "\xfd"
                                    "7zXZ" +
                                        std::string(1, '\0'));
    EXPECT_EQ(image.u16(start + 6), 0x0100) << "stream flags: CRC32";
    EXPECT_EQ(image.text(size_word - 2, 2), "YZ") << "the size word directly follows the footer";
    EXPECT_EQ((size_word - start) % 4, 0u) << "stream length is a multiple of 4";
    EXPECT_EQ(image.u32(size_word), read_file(kBuild + "/kernel/demo_kernel.bin").size());
    EXPECT_EQ(image.sym("payload_end"), size_word + 4);
    for (uint32_t i = image.sym("payload_end"); i < image.sym("data_start"); i++)
        ASSERT_EQ(image.file[i], 0) << "zero fill after the size word";
}

TEST(ImageLayoutSkewed, SizeWordAtTwoModuloFourReadsByteByByte)
{
    Image image(kBuild + "/images/demo_kernel_24m_skew2.img");
    ASSERT_GT(image.file.size(), uint32_t(IMAGE_TEXT_START))
        << image.path << " missing: run make test-images";
    const uint32_t size_word = image.sym("payload_size_word");
    EXPECT_EQ(size_word % 4, 2u);
    EXPECT_EQ(image.u32(image.u32(0x38) + 8), size_word);
    EXPECT_EQ(image.u32(size_word), 24u << 20);
}

TEST_F(ImageLayout, GlobalOffsetTableHoldsLinkAddresses)
{
    const uint32_t got = image.sym("data_start");
    EXPECT_EQ(image.sym("decompressor_got"), got);
    EXPECT_EQ(image.sym("decompressor_got_end"), got + 4 * GOT_ENTRIES);
#define EXPECT_ENTRY(entry, symbol)                                                                \
    EXPECT_EQ(image.u32(got + 4 * entry), image.sym(#symbol)) << #entry;
    DECOMPRESSOR_GOT(EXPECT_ENTRY)
#undef EXPECT_ENTRY

    uint32_t expected = image.sym("image_end");
    EXPECT_EQ(image.sym("bss_start"), expected);
#define EXPECT_NEXT_IN_BSS(name, size)                                                             \
    EXPECT_EQ(image.sym(#name), expected) << #name;                                                \
    expected += size;
    DECOMPRESSOR_BSS(EXPECT_NEXT_IN_BSS)
#undef EXPECT_NEXT_IN_BSS
    EXPECT_EQ(image.sym("bss_end"), align_up(expected, 8));
}

TEST_F(ImageLayout, ToolsSeeAPe32ArmEfiApplication)
{
    const std::string file = command_output(std::string(FILE_PROGRAM) + " -k " + image.path);
    EXPECT_NE(file.find("PE32 executable (EFI application) ARM"), std::string::npos) << file;
    const std::string headers = command_output(std::string(LLVM_OBJDUMP) + " -p -h " + image.path);
    EXPECT_NE(headers.find("(EFI application)"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Magic                   010b\t(PE32)"), std::string::npos) << headers;
    EXPECT_NE(headers.find(".text"), std::string::npos);
    EXPECT_NE(headers.find(".data"), std::string::npos);
}

} // namespace
