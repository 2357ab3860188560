include tests/target/common/common.mk
$(eval $(call target_test_program,fdt_library_guard,tests/target/fdt/library_guard_test.cpp \
	decompressor/library_got.cpp decompressor/stack_guard.cpp decompressor/memory_base.cpp \
	common/device_tree_check.cpp common/string.cpp tests/target/common/fault_report.cpp \
	tests/target/common/fault_entry.S))
# The device-tree library is linked from its archive.
$(TARGET_TEST_DIR)/fdt_library_guard.elf: $(TARGET_LIBFDT)
$(TARGET_TEST_DIR)/fdt_library_guard.elf: TARGET_TEST_LIBS := $(TARGET_LIBFDT)
$(TARGET_TEST_DIR)/obj/decompressor/memory_base.cpp.o: $(TARGET_LIBFDT)
