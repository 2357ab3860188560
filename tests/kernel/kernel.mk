# The bundled demo kernel: the payload every boot test decodes and enters.
# Included by the root Makefile, or run alone from the repository root:
#   make -f tests/kernel/kernel.mk BUILD=build demo-kernels
BUILD ?= build
ifndef TARGET_CXXFLAGS
include tools/target.mk
endif

DEMO_KERNEL_DIR := $(BUILD)/kernel
DEMO_KERNEL_PAD_SIZE ?= 25165824
DEMO_KERNEL_OBJS := $(addprefix $(DEMO_KERNEL_DIR)/, entry.o cpu.o console.o chosen.o demo_main.o)

.PHONY: demo-kernels
demo-kernels: $(DEMO_KERNEL_DIR)/demo_kernel.bin $(DEMO_KERNEL_DIR)/demo_kernel_24m.bin \
	$(DEMO_KERNEL_DIR)/demo_kernel_plus1.bin

$(DEMO_KERNEL_DIR)/%.o: tests/kernel/%.S tests/common/semihosting.h $(TARGET_FLAGS_STAMP)
	@mkdir -p $(@D)
	$(TARGET_CC) $(TARGET_ASFLAGS) -c $< -o $@

$(DEMO_KERNEL_DIR)/%.o: tests/kernel/%.cpp tests/kernel/console.h tests/kernel/cpu.h tests/kernel/chosen.h \
		tests/common/semihosting.h $(TARGET_FLAGS_STAMP)
	@mkdir -p $(@D)
	$(TARGET_CXX) $(TARGET_CXXFLAGS) -c $< -o $@

# Position independence is checked, not assumed: no absolute address and no
# GOT slot may reach the linked program.
$(DEMO_KERNEL_DIR)/demo_kernel.elf: $(DEMO_KERNEL_OBJS) tests/kernel/demo_kernel.ld
	$(TARGET_LD) --fix-v4bx -T tests/kernel/demo_kernel.ld -o $@ $(DEMO_KERNEL_OBJS)
	@TARGET_READELF=$(TARGET_READELF) tools/check_relocations.sh $(DEMO_KERNEL_OBJS) || { rm -f $@; exit 1; }

$(DEMO_KERNEL_DIR)/demo_kernel.raw: $(DEMO_KERNEL_DIR)/demo_kernel.elf
	$(TARGET_OBJCOPY) -O binary $< $@

$(DEMO_KERNEL_DIR)/demo_kernel.bin: $(DEMO_KERNEL_DIR)/demo_kernel.raw tools/pad_and_crc.py
	python3 tools/pad_and_crc.py $< $@

$(DEMO_KERNEL_DIR)/demo_kernel_24m.bin: $(DEMO_KERNEL_DIR)/demo_kernel.raw tools/pad_and_crc.py
	python3 tools/pad_and_crc.py --size $(DEMO_KERNEL_PAD_SIZE) $< $@

# One byte longer than demo_kernel.bin: the two sides of a placement
# boundary.
$(DEMO_KERNEL_DIR)/demo_kernel_plus1.bin: $(DEMO_KERNEL_DIR)/demo_kernel.raw $(DEMO_KERNEL_DIR)/demo_kernel.bin tools/pad_and_crc.py
	python3 tools/pad_and_crc.py --size $$(( $$(stat -c %s $(DEMO_KERNEL_DIR)/demo_kernel.bin) + 1 )) $< $@
