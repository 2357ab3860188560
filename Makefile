# Boot image build. `make image KERNEL=<file>` wraps any kernel binary;
# `make demo` builds the bundled demo kernel's image and boots it in QEMU;
# `make test` builds everything and runs every test.
BUILD ?= build
include tools/target.mk

# `make` alone builds the image, whatever rule the fragments define first.
.DEFAULT_GOAL := all

# The README's two commands set the machine up themselves: the packages are
# checked before any rule runs (installed when root, else named). Not on a
# dry run.
ifneq ($(filter demo test,$(MAKECMDGOALS)),)
ifeq ($(findstring n,$(firstword -$(MAKEFLAGS))),)
ifneq ($(shell tools/ensure_packages.sh >&2 && echo ok),ok)
$(error the packages the build and the tests need are missing (see above))
endif
endif
endif

DEMO_KERNEL := $(BUILD)/kernel/demo_kernel.bin
KERNEL ?= $(DEMO_KERNEL)
KERNEL_BSS ?= 0
IMAGE ?= $(BUILD)/boot.img

# Everything compiled into the image.
IMAGE_SOURCES := $(wildcard common/*.cpp decompressor/*.cpp decompressor/*.S \
	xz/*.cpp xz/*.S efi_stub/*.cpp) image/header.S image/data.S
IMAGE_OBJECTS := $(patsubst %,$(BUILD)/obj/%.o,$(IMAGE_SOURCES))

$(TARGET_LIBFDT):
	tools/fetch_target_libfdt.sh $(BUILD)/libfdt

# The device-tree library's headers come with the fetch: no image object
# compiles before it, whichever of them includes the headers. Their .d files
# track the headers once fetched.
$(IMAGE_OBJECTS): | $(TARGET_LIBFDT)

# The linker script takes the layout constants and the decompressor's data
# list from the headers that the code includes.
IMAGE_LINK_SCRIPT := $(BUILD)/image/image.ld
$(IMAGE_LINK_SCRIPT): image/image.ld.S
	@mkdir -p $(dir $@)
	$(TARGET_CC) -E -P -undef -x c -I. -MMD -MP -MT $@ -MF $@.d $< -o $@
-include $(IMAGE_LINK_SCRIPT).d

# What shapes an image besides its objects: a change to any rebuilds it.
IMAGE_BUILD_INPUTS := tools/build_image.sh $(IMAGE_XZ_OPTIONS_FILE) $(IMAGE_LINK_SCRIPT) image/info_table.S image/payload.S \
	image/layout.h $(TARGET_LIBFDT)

BUILD_IMAGE = TARGET_CC=$(TARGET_CC) TARGET_LD=$(TARGET_LD) TARGET_OBJCOPY=$(TARGET_OBJCOPY) TARGET_NM=$(TARGET_NM) \
	tools/build_image.sh --script $(IMAGE_LINK_SCRIPT) --objects "$(IMAGE_OBJECTS) $(TARGET_LIBFDT)"

.PHONY: all image demo test test-images target-tests clean check-objects format
all: image

-include tests/kernel/kernel.mk
-include tests/boot/boot.mk
-include $(wildcard tests/target/*/target.mk)
-include tools/bench/bench.mk

# The decoder's hot C++ loop, the pass over each block's output, runs with
# -O2 (its symbol loop is assembly); everything else is built for size.
$(BUILD)/obj/xz/xz_block_output.cpp.o: TARGET_OPT := -O2
# The stub's variables keep their definition order in .data.
$(BUILD)/obj/efi_stub/stub_globals.cpp.o: TARGET_OPT := -Os -fno-toplevel-reorder

# The per-object options above live in this file: it is a prerequisite too.
$(BUILD)/obj/%.cpp.o: %.cpp $(TARGET_FLAGS_STAMP) Makefile
	@mkdir -p $(dir $@)
	$(TARGET_CXX) $(TARGET_CXXFLAGS) $(TARGET_OPT) -MMD -MP -c $< -o $@

$(BUILD)/obj/%.S.o: %.S $(TARGET_FLAGS_STAMP)
	@mkdir -p $(dir $@)
	$(TARGET_CC) $(TARGET_ASFLAGS) -MMD -MP -c $< -o $@

-include $(IMAGE_OBJECTS:.o=.d)

# Compiled code must reach its data pc-relative: no GOT slot and no
# absolute address that nothing would relocate.
check-objects: $(IMAGE_OBJECTS)
	@TARGET_READELF=$(TARGET_READELF) tools/check_relocations.sh $(filter %.cpp.o,$(IMAGE_OBJECTS))

image: check-objects $(IMAGE_OBJECTS) $(IMAGE_BUILD_INPUTS) $(if $(filter $(DEMO_KERNEL),$(KERNEL)),$(DEMO_KERNEL))
	@$(BUILD_IMAGE) --kernel "$(KERNEL)" --bss "$(KERNEL_BSS)" --output "$(IMAGE)"

# Images of the test kernels, one per kernel binary.
$(BUILD)/images/%.img: $(BUILD)/kernel/%.bin $(IMAGE_OBJECTS) $(IMAGE_BUILD_INPUTS) | check-objects
	@$(BUILD_IMAGE) --kernel "$<" --output "$@"

