/* devstat64: the device-status data library, as a status monitor sees it.
 *
 * The monitor loads the library by name and calls its exports (by name or by
 * ordinal). Every export reports through the thread's last-error value: 0 on
 * success, else one of the codes below or a Windows code (87 invalid
 * argument, 8 not enough memory, 122 buffer too small with the needed size
 * stored, 13 a query text in an answer tree that does not follow the PJL
 * reply grammar).
 *
 * Memory: every query-tree node, list item and string the library hands to
 * the monitor is a separate block of the Windows global-memory allocator
 * (GlobalAlloc); the monitor releases each of them with GlobalFree. The
 * library never frees the monitor's records, nor the nodes of trees the
 * monitor built itself.
 *
 * All records are little-endian with 8-byte pointers; the byte offsets are
 * part of the interface. */
#ifndef DEVSTAT_H
#define DEVSTAT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define DEVSTAT_STATIC_ASSERT(c, m) static_assert(c, m)
extern "C" {
#else
#define DEVSTAT_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

#if defined(__GNUC__)
#define DEVSTAT_API __attribute__((visibility("default")))
#else
#define DEVSTAT_API
#endif

/* ---- Last-error codes of the library ----------------------------------- */

#define DEVSTAT_ERROR_UNKNOWN_LANGUAGE 0x20000001u /* no such language code, or no ANSI code page */
#define DEVSTAT_ERROR_ANSWER_MISMATCH 0x20000002u  /* the answer does not match the query */
#define DEVSTAT_ERROR_NO_PALETTE 0x20000003u       /* the library has no status-picture palette */
#define DEVSTAT_ERROR_NOT_FOUND 0x2000FFFFu        /* an entry or resource was not found */

/* ---- Arguments ---------------------------------------------------------- */

/* Status kinds: the low 16 bits are 1 (printer engine, PJL and device-ID
 * answers) or 0x8000 (peripheral-management data); a negative 32-bit kind
 * (bit 31 set, e.g. 0x80000001) selects the second message family. */
#define DEVSTAT_KIND_ENGINE 0x0001u
#define DEVSTAT_KIND_PERIPHERAL 0x8000u
#define DEVSTAT_KIND_SECOND_FAMILY 0x80000000u

/* Interface-version bytes: only the low byte of the argument is checked. */
#define DEVSTAT_VERSION_QUERY 2u  /* query and answer calls */
#define DEVSTAT_VERSION_STATUS 3u /* status texts and pictures */

/* Flags of VokCreateQueryInfo (the same bits name information groups). */
#define DEVSTAT_QUERY_DEVICE_ID (0x2u | 0x400u | 0x80000u) /* any: a device-ID request */
#define DEVSTAT_QUERY_CONFIG (0x4u | 0x100u | 0x20000u)    /* any: @PJL INFO CONFIG */
#define DEVSTAT_QUERY_TRAYS 0x8u                           /* cover, slip-sheet, chapter and tray lines */
#define DEVSTAT_QUERY_OUTBINS 0x10u                        /* @PJL INFO OUTBINSTATUS */

/* ---- Query, answer and status trees ------------------------------------- */

/* Node types. */
#define QUERY_NODE_QUERY_ROOT 1    /* root of a query tree; no data */
#define QUERY_NODE_ANSWER_ROOT 2   /* root of an answer tree; no data read */
#define QUERY_NODE_EMUL_ROOT 3     /* root of an answer to the emulation-unique query; 4 bytes: 15 */
#define QUERY_NODE_STATUS_ROOT 10  /* root of a status tree */
#define QUERY_NODE_PJL_TEXT 1000   /* PJL query or reply text with its terminating zero */
#define QUERY_NODE_DEVICE_ID 1002  /* device-ID request (no data) or the device-ID text */

/* One node: a 48-byte head followed by dataSize bytes of data, all in one
 * GlobalAlloc block (not zero-filled). */
typedef struct QueryInfo {
  int32_t type;
  uint32_t reserved0;
  struct QueryInfo* parent;     /* null for a root */
  struct QueryInfo* firstChild;
  struct QueryInfo* nextSibling;
  struct QueryInfo* lastChild;
  uint32_t dataSize;
  uint32_t reserved1;
  /* data follows at offset 48 */
} QueryInfo;

DEVSTAT_STATIC_ASSERT(sizeof(QueryInfo) == 48, "QueryInfo head");
DEVSTAT_STATIC_ASSERT(offsetof(QueryInfo, parent) == 8, "QueryInfo.parent");
DEVSTAT_STATIC_ASSERT(offsetof(QueryInfo, firstChild) == 16, "QueryInfo.firstChild");
DEVSTAT_STATIC_ASSERT(offsetof(QueryInfo, nextSibling) == 24, "QueryInfo.nextSibling");
DEVSTAT_STATIC_ASSERT(offsetof(QueryInfo, lastChild) == 32, "QueryInfo.lastChild");
DEVSTAT_STATIC_ASSERT(offsetof(QueryInfo, dataSize) == 40, "QueryInfo.dataSize");

#define QUERY_INFO_DATA(node) ((void*)((unsigned char*)(node) + sizeof(QueryInfo)))

/* ---- The status record PrnInfoEx ---------------------------------------- */

/* Every list item starts with this head. Items the library creates are
 * zero-filled GlobalAlloc blocks. */
typedef struct PrnListItem {
  struct PrnListItem* next; /* null at the end */
  uint32_t size;            /* size of the item in bytes */
  uint16_t key;             /* the item's number within its list */
} PrnListItem;
DEVSTAT_STATIC_ASSERT(offsetof(PrnListItem, size) == 8, "PrnListItem.size");
DEVSTAT_STATIC_ASSERT(offsetof(PrnListItem, key) == 12, "PrnListItem.key");

/* pEngineStatus: key = status code (low 16 bits). */
typedef struct EngineStatusItem {
  struct EngineStatusItem* next;
  uint32_t size;
  uint16_t key;
  uint16_t reserved;
  int32_t code;    /* the full status code */
  char text[260];  /* status text, "" when none */
} EngineStatusItem;
DEVSTAT_STATIC_ASSERT(sizeof(EngineStatusItem) == 280, "EngineStatusItem");
DEVSTAT_STATIC_ASSERT(offsetof(EngineStatusItem, code) == 16, "EngineStatusItem.code");
DEVSTAT_STATIC_ASSERT(offsetof(EngineStatusItem, text) == 20, "EngineStatusItem.text");

/* pLoadedEmul: key = emulation number. */
typedef struct LoadedEmulItem {
  struct LoadedEmulItem* next;
  uint32_t size;
  uint16_t key;
  char version[18];
} LoadedEmulItem;
DEVSTAT_STATIC_ASSERT(sizeof(LoadedEmulItem) == 32, "LoadedEmulItem");
DEVSTAT_STATIC_ASSERT(offsetof(LoadedEmulItem, version) == 14, "LoadedEmulItem.version");

/* pLoadedFont (key = font number), pDeviceInfo (key = option number) and
 * pOutBinInfo (key = bin number) items: 16 bytes. */
typedef struct SmallListItem {
  struct SmallListItem* next;
  uint32_t size;
  uint16_t key;
  uint16_t value; /* bins: 0 ready, 1 paper present, 2 full; options: 0 */
} SmallListItem;
DEVSTAT_STATIC_ASSERT(sizeof(SmallListItem) == 16, "SmallListItem");
DEVSTAT_STATIC_ASSERT(offsetof(SmallListItem, value) == 14, "SmallListItem.value");

/* Tray flags. */
#define TRAY_FLAG_LOCKED 0x1u
#define TRAY_FLAG_FRONT_COVER 0x4u
#define TRAY_FLAG_SLIP_SHEET 0x8u
#define TRAY_FLAG_CHAPTER 0x20u

/* pTrayInfo: key = input-tray number. */
typedef struct TrayInfoItem {
  struct TrayInfoItem* next;
  uint32_t size;
  uint16_t key;
  uint16_t paperSize;  /* paper-size code */
  uint16_t paperLevel; /* percent */
  uint16_t mediaType;  /* media-type code */
  uint32_t flags;      /* TRAY_FLAG_... */
} TrayInfoItem;
DEVSTAT_STATIC_ASSERT(sizeof(TrayInfoItem) == 24, "TrayInfoItem");
DEVSTAT_STATIC_ASSERT(offsetof(TrayInfoItem, paperSize) == 14, "TrayInfoItem.paperSize");
DEVSTAT_STATIC_ASSERT(offsetof(TrayInfoItem, paperLevel) == 16, "TrayInfoItem.paperLevel");
DEVSTAT_STATIC_ASSERT(offsetof(TrayInfoItem, mediaType) == 18, "TrayInfoItem.mediaType");
DEVSTAT_STATIC_ASSERT(offsetof(TrayInfoItem, flags) == 20, "TrayInfoItem.flags");

/* pEmulUniqInfo: key = 15. */
typedef struct EmulUniqItem {
  struct EmulUniqItem* next;
  uint32_t size;
  uint16_t key;
  uint16_t reserved;
  uint32_t memoryUsage;   /* 1 page, 2 user, 0 other */
  char other[33];
  uint8_t reserved2[3];
  uint32_t imageRotation; /* 1 possible, 2 impossible, 0 other */
  uint32_t reserved3;
} EmulUniqItem;
DEVSTAT_STATIC_ASSERT(sizeof(EmulUniqItem) == 64, "EmulUniqItem");
DEVSTAT_STATIC_ASSERT(offsetof(EmulUniqItem, memoryUsage) == 16, "EmulUniqItem.memoryUsage");
DEVSTAT_STATIC_ASSERT(offsetof(EmulUniqItem, other) == 20, "EmulUniqItem.other");
DEVSTAT_STATIC_ASSERT(offsetof(EmulUniqItem, imageRotation) == 56, "EmulUniqItem.imageRotation");

/* pCounterInfo (key = counter number, 1 = the device-ID counter) and
 * pSupplyInfo (key = supply number). */
typedef struct ValueListItem {
  struct ValueListItem* next;
  uint32_t size;
  uint16_t key;
  uint16_t reserved;
  int32_t value;
  uint32_t reserved2;
} ValueListItem;
DEVSTAT_STATIC_ASSERT(sizeof(ValueListItem) == 24, "ValueListItem");
DEVSTAT_STATIC_ASSERT(offsetof(ValueListItem, value) == 16, "ValueListItem.value");

/* The status record. The monitor allocates it with AT LEAST 404 bytes
 * (PRNINFOEX_MIN_SIZE) and stores that size in `size`; exports that read or
 * fill it refuse a smaller size with 87. The struct below names the fields
 * by offset; with its 8-byte alignment sizeof(PrnInfoEx) is 408, so never
 * allocate, copy or clear it by sizeof: use the record's own size. The
 * library touches nothing beyond byte 404. */
#define PRNINFOEX_MIN_SIZE 404u

typedef struct PrnInfoEx {
  uint32_t size;                     /* 0x000 */
  uint32_t unused004;                /* 0x004 */
  uint32_t engineStatusCount;        /* 0x008 */
  EngineStatusItem* pEngineStatus;   /* 0x010 */
  char* pModelName;                  /* 0x018 */
  char* pMakerName;                  /* 0x020 */
  char* pDescription;                /* 0x028 */
  char* pSYSVersion;                 /* 0x030 system (firmware) version */
  char* pMainProgVersion;            /* 0x038 */
  char* pQPSVersion;                 /* 0x040 */
  uint32_t memoryKB;                 /* 0x048 */
  uint8_t engineState;               /* 0x04C 1 = ready */
  uint8_t modelIndex;                /* 0x04D 255 = unknown */
  uint8_t notReady;                  /* 0x04E */
  uint8_t hasError;                  /* 0x04F */
  uint8_t statusBit22;               /* 0x050 */
  uint8_t noResponse;                /* 0x051 */
  uint8_t unused052[2];              /* 0x052 */
  uint32_t emulWord;                 /* 0x054 */
  uint32_t loadedEmulCount;          /* 0x058 */
  LoadedEmulItem* pLoadedEmul;       /* 0x060 */
  uint32_t loadedFontCount;          /* 0x068 */
  SmallListItem* pLoadedFont;        /* 0x070 */
  uint32_t trayWord;                 /* 0x078 */
  uint32_t trayInfoCount;            /* 0x07C */
  TrayInfoItem* pTrayInfo;           /* 0x080 */
  uint32_t outBinWord;               /* 0x088 */
  uint32_t outBinInfoCount;          /* 0x08C */
  SmallListItem* pOutBinInfo;        /* 0x090 */
  uint32_t deviceInfoCount;          /* 0x098 */
  SmallListItem* pDeviceInfo;        /* 0x0A0 installed options */
  uint32_t emulUniqInfoCount;        /* 0x0A8 */
  EmulUniqItem* pEmulUniqInfo;       /* 0x0B0 */
  uint8_t unused0B8[36];             /* 0x0B8 */
  uint32_t counterInfoCount;         /* 0x0DC */
  ValueListItem* pCounterInfo;       /* 0x0E0 */
  uint32_t supplyInfoCount;          /* 0x0E8 */
  ValueListItem* pSupplyInfo;        /* 0x0F0 */
  uint32_t colorCorrectionCount;     /* 0x0F8 */
  PrnListItem* pColorCorrection;     /* 0x100 */
  uint32_t customMediaInfoCount;     /* 0x108 */
  PrnListItem* pCustomMediaInfo;     /* 0x110 */
  uint8_t device2008;                /* 0x118 */
  uint8_t unused119[PRNINFOEX_MIN_SIZE - 0x119]; /* 0x119 up to byte 404 */
} PrnInfoEx;

DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, engineStatusCount) == 0x008, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pEngineStatus) == 0x010, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pModelName) == 0x018, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pQPSVersion) == 0x040, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, memoryKB) == 0x048, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, engineState) == 0x04C, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, noResponse) == 0x051, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, emulWord) == 0x054, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, loadedEmulCount) == 0x058, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pLoadedEmul) == 0x060, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, loadedFontCount) == 0x068, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pLoadedFont) == 0x070, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, trayWord) == 0x078, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, trayInfoCount) == 0x07C, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pTrayInfo) == 0x080, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, outBinWord) == 0x088, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, outBinInfoCount) == 0x08C, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pOutBinInfo) == 0x090, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, deviceInfoCount) == 0x098, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pDeviceInfo) == 0x0A0, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, emulUniqInfoCount) == 0x0A8, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pEmulUniqInfo) == 0x0B0, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, unused0B8) == 0x0B8, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, counterInfoCount) == 0x0DC, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pCounterInfo) == 0x0E0, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, supplyInfoCount) == 0x0E8, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pSupplyInfo) == 0x0F0, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, colorCorrectionCount) == 0x0F8, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pColorCorrection) == 0x100, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, customMediaInfoCount) == 0x108, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, pCustomMediaInfo) == 0x110, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, device2008) == 0x118, "PrnInfoEx");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfoEx, unused119) + sizeof(((PrnInfoEx*)0)->unused119) == PRNINFOEX_MIN_SIZE,
                      "PrnInfoEx fields end at byte 404");

