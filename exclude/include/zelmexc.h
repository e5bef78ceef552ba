/* zelmexc.h: the application API of zelmexc.dll, for C and C++ callers.
 *
 * An application loads zelmexc.dll, learns the driver's API level
 * (ZELMDrvCheckAPIVer), opens an instance on a printer (ZELMDrvEnable),
 * agrees a level (ZELMDrvInit), asks capabilities and statuses, and closes
 * the instance (ZELMDrvDisable). Texts are ANSI in the system code page;
 * integers in records and answers are 32-bit little-endian. The library is
 * never told a buffer's size: a list is fetched in two calls, first without
 * a buffer for its size, then with a buffer of at least that size. */
#ifndef ZELMEXC_H
#define ZELMEXC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An instance; 0 is none. */
typedef uint32_t ZELMDRVHANDLE;

/* The record ZELMDrvInit reads: only apiLevel, the level the application
 * was written for. */
typedef struct ApiInitRecord {
  int32_t size;
  int32_t apiLevel;
} ApiInitRecord;

#define ZELM_API_LEVEL_DEFAULT 3
#define ZELM_API_LEVEL_MAX 16

/* Last-error codes of an instance (reported from API level 9 on). */
#define ZELM_ERR_NONE 0
#define ZELM_ERR_DEVMODE_KIND 1
#define ZELM_ERR_NOT_SUPPORTED 2
#define ZELM_ERR_NOT_OFFERED 3
#define ZELM_ERR_MISSING_ARGUMENT 5
#define ZELM_ERR_VERSION 6
#define ZELM_ERR_REFUSED 7
#define ZELM_ERR_NOT_TRUETYPE 8
#define ZELM_ERR_NO_WATERMARK 9
#define ZELM_ERR_BAD_PATH 10
#define ZELM_ERR_BAD_CHARACTER 11
#define ZELM_ERR_SUBID_SET 12
#define ZELM_ERR_SUBID_GET 13
#define ZELM_ERR_ADMIN 14
#define ZELM_ERR_COMBINATION 15
#define ZELM_ERR_INTERNAL 100
#define ZELM_ERR_BIDI_FAILED 200
#define ZELM_ERR_BIDI_MEMORY 201
#define ZELM_ERR_BIDI_NOT_SUPPORTED 202
#define ZELM_ERR_MACRO_LOCKED 1000
#define ZELM_ERR_FILE_MODEL 1001
#define ZELM_ERR_TERMINAL_DEVMODE 1002

/* The head every status value record starts with. */
typedef struct ZelmStatusRecord {
  int32_t version; /* on set the caller's layout; on get the layout filled */
  int32_t value;   /* most statuses: the main setting's device-mode value */
  int32_t fields[5];
  int32_t on;      /* statuses with an on/off switch: 0 off */
} ZelmStatusRecord;

#ifdef __cplusplus
static_assert(sizeof(ZelmStatusRecord) == 32, "status record head");
static_assert(offsetof(ZelmStatusRecord, value) == 4, "value");
static_assert(offsetof(ZelmStatusRecord, on) == 28, "on word");
#else
_Static_assert(sizeof(ZelmStatusRecord) == 32, "status record head");
_Static_assert(offsetof(ZelmStatusRecord, value) == 4, "value");
_Static_assert(offsetof(ZelmStatusRecord, on) == 28, "on word");
#endif

/* Value records of the paper, print-method, user-ID and paper-rotation
 * statuses (7, 8, 10, 26, 28). Lengths are in the settings' display unit
 * (0.1 mm or 0.01 inch); texts are ANSI and must end inside their field. */
typedef struct ZelmPaperSizeRecord {
  int32_t version;
  int32_t paperSize;   /* 7: dmPaperSize (256 custom); 8: output paper (448 custom, 1024 as the document) */
  int32_t width;
  int32_t length;
  int32_t orientation; /* custom size orientation: 7 from version 2, 8 from version 3 */
  int32_t reserved[3];
} ZelmPaperSizeRecord;

typedef struct ZelmPaperRotationRecord {
  int32_t version;
  int32_t rotation;     /* zdmExtOutputPaperRotation */
  int32_t rotationMode; /* version 2 on */
  int32_t nupLayout;    /* version 3 */
  int32_t bookLayout;   /* version 3 */
  int32_t reserved[3];
} ZelmPaperRotationRecord;

#pragma pack(push, 1)
typedef struct ZelmUserIdRecord {
  int32_t version;
  int32_t reserved;
  int32_t flags; /* get: 0x1 a user ID was filled */
  char userId[9];
  char rest[371];
} ZelmUserIdRecord;

/* Status 10; flags name the fields the record carries (version 1 uses
 * 0x1-0x40, version 2 up to 0x100, version 3 all). */
#define ZELM_PM_USER_ID 0x1
#define ZELM_PM_JOB_PASSWORD 0x2
#define ZELM_PM_STORED_PASSWORD 0x4
#define ZELM_PM_OWNER_NAME 0x8
#define ZELM_PM_DOCUMENT_NAME 0x10
#define ZELM_PM_MERGE_FILE 0x20
#define ZELM_PM_OVERLAY_PATH 0x40
#define ZELM_PM_JOB_PASSWORD8 0x80
#define ZELM_PM_STORED_PASSWORD8 0x100
#define ZELM_PM_DOCUMENT_NAME8 0x200
#define ZELM_PM_DOCUMENT_NAME9 0x400
#define ZELM_PM_STORED_PASSWORD9 0x800
#define ZELM_PM_DOCUMENT_NAME10 0x1000
#define ZELM_PM_STORED_PASSWORD10 0x2000
#define ZELM_PM_SHARED_PRINT_DATA 0x4000
typedef struct ZelmPrintMethodRecord {
  int32_t version;
  int32_t method;
  int32_t flags;
  char userId[9];
  char jobPassword[5];
  char storedPassword[5];
  char ownerName[17];
  char documentName[17];
  char mergeFileName[65];
  char overlayPath[260];
  char jobPassword8[9];      /* version 2 on */
  char storedPassword8[9];   /* version 2 on */
  char documentName8[17];    /* version 3 */
  char documentName9[17];
  char storedPassword9[9];
  char documentName10[17];
  char storedPassword10[9];
  char reserved[3];
  int32_t sharedPrintData;   /* version 3 */
} ZelmPrintMethodRecord;
#pragma pack(pop)

