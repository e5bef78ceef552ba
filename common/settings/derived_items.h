// Derived items 723-914: one-bit work items whose value is computed whenever
// a condition program reads them, never stored. The dispatcher and its table,
// the memoised item reads, the finisher families with their paper lists and
// decision tables, the trays and the effective orientation. The rows are
// generated data in common/data/derived_*.cpp.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

constexpr WORD kDerivedItemFirst = 723;
constexpr WORD kDerivedItemLast = 914;
constexpr int kDerivedItemSpan = kDerivedItemLast - kDerivedItemFirst + 1;  // 192

// ---------------------------------------------------------------------------
// Dispatch table: one row per derivation, in item order, ended by item 0.

using DerivationFn = int (*)(SettingsContext* context, int arg);

struct DerivedItemRow {
  WORD item;
  const char* identifier;  // the identifier a model description names it by, null when none
  DerivationFn derive;
  int arg;                 // the family, tray code, item or class the derivation takes
};
static_assert(sizeof(DerivedItemRow) == 32);
static_assert(offsetof(DerivedItemRow, identifier) == 8);
static_assert(offsetof(DerivedItemRow, derive) == 16);

constexpr int kDerivedItemRowCount = 99;
constexpr int kDerivedIdentifierCount = 48;
extern const DerivedItemRow g_derivedItemRows[kDerivedItemRowCount + 1];

// The row of a derived item, or null (no derivation).
const DerivedItemRow* DerivedItemRowFind(WORD item);

// EvalDerivedItem (model/cond_eval.h): the value (0 or 1) of a derived item;
// 0 for a number without derivation, and for a nested read of an item whose
// derivation is still running.

// ---------------------------------------------------------------------------
// Memoised reads. Each slot of the work area's DerivedMemoBlock keeps the
// context's own row of one item after the first read; it is never cleared.
// A slot with a second item takes that item when the model code is one of
// its two models, chosen at the slot's first read.

struct DerivedMemoRow {
  WORD item;
  WORD altItem;      // 0 when the slot has one item
  WORD altModels[2]; // model codes choosing altItem, 0 unused
};
static_assert(sizeof(DerivedMemoRow) == 8);

constexpr int kDerivedMemoCount = 109;
extern const DerivedMemoRow g_derivedMemoRows[kDerivedMemoCount];

// Slots of the job items and the source options (the order of the rows).
enum DerivedMemoSlot : WORD {
  MEMO_ORIENTATION = 0,     // 7 dmOrientation
  MEMO_SOURCE = 1,          // 13 dmDefaultSource
  MEMO_COVER_TRAY = 2,      // 125 zdmCoverInputTray
  MEMO_MARK_TRAY = 3,       // 123 zdmMPInputTray
  MEMO_STAPLE_ON = 4,       // 63 zdmFuncSelectStaple
  MEMO_STAPLE_TYPE = 5,     // 121 zdmStapleType
  MEMO_PUNCH_ON = 6,        // 62 zdmFuncSelectPunch
  MEMO_PUNCH_TYPE = 7,      // 120 zdmPunchType
  MEMO_NUP_ON = 8,          // 56 zdmFuncSelectNup
  MEMO_NUP_TYPE = 9,        // 92 zdmNUPType
  MEMO_DUPLEX_ON = 10,      // 58 zdmFuncSelectDuplex
  MEMO_DUPLEX_TYPE = 11,    // 94 zdmDuplexType
  MEMO_SOURCE_MANUAL = 62,  // 10021 zdmSourceOptionTypeManual
  MEMO_SOURCE_MULTI = 63,   // 10022 zdmSourceOptionTypeMulti
  MEMO_SOURCE_LCT1 = 64,    // 10018 zdmSourceOptionTypeLCT1
  MEMO_FINISHER_FIRST = 65,
  MEMO_NONE = 0xFFFF,
};

// The item's raw value (as ItemValueRead). On a context without its own work
// area (the template) the item is read plainly and no slot is written.
ULONGLONG MemoItemGet(SettingsContext* context, WORD slot);
// The item a slot reads in this context.
WORD MemoSlotItem(SettingsContext* context, WORD slot);

// ---------------------------------------------------------------------------
// Finisher families.

enum FinisherFamily : BYTE {
  FAM_FIN2700 = 0,  // Fin2700/Fin5400
  FAM_FIN1400 = 1,
  FAM_FINBF = 2,
  FAM_TYPE14 = 3,
  FAM_TYPE15 = 4,
  FAM_FINMF = 5,
  FAM_FIN160EX = 6,
  FAM_FIN70 = 7,
  FAM_FIN160 = 8,
  FAM_DOM = 9,
  FAM_FIN4 = 10,
  FAM_COUNT = 11,
};

// Paper lists: rows ended by paper 0. A row's condition decides whether its
// paper belongs to the list now.
enum DerivedPaperWhen : BYTE {
  PAPER_ALWAYS = 0,
  PAPER_WITH_MODEL = 1,        // model code is modelA
  PAPER_UNLESS_MODEL = 2,      // model code is neither modelA nor modelB
  PAPER_FAMILY_PRESENT = 3,
  PAPER_FIRST_GROUP = 4,       // an item of the family's first group is 1
  PAPER_FREE_SIZE_WITH_MODEL = 5,  // every free-size paper, with model code modelA
};

