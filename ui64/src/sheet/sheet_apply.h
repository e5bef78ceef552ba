// The pages a sheet hands to the common property-sheet UI, the apply that
// OK and Apply run, and the saves that end both sheets.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

constexpr DWORD kSheetDocument = 1;
constexpr DWORD kSheetPrinter = 2;

// Number of pages the common UI accepted.
int AddPropertyPages(SettingsContext* context, DWORD pageFlag);
// The printer sheet's apply answers its save's result: 0 when the printer
// refused the lock values (a handle without administrator rights).
int SheetApply(SettingsContext* context);
int SheetApplySettings(SettingsContext* context);
// Steps 1-5 of the printer sheet's apply: the network key and the secure
// mode closed out through the job-information plug-in.
void PrinterSheetAuthCloseOut(SettingsContext* context);
// The result of the printer items' save (DrvSavePrinterItemsAndFonts).
int DeviceSheetSave(SettingsContext* context);
int DeviceSettingsSave(SettingsContext* context, int refreshMode);
int DocumentSheetFinish(SettingsContext* context);
int DocumentSettingsFinish(SettingsContext* context, int refreshMode);
int DocumentSettingsSave(SettingsContext* context);
// The printer's directory entry updated (SetPrinterW level 7).
void UpdatePrinterDirectoryEntry(SettingsContext* context);

// Runs save(context) with every byte of the secret items blanked in the item
// areas and puts them back after: what the printer keeps never holds a
// secret. 0 without the save when there is no memory for the copy.
int SaveWithoutSecrets(SettingsContext* context, int (*save)(SettingsContext*));