/* ---- Peripheral-management data PMInfo ---------------------------------- */

/* The monitor's own record of a printer's state, gathered by its own means:
 * a row of 8-byte slots, each a pointer. Any pointer (slot, list array, item,
 * text, second-media value) may be null or all bits set, and any number all
 * bits set: both mean absent. */
#define PMINFO_ABSENT ((void*)(intptr_t)-1)
#define PMINFO_NUMBER_ABSENT 0xFFFFFFFFu

/* Version bytes of VokPMInfoToPrnInfoEx, by kind. */
#define DEVSTAT_VERSION_PMINFO_ENGINE 'd'     /* kind 1 */
#define DEVSTAT_VERSION_PMINFO_PERIPHERAL 'h' /* kind 0x8000 */

/* Slots of kind 1 ('d') and their group flags. */
#define PMINFO_SLOT_STATUS_WORD 0      /* uint32_t*: status word; flag 0x1 */
#define PMINFO_SLOT_FONTS 1            /* PMInfoList of PMFontItem; flag 0x8 */
#define PMINFO_SLOT_EMULATIONS 2       /* PMInfoList of PMEmulItem; flag 0x4 */
#define PMINFO_SLOT_ENGINE_STATUSES 6  /* PMInfoList of PMEngineStatusItem; flag 0x2 */
#define PMINFO_ENGINE_STATUS_WORD 0x1u
#define PMINFO_ENGINE_STATUSES 0x2u
#define PMINFO_ENGINE_EMULATIONS 0x4u
#define PMINFO_ENGINE_FONTS 0x8u