#ifdef __cplusplus
#define ZELM_RECORD_ASSERT static_assert
#else
#define ZELM_RECORD_ASSERT _Static_assert
#endif
ZELM_RECORD_ASSERT(sizeof(ZelmPaperSizeRecord) == 32, "paper record");
ZELM_RECORD_ASSERT(offsetof(ZelmPaperSizeRecord, orientation) == 16, "paper orientation");
ZELM_RECORD_ASSERT(sizeof(ZelmPaperRotationRecord) == 32, "rotation record");
ZELM_RECORD_ASSERT(offsetof(ZelmPaperRotationRecord, bookLayout) == 16, "book layout");
ZELM_RECORD_ASSERT(sizeof(ZelmUserIdRecord) == 392, "user ID record");
ZELM_RECORD_ASSERT(offsetof(ZelmUserIdRecord, userId) == 12, "user ID");
ZELM_RECORD_ASSERT(sizeof(ZelmPrintMethodRecord) == 484, "print method record");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, jobPassword) == 21, "job password");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, storedPassword) == 26, "stored password");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, ownerName) == 31, "owner name");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, documentName) == 48, "document name");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, mergeFileName) == 65, "merge file");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, overlayPath) == 130, "overlay path");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, jobPassword8) == 390, "job password 8");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, storedPassword8) == 399, "stored password 8");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, documentName8) == 408, "document name 8");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, documentName9) == 425, "document name 9");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, storedPassword9) == 442, "stored password 9");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, documentName10) == 451, "document name 10");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, storedPassword10) == 468, "stored password 10");
ZELM_RECORD_ASSERT(offsetof(ZelmPrintMethodRecord, sharedPrintData) == 480, "shared print data");
#undef ZELM_RECORD_ASSERT

/* Status 63 (get only): what the driver knows of one input tray. Limits are
 * the custom-size minimum and maximum of the tray in display units, first
 * for orientation kind 1, then for the other kind. */
typedef struct ZelmTrayInfoRecord {
  int32_t version;
  int32_t tray;        /* input: a dmDefaultSource value */
  int32_t paper;
  int32_t orientation;
  int32_t media;
  int32_t lock;
  int32_t limitsKind1[4]; /* length max, length min, width max, width min */
  int32_t limitsOther[4];
} ZelmTrayInfoRecord;

/* Status 67: the chapter table. Version 1 ends before `end` (36 bytes). */
typedef struct ZelmChapterRecord {
  int32_t version;
  int32_t on;        /* chapters switch */
  int32_t operation; /* set: 0 switch, 1 add a start, 2 delete one, 3 delete all */
  int32_t count;     /* get: number of entries */
  int32_t entry;     /* 1-based; get: 0 reads none */
  int32_t start;     /* 1..30000 */
  int32_t kind;      /* 0, 1 or 3 (a page range, level 15) */
  int32_t tray;
  int32_t print;     /* 0, 1 or 2 (duplex) */
  int32_t end;       /* version 2: end page of a kind-3 range */
} ZelmChapterRecord;

#ifdef __cplusplus
static_assert(sizeof(ZelmTrayInfoRecord) == 56, "tray information record");
static_assert(offsetof(ZelmTrayInfoRecord, limitsOther) == 40, "second limits");
static_assert(sizeof(ZelmChapterRecord) == 40, "chapter record");
static_assert(offsetof(ZelmChapterRecord, end) == 36, "range end");
#else
_Static_assert(sizeof(ZelmTrayInfoRecord) == 56, "tray information record");
_Static_assert(offsetof(ZelmTrayInfoRecord, limitsOther) == 40, "second limits");
_Static_assert(sizeof(ZelmChapterRecord) == 40, "chapter record");
_Static_assert(offsetof(ZelmChapterRecord, end) == 36, "range end");
#endif

/* Special capability ids. */
#define ZELM_CAP_STATUS_BITMAP 0
#define ZELM_CAP_BUNDLE 0x80000001u
#define ZELM_CAP_BUNDLE_FREE 0x80000002u
#define ZELM_CAP_MACHINE_TYPE_COLOR 0x30000

/* Answer shapes of capabilities: what the buffer receives. */
#define ZELM_SHAPE_RESERVED 0 /* always 0 */
#define ZELM_SHAPE_FLAG 1     /* result only */
#define ZELM_SHAPE_VALUE 2    /* result only */
#define ZELM_SHAPE_LIST 3     /* int32 entries; result the count */
#define ZELM_SHAPE_NAMES 4    /* NUL-terminated ANSI in slots of the element size */
#define ZELM_SHAPE_PAIR16 5   /* two uint16 (width first); result (second << 16) | first */
#define ZELM_SHAPE_PAIR32 6   /* two int32 (width first); result 1 */
#define ZELM_SHAPE_PAIRS 7    /* int32 pairs (width, length); result the count */

