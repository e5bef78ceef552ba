// The print spooler: printers (local and connections), printer drivers and
// printer data, kept as a file under the machine root; and the setup API
// that installs drivers and adds printers in one call.
#pragma once

#include <string>
#include <vector>

#include "zwin/devmode.h"
#include "zwin/errors.h"
#include "zwin/registry.h"
#include "zwin/security.h"
#include "zwin/types.h"

// ---- Printer attributes and access rights ------------------------------------

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001u
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002u
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004u
#define PRINTER_ATTRIBUTE_SHARED 0x00000008u
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010u
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020u
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040u
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080u
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100u
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200u
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400u
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800u
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000u
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000u

#define SERVER_ACCESS_ADMINISTER 0x00000001u
#define SERVER_ACCESS_ENUMERATE 0x00000002u
#define PRINTER_ACCESS_ADMINISTER 0x00000004u
#define PRINTER_ACCESS_USE 0x00000008u
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040u
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
#define PRINTER_READ (STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE)
#define PRINTER_WRITE (STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE)
#define PRINTER_EXECUTE (STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE)

// ---- Records (Windows layout, 64-bit) -----------------------------------------

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
};
typedef PRINTER_DEFAULTSW* PPRINTER_DEFAULTSW;
typedef PRINTER_DEFAULTSW* LPPRINTER_DEFAULTSW;
typedef PRINTER_DEFAULTSW PRINTER_DEFAULTS;
static_assert(sizeof(PRINTER_DEFAULTSW) == 24);
static_assert(offsetof(PRINTER_DEFAULTSW, pDevMode) == 8 && offsetof(PRINTER_DEFAULTSW, DesiredAccess) == 16);

struct PRINTER_INFO_2W {
  LPWSTR pServerName;  // null for a local printer
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;  // the stored default device mode, or null
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
typedef PRINTER_INFO_2W* PPRINTER_INFO_2W;
typedef PRINTER_INFO_2W* LPPRINTER_INFO_2W;
typedef PRINTER_INFO_2W PRINTER_INFO_2;
static_assert(sizeof(PRINTER_INFO_2W) == 136);
static_assert(offsetof(PRINTER_INFO_2W, pPrinterName) == 8 && offsetof(PRINTER_INFO_2W, pDriverName) == 32);
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 56 && offsetof(PRINTER_INFO_2W, pSecurityDescriptor) == 96);
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 104 && offsetof(PRINTER_INFO_2W, Status) == 124);
static_assert(offsetof(PRINTER_INFO_2W, AveragePPM) == 132);

struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;  // full paths in the driver directory
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};
typedef DRIVER_INFO_2W* PDRIVER_INFO_2W;
typedef DRIVER_INFO_2W* LPDRIVER_INFO_2W;
typedef DRIVER_INFO_2W DRIVER_INFO_2;
static_assert(sizeof(DRIVER_INFO_2W) == 48);
static_assert(offsetof(DRIVER_INFO_2W, pName) == 8 && offsetof(DRIVER_INFO_2W, pDriverPath) == 24);
static_assert(offsetof(DRIVER_INFO_2W, pConfigFile) == 40);

struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;   // full paths, each ended by NUL, the list by a second NUL; null when none
  LPWSTR pMonitorName;      // null when none
  LPWSTR pDefaultDataType;  // null when none
};
typedef DRIVER_INFO_3W* PDRIVER_INFO_3W;
typedef DRIVER_INFO_3W* LPDRIVER_INFO_3W;
typedef DRIVER_INFO_3W DRIVER_INFO_3;
static_assert(sizeof(DRIVER_INFO_3W) == 80);
static_assert(offsetof(DRIVER_INFO_3W, pHelpFile) == 48 && offsetof(DRIVER_INFO_3W, pDependentFiles) == 56);
static_assert(offsetof(DRIVER_INFO_3W, pDefaultDataType) == 72);

// ---- Functions ------------------------------------------------------------------

// Printer names compare without case. A null pDefault, or DesiredAccess 0,
// opens with PRINTER_ACCESS_USE. A user who is not an administrator gets use
// and read rights only: asking for more (PRINTER_ALL_ACCESS,
// PRINTER_ACCESS_ADMINISTER) fails with ERROR_ACCESS_DENIED.
ZWINAPI BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
ZWINAPI BOOL ClosePrinter(HANDLE hPrinter);

