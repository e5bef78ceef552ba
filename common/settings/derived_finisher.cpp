// Derived items of the finisher families: presence, paper lists, the seven
// items of the standard families, the staple-type and punch-type decisions,
// the three smaller families and FinBF.
#include "settings/derived_items.h"

namespace {

// Slot offsets of the punch units inside a family (family table order).
constexpr int kUnitNA = 1;       // FinMF, Fin160, Dom, FIN4
// Offsets of the units inside a family's slots, as Unit reads them: the item at
// MEMO_FINISHER_FIRST + firstSlot + offset.
constexpr int kUnitEU = 2;
constexpr int kUnitNE = 3;
// Fin160Ex lays out its units differently, so its terms use these offsets instead of the ones
// above.
constexpr int kExUnitEU = 1;     // Fin160Ex
constexpr int kExUnitNoPunch = 3;

// Model codes that are only ever compared for equality with DerivedModelCode.
constexpr DWORD kModel144 = 144;
constexpr DWORD kModel131 = 131;
constexpr DWORD kModel142 = 142;
constexpr DWORD kModel151 = 151;
constexpr DWORD kModel174 = 174;

// Bounds-checked family lookup: any index outside 0..FAM_COUNT-1 gives null, and each public entry
// point below turns that null into 0.
const FinisherFamilyRow* Family(int family) {
  return family >= 0 && family < FAM_COUNT ? &g_finisherFamilyRows[family] : nullptr;
}

// Papers compare on their low 16 bits only, so 0x10009 and 9 are the same paper.
bool SamePaper(LONG a, LONG b) { return static_cast<WORD>(a) == static_cast<WORD>(b); }

// 1 when the item in the family's unit slot is non-zero. A negative offset, or one at or past
// slotCount, answers 0 instead of reading another family's slot. The read goes through
// MemoItemGet, so on a context with its own work area the item record is cached per slot.
int Unit(SettingsContext* context, const FinisherFamilyRow* row, int unit) {
  if (unit < 0 || unit >= row->slotCount) return 0;
  return MemoItemGet(context, static_cast<WORD>(MEMO_FINISHER_FIRST + row->firstSlot + unit)) != 0;
}

// Tests the first count slots in order and stops at the first installed unit; count 0 gives 0.
int AnyUnit(SettingsContext* context, const FinisherFamilyRow* row, int count) {
  for (int i = 0; i < count; ++i) {
    if (Unit(context, row, i)) return 1;
  }
  return 0;
}

// Walks the list up to the terminating paper 0 and answers 1 at the first row whose condition
// holds. A row whose paper matches but whose condition fails does not end the search, so a later
// row for the same paper can still admit it. A null list counts as empty.
int PaperListHas(SettingsContext* context, const FinisherFamilyRow* family, const DerivedPaperRow* list, LONG paper) {
  if (!list) return 0;
  DWORD model = DerivedModelCode(context);
  for (const DerivedPaperRow* r = list; r->paper != 0; ++r) {
    // The free-size row matches by model and paper kind, not by its own paper code, so it is
    // handled before the paper comparison.
    if (r->when == PAPER_FREE_SIZE_WITH_MODEL) {
      if (model == r->modelA && IsFreeSizePaper(context, paper)) return 1;
      continue;
    }
    if (!SamePaper(r->paper, paper)) continue;
    switch (r->when) {
      case PAPER_ALWAYS:
        return 1;
      case PAPER_WITH_MODEL:
        if (model == r->modelA) return 1;
        break;
      case PAPER_UNLESS_MODEL:
        if (model != r->modelA && model != r->modelB) return 1;
        break;
      case PAPER_FAMILY_PRESENT:
        if (AnyUnit(context, family, family->slotCount)) return 1;
        break;
      case PAPER_FIRST_GROUP:
        // Like PAPER_FAMILY_PRESENT, but only the first groupSlots slots count.
        if (AnyUnit(context, family, family->groupSlots)) return 1;
        break;
      default:
        break;
    }
  }
  return 0;
}

// Ignores the model: callers test their own exception model before asking.
int ExceptPaper(LONG paper) {
  for (const DerivedPaperRow* r = g_punchExceptPapers; r->paper != 0; ++r) {
    if (SamePaper(r->paper, paper)) return 1;
  }
  return 0;
}

// The feed inputs of one evaluation: F0, F1 (source tray holds P with
// orientation bit 0 / 1) and L (the printed sheet is landscape).
struct Feed {
  // F0 and F1 come from bits 0 and 1 of TrayPaperFeedFlags, and L from IsLandscapeEffective.
  int f0;
  int f1;
  int l;
  // A pairs bit 0 with a portrait sheet or bit 1 with a landscape one, and B is the other pairing.
  // With f0=1, f1=0, l=1, A is 0 and B is 1.
  int A() const { return (f0 && !l) || (f1 && l); }
  int B() const { return (f0 && l) || (f1 && !l); }
  int Any() const { return f0 || f1; }
};

Feed FeedOf(SettingsContext* context, const FinisherFamilyRow* family, LONG paper) {
  // Only the low word is kept, and of it only bits 0 and 1 are used.
  DWORD flags = TrayPaperFeedFlags(context, paper) & 0xFFFF;
  Feed feed{(flags & 1) != 0, (flags & 2) != 0, IsLandscapeEffective(context)};
  // With a family given, F1 is cleared for long papers on the family's longF1ExceptModel. Callers
  // that pass null apply this rule themselves or skip it.
  if (family && family->longF1ExceptModel && DerivedModelCode(context) == family->longF1ExceptModel &&
      IsLongPaper(context, paper)) {
    feed.f1 = 0;
  }
  return feed;
}

int FeedExcepted(SettingsContext* context, const FinisherFamilyRow* family, LONG paper) {
  // A zero feedExceptModel disables the exception, because the && stops before the model is
  // compared.
  return family->feedExceptModel && DerivedModelCode(context) == family->feedExceptModel &&
         SamePaper(family->feedExceptPaper, paper);
}

// Staple type 68 in the standard column.
int Staple68(SettingsContext* context, const FinisherFamilyRow* family, const Feed& feed, LONG paper) {
  // Only the two F0 kinds go on to the paper exceptions; STAPLE68_NEVER and any other kind answer
  // 0.
  switch (family->staple68) {
    case STAPLE68_F0:
      if (!feed.f0) return 0;
      break;
    case STAPLE68_FINBF_F0:
      if (!IsFinisherFamilyPresent(context, FAM_FINBF) || !feed.f0) return 0;
      break;
    default:
      return 0;
  }
  DWORD model = DerivedModelCode(context);
  bool ownRows = false;
  // The first pass picks the row set. If the family has any row for this model, only those rows
  // refuse papers; otherwise its model-0 rows do. With rows (144, paper 6) and (0, paper 13),
  // model 144 allows paper 13, while any other model refuses it.
  for (const Staple68Row* r = g_staple68Rows; r->family != 0xFF; ++r) {
    if (r->family == family->family && r->model == model) ownRows = true;
  }
  WORD key = ownRows ? static_cast<WORD>(model) : 0;
  for (const Staple68Row* r = g_staple68Rows; r->family != 0xFF; ++r) {
    if (r->family == family->family && r->model == key && SamePaper(r->paper, paper)) return 0;
  }
  return 1;
}

// Model 144 is the only model on which the X, Y and NOT_Z terms add unit-and-paper exclusions. On
// other models the X terms and NOT_Z give 1, and the Y terms give the narrow test alone.
int EvalPunchTerm(SettingsContext* context, const FinisherFamilyRow* family, BYTE term, LONG paper) {
  DWORD model = DerivedModelCode(context);
  bool m144 = model == kModel144;
  WORD p = static_cast<WORD>(paper);
  switch (term) {
    case TERM_ZERO:
      return 0;
    case TERM_ONE:
      return 1;
    case TERM_N:
      return IsFamilyNarrowOk(context, family->family, paper);
    case TERM_X1:  // FinMF
      return !(m144 && (Unit(context, family, kUnitNA) || Unit(context, family, kUnitEU)) && p == 6);
    case TERM_X2:  // Fin160Ex
      return !(m144 && Unit(context, family, kExUnitEU) && p == 6);
    case TERM_X3:
      return !(m144 && Unit(context, family, kExUnitNoPunch) && (p == 6 || p == 13));
    case TERM_Y1:
      // On model 144 the Y term also needs the no-punch unit slot installed and a paper other than
      // 12.
      if (m144) {
        return Unit(context, family, kExUnitNoPunch) && p != 12 && IsFamilyNarrowOk(context, family->family, paper);
      }
      return IsFamilyNarrowOk(context, family->family, paper);
    case TERM_X4:  // Fin160
      return !(m144 && Unit(context, family, kUnitNA) && p == 6);
    case TERM_X6:
      return !(m144 && Unit(context, family, kUnitEU) && (p == 6 || p == 13));
    case TERM_Y2:
      if (m144) return Unit(context, family, kUnitEU) && p != 12 && IsFamilyNarrowOk(context, family->family, paper);
      return IsFamilyNarrowOk(context, family->family, paper);
    case TERM_NOT_Z:
      return !(m144 && Unit(context, family, kUnitNE) && p == 6);
    case TERM_X5:  // FIN4
      return !(m144 && (Unit(context, family, kUnitNA) || Unit(context, family, kUnitEU)) && p == 6);
    case TERM_W:  // Dom
      // 1 unless the NA unit is installed; with it installed, only papers 9 and 1 pass.
      return !Unit(context, family, kUnitNA) || p == 9 || p == 1;
    case TERM_NOT_NA2_B4:
      return !(Unit(context, family, kUnitNA) && p == 12);
    case TERM_A4_OR_LETTER:
      return p == 9 || p == 1;
    case TERM_A4:
      return p == 9;
    case TERM_A3_AND_N:
      return p == 8 && IsFamilyNarrowOk(context, family->family, paper);
    case TERM_A4_OR_FREE:
      return p == 9 || IsFreeSizePaper(context, paper);
    // Unknown terms answer 0.
    default:
      return 0;
  }
}

// The allowed punch types of the first installed unit: 1 when the type is
// allowed or no unit of the list is installed.
int PunchTypeAllowed(SettingsContext* context, const FinisherFamilyRow* family, ULONGLONG punch) {
  DWORD model = DerivedModelCode(context);
  for (const PunchSetRow* r = g_punchSetRows; r->family != 0xFF; ++r) {
    // Skipped rows: those of another family, those for another non-zero model, and those whose
    // unit is not installed. The first remaining row decides, and later rows are never consulted,
    // even when another of their units is installed.
    if (r->family != family->family || (r->model && r->model != model) || !Unit(context, family, r->unit)) continue;
    if (punch >= r->lo1 && punch <= r->hi1) return 1;
    // The second range applies only when lo2 is non-zero. With lo1=1, hi1=3, lo2=10, hi2=12, types
    // 2 and 11 pass but 5 does not.
    return r->lo2 && punch >= r->lo2 && punch <= r->hi2;
  }
  // No row applied, so the punch type is not restricted.
  return 1;
}

}  // namespace

