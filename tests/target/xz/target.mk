include tests/target/common/common.mk

# The decoder as the image carries it: the image's own objects, built with
# the image's flags, and the string routines they call.
XZ_IMAGE_OBJECTS := $(filter $(BUILD)/obj/xz/%,$(IMAGE_OBJECTS)) $(BUILD)/obj/common/string.cpp.o

# A stream of the demo kernel made as the image build makes its payload.
XZ_SAMPLE_PLAIN := $(BUILD)/kernel/demo_kernel.bin
XZ_SAMPLE_STREAM := $(TARGET_TEST_DIR)/xz_sample.xz
$(XZ_SAMPLE_STREAM): $(XZ_SAMPLE_PLAIN)
	@mkdir -p $(@D)
	$(IMAGE_XZ) --stdout $< > $@.tmp
	mv $@.tmp $@
$(TARGET_TEST_DIR)/obj/tests/target/xz/xz_sample.S.o: $(XZ_SAMPLE_STREAM) $(XZ_SAMPLE_PLAIN)
$(TARGET_TEST_DIR)/obj/tests/target/xz/xz_sample.S.o: TARGET_TEST_DEFINES := \
	-DXZ_SAMPLE_STREAM='"$(abspath $(XZ_SAMPLE_STREAM))"' -DXZ_SAMPLE_PLAIN='"$(abspath $(XZ_SAMPLE_PLAIN))"'

$(eval $(call target_test_program,xz_alignment,tests/target/xz/xz_alignment_test.cpp tests/target/xz/xz_sample.S \
	tests/target/common/fault_report.cpp tests/target/common/fault_entry.S))
$(TARGET_TEST_DIR)/xz_alignment.elf: $(XZ_IMAGE_OBJECTS)

# The corpus: streams of small generated inputs made by the host xz.
XZ_CORPUS_DIR := $(TARGET_TEST_DIR)/xz_corpus
XZ_CORPUS_LISTING := $(XZ_CORPUS_DIR)/corpus.inc
$(XZ_CORPUS_LISTING): tests/target/xz/make_corpus.py
	rm -rf $(XZ_CORPUS_DIR)
	python3 $< $(XZ_CORPUS_DIR)
$(TARGET_TEST_DIR)/obj/tests/target/xz/xz_corpus.S.o: $(XZ_CORPUS_LISTING)
$(TARGET_TEST_DIR)/obj/tests/target/xz/xz_corpus.S.o: TARGET_TEST_DEFINES := \
	-DXZ_CORPUS_LISTING='"$(abspath $(XZ_CORPUS_LISTING))"'

XZ_CORPUS_TEST_SOURCES := tests/target/xz/xz_corpus.S tests/target/xz/corpus.cpp \
	tests/target/xz/decode_once.cpp tests/target/xz/guarded_heap.cpp tests/target/xz/guarded_memory.cpp \
	tests/target/common/fault_report.cpp tests/target/common/fault_entry.S \
	tests/target/common/unmapped_megabyte.cpp
$(eval $(call target_test_program,xz_corpus,tests/target/xz/xz_corpus_test.cpp $(XZ_CORPUS_TEST_SOURCES)))
$(TARGET_TEST_DIR)/xz_corpus.elf: $(XZ_IMAGE_OBJECTS)
$(eval $(call target_test_program,xz_corrupt,tests/target/xz/xz_corrupt_test.cpp $(XZ_CORPUS_TEST_SOURCES)))
$(TARGET_TEST_DIR)/xz_corrupt.elf: $(XZ_IMAGE_OBJECTS)

# Streams coded by hand whose matches reach before the dictionary's start.
XZ_DICT_START_DIR := $(TARGET_TEST_DIR)/xz_dictionary_start
XZ_DICT_START_LISTING := $(XZ_DICT_START_DIR)/corpus.inc
$(XZ_DICT_START_LISTING): tests/target/xz/make_dictionary_start_streams.py tests/target/xz/make_corpus.py
	rm -rf $(XZ_DICT_START_DIR)
	python3 $< $(XZ_DICT_START_DIR)
$(TARGET_TEST_DIR)/obj/xz_dictionary_start/xz_corpus.S.o: tests/target/xz/xz_corpus.S $(XZ_DICT_START_LISTING)
	@mkdir -p $(@D)
	$(TARGET_CC) $(TARGET_ASFLAGS) -DXZ_CORPUS_LISTING='"$(abspath $(XZ_DICT_START_LISTING))"' -c $< -o $@
$(eval $(call target_test_program,xz_dictionary_start,tests/target/xz/xz_dictionary_start_test.cpp \
	$(filter-out tests/target/xz/xz_corpus.S,$(XZ_CORPUS_TEST_SOURCES))))
$(TARGET_TEST_DIR)/xz_dictionary_start.elf: $(XZ_IMAGE_OBJECTS) $(TARGET_TEST_DIR)/obj/xz_dictionary_start/xz_corpus.S.o
