#!/bin/sh
# Builds every efi_stub/*.cpp with the image's target flags and checks what
# a stub that runs unrelocated at any address must not contain:
#  - GOT or absolute relocations (tools/check_relocations.sh): nothing
#    patches addresses at load time;
#  - division helpers other than __aeabi_uidiv, and none at all in the
#    formatter (its decimal conversion multiplies instead);
#  - static constructors, BSS or common symbols;
# and that the globals are laid out in definition order.
# Usage: check_target_objects.sh <source root>
set -eu

root=${1:-$(dirname "$0")/../../..}
cd "$root"
CXX=${TARGET_CXX:-arm-none-eabi-g++}
NM=${TARGET_NM:-arm-none-eabi-nm}
READELF=${TARGET_READELF:-arm-none-eabi-readelf}

flags=$(printf 'include tools/target.mk\nprint:\n\t@echo $(TARGET_CXXFLAGS)\n' | make -s -f - print)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

division_helpers='^(__aeabi_(u?idiv(mod)?|u?ldivmod)|__(u?div|u?mod)[sd]i3|__udivmoddi4|__divmoddi4)$'

for source in efi_stub/*.cpp; do
    name=$(basename "$source" .cpp)
    object="$out/$name.o"
    # The globals file is built as the image builds it.
    extra=
    [ "$name" = stub_globals ] && extra=-fno-toplevel-reorder
    if ! $CXX $flags $extra -c "$source" -o "$object"; then
        fail "$source does not compile for the target"
        continue
    fi

    TARGET_READELF=$READELF tools/check_relocations.sh "$object" ||
        fail "$source has load-time relocations"

    undefined=$($NM -u "$object" | awk '{ print $2 }')
    helpers=$(echo "$undefined" | grep -E "$division_helpers" | grep -v '^__aeabi_uidiv$' || true)
    [ -z "$helpers" ] || fail "$source calls division helpers: $helpers"
    if [ "$name" = format ] && echo "$undefined" | grep -E "$division_helpers" >/dev/null; then
        fail "the formatter calls a division routine"
    fi

    sections=$($READELF -SW "$object")
    if echo "$sections" | grep -E '\.(init_array|ctors)' >/dev/null; then
        fail "$source has static constructors"
    fi
    bss_sizes=$(echo "$sections" | sed -n 's/.*\(\.bss[^ ]*\) *NOBITS *[0-9a-f]* [0-9a-f]* \([0-9a-f]*\).*/\2/p' | grep -v '^0*$' || true)
    [ -z "$bss_sizes" ] || fail "$source has data in BSS"
    if $NM "$object" | awk '$2 == "C" || $2 == "B" || $2 == "b"' | grep . >/dev/null; then
        fail "$source has common or BSS symbols"
    fi
done

expected='runtime_virtual_base system_table flat_runtime_mapping fb_request CPU_STATE_TABLE_GUID DISPLAY_INFO_TABLE_GUID cpu_state log_threshold nokaslr spare_option_flag noinitrd nochunk novamap disable_early_pci_dma'
if [ -f "$out/stub_globals.o" ]; then
    order=$($NM -n --defined-only "$out/stub_globals.o" | awk '$2 == "D" { print $3 }' | tr '\n' ' ' | sed 's/ $//')
    [ "$order" = "$expected" ] || fail "globals out of order: $order"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all efi_stub objects pass the target checks"