/* Slots of kind 0x8000 ('h') and their group flags. */
#define PMINFO_SLOT_DEVICE 0   /* PMDeviceRecord*; flag 0x1 */
#define PMINFO_SLOT_TRAYS_A 1  /* PMInfoList of PMTrayItemA; flag 0x2 */
#define PMINFO_SLOT_OUTBINS 2  /* PMInfoList of PMOutBinItem; flag 0x4 */
#define PMINFO_SLOT_OPTIONS 6  /* PMInfoList of PMOptionItem; flag 0x40 */
#define PMINFO_SLOT_FLAGS 7    /* PMInfoList of PMFlagItem; flag 0x80 */
#define PMINFO_SLOT_TRAYS_B 10 /* PMInfoList of PMTrayItemB; flag 0x400 */
#define PMINFO_PERIPHERAL_DEVICE 0x1u
#define PMINFO_PERIPHERAL_TRAYS_A 0x2u
#define PMINFO_PERIPHERAL_OUTBINS 0x4u
#define PMINFO_PERIPHERAL_OPTIONS 0x40u
#define PMINFO_PERIPHERAL_FLAGS 0x80u
#define PMINFO_PERIPHERAL_TRAYS_B 0x400u

#define PMINFO_SLOTS 11
typedef struct PMInfo {
  void* slot[PMINFO_SLOTS];
} PMInfo;
DEVSTAT_STATIC_ASSERT(sizeof(PMInfo) == 88, "PMInfo");

