// Three decisions other parts need as single numbers: the edge finishing
// binds (and so the feed direction), the resolution limit of a page that the
// device cannot image at the chosen resolution, and whether the output paper
// can be folded from the trays that feed the folding unit. Also the
// constraint pass that brings the dependent settings up to date.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Binding edge: 0 nothing decides, 1 short edge, 2 long edge, 3 no constraint.

constexpr int kBindingNone = 0;
constexpr int kBindingShort = 1;
constexpr int kBindingLong = 2;
constexpr int kBindingFree = 3;

int GetBindingEdge(SettingsContext* context);
// IsBindingEdge1 and IsBindingEdge2 (derived items 827, 828): settings/derived_items.h.

// ---------------------------------------------------------------------------
// Resolution limit: 0 none, 600 lower the resolution to 600 dpi.

constexpr WORD kResolutionLimitDpi = 600;
constexpr ULONG kDotLimit = 30708;
constexpr ULONG kDotLimit32 = 32124;
constexpr WORD kResolutionOverCheckItem = 835;

// which 0 works on dmPrintQuality (item 14), which 1 on zdmDstResolutionW
// (item 38); mode 0 sets, mode 1 checks. Rewrites the resolution and
// geometry items. Item 835 reads as 0 while any of these runs.
WORD GetResolutionLimit(SettingsContext* context, int which, int mode);
WORD GetResolutionLimitToSet(SettingsContext* context, int which);
WORD GetResolutionLimitToCheck(SettingsContext* context, int which);
// The locked print quality of the public fields; 0 in this build.
LONG GetLockedPrintQuality(SettingsContext* context);

int IsDstPaperWithinDotLimit(SettingsContext* context);
int IsDstPaperWithinDotLimit32(SettingsContext* context);
int IsSrcPaperWithinDotLimit32(SettingsContext* context);
// The source page after scaling or poster enlargement, in 64 bits.
int IsScaledPaperWithinDotLimit(SettingsContext* context);

// ---------------------------------------------------------------------------
// Fold classes and fold trays, chosen by zdmMachineID (item 35).

struct FoldClassRow {
  SHORT paper;  // 0 ends a table
  BYTE foldClass;
  BYTE zero;
};
static_assert(sizeof(FoldClassRow) == 4);

// The tables of one machine; a tray list ends with 0.
struct FoldMachineRow {
  WORD machine;  // 0 ends the table
  const FoldClassRow* classes;
  const WORD* trays;
};
static_assert(sizeof(FoldMachineRow) == 24);
static_assert(offsetof(FoldMachineRow, classes) == 8);

extern const FoldMachineRow g_foldMachineRows[];

// Null for a machine without tables.
const FoldClassRow* FoldClassTableOf(SettingsContext* context);
const WORD* FoldTrayListOf(SettingsContext* context);
int GetFoldClass(SettingsContext* context, LONG paper);
int IsFoldTrayPaperLoaded(SettingsContext* context, LONG paper, LONG orientation);
int IsFoldTrayClassLoaded(SettingsContext* context, int foldClass, LONG orientation);
// 0 when a manual tray feeds the job or one of its inserts.
int IsFoldSourceAllowed(SettingsContext* context);
int IsChapterTrayManual(SettingsContext* context);
// IsFoldClass and IsFoldFeedPossible (derived items 842-846): settings/derived_items.h.

// ---------------------------------------------------------------------------
// Constraint pass: the resolution limit into dmPrintQuality, DM_PRINTQUALITY,
// the resolution items, the source and destination geometry and every
// item's rule actions once. Always 0.

int ApplyConstraintPass(SettingsContext* context);