# The size word at an offset of N modulo 4 (skewN), as its readers must
# expect.
$(BUILD)/images/demo_kernel_skew%.img: $(BUILD)/kernel/demo_kernel.bin $(IMAGE_OBJECTS) $(IMAGE_BUILD_INPUTS) | check-objects
	@$(BUILD_IMAGE) --kernel "$<" --size-word-mod4 $* --output "$@"
$(BUILD)/images/demo_kernel_24m_skew%.img: $(BUILD)/kernel/demo_kernel_24m.bin $(IMAGE_OBJECTS) $(IMAGE_BUILD_INPUTS) | check-objects
	@$(BUILD_IMAGE) --kernel "$<" --size-word-mod4 $* --output "$@"

# Images whose payload is damaged: the image must halt before the kernel.
BAD_PAYLOAD_KINDS := magic check flip truncate
$(BUILD)/images/%.xz: $(BUILD)/kernel/%.bin $(IMAGE_XZ_OPTIONS_FILE)
	@mkdir -p $(dir $@)
	$(IMAGE_XZ) --stdout $< > $@.tmp
	mv $@.tmp $@
# Static pattern rules: each applies to its own list only, so bad_size_*
# never falls to the damaged-payload rule.
BAD_PAYLOAD_IMAGES := $(patsubst %,$(BUILD)/images/bad_%.img,$(BAD_PAYLOAD_KINDS))
$(BAD_PAYLOAD_IMAGES): $(BUILD)/images/bad_%.img: $(BUILD)/images/demo_kernel.xz $(IMAGE_OBJECTS) $(IMAGE_BUILD_INPUTS) tests/boot/make_bad_stream.py | check-objects
	python3 tests/boot/make_bad_stream.py $* $< $@.xz
	@$(BUILD_IMAGE) --stream $@.xz --size $$(stat -c %s $(DEMO_KERNEL)) --output $@

# A size word that claims a kernel running past 4 GiB: the image must halt.
$(BUILD)/images/bad_size.img: $(BUILD)/images/demo_kernel.xz $(IMAGE_OBJECTS) $(IMAGE_BUILD_INPUTS) | check-objects
	@$(BUILD_IMAGE) --stream $< --size 0xfffff000 --output $@

# Size words that understate the kernel (0, 4 KiB, half of the 24 MiB
# kernel) or put the relocation target or the copy's end past 4 GiB.
BAD_SIZE_WORDS := zero:0:demo_kernel 4k:4096:demo_kernel half:12582912:demo_kernel_24m \
	wrap_target:0xbfff7800:demo_kernel wrap_copy:0xbffe7700:demo_kernel
bad_size_field = $(word $(2),$(subst :, ,$(filter $(1):%,$(BAD_SIZE_WORDS))))
BAD_SIZE_IMAGES := $(patsubst %,$(BUILD)/images/bad_size_%.img,$(foreach w,$(BAD_SIZE_WORDS),$(firstword $(subst :, ,$(w)))))
.SECONDEXPANSION:
$(BAD_SIZE_IMAGES): $(BUILD)/images/bad_size_%.img: $(BUILD)/images/$$(call bad_size_field,$$*,3).xz $(IMAGE_OBJECTS) $(IMAGE_BUILD_INPUTS) | check-objects
	@$(BUILD_IMAGE) --stream $< --size $(call bad_size_field,$*,2) --output $@

# Image files cut short at several points: the image must halt untouched.
TRUNCATED_KINDS := mid_payload before_size_word after_size_word in_data last_byte
$(BUILD)/images/truncated_%.img: $(BUILD)/images/demo_kernel.img tests/boot/make_truncated_image.py \
		tests/boot/elf_symbols.py
	python3 tests/boot/make_truncated_image.py $* $< $@

TEST_IMAGES := $(BUILD)/images/demo_kernel.img $(BUILD)/images/demo_kernel_24m.img \
	$(BUILD)/images/demo_kernel_plus1.img \
	$(BUILD)/images/bad_size.img \
	$(BAD_SIZE_IMAGES) \
	$(patsubst %,$(BUILD)/images/truncated_%.img,$(TRUNCATED_KINDS)) \
	$(patsubst %,$(BUILD)/images/demo_kernel_skew%.img,1 2 3) \
	$(patsubst %,$(BUILD)/images/demo_kernel_24m_skew%.img,1 2 3) \
	$(BAD_PAYLOAD_IMAGES)
JOBS ?= $(shell nproc)

test-images: $(TEST_IMAGES)

# Target-test fragments add their programs to TARGET_TEST_ARTIFACTS.
target-tests: $(TARGET_TEST_ARTIFACTS)

# Everything the tests use, then every test through CTest.
test: image demo-kernels boot-harness test-images target-tests
	cmake -S . -B $(BUILD)/host -G "Unix Makefiles" -DTARGET_BUILD_DIR=$(abspath $(BUILD)) > $(BUILD)/cmake-configure.log
	cmake --build $(BUILD)/host -j$(JOBS)
	ctest --test-dir $(BUILD)/host --output-on-failure -j$(JOBS)

demo: image
	qemu-system-arm $$(python3 tests/boot/machines.py --qemu-args virt-a15) -kernel $(IMAGE)

# The C++ of the whole tree in the style of .clang-format.
format:
	tools/format.sh

clean:
	rm -rf $(BUILD)
