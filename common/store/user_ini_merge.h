// The keys of a printer's section of the settings ini that come from the
// driver ini, and those the batch install sets.
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

struct MergeKeyRow {
  const WCHAR* name;
  int kind;  // 0 driver default, 1 default preset file, 2 preset refresh, 3 batch preset file, 4 batch preset name
};
// 22 rows in walk order, then a row with a null name.
extern const MergeKeyRow kMergeKeyTable[];
constexpr int kMergeKeyRows = 22;

// Mode 0 copies the driver's values (empty ones too), mode 2 refreshes
// (writes only keys the driver leaves empty, and "PresetRefresh" 1); both
// then store the context's document items. Mode 1 writes value under
// "DefaultQst"; modes 3 and 4 write (null: delete) the keys of their kind.
// 1, or 0 when the settings ini, the printer name or (modes 0 and 2) the
// language code is missing, or mode 1 has no value. Other modes: 1.
int UserIniMergeKeys(SettingsContext* context, int mode, const WCHAR* value);

// ---------------------------------------------------------------------------
// The driver's lists and printer information copied into a settings ini.

// Module event 15, sent after the lists were (notMerged 0) or were not (1)
// merged.
constexpr UINT kModuleEventListsMerged = 15;
struct ListsMergedEvent {
  const WCHAR* driverIni;
  const WCHAR* settingsIni;
  int notMerged;
};

// "DrvDefJobMergePath" and "DrvDefPreviewPath" of the per-user settings ini:
// the per-user data folder + "\QMP" and "\PREVIEW". 1, or 0 without the
// ini path or the printer name.
int UserIniSetDefaultJobPaths(HANDLE printer);
// When the settings ini is missing or its "QstVersion" is absent or of
// another major version: the driver's custom sizes and watermarks and the
// four language keys are copied. 1, or 0 without the printer name or the
// language code.
int UserIniMergeDriverLists(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* context,
                            const PRINTER_INFO_2W* printerInfo);
// "QstVersion" of the language section; 1 when copied.
int UserIniCopyQstVersion(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* context);
// "QUELTINFO" of "PrinterInformation"; 1.
int UserIniCopyPrinterInformation(const WCHAR* section, const WCHAR* settingsIni, const WCHAR* driverIni);
// The default preset file's custom sizes (non-empty keys) into the settings
// ini, then the driver ini's "BatchInstallDone" marker with its time kept. 1
// when the marker step ran; 0 without a default preset file or when mode 1
// cannot open the driver ini.
int UserIniApplyDefaultFreeSizes(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* context,
                                 const DRIVER_INFO_3W* driverInfo, int mode);
// The user's ten custom sizes rebuilt from the driver's when one lacks a
// required value, the watermarks when the count is 0 or an entry lacks a
// key its kind needs (missing keys filled from the driver's entry, at most
// 256 entries); the device mode is kept. 1, or 0 without the settings ini,
// the printer name or the language code (store/user_lists_repair.cpp).
int UserListsRepair(SettingsContext* context);
// 1 when the driver ini holds the "BatchInstallDone" marker.
int DriverIniBatchInstallDone(const WCHAR* driverIni);