// Two-call rule: without a buffer, or with one too small, FALSE with
// ERROR_INSUFFICIENT_BUFFER and *pcbNeeded set; then one block holds the
// record and everything it points to. Level 2 only.
ZWINAPI BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Levels 2 and 3; a null environment is this machine's ("Windows x64").
ZWINAPI BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                               LPDWORD pcbNeeded);

// Printer data answer a Windows error code. GetPrinterDataW/SetPrinterDataW/
// DeletePrinterDataW work on the key "PrinterDriverData". Data are kept byte
// for byte with their type; a missing value or key is ERROR_FILE_NOT_FOUND; a
// buffer too small is ERROR_MORE_DATA with *pcbNeeded set. Writes need
// PRINTER_ACCESS_ADMINISTER on the handle (ERROR_ACCESS_DENIED).
ZWINAPI DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                              LPDWORD pcbNeeded);
ZWINAPI DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
ZWINAPI DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
// pKeyName may name a nested key ("A\\B").
ZWINAPI DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                DWORD nSize, LPDWORD pcbNeeded);
ZWINAPI DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                                DWORD cbData);
ZWINAPI DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);

// ---- Jobs ----------------------------------------------------------------------------

#define JOB_STATUS_PAUSED 0x00000001u
#define JOB_STATUS_ERROR 0x00000002u
#define JOB_STATUS_DELETING 0x00000004u
#define JOB_STATUS_SPOOLING 0x00000008u
#define JOB_STATUS_PRINTING 0x00000010u
#define JOB_STATUS_PRINTED 0x00000080u

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;  // null: the printer's
};
typedef DOC_INFO_1W* LPDOC_INFO_1W;
static_assert(sizeof(DOC_INFO_1W) == 24 && offsetof(DOC_INFO_1W, pDatatype) == 16);

struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};
typedef JOB_INFO_1W* LPJOB_INFO_1W;
static_assert(sizeof(JOB_INFO_1W) == 96 && offsetof(JOB_INFO_1W, pDocument) == 32);
static_assert(offsetof(JOB_INFO_1W, Status) == 56 && offsetof(JOB_INFO_1W, Submitted) == 76);

struct JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  LPDEVMODEW pDevMode;
  LPWSTR pStatus;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  DWORD PagesPrinted;
};
typedef JOB_INFO_2W* LPJOB_INFO_2W;
static_assert(sizeof(JOB_INFO_2W) == 160 && offsetof(JOB_INFO_2W, pDocument) == 32);
static_assert(offsetof(JOB_INFO_2W, pDevMode) == 80 && offsetof(JOB_INFO_2W, Status) == 104);
static_assert(offsetof(JOB_INFO_2W, Submitted) == 132 && offsetof(JOB_INFO_2W, PagesPrinted) == 152);

// A job of the printer (level 1; pOutputFile is not used), spooling until
// EndDocPrinter; one open job per handle. Answers the job id, 0 on failure.
ZWINAPI DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
// Ends the handle's job: it stays queued (status 0). Without one:
// ERROR_SPL_NO_STARTDOC.
ZWINAPI BOOL EndDocPrinter(HANDLE hPrinter);
// Ends the handle's job and deletes it.
ZWINAPI BOOL AbortPrinter(HANDLE hPrinter);
// Levels 1 and 2, with the two-call rule of GetPrinterW; a job that is not
// one of this printer's: ERROR_INVALID_PARAMETER.
ZWINAPI BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);

// ---- Setup (installers, tools and tests) --------------------------------------