/* X(id, shape, element size in bytes) for every capability id. */
#define ZELM_CAP_SHAPES(X) \
  X(1, ZELM_SHAPE_FLAG, 0) \
  X(2, ZELM_SHAPE_LIST, 4) \
  X(3, ZELM_SHAPE_NAMES, 24) \
  X(4, ZELM_SHAPE_LIST, 4) \
  X(5, ZELM_SHAPE_NAMES, 64) \
  X(6, ZELM_SHAPE_LIST, 4) \
  X(7, ZELM_SHAPE_NAMES, 64) \
  X(8, ZELM_SHAPE_FLAG, 0) \
  X(9, ZELM_SHAPE_FLAG, 0) \
  X(10, ZELM_SHAPE_LIST, 4) \
  X(11, ZELM_SHAPE_NAMES, 64) \
  X(12, ZELM_SHAPE_PAIRS, 8) \
  X(13, ZELM_SHAPE_PAIR16, 4) \
  X(14, ZELM_SHAPE_PAIR16, 4) \
  X(15, ZELM_SHAPE_LIST, 4) \
  X(16, ZELM_SHAPE_NAMES, 64) \
  X(17, ZELM_SHAPE_VALUE, 0) \
  X(18, ZELM_SHAPE_LIST, 4) \
  X(19, ZELM_SHAPE_FLAG, 0) \
  X(20, ZELM_SHAPE_PAIR16, 4) \
  X(21, ZELM_SHAPE_PAIR16, 4) \
  X(22, ZELM_SHAPE_FLAG, 0) \
  X(23, ZELM_SHAPE_FLAG, 0) \
  X(24, ZELM_SHAPE_FLAG, 0) \
  X(25, ZELM_SHAPE_FLAG, 0) \
  X(26, ZELM_SHAPE_VALUE, 0) \
  X(27, ZELM_SHAPE_VALUE, 0) \
  X(28, ZELM_SHAPE_VALUE, 0) \
  X(29, ZELM_SHAPE_VALUE, 0) \
  X(30, ZELM_SHAPE_LIST, 4) \
  X(31, ZELM_SHAPE_FLAG, 0) \
  X(32, ZELM_SHAPE_LIST, 4) \
  X(33, ZELM_SHAPE_NAMES, 64) \
  X(34, ZELM_SHAPE_FLAG, 0) \
  X(35, ZELM_SHAPE_VALUE, 0) \
  X(36, ZELM_SHAPE_VALUE, 0) \
  X(37, ZELM_SHAPE_VALUE, 0) \
  X(38, ZELM_SHAPE_VALUE, 0) \
  X(39, ZELM_SHAPE_LIST, 4) \
  X(40, ZELM_SHAPE_LIST, 4) \
  X(41, ZELM_SHAPE_LIST, 4) \
  X(42, ZELM_SHAPE_FLAG, 0) \
  X(43, ZELM_SHAPE_FLAG, 0) \
  X(44, ZELM_SHAPE_FLAG, 0) \
  X(45, ZELM_SHAPE_LIST, 4) \
  X(46, ZELM_SHAPE_FLAG, 0) \
  X(47, ZELM_SHAPE_LIST, 4) \
  X(48, ZELM_SHAPE_FLAG, 0) \
  X(49, ZELM_SHAPE_FLAG, 0) \
  X(50, ZELM_SHAPE_FLAG, 0) \
  X(51, ZELM_SHAPE_FLAG, 0) \
  X(52, ZELM_SHAPE_FLAG, 0) \
  X(53, ZELM_SHAPE_FLAG, 0) \
  X(54, ZELM_SHAPE_LIST, 4) \
  X(55, ZELM_SHAPE_FLAG, 0) \
  X(56, ZELM_SHAPE_LIST, 4) \
  X(57, ZELM_SHAPE_FLAG, 0) \
  X(58, ZELM_SHAPE_RESERVED, 0) \
  X(59, ZELM_SHAPE_RESERVED, 0) \
  X(60, ZELM_SHAPE_FLAG, 0) \
  X(61, ZELM_SHAPE_LIST, 4) \
  X(62, ZELM_SHAPE_FLAG, 0) \
  X(63, ZELM_SHAPE_FLAG, 0) \
  X(64, ZELM_SHAPE_FLAG, 0) \
  X(65, ZELM_SHAPE_FLAG, 0) \
  X(66, ZELM_SHAPE_LIST, 4) \
  X(67, ZELM_SHAPE_LIST, 4) \
  X(68, ZELM_SHAPE_RESERVED, 0) \
  X(69, ZELM_SHAPE_FLAG, 0) \
  X(70, ZELM_SHAPE_FLAG, 0) \
  X(71, ZELM_SHAPE_FLAG, 0) \
  X(72, ZELM_SHAPE_FLAG, 0) \
  X(73, ZELM_SHAPE_FLAG, 0) \
  X(74, ZELM_SHAPE_FLAG, 0) \
  X(75, ZELM_SHAPE_LIST, 4) \
  X(76, ZELM_SHAPE_VALUE, 0) \
  X(77, ZELM_SHAPE_LIST, 4) \
  X(78, ZELM_SHAPE_FLAG, 0) \
  X(79, ZELM_SHAPE_FLAG, 0) \
  X(80, ZELM_SHAPE_FLAG, 0) \
  X(81, ZELM_SHAPE_FLAG, 0) \
  X(82, ZELM_SHAPE_FLAG, 0) \
  X(83, ZELM_SHAPE_VALUE, 0) \
  X(84, ZELM_SHAPE_FLAG, 0) \
  X(85, ZELM_SHAPE_LIST, 4) \
  X(86, ZELM_SHAPE_NAMES, 64) \
  X(87, ZELM_SHAPE_FLAG, 0) \
  X(88, ZELM_SHAPE_FLAG, 0) \
  X(89, ZELM_SHAPE_VALUE, 0) \
  X(90, ZELM_SHAPE_VALUE, 0) \
  X(91, ZELM_SHAPE_VALUE, 0) \
  X(92, ZELM_SHAPE_LIST, 4) \
  X(93, ZELM_SHAPE_LIST, 4) \
  X(94, ZELM_SHAPE_FLAG, 0) \
  X(95, ZELM_SHAPE_FLAG, 0) \
  X(96, ZELM_SHAPE_FLAG, 0) \
  X(97, ZELM_SHAPE_FLAG, 0) \
  X(98, ZELM_SHAPE_FLAG, 0) \
  X(99, ZELM_SHAPE_FLAG, 0) \
  X(100, ZELM_SHAPE_VALUE, 0) \
  X(101, ZELM_SHAPE_FLAG, 0) \
  X(102, ZELM_SHAPE_FLAG, 0) \
  X(103, ZELM_SHAPE_LIST, 4) \
  X(104, ZELM_SHAPE_LIST, 4) \
  X(105, ZELM_SHAPE_LIST, 4) \
  X(106, ZELM_SHAPE_LIST, 4) \
  X(107, ZELM_SHAPE_LIST, 4) \
  X(108, ZELM_SHAPE_FLAG, 0) \
  X(109, ZELM_SHAPE_LIST, 4) \
  X(110, ZELM_SHAPE_FLAG, 0) \
  X(111, ZELM_SHAPE_FLAG, 0) \
  X(112, ZELM_SHAPE_FLAG, 0) \
  X(113, ZELM_SHAPE_VALUE, 0) \
  X(114, ZELM_SHAPE_VALUE, 0) \
  X(115, ZELM_SHAPE_VALUE, 0) \
  X(116, ZELM_SHAPE_VALUE, 0) \
  X(117, ZELM_SHAPE_FLAG, 0) \
  X(118, ZELM_SHAPE_FLAG, 0) \
  X(119, ZELM_SHAPE_FLAG, 0) \
  X(120, ZELM_SHAPE_FLAG, 0) \
  X(121, ZELM_SHAPE_FLAG, 0) \
  X(122, ZELM_SHAPE_FLAG, 0) \
  X(123, ZELM_SHAPE_FLAG, 0) \
  X(124, ZELM_SHAPE_PAIR32, 8) \
  X(125, ZELM_SHAPE_PAIR32, 8) \
  X(126, ZELM_SHAPE_FLAG, 0) \
  X(127, ZELM_SHAPE_NAMES, 260) \
  X(257, ZELM_SHAPE_FLAG, 0) \
  X(258, ZELM_SHAPE_VALUE, 0) \
  X(259, ZELM_SHAPE_VALUE, 0) \
  X(260, ZELM_SHAPE_VALUE, 0) \
  X(261, ZELM_SHAPE_VALUE, 0) \
  X(262, ZELM_SHAPE_VALUE, 0) \
  X(263, ZELM_SHAPE_VALUE, 0) \
  X(264, ZELM_SHAPE_VALUE, 0) \
  X(265, ZELM_SHAPE_VALUE, 0) \
  X(266, ZELM_SHAPE_LIST, 4) \
  X(267, ZELM_SHAPE_NAMES, 64) \
  X(268, ZELM_SHAPE_LIST, 4) \
  X(269, ZELM_SHAPE_NAMES, 64) \
  X(270, ZELM_SHAPE_FLAG, 0) \
  X(271, ZELM_SHAPE_LIST, 4) \
  X(272, ZELM_SHAPE_NAMES, 64) \
  X(273, ZELM_SHAPE_FLAG, 0) \
  X(274, ZELM_SHAPE_VALUE, 0) \
  X(275, ZELM_SHAPE_LIST, 4) \
  X(276, ZELM_SHAPE_FLAG, 0) \
  X(277, ZELM_SHAPE_LIST, 4) \
  X(278, ZELM_SHAPE_LIST, 4) \
  X(279, ZELM_SHAPE_NAMES, 64) \
  X(280, ZELM_SHAPE_FLAG, 0) \
  X(281, ZELM_SHAPE_LIST, 4) \
  X(282, ZELM_SHAPE_NAMES, 64) \
  X(0x30000, ZELM_SHAPE_VALUE, 0)

