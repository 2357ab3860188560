# The boot trampoline used by tests/boot/boot_run.py for -device loader
# placements. Included by the root Makefile, or run alone from the
# repository root: make -f tests/boot/boot.mk BUILD=build boot-harness
BUILD ?= build
ifndef TARGET_ASFLAGS
include tools/target.mk
endif

BOOT_HARNESS_DIR := $(BUILD)/boot

.PHONY: boot-harness
boot-harness: $(BOOT_HARNESS_DIR)/trampoline.bin

$(BOOT_HARNESS_DIR)/trampoline.o: tests/boot/trampoline.S
	@mkdir -p $(@D)
	$(TARGET_CC) $(TARGET_ASFLAGS) -c $< -o $@

$(BOOT_HARNESS_DIR)/trampoline.elf: $(BOOT_HARNESS_DIR)/trampoline.o tests/boot/trampoline.ld
	$(TARGET_LD) -T tests/boot/trampoline.ld -o $@ $<

$(BOOT_HARNESS_DIR)/trampoline.bin: $(BOOT_HARNESS_DIR)/trampoline.elf
	$(TARGET_OBJCOPY) -O binary $< $@
