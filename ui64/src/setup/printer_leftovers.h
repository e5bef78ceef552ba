// Removal of what client-side rendering connections ("\\CSR|" printers)
// leave in the driver's stores: their sections in the ini files, their
// job-code registry values; and the job-code values of one printer.
#pragma once

#include "zwin/registry.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// The clean-up types of DrvCleanupPrinterLeftovers.
enum LeftoverCleanup : int {
  kCleanupInitialise = 0,
  kCleanupAddConnection = 1,
  kCleanupUpgrade = 2,
  kCleanupConvert = 3,
  kCleanupCsr = 4,
  kCleanupJobCodes = 5,
};

// The bytes of an ini file with every section whose header is '[' and the
// CSR prefix cut out (Shift-JIS characters kept whole), in place: the kept
// length, *removed set when something went. Never reads past length.
size_t CsrSectionsRemove(BYTE* bytes, size_t length, bool* removed);
// 1 when the file was read (and rewritten through a temporary file beside
// it when sections went), 0 otherwise; a failed rewrite leaves it whole. A
// link, a file with several names or a path through a link is not read (0).
int IniRemoveCsrSections(const WCHAR* path);

// 2 when the settings ini (machine, or per-user) exists without a non-empty
// "CSRIniCorrectDone" in "COMMON"; 1 on a path failure; 0 otherwise.
int CsrIniCorrectionState(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int perUser);
// Cleans the settings ini, then its folder's "<first four>*.qsr" files; when
// there was at least one and all were cleaned, writes (marker 1) or deletes
// (marker 0) "CSRIniCorrectDone". 1 when a path cannot be built, else 0.
int DrvCorrectCsrIni(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int perUser, int marker);
// which 0: the preference ini of the machine data folder; 1: the batch-install
// ini. 0 done, 1 failure.
int IniRemoveCsrSectionsOfInstallFiles(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int which);

// The job-code keys of a root (eight under HKEY_CURRENT_USER, three under
// HKEY_LOCAL_MACHINE), in order; the count in *count.
const WCHAR* const* JcKeys(HKEY root, int* count);
// 0 done, 1 failure (an unknown root).
int RemoveCsrJobCodeValues(HKEY root);
// 1 when the key was opened and scanned.
int RegRemoveCsrValues(const WCHAR* subkey, HKEY root);
// 1, or 0 for a null name.
int DeleteJobCodeValues(HKEY root, const WCHAR* printerName);

// 0 done, 1 when no PRINTER_INFO_2 could be had.
int DrvCleanupPrinterLeftovers(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int marker, int type);
// The same under the global mutex; 1 also when the mutex cannot be had.
int DrvCleanupCsrLeftovers(HANDLE printer, const PRINTER_INFO_2W* printerInfo);
int DrvCleanupJobCodeValues(HANDLE printer, const PRINTER_INFO_2W* printerInfo);
