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

#ifdef __cplusplus
}
#endif

#endif