/* A list: `count` item pointers in `items`. */
typedef struct PMInfoList {
  uint32_t count;
  uint32_t reserved;
  void** items;
} PMInfoList;
DEVSTAT_STATIC_ASSERT(sizeof(PMInfoList) == 16 && offsetof(PMInfoList, items) == 8, "PMInfoList");

/* The items hold the fields the library reads; the monitor's may be longer. */
typedef struct PMDeviceRecord {
  const char* modelName;
  const char* sysVersion;
  uint32_t memoryBytes;
  uint32_t reserved;
  const char* makerName;
} PMDeviceRecord;
DEVSTAT_STATIC_ASSERT(offsetof(PMDeviceRecord, sysVersion) == 8 && offsetof(PMDeviceRecord, memoryBytes) == 16 &&
                          offsetof(PMDeviceRecord, makerName) == 24,
                      "PMDeviceRecord");

typedef struct PMFontItem {
  const char* name;
} PMFontItem;

typedef struct PMEmulItem {
  uint8_t reserved[8];
  const char* version;
  const char* name;
} PMEmulItem;
DEVSTAT_STATIC_ASSERT(offsetof(PMEmulItem, version) == 8 && offsetof(PMEmulItem, name) == 16, "PMEmulItem");

typedef struct PMEngineStatusItem {
  uint32_t reserved;
  int32_t code;
  const char* text;
  int32_t severity; /* -1 or 3: an error */
  uint32_t reserved2;
} PMEngineStatusItem;
DEVSTAT_STATIC_ASSERT(offsetof(PMEngineStatusItem, code) == 4 && offsetof(PMEngineStatusItem, text) == 8 &&
                          offsetof(PMEngineStatusItem, severity) == 16,
                      "PMEngineStatusItem");

