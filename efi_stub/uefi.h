// The UEFI types the stub talks to the firmware with, written for 32-bit
// Arm. Host builds use the same declarations with native pointer sizes, so
// the layout checks below only run where pointers are 32 bits wide.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define EFIAPI

typedef uintptr_t UINTN;
typedef intptr_t INTN;
typedef uint8_t BOOLEAN;
typedef char16_t CHAR16;
typedef UINTN EFI_STATUS;
typedef void *EFI_HANDLE;
typedef void *EFI_EVENT;
typedef UINTN EFI_TPL;
typedef uint64_t EFI_PHYSICAL_ADDRESS;
typedef uint64_t EFI_VIRTUAL_ADDRESS;

// Error codes carry the top bit of the native word.
#define EFI_ERROR_BIT        ((UINTN)1 << (sizeof(UINTN) * 8 - 1))
#define EFI_ERROR_CODE(code) (EFI_ERROR_BIT | (UINTN)(code))
#define EFI_ERROR(status)    (((status)&EFI_ERROR_BIT) != 0)

#define EFI_SUCCESS            ((EFI_STATUS)0)
#define EFI_LOAD_ERROR         EFI_ERROR_CODE(1)
#define EFI_INVALID_PARAMETER  EFI_ERROR_CODE(2)
#define EFI_UNSUPPORTED        EFI_ERROR_CODE(3)
#define EFI_BAD_BUFFER_SIZE    EFI_ERROR_CODE(4)
#define EFI_BUFFER_TOO_SMALL   EFI_ERROR_CODE(5)
#define EFI_NOT_READY          EFI_ERROR_CODE(6)
#define EFI_DEVICE_ERROR       EFI_ERROR_CODE(7)
#define EFI_WRITE_PROTECTED    EFI_ERROR_CODE(8)
#define EFI_OUT_OF_RESOURCES   EFI_ERROR_CODE(9)
#define EFI_VOLUME_CORRUPTED   EFI_ERROR_CODE(10)
#define EFI_VOLUME_FULL        EFI_ERROR_CODE(11)
#define EFI_NO_MEDIA           EFI_ERROR_CODE(12)
#define EFI_MEDIA_CHANGED      EFI_ERROR_CODE(13)
#define EFI_NOT_FOUND          EFI_ERROR_CODE(14)
#define EFI_ACCESS_DENIED      EFI_ERROR_CODE(15)
#define EFI_NO_RESPONSE        EFI_ERROR_CODE(16)
#define EFI_NO_MAPPING         EFI_ERROR_CODE(17)
#define EFI_TIMEOUT            EFI_ERROR_CODE(18)
#define EFI_NOT_STARTED        EFI_ERROR_CODE(19)
#define EFI_ALREADY_STARTED    EFI_ERROR_CODE(20)
#define EFI_ABORTED            EFI_ERROR_CODE(21)
#define EFI_SECURITY_VIOLATION EFI_ERROR_CODE(26)

struct EFI_GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// Memory types (EFI_MEMORY_TYPE is a 32-bit enumeration in the ABI).
typedef uint32_t EFI_MEMORY_TYPE;
enum : uint32_t {
    EfiReservedMemoryType = 0,
    EfiLoaderCode = 1,
    EfiLoaderData = 2,
    EfiBootServicesCode = 3,
    EfiBootServicesData = 4,
    EfiRuntimeServicesCode = 5,
    EfiRuntimeServicesData = 6,
    EfiConventionalMemory = 7,
    EfiUnusableMemory = 8,
    EfiACPIReclaimMemory = 9,
    EfiACPIMemoryNVS = 10,
    EfiMemoryMappedIO = 11,
    EfiMemoryMappedIOPortSpace = 12,
    EfiPalCode = 13,
    EfiPersistentMemory = 14,
    EfiUnacceptedMemoryType = 15,
    EfiMaxMemoryType = 16,
};

typedef uint32_t EFI_ALLOCATE_TYPE;
enum : uint32_t {
    AllocateAnyPages = 0,
    AllocateMaxAddress = 1,
    AllocateAddress = 2,
};

typedef uint32_t EFI_TIMER_DELAY;
enum : uint32_t {
    TimerCancel = 0,
    TimerPeriodic = 1,
    TimerRelative = 2,
};

