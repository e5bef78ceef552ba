// The binding edge: the first finisher family present decides, through its
// punch part (punching on) and then its staple part.
#include "settings/binding_resolution.h"
#include "settings/derived_items.h"
#include "settings/item_access.h"

namespace {

// What a staple or punch type asks for: the feed edge across the sheet
// (Lx: long edge when landscape), along it (Ly), a fixed edge, or nothing.
enum EdgeRule : BYTE {
  EDGE_NONE = 0,
  EDGE_LX = 1,
  EDGE_LY = 2,
  EDGE_SHORT = 3,
  EDGE_FREE = 4,
};

enum StapleSet : BYTE {
  STAPLES_STANDARD = 0,  // 33, 65: Lx; 34, 66, 67: Ly; 49, 50: free
  STAPLES_WITH_68 = 1,   // the same and 68: short edge
  STAPLES_FIN1400 = 2,   // 33: Lx; 34: Ly
  STAPLES_FINBF = 3,     // 33, 34: free; 65: Lx; 66, 67: Ly; 68: short edge
  STAPLES_TYPE14 = 4,    // 49: Lx; 50: Ly
  STAPLES_TYPE15 = 5,    // 49, 50: free; 65: Lx; 66, 67: Ly
};

enum PunchSet : BYTE {
  PUNCH_NONE = 0,      // the family decides by staple only
  PUNCH_ALL = 1,       // 1, 17, 33, 49: Lx; 2, 3, 18, 19, 34, 35, 50, 51: Ly
  PUNCH_NO_49 = 2,     // the same without 49-51
  PUNCH_WITH_66 = 3,   // the same as PUNCH_ALL, and 66: short edge
};

struct BindingFamilyRow {
  BYTE family;
  BYTE punch;
  BYTE staples;
  WORD noPunch[2];  // items that switch the punch part off, 0 none
};

// In test order.
constexpr BindingFamilyRow kBindingFamilies[] = {
    {FAM_FIN2700, PUNCH_ALL, STAPLES_STANDARD, {10077, 10081}},
    {FAM_FIN1400, PUNCH_NONE, STAPLES_FIN1400, {0, 0}},
    {FAM_FINBF, PUNCH_NONE, STAPLES_FINBF, {0, 0}},
    {FAM_TYPE14, PUNCH_NONE, STAPLES_TYPE14, {0, 0}},
    {FAM_TYPE15, PUNCH_NONE, STAPLES_TYPE15, {0, 0}},
    {FAM_FINMF, PUNCH_ALL, STAPLES_WITH_68, {10089, 0}},
    {FAM_FIN160EX, PUNCH_NO_49, STAPLES_WITH_68, {10097, 0}},
    {FAM_FIN70, PUNCH_ALL, STAPLES_STANDARD, {10093, 0}},
    {FAM_FIN160, PUNCH_WITH_66, STAPLES_WITH_68, {10097, 0}},
    {FAM_DOM, PUNCH_ALL, STAPLES_WITH_68, {10101, 0}},
    {FAM_FIN4, PUNCH_ALL, STAPLES_WITH_68, {10101, 0}},
};

EdgeRule PunchRule(BYTE set, ULONGLONG punch) {
  switch (punch) {
    case 1: case 17: case 33: return EDGE_LX;
    case 2: case 3: case 18: case 19: case 34: case 35: return EDGE_LY;
    case 49: return set == PUNCH_NO_49 ? EDGE_NONE : EDGE_LX;
    case 50: case 51: return set == PUNCH_NO_49 ? EDGE_NONE : EDGE_LY;
    case 66: return set == PUNCH_WITH_66 ? EDGE_SHORT : EDGE_NONE;
    default: return EDGE_NONE;
  }
}

EdgeRule StapleRule(BYTE set, ULONGLONG staple) {
  switch (set) {
    case STAPLES_STANDARD:
    case STAPLES_WITH_68:
      if (staple == 33 || staple == 65) return EDGE_LX;
      if (staple == 34 || staple == 66 || staple == 67) return EDGE_LY;
      if (staple == 49 || staple == 50) return EDGE_FREE;
      if (staple == 68 && set == STAPLES_WITH_68) return EDGE_SHORT;
      return EDGE_NONE;
    case STAPLES_FIN1400:
      return staple == 33 ? EDGE_LX : staple == 34 ? EDGE_LY : EDGE_NONE;
    case STAPLES_FINBF:
      if (staple == 33 || staple == 34) return EDGE_FREE;
      if (staple == 65) return EDGE_LX;
      if (staple == 66 || staple == 67) return EDGE_LY;
      return staple == 68 ? EDGE_SHORT : EDGE_NONE;
    case STAPLES_TYPE14:
      return staple == 49 ? EDGE_LX : staple == 50 ? EDGE_LY : EDGE_NONE;
    case STAPLES_TYPE15:
      if (staple == 49 || staple == 50) return EDGE_FREE;
      if (staple == 65) return EDGE_LX;
      return staple == 66 || staple == 67 ? EDGE_LY : EDGE_NONE;
    default:
      return EDGE_NONE;
  }
}

int EdgeOf(EdgeRule rule, bool landscape) {
  switch (rule) {
    case EDGE_LX: return landscape ? kBindingLong : kBindingShort;
    case EDGE_LY: return landscape ? kBindingShort : kBindingLong;
    case EDGE_SHORT: return kBindingShort;
    case EDGE_FREE: return kBindingFree;
    default: return kBindingNone;
  }
}

int FamilyEdge(SettingsContext* context, const BindingFamilyRow& row) {
  LONG paper = DerivedOutputPaper(context);
  bool paperOk = row.punch == PUNCH_NONE ? IsFamilyStaplePaper(context, row.family, paper)
                                          : IsFamilyPunchPaper(context, row.family, paper);
  if (!paperOk) return kBindingNone;
  bool landscape = IsLandscapeEffective(context) != 0;
  bool noPunch = (row.noPunch[0] && ItemGet(context, row.noPunch[0], nullptr) == 1) ||
                 (row.noPunch[1] && ItemGet(context, row.noPunch[1], nullptr) == 1);
  if (row.punch != PUNCH_NONE && !noPunch && MemoItemGet(context, MEMO_PUNCH_ON) == 1) {
    EdgeRule rule = PunchRule(row.punch, MemoItemGet(context, MEMO_PUNCH_TYPE));
    if (rule != EDGE_NONE) return EdgeOf(rule, landscape);
  }
  if (MemoItemGet(context, MEMO_STAPLE_ON) == 0) return kBindingFree;
  return EdgeOf(StapleRule(row.staples, MemoItemGet(context, MEMO_STAPLE_TYPE)), landscape);
}

}  // namespace

int GetBindingEdge(SettingsContext* context) {
  if (!context) return kBindingNone;
  for (const BindingFamilyRow& row : kBindingFamilies) {
    if (IsFinisherFamilyPresent(context, row.family)) return FamilyEdge(context, row);
  }
  return kBindingNone;
}

int IsBindingEdge1(SettingsContext* context) { return GetBindingEdge(context) == kBindingShort ? 1 : 0; }

int IsBindingEdge2(SettingsContext* context) { return GetBindingEdge(context) == kBindingLong ? 1 : 0; }
