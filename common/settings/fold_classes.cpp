// Fold classes of the output paper and the trays that feed the folding unit.
#include <initializer_list>

#include "settings/binding_resolution.h"
#include "settings/derived_items.h"
#include "settings/item_access.h"

namespace {

// Finds the row of g_foldMachineRows whose machine matches the value of item 35. The table ends at
// a row with machine 0, so a value of 0, or one not in the table, gives null. In that case every
// fold query here reports class 0 and no tray loaded.
const FoldMachineRow* MachineRow(SettingsContext* context) {
  ULONGLONG machine = ItemGet(context, 35, nullptr);
  for (const FoldMachineRow* row = g_foldMachineRows; row->machine; ++row) {
    if (row->machine == machine) return row;
  }
  return nullptr;
}

bool IsManualTray(SettingsContext* context, WORD item) { return ItemGet(context, item, nullptr) == kTrayManual; }
// Only exactly 1 counts as on; any other nonzero value counts as off.
bool IsOn(SettingsContext* context, WORD item) { return ItemGet(context, item, nullptr) == 1; }

// Walks the fold trays; the test gets each tray's paper and orientation bit.
template <class Test>
int AnyFoldTray(SettingsContext* context, Test test) {
  // With no machine row there are no trays, so the test is never called and the answer is 0.
  const WORD* trays = FoldTrayListOf(context);
  if (!trays) return 0;
  for (; *trays; ++trays) {
    // These start values are what the test sees for any field TrayPaperOf does not write.
    WORD paper = 0xFFFF;
    LONG orientation = -1;
    TrayPaperOf(context, *trays, &paper, &orientation);
    if (test(paper, orientation)) return 1;
  }
  return 0;
}

}  // namespace

const FoldClassRow* FoldClassTableOf(SettingsContext* context) {
  const FoldMachineRow* row = MachineRow(context);
  return row ? row->classes : nullptr;
}

const WORD* FoldTrayListOf(SettingsContext* context) {
  const FoldMachineRow* row = MachineRow(context);
  return row ? row->trays : nullptr;
}

int GetFoldClass(SettingsContext* context, LONG paper) {
  const FoldClassRow* row = FoldClassTableOf(context);
  if (!row) return 0;
  for (; row->paper; ++row) {
    // Only the low 16 bits of paper are compared, as a signed value. A paper not in the table, or
    // a machine without a row, gives class 0, which IsFoldFeedPossible treats as no feed.
    if (row->paper == static_cast<SHORT>(paper)) return row->foldClass;
  }
  return 0;
}

int IsFoldTrayPaperLoaded(SettingsContext* context, LONG paper, LONG orientation) {
  return AnyFoldTray(context, [&](WORD trayPaper, LONG trayOrientation) {
    // Needs an exact match of paper and orientation on one tray; the paper is cut to 16 bits to
    // compare with the tray's WORD.
    return trayPaper == static_cast<WORD>(paper) && trayOrientation == orientation;
  });
}

int IsFoldTrayClassLoaded(SettingsContext* context, int foldClass, LONG orientation) {
  return AnyFoldTray(context, [&](WORD trayPaper, LONG trayOrientation) {
    // Each tray's own paper is classed with the same machine table. A tray with unclassed paper
    // has class 0, so it matches only when foldClass is 0.
    return GetFoldClass(context, trayPaper) == foldClass && trayOrientation == orientation;
  });
}

int IsChapterTrayManual(SettingsContext* context) {
  // Any one of these seven items set to the manual tray value is enough to return 1.
  for (WORD item : {WORD{997}, WORD{998}, WORD{999}, WORD{1005}, WORD{1006}, WORD{1007}, WORD{1008}}) {
    if (IsManualTray(context, item)) return 1;
  }
  return 0;
}

int IsFoldSourceAllowed(SettingsContext* context) {
  // Item 13 alone blocks the fold source. Each later item blocks only while its paired item is
  // exactly 1.
  if (IsManualTray(context, 13)) return 0;
  if (IsManualTray(context, 125) && IsOn(context, 65)) return 0;
  if (IsManualTray(context, 123) && IsOn(context, 64)) return 0;
  if (IsManualTray(context, 127) && IsOn(context, 66)) return 0;
  if (IsManualTray(context, 408) && IsOn(context, 70)) return 0;
  // Item 69 guards item 1003 and the seven items of IsChapterTrayManual together.
  if ((IsManualTray(context, 1003) || IsChapterTrayManual(context)) && IsOn(context, 69)) return 0;
  return 1;
}

int IsFoldClass(SettingsContext* context, int foldClass) {
  return GetFoldClass(context, DerivedOutputPaper(context)) == foldClass ? 1 : 0;
}

int IsFoldFeedPossible(SettingsContext* context, int landscape) {
  if (!IsFoldSourceAllowed(context)) return 0;
  LONG paper = DerivedOutputPaper(context);
  bool asFlag = IsLandscapeEffective(context) == landscape;
  // For class 1 paper, the effective landscape state must equal the landscape argument and a fold
  // tray must hold that same paper at orientation 0. For class 2, the same holds when the states
  // match; otherwise any tray with class 1 paper is enough. Class 3 needs a class 1 or class 2
  // paper in a tray whatever the state. Class 0 gives 0.
  switch (GetFoldClass(context, paper)) {
    case 1:
      return asFlag ? IsFoldTrayPaperLoaded(context, paper, 0) : 0;
    case 2:
      return asFlag ? IsFoldTrayPaperLoaded(context, paper, 0) : IsFoldTrayClassLoaded(context, 1, 0);
    case 3:
      return IsFoldTrayClassLoaded(context, 1, 0) || IsFoldTrayClassLoaded(context, 2, 0) ? 1 : 0;
    default:
      return 0;
  }
}