int IsFinisherFamilyPresent(SettingsContext* context, int family) {
  const FinisherFamilyRow* row = Family(family);
  // Present when any of the family's slots is non-zero; an out-of-range family is absent.
  return row ? AnyUnit(context, row, row->slotCount) : 0;
}

int IsLongPaper(SettingsContext* context, LONG paper) {
  for (const DerivedPaperRow* r = g_longPaperList; r->paper != 0; ++r) {
    if (SamePaper(r->paper, paper)) return 1;
  }
  (void)context;
  return 0;
}

int IsFamilyStaplePaper(SettingsContext* context, int family, LONG paper) {
  const FinisherFamilyRow* row = Family(family);
  return row ? PaperListHas(context, row, row->stapleList, paper) : 0;
}

int IsFamilyPunchPaper(SettingsContext* context, int family, LONG paper) {
  const FinisherFamilyRow* row = Family(family);
  // A family without a punchExtras list cannot punch any paper. Otherwise its punch papers are the
  // union of its staple list and its extras.
  if (!row || !row->punchExtras) return 0;
  return PaperListHas(context, row, row->stapleList, paper) || PaperListHas(context, row, row->punchExtras, paper);
}

int IsFamilyNarrowOk(SettingsContext* context, int family, LONG paper) {
  const FinisherFamilyRow* row = Family(family);
  if (!row) return 0;
  // Inverted: a paper that the narrow list admits gives 0, and a family with no narrow list gives
  // 1 for every paper.
  return !PaperListHas(context, row, row->narrowList, paper);
}

