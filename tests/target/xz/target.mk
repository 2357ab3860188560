include tests/target/common/common.mk

# A stream of the demo kernel made as the image build makes its payload.
XZ_SAMPLE_PLAIN := $(BUILD)/kernel/demo_kernel.bin
XZ_SAMPLE_STREAM := $(TARGET_TEST_DIR)/xz_sample.xz
$(XZ_SAMPLE_STREAM): $(XZ_SAMPLE_PLAIN)
	@mkdir -p $(@D)
	xz --format=xz --check=crc32 --threads=1 --arm --lzma2=preset=9e,dict=32MiB --stdout $< > $@.tmp
	mv $@.tmp $@
$(TARGET_TEST_DIR)/obj/tests/target/xz/xz_sample.S.o: $(XZ_SAMPLE_STREAM) $(XZ_SAMPLE_PLAIN)
$(TARGET_TEST_DIR)/obj/tests/target/xz/xz_sample.S.o: TARGET_TEST_DEFINES := \
	-DXZ_SAMPLE_STREAM='"$(abspath $(XZ_SAMPLE_STREAM))"' -DXZ_SAMPLE_PLAIN='"$(abspath $(XZ_SAMPLE_PLAIN))"'

$(eval $(call target_test_program,xz_alignment,tests/target/xz/xz_alignment_test.cpp \
	tests/target/xz/xz_sample.S $(wildcard xz/*.cpp) common/string.cpp))