typedef uint32_t EFI_LOCATE_SEARCH_TYPE;
enum : uint32_t {
    AllHandles = 0,
    ByRegisterNotify = 1,
    ByProtocol = 2,
};

#define EVT_TIMER                         0x80000000u
#define EVT_RUNTIME                       0x40000000u
#define EVT_NOTIFY_WAIT                   0x00000100u
#define EVT_NOTIFY_SIGNAL                 0x00000200u
#define EVT_SIGNAL_EXIT_BOOT_SERVICES     0x00000201u
#define EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE 0x60000202u

#define TPL_APPLICATION 4
#define TPL_CALLBACK    8
#define TPL_NOTIFY      16
#define TPL_HIGH_LEVEL  31

#define EFI_PAGE_SIZE 4096u

struct EFI_MEMORY_DESCRIPTOR {
    uint32_t Type;
    EFI_PHYSICAL_ADDRESS PhysicalStart;
    EFI_VIRTUAL_ADDRESS VirtualStart;
    uint64_t NumberOfPages;
    uint64_t Attribute;
};

// Attribute bit of regions the runtime services need after the exit.
#define EFI_MEMORY_RUNTIME 0x8000000000000000ull

struct EFI_TABLE_HEADER {
    uint64_t Signature;
    uint32_t Revision;
    uint32_t HeaderSize;
    uint32_t CRC32;
    uint32_t Reserved;
};

#define EFI_SYSTEM_TABLE_SIGNATURE 0x5453595320494249ull

struct EFI_CONFIGURATION_TABLE {
    EFI_GUID VendorGuid;
    void *VendorTable;
};

struct EFI_DEVICE_PATH_PROTOCOL {
    uint8_t Type;
    uint8_t SubType;
    uint8_t Length[2];
};

// A service slot the stub never calls: only its position matters.
typedef void(EFIAPI *EFI_UNUSED_SERVICE)(void);

typedef void(EFIAPI *EFI_EVENT_NOTIFY)(EFI_EVENT event, void *context);

// --- PCI I/O ---------------------------------------------------------------

typedef uint32_t EFI_PCI_IO_PROTOCOL_WIDTH;
enum : uint32_t {
    EfiPciIoWidthUint8 = 0,
    EfiPciIoWidthUint16 = 1,
    EfiPciIoWidthUint32 = 2,
};

struct EFI_PCI_IO_PROTOCOL;
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_CONFIG)(EFI_PCI_IO_PROTOCOL *self,
                                                       EFI_PCI_IO_PROTOCOL_WIDTH width,
                                                       uint32_t offset, UINTN count, void *buffer);

struct EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS {
    EFI_PCI_IO_PROTOCOL_CONFIG Read;
    EFI_PCI_IO_PROTOCOL_CONFIG Write;
};

struct EFI_PCI_IO_PROTOCOL_ACCESS {
    EFI_UNUSED_SERVICE Read;
    EFI_UNUSED_SERVICE Write;
};

struct EFI_PCI_IO_PROTOCOL {
    EFI_UNUSED_SERVICE PollMem;
    EFI_UNUSED_SERVICE PollIo;
    EFI_PCI_IO_PROTOCOL_ACCESS Mem;
    EFI_PCI_IO_PROTOCOL_ACCESS Io;
    EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS Pci;
    EFI_UNUSED_SERVICE CopyMem;
    EFI_UNUSED_SERVICE Map;
    EFI_UNUSED_SERVICE Unmap;
    EFI_UNUSED_SERVICE AllocateBuffer;
    EFI_UNUSED_SERVICE FreeBuffer;
    EFI_UNUSED_SERVICE Flush;
    EFI_STATUS(EFIAPI *GetLocation)
    (EFI_PCI_IO_PROTOCOL *self, UINTN *segment, UINTN *bus, UINTN *device, UINTN *function);
    EFI_UNUSED_SERVICE Attributes;
    EFI_UNUSED_SERVICE GetBarAttributes;
    EFI_UNUSED_SERVICE SetBarAttributes;
    uint64_t RomSize;
    void *RomImage;
};

static constexpr EFI_GUID EFI_PCI_IO_PROTOCOL_GUID = {
    0x4cf5b200, 0x68b8, 0x4ca5, {0x9e, 0xec, 0xb2, 0x3e, 0x3f, 0x50, 0x02, 0x9a}};