int DerivePortSet(SettingsContext* context, int family) {
  const FinisherFamilyRow* row = Family(family);
  if (!row || !IsFinisherFamilyPresent(context, family)) return 0;
  LONG paper = DerivedOutputPaper(context);
  // Portrait set: a punch paper, held by the source tray with orientation 0, and not the family's
  // feed exception.
  return IsFamilyPunchPaper(context, family, paper) && IsSourceTrayPaperMatch(context, paper, 0) &&
         !FeedExcepted(context, row, paper);
}

int DeriveLandSet(SettingsContext* context, int family) {
  const FinisherFamilyRow* row = Family(family);
  if (!row || !IsFinisherFamilyPresent(context, family)) return 0;
  LONG paper = DerivedOutputPaper(context);
  // Like PortSet, but it also refuses long papers and needs orientation 1.
  return IsFamilyPunchPaper(context, family, paper) && !IsLongPaper(context, paper) &&
         IsSourceTrayPaperMatch(context, paper, 1) && !FeedExcepted(context, row, paper);
}

int DeriveStapleSupportSize(SettingsContext* context, int family) {
  // Unlike PortSet and LandSet, this does not require the family to be present.
  return IsFamilyStaplePaper(context, family, DerivedOutputPaper(context));
}

int DerivePunchSupportSize(SettingsContext* context, int family) {
  const FinisherFamilyRow* row = Family(family);
  if (!row) return 0;
  LONG paper = DerivedOutputPaper(context);
  // Applies only on the family's punchSizeExceptModel and only to g_punchExceptPapers; a zero
  // model disables it.
  if (row->punchSizeExceptModel && DerivedModelCode(context) == row->punchSizeExceptModel && ExceptPaper(paper)) return 0;
  return IsFamilyPunchPaper(context, family, paper);
}

