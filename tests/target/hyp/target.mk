# Target tests of the hypervisor-mode stub and the HYP paths of the start-up.
include tests/target/common/common.mk

HYP_TEST_SYSREGS := tests/target/hyp/sysregs.S

$(eval $(call target_test_program,hyp_calls,tests/target/hyp/hyp_call_test.cpp \
	tests/target/hyp/hyp_call_helpers.S $(HYP_TEST_SYSREGS) decompressor/hyp_stub.S))

# uefi_reentry in its four cases: the harness (entered by QEMU in HYP or
# SVC mode, MMU on or off) jumps into an image whose kernel checks what it
# was handed. The harness takes the image's symbol offsets from its ELF.
HYP_REENTRY_IMAGE := $(TARGET_TEST_DIR)/hyp_reentry.img
HYP_REENTRY_SYMBOLS := $(TARGET_TEST_DIR)/hyp/reentry_image_symbols.h

$(eval $(call target_test_program,hyp_reentry_kernel,tests/target/hyp/reentry_kernel.cpp \
	$(HYP_TEST_SYSREGS)))

$(HYP_REENTRY_IMAGE): $(TARGET_TEST_DIR)/hyp_reentry_kernel.bin $(IMAGE_OBJECTS) $(TARGET_LIBFDT) | check-objects
	@$(BUILD_IMAGE) --kernel "$<" --output "$@"

$(HYP_REENTRY_SYMBOLS): $(HYP_REENTRY_IMAGE)
	@mkdir -p $(@D)
	$(TARGET_NM) $<.elf | awk '$$3 == "uefi_reentry" { print "#define IMAGE_UEFI_REENTRY 0x" $$1; n++ } \
		$$3 == "handover_vectors" { print "#define IMAGE_HANDOVER_VECTORS 0x" $$1; n++ } \
		END { exit n != 2 }' > $@.tmp
	mv $@.tmp $@

$(TARGET_TEST_DIR)/obj/tests/target/hyp/reentry_setup.cpp.o: $(HYP_REENTRY_SYMBOLS)
$(TARGET_TEST_DIR)/obj/tests/target/hyp/reentry_setup.cpp.o: TARGET_TEST_DEFINES += -I$(dir $(HYP_REENTRY_SYMBOLS))

HYP_REENTRY_SETUP := tests/target/hyp/reentry_setup.cpp tests/target/hyp/reentry_cpu.S $(HYP_TEST_SYSREGS)
$(eval $(call target_test_program,hyp_reentry_mmu_on,tests/target/hyp/reentry_mmu_on.cpp $(HYP_REENTRY_SETUP)))
$(eval $(call target_test_program,hyp_reentry_mmu_off,tests/target/hyp/reentry_mmu_off.cpp $(HYP_REENTRY_SETUP)))
TARGET_TEST_ARTIFACTS += $(HYP_REENTRY_IMAGE)