// The firmware's flattened device tree, as a configuration table.
static constexpr EFI_GUID EFI_DTB_TABLE_GUID = {
    0xb1b621d5, 0xf19c, 0x41a5, {0x83, 0x0b, 0xd9, 0x15, 0x2c, 0x69, 0xaa, 0xe0}};

struct EFI_BOOT_SERVICES {
    EFI_TABLE_HEADER Hdr;
    EFI_UNUSED_SERVICE RaiseTPL;
    EFI_UNUSED_SERVICE RestoreTPL;
    EFI_STATUS(EFIAPI *AllocatePages)
    (EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type, UINTN pages,
     EFI_PHYSICAL_ADDRESS *memory);
    EFI_STATUS(EFIAPI *FreePages)(EFI_PHYSICAL_ADDRESS memory, UINTN pages);
    EFI_STATUS(EFIAPI *GetMemoryMap)
    (UINTN *map_size, EFI_MEMORY_DESCRIPTOR *map, UINTN *map_key, UINTN *descriptor_size,
     uint32_t *descriptor_version);
    EFI_STATUS(EFIAPI *AllocatePool)
    (EFI_MEMORY_TYPE pool_type, UINTN size, void **buffer);
    EFI_STATUS(EFIAPI *FreePool)(void *buffer);
    EFI_STATUS(EFIAPI *CreateEvent)
    (uint32_t type, EFI_TPL notify_tpl, EFI_EVENT_NOTIFY notify_function, void *notify_context,
     EFI_EVENT *event);
    EFI_STATUS(EFIAPI *SetTimer)
    (EFI_EVENT event, EFI_TIMER_DELAY type, uint64_t trigger_time);
    EFI_STATUS(EFIAPI *WaitForEvent)
    (UINTN number_of_events, EFI_EVENT *events, UINTN *index);
    EFI_UNUSED_SERVICE SignalEvent;
    EFI_STATUS(EFIAPI *CloseEvent)(EFI_EVENT event);
    EFI_UNUSED_SERVICE CheckEvent;
    EFI_UNUSED_SERVICE InstallProtocolInterface;
    EFI_UNUSED_SERVICE ReinstallProtocolInterface;
    EFI_UNUSED_SERVICE UninstallProtocolInterface;
    EFI_STATUS(EFIAPI *HandleProtocol)
    (EFI_HANDLE handle, const EFI_GUID *protocol, void **interface);
    void *Reserved;
    EFI_UNUSED_SERVICE RegisterProtocolNotify;
    EFI_STATUS(EFIAPI *LocateHandle)
    (EFI_LOCATE_SEARCH_TYPE search_type, const EFI_GUID *protocol, void *search_key,
     UINTN *buffer_size, EFI_HANDLE *buffer);
    EFI_STATUS(EFIAPI *LocateDevicePath)
    (const EFI_GUID *protocol, EFI_DEVICE_PATH_PROTOCOL **device_path, EFI_HANDLE *device);
    EFI_STATUS(EFIAPI *InstallConfigurationTable)
    (const EFI_GUID *guid, void *table);
    EFI_UNUSED_SERVICE LoadImage;
    EFI_UNUSED_SERVICE StartImage;
    EFI_UNUSED_SERVICE Exit;
    EFI_UNUSED_SERVICE UnloadImage;
    EFI_STATUS(EFIAPI *ExitBootServices)(EFI_HANDLE image_handle, UINTN map_key);
    EFI_UNUSED_SERVICE GetNextMonotonicCount;
    EFI_STATUS(EFIAPI *Stall)(UINTN microseconds);
    EFI_UNUSED_SERVICE SetWatchdogTimer;
    EFI_UNUSED_SERVICE ConnectController;
    EFI_STATUS(EFIAPI *DisconnectController)
    (EFI_HANDLE controller, EFI_HANDLE driver_image, EFI_HANDLE child);
    EFI_UNUSED_SERVICE OpenProtocol;
    EFI_UNUSED_SERVICE CloseProtocol;
    EFI_UNUSED_SERVICE OpenProtocolInformation;
    EFI_UNUSED_SERVICE ProtocolsPerHandle;
    EFI_UNUSED_SERVICE LocateHandleBuffer;
    EFI_STATUS(EFIAPI *LocateProtocol)
    (const EFI_GUID *protocol, void *registration, void **interface);
    EFI_UNUSED_SERVICE InstallMultipleProtocolInterfaces;
    EFI_UNUSED_SERVICE UninstallMultipleProtocolInterfaces;
    EFI_UNUSED_SERVICE CalculateCrc32;
    EFI_UNUSED_SERVICE CopyMem;
    EFI_UNUSED_SERVICE SetMem;
    EFI_UNUSED_SERVICE CreateEventEx;
};

