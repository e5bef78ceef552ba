// The spooler's side of a printer driver's user interface: the records the
// spooler hands the configuration file's exports, the calls that reach them
// (DocumentPropertiesW, PrinterPropertiesW, DeviceCapabilitiesW), the
// spooler's identity switches and SetPrinterW level 7.
#pragma once

#include <string>
#include <vector>

#include "zwin/devmode.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// ---- DocumentProperties modes --------------------------------------------------

#define DM_UPDATE 0x1u
#define DM_COPY 0x2u
#define DM_PROMPT 0x4u
#define DM_MODIFY 0x8u
#define DM_IN_BUFFER DM_MODIFY
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_ADVANCED 0x10u
#define DM_NOPERMISSION 0x20u
#define DM_USER_DEFAULT 0x40u

#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif

// ---- DeviceCapabilities numbers ---------------------------------------------------

#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35

#define DCTT_BITMAP 0x1
#define DCTT_DOWNLOAD 0x2
#define DCTT_SUBDEV 0x4
#define PRINTRATEUNIT_PPM 1

// ---- Driver-interface events ----------------------------------------------------

#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5

#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

#define SERVER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)

#define DPS_NOPERMISSION 0x1
#define DSPRINT_PUBLISH 0x1
#define DSPRINT_UPDATE 0x2
#define DSPRINT_UNPUBLISH 0x4

// ---- Records (Windows layout, 64-bit) ---------------------------------------------

struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
};
typedef DEVQUERYPRINT_INFO* PDEVQUERYPRINT_INFO;
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40);
static_assert(offsetof(DEVQUERYPRINT_INFO, hPrinter) == 8 && offsetof(DEVQUERYPRINT_INFO, pszErrorStr) == 24);
static_assert(offsetof(DEVQUERYPRINT_INFO, cchErrorStr) == 32 && offsetof(DEVQUERYPRINT_INFO, cchNeeded) == 36);

struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  DEVMODEW* pdmIn;
  DEVMODEW* pdmOut;
  DWORD cbOut;
  DWORD fMode;
};
typedef DOCUMENTPROPERTYHEADER* PDOCUMENTPROPERTYHEADER;
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, hPrinter) == 8 && offsetof(DOCUMENTPROPERTYHEADER, pdmIn) == 24);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40 && offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44);

struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};
typedef DEVICEPROPERTYHEADER* PDEVICEPROPERTYHEADER;
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24);
static_assert(offsetof(DEVICEPROPERTYHEADER, hPrinter) == 8 && offsetof(DEVICEPROPERTYHEADER, pszPrinterName) == 16);

struct DRIVER_UPGRADE_INFO_1W {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
};
typedef DRIVER_UPGRADE_INFO_1W* PDRIVER_UPGRADE_INFO_1W;
static_assert(sizeof(DRIVER_UPGRADE_INFO_1W) == 16 && offsetof(DRIVER_UPGRADE_INFO_1W, pOldDriverDirectory) == 8);

struct PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;
  DWORD dwAction;
};
typedef PRINTER_INFO_7W* PPRINTER_INFO_7W;
static_assert(sizeof(PRINTER_INFO_7W) == 16 && offsetof(PRINTER_INFO_7W, dwAction) == 8);

// ---- The configuration file's exports, as the spooler calls them ----------------

typedef LONG (*PFN_DrvDocumentPropertySheets)(void* pPSUIInfo, LPARAM lParam);
typedef LONG (*PFN_PrinterProperties)(HWND hwnd, HANDLE hPrinter);
// The capability is the low word of iDevCap; the high word is ignored.
typedef DWORD (*PFN_DrvDeviceCapabilities)(HANDLE hPrinter, LPWSTR pDeviceName, DWORD iDevCap, void* pvOutput,
                                          DEVMODEW* pDevMode);
typedef BOOL (*PFN_DrvConvertDevMode)(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                      DWORD fMode);
typedef BOOL (*PFN_DrvPrinterEvent)(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam);
typedef BOOL (*PFN_DrvUpgradePrinter)(DWORD Level, LPBYTE pDriverUpgradeInfo);
typedef int (*PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                    PVOID pvOut);

// ---- Functions ----------------------------------------------------------------------

// Load the printer's configuration file by its driver record and call its
// export. DocumentPropertiesW: without DM_PROMPT the provider
// DrvDocumentPropertySheets gets no sheet record and the header as lParam;
// with DM_PROMPT the common property-sheet UI runs it. fMode 0 or a null
// output answers the size of the driver's device mode; else IDOK, IDCANCEL
// or a negative failure. A configuration file that does not load or lacks
// the export: -1 (FALSE for PrinterPropertiesW), the loader's error set.
ZWINAPI LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput,
                                 DEVMODEW* pDevModeInput, DWORD fMode);
ZWINAPI BOOL PrinterPropertiesW(HWND hWnd, HANDLE hPrinter);
// Opens the printer pDevice (PRINTER_ACCESS_USE) and asks the configuration
// file's DrvDeviceCapabilities; the port is not used. -1 on failure.
ZWINAPI int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                const DEVMODEW* pDevMode);

// The spooler's own identity: RevertToPrinterSelf puts the thread's
// impersonation token aside and answers it (a token of the process's own
// when the thread impersonates nobody); ImpersonatePrinterClient puts it
// back and closes it. A token that RevertToPrinterSelf did not hand out on
// this thread: FALSE, ERROR_INVALID_HANDLE.
ZWINAPI HANDLE RevertToPrinterSelf(void);
ZWINAPI BOOL ImpersonatePrinterClient(HANDLE hToken);

// Level 7 only (the directory-service action), recorded; other levels
// ERROR_INVALID_LEVEL; the stand-in publishes nothing.
ZWINAPI BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);

namespace zwin::test {

// Calls of the spooler recorded in this process, in order, as short texts:
//   "OpenPrinterW <name> 0x<mask>" (also the refused ones, with " refused")
//   "RevertToPrinterSelf", "ImpersonatePrinterClient"
//   "SetPrinterW 7 <action>"
//   "DrvConvertDevMode <mode>", "DrvPrinterEvent <event>", "DrvUpgradePrinter 1"
//   (the setup API's calls of the configuration file)
ZWIN_CXX std::vector<std::string> SpoolerCalls();
ZWIN_CXX void ResetSpoolerCalls();
// Fault switch: OpenPrinterW with exactly this access mask fails with
// ERROR_ACCESS_DENIED; 0 turns it off.
ZWIN_CXX void RefuseOpenPrinterAccess(ACCESS_MASK mask);

}  // namespace zwin::test
