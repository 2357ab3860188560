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
#define EFI_ERROR_BIT ((UINTN)1 << (sizeof(UINTN) * 8 - 1))
#define EFI_ERROR_CODE(code) (EFI_ERROR_BIT | (UINTN)(code))
#define EFI_ERROR(status) (((status) & EFI_ERROR_BIT) != 0)

#define EFI_SUCCESS ((EFI_STATUS)0)
#define EFI_LOAD_ERROR EFI_ERROR_CODE(1)
#define EFI_INVALID_PARAMETER EFI_ERROR_CODE(2)
#define EFI_UNSUPPORTED EFI_ERROR_CODE(3)
#define EFI_BAD_BUFFER_SIZE EFI_ERROR_CODE(4)
#define EFI_BUFFER_TOO_SMALL EFI_ERROR_CODE(5)
#define EFI_NOT_READY EFI_ERROR_CODE(6)
#define EFI_DEVICE_ERROR EFI_ERROR_CODE(7)
#define EFI_WRITE_PROTECTED EFI_ERROR_CODE(8)
#define EFI_OUT_OF_RESOURCES EFI_ERROR_CODE(9)
#define EFI_VOLUME_CORRUPTED EFI_ERROR_CODE(10)
#define EFI_VOLUME_FULL EFI_ERROR_CODE(11)
#define EFI_NO_MEDIA EFI_ERROR_CODE(12)
#define EFI_MEDIA_CHANGED EFI_ERROR_CODE(13)
#define EFI_NOT_FOUND EFI_ERROR_CODE(14)
#define EFI_ACCESS_DENIED EFI_ERROR_CODE(15)
#define EFI_NO_RESPONSE EFI_ERROR_CODE(16)
#define EFI_NO_MAPPING EFI_ERROR_CODE(17)
#define EFI_TIMEOUT EFI_ERROR_CODE(18)
#define EFI_NOT_STARTED EFI_ERROR_CODE(19)
#define EFI_ALREADY_STARTED EFI_ERROR_CODE(20)
#define EFI_ABORTED EFI_ERROR_CODE(21)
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

#define EVT_TIMER 0x80000000u
#define EVT_RUNTIME 0x40000000u
#define EVT_NOTIFY_WAIT 0x00000100u
#define EVT_NOTIFY_SIGNAL 0x00000200u
#define EVT_SIGNAL_EXIT_BOOT_SERVICES 0x00000201u
#define EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE 0x60000202u

#define TPL_APPLICATION 4
#define TPL_CALLBACK 8
#define TPL_NOTIFY 16
#define TPL_HIGH_LEVEL 31

#define EFI_PAGE_SIZE 4096u

struct EFI_MEMORY_DESCRIPTOR {
    uint32_t Type;
    EFI_PHYSICAL_ADDRESS PhysicalStart;
    EFI_VIRTUAL_ADDRESS VirtualStart;
    uint64_t NumberOfPages;
    uint64_t Attribute;
};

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

struct EFI_BOOT_SERVICES {
    EFI_TABLE_HEADER Hdr;
    EFI_UNUSED_SERVICE RaiseTPL;
    EFI_UNUSED_SERVICE RestoreTPL;
    EFI_STATUS(EFIAPI *AllocatePages)
    (EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type, UINTN pages,
     EFI_PHYSICAL_ADDRESS *memory);
    EFI_STATUS(EFIAPI *FreePages)(EFI_PHYSICAL_ADDRESS memory, UINTN pages);
    EFI_STATUS(EFIAPI *GetMemoryMap)
    (UINTN *map_size, EFI_MEMORY_DESCRIPTOR *map, UINTN *map_key,
     UINTN *descriptor_size, uint32_t *descriptor_version);
    EFI_STATUS(EFIAPI *AllocatePool)
    (EFI_MEMORY_TYPE pool_type, UINTN size, void **buffer);
    EFI_STATUS(EFIAPI *FreePool)(void *buffer);
    EFI_STATUS(EFIAPI *CreateEvent)
    (uint32_t type, EFI_TPL notify_tpl, EFI_EVENT_NOTIFY notify_function,
     void *notify_context, EFI_EVENT *event);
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
    (EFI_LOCATE_SEARCH_TYPE search_type, const EFI_GUID *protocol,
     void *search_key, UINTN *buffer_size, EFI_HANDLE *buffer);
    EFI_STATUS(EFIAPI *LocateDevicePath)
    (const EFI_GUID *protocol, EFI_DEVICE_PATH_PROTOCOL **device_path,
     EFI_HANDLE *device);
    EFI_STATUS(EFIAPI *InstallConfigurationTable)
    (const EFI_GUID *guid, void *table);
    EFI_UNUSED_SERVICE LoadImage;
    EFI_UNUSED_SERVICE StartImage;
    EFI_UNUSED_SERVICE Exit;
    EFI_UNUSED_SERVICE UnloadImage;
    EFI_STATUS(EFIAPI *ExitBootServices)(EFI_HANDLE image_handle, UINTN map_key);
    EFI_UNUSED_SERVICE GetNextMonotonicCount;
    EFI_UNUSED_SERVICE Stall;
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
    (const CHAR16 *name, const EFI_GUID *vendor, uint32_t *attributes,
     UINTN *data_size, void *data);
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
static_assert(offsetof(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, WaitForKey) == 8);
static_assert(offsetof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString) == 4);
static_assert(sizeof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL) == 40);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle) == 12);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptionsSize) == 24);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions) == 28);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageSize) == 40);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, Unload) == 56);
static_assert(sizeof(EFI_LOADED_IMAGE_PROTOCOL) == 64);
#endif
