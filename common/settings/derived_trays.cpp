// Derived items of the trays: which paper a tray holds and how it lies,
// the tray tests against the output paper, the insert trays and the
// effective orientation of the printed sheet.
#include "settings/derived_items.h"

#include "settings/item_access.h"

namespace {

constexpr DWORD kFreeSizeModel = 165;  // single-tray tests match any registered size

// How the tray tests treat a tray code.
enum TrayKind { TRAY_KIND_NONE, TRAY_KIND_AUTO, TRAY_KIND_MAIN, TRAY_KIND_MANUAL, TRAY_KIND_PLAIN };

// Sorts tray codes into the branches that the three tray tests share. The auto code walks every
// table row. Main codes get the free-size rule. The manual code chooses between its manual and
// multi rows. Plain codes compare paper and orientation only. Any other code gets TRAY_KIND_NONE,
// which every test answers with 0.
TrayKind KindOf(WORD tray) {
  switch (tray) {
    case kTrayAuto:
      return TRAY_KIND_AUTO;
    case 1:
    case 3:
    case 2:
    case 256:
      return TRAY_KIND_MAIN;
    case kTrayManual:
      return TRAY_KIND_MANUAL;
    case 11:
    case 261:
    case 262:
    case 263:
    case 287:
    case 288:
    case 289:
    case 290:
    case 295:
    case 296:
      return TRAY_KIND_PLAIN;
    default:
      return TRAY_KIND_NONE;
  }
}

// Walks a list that ends with 0, so a value of 0 is never found, and a list holding only the 0
// matches nothing.
bool InList(const WORD* list, DWORD value) {
  for (const WORD* p = list; *p; ++p) {
    if (*p == value) return true;
  }
  return false;
}

// Only the low 16 bits of each side count, so a memoised 0x10009 and a paper code of 9 are the
// same paper.
bool SamePaper(ULONGLONG a, LONG b) { return static_cast<WORD>(a) == static_cast<WORD>(b); }

// The first row of the tray code and scan form (TRAY_SCAN_NEVER: any form).
const TrayRow* RowOf(WORD tray, BYTE scan) {
  // One tray code can have several rows that differ only by scan form; TRAY_SCAN_NEVER as the
  // argument returns the first of them, and the loop stops at the row with tray 0.
  for (const TrayRow* r = g_trayRows; r->tray; ++r) {
    if (r->tray == tray && (scan == TRAY_SCAN_NEVER || r->scan == scan)) return r;
  }
  return nullptr;
}

// The memoised value is cut to a WORD, which matches the 16-bit compare in SamePaper.
WORD Paper(SettingsContext* context, const TrayRow* row) {
  return static_cast<WORD>(MemoItemGet(context, row->paperSlot));
}

LONG Orientation(SettingsContext* context, const TrayRow* row) {
  return static_cast<LONG>(MemoItemGet(context, row->orientSlot));
}

// Orientation 0 gives bit 1, orientation 1 gives bit 2, and any other value gives nothing.
// TrayPaperFeedFlags ORs these bits, so a result of 3 means trays of both orientations hold the
// paper.
DWORD FeedBit(LONG orientation) { return orientation == 0 ? 1u : orientation == 1 ? 2u : 0u; }

// On these models the manual row counts as present without the MEMO_SOURCE_MANUAL option.
bool IsManualTrayModel(SettingsContext* context) { return InList(g_manualTrayModels, DerivedModelCode(context)); }

// An option is on only when its memoised value is exactly 1; 0, 2 or any other value counts as
// off.
bool Option(SettingsContext* context, WORD slot) { return MemoItemGet(context, slot) == 1; }

// Decides whether a row takes part in the auto scan and in TrayPaperOf's choice for the manual
// code. ALWAYS rows always do. LCT1 and MULTI rows need their option. MANUAL rows need the option
// or a manual-tray model. Any other scan form, TRAY_SCAN_NEVER included, never takes part.
bool ScanHolds(SettingsContext* context, const TrayRow* row) {
  switch (row->scan) {
    case TRAY_SCAN_ALWAYS:
      return true;
    case TRAY_SCAN_LCT1:
      return Option(context, MEMO_SOURCE_LCT1);
    case TRAY_SCAN_MANUAL:
      return IsManualTrayModel(context) || Option(context, MEMO_SOURCE_MANUAL);
    case TRAY_SCAN_MULTI:
      return Option(context, MEMO_SOURCE_MULTI);
    default:
      return false;
  }
}

// A row with lock slot MEMO_NONE is always open. Otherwise any nonzero lock value keeps the auto
// scan off that tray.
bool Unlocked(SettingsContext* context, const TrayRow* row) {
  return row->lockSlot == MEMO_NONE || MemoItemGet(context, row->lockSlot) == 0;
}

// The free-size rule of a single-tray test: a free-size request matches any
// registered size in the tray.
bool FreeSizeRule(SettingsContext* context, LONG paper) {
  // Example: with model kFreeSizeModel and a request for paper 386, the main-tray tests only ask
  // whether the tray's own paper is a registered free size, not whether it equals 386.
  return DerivedModelCode(context) == kFreeSizeModel && IsFreeSizePaper(context, paper);
}

}  // namespace

