# The boot trampoline used by tests/boot/boot_run.py for -device loader
# placements. Included by the root Makefile, or run alone from the
# repository root: make -f tests/boot/boot.mk BUILD=build boot-harness
BUILD ?= build
ifndef TARGET_ASFLAGS
include tools/target.mk
endif

BOOT_HARNESS_DIR := $(BUILD)/boot

.PHONY: boot-harness
boot-harness: $(BOOT_HARNESS_DIR)/trampoline.bin $(BOOT_HARNESS_DIR)/negative-length.dtb

# The odd-base tree with a negative length (-12) in its memory node's reg:
# a sound header over a structure that no walk may trust.
$(BOOT_HARNESS_DIR)/negative-length.dtb: tests/boot/trees/vexpress-a15-odd-base.dts tests/boot/make_bad_tree.py
	@mkdir -p $(@D)
	python3 tests/boot/make_bad_tree.py $< $@ length /memory@80100000 reg 0xfffffff4

$(BOOT_HARNESS_DIR)/trampoline.o: tests/boot/trampoline.S tests/common/semihosting.h
	@mkdir -p $(@D)
	$(TARGET_CC) $(TARGET_ASFLAGS) -c $< -o $@

$(BOOT_HARNESS_DIR)/trampoline.elf: $(BOOT_HARNESS_DIR)/trampoline.o tests/boot/trampoline.ld
	$(TARGET_LD) -T tests/boot/trampoline.ld -o $@ $<

$(BOOT_HARNESS_DIR)/trampoline.bin: $(BOOT_HARNESS_DIR)/trampoline.elf
	$(TARGET_OBJCOPY) -O binary $< $@