/* The capability bundle of ZELMDrvGetCaps(handle, ZELM_CAP_BUNDLE, NULL):
 * the result is the record's address (below 2 GB, so the int is positive);
 * release it with ZELMDrvGetCaps(handle, ZELM_CAP_BUNDLE_FREE, address).
 * Fields: capN a flag or value result (0 when its status bit is clear or a
 * level condition is not met), capNCount and capNList a list's entry count
 * and its entries in the shape of ZELM_CAP_SHAPES, capNFirst/capNSecond the
 * two values of a pair capability. */
typedef struct ZelmCapBundle {
  unsigned char* statusBitmap; /* 0x000 */
  int32_t cap1; /* 0x008 */
  int32_t cap2Count; /* 0x00C */
  void* cap2List; /* 0x010 */
  int32_t cap3Count; /* 0x018 */
  int32_t reserved01C; /* 0x01C */
  void* cap3List; /* 0x020 */
  int32_t cap4Count; /* 0x028 */
  int32_t reserved02C; /* 0x02C */
  void* cap4List; /* 0x030 */
  int32_t cap5Count; /* 0x038 */
  int32_t reserved03C; /* 0x03C */
  void* cap5List; /* 0x040 */
  int32_t cap6Count; /* 0x048 */
  int32_t reserved04C; /* 0x04C */
  void* cap6List; /* 0x050 */
  int32_t cap7Count; /* 0x058 */
  int32_t reserved05C; /* 0x05C */
  void* cap7List; /* 0x060 */
  int32_t cap8; /* 0x068 */
  int32_t cap9; /* 0x06C */
  int32_t cap10Count; /* 0x070 */
  int32_t reserved074; /* 0x074 */
  void* cap10List; /* 0x078 */
  int32_t cap11Count; /* 0x080 */
  int32_t reserved084; /* 0x084 */
  void* cap11List; /* 0x088 */
  int32_t cap12Count; /* 0x090 */
  int32_t reserved094; /* 0x094 */
  void* cap12List; /* 0x098 */
  uint16_t cap13First; /* 0x0A0 */
  uint16_t cap13Second; /* 0x0A2 */
  uint16_t cap14First; /* 0x0A4 */
  uint16_t cap14Second; /* 0x0A6 */
  int32_t cap15Count; /* 0x0A8 */
  int32_t reserved0AC; /* 0x0AC */
  void* cap15List; /* 0x0B0 */
  int32_t cap16Count; /* 0x0B8 */
  int32_t reserved0BC; /* 0x0BC */
  void* cap16List; /* 0x0C0 */
  int32_t cap17; /* 0x0C8 */
  int32_t cap18Count; /* 0x0CC */
  void* cap18List; /* 0x0D0 */
  int32_t cap19; /* 0x0D8 */
  uint16_t cap20First; /* 0x0DC */
  uint16_t cap20Second; /* 0x0DE */
  uint16_t cap21First; /* 0x0E0 */
  uint16_t cap21Second; /* 0x0E2 */
  int32_t cap22; /* 0x0E4 */
  int32_t cap23; /* 0x0E8 */
  int32_t cap24; /* 0x0EC */
  int32_t cap25; /* 0x0F0 */
  int32_t cap26; /* 0x0F4 */
  int32_t cap27; /* 0x0F8 */
  int32_t cap28; /* 0x0FC */
  int32_t cap29; /* 0x100 */
  int32_t cap30Count; /* 0x104 */
  void* cap30List; /* 0x108 */
  int32_t cap31; /* 0x110 */
  int32_t cap32Count; /* 0x114 */
  void* cap32List; /* 0x118 */
  int32_t cap33Count; /* 0x120 */
  int32_t reserved124; /* 0x124 */
  void* cap33List; /* 0x128 */
  int32_t cap34; /* 0x130 */
  int32_t cap35; /* 0x134 */
  int32_t cap36; /* 0x138 */
  int32_t cap37; /* 0x13C */
  int32_t cap38; /* 0x140 */
  int32_t cap39Count; /* 0x144 */
  void* cap39List; /* 0x148 */
  int32_t cap40Count; /* 0x150 */
  int32_t reserved154; /* 0x154 */
  void* cap40List; /* 0x158 */
  int32_t cap41Count; /* 0x160 */
  int32_t reserved164; /* 0x164 */
  void* cap41List; /* 0x168 */
  int32_t cap42; /* 0x170 */
  int32_t cap43; /* 0x174 */
  int32_t cap44; /* 0x178 */
  int32_t cap45Count; /* 0x17C */
  void* cap45List; /* 0x180 */
  int32_t cap46; /* 0x188 */
  int32_t cap47Count; /* 0x18C */
  void* cap47List; /* 0x190 */
  int32_t cap48; /* 0x198 */
  int32_t cap49; /* 0x19C */
  int32_t cap50; /* 0x1A0 */
  int32_t cap51; /* 0x1A4 */
  int32_t cap52; /* 0x1A8 */
  int32_t cap53; /* 0x1AC */
  int32_t cap54Count; /* 0x1B0 */
  int32_t reserved1B4; /* 0x1B4 */
  void* cap54List; /* 0x1B8 */
  int32_t cap55; /* 0x1C0 */
  int32_t cap56Count; /* 0x1C4 */
  void* cap56List; /* 0x1C8 */
  int32_t cap57; /* 0x1D0 */
  int32_t cap66Count; /* 0x1D4 */
  void* cap66List; /* 0x1D8 */
  int32_t cap67Count; /* 0x1E0 */
  int32_t reserved1E4; /* 0x1E4 */
  void* cap67List; /* 0x1E8 */
  int32_t cap60; /* 0x1F0 */
  int32_t cap257; /* 0x1F4 */
  int32_t cap61Count; /* 0x1F8 */
  int32_t reserved1FC; /* 0x1FC */
  void* cap61List; /* 0x200 */
  int32_t cap62; /* 0x208 */
  int32_t cap258; /* 0x20C */
  int32_t cap259; /* 0x210 */
  int32_t cap63; /* 0x214 */
  int32_t cap260; /* 0x218 */
  int32_t cap261; /* 0x21C */
  int32_t cap64; /* 0x220 */
  int32_t cap262; /* 0x224 */
  int32_t cap263; /* 0x228 */
  int32_t cap65; /* 0x22C */
  int32_t cap264; /* 0x230 */
  int32_t cap265; /* 0x234 */
  int32_t cap266Count; /* 0x238 */
  int32_t reserved23C; /* 0x23C */
  void* cap266List; /* 0x240 */
  int32_t cap267Count; /* 0x248 */
  int32_t reserved24C; /* 0x24C */
  void* cap267List; /* 0x250 */
  int32_t cap268Count; /* 0x258 */
  int32_t reserved25C; /* 0x25C */
  void* cap268List; /* 0x260 */
  int32_t cap269Count; /* 0x268 */
  int32_t reserved26C; /* 0x26C */
  void* cap269List; /* 0x270 */
  int32_t cap270; /* 0x278 */
  int32_t cap271Count; /* 0x27C */
  void* cap271List; /* 0x280 */
  int32_t cap272Count; /* 0x288 */
  int32_t reserved28C; /* 0x28C */
  void* cap272List; /* 0x290 */
  int32_t cap69; /* 0x298 */
  int32_t cap273; /* 0x29C */
  int32_t cap274; /* 0x2A0 */
  int32_t cap275Count; /* 0x2A4 */
  void* cap275List; /* 0x2A8 */
  int32_t cap70; /* 0x2B0 */
  int32_t cap71; /* 0x2B4 */
  int32_t cap72; /* 0x2B8 */
  int32_t cap73; /* 0x2BC */
  int32_t cap74; /* 0x2C0 */
  int32_t cap75Count; /* 0x2C4 */
  void* cap75List; /* 0x2C8 */
  int32_t cap76; /* 0x2D0 */
  int32_t cap77Count; /* 0x2D4 */
  void* cap77List; /* 0x2D8 */
  int32_t cap78; /* 0x2E0 */
  int32_t cap79; /* 0x2E4 */
  int32_t cap80; /* 0x2E8 */
  int32_t cap81; /* 0x2EC */
  int32_t cap82; /* 0x2F0 */
  int32_t cap83; /* 0x2F4 */
  int32_t cap276; /* 0x2F8 */
  int32_t cap277Count; /* 0x2FC */
  void* cap277List; /* 0x300 */
  int32_t cap278Count; /* 0x308 */
  int32_t reserved30C; /* 0x30C */
  void* cap278List; /* 0x310 */
  int32_t cap279Count; /* 0x318 */
  int32_t reserved31C; /* 0x31C */
  void* cap279List; /* 0x320 */
  int32_t cap280; /* 0x328 */
  int32_t cap281Count; /* 0x32C */
  void* cap281List; /* 0x330 */
  int32_t cap282Count; /* 0x338 */
  int32_t reserved33C; /* 0x33C */
  void* cap282List; /* 0x340 */
  int32_t cap85Count; /* 0x348 */
  int32_t reserved34C; /* 0x34C */
  void* cap85List; /* 0x350 */
  int32_t cap86Count; /* 0x358 */
  int32_t reserved35C; /* 0x35C */
  void* cap86List; /* 0x360 */
  int32_t cap84; /* 0x368 */
  int32_t cap87; /* 0x36C */
  int32_t cap88; /* 0x370 */
  int32_t cap89; /* 0x374 */
  int32_t cap90; /* 0x378 */
  int32_t cap91; /* 0x37C */
  int32_t cap92Count; /* 0x380 */
  int32_t reserved384; /* 0x384 */
  void* cap92List; /* 0x388 */
  int32_t cap93Count; /* 0x390 */
  int32_t reserved394; /* 0x394 */
  void* cap93List; /* 0x398 */
  int32_t cap94; /* 0x3A0 */
  int32_t cap95; /* 0x3A4 */
  int32_t cap96; /* 0x3A8 */
  int32_t cap97; /* 0x3AC */
  int32_t cap98; /* 0x3B0 */
  int32_t cap99; /* 0x3B4 */
  int32_t cap100; /* 0x3B8 */
  int32_t cap101; /* 0x3BC */
  int32_t cap102; /* 0x3C0 */
  int32_t cap103Count; /* 0x3C4 */
  void* cap103List; /* 0x3C8 */
  int32_t cap104Count; /* 0x3D0 */
  int32_t reserved3D4; /* 0x3D4 */
  void* cap104List; /* 0x3D8 */
  int32_t cap105Count; /* 0x3E0 */
  int32_t reserved3E4; /* 0x3E4 */
  void* cap105List; /* 0x3E8 */
  int32_t cap106Count; /* 0x3F0 */
  int32_t reserved3F4; /* 0x3F4 */
  void* cap106List; /* 0x3F8 */
  int32_t cap107Count; /* 0x400 */
  int32_t reserved404; /* 0x404 */
  void* cap107List; /* 0x408 */
  int32_t cap108; /* 0x410 */
  int32_t cap109Count; /* 0x414 */
  void* cap109List; /* 0x418 */
  int32_t cap110; /* 0x420 */
  int32_t cap111; /* 0x424 */
  int32_t cap112; /* 0x428 */
  int32_t cap113; /* 0x42C */
  int32_t cap114; /* 0x430 */
  int32_t cap115; /* 0x434 */
  int32_t cap116; /* 0x438 */
  int32_t cap117; /* 0x43C */
  int32_t cap118; /* 0x440 */
  int32_t cap119; /* 0x444 */
  int32_t cap120; /* 0x448 */
  int32_t cap121; /* 0x44C */
  int32_t cap122; /* 0x450 */
  int32_t cap123; /* 0x454 */
  int32_t cap124First; /* 0x458 */
  int32_t cap124Second; /* 0x45C */
  int32_t cap125First; /* 0x460 */
  int32_t cap125Second; /* 0x464 */
  int32_t cap126; /* 0x468 */
  int32_t cap127Count; /* 0x46C */
  void* cap127List; /* 0x470 */
} ZelmCapBundle;
#ifdef __cplusplus
static_assert(sizeof(ZelmCapBundle) == 0x478, "capability bundle");
#else
_Static_assert(sizeof(ZelmCapBundle) == 0x478, "capability bundle");
#endif