namespace zwin::setup {

// This machine's environment and its driver directory.
#define ZWIN_SPOOLER_ENVIRONMENT u"Windows x64"

struct DriverSpec {
  std::u16string name;
  std::u16string environment = ZWIN_SPOOLER_ENVIRONMENT;
  DWORD version = 3;
  // Host folder whose regular files are copied into the driver directory
  // (empty: the files are expected there already).
  std::string hostFolder;
  // File names in the driver directory.
  std::u16string driverFile;
  std::u16string dataFile;
  std::u16string configFile;
  std::u16string helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string monitorName;
  std::u16string defaultDataType;
  // Installed again over the same driver, each of its printers gets
  // DrvUpgradePrinter and the conversion of its stored device mode from the
  // configuration file; raw skips them.
  bool raw = false;
};

struct PrinterSpec {
  // A local name, a connection "\\\\server\\printer", or a client-side name
  // "\\\\CSR|server\\printer".
  std::u16string name;
  std::u16string driverName;
  // Connections: empty gives the name up to its last backslash.
  std::u16string serverName;
  std::u16string shareName;
  std::u16string portName = u"LPT1:";
  std::u16string comment;
  std::u16string location;
  std::u16string printProcessor = u"winprint";
  std::u16string datatype = u"RAW";
  std::u16string parameters;
  // PRINTER_ATTRIBUTE_LOCAL or _NETWORK is added as the name says.
  DWORD attributes = PRINTER_ATTRIBUTE_QUEUED;
  DWORD priority = 1;
  DWORD defaultPriority = 0;
  std::vector<BYTE> devMode;  // stored default device mode (empty: none)
  // The "DsSpooler" values the spooler keeps. shortServerName empty: the
  // server's host name up to its first '.', or this machine's name for a
  // local printer. writeDsSpooler false leaves the key out.
  std::u16string shortServerName;
  bool writeDsSpooler = true;
  // The configuration file's events after the add (a default device mode
  // when none is given, then INITIALIZE or ADD_CONNECTION; see
  // zwin/printui.h); raw adds the printer without them. An INITIALIZE that
  // answers FALSE fails the add with the driver's last error and the
  // printer is removed again.
  bool raw = false;
};

// Answers ERROR_SUCCESS or a Windows error code; *message (when given) says
// what went wrong. Drivers and printers are replaced when they exist.
ZWIN_CXX DWORD InstallDriver(const DriverSpec& driver, std::string* message = nullptr);
// The driver must be installed for this machine's environment.
ZWIN_CXX DWORD AddPrinter(const PrinterSpec& printer, std::string* message = nullptr);
// Both, in one call.
ZWIN_CXX DWORD InstallDriverAndAddPrinter(const DriverSpec& driver, const PrinterSpec& printer,
                                          std::string* message = nullptr);
// The configuration file gets DELETE (DELETE_CONNECTION) first.
ZWIN_CXX DWORD DeletePrinter(const std::u16string& name);
// Writes printer data as the installer does, whatever the profile's user may do.
ZWIN_CXX DWORD SetPrinterData(const std::u16string& printerName, const std::u16string& keyName,
                              const std::u16string& valueName, DWORD type, const std::vector<BYTE>& data);
// Several values of one key in one store update (a fuzz target sets all an
// input feeds in at once): all written, or none on failure.
struct PrinterDataValue {
  std::u16string name;
  DWORD type;
  std::vector<BYTE> data;
};
ZWIN_CXX DWORD SetPrinterDataValues(const std::u16string& printerName, const std::u16string& keyName,
                                    const std::vector<PrinterDataValue>& values);
// The Windows path of the driver directory of an environment, ending with
// "\\" ("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\"); empty for an
// unknown environment.
ZWIN_CXX std::u16string DriverDirectory(const std::u16string& environment = ZWIN_SPOOLER_ENVIRONMENT);
// Names of the installed printers, in the order they were added; none when
// the spooler's store cannot be read.
ZWIN_CXX std::vector<std::u16string> PrinterNames();
// The same, telling a store that cannot be read from one with no printer:
// ERROR_SUCCESS, or the store's error (ERROR_ACCESS_DENIED for a store the
// stand-in refuses, e.g. one with a second name) with *names empty and
// *message (when given) naming the store's file and why.
ZWIN_CXX DWORD PrinterNames(std::vector<std::u16string>* names, std::string* message);

}  // namespace zwin::setup

namespace zwin::test {

// Fault hook: while error is not 0, SetPrinterDataW, SetPrinterDataExW and
// the deletes fail with it. 0 turns the hook off.
ZWIN_CXX void RefusePrinterDataWrites(DWORD error);
// The same from the nth write or delete on (1 = at once); the earlier ones
// go through. RefusePrinterDataWrites(0) turns it off.
ZWIN_CXX void RefusePrinterDataWritesFrom(DWORD error, unsigned long nth);
// Printer-data values written (SetPrinterDataW and SetPrinterDataExW calls
// that stored a value) since the last reset, in this process.
ZWIN_CXX unsigned long PrinterDataWriteCount();
ZWIN_CXX void ResetPrinterDataWriteCount();
// Test hook: after each value stored with SetPrinterDataW or
// SetPrinterDataExW in this process, hook(context) runs (null: none).
ZWIN_CXX void SetPrinterDataWriteHook(void (*hook)(void* context), void* context);
// Fault hook: while error is not 0, the setup API's store of a printer's
// default device mode from the driver (an add's or an upgrade's) fails with
// it. 0 turns it off.
ZWIN_CXX void RefuseDeviceModeStores(DWORD error);

}  // namespace zwin::test