struct EFI_RUNTIME_SERVICES {
    EFI_TABLE_HEADER Hdr;
    EFI_UNUSED_SERVICE GetTime;
    EFI_UNUSED_SERVICE SetTime;
    EFI_UNUSED_SERVICE GetWakeupTime;
    EFI_UNUSED_SERVICE SetWakeupTime;
    EFI_STATUS(EFIAPI *SetVirtualAddressMap)
    (UINTN map_size, UINTN descriptor_size, uint32_t descriptor_version,
     EFI_MEMORY_DESCRIPTOR *virtual_map);
    EFI_UNUSED_SERVICE ConvertPointer;
    EFI_STATUS(EFIAPI *GetVariable)
    (const CHAR16 *name, const EFI_GUID *vendor, uint32_t *attributes, UINTN *data_size,
     void *data);
    EFI_UNUSED_SERVICE GetNextVariableName;
    EFI_UNUSED_SERVICE SetVariable;
    EFI_UNUSED_SERVICE GetNextHighMonotonicCount;
    EFI_UNUSED_SERVICE ResetSystem;
    EFI_UNUSED_SERVICE UpdateCapsule;
    EFI_UNUSED_SERVICE QueryCapsuleCapabilities;
    EFI_UNUSED_SERVICE QueryVariableInfo;
};

struct EFI_INPUT_KEY {
    uint16_t ScanCode;
    CHAR16 UnicodeChar;
};

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
    EFI_STATUS(EFIAPI *Reset)
    (EFI_SIMPLE_TEXT_INPUT_PROTOCOL *self, BOOLEAN extended_verification);
    EFI_STATUS(EFIAPI *ReadKeyStroke)
    (EFI_SIMPLE_TEXT_INPUT_PROTOCOL *self, EFI_INPUT_KEY *key);
    EFI_EVENT WaitForKey;
};

struct SIMPLE_TEXT_OUTPUT_MODE {
    int32_t MaxMode;
    int32_t Mode;
    int32_t Attribute;
    int32_t CursorColumn;
    int32_t CursorRow;
    BOOLEAN CursorVisible;
};

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
    EFI_STATUS(EFIAPI *Reset)
    (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, BOOLEAN extended_verification);
    EFI_STATUS(EFIAPI *OutputString)
    (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, const CHAR16 *string);
    EFI_UNUSED_SERVICE TestString;
    EFI_UNUSED_SERVICE QueryMode;
    EFI_UNUSED_SERVICE SetMode;
    EFI_UNUSED_SERVICE SetAttribute;
    EFI_UNUSED_SERVICE ClearScreen;
    EFI_UNUSED_SERVICE SetCursorPosition;
    EFI_UNUSED_SERVICE EnableCursor;
    SIMPLE_TEXT_OUTPUT_MODE *Mode;
};

struct EFI_SYSTEM_TABLE {
    EFI_TABLE_HEADER Hdr;
    CHAR16 *FirmwareVendor;
    uint32_t FirmwareRevision;
    EFI_HANDLE ConsoleInHandle;
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL *ConIn;
    EFI_HANDLE ConsoleOutHandle;
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut;
    EFI_HANDLE StandardErrorHandle;
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *StdErr;
    EFI_RUNTIME_SERVICES *RuntimeServices;
    EFI_BOOT_SERVICES *BootServices;
    UINTN NumberOfTableEntries;
    EFI_CONFIGURATION_TABLE *ConfigurationTable;
};

struct EFI_LOADED_IMAGE_PROTOCOL {
    uint32_t Revision;
    EFI_HANDLE ParentHandle;
    EFI_SYSTEM_TABLE *SystemTable;
    EFI_HANDLE DeviceHandle;
    EFI_DEVICE_PATH_PROTOCOL *FilePath;
    void *Reserved;
    uint32_t LoadOptionsSize;
    void *LoadOptions;
    void *ImageBase;
    uint64_t ImageSize;
    EFI_MEMORY_TYPE ImageCodeType;
    EFI_MEMORY_TYPE ImageDataType;
    EFI_UNUSED_SERVICE Unload;
};