/* Records of statuses 47, 50, 55, 56, 59 and 60 (54 uses ZelmStatusRecord:
 * value = the authentication mode). Texts are ANSI and end inside their
 * fields; a set refuses a field without its terminator. */
#define ZELM_HEADER_FOOTER_V1_SIZE 104
typedef struct ZelmHeaderFooterRecord {
  int32_t version;      /* 1 (104 bytes, level 8) or 2 (108 bytes, level 10) */
  int32_t elements;     /* bit 0 date, 1 page number, 2 text; a set clears the rest */
  char fontName[32];    /* an installed TrueType face */
  int32_t fontPoint;
  int32_t datePosition, dateForm;
  int32_t pagePosition, pageForm;
  int32_t textPosition, textForm; /* form 2 prints text */
  char text[33];
  int32_t order;        /* version 2 only */
} ZelmHeaderFooterRecord;

/* Status 50: sub-id 248 mode 1 takes its buffer address in 32 bits at +28: the
 * buffer lies below 4 GB and holds what mode 0 reported under the same
 * settings. */
typedef struct ZelmDriverInfoRecord {
  int32_t version;
  int32_t subId;
  union {
    char driverVersion[32]; /* sub-id 0 */
    struct {
      int32_t unused[4];
      int32_t value;        /* +24: sub-ids 246-254 */
      uint32_t size;        /* +28: sub-id 248 size, or (mode 1) the buffer address */
      int32_t unused2[2];
    } n;
  } u;
  char text[260];           /* +40: core version, user code, tracking id */
} ZelmDriverInfoRecord;