/* Tray state bits: 0x2 or 0x10 empty; else 0x100 10%, 0x200 25%, 0x400 50%,
 * 0x800 75%. Tray flags: 0x100 (form A) custom paper size. */
typedef struct PMTrayItemA {
  const char* name;
  uint32_t state;
  uint8_t reserved12[20];
  uint32_t width;  /* mm */
  uint32_t height; /* mm */
  uint8_t reserved40[16];
  const char* mediaName;
  uint8_t reserved64[24];
  uint32_t mediaBits;  /* bit 23 set: the media is *secondMedia */
  uint32_t reserved92;
  const uint32_t* secondMedia;
  uint32_t reserved104;
  uint32_t flags;
} PMTrayItemA;
DEVSTAT_STATIC_ASSERT(offsetof(PMTrayItemA, state) == 8 && offsetof(PMTrayItemA, width) == 32 &&
                          offsetof(PMTrayItemA, height) == 36 && offsetof(PMTrayItemA, mediaName) == 56 &&
                          offsetof(PMTrayItemA, mediaBits) == 88 && offsetof(PMTrayItemA, secondMedia) == 96 &&
                          offsetof(PMTrayItemA, flags) == 108 && sizeof(PMTrayItemA) == 112,
                      "PMTrayItemA");

typedef struct PMTrayItemB {
  const char* name;
  uint32_t state;
  uint8_t reserved12[20];
  uint32_t width;  /* mm */
  uint32_t height; /* mm */
  const char* mediaName;
  uint8_t reserved48[12];
  uint32_t mediaBits;
  uint32_t reserved64;
  uint32_t flags;
} PMTrayItemB;
DEVSTAT_STATIC_ASSERT(offsetof(PMTrayItemB, state) == 8 && offsetof(PMTrayItemB, width) == 32 &&
                          offsetof(PMTrayItemB, height) == 36 && offsetof(PMTrayItemB, mediaName) == 40 &&
                          offsetof(PMTrayItemB, mediaBits) == 60 && offsetof(PMTrayItemB, flags) == 68 &&
                          sizeof(PMTrayItemB) == 72,
                      "PMTrayItemB");

typedef struct PMOutBinItem {
  const char* name;
  uint32_t state; /* bit 0: full */
  uint32_t reserved;
} PMOutBinItem;
DEVSTAT_STATIC_ASSERT(offsetof(PMOutBinItem, state) == 8, "PMOutBinItem");

typedef struct PMOptionItem {
  uint32_t code;
} PMOptionItem;

typedef struct PMFlagItem {
  uint32_t code; /* 2008: reported at PrnInfoEx offset 0x118 */
} PMFlagItem;

/* ---- The flat status record PrnInfo ------------------------------------- */

/* Groups of VokPrnInfoExToPrnInfo (the same bits as the query flags). */
#define PRNINFO_ENGINE 0x2u     /* engine state, not-ready, bit 22, no-response */
#define PRNINFO_MEMORY 0x4u     /* memory, system version */
#define PRNINFO_TRAYS 0x8u      /* tray sizes, levels and media */
#define PRNINFO_OUTBINS 0x10u
#define PRNINFO_EMULATIONS 0x100u
#define PRNINFO_FONTS 0x200u
#define PRNINFO_DEVICE 0x400u   /* model, maker, description, model index */
#define PRNINFO_DUPLEX 0x20000u
#define PRNINFO_STATUSES 0x80000u

typedef struct PrnInfoPair {
  uint32_t key;
  uint32_t value;
} PrnInfoPair;

/* Exactly 2400 bytes, caller-allocated; every byte is written (zero where a
 * group was not asked). Lists are cut to their tables, strings to their
 * fields. */
