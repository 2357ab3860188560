# Building target test programs. A fragment under tests/target/<area>/
# calls, for each program:
#   $(eval $(call target_test_program,NAME,SOURCES))
# which builds $(BUILD)/target/NAME.bin from the given .S/.cpp sources plus
# the common entry and checks, and adds it to TARGET_TEST_ARTIFACTS.
ifndef TARGET_TEST_COMMON
TARGET_TEST_COMMON := 1
TARGET_TEST_DIR := $(BUILD)/target
TARGET_TEST_COMMON_SOURCES := tests/target/common/test_entry.S tests/target/common/target_test.cpp

# Dependencies tracked as the image build tracks them: a changed header
# (say a macro the decompressor shares with a probe) rebuilds the programs.
# The device-tree library's headers come with its fetch.
$(TARGET_TEST_DIR)/obj/%.S.o: %.S $(TARGET_FLAGS_STAMP)
	@mkdir -p $(@D)
	$(TARGET_CC) $(TARGET_ASFLAGS) $(TARGET_TEST_DEFINES) -MMD -MP -c $< -o $@
$(TARGET_TEST_DIR)/obj/%.cpp.o: %.cpp $(TARGET_FLAGS_STAMP) | $(TARGET_LIBFDT)
	@mkdir -p $(@D)
	$(TARGET_CXX) $(TARGET_CXXFLAGS) $(TARGET_TEST_DEFINES) -MMD -MP -c $< -o $@

define target_test_program
$(TARGET_TEST_DIR)/$(1).elf: $(patsubst %,$(TARGET_TEST_DIR)/obj/%.o,$(2) $(TARGET_TEST_COMMON_SOURCES)) tests/target/common/target_test.ld
	$(TARGET_LD) --fix-v4bx -z noexecstack -T tests/target/common/target_test.ld -o $$@ $$(filter %.o,$$^) $$(TARGET_TEST_LIBS)
$(TARGET_TEST_DIR)/$(1).bin: $(TARGET_TEST_DIR)/$(1).elf
	$(TARGET_OBJCOPY) -O binary $$< $$@
TARGET_TEST_ARTIFACTS += $(TARGET_TEST_DIR)/$(1).bin
-include $(patsubst %,$(TARGET_TEST_DIR)/obj/%.d,$(2))
endef
-include $(patsubst %,$(TARGET_TEST_DIR)/obj/%.d,$(TARGET_TEST_COMMON_SOURCES))
endif