struct DerivedPaperRow {
  SHORT paper;
  BYTE when;
  WORD modelA;
  WORD modelB;
};
static_assert(sizeof(DerivedPaperRow) == 8);

// Columns of the staple-type decision table and the rules of its cells.
enum StapleColumn : BYTE {
  STAPLE_COL_NONE = 0,
  STAPLE_COL_FIN2700 = 1,
  STAPLE_COL_STANDARD = 2,  // FinMF, Fin160Ex, Fin70, Fin160, FIN4
  STAPLE_COL_DOM = 3,
};

enum StapleRule : BYTE {
  STAPLE_ZERO = 0,
  STAPLE_A = 1,
  STAPLE_B = 2,
  STAPLE_ONE = 3,
  STAPLE_FAMILY_68 = 4,  // the family's own rule for staple type 68
  STAPLE_DOM_33 = 5,     // when F0 and not L: P is not 13; else F1 and L
  STAPLE_DOM_34 = 6,     // when F0 and L: P is not 13; else F1 and not L
  STAPLE_DOM_49 = 7,     // 1 when F1; else P is not 13
  STAPLE_DOM_68 = 8,     // F0 and P is not 13
};

struct StapleTypeRow {
  BYTE column;
  BYTE staple;  // 0 ends the table
  BYTE rule;
};
static_assert(sizeof(StapleTypeRow) == 3);

// The families' rule for staple type 68 in the standard column.
enum Staple68Kind : BYTE {
  STAPLE68_NEVER = 0,
  STAPLE68_F0 = 1,         // F0, then the family's paper exceptions
  STAPLE68_FINBF_F0 = 2,   // the FinBF family present and F0, then the exceptions
};

// Papers refused for staple type 68: the rows of a family with the model
// code, else its rows with model 0. Ended by family 0xFF.
struct Staple68Row {
  BYTE family;
  WORD model;
  SHORT paper;
};
static_assert(sizeof(Staple68Row) == 6);

// Allowed punch types: the first row of the family, in table order, whose
// unit slot is 1 and whose model is 0 or the model code gives the set
// (one or two ranges). Ended by family 0xFF.
struct PunchSetRow {
  BYTE family;
  BYTE unit;   // slot offset in the family
  WORD model;
  BYTE lo1, hi1, lo2, hi2;  // lo2 0: one range
};
static_assert(sizeof(PunchSetRow) == 8);

// Terms of the value-by-punch-type table.
enum PunchTerm : BYTE {
  TERM_ZERO = 0,
  TERM_ONE,
  TERM_N,
  TERM_X1,
  TERM_X2,
  TERM_X3,
  TERM_X4,
  TERM_X5,
  TERM_X6,
  TERM_Y1,
  TERM_Y2,
  TERM_NOT_Z,
  TERM_W,
  TERM_NOT_NA2_B4,     // not (FIN4NA2 and P = 12)
  TERM_A4_OR_LETTER,   // P is 9 or 1
  TERM_A4,             // P = 9
  TERM_A3_AND_N,       // P = 8 and N
  TERM_A4_OR_FREE,     // P in 9, 256, 384..393, 448, 449
};

// A cell: side 0 reads "when F1 and L then T, else F0 and not L and E",
// side 1 the same with L and not L exchanged. Ended by family 0xFF.
struct PunchValueRow {
  BYTE family;
  BYTE punch;
  BYTE side;
  BYTE thenTerm;
  BYTE elseTerm;
};
static_assert(sizeof(PunchValueRow) == 5);

// One finisher family: its memo slots (the first `groupSlots` of them form
// the first group), its lists and the switches of its exceptions.
struct FinisherFamilyRow {
  BYTE family;
  BYTE firstSlot;    // offset from MEMO_FINISHER_FIRST
  BYTE slotCount;
  BYTE groupSlots;
  const DerivedPaperRow* stapleList;
  const DerivedPaperRow* punchExtras;  // null: the family cannot punch
  const DerivedPaperRow* narrowList;   // null: none
  BYTE noPunchUnits[2];                // slot offsets, 0xFF none
  BYTE stapleColumn;
  BYTE staple68;
  WORD feedExceptModel;       // PortSet and LandSet are 0 for feedExceptPaper with this model
  SHORT feedExceptPaper;
  WORD punchSizeExceptModel;  // PunchSupportSize is 0 for the exception papers
  WORD punchTypeExceptModel;  // PunchTypeSupport is 0 for the exception papers
  WORD longF1ExceptModel;     // F1 counts as 0 for long papers with this model
};
static_assert(sizeof(FinisherFamilyRow) == 48);
static_assert(offsetof(FinisherFamilyRow, stapleList) == 8);
static_assert(offsetof(FinisherFamilyRow, noPunchUnits) == 32);