#define PRNINFO_SIZE 2400u
typedef struct PrnInfo {
  uint32_t statusSummary;      /* 0x000 one status: its key; else (sum of codes & 0xFFFF) << 16 | 0x6B */
  uint32_t engineState;        /* 0x004 */
  uint32_t trayWord;           /* 0x008 */
  uint32_t unused00C;          /* 0x00C */
  uint32_t memoryKB;           /* 0x010 */
  char sysVersion[16];         /* 0x014 */
  char mainProgVersion[16];    /* 0x024 */
  char qpsVersion[16];         /* 0x034 */
  uint32_t emulWord;           /* 0x044 */
  uint32_t emulKeys[32];       /* 0x048 */
  uint32_t emulCount;          /* 0x0C8 */
  uint32_t fontKeys[32];       /* 0x0CC */
  uint32_t fontCount;          /* 0x14C */
  PrnInfoPair traySizes[64];   /* 0x150 tray key, paper-size code */
  uint32_t trayCount;          /* 0x350 */
  char modelName[256];         /* 0x354 */
  char makerName[16];          /* 0x454 */
  char description[256];       /* 0x464 */
  uint8_t modelIndex;          /* 0x564 */
  uint8_t notReady;            /* 0x565 */
  uint8_t hasError;            /* 0x566 */
  uint8_t statusBit22;         /* 0x567 */
  uint32_t size;               /* 0x568 always 2400 */
  uint8_t unused56C[36];       /* 0x56C */
  PrnInfoPair trayLevels[16];  /* 0x590 tray key, paper level in percent: the first 16 trays */
  uint32_t trayLevelCount;     /* 0x610 pairs stored at 0x590 (at most 16; may differ from trayCount) */
  PrnInfoPair outBins[16];     /* 0x614 bin key, bin state */
  uint32_t outBinCount;        /* 0x694 */
  uint32_t duplex;             /* 0x698 1: option 1 installed */
  uint32_t hardDisk;           /* 0x69C 0x10003: option 3 installed (always written) */
  uint8_t unused6A0[8];        /* 0x6A0 */
  uint32_t optionBits;         /* 0x6A8 0x80 option 21, 0x02 option 6, 0x40 option 38 (always written) */
  uint32_t zero6AC;            /* 0x6AC */
  uint32_t punch;              /* 0x6B0 2 or 8 by the punch options (always written) */
  uint32_t outBinWord;         /* 0x6B4 */
  int32_t statusCodes[32];     /* 0x6B8 */
  uint32_t statusCount;        /* 0x738 */
  uint32_t unused73C;          /* 0x73C */
  uint32_t noResponse;         /* 0x740 */
  uint32_t unused744;          /* 0x744 */
  PrnInfoPair trayMedia[64];   /* 0x748 tray key, media-type code */
  uint8_t unused948[24];       /* 0x948 */
} PrnInfo;
DEVSTAT_STATIC_ASSERT(sizeof(PrnInfo) == PRNINFO_SIZE, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, memoryKB) == 0x010, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, sysVersion) == 0x014, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, emulWord) == 0x044, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, emulCount) == 0x0C8, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, fontCount) == 0x14C, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, traySizes) == 0x150, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, trayCount) == 0x350, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, modelName) == 0x354, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, makerName) == 0x454, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, description) == 0x464, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, modelIndex) == 0x564, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, statusBit22) == 0x567, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, size) == 0x568, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, trayLevels) == 0x590, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, trayLevelCount) == 0x610, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, outBins) == 0x614, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, outBinCount) == 0x694, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, duplex) == 0x698, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, hardDisk) == 0x69C, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, optionBits) == 0x6A8, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, punch) == 0x6B0, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, outBinWord) == 0x6B4, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, statusCodes) == 0x6B8, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, statusCount) == 0x738, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, noResponse) == 0x740, "PrnInfo");
DEVSTAT_STATIC_ASSERT(offsetof(PrnInfo, trayMedia) == 0x748, "PrnInfo");

/* ---- Small records ------------------------------------------------------ */

/* VokGetDllVersion: the caller sets `size` (at least 32). */
typedef struct DllVersionRecord {
  uint32_t size;
  uint32_t fileVersion;   /* major << 24 | minor << 16 | third << 8 | fourth; 0 without version resource */
  uint32_t interface1;    /* 0x02000100 */
  uint32_t interface2;    /* 0x03060000 */
  uint8_t reserved[16];   /* zero */
} DllVersionRecord;
DEVSTAT_STATIC_ASSERT(sizeof(DllVersionRecord) == 32, "DllVersionRecord");

/* VokGetPeripheralProfile. */
typedef struct PeripheralProfile {
  uint32_t value[5];
} PeripheralProfile;
DEVSTAT_STATIC_ASSERT(sizeof(PeripheralProfile) == 20, "PeripheralProfile");

/* ---- Status trees, texts and pictures ----------------------------------- */

/* A status tree: a root of type QUERY_NODE_STATUS_ROOT whose children hold
 * exactly 8 bytes each, a pointer to a PrnInfoEx of at least 404 bytes: the
 * common record (type 2) and the kind's record (type 1 for kind 1; for kind
 * 0x8000 the type equal to the root's data size). The first child of each
 * type counts. */
#define STATUS_NODE_ENGINE 1
#define STATUS_NODE_COMMON 2