int DeriveNarrow(SettingsContext* context, int family) {
  return IsFamilyNarrowOk(context, family, DerivedOutputPaper(context));
}

int DeriveStapleTypeSupport(SettingsContext* context, int family) {
  const FinisherFamilyRow* row = Family(family);
  if (!row || !IsFinisherFamilyPresent(context, family)) return 0;
  LONG paper = DerivedOutputPaper(context);
  if (!IsFamilyStaplePaper(context, family, paper)) return 0;
  Feed feed = FeedOf(context, row, paper);
  if (!feed.Any()) return 0;
  ULONGLONG staple = MemoItemGet(context, MEMO_STAPLE_TYPE);
  BYTE rule = STAPLE_ZERO;
  // The first row of the family's staple column with the selected type gives the rule. With no
  // such row the rule stays STAPLE_ZERO and the answer is 0. The table ends at staple 0, so type 0
  // never finds a row.
  for (const StapleTypeRow* r = g_stapleTypeRows; r->staple != 0; ++r) {
    if (r->column == row->stapleColumn && r->staple == staple) {
      rule = r->rule;
      break;
    }
  }
  bool notB5 = !SamePaper(paper, 13);
  switch (rule) {
    case STAPLE_A:
      return feed.A();
    case STAPLE_B:
      return feed.B();
    case STAPLE_ONE:
      return 1;
    case STAPLE_FAMILY_68:
      return Staple68(context, row, feed, paper);
    case STAPLE_DOM_33:
      // With f0=1 and l=0, paper 13 gives 0 even when f1 is also set, because the F0 branch is
      // taken first.
      return (feed.f0 && !feed.l) ? notB5 : (feed.f1 && feed.l);
    case STAPLE_DOM_34:
      return (feed.f0 && feed.l) ? notB5 : (feed.f1 && !feed.l);
    case STAPLE_DOM_49:
      // F1 alone suffices. Otherwise F0 holds, since Any passed above, and only paper 13 is
      // refused.
      return feed.f1 ? 1 : notB5;
    case STAPLE_DOM_68:
      return feed.f0 && notB5;
    default:
      return 0;
  }
}

