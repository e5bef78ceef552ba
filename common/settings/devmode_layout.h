// Byte layout of the driver's device mode (public part, private header, item
// bytes, state flags) and of the item-areas block that holds it in a
// settings context, with the identity tests for incoming device modes.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/devmode.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Sizes (64-bit systems; the 95/98/Me column is what the size accessors
// answer when the platform reports itself as such).

constexpr DWORD kPublicDevmodeSize = 220;
constexpr DWORD kPrivateDevmodeSize = 1016;
constexpr DWORD kDriverDevmodeSize = 1236;
constexpr DWORD kPrinterAreaSize = 5264;
constexpr DWORD kWorkItemAreaSize = 3580;
constexpr DWORD kItemAreasBytes = kDriverDevmodeSize + kPrinterAreaSize + kWorkItemAreaSize;
static_assert(kItemAreasBytes == 10080 && kItemAreasBytes == kItemAreasSize);

constexpr DWORD kPublicDevmodeSize9x = 148;
constexpr DWORD kPrivateDevmodeSize9x = 1024;
constexpr DWORD kDriverDevmodeSize9x = 1172;
constexpr DWORD kItemAreasBytes9x = 10016;

// ---------------------------------------------------------------------------
// Private header: bytes 220-367 of the device mode, byte-packed. Fields that
// are not naturally aligned are read and written with memcpy.

#pragma pack(push, 1)
struct PrivateDevmodeHeader {
  char signature[4];        // "ZELM", no terminator
  DWORD item704;            // 0 in every header the driver builds; bit 0: never park
  char iniFileName[16];     // item 697, ANSI
  char cdcVersion[16];      // item 698, ANSI
  char qpjlVersion[16];     // item 699, ANSI
  char qcomMark[8];         // item 700, "QCOMMON"
  BYTE qcomVersion;         // item 701
  BYTE qcomMember[32];      // item 702
  BYTE qcomCaps[32];        // item 703
  DWORD privateTag;         // model profile slot 33 ("priv")
  DWORD privateSize;        // dmDriverExtra of this driver
  DWORD devmodeVersion;     // model profile slot 35
  WORD area1Offset;         // offsets of the three areas in the item-areas block
  WORD area2Offset;
  WORD area3Offset;
  BYTE unassigned;
};
#pragma pack(pop)
static_assert(sizeof(PrivateDevmodeHeader) == 148);
static_assert(offsetof(PrivateDevmodeHeader, item704) == 4);
static_assert(offsetof(PrivateDevmodeHeader, iniFileName) == 8);
static_assert(offsetof(PrivateDevmodeHeader, cdcVersion) == 24);
static_assert(offsetof(PrivateDevmodeHeader, qpjlVersion) == 40);
static_assert(offsetof(PrivateDevmodeHeader, qcomMark) == 56);
static_assert(offsetof(PrivateDevmodeHeader, qcomVersion) == 64);
static_assert(offsetof(PrivateDevmodeHeader, qcomMember) == 65);
static_assert(offsetof(PrivateDevmodeHeader, qcomCaps) == 97);
static_assert(offsetof(PrivateDevmodeHeader, privateTag) == 129);
static_assert(offsetof(PrivateDevmodeHeader, privateSize) == 133);
static_assert(offsetof(PrivateDevmodeHeader, devmodeVersion) == 137);
static_assert(offsetof(PrivateDevmodeHeader, area1Offset) == 141);
static_assert(offsetof(PrivateDevmodeHeader, area2Offset) == 143);
static_assert(offsetof(PrivateDevmodeHeader, area3Offset) == 145);
static_assert(offsetof(PrivateDevmodeHeader, unassigned) == 147);

// The 18 state-flag bytes at the end of the private part (items 705-722).
struct DmStateFlags {
  BYTE preview;            // 705
  BYTE defaultSettings;    // 706
  BYTE osGeneration;       // 707: 1 before Windows 2000, 2 from it on
  BYTE defaultRst;         // 708
  BYTE installUserCode;    // 709
  BYTE bidiActive;         // 710
  BYTE noPermission;       // 711
  BYTE uiModeChange;       // 712
  BYTE bidiAttribute;      // 713
  BYTE connection;         // 714
  BYTE logCodeUse;         // 715
  BYTE providerUserCode;   // 716
  BYTE jobBinder;          // 717
  BYTE deviceSheet;        // 718
  BYTE providerUserCode2;  // 719
  BYTE terminalServer;     // 720
  BYTE admin;              // 721
  BYTE bidiFunc;           // 722: device function bits
};
static_assert(sizeof(DmStateFlags) == 18);
static_assert(offsetof(DmStateFlags, terminalServer) == 15 && offsetof(DmStateFlags, bidiFunc) == 17);

