# make bench-arm: guest instructions per decoded byte of the boot image
# (entry to kernel entry) and of Debian's armel liblzma decoding the same
# stream bare-metal, both counted under QEMU (-M virt, cortex-a15) by the
# plugin in this directory. Two payloads of Arm code from Debian armel
# packages, each at xz presets 6 and 9e. Not part of make test; the first
# run downloads the packages.
BENCH_DIR := $(BUILD)/bench
BENCH_BYTES := 33554432
BENCH_PAYLOAD_gcc := gcc-12 cpp-12
BENCH_PAYLOAD_libs := libc6 libstdc++6 libperl5.36 libavcodec59 libqt5gui5 libqt5core5a \
	libqt5widgets5 libgtk-3-0 binutils-arm-linux-gnueabi
BENCH_STREAMS := gcc-6 gcc-9e libs-6 libs-9e
BENCH_LIBLZMA := $(BENCH_DIR)/liblzma/root/usr/lib/arm-linux-gnueabi/liblzma.a
BENCH_PLUGIN := $(BENCH_DIR)/insn_count_plugin.so

.PHONY: bench-arm
.SECONDARY: $(BENCH_DIR)/gcc.bin $(BENCH_DIR)/libs.bin $(BENCH_STREAMS:%=$(BENCH_DIR)/%.xz) \
	$(BENCH_STREAMS:%=$(BENCH_DIR)/%.liblzma_stream.o)

$(BENCH_DIR)/%.bin:
	tools/bench/make_payload.sh $@ $(BENCH_BYTES) $(BENCH_PAYLOAD_$*)

# The image's own options (tools/image_xz_options) at preset $(1).
BENCH_XZ = xz $(subst preset=9e,preset=$(1),$(IMAGE_XZ_OPTIONS)) --stdout
$(BENCH_DIR)/%-6.xz: $(BENCH_DIR)/%.bin
	$(call BENCH_XZ,6) $< > $@.tmp && mv $@.tmp $@
$(BENCH_DIR)/%-9e.xz: $(BENCH_DIR)/%.bin
	$(call BENCH_XZ,9e) $< > $@.tmp && mv $@.tmp $@

$(BENCH_DIR)/%.img: $(BENCH_DIR)/%.xz $(IMAGE_OBJECTS) $(IMAGE_BUILD_INPUTS) | check-objects
	@$(BUILD_IMAGE) --stream $< --size $(BENCH_BYTES) --output $@

$(BENCH_LIBLZMA):
	tools/bench/fetch_armel_packages.sh $(BENCH_DIR)/liblzma liblzma-dev

$(BENCH_DIR)/liblzma_decode.o: tools/bench/liblzma_decode.cpp
	@mkdir -p $(@D)
	$(TARGET_CXX) $(TARGET_CXXFLAGS) -O2 -DEXPECTED_SIZE=$(BENCH_BYTES) -c $< -o $@
$(BENCH_DIR)/%.liblzma_stream.o: tools/bench/liblzma_stream.S $(BENCH_DIR)/%.xz
	$(TARGET_CC) $(TARGET_ASFLAGS) -DSTREAM_FILE='"$(abspath $(BENCH_DIR)/$*.xz)"' -c $< -o $@
$(BENCH_DIR)/test_entry.o: tests/target/common/test_entry.S
	@mkdir -p $(@D)
	$(TARGET_CC) $(TARGET_ASFLAGS) -c $< -o $@
# The image's own memcpy and memset serve liblzma too.
$(BENCH_DIR)/%.liblzma.elf: $(BENCH_DIR)/%.liblzma_stream.o $(BENCH_DIR)/test_entry.o $(BENCH_DIR)/liblzma_decode.o \
		$(BUILD)/obj/common/string.cpp.o $(BENCH_LIBLZMA) tools/bench/liblzma_decode.ld
	$(TARGET_LD) -z noexecstack -T tools/bench/liblzma_decode.ld -o $@ $(filter %.o %.a,$^) \
		$$($(TARGET_CC) -print-libgcc-file-name)

$(BENCH_PLUGIN): tools/bench/insn_count_plugin.c
	@mkdir -p $(@D)
	gcc -O2 -shared -fPIC -Wall -Wextra -o $@ $<

bench-arm: $(BENCH_PLUGIN) $(BENCH_STREAMS:%=$(BENCH_DIR)/%.img) $(BENCH_STREAMS:%=$(BENCH_DIR)/%.liblzma.elf)
	tools/bench/run_bench.sh $(BENCH_PLUGIN) $(BENCH_DIR) $(BENCH_BYTES) $(BENCH_STREAMS)