// Accepts 256, 384 to 393, 448 and 449 after the cut to 16 bits. This is a wider set than
// IsRegisteredFreeSize, which leaves out 256 and 448.
int IsFreeSizePaper(SettingsContext*, LONG paper) {
  WORD code = static_cast<WORD>(paper);
  return code == 256 || (code >= 384 && code <= 393) || code == 448 || code == 449;
}

// A tray holding 256 or 448 therefore never passes the free-size rule. A request for 386 against
// tray paper 256 gives 0; against tray paper 390 it gives 1.
int IsRegisteredFreeSize(SettingsContext*, LONG paper) {
  WORD code = static_cast<WORD>(paper);
  return (code >= 384 && code <= 393) || code == 449;
}

// Models in the main list answer 1 at once. Models in the sub list need a subModelCode of 1 in the
// profile, taken from the context, or from the template context when the context has none. Every
// other model answers 0.
int IsAutoSourceKeptModel(SettingsContext* context) {
  DWORD model = DerivedModelCode(context);
  if (InList(g_autoSourceKeptModels, model)) return 1;
  if (!InList(g_autoSourceKeptSubModels, model)) return 0;
  const ModelProfile* profile = context && context->profile ? context->profile : GetTemplateContext()->profile;
  return static_cast<DWORD>(profile->subModelCode) == 1;
}

// When no row is chosen, *paper and *orientation are left untouched. That happens for the auto
// code, for a code with no row, and for the manual code when both its rows fail their scan test.
// Callers therefore preset sentinels. For the manual code, the manual row wins over the multi row
// when both hold.
void TrayPaperOf(SettingsContext* context, WORD tray, WORD* paper, LONG* orientation) {
  const TrayRow* row = nullptr;
  if (tray == kTrayManual) {
    const TrayRow* manual = RowOf(kTrayManual, TRAY_SCAN_MANUAL);
    const TrayRow* multi = RowOf(kTrayManual, TRAY_SCAN_MULTI);
    if (manual && ScanHolds(context, manual)) {
      row = manual;
    } else if (multi && ScanHolds(context, multi)) {
      row = multi;
    }
  } else if (tray != kTrayAuto) {
    // Any other code takes its first row, whatever its scan form or option.
    row = RowOf(tray, TRAY_SCAN_NEVER);
  }
  if (!row) return;
  if (paper) *paper = Paper(context, row);
  if (orientation) *orientation = Orientation(context, row);
}

int IsTrayPaperMatch(SettingsContext* context, WORD tray, LONG paper, LONG orientation) {
  switch (KindOf(tray)) {
    // The auto code answers 1 at the first row that is scanned, unlocked and holds the paper in
    // the requested orientation.
    case TRAY_KIND_AUTO:
      for (const TrayRow* r = g_trayRows; r->tray; ++r) {
        if (ScanHolds(context, r) && Unlocked(context, r) && SamePaper(Paper(context, r), paper) &&
            Orientation(context, r) == orientation) {
          return 1;
        }
      }
      return 0;
    // The orientation is checked before the free-size rule, so a free-size request on a main tray
    // still needs the same orientation.
    case TRAY_KIND_MAIN: {
      const TrayRow* row = RowOf(tray, TRAY_SCAN_NEVER);
      if (Orientation(context, row) != orientation) return 0;
      if (FreeSizeRule(context, paper)) return IsRegisteredFreeSize(context, Paper(context, row));
      return SamePaper(Paper(context, row), paper);
    }
    // Steps are tried in order. On a manual-tray model, a wrong orientation returns 0, but a
    // different paper falls through. The free-size model then decides on the manual row, and
    // free-size requests there ignore orientation. After that, the MANUAL option picks the manual
    // row and the MULTI option the multi row.
    case TRAY_KIND_MANUAL: {
      const TrayRow* manual = RowOf(kTrayManual, TRAY_SCAN_MANUAL);
      const TrayRow* multi = RowOf(kTrayManual, TRAY_SCAN_MULTI);
      if (IsManualTrayModel(context)) {
        if (Orientation(context, manual) != orientation) return 0;
        if (SamePaper(Paper(context, manual), paper)) return 1;
      }
      if (DerivedModelCode(context) == kFreeSizeModel) {
        if (IsFreeSizePaper(context, paper)) return IsRegisteredFreeSize(context, Paper(context, manual));
        return Orientation(context, manual) == orientation && SamePaper(Paper(context, manual), paper);
      }
      if (Option(context, MEMO_SOURCE_MANUAL)) {
        return Orientation(context, manual) == orientation && SamePaper(Paper(context, manual), paper);
      }
      if (Option(context, MEMO_SOURCE_MULTI)) {
        return Orientation(context, multi) == orientation && SamePaper(Paper(context, multi), paper);
      }
      return 0;
    }
    case TRAY_KIND_PLAIN: {
      const TrayRow* row = RowOf(tray, TRAY_SCAN_NEVER);
      return Orientation(context, row) == orientation && SamePaper(Paper(context, row), paper);
    }
    default:
      return 0;
  }
}