// The driver's device mode as stored and exchanged.
#pragma pack(push, 1)
struct DriverDevmode {
  DEVMODEW pub;
  PrivateDevmodeHeader header;
  BYTE items[850];          // private items 35-696 at the item table's offsets (368 on)
  DmStateFlags state;
};
#pragma pack(pop)
static_assert(sizeof(DriverDevmode) == kDriverDevmodeSize);
static_assert(offsetof(DriverDevmode, header) == 220);
static_assert(offsetof(DriverDevmode, items) == 368);
static_assert(offsetof(DriverDevmode, state) == 1218);

// Offsets from the first byte of the device mode.
enum DevmodeOffset : DWORD {
  DM_OFF_SIGNATURE = 220,
  DM_OFF_ITEM704 = 224,
  DM_OFF_INI_FILE_NAME = 228,
  DM_OFF_CDC_VERSION = 244,
  DM_OFF_QPJL_VERSION = 260,
  DM_OFF_QCOM_MARK = 276,
  DM_OFF_QCOM_VERSION = 284,
  DM_OFF_QCOM_MEMBER = 285,
  DM_OFF_QCOM_CAPS = 317,
  DM_OFF_PRIVATE_TAG = 349,
  DM_OFF_PRIVATE_SIZE = 353,
  DM_OFF_VERSION = 357,
  DM_OFF_AREA1 = 361,
  DM_OFF_AREA2 = 363,
  DM_OFF_AREA3 = 365,
  DM_OFF_ITEMS = 368,
  DM_OFF_MACHINE_ID = 368,  // item 35 zdmMachineID: the model code
  DM_OFF_DRIVER_TYPE = 811, // item 242 zdmDriverType: the sub-model
  DM_OFF_STATE_FLAGS = 1218,
};

// Every byte an identity test reads lies before this offset.
constexpr DWORD kDmIdentityBytes = DM_OFF_DRIVER_TYPE + 1;

// ---------------------------------------------------------------------------
// The item-areas block of a context: the device mode (area 1), the
// printer-scope items (area 2) and the work items (area 3). Item accessors
// find an area through the offset words of the block's own header.

struct alignas(8) ItemAreas {
  BYTE bytes[kItemAreasBytes];
};
static_assert(sizeof(ItemAreas) == 10080);

// Four pointer-sized slots for the list items 10005, 10007, 10009 and 10011
// (their 4-byte item fields cannot hold a pointer), at byte 1,584 of every
// item-areas buffer, in unused area-2 space. Buffers are 8-byte aligned.
constexpr DWORD kItemPointerSlotOffset = 1584;
constexpr int kItemPointerSlotCount = 4;
void* DmPointerSlotGet(const void* itemAreas, int index);
void DmPointerSlotSet(void* itemAreas, int index, void* value);

// The bytes of a field in an item-areas block: the block, plus the offset
// word of the area (1, 2 or 3) from the block's header, plus the offset.
// Null for another area or a null block.
BYTE* DmAreaFieldAddress(void* itemAreas, UINT area, UINT offset);

// ---------------------------------------------------------------------------
// Size accessors (the Windows 95/98/Me column on such a platform).

DWORD GetPublicDevmodeSize();
DWORD GetPrivateDevmodeSize();
DWORD GetTotalDevmodeSize();
DWORD GetPrinterAreaSize();
DWORD GetItemAreasSize();

// Header writers. DmWriteHeader takes the profile of the context (the
// template's for a null context).
void DmWriteHeader(void* devmode, const SettingsContext* context);
void DmWriteAreaOffsets(void* devmode);

// Identity tests against the template's model profile; 1 or 0. A null device
// mode, or one whose dmSize + dmDriverExtra cannot hold the bytes tested, is
// not the driver's own.
int DmIsOwnDevmode(const DEVMODEW* devmode);
int DmIsOwnModelDevmode(const DEVMODEW* devmode);
int DmIsOwnDevmodeAnyVersion(const DEVMODEW* devmode);
// The tests above against a given profile: tag and model code always, the
// private size and the version when asked, the sub-model rule always.
int DmIdentityCheck(const DEVMODEW* devmode, const ModelProfile* profile, int checkSize, int checkVersion);

// 1 when a public field (offset and width in bytes) lies inside a caller's
// device mode, that is within its dmSize: a field past it does not exist
// there and is never read.
int DmHasPublicField(const DEVMODEW* devmode, DWORD offset, DWORD bytes);

// Unaligned little-endian fields.
WORD DmReadWord(const void* base, DWORD offset);
DWORD DmReadDword(const void* base, DWORD offset);
void DmWriteWord(void* base, DWORD offset, WORD value);
void DmWriteDword(void* base, DWORD offset, DWORD value);
