// The one-shot hand-over of batch-install values at context creation: when
// the printer's section of the batch-install ini holds "DrvInstSet", the job
// fields kept in printer data are handed to the job-information plug-in,
// the marker is reset, and the values handed over are then deleted.
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// The steps, as a table so that the rule that gates the deletions can be
// exercised on its own.
struct BatchHandOverOps {
  // Loads the job fields of the mask from printer data; the mask of the
  // values actually read.
  DWORD (*loadItems)(SettingsContext* context, DWORD mask);
  // Hands the values of the mask to the plug-in; 0 on success.
  DWORD (*storeValues)(SettingsContext* context, DWORD mask);
  // Loads item 203 zdmUserCode from printer data under its name; 1 when read.
  int (*readUserCode)(SettingsContext* context);
  // Writes "DrvInstSet"; 1 when written.
  int (*setDrvInstSet)(const WCHAR* iniPath, const WCHAR* section, int value);
  // Deletes one printer-data value; ERROR_SUCCESS or an error.
  DWORD (*deleteValue)(HANDLE printer, const WCHAR* valueName);
};

// The job fields handed over (owner name, job password, user id, document
// name, stored password and the three authentication texts).
constexpr DWORD kBatchJobFieldMask = 0x389E;
constexpr DWORD kBatchUserCodeMask = 0x1;

// The steps of this build.
extern const BatchHandOverOps g_batchHandOverOps;

// Runs the hand-over for the context (mode 0, printer-interface library).
// Returns the mask of the values whose printer-data copies were deleted; 0
// when there was nothing to hand over.
DWORD BatchHandOverRun(SettingsContext* context, const PRINTER_INFO_2W* printerInfo, const BatchHandOverOps* ops);

// The printer-data value (the item's own name) of one bit of a job-field
// mask, or null.
const WCHAR* BatchHandOverValueName(DWORD bit);