// Bits are built with FeedBit from the orientations in which the tray named by MEMO_SOURCE holds
// the paper; there is no requested orientation. Example: an auto source with two scanned, unlocked
// rows holding the paper, one at orientation 0 and one at 1, gives 1|2 = 3.
DWORD TrayPaperFeedFlags(SettingsContext* context, LONG paper) {
  WORD source = static_cast<WORD>(MemoItemGet(context, MEMO_SOURCE));
  switch (KindOf(source)) {
    case TRAY_KIND_AUTO: {
      DWORD flags = 0;
      for (const TrayRow* r = g_trayRows; r->tray; ++r) {
        if (ScanHolds(context, r) && Unlocked(context, r) && SamePaper(Paper(context, r), paper)) {
          flags |= FeedBit(Orientation(context, r));
        }
      }
      return flags;
    }
    case TRAY_KIND_MAIN: {
      const TrayRow* row = RowOf(source, TRAY_SCAN_NEVER);
      if (FreeSizeRule(context, paper)) {
        return IsRegisteredFreeSize(context, Paper(context, row)) ? FeedBit(Orientation(context, row)) : 0;
      }
      return SamePaper(Paper(context, row), paper) ? FeedBit(Orientation(context, row)) : 0;
    }
    case TRAY_KIND_MANUAL: {
      const TrayRow* manual = RowOf(kTrayManual, TRAY_SCAN_MANUAL);
      const TrayRow* multi = RowOf(kTrayManual, TRAY_SCAN_MULTI);
      const TrayRow* row = nullptr;
      // Unlike IsTrayPaperMatch, a manual-tray model settles on the manual row here and gets 0
      // when its paper differs, with no fall-through to the later steps.
      if (IsManualTrayModel(context)) {
        row = manual;
      } else if (DerivedModelCode(context) == kFreeSizeModel) {
        if (IsFreeSizePaper(context, paper)) {
          return IsRegisteredFreeSize(context, Paper(context, manual)) ? FeedBit(Orientation(context, manual)) : 0;
        }
        row = manual;
      } else if (Option(context, MEMO_SOURCE_MANUAL)) {
        row = manual;
      } else if (Option(context, MEMO_SOURCE_MULTI)) {
        row = multi;
      }
      // With no special model and neither option set, there is no row and no bits.
      if (!row) return 0;
      return SamePaper(Paper(context, row), paper) ? FeedBit(Orientation(context, row)) : 0;
    }
    case TRAY_KIND_PLAIN: {
      const TrayRow* row = RowOf(source, TRAY_SCAN_NEVER);
      return SamePaper(Paper(context, row), paper) ? FeedBit(Orientation(context, row)) : 0;
    }
    default:
      return 0;
  }
}