// Internal linkage: each user gets its own copy in read-only data, reached
// pc-relative.
static constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID = {
    0x5b1b31a1, 0x9562, 0x11d2, {0x8e, 0x3f, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

// --- Variables -----------------------------------------------------------

#define EFI_VARIABLE_NON_VOLATILE 0x00000001u

static constexpr EFI_GUID EFI_GLOBAL_VARIABLE_GUID = {
    0x8be4df61, 0x93ca, 0x11d2, {0xaa, 0x0d, 0x00, 0xe0, 0x98, 0x03, 0x2b, 0x8c}};

// --- TCG2 (TPM 2.0) --------------------------------------------------------

typedef uint32_t EFI_TCG2_EVENT_LOG_FORMAT;
#define EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 0x00000001u
#define EFI_TCG2_EVENT_LOG_FORMAT_TCG_2   0x00000002u

struct EFI_TCG2_PROTOCOL {
    EFI_UNUSED_SERVICE GetCapability;
    EFI_STATUS(EFIAPI *GetEventLog)
    (EFI_TCG2_PROTOCOL *self, EFI_TCG2_EVENT_LOG_FORMAT format, EFI_PHYSICAL_ADDRESS *first_entry,
     EFI_PHYSICAL_ADDRESS *last_entry, BOOLEAN *truncated);
    EFI_UNUSED_SERVICE HashLogExtendEvent;
    EFI_UNUSED_SERVICE SubmitCommand;
    EFI_UNUSED_SERVICE GetActivePcrBanks;
    EFI_UNUSED_SERVICE SetActivePcrBanks;
    EFI_UNUSED_SERVICE GetResultOfSetActivePcrBanks;
};

static constexpr EFI_GUID EFI_TCG2_PROTOCOL_GUID = {
    0x607f766c, 0x7455, 0x42be, {0x93, 0x0b, 0xe4, 0xd7, 0x6d, 0xb2, 0x72, 0x0f}};
static constexpr EFI_GUID EFI_TCG2_FINAL_EVENTS_TABLE_GUID = {
    0x1e2ed096, 0x30e2, 0x4254, {0xbd, 0x89, 0x86, 0x3b, 0xbe, 0xf8, 0x23, 0x25}};

// --- Random numbers --------------------------------------------------------

struct EFI_RNG_PROTOCOL {
    EFI_UNUSED_SERVICE GetInfo;
    EFI_STATUS(EFIAPI *GetRNG)
    (EFI_RNG_PROTOCOL *self, const EFI_GUID *algorithm, UINTN length, uint8_t *value);
};

static constexpr EFI_GUID EFI_RNG_PROTOCOL_GUID = {
    0x3152bca5, 0xeade, 0x433d, {0x86, 0x2e, 0xc0, 0x1c, 0xdc, 0x29, 0x1f, 0x44}};
static constexpr EFI_GUID EFI_RNG_ALGORITHM_RAW = {
    0xe43176d7, 0xb6e8, 0x4827, {0xb7, 0x84, 0x7f, 0xfd, 0xc4, 0xb6, 0x85, 0x61}};

// --- Files -----------------------------------------------------------------

#define EFI_FILE_MODE_READ 0x0000000000000001ull

struct EFI_TIME {
    uint16_t Year;
    uint8_t Month;
    uint8_t Day;
    uint8_t Hour;
    uint8_t Minute;
    uint8_t Second;
    uint8_t Pad1;
    uint32_t Nanosecond;
    int16_t TimeZone;
    uint8_t Daylight;
    uint8_t Pad2;
};

// The fixed part; FileName follows it.
struct EFI_FILE_INFO {
    uint64_t Size;
    uint64_t FileSize;
    uint64_t PhysicalSize;
    EFI_TIME CreateTime;
    EFI_TIME LastAccessTime;
    EFI_TIME ModificationTime;
    uint64_t Attribute;
};

struct EFI_FILE_PROTOCOL {
    uint64_t Revision;
    EFI_STATUS(EFIAPI *Open)
    (EFI_FILE_PROTOCOL *self, EFI_FILE_PROTOCOL **new_handle, const CHAR16 *file_name,
     uint64_t open_mode, uint64_t attributes);
    EFI_STATUS(EFIAPI *Close)(EFI_FILE_PROTOCOL *self);
    EFI_UNUSED_SERVICE Delete;
    EFI_STATUS(EFIAPI *Read)(EFI_FILE_PROTOCOL *self, UINTN *buffer_size, void *buffer);
    EFI_UNUSED_SERVICE Write;
    EFI_UNUSED_SERVICE GetPosition;
    EFI_UNUSED_SERVICE SetPosition;
    EFI_STATUS(EFIAPI *GetInfo)
    (EFI_FILE_PROTOCOL *self, const EFI_GUID *information_type, UINTN *buffer_size, void *buffer);
    EFI_UNUSED_SERVICE SetInfo;
    EFI_UNUSED_SERVICE Flush;
};

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
    uint64_t Revision;
    EFI_STATUS(EFIAPI *OpenVolume)
    (EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *self, EFI_FILE_PROTOCOL **root);
};

static constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID = {
    0x964e5b22, 0x6459, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};
static constexpr EFI_GUID EFI_FILE_INFO_ID = {
    0x09576e92, 0x6d3f, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

// --- LoadFile2 -------------------------------------------------------------

struct EFI_LOAD_FILE2_PROTOCOL {
    EFI_STATUS(EFIAPI *LoadFile)
    (EFI_LOAD_FILE2_PROTOCOL *self, EFI_DEVICE_PATH_PROTOCOL *file_path, BOOLEAN boot_policy,
     UINTN *buffer_size, void *buffer);
};

static constexpr EFI_GUID EFI_LOAD_FILE2_PROTOCOL_GUID = {
    0x4006c0c1, 0xfcb3, 0x403e, {0x99, 0x6d, 0x4a, 0x6c, 0x87, 0x24, 0xe0, 0x6d}};

// --- Graphics output -------------------------------------------------------

typedef uint32_t EFI_GRAPHICS_PIXEL_FORMAT;
enum : uint32_t {
    PixelRedGreenBlueReserved8BitPerColor = 0,
    PixelBlueGreenRedReserved8BitPerColor = 1,
    PixelBitMask = 2,
    PixelBltOnly = 3,
    PixelFormatMax = 4,
};

struct EFI_PIXEL_BITMASK {
    uint32_t RedMask;
    uint32_t GreenMask;
    uint32_t BlueMask;
    uint32_t ReservedMask;
};

struct EFI_GRAPHICS_OUTPUT_MODE_INFORMATION {
    uint32_t Version;
    uint32_t HorizontalResolution;
    uint32_t VerticalResolution;
    EFI_GRAPHICS_PIXEL_FORMAT PixelFormat;
    EFI_PIXEL_BITMASK PixelInformation;
    uint32_t PixelsPerScanLine;
};

struct EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE {
    uint32_t MaxMode;
    uint32_t Mode;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info;
    UINTN SizeOfInfo;
    EFI_PHYSICAL_ADDRESS FrameBufferBase;
    UINTN FrameBufferSize;
};

struct EFI_GRAPHICS_OUTPUT_PROTOCOL {
    EFI_STATUS(EFIAPI *QueryMode)
    (EFI_GRAPHICS_OUTPUT_PROTOCOL *self, uint32_t mode_number, UINTN *size_of_info,
     EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info);
    EFI_STATUS(EFIAPI *SetMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL *self, uint32_t mode_number);
    EFI_UNUSED_SERVICE Blt;
    EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE *Mode;
};

static constexpr EFI_GUID EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID = {
    0x9042a9de, 0x23dc, 0x4a38, {0x96, 0xfb, 0x7a, 0xde, 0xd0, 0x80, 0x51, 0x6a}};
static constexpr EFI_GUID EFI_CONSOLE_OUT_DEVICE_GUID = {
    0xd3b36f2c, 0xd551, 0x11d4, {0x9a, 0x46, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(EFI_GUID) == 16);
static_assert(sizeof(EFI_TABLE_HEADER) == 24);
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 20);
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40);
static_assert(offsetof(EFI_MEMORY_DESCRIPTOR, PhysicalStart) == 8);
static_assert(offsetof(EFI_SYSTEM_TABLE, FirmwareVendor) == 24);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConIn) == 36);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConOut) == 44);
static_assert(offsetof(EFI_SYSTEM_TABLE, RuntimeServices) == 56);
static_assert(offsetof(EFI_SYSTEM_TABLE, BootServices) == 60);
static_assert(offsetof(EFI_SYSTEM_TABLE, NumberOfTableEntries) == 64);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConfigurationTable) == 68);
static_assert(sizeof(EFI_SYSTEM_TABLE) == 72);
static_assert(offsetof(EFI_BOOT_SERVICES, RaiseTPL) == 24);
static_assert(offsetof(EFI_BOOT_SERVICES, AllocatePages) == 32);
static_assert(offsetof(EFI_BOOT_SERVICES, GetMemoryMap) == 40);
static_assert(offsetof(EFI_BOOT_SERVICES, AllocatePool) == 44);
static_assert(offsetof(EFI_BOOT_SERVICES, FreePool) == 48);
static_assert(offsetof(EFI_BOOT_SERVICES, CreateEvent) == 52);
static_assert(offsetof(EFI_BOOT_SERVICES, SetTimer) == 56);
static_assert(offsetof(EFI_BOOT_SERVICES, WaitForEvent) == 60);
static_assert(offsetof(EFI_BOOT_SERVICES, CloseEvent) == 68);
static_assert(offsetof(EFI_BOOT_SERVICES, HandleProtocol) == 88);
static_assert(offsetof(EFI_BOOT_SERVICES, LocateHandle) == 100);
static_assert(offsetof(EFI_BOOT_SERVICES, LocateDevicePath) == 104);
static_assert(offsetof(EFI_BOOT_SERVICES, InstallConfigurationTable) == 108);
static_assert(offsetof(EFI_BOOT_SERVICES, ExitBootServices) == 128);
static_assert(offsetof(EFI_BOOT_SERVICES, DisconnectController) == 148);
static_assert(offsetof(EFI_BOOT_SERVICES, LocateProtocol) == 172);
static_assert(offsetof(EFI_BOOT_SERVICES, CreateEventEx) == 196);
static_assert(sizeof(EFI_BOOT_SERVICES) == 200);
static_assert(offsetof(EFI_RUNTIME_SERVICES, SetVirtualAddressMap) == 40);
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetVariable) == 48);
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 80);
static_assert(offsetof(EFI_MEMORY_DESCRIPTOR, NumberOfPages) == 24);
static_assert(offsetof(EFI_PCI_IO_PROTOCOL, Pci) == 24);
static_assert(offsetof(EFI_PCI_IO_PROTOCOL, GetLocation) == 56);
static_assert(offsetof(EFI_PCI_IO_PROTOCOL, RomSize) == 72);
static_assert(sizeof(EFI_PCI_IO_PROTOCOL) == 88);
static_assert(offsetof(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, WaitForKey) == 8);
static_assert(offsetof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString) == 4);
static_assert(sizeof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL) == 40);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle) == 12);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptionsSize) == 24);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions) == 28);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageSize) == 40);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, Unload) == 56);
static_assert(sizeof(EFI_LOADED_IMAGE_PROTOCOL) == 64);
static_assert(offsetof(EFI_BOOT_SERVICES, Stall) == 136);
static_assert(offsetof(EFI_TCG2_PROTOCOL, GetEventLog) == 4);
static_assert(offsetof(EFI_RNG_PROTOCOL, GetRNG) == 4);
static_assert(sizeof(EFI_TIME) == 16);
static_assert(sizeof(EFI_FILE_INFO) == 80);
static_assert(offsetof(EFI_FILE_PROTOCOL, Open) == 8);
static_assert(offsetof(EFI_FILE_PROTOCOL, Read) == 20);
static_assert(offsetof(EFI_FILE_PROTOCOL, GetInfo) == 36);
static_assert(offsetof(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume) == 8);
static_assert(sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION) == 36);
static_assert(offsetof(EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE, FrameBufferBase) == 16);
static_assert(sizeof(EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE) == 32);
static_assert(offsetof(EFI_GRAPHICS_OUTPUT_PROTOCOL, Mode) == 12);
#endif
