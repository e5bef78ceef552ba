// Printer setup and device configuration still to be built: batch install
// and its bundles, the device query, the device's default trays and the
// managed print server. Each answers as if nothing was configured
// (docs/seams.md).
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// Batch install.
int BatchIniHasSettings(const WCHAR* printerName);
int BatchIniHasPrinterSection(HANDLE printer);
int DriverIniHasBatchSettings(const WCHAR* printerName, HANDLE printer);
int IsBatchInstallDone(HANDLE printer);
int BatchInstallApply(DWORD flags, SettingsContext* context, int perUserRefresh);
int DriverDefaultQstApply(DWORD presetFlags, int callerType, SettingsContext* context);
int DriverIniDataFolderApply(HANDLE printer, const WCHAR* section, SettingsContext* context,
                             const PRINTER_INFO_2W* printerInfo);
int BatchIniDataFolderApply(HANDLE printer, const WCHAR* section, const PRINTER_INFO_2W* printerInfo);
int DrvApplyBatchInstall(SettingsContext* context, DWORD presetFlags);
int BundleLoadSettings(const WCHAR* bundlePath, const WCHAR* languageSection, SettingsContext* context);
int BundleLoadFreeSizes(const WCHAR* bundlePath, const WCHAR* languageSection, SettingsContext* context);
int BundleLoadStamps(const WCHAR* bundlePath, const WCHAR* languageSection, SettingsContext* context);

// Device query, default trays, managed print server.
int DrvServerConnectionState(SettingsContext* context);
int IsBidiExApplied(SettingsContext* context);
int DrvClearServerInformation(SettingsContext* context);
int DrvRequestDeviceQuery(SettingsContext* context, HWND owner);
int DrvBidiCheckOnOpen(SettingsContext* context, HWND owner);
void DrvApplyDeviceDefaultTrays(SettingsContext* context);
void DrvMarkBidiExApplied(SettingsContext* context);
