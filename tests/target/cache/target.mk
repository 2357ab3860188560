# Target tests of the cache operations: the decompressor's cache objects
# linked with a shim that calls them under their register contract.
include tests/target/common/common.mk

CACHE_ROUTINES := decompressor/cache_dispatch.S decompressor/cache_section_map.S \
	decompressor/cache_v4.S decompressor/cache_v6.S decompressor/cache_v7.S \
	decompressor/cache_fa526.S decompressor/cache_mpu.S
CACHE_TEST_COMMON := $(CACHE_ROUTINES) tests/target/cache/cache_shim.S tests/target/cache/cache_test.cpp \
	common/string.cpp
CACHE_MMU_COMMON := $(CACHE_TEST_COMMON) tests/target/cache/mmu_class_checks.cpp

$(eval $(call target_test_program,cache_v4_mmu,tests/target/cache/v4_mmu_test.cpp $(CACHE_MMU_COMMON)))
$(eval $(call target_test_program,cache_v6_mmu,tests/target/cache/v6_mmu_test.cpp $(CACHE_MMU_COMMON)))
$(eval $(call target_test_program,cache_v7_mmu,tests/target/cache/v7_mmu_test.cpp $(CACHE_MMU_COMMON)))
$(eval $(call target_test_program,cache_v7_no_vmsa,tests/target/cache/v7_no_vmsa_test.cpp $(CACHE_TEST_COMMON)))
$(eval $(call target_test_program,cache_mpu,tests/target/cache/mpu_test.cpp $(CACHE_TEST_COMMON)))
$(eval $(call target_test_program,cache_catch_all,tests/target/cache/catch_all_test.cpp $(CACHE_TEST_COMMON)))
$(eval $(call target_test_program,cache_row_search,tests/target/cache/row_search_test.cpp $(CACHE_TEST_COMMON)))
$(eval $(call target_test_program,cache_line_walk,tests/target/cache/line_walk_test.cpp \
	tests/target/cache/line_walk_probe.S $(CACHE_TEST_COMMON)))
$(eval $(call target_test_program,cache_section_map_top,tests/target/cache/section_map_top_test.cpp \
	$(CACHE_MMU_COMMON)))
