// The automatic paper fit at document start and its two saved groups. The
// job text prints on the fitted paper; the device-mode block of the job
// carries the user's choice, put back around it (doc/document.cpp).
#include "doc/doc.h"
#include "jobsettings/job_settings.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/paper_geometry.h"
#include "settings/private_fields.h"

namespace {

// Item ids read and written through ItemGet and ItemSet; 46 is the output paper, and 46, 55 and 87
// are the three values a group save keeps.
constexpr WORD kItemPaperSize = 8;
constexpr WORD kItemOutPaperSize = 46;
constexpr WORD kItemFuncSelectScale = 55;
constexpr WORD kItemFuncSelectNup = 56;
constexpr WORD kItemFuncSelectDuplex = 58;
constexpr WORD kItemScaleType = 87;
constexpr WORD kItemDuplexType = 94;
// Output paper values from 1024 to 1028 inclusive count as fitted papers; FitPaper tests this
// range before either group acts.
constexpr DWORD kFitPaperFirst = 1024;
constexpr DWORD kFitPaperLast = 1028;

// Item values are cut to their low 32 bits; the status out-parameter of ItemGet is not used.
DWORD Item(SettingsContext* settings, WORD item) { return static_cast<DWORD>(ItemGet(settings, item, nullptr)); }

// Null for a missing context or work area and for any group outside 0 to kPaperGroupCount-1, so
// public calls on such input do nothing or return 0.
PaperGroupSave* Group(SettingsContext* settings, int group) {
  if (!settings || !settings->workArea || group < 0 || group >= kPaperGroupCount) return nullptr;
  return &settings->workArea->paperGroups[group];
}

// A save records items 46, 55 and 87 and sets the mark to 1; a clear sets the mark to 0 and leaves
// the earlier kept values in place.
void Save(SettingsContext* settings, int group, int save) {
  PaperGroupSave* g = Group(settings, group);
  if (!g) return;
  if (save) {
    g->outPaperSize = Item(settings, kItemOutPaperSize);
    g->funcSelectScale = Item(settings, kItemFuncSelectScale);
    g->scaleType = Item(settings, kItemScaleType);
  }
  g->mark = save ? 1 : 0;
}

// Writes the three kept values back only while the mark is set, and does not clear the mark, so a
// second call writes the same values again.
int Restore(SettingsContext* settings, int group) {
  PaperGroupSave* g = Group(settings, group);
  if (!g || !g->mark) return 0;
  ItemSet(settings, kItemOutPaperSize, g->outPaperSize);
  ItemSet(settings, kItemFuncSelectScale, g->funcSelectScale);
  ItemSet(settings, kItemScaleType, g->scaleType);
  return 1;
}

bool FitPaper(SettingsContext* settings) {
  DWORD paper = Item(settings, kItemOutPaperSize);
  return paper >= kFitPaperFirst && paper <= kFitPaperLast;
}

// Scaling may be switched on unless n-up is set or duplex forbids it.
bool ScalingFree(SettingsContext* settings) {
  // Any n-up value blocks scaling; otherwise scaling is free when duplex item 58 is 0, or when
  // duplex is on with duplex type 1, 2 or 3.
  if (Item(settings, kItemFuncSelectNup) != 0) return false;
  DWORD duplexType = Item(settings, kItemDuplexType);
  return Item(settings, kItemFuncSelectDuplex) == 0 || duplexType == 1 || duplexType == 2 || duplexType == 3;
}

// Sets item 46 to the fitted paper and updates the destination paper geometry in the item areas,
// read as the driver's device mode.
void FitOutputPaper(SettingsContext* settings) {
  LONG fit = GetFitPaperSize(settings);
  ItemSet(settings, kItemOutPaperSize, static_cast<DWORD>(fit));
  SetDstPaperGeometry(fit, kItemOutPaperSize, settings, reinterpret_cast<DriverDevmode*>(settings->itemAreas));
}

}  // namespace

