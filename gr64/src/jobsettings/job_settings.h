// Job settings at document start and across a reset. GrRefreshJobSettings,
// GrRestorePaperGroup and GrRefitPaperGroup are declared in doc/doc.h,
// GrCarryJobFields and GrCarryDevmode in pdev/pdev_ops.h.
#pragma once

#include "model/model_db.h"
#include "settings/paper_group_save.h"
#include "zwin/types.h"

// Collate choice, the paper fits of groups A and B, module event 37.
void GrApplyJobPaperFit(SettingsContext* settings);
// Only while item 46 is an output paper of the fit (1024-1028).
void GrFitPaperGroupA(SettingsContext* settings);
void GrFitPaperGroupB(SettingsContext* settings);
// With save set: keep items 46, 55 and 87 and set the mark; else clear the
// mark only.
void GrSavePaperGroupA(SettingsContext* settings, int save);
void GrSavePaperGroupB(SettingsContext* settings, int save);
// When the mark is set, the kept values go back into the items: 1, else 0.
int GrRestorePaperGroupA(SettingsContext* settings);
int GrRestorePaperGroupB(SettingsContext* settings);
DWORD GrPaperGroupASaved(SettingsContext* settings);
DWORD GrPaperGroupBSaved(SettingsContext* settings);
void GrSetPaperGroupASaved(SettingsContext* settings, DWORD value);
void GrSetPaperGroupBSaved(SettingsContext* settings, DWORD value);

// The bidi-active flag of the context's device mode from the printer's
// BidiFlag (a connection, or no cached flag) or the user's cached one.
void GrUpdateBidiActive(SettingsContext* settings);

// Puts back, into the device mode carried from the old device, the page,
// colour and quality settings of the new one (kept). Both are the driver's
// own device modes of size bytes, read at the settings' item offsets; the
// paper source rows only when the old output paper was 1024.
void GrMergeResetDevmode(SettingsContext* settings, BYTE* carried, const BYTE* kept, DWORD size, DWORD oldOutPaper);

// The job-field items, their storage sizes and what the refresh keeps.
struct GrJobFieldRow {
  WORD item;
  WORD bytes;  // storage size of the item
};
constexpr int kGrJobFieldCount = 10;
extern const GrJobFieldRow g_grJobFields[kGrJobFieldCount];

// Zeroes bytes so that the compiler keeps the stores (passwords, keys).
void GrWipe(void* bytes, SIZE_T count);