/* Text kinds of VokGetStatusString (low byte). */
#define DEVSTAT_TEXT_TITLE 1u
#define DEVSTAT_TEXT_DETAIL 2u

/* Name kinds of VokGetDeviceName and their version bytes. */
#define DEVSTAT_NAME_TRAY 1u   /* key: ANSI tray name; version byte 0x97 */
#define DEVSTAT_NAME_BIN 2u    /* key: ANSI bin name; version byte 0x97 */
#define DEVSTAT_NAME_OPTION 3u /* key: int32_t* option code; version byte 0x96 */
#define DEVSTAT_VERSION_TRAY_BIN_NAME 0x97u
#define DEVSTAT_VERSION_OPTION_NAME 0x96u

/* Raster operations of the picture layers. */
#define STATUS_ROP_COPY 0x00CC0020u /* odd keys */
#define STATUS_ROP_AND 0x008800C6u  /* the "_B" masks of even keys */
#define STATUS_ROP_OR 0x00EE0086u   /* the images of even keys */

/* One layer of a status picture: draw `name` (a bitmap of the library,
 * VokLoadBitmap or VokLoadDIBitmap) at (x, y) with `rop`. */
typedef struct StatusLayer {
  char name[32];
  int32_t x;
  int32_t y;
  uint32_t rop;
  uint8_t key; /* drawing order and identity */
  uint8_t reserved[3];
} StatusLayer;
DEVSTAT_STATIC_ASSERT(sizeof(StatusLayer) == 48, "StatusLayer");
DEVSTAT_STATIC_ASSERT(offsetof(StatusLayer, x) == 32 && offsetof(StatusLayer, y) == 36 &&
                          offsetof(StatusLayer, rop) == 40 && offsetof(StatusLayer, key) == 44,
                      "StatusLayer fields");

#define BITMAP_INFO_MAGIC 201
#define BITMAP_INFO_ENTRY_MAGIC 200

/* The layers of one picture, in drawing order (GlobalAlloc blocks). */
typedef struct BitmapInfoEntry {
  uint8_t magic; /* BITMAP_INFO_ENTRY_MAGIC */
  uint8_t reserved[3];
  uint32_t layerCount;
  uint32_t layerSize; /* 48 */
  uint32_t reserved2;
  StatusLayer* layers;
} BitmapInfoEntry;
DEVSTAT_STATIC_ASSERT(sizeof(BitmapInfoEntry) == 24, "BitmapInfoEntry");
DEVSTAT_STATIC_ASSERT(offsetof(BitmapInfoEntry, layerCount) == 4 && offsetof(BitmapInfoEntry, layerSize) == 8 &&
                          offsetof(BitmapInfoEntry, layers) == 16,
                      "BitmapInfoEntry fields");

/* VokCreateBitmapInfo's result; free it with VokDisposeBitmapInfo. */
typedef struct BitmapInfo {
  uint8_t magic; /* BITMAP_INFO_MAGIC */
  uint8_t reserved[3];
  uint32_t entryCount; /* 1 */
  uint32_t entrySize;  /* 24 */
  uint32_t reserved2;
  BitmapInfoEntry* entries;
} BitmapInfo;
DEVSTAT_STATIC_ASSERT(sizeof(BitmapInfo) == 24, "BitmapInfo");
DEVSTAT_STATIC_ASSERT(offsetof(BitmapInfo, entryCount) == 4 && offsetof(BitmapInfo, entrySize) == 8 &&
                          offsetof(BitmapInfo, entries) == 16,
                      "BitmapInfo fields");

/* ---- Exports (ordinals in brackets) -------------------------------------- */
/* BOOL-style exports return 1 on success, 0 on failure; pointer exports the
 * object or null. The last error is set on every path. */

/* [14] Selects the language of status texts by a two-letter code (any case):
 * JP EN DE FR IT ES NL SV DA NO FI. */
DEVSTAT_API int32_t VokSetLocale(const char* code);
/* [12] */
DEVSTAT_API int32_t VokGetDllVersion(DllVersionRecord* record);
/* [13] *size: in, the caller's room; out, 20. */
DEVSTAT_API int32_t VokGetPeripheralProfile(uint32_t kind, PeripheralProfile* profile, uint32_t* size);
/* [17] This library has no palette: valid arguments give DEVSTAT_ERROR_NO_PALETTE. */
DEVSTAT_API int32_t VokGetPalette(void* palette, uint32_t* size);
/* [9] A query tree for the record (its pTrayInfo, when filled, chooses the
 * trays asked); version byte 2; flags DEVSTAT_QUERY_.... */
DEVSTAT_API QueryInfo* VokCreateQueryInfo(const PrnInfoEx* record, uint32_t version, uint32_t flags);
/* [10] The emulation-unique query; `any` must not be null, emulation must be 15. */
DEVSTAT_API QueryInfo* VokCreateEmulUniqQueryInfo(const void* any, uint32_t version, uint16_t emulation, uint32_t unused);

