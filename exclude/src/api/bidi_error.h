// Errors of failed bidirectional requests as the instance's last error.
#pragma once

#include "api/api_types.h"

struct BidiErrorRow {
  DWORD windowsError;
  int apiCode;
};
constexpr int kBidiErrorRowCount = 20;
// 20 rows and the end row {0, 0}.
extern const BidiErrorRow BidiErrorMap[kBidiErrorRowCount + 1];

// The API code of the first row with the error; 200 when none has it.
int MapBidiError(DWORD windowsError, const BidiErrorRow* map);
// This library's build: the failed request's Windows error (the thread's
// last error at the failure), mapped, as the last error of the context's
// instance at every API level; nothing without API state.
void DrvBidiRecordErrorApi(SettingsContext* context, DWORD lastError);