// The same branches as IsTrayPaperMatch with orientation left out. On a manual-tray model, a
// different manual paper still falls through to the free-size and option steps.
int IsTrayPaperSame(SettingsContext* context, WORD tray, LONG paper) {
  switch (KindOf(tray)) {
    case TRAY_KIND_AUTO:
      for (const TrayRow* r = g_trayRows; r->tray; ++r) {
        if (ScanHolds(context, r) && Unlocked(context, r) && SamePaper(Paper(context, r), paper)) return 1;
      }
      return 0;
    case TRAY_KIND_MAIN: {
      const TrayRow* row = RowOf(tray, TRAY_SCAN_NEVER);
      if (FreeSizeRule(context, paper)) return IsRegisteredFreeSize(context, Paper(context, row));
      return SamePaper(Paper(context, row), paper);
    }
    case TRAY_KIND_MANUAL: {
      const TrayRow* manual = RowOf(kTrayManual, TRAY_SCAN_MANUAL);
      const TrayRow* multi = RowOf(kTrayManual, TRAY_SCAN_MULTI);
      if (IsManualTrayModel(context) && SamePaper(Paper(context, manual), paper)) return 1;
      if (DerivedModelCode(context) == kFreeSizeModel) {
        if (IsFreeSizePaper(context, paper)) return IsRegisteredFreeSize(context, Paper(context, manual));
        return SamePaper(Paper(context, manual), paper);
      }
      if (Option(context, MEMO_SOURCE_MANUAL)) return SamePaper(Paper(context, manual), paper);
      if (Option(context, MEMO_SOURCE_MULTI)) return SamePaper(Paper(context, multi), paper);
      return 0;
    }
    case TRAY_KIND_PLAIN:
      return SamePaper(Paper(context, RowOf(tray, TRAY_SCAN_NEVER)), paper);
    default:
      return 0;
  }
}

int IsSourceTrayPaperMatch(SettingsContext* context, LONG paper, LONG orientation) {
  WORD source = static_cast<WORD>(MemoItemGet(context, MEMO_SOURCE));
  return IsTrayPaperMatch(context, source, paper, orientation);
}

// For an insert, an auto source stays auto only on models that IsAutoSourceKeptModel accepts.
// Elsewhere it is read as tray code 1, so only that single tray is tested.
int IsSourceTrayPaperMatchForInsert(SettingsContext* context, LONG paper, LONG orientation) {
  WORD source = static_cast<WORD>(MemoItemGet(context, MEMO_SOURCE));
  if (source == kTrayAuto && !IsAutoSourceKeptModel(context)) source = 1;
  return IsTrayPaperMatch(context, source, paper, orientation);
}

int IsInsertTrayPaperOnSource(SettingsContext* context, WORD trayItem) {
  ULONGLONG tray = 0;
  // Items 125 and 123 read their tray through memo slots. Any other item is read directly through
  // ItemGet without a record.
  if (trayItem == 125) {
    tray = MemoItemGet(context, MEMO_COVER_TRAY);
  } else if (trayItem == 123) {
    tray = MemoItemGet(context, MEMO_MARK_TRAY);
  } else {
    tray = ItemGet(context, trayItem, nullptr);
  }
  // Orientation -1 survives TrayPaperOf only when no row was picked. That case answers 0 rather
  // than comparing the 0xFFFF paper.
  WORD paper = 0xFFFF;
  LONG orientation = -1;
  TrayPaperOf(context, static_cast<WORD>(tray), &paper, &orientation);
  if (orientation == -1) return 0;
  return IsSourceTrayPaperMatchForInsert(context, paper, orientation);
}

int IsLandscapeEffective(SettingsContext* context) {
  // A memoised orientation of 1 counts as portrait; the N-up and duplex cases below flip the plain
  // answer.
  bool portrait = MemoItemGet(context, MEMO_ORIENTATION) == 1;
  ULONGLONG nup = MemoItemGet(context, MEMO_NUP_ON);
  // The N-up type is read only while N-up is on; otherwise it is 0, which falls outside the 1 to
  // 18 range. Example: portrait with N-up type 4 gives 1, and portrait with no N-up and no high
  // duplex type gives 0.
  ULONGLONG nupType = nup == 1 ? MemoItemGet(context, MEMO_NUP_TYPE) : 0;
  // The two-up layouts (N-up types 1-18) and the booklets turn the page.
  if (nup == 1 && nupType >= 1 && nupType <= 18) return portrait ? 1 : 0;
  // Duplex types from 17 upward turn the page in the same way as the N-up layouts.
  if (MemoItemGet(context, MEMO_DUPLEX_ON) == 1 && MemoItemGet(context, MEMO_DUPLEX_TYPE) >= 17) return portrait ? 1 : 0;
  return portrait ? 0 : 1;
}

// The int tray is cut to 16 bits and compared with DerivedOutputPaper's code, orientation ignored.
int DeriveSameSize(SettingsContext* context, int tray) {
  return IsTrayPaperSame(context, static_cast<WORD>(tray), DerivedOutputPaper(context));
}

// The int is taken as an item number and cut to a WORD before the tray is read.
int DeriveInsertTray(SettingsContext* context, int trayItem) {
  return IsInsertTrayPaperOnSource(context, static_cast<WORD>(trayItem));
}