extern const FinisherFamilyRow g_finisherFamilyRows[FAM_COUNT];
extern const StapleTypeRow g_stapleTypeRows[];
extern const Staple68Row g_staple68Rows[];
extern const PunchSetRow g_punchSetRows[];
extern const PunchValueRow g_punchValueRows[];
extern const DerivedPaperRow g_longPaperList[];
extern const DerivedPaperRow g_punchExceptPapers[];  // papers of the punch exceptions (517, 93)

// 1 when any item of the family is 1.
int IsFinisherFamilyPresent(SettingsContext* context, int family);
// The output paper (recomputed at every call) and the model code.
LONG DerivedOutputPaper(SettingsContext* context);
DWORD DerivedModelCode(SettingsContext* context);
int IsLongPaper(SettingsContext* context, LONG paper);
int IsFamilyStaplePaper(SettingsContext* context, int family, LONG paper);
int IsFamilyPunchPaper(SettingsContext* context, int family, LONG paper);
// 1 when the paper is not in the family's narrow-paper list.
int IsFamilyNarrowOk(SettingsContext* context, int family, LONG paper);

// Derivations of the families (arg: the family).
int DerivePortSet(SettingsContext* context, int family);
int DeriveLandSet(SettingsContext* context, int family);
int DeriveStapleSupportSize(SettingsContext* context, int family);
int DerivePunchTypeSupport(SettingsContext* context, int family);
int DeriveStapleTypeSupport(SettingsContext* context, int family);
int DerivePunchSupportSize(SettingsContext* context, int family);
int DeriveNarrow(SettingsContext* context, int family);
// Fin1400, Type14 and Type15 (arg: the family).
int DeriveSmallPortSet(SettingsContext* context, int family);
int DeriveSmallLandSet(SettingsContext* context, int family);
int DeriveSmallStapleType(SettingsContext* context, int family);
// FinBF items 787-792 (arg: 0-5).
int DeriveFinBF(SettingsContext* context, int which);

// ---------------------------------------------------------------------------
// Trays.

enum TrayScan : BYTE {
  TRAY_SCAN_ALWAYS = 0,
  TRAY_SCAN_LCT1 = 1,    // zdmSourceOptionTypeLCT1 is 1
  TRAY_SCAN_MANUAL = 2,  // a manual-tray model, or zdmSourceOptionTypeManual is 1
  TRAY_SCAN_MULTI = 3,   // zdmSourceOptionTypeMulti is 1
  TRAY_SCAN_NEVER = 4,
};

struct TrayRow {
  WORD tray;  // 0 ends the table
  WORD paperSlot;
  WORD orientSlot;
  WORD lockSlot;  // MEMO_NONE: no lock item
  BYTE scan;
};
static_assert(sizeof(TrayRow) == 10);

constexpr int kTrayRowCount = 17;
extern const TrayRow g_trayRows[kTrayRowCount + 1];
// Model-code lists, each ended by 0.
extern const WORD g_manualTrayModels[];      // tray 4 is the manual form
extern const WORD g_autoSourceKeptModels[];
extern const WORD g_autoSourceKeptSubModels[];  // kept with sub-model 1

constexpr WORD kTrayAuto = 7;
constexpr WORD kTrayManual = 4;

// Writes the tray's paper and orientation bit; nothing for an unlisted tray,
// automatic included. Callers set both to -1 first.
void TrayPaperOf(SettingsContext* context, WORD tray, WORD* paper, LONG* orientation);
int IsTrayPaperMatch(SettingsContext* context, WORD tray, LONG paper, LONG orientation);
// Bit 0: the source tray holds the paper lying with orientation bit 0; bit 1: with bit 1.
DWORD TrayPaperFeedFlags(SettingsContext* context, LONG paper);
int IsTrayPaperSame(SettingsContext* context, WORD tray, LONG paper);
int IsSourceTrayPaperMatch(SettingsContext* context, LONG paper, LONG orientation);
int IsSourceTrayPaperMatchForInsert(SettingsContext* context, LONG paper, LONG orientation);
int IsAutoSourceKeptModel(SettingsContext* context);
int IsFreeSizePaper(SettingsContext* context, LONG paper);
int IsRegisteredFreeSize(SettingsContext* context, LONG paper);
int IsLandscapeEffective(SettingsContext* context);
int IsInsertTrayPaperOnSource(SettingsContext* context, WORD trayItem);

// Derivations of the trays (arg: the tray code or the insert tray item).
int DeriveSameSize(SettingsContext* context, int tray);
int DeriveInsertTray(SettingsContext* context, int trayItem);
int DeriveLandscape(SettingsContext* context, int arg);
int DeriveOutputPaperFit(SettingsContext* context, int arg);

// ---------------------------------------------------------------------------
// Binding edge, resolution limit and fold classes (arg: edge, which, class, flag).

int DeriveBindingEdge(SettingsContext* context, int edge);
int DeriveResolutionOverCheck(SettingsContext* context, int which);
int DeriveFoldClass(SettingsContext* context, int foldClass);
int DeriveFoldFeed(SettingsContext* context, int landscape);
int IsBindingEdge1(SettingsContext* context);
int IsBindingEdge2(SettingsContext* context);
int IsFoldClass(SettingsContext* context, int foldClass);
int IsFoldFeedPossible(SettingsContext* context, int landscape);