typedef struct ZelmCopyProtectRecord {
  int32_t version;
  int32_t mode;             /* 0 off, 1 copy guard, 2 text pattern, 3 both */
  int32_t color, density, maskPattern, switchPattern;
  char text[65];            /* at most 64 characters */
  char fontName[35];        /* at most 31 characters */
  int32_t fontPoint, fontStyle, angle;
  int32_t position;         /* 64: repeated over the page */
  int32_t linePitch, reverse;
  int32_t outline;          /* 0 none, 3 outline, 255 white background */
  int32_t reserved[5];
} ZelmCopyProtectRecord;

typedef struct ZelmPresetRecord {
  int32_t version;          /* 2 */
  unsigned char unused[260];
  char name[37];
  char comment[513];        /* line breaks as CR LF */
  uint32_t number;          /* 1-16; on get from level 14, 0 = the current preset */
  int32_t reserved;
} ZelmPresetRecord;

typedef struct ZelmAuthUserRecord {
  int32_t version;
  int32_t mode;             /* get only */
  char userName[257];
  char password[259];
} ZelmAuthUserRecord;

typedef struct ZelmAuthKeyRecord {
  int32_t version;
  int32_t mode;             /* 0 off, 1 user authentication, 2 secure mode */
  char networkKey[33];      /* at most 32 characters 0x20-0x7E */
} ZelmAuthKeyRecord;

