// Client of the maker's job-information library "QLTJC64.DLL": loads it
// from the driver directory, opens a session for the printer and moves job
// values between the library and the job items by a mask of value ids.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// The library's interface (results: 0 success, kJcResultTooSmall on a size
// probe; anything else a failure).
constexpr WORD kJcInterfaceVersion = 517;
constexpr DWORD kJcResultTooSmall = 0x20000001u;
constexpr DWORD kJcResultNoValue = 13;  // size probe of JcReadValueByPrinter
constexpr DWORD kJcKindText = 1;
constexpr DWORD kJcKindNumber = 4;
constexpr DWORD kJcInfoLanguage = 1;
constexpr DWORD kJcAttributeAvailable = 1;

struct JcOps {
  DWORD (*open)(const WCHAR* printerName, HANDLE* session);
  DWORD (*close)(HANDLE session);
  DWORD (*queryValue)(HANDLE session, DWORD id, DWORD kind, void* buffer, DWORD bufferSize, DWORD* size);
  DWORD (*putValue)(HANDLE session, DWORD id, DWORD kind, const void* data, DWORD size);
  DWORD (*command)(HANDLE session, DWORD code);
  DWORD (*setInfo)(HANDLE session, DWORD code, const void* record);
  DWORD (*lock)(HANDLE session, DWORD setBits, DWORD clearBits);
  DWORD (*getNumber)(HANDLE session, DWORD id, DWORD one, DWORD four, DWORD* value, DWORD size, DWORD* returned);
  DWORD (*getAttributes)(HANDLE session, DWORD id, DWORD* flags);
};
static_assert(sizeof(JcOps) == 72);
typedef DWORD (*JcGetInterfaceFn)(WORD version, const JcOps** ops);
typedef DWORD (*JcDisposeInterfaceFn)(const JcOps* ops);

// The user-interface language told with JcSetInfo (8 bytes).
struct JcLanguageRecord {
  DWORD size;
  WORD primaryLanguage;
  WORD subLanguage;
};
static_assert(sizeof(JcLanguageRecord) == 8);

// Value ids and their bits in the masks.
struct JcValueRow {
  DWORD id;
  DWORD bit;
  WORD item;  // 0: write only
};
constexpr int kJcValueRowCount = 14;
extern const JcValueRow g_jcValueRows[kJcValueRowCount];

constexpr DWORD kJcMaskJobFields = 0x389F;
constexpr DWORD kJcMaskDriverInfo = 0x700;
constexpr DWORD kJcMaskUserCode = 0x1;

// Operation codes of JcDispatch.
constexpr DWORD kJcOpOpen = 0x10004;
constexpr DWORD kJcOpClose = 0x20008;
constexpr DWORD kJcOpRead = 256;
constexpr DWORD kJcOpWrite = 512;
constexpr DWORD kJcOpErase = 1024;
constexpr DWORD kJcOpFetch = 0x30040;
constexpr DWORD kJcOpStore = 0x30080;
constexpr DWORD kJcOpResetFlags = 0x30001;

// Module event 57: the driver-version text is about to be sent; a module
// may rewrite the buffer (chars characters with the terminator).
constexpr UINT kModuleEventDriverVersionText = 57;
struct DriverVersionTextEventArgs {
  WCHAR* buffer;
  ULONGLONG chars;
};
static_assert(sizeof(DriverVersionTextEventArgs) == 16);

// Loading; 0 or the error.
DWORD JcLoad(SettingsContext* context);
void JcUnload(SettingsContext* context);

DWORD JcDispatch(SettingsContext* context, DWORD operation, DWORD mask);
DWORD JcOpenSession(SettingsContext* context);
DWORD JcCloseSession(SettingsContext* context);
DWORD JcReadValues(SettingsContext* context, DWORD mask);
DWORD JcWriteValues(SettingsContext* context, DWORD mask);
DWORD JcEraseValues(SettingsContext* context, DWORD mask);
// Load, open, read, close, unload; the provider user-code flags are cleared
// once the library was open. The load or open result.
DWORD JcFetchValues(SettingsContext* context, DWORD mask);
// Load, open, write, close, unload: the load or open error, else the result
// of the first write that failed, else 0.
DWORD JcStoreValues(SettingsContext* context, DWORD mask);
DWORD JcResetUserCodeFlags(SettingsContext* context);
DWORD JcSendLanguageInfo(SettingsContext* context);
DWORD JcSendCommand(SettingsContext* context, DWORD code);

// Single values on the open session: the last library result, or
// kJcResultTooSmall for an id outside the table.
DWORD JcGetValue(SettingsContext* context, DWORD id);
DWORD JcSetValue(SettingsContext* context, DWORD id, DWORD operation);

// Items of the mask's values under their own names in printer data: the
// mask of the values written or read.
DWORD JcSaveItemsToPrinterData(SettingsContext* context, DWORD mask);
DWORD JcLoadItemsFromPrinterData(SettingsContext* context, DWORD mask);
DWORD JcClearItems(SettingsContext* context, DWORD mask);

int JcIsAvailable(SettingsContext* context);
DWORD JcRegisterDriverInfo(SettingsContext* context);
int JcUseLogCodeAsUserCode(SettingsContext* context);

// PRINTER_INFO_<level> in a new zeroed block (the caller frees it), or null.
void* GetPrinterInfoBlock(HANDLE printer, DWORD level);

// Exclusion library only (0 in the others): one value of the printer's
// library into the caller's buffer, whose capacity follows from the id
// (JcValueCapacity); 1 when a value was read.
DWORD JcValueCapacity(DWORD id);
int JcReadValueByPrinter(HANDLE printer, DWORD id, DWORD kind, void* buffer);