int DerivePunchTypeSupport(SettingsContext* context, int family) {
  const FinisherFamilyRow* row = Family(family);
  if (!row) return 0;
  // The order is: an installed no-punch unit refuses before presence is tested, then paper, feed,
  // the allowed set and the model exception, and last the value table.
  for (BYTE unit : row->noPunchUnits) {
    if (unit != 0xFF && Unit(context, row, unit)) return 0;
  }
  if (!IsFinisherFamilyPresent(context, family)) return 0;
  LONG paper = DerivedOutputPaper(context);
  if (!IsFamilyPunchPaper(context, family, paper)) return 0;
  // FeedOf gets no family here, so the long-paper F1 rule is applied after the Any check. A long
  // paper with only F1 therefore passes Any and then reaches the table with no feed, which gives
  // 0.
  Feed feed = FeedOf(context, nullptr, paper);
  if (!feed.Any()) return 0;
  ULONGLONG punch = MemoItemGet(context, MEMO_PUNCH_TYPE);
  if (!PunchTypeAllowed(context, row, punch)) return 0;
  if (row->punchTypeExceptModel && DerivedModelCode(context) == row->punchTypeExceptModel && ExceptPaper(paper)) return 0;
  if (row->longF1ExceptModel && DerivedModelCode(context) == row->longF1ExceptModel && IsLongPaper(context, paper)) {
    feed.f1 = 0;
  }
  // The first row for this family and punch type decides. Side 0 treats F1 with landscape as
  // turned and F0 with portrait as straight; side 1 is the reverse. With neither, the answer is 0
  // and no term is evaluated. No row also gives 0.
  for (const PunchValueRow* r = g_punchValueRows; r->family != 0xFF; ++r) {
    if (r->family != row->family || r->punch != punch) continue;
    bool turned = r->side == 0 ? (feed.f1 && feed.l) : (feed.f1 && !feed.l);
    if (turned) return EvalPunchTerm(context, row, r->thenTerm, paper);
    bool straight = r->side == 0 ? (feed.f0 && !feed.l) : (feed.f0 && feed.l);
    return straight && EvalPunchTerm(context, row, r->elseTerm, paper);
  }
  return 0;
}

int DeriveSmallPortSet(SettingsContext* context, int family) {
  if (!Family(family) || !IsFinisherFamilyPresent(context, family)) return 0;
  LONG paper = DerivedOutputPaper(context);
  WORD p = static_cast<WORD>(paper);
  // Type14 refuses papers 7, 13 and 93, and Type15 refuses 512 on model 142, before the common
  // staple-paper and portrait-tray test.
  if (family == FAM_TYPE14 && (p == 7 || p == 13 || p == 93)) return 0;
  if (family == FAM_TYPE15 && DerivedModelCode(context) == kModel142 && p == 512) return 0;
  return IsFamilyStaplePaper(context, family, paper) && IsSourceTrayPaperMatch(context, paper, 0);
}

int DeriveSmallLandSet(SettingsContext* context, int family) {
  if (!Family(family) || !IsFinisherFamilyPresent(context, family)) return 0;
  LONG paper = DerivedOutputPaper(context);
  // Type14 on model 131 refuses paper 7 in landscape before the common test.
  if (family == FAM_TYPE14 && DerivedModelCode(context) == kModel131 && SamePaper(paper, 7)) return 0;
  return IsFamilyStaplePaper(context, family, paper) && !IsLongPaper(context, paper) &&
         IsSourceTrayPaperMatch(context, paper, 1);
}