#ifdef __cplusplus
#define ZELM_RECORD_ASSERT(e, m) static_assert(e, m)
#else
#define ZELM_RECORD_ASSERT(e, m) _Static_assert(e, m)
#endif
ZELM_RECORD_ASSERT(sizeof(ZelmHeaderFooterRecord) == 108, "status 47");
ZELM_RECORD_ASSERT(offsetof(ZelmHeaderFooterRecord, fontPoint) == 40, "status 47 point");
ZELM_RECORD_ASSERT(offsetof(ZelmHeaderFooterRecord, text) == 68, "status 47 text");
ZELM_RECORD_ASSERT(offsetof(ZelmHeaderFooterRecord, order) == ZELM_HEADER_FOOTER_V1_SIZE, "status 47 order");
ZELM_RECORD_ASSERT(sizeof(ZelmDriverInfoRecord) == 300, "status 50");
ZELM_RECORD_ASSERT(offsetof(ZelmDriverInfoRecord, u.n.value) == 24, "status 50 value");
ZELM_RECORD_ASSERT(offsetof(ZelmDriverInfoRecord, u.n.size) == 28, "status 50 size");
ZELM_RECORD_ASSERT(offsetof(ZelmDriverInfoRecord, text) == 40, "status 50 text");
ZELM_RECORD_ASSERT(sizeof(ZelmCopyProtectRecord) == 172, "status 55");
ZELM_RECORD_ASSERT(offsetof(ZelmCopyProtectRecord, fontName) == 89, "status 55 face");
ZELM_RECORD_ASSERT(offsetof(ZelmCopyProtectRecord, fontPoint) == 124, "status 55 point");
ZELM_RECORD_ASSERT(offsetof(ZelmCopyProtectRecord, outline) == 148, "status 55 outline");
ZELM_RECORD_ASSERT(sizeof(ZelmPresetRecord) == 824, "status 56");
ZELM_RECORD_ASSERT(offsetof(ZelmPresetRecord, name) == 264, "status 56 name");
ZELM_RECORD_ASSERT(offsetof(ZelmPresetRecord, comment) == 301, "status 56 comment");
ZELM_RECORD_ASSERT(offsetof(ZelmPresetRecord, number) == 816, "status 56 number");
ZELM_RECORD_ASSERT(sizeof(ZelmAuthUserRecord) == 524, "status 59");
ZELM_RECORD_ASSERT(offsetof(ZelmAuthUserRecord, password) == 265, "status 59 password");
ZELM_RECORD_ASSERT(sizeof(ZelmAuthKeyRecord) == 44, "status 60");
#undef ZELM_RECORD_ASSERT

/* The exports. */
#if defined(__GNUC__)
#define ZELMEXC_API __attribute__((visibility("default")))
#else
#define ZELMEXC_API
#endif

typedef int (*ZELMDrvCheckAPIVerProc)(const char* printerName);
typedef ZELMDRVHANDLE (*ZELMDrvEnableProc)(const char* printerName);
typedef int (*ZELMDrvInitProc)(int on, const ApiInitRecord* record);
typedef int (*ZELMDrvDisableProc)(ZELMDRVHANDLE handle);
typedef int (*ZELMDrvGetLastErrorProc)(ZELMDRVHANDLE handle);
typedef int (*ZELMDrvGetCapsProc)(ZELMDRVHANDLE handle, int id, void* buffer);
typedef int (*ZELMDrvGetStatusProc)(ZELMDRVHANDLE handle, int id, void* record, int version);
typedef int (*ZELMDrvSetStatusProc)(ZELMDRVHANDLE handle, int id, void* record, unsigned char* changed, int mode);

ZELMEXC_API int ZELMDrvCheckAPIVer(const char* printerName);
ZELMEXC_API ZELMDRVHANDLE ZELMDrvEnable(const char* printerName);
ZELMEXC_API int ZELMDrvInit(int on, const ApiInitRecord* record);
ZELMEXC_API int ZELMDrvDisable(ZELMDRVHANDLE handle);
ZELMEXC_API int ZELMDrvGetLastError(ZELMDRVHANDLE handle);
ZELMEXC_API int ZELMDrvGetCaps(ZELMDRVHANDLE handle, int id, void* buffer);
ZELMEXC_API int ZELMDrvGetStatus(ZELMDRVHANDLE handle, int id, void* record, int version);
ZELMEXC_API int ZELMDrvSetStatus(ZELMDRVHANDLE handle, int id, void* record, unsigned char* changed, int mode);

