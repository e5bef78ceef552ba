// The print-notification probe (the maker's "zelmpninf.dll" in the system
// folder) and the small option predicates and build switches that rules,
// device-mode code, setup and the setting modules consult.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// Exports of the print-notification library: 0 on success; flag word bit 0
// job-completion, bit 1 job-error notification (available, respectively on).
typedef LONG (*QMGetPrintNotificationCapabilityProc)(const char* printerName, DWORD* flags);
typedef LONG (*QMGetPrintNotificationValueProc)(DWORD* flags);

constexpr int kPrintNotificationAvailabilityOnly = 0x1;
// Items 562/563 := availability; unless mode bit 0, items 530/531 := the
// settings. Any failure reports both notifications unavailable and leaves
// 530/531 as they are.
void PrintNotificationProbe(SettingsContext* context, int mode);

void SetBidiTrayItem(LONG tray, WORD item, ULONGLONG value, SettingsContext* context);
int IsGlobalOverrideOn();
// 1 when item 119 offers more than one value, or one value other than 0.
int HasSortTypeChoice(SettingsContext* context);
// The value of wdmCustomFunc0..31 (items 1462-1493); 0 for another item.
ULONGLONG GetCustomFuncItem(SettingsContext* context, WORD item);
// Flags 1 to 8 of the static feature table; 0 outside.
int IsFeatureFlagOn(int flag);
int IsFeatureBit15On();
