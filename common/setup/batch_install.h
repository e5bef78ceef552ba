// The batch-install ini "zelm.ini" and the default preset bundles: applying a
// printer's batch section once at initialisation, the driver's default bundle,
// the one-shot markers, and the preset-list refresh after a driver update.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// 1 when "BatchInstQst" of the printer's section of the machine settings ini
// (data folder + the settings-ini name) is not empty.
int HasBatchInstQst(SettingsContext* context);

// "zelm.ini".
const WCHAR* BatchIniName();
// System directory + "\zelm.ini" into a buffer of 260 characters; the buffer.
WCHAR* BatchIniPathToBuffer(WCHAR* buffer);
// 1 when the section has no setting (an absent section included).
int BatchIniNothingToDo(const WCHAR* iniPath, const WCHAR* section);
// The batch ini exists and the printer's section has settings.
int BatchIniHasSettings(const WCHAR* printerName);
int BatchIniHasSettingsForContext(SettingsContext* context);
// "DefaultQst" readers into 260 characters: 1 when a non-empty value was read
// from an absolute ini.
int BatchIniGetDefaultQst(WCHAR* buffer, SettingsContext* context);
int UserIniGetDefaultQst(WCHAR* buffer, SettingsContext* context);
// "BatchInstallDone" = value into the ini's section, and into printer data
// (4 bytes, REG_BINARY) when asked. 1.
int BatchInstallDoneWrite(const WCHAR* iniPath, const WCHAR* section, int value, int alsoPrinterData,
                          SettingsContext* context);
int SetBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, int value);
// The printer-data marker is readable and not 0.
int IsBatchInstallDone(HANDLE printer);
// At printer initialisation: the batch section's presets (flags 0x0102), its
// user code and values and the spool folders. 1 when the section named a
// bundle; 0 without a batch ini or when the section names none (its markers
// are written then).
int DefaultPresetsInstall(SettingsContext* context);
// The bundle's device items, presets and quality files; 1 when both
// installers answered non-zero.
int BundleApplyLists(const WCHAR* bundle, const WCHAR* section, DWORD flags, SettingsContext* context);
// The driver ini's default bundle ("qsb" only); always removes the batch
// markers of the printer afterwards. 1 (0 without memory).
int DriverDefaultQstApply(DWORD flags, int type, SettingsContext* context);
// The batch ini exists, the printer's section is not empty and has settings.
int BatchIniHasPrinterSection(HANDLE printer);
// The driver ini of the printer's driver exists and its section for the name
// has settings.
int DriverIniHasBatchSettings(const WCHAR* printerName, HANDLE printer);
// The batch section's bundle loaded into the context and the user's lists
// (flags | 0x0101), the section's values kept over it, the job-information
// values pushed; the section's markers written in every case past the bundle
// name. 1 when a bundle was applied.
int BatchInstallApply(DWORD flags, SettingsContext* context, int perUserRefresh);