void GrFitPaperGroupA(SettingsContext* settings) {
  if (!FitPaper(settings)) return;
  // Group A acts only while the output paper is a fit value; when no fit is needed it only clears
  // the mark, so nothing is restored later.
  if (!IsOutputPaperFitNeeded(settings)) {
    GrSavePaperGroupA(settings, 0);
    return;
  }
  // The values are saved before the fit changes item 46, so a restore brings back the paper and
  // scaling from before the fit.
  GrSavePaperGroupA(settings, 1);
  FitOutputPaper(settings);
  // Group A switches scaling on with type 2 when nothing blocks it.
  if (ScalingFree(settings)) {
    ItemSet(settings, kItemFuncSelectScale, 1);
    ItemSet(settings, kItemScaleType, 2);
  }
}

void GrFitPaperGroupB(SettingsContext* settings) {
  if (!FitPaper(settings)) return;
  // Group B tests the fit result for exactly 1, while group A treats any non-zero result as
  // needed; here a result of 1 clears the mark.
  if (IsOutputPaperFitNeeded(settings) == 1) {
    GrSavePaperGroupB(settings, 0);
    return;
  }
  GrSavePaperGroupB(settings, 1);
  // A paper size not in the locale list returns here with the mark already set, so a later restore
  // writes back unchanged values.
  if (!IsPaperInLocaleList(settings, static_cast<LONG>(Item(settings, kItemPaperSize)))) return;
  FitOutputPaper(settings);
  // Scaling counts as already on only with a type other than 2; when it is off or at type 2 and
  // nothing blocks it, it becomes type 1. Example: scale 1 with type 2 becomes scale 1 with type
  // 1.
  bool scaling = Item(settings, kItemFuncSelectScale) != 0 && Item(settings, kItemScaleType) != 2;
  if (ScalingFree(settings) && !scaling) {
    ItemSet(settings, kItemFuncSelectScale, 1);
    ItemSet(settings, kItemScaleType, 1);
  }
}

void GrSavePaperGroupA(SettingsContext* settings, int save) { Save(settings, kPaperGroupA, save); }
void GrSavePaperGroupB(SettingsContext* settings, int save) { Save(settings, kPaperGroupB, save); }
int GrRestorePaperGroupA(SettingsContext* settings) { return Restore(settings, kPaperGroupA); }
int GrRestorePaperGroupB(SettingsContext* settings) { return Restore(settings, kPaperGroupB); }

DWORD GrPaperGroupASaved(SettingsContext* settings) {
  PaperGroupSave* g = Group(settings, kPaperGroupA);
  return g ? g->mark : 0;
}

DWORD GrPaperGroupBSaved(SettingsContext* settings) {
  PaperGroupSave* g = Group(settings, kPaperGroupB);
  return g ? g->mark : 0;
}

void GrSetPaperGroupASaved(SettingsContext* settings, DWORD value) {
  if (PaperGroupSave* g = Group(settings, kPaperGroupA)) g->mark = value;
}

void GrSetPaperGroupBSaved(SettingsContext* settings, DWORD value) {
  if (PaperGroupSave* g = Group(settings, kPaperGroupB)) g->mark = value;
}

int GrRestorePaperGroup(GrPdev* device, int group) {
  // Any group other than A or B returns 0.
  return group == kPaperGroupA ? GrRestorePaperGroupA(device->settings)
                               : group == kPaperGroupB ? GrRestorePaperGroupB(device->settings) : 0;
}

int GrRefitPaperGroup(GrPdev* device, int group) {
  SettingsContext* settings = device->settings;
  if (group == kPaperGroupA) {
    GrFitPaperGroupA(settings);
    // The mark is cleared after the refit, so a later GrRestorePaperGroup for this group returns 0
    // until the next save; the result is always 1.
    GrSetPaperGroupASaved(settings, 0);
  } else if (group == kPaperGroupB) {
    GrFitPaperGroupB(settings);
    GrSetPaperGroupBSaved(settings, 0);
  }
  return 1;
}