/* [11] Fills the record from an answer tree the monitor built: a root of
 * type 2 (or 3 for the emulation-unique answer, with the 4-byte value 15)
 * holding the query tree that was sent (type 1) and the answers (types 1000
 * and 1002, texts with their terminating zero inside their data size).
 * DEVSTAT_ERROR_ANSWER_MISMATCH when a category asked was not answered, 13
 * when the query copy's text is not PJL, 87 for a tree of the wrong shape. */
DEVSTAT_API int32_t VokSetCentroDataTo(QueryInfo* answer, uint32_t unused, PrnInfoEx* record, uint32_t version);
/* [7] Converts peripheral-management data: kind 1 with version byte 'd', or
 * kind 0x8000 with 'h'; flags PMINFO_ENGINE_... or PMINFO_PERIPHERAL_... */
DEVSTAT_API int32_t VokPMInfoToPrnInfoEx(uint32_t kind, const PMInfo* info, uint32_t version, uint32_t flags,
                                         PrnInfoEx* record);
/* [8] Flattens the record into `flat` (2400 bytes); flags PRNINFO_.... */
DEVSTAT_API int32_t VokPrnInfoExToPrnInfo(const PrnInfoEx* record, PrnInfo* flat, uint32_t flags);

/* [5] The title (text kind 1) or detail (2) of the status tree's top
 * statuses, in the VokSetLocale language and its ANSI code page; version
 * byte 3. *size: in, the buffer's room; out, the length + 1. A null buffer or
 * a smaller room gives 122 with nothing copied. */
DEVSTAT_API int32_t VokGetStatusString(uint32_t kind, QueryInfo* tree, uint32_t version, uint32_t textKind, char* text,
                                       uint32_t* size);
/* [6] The name of a tray, bin (names compared exactly) or option code
 * (DEVSTAT_NAME_...); *size as for VokGetStatusString. */
DEVSTAT_API int32_t VokGetDeviceName(uint32_t nameKind, const void* key, uint32_t version, char* text, uint32_t* size);
/* [15] The help file of the record's top statuses: always "". */
DEVSTAT_API int32_t VokGetStatusHelpFileName(uint32_t kind, const PrnInfoEx* record, uint32_t unused, char* text,
                                             uint32_t* size);
/* [2] The layers of the status picture; version byte 3. */
DEVSTAT_API BitmapInfo* VokCreateBitmapInfo(uint32_t kind, QueryInfo* tree, uint32_t version);
/* [3] Frees a BitmapInfo, or one entry of it. */
DEVSTAT_API int32_t VokDisposeBitmapInfo(void* info);
/* [4] A bitmap of the library by name (HBITMAP; free it with DeleteObject). */
DEVSTAT_API void* VokLoadBitmap(const char* name);
/* [16] The packed device-independent bitmap of the library's resource (not a
 * copy: valid while the library is loaded). */
DEVSTAT_API const void* VokLoadDIBitmap(const char* name);

typedef int32_t (*VokSetLocaleProc)(const char*);
typedef int32_t (*VokGetDllVersionProc)(DllVersionRecord*);
typedef int32_t (*VokGetPeripheralProfileProc)(uint32_t, PeripheralProfile*, uint32_t*);
typedef int32_t (*VokGetPaletteProc)(void*, uint32_t*);
typedef QueryInfo* (*VokCreateQueryInfoProc)(const PrnInfoEx*, uint32_t, uint32_t);
typedef QueryInfo* (*VokCreateEmulUniqQueryInfoProc)(const void*, uint32_t, uint16_t, uint32_t);
typedef int32_t (*VokSetCentroDataToProc)(QueryInfo*, uint32_t, PrnInfoEx*, uint32_t);
typedef int32_t (*VokPMInfoToPrnInfoExProc)(uint32_t, const PMInfo*, uint32_t, uint32_t, PrnInfoEx*);
typedef int32_t (*VokPrnInfoExToPrnInfoProc)(const PrnInfoEx*, PrnInfo*, uint32_t);
typedef int32_t (*VokGetStatusStringProc)(uint32_t, QueryInfo*, uint32_t, uint32_t, char*, uint32_t*);
typedef int32_t (*VokGetDeviceNameProc)(uint32_t, const void*, uint32_t, char*, uint32_t*);
typedef int32_t (*VokGetStatusHelpFileNameProc)(uint32_t, const PrnInfoEx*, uint32_t, char*, uint32_t*);
typedef BitmapInfo* (*VokCreateBitmapInfoProc)(uint32_t, QueryInfo*, uint32_t);
typedef int32_t (*VokDisposeBitmapInfoProc)(void*);
typedef void* (*VokLoadBitmapProc)(const char*);
typedef const void* (*VokLoadDIBitmapProc)(const char*);

#ifdef __cplusplus
}
#endif

#endif /* DEVSTAT_H */
