# Cross-compilation settings shared by the image, the demo kernel and the
# target tests. Every object that goes into the image is built with these.
BUILD ?= build
CROSS ?= arm-none-eabi-
TARGET_CC := $(CROSS)gcc
TARGET_CXX := $(CROSS)g++
TARGET_LD := $(CROSS)ld
TARGET_OBJCOPY := $(CROSS)objcopy
TARGET_OBJDUMP := $(CROSS)objdump
TARGET_READELF := $(CROSS)readelf
TARGET_NM := $(CROSS)nm

# ARMv4 A32 code runs on every supported core; -fpic with hidden visibility
# makes every data access pc-relative, so compiled code needs no GOT slot
# and no load-time relocation. -mno-unaligned-access because the MMU may be
# off (strongly-ordered memory) while it runs. One section per function and
# per object lets the image's link drop whatever nothing refers to.
TARGET_ARCHFLAGS := -march=armv4 -marm -mfloat-abi=soft -mno-unaligned-access
TARGET_CXXFLAGS := $(TARGET_ARCHFLAGS) -std=c++20 -Os -g -ffunction-sections -fdata-sections \
  -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics \
  -fno-use-cxa-atexit -nostdlib -fno-short-enums -fpic -fvisibility=hidden \
  -fno-builtin -fno-tree-loop-distribute-patterns -fno-strict-aliasing -fno-tree-switch-conversion \
  -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables \
  -include common/visibility.h -Wall -Wextra -I. \
  -Icommon/libc_shim -I$(BUILD)/libfdt/include
TARGET_ASFLAGS := $(TARGET_ARCHFLAGS) -I. -g

# The payload's xz options, written once in tools/image_xz_options (which
# tools/build_image.sh reads too): one stream, one block, Arm branch filter
# then LZMA2 with a 32 MiB dictionary, CRC32 check. IMAGE_XZ makes a
# kernel's stream as the image carries it, for the tests that need the
# stream on its own.
IMAGE_XZ_OPTIONS_FILE := tools/image_xz_options
IMAGE_XZ_OPTIONS := $(shell cat $(IMAGE_XZ_OPTIONS_FILE))
IMAGE_XZ := xz $(IMAGE_XZ_OPTIONS)

# The armel build of Debian's libfdt, fetched by tools/fetch_target_libfdt.sh.
TARGET_LIBFDT := $(BUILD)/libfdt/lib/libfdt.a

# Make sees only file dates: objects also depend on this record of the
# compiler and its flags, rewritten whenever they change, so a changed flag
# rebuilds every object instead of linking stale ones.
TARGET_FLAGS_STAMP := $(BUILD)/target_flags.txt
TARGET_FLAGS_NOW := $(TARGET_CXX) $(TARGET_CXXFLAGS) ; $(TARGET_CC) $(TARGET_ASFLAGS)
ifneq ($(TARGET_FLAGS_NOW),$(file <$(TARGET_FLAGS_STAMP)))
$(shell mkdir -p $(BUILD))
$(file >$(TARGET_FLAGS_STAMP),$(TARGET_FLAGS_NOW))
endif