int DeriveSmallStapleType(SettingsContext* context, int family) {
  if (!Family(family) || !IsFinisherFamilyPresent(context, family)) return 0;
  LONG paper = DerivedOutputPaper(context);
  if (!IsFamilyStaplePaper(context, family, paper)) return 0;
  Feed feed = FeedOf(context, nullptr, paper);
  if (!feed.Any()) return 0;
  ULONGLONG staple = MemoItemGet(context, MEMO_STAPLE_TYPE);
  // The three smaller families map staple types straight to feed A or B instead of using the
  // decision table.
  switch (family) {
    case FAM_FIN1400:
      if (staple == 33) return feed.A();
      if (staple == 34) return feed.B();
      return 0;
    case FAM_TYPE14:
      // On paper 13 only F1 counts, so with l=0 and f0=f1=1, type 49 gives A=0.
      if (SamePaper(paper, 13)) feed.f0 = 0;
      if (staple == 49) return feed.A();
      if (staple == 50) return feed.B();
      return 0;
    case FAM_TYPE15:
      if (staple == 65) return feed.A();
      // Types 49 and 50 need only a feed, which was checked above.
      if (staple == 49 || staple == 50) return 1;
      if (staple == 66 || staple == 67) return feed.B();
      return 0;
    default:
      return 0;
  }
}

int DeriveFinBF(SettingsContext* context, int which) {
  LONG paper = DerivedOutputPaper(context);
  WORD p = static_cast<WORD>(paper);
  // which selects an FinBF item. Only 4 is answered without checking that the family is present,
  // and values outside 0-5 answer 0.
  if (which == 4) {
    // A staple paper of the family, or paper 13 held with orientation 1.
    return IsFamilyStaplePaper(context, FAM_FINBF, paper) || (p == 13 && IsSourceTrayPaperMatch(context, paper, 1));
  }
  if (!IsFinisherFamilyPresent(context, FAM_FINBF)) return 0;
  DWORD model = DerivedModelCode(context);
  bool isLong = IsLongPaper(context, paper) != 0;
  // Lambdas, so each tray check runs only when the selected item or staple type needs it.
  auto longPortrait = [&] { return isLong && IsSourceTrayPaperMatch(context, paper, 0); };
  auto landscape = [&] { return (p == 1 || p == 9 || p == 13) && IsSourceTrayPaperMatch(context, paper, 1); };
  auto a4Portrait = [&] { return (p == 9 || p == 1) && IsSourceTrayPaperMatch(context, paper, 0); };
  auto saddle = [&] {
    // Paper 5 passes only on models 151 and 174; the paper must also be 9, 1 or long.
    return (p != 5 || model == kModel151 || model == kModel174) && (p == 9 || p == 1 || isLong) &&
           IsSourceTrayPaperMatch(context, paper, 0);
  };
  switch (which) {
    case 0:
      return longPortrait();
    case 1:
      return landscape();
    case 2:
      return a4Portrait();
    case 3:
      return saddle();
    case 5:
      break;
    default:
      return 0;
  }
  // which 5 combines the four tests according to the staple type and the effective orientation.
  ULONGLONG staple = MemoItemGet(context, MEMO_STAPLE_TYPE);
  int l = IsLandscapeEffective(context);
  int b = longPortrait();
  int d = a4Portrait();
  // On model 174, types 49 and 50 are decided here, before the general switch: 49 needs a portrait
  // test with the sheet not landscape, and 50 needs one with it landscape.
  if (model == kModel174 && staple == 49) return (b || d) && !l;
  if (model == kModel174 && staple == 50) return (b || d) && l;
  switch (staple) {
    case 33:
    case 34:
      return b || landscape() || d;
    case 65:
      // Type 65 with l=1 needs landscape(), and with l=0 it needs longPortrait().
      return (b && !l) || (landscape() && l);
    case 66:
    case 67:
      return (b && l) || (landscape() && !l);
    case 68:
      return saddle();
    default:
      return 0;
  }
}