/* Device modes: the instance's settings as a device mode (1,236 bytes: the
 * 220-byte wide public part and the private part). Flags of
 * ZELMDrvGetDevmode: the lowest kind bit decides, 1 rebuild from the driver
 * defaults and the printer's stored settings, 2 from the printer's default
 * device mode, 4 re-validate; options 0x10 (kinds 1, 2: ask the printer for
 * its configuration), 0x20 (level 10: notification probe), 0x40 (level 11:
 * refresh the preset list). ZELMDrvGetDevmodeEx also takes flags 8 exactly:
 * merge `in`. Result: the size, or -1 (last error 1 no kind, 5 no `in`, 100).
 * ExcGetDriverDevmode: the driver's default device mode in the ANSI layout
 * (1,172 bytes) for a printer; flags must be 1; 1 when the buffer is missing
 * or smaller (size out still set), 0 done, -1 failure. */
#define ZELM_DEVMODE_SIZE 1236
#define ZELM_DEVMODE_ANSI_SIZE 1172
#define ZELM_DEVMODE_DEFAULTS 1
#define ZELM_DEVMODE_PRINTER 2
#define ZELM_DEVMODE_CHECK 4
#define ZELM_DEVMODE_MERGE 8
struct DEVMODEW;
struct DEVMODEA;

typedef int (*ZELMDrvGetDevmodeProc)(ZELMDRVHANDLE handle, int flags, struct DEVMODEW* out);
typedef int (*ZELMDrvGetDevmodeExProc)(ZELMDRVHANDLE handle, int flags, struct DEVMODEW* out, const struct DEVMODEW* in);
typedef int (*ZELMDrvSaveQualityDataProc)(ZELMDRVHANDLE handle);
typedef int (*ZELMDrvRestoreQualityDataProc)(ZELMDRVHANDLE handle);
typedef int (*ExcGetDriverDevmodeProc)(const char* printerName, int flags, int size, struct DEVMODEA* out, int* sizeOut);

ZELMEXC_API int ZELMDrvGetDevmode(ZELMDRVHANDLE handle, int flags, struct DEVMODEW* out);
ZELMEXC_API int ZELMDrvGetDevmodeEx(ZELMDRVHANDLE handle, int flags, struct DEVMODEW* out, const struct DEVMODEW* in);
/* 1 done; 0 for handle 0 or an instance without a quality copy. */
ZELMEXC_API int ZELMDrvSaveQualityData(ZELMDRVHANDLE handle);
ZELMEXC_API int ZELMDrvRestoreQualityData(ZELMDRVHANDLE handle);
ZELMEXC_API int ExcGetDriverDevmode(const char* printerName, int flags, int size, struct DEVMODEA* out, int* sizeOut);

/* The exclusion interface: a printer's settings as "@PJL SET" command
 * lines. Buffer exports take (buffer size, buffer, int* size out): the size
 * out (may be NULL) receives the bytes the answer needs, its NUL included;
 * a smaller buffer gets nothing and the result is 1; else 0 (-1 failure). */
typedef struct ExclusionHandle ExclusionHandle;

ZELMEXC_API int ExcGetCommandValue(ExclusionHandle* handle, const char* name, int enabledOnly, int size, char* buffer,
                                   int* sizeOut);
ZELMEXC_API int ExcGetPrinterOption(ExclusionHandle* handle, const char* name, int size, char* buffer, int* sizeOut);
ZELMEXC_API int ExcGetPrinterValue(ExclusionHandle* handle, const char* name, int size, char* buffer, int* sizeOut);
ZELMEXC_API int ExcGetWaterMarkList(ExclusionHandle* handle, int kind, int size, char* buffer, int* sizeOut);

/* The handle itself: an exclusion handle keeps a set of print settings
 * as "@PJL SET NAME = VALUE \r\n" lines and tells which other commands a
 * change forces. Calling order: ExcGetExclusive, ExcSetCommandBase (1: fetch
 * ExcGetCommandChange), then per change ExcUpdateCommand (1: fetch
 * ExcGetCommandChange), at last ExcFreeExclusive. Results: 0 done or nothing
 * to report, 1 a change reported or the buffer too small, -1 failure, -2 a
 * base missing or lacking a required command. Buffer exports take (size,
 * buffer, int* size out): the size out (may be NULL) gets the bytes the
 * answer needs with its NUL; a smaller or NULL buffer gets nothing and 1.
 * Caller texts, their NUL counted, may take at most ZELM_EXC_TEXT_LIMIT
 * bytes. */
#define ZELM_EXC_TEXT_LIMIT (1 << 20)

typedef ExclusionHandle* (*ExcGetExclusiveProc)(const char* printerName);
typedef void (*ExcFreeExclusiveProc)(ExclusionHandle* handle);
typedef int (*ExcSetCommandBaseProc)(ExclusionHandle* handle, const char* base, int* changeLength);
typedef int (*ExcGetCommandBaseProc)(ExclusionHandle* handle, int size, char* buffer, int* sizeOut);
typedef int (*ExcUpdateCommandProc)(ExclusionHandle* handle, const char* line, int* changeLength);
typedef int (*ExcGetCommandChangeProc)(ExclusionHandle* handle, int size, char* buffer, int* sizeOut);
typedef int (*ExcGetIniFileNameProc)(const char* printerName, int size, char* buffer, int* sizeOut);

ZELMEXC_API ExclusionHandle* ExcGetExclusive(const char* printerName);
ZELMEXC_API void ExcFreeExclusive(ExclusionHandle* handle);
ZELMEXC_API int ExcSetCommandBase(ExclusionHandle* handle, const char* base, int* changeLength);
ZELMEXC_API int ExcGetCommandBase(ExclusionHandle* handle, int size, char* buffer, int* sizeOut);
ZELMEXC_API int ExcUpdateCommand(ExclusionHandle* handle, const char* line, int* changeLength);
ZELMEXC_API int ExcGetCommandChange(ExclusionHandle* handle, int size, char* buffer, int* sizeOut);
ZELMEXC_API int ExcGetIniFileName(const char* printerName, int size, char* buffer, int* sizeOut);

#ifdef __cplusplus
}
#endif

#endif
