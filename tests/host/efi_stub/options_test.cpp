#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "efi_stub/options.h"
#include "stub_test.h"

namespace {

using argument = std::pair<std::string, std::optional<std::string>>;

std::vector<argument> split_all(std::string text)
{
    std::vector<argument> result;
    char *p = skip_whitespace(text.data());
    while (*p) {
        char *name;
        char *value;
        p = split_next_argument(p, &name, &value);
        result.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    return result;
}

TEST(split_next_argument, quotes_and_equals)
{
    const auto none = std::nullopt;
    struct split_case {
        const char *text;
        std::vector<argument> expected;
    };
    const split_case cases[] = {
        {"  a b\tc  ", {{"a", none}, {"b", none}, {"c", none}}},
        {"k=v k2= k3", {{"k", "v"}, {"k2", ""}, {"k3", none}}},
        {"a=\"b c\" d", {{"a", "b c"}, {"d", none}}},
        {"\"a=b c\" d", {{"a", "b c"}, {"d", none}}},
        {"\"a b\"", {{"a b", none}}},
        {"=x=y", {{"=x", "y"}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"\"k=v\"=w", {{"k", "v\"=w"}}},
        {"a\"b c\"d e", {{"a\"b c\"d", none}, {"e", none}}},
        {"a \"b c d", {{"a", none}, {"b c d", none}}},
        {"x=\"", {{"x", ""}}},
        {"\"", {{"", none}}},
        {"\"--\"", {{"--", none}}},
        {"x\xc3\xa0y", {{"x\xc3", none}, {"y", none}}},
        {"a\xa0"
         "b\nc",
         {{"a", none}, {"b", none}, {"c", none}}},
    };
    for (const split_case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_all(c.text), c.expected);
    }
}

TEST(option_list_contains, exact_items_only)
{
    struct list_case {
        const char *list;
        const char *word;
        int expected;
    };
    const list_case cases[] = {
        {"novamap", "novamap", 1},
        {"debug,novamap", "novamap", 1},
        {"novamap,debug", "novamap", 1},
        {"novamapx", "novamap", 0},
        {"NOVAMAP", "novamap", 0},
        {"xnovamap", "novamap", 0},
        {"", "novamap", 0},
        {",,", "novamap", 0},
        {"a,,b", "", 0},
        {"nova", "novamap", 0},
    };
    for (const list_case &c : cases)
        EXPECT_EQ(option_list_contains(c.list, c.word), c.expected) << c.list << " / " << c.word;
}

class options_test : public stub_test {};

struct stub_flags {
    int32_t log_threshold = 7;
    uint8_t nokaslr = 1, noinitrd = 0, nochunk = 0, novamap = 0, disable_early_pci_dma = 0,
            spare_option_flag = 0;
    bool operator==(const stub_flags &) const = default;
};

std::ostream &operator<<(std::ostream &out, const stub_flags &f)
{
    return out << "{threshold " << f.log_threshold << ", nokaslr " << +f.nokaslr << ", noinitrd "
               << +f.noinitrd << ", nochunk " << +f.nochunk << ", novamap " << +f.novamap
               << ", pci_dma " << +f.disable_early_pci_dma << ", spare " << +f.spare_option_flag
               << "}";
}

stub_flags current_flags()
{
    return {log_threshold,         nokaslr,          noinitrd, nochunk, novamap,
            disable_early_pci_dma, spare_option_flag};
}

stub_flags with(std::initializer_list<std::pair<const char *, int>> changes)
{
    stub_flags f;
    for (auto &[name, value] : changes) {
        std::string n = name;
        if (n == "threshold")
            f.log_threshold = value;
        else if (n == "noinitrd")
            f.noinitrd = (uint8_t)value;
        else if (n == "nochunk")
            f.nochunk = (uint8_t)value;
        else if (n == "novamap")
            f.novamap = (uint8_t)value;
        else if (n == "pci")
            f.disable_early_pci_dma = (uint8_t)value;
        else if (n == "spare")
            f.spare_option_flag = (uint8_t)value;
        else
            ADD_FAILURE() << "unknown flag " << n;
    }
    return f;
}

TEST_F(options_test, option_words)
{
    struct word_case {
        const char *line;
        stub_flags expected;
    };
    const word_case cases[] = {
        {"", with({})},
        {"root=/dev/vda console=ttyAMA0", with({})},
        {"nokaslr", with({})},
        {"quiet", with({{"threshold", 4}})},
        {"quiet=0 noinitrd=no", with({{"threshold", 4}, {"noinitrd", 1}})},
        {"QUIET Quiet", with({})},
        {"quiet efi=debug", with({{"threshold", 10}})},
        {"efi=debug quiet", with({{"threshold", 4}})},
        {"efi=novamap,nochunk", with({{"novamap", 1}, {"nochunk", 1}})},
        {"efi=novamap efi=debug", with({{"threshold", 10}})},
        {"efi=disable_early_pci_dma", with({{"pci", 1}})},
        {"efi=disable_early_pci_dma efi=debug", with({{"pci", 1}, {"threshold", 10}})},
        {"efi=disable_early_pci_dma,no_disable_early_pci_dma", with({})},
        {"efi=no_disable_early_pci_dma,disable_early_pci_dma", with({})},
        {"efi=novamapx,NOVAMAP", with({})},
        {"efi=novamap efi=", with({})},
        {"efi=novamap efi", with({{"novamap", 1}})},
        {"-- quiet", with({})},
        {"--=x quiet", with({{"threshold", 4}})},
        {"\"--\" quiet", with({})},
        {"noinitrd -- noinitrd quiet", with({{"noinitrd", 1}})},
        {"efi=\"novamap,debug\"", with({{"novamap", 1}, {"threshold", 10}})},
        {"\"efi=novamap\"", with({{"novamap", 1}})},
    };
    for (const word_case &c : cases) {
        SCOPED_TRACE(c.line);
        reset_stub_globals();
        system_table = fw.system_table();
        spare_option_flag = 1; // every efi value clears it
        std::string line = c.line;
        EXPECT_EQ(apply_command_line_options(line.c_str()), EFI_SUCCESS);
        stub_flags expected = c.expected;
        if (std::string(c.line).find("efi=") == std::string::npos)
            expected.spare_option_flag = 1;
        EXPECT_EQ(current_flags(), expected);
        EXPECT_EQ(line, c.line) << "the command line must stay intact";
    }
}

TEST_F(options_test, null_line_and_pool_failure_change_nothing)
{
    EXPECT_EQ(apply_command_line_options(nullptr), EFI_SUCCESS);
    EXPECT_EQ(fw.count(fake_service::allocate_pool), 0u);

    fw.fail(fake_service::allocate_pool, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(apply_command_line_options("quiet efi=novamap"), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(current_flags(), with({}));
}

TEST_F(options_test, works_on_a_copy_of_at_most_1023_bytes)
{
    std::string line = std::string(1018, 'x') + " quiet";
    EXPECT_EQ(apply_command_line_options(line.c_str()), EFI_SUCCESS);
    EXPECT_EQ(log_threshold, 7); // "quiet" lies past byte 1023
    auto pools = fw.calls_of(fake_service::allocate_pool);
    ASSERT_EQ(pools.size(), 1u);
    EXPECT_EQ(pools[0].args[0], EfiLoaderData);
    EXPECT_EQ(pools[0].args[1], 1024u);
    EXPECT_EQ(fw.count(fake_service::free_pool), 1u);

    line = std::string(1016, 'x') + " quiet";
    EXPECT_EQ(apply_command_line_options(line.c_str()), EFI_SUCCESS);
    EXPECT_EQ(log_threshold, 4);
}

TEST_F(options_test, video_hands_efifb_items_to_the_graphics_grammar)
{
    struct video_case {
        const char *line;
        uint32_t kind;
    };
    const video_case cases[] = {
        {"video=efifb:list", FB_REQUEST_LIST},
        {"video=efifb:", FB_REQUEST_NONE},
        {"video=\"efifb:auto\"", FB_REQUEST_AUTO},
        {"video=efifb:mode=2 video=efifb:auto", FB_REQUEST_AUTO},
        {"video=vesafb:list", FB_REQUEST_NONE},
        {"video=efifb", FB_REQUEST_NONE},
        {"video", FB_REQUEST_NONE},
        {"efifb:list", FB_REQUEST_NONE},
    };
    for (const video_case &c : cases) {
        SCOPED_TRACE(c.line);
        fb_request = {};
        EXPECT_EQ(apply_command_line_options(c.line), EFI_SUCCESS);
        EXPECT_EQ(fb_request.kind, c.kind);
    }
}

TEST(spare_flag_query, is_the_flag_flipped)
{
    spare_option_flag = 0;
    EXPECT_EQ(spare_flag_query(), 1);
    spare_option_flag = 1;
    EXPECT_EQ(spare_flag_query(), 0);
    spare_option_flag = 0;
}

} // namespace
