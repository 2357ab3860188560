# Target tests of the hypervisor-mode stub and the HYP paths of the start-up.
include tests/target/common/common.mk

HYP_TEST_SYSREGS := tests/target/hyp/sysregs.S

$(eval $(call target_test_program,hyp_calls,tests/target/hyp/hyp_call_test.cpp \
	tests/target/hyp/hyp_call_helpers.S $(HYP_TEST_SYSREGS) decompressor/hyp_stub.S))

# uefi_reentry in its four cases and the boot-loader entry in HYP mode: the
# harness (entered by QEMU in HYP or SVC mode) prepares the mode and MMU and
# jumps into an image whose kernel checks what it was handed. The harness
# takes the image's symbol offsets from its ELF.
HYP_ENTRY_IMAGE := $(TARGET_TEST_DIR)/hyp_entry.img
# virt's RAM base and where the tests load that image (the high placement),
# from the machine table.
HYP_ENTRY_RAM_BASE := $(shell python3 tests/boot/machines.py --get virt-a15 ram_base)
HYP_ENTRY_IMAGE_LOAD := $(shell python3 tests/boot/machines.py --get virt-a15 high_load)
$(TARGET_TEST_DIR)/obj/tests/target/hyp/%.o: TARGET_TEST_DEFINES += -DENTRY_RAM_BASE=$(HYP_ENTRY_RAM_BASE) \
	-DENTRY_IMAGE_LOAD=$(HYP_ENTRY_IMAGE_LOAD)
HYP_ENTRY_SYMBOLS := $(TARGET_TEST_DIR)/hyp/entry_image_symbols.h

$(eval $(call target_test_program,hyp_entry_check_kernel,tests/target/hyp/entry_check_kernel.cpp \
	$(HYP_TEST_SYSREGS)))

$(HYP_ENTRY_IMAGE): $(TARGET_TEST_DIR)/hyp_entry_check_kernel.bin $(IMAGE_OBJECTS) $(IMAGE_BUILD_INPUTS) | check-objects
	@$(BUILD_IMAGE) --kernel "$<" --output "$@"

$(HYP_ENTRY_SYMBOLS): $(HYP_ENTRY_IMAGE)
	@mkdir -p $(@D)
	$(TARGET_NM) $<.elf | awk '$$3 == "uefi_reentry" { print "#define IMAGE_UEFI_REENTRY 0x" $$1; n++ } \
		$$3 == "handover_vectors" { print "#define IMAGE_HANDOVER_VECTORS 0x" $$1; n++ } \
		END { exit n != 2 }' > $@.tmp
	mv $@.tmp $@

HYP_ENTRY_HARNESS_OBJ := $(TARGET_TEST_DIR)/obj/tests/target/hyp/entry_harness.cpp.o
$(HYP_ENTRY_HARNESS_OBJ): $(HYP_ENTRY_SYMBOLS)
$(HYP_ENTRY_HARNESS_OBJ): TARGET_TEST_DEFINES += -I$(dir $(HYP_ENTRY_SYMBOLS))

HYP_ENTRY_HARNESS := tests/target/hyp/entry_harness.cpp tests/target/hyp/entry_harness_cpu.S $(HYP_TEST_SYSREGS)
$(eval $(call target_test_program,hyp_reentry_mmu_on,tests/target/hyp/reentry_mmu_on.cpp $(HYP_ENTRY_HARNESS)))
$(eval $(call target_test_program,hyp_reentry_mmu_off,tests/target/hyp/reentry_mmu_off.cpp $(HYP_ENTRY_HARNESS)))
$(eval $(call target_test_program,hyp_boot_entry,tests/target/hyp/boot_entry.cpp $(HYP_ENTRY_HARNESS)))
TARGET_TEST_ARTIFACTS += $(HYP_ENTRY_IMAGE)
