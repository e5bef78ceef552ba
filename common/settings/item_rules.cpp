// Item rules: change groups, load status, paper rules, authentication texts,
// driver id, allowed characters, lock bits, languages, host and trays.
#include "settings/item_rules.h"

#include "model/mdl_image.h"
#include "settings/build_switches.h"
#include "services/path_ini.h"
#include "settings/printer_names.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/item_seams.h"
#include "settings/item_work.h"
#include "settings/paper_geometry.h"
#include "settings/private_fields.h"
#include "zwin/codepage.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

// Bits 28-31 of the pending-refresh word; clearing any of them also clears them in the three
// history refresh words.
constexpr DWORD kHistoryGroupBits = 0xF0000000u;

// Any nonzero item value counts as set; the item record is not wanted, so the out pointer is null.
bool IsSet(SettingsContext* context, WORD item) { return ItemGet(context, item, nullptr) != 0; }

LONG ReadShort(SettingsContext* context, WORD item) {
  // The item value is cut to 16 bits and sign-extended, so a stored 0xFFFF reads as -1 and the
  // paper range tests compare signed values.
  return static_cast<SHORT>(ItemGet(context, item, nullptr));
}

// Copies of secrets do not outlive the test for emptiness.
void Wipe(WCHAR* text, UINT chars) {
  // Each store goes through a volatile pointer, so the zeroing is kept even though the buffer goes
  // out of scope right after.
  volatile WCHAR* p = text;
  for (UINT i = 0; i < chars; ++i) p[i] = 0;
}

bool ItemTextFilled(SettingsContext* context, WORD item, WCHAR* buffer, UINT chars) {
  ItemRecord* record = ItemFind(context, item);
  // A failed read gives false; a read text gives true only when its first character is nonzero, so
  // an empty string counts as unfilled.
  if (!ItemGetString(context, record, buffer, chars)) return false;
  return buffer[0] != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pending-refresh word.

DWORD MarkChangeGroups(SettingsContext* context, DWORD value) {
  DWORD* word = WorkPendingRefresh(context);
  // Without a work area there is no word: nothing is marked and 0 is returned.
  if (!word) return 0;
  if (value == 0) {
    *word = 0;
    return 0;
  }
  // A control id in the low 16 bits drops the old control id before the OR, while earlier group
  // bits survive; example: word 0x00010005 and value 0x00020007 give 0x00010000, then 0x00030007.
  // A value with no low bits only adds its groups.
  if (value & 0xFFFFu) *word &= 0xFFFF0000u;
  *word |= value;
  return *word;
}

DWORD GetChangeGroups(SettingsContext* context) {
  DWORD* word = WorkPendingRefresh(context);
  return word ? *word : 0;
}

void ClearChangeGroups(SettingsContext* context, DWORD bits) {
  DWORD* word = WorkPendingRefresh(context);
  if (!word) return;
  *word &= ~bits;
  // Only bits among 28-31 reach the history words; levels 0-2 always give a word here because the
  // work area was checked above.
  if (bits & kHistoryGroupBits) {
    for (int level = 0; level < 3; ++level) *WorkHistoryRefresh(context, level) &= ~bits;
  }
}

void SetSettingsLoadStatus(SettingsContext* context, LONG status) {
  // Without a work area the status is dropped and the getter then reads 0.
  if (LONG* slot = WorkSettingsLoadStatus(context)) *slot = status;
}

LONG GetSettingsLoadStatus(SettingsContext* context) {
  LONG* slot = WorkSettingsLoadStatus(context);
  return slot ? *slot : 0;
}

// ---------------------------------------------------------------------------
// Paper.

LONG MulDivOrMinus(LONG a, LONG b, LONG c) {
  // A zero divisor gives -1, which UpdateAfterPaperChange treats as no ratio.
  if (c == 0) return -1;
  // The product is formed in 64 bits so it cannot wrap; the quotient truncates toward zero.
  // Example: 2159 * 100 / 2100 gives 102.
  return static_cast<LONG>(static_cast<LONGLONG>(a) * b / c);
}

int IsLetterPaperFamily(SettingsContext* context) {
  // Letter family when items 242 and 172 are both set; item 365 equal to 1 inverts that answer.
  bool letter = IsSet(context, 242) && IsSet(context, 172);
  if (ItemGet(context, 365, nullptr) == 1) letter = !letter;
  return letter ? 1 : 0;
}

LONG GetFitPaperSize(SettingsContext* context) {
  // The size class comes from the setting modules; the common module answers 1.
  ULONGLONG sizeClass = 0;
  // sizeClass starts at 0, so when no module writes it the class is not 1 and the second value of
  // each pair (3 or 8) is returned.
  UcfNotifyModules(context, 54, &sizeClass);
  bool small = static_cast<DWORD>(sizeClass) == 1;
  if (IsLetterPaperFamily(context)) return small ? 1 : 3;
  return small ? 9 : 8;
}

int IsOutputPaperFitNeeded(SettingsContext* context) {
  // Each guard rules the fit out: bit 8 of item 348 and item 383 must be set, the output paper
  // must lie in 1024-1028, item 209 must not be 5 or 7, and scaling (item 55) must be off or of
  // type 2 in item 87.
  if (!(ItemGet(context, 348, nullptr) & 8) || !IsSet(context, 383)) return 0;
  LONG out = ReadShort(context, 46);
  if (out < 1024 || out > 1028) return 0;
  ULONGLONG method = ItemGet(context, 209, nullptr);
  if (method == 5 || method == 7) return 0;
  if (IsSet(context, 55) && ItemGet(context, 87, nullptr) != 2) return 0;
  LONG paper = ReadShort(context, 8);
  // An input paper already equal to the fit size needs no fit; otherwise the locale paper list
  // decides.
  if (paper == GetFitPaperSize(context)) return 0;
  return IsPaperInLocaleList(context, paper);
}

LONG GetEffectiveOutputPaper(SettingsContext* context) {
  LONG out = ReadShort(context, 46);
  // Output 1024 follows the input paper unless a fit is needed; 1025-1028 always map to the fit
  // size; any other value is a paper and is returned as is.
  if (out == 1024) return IsOutputPaperFitNeeded(context) ? GetFitPaperSize(context) : ReadShort(context, 8);
  if (out >= 1025 && out <= 1028) return GetFitPaperSize(context);
  return out;
}

void UpdateAfterPaperChange(SettingsContext* context, int kind) {
  if (!context) return;
  DriverDevmode* devmode = reinterpret_cast<DriverDevmode*>(context->itemAreas);
  if (kind == kPaperChangeInputOrOutput) {
    SetSrcPaperGeometryOriented(ReadShort(context, 8), 8, context, devmode);
    LONG out = ReadShort(context, 46);
    bool fit = out >= 1025 && out <= 1028;
    // An output in 1025-1028 is resolved to the fit size first, so the destination geometry is set
    // from a real paper.
    SetDstPaperGeometryOriented(fit ? GetFitPaperSize(context) : out, 46, context, devmode);
    ULONGLONG scaleOn = ItemGet(context, 55, nullptr);
    ULONGLONG scaleType = ItemGet(context, 87, nullptr);
    // Fit output, or scaling on with type 2, sets both scale items to the smaller of two
    // percentages: item 48 over item 41 and item 47 over item 40. Example: 2159/2100 gives 102,
    // 2794/2970 gives 94, so items 89 and 90 become 94.
    if (fit || (scaleOn == 1 && scaleType == 2)) {
      LONG width = MulDivOrMinus(static_cast<LONG>(ItemGetUi(context, 48, nullptr)), 100,
                                 static_cast<LONG>(ItemGetUi(context, 41, nullptr)));
      LONG length = MulDivOrMinus(static_cast<LONG>(ItemGetUi(context, 47, nullptr)), 100,
                                  static_cast<LONG>(ItemGetUi(context, 40, nullptr)));
      // An unknown or zero-size paper gives no ratio: keep the scale.
      if (width == -1 || length == -1) return;
      LONG ratio = width < length ? width : length;
      ItemSetUi(context, 89, static_cast<ULONG>(ratio));
      ItemSetUi(context, 90, static_cast<ULONG>(ratio));
      return;
    }
    // Here scaling type 2 can only come with scaling not on; output 1024 with scaling off or type
    // 2 resets the scale to 100, and every other state keeps the scale items.
    if (out == 1024 && (scaleOn == 0 || scaleType == 2)) {
      ItemSetUi(context, 89, 100);
      ItemSetUi(context, 90, 100);
    }
    return;
  }
  if (kind == kPaperChangeCustomInput || kind == kPaperChangeCustomOutput) {
    LONG paper = ReadShort(context, kind == kPaperChangeCustomInput ? 8 : 46);
    // Only papers 384-393 have custom-size entries, indexed from 384: paper 386 loads entry 2. Any
    // other paper loads nothing.
    if (paper >= 384 && paper <= 393) FreeSizeLoadByIndex(context, paper - 384);
  }
}

// ---------------------------------------------------------------------------
// Authentication texts and character sets.

UINT GetFilledAuthStrings(SettingsContext* context, UINT flags) {
  // With item 10354 cleared no text is reported filled, whatever flags ask.
  if (!IsSet(context, 10354)) return 0;
  UINT result = 0;
  WCHAR userName[129];
  WCHAR password[193];
  WCHAR networkKey[33];
  // Each text is read only when its flag asks for it, into an array whose length is the size
  // passed; the network key also needs item 10355.
  if ((flags & 1) && ItemTextFilled(context, 1112, userName, 129)) result |= 1;
  if ((flags & 2) && ItemTextFilled(context, 1113, password, 193)) result |= 2;
  if ((flags & 4) && IsSet(context, 10355) && ItemTextFilled(context, 1114, networkKey, 33)) result |= 4;
  Wipe(password, 193);
  Wipe(networkKey, 33);
  return result;
}

void SetAuthCharsetItems(SettingsContext* context, UINT flags) {
  // Flag 1 sets item 613 and flag 2 item 614, each to the code of the current ANSI character set.
  if (flags & 1) SetItemToAnsiCharset(context, 613);
  if (flags & 2) SetItemToAnsiCharset(context, 614);
}

void SetItemToAnsiCharset(SettingsContext* context, WORD item) { ItemSet(context, item, AnsiCharsetCode()); }

UINT AnsiCharsetCode() {
  CHARSETINFO info = {};
  // With TCI_SRCCODEPAGE the code page itself travels in the pointer argument, hence the
  // integer-to-pointer cast.
  DWORD* source = reinterpret_cast<DWORD*>(static_cast<ULONG_PTR>(GetACP()));
  if (!TranslateCharsetInfo(source, &info, TCI_SRCCODEPAGE)) return 0;
  // The first row with the matching character set wins; an unlisted character set or a failed
  // translation gives 0.
  for (const CharsetCodeRow& row : g_charsetCodeRows) {
    if (row.charset == info.ciCharset) return row.code;
  }
  return 0;
}

LONG LoadDriverId(SettingsContext* context) {
  LONG id = 0;
  const WCHAR* iniPath = DriverIniPath(context);
  // Without a drive in the ini path the id stays 0, and item 684 is written either way, so an
  // earlier id does not linger.
  if (PathHasDrive(iniPath)) {
    id = IniReadInt(DriverNameGet(context), u"DriverID", 0, iniPath);
  }
  ItemSet(context, 684, static_cast<ULONG>(id));
  return id;
}

// ---------------------------------------------------------------------------
// The control that shows an item.

const ItemPageControlRow* FindItemPageControl(WORD item) {
  // Linear search of the generated table; the first row for the item is returned, null when the
  // item has none.
  for (const ItemPageControlRow& row : g_itemPageControlRows) {
    if (row.item == item) return &row;
  }
  return nullptr;
}

const ItemPageControlRow* GetItemControlTable() { return g_itemPageControlRows; }

int GetItemControlCount() { return kItemPageControlCount; }

// ---------------------------------------------------------------------------
// Characters, locks, languages, host, trays.

int IsAllowedTextChar(WCHAR c, int kind) {
  // Feature bit 2 widens the printable range from 0x20-0x7E to 0x20-0xFF and also lets ':' through
  // the no-quote kind.
  bool wide = IsFeatureBitOn(2) != 0;
  bool printable = c >= 0x20 && c <= (wide ? 0xFF : 0x7E);
  bool usable = printable || c == 0x08;
  // Backspace 0x08 passes although it is not printable. Example: ':' is refused for kind 1 unless
  // the feature bit is on, '"' is always refused for kind 1, and an unknown kind gives 0.
  if (kind == kTextCharKindNoQuote) return usable && c != u'"' && (wide || c != u':') ? 1 : 0;
  if (kind == kTextCharKindPlain) return usable ? 1 : 0;
  return 0;
}

int IsAnyLockBitSet(SettingsContext* context) {
  // The lock bits are the 16 consecutive items 10418-10433; the first set one answers 1.
  for (WORD item = 10418; item <= 10433; ++item) {
    if (IsSet(context, item)) return 1;
  }
  return 0;
}

ULONGLONG IsLockingOn(SettingsContext* context) { return ItemGet(context, 10386, nullptr); }
int IsDefaultLocked(SettingsContext* context) { return IsSet(context, 10418) ? 1 : 0; }
int IsTrayLocked(SettingsContext* context) { return IsSet(context, 10419) ? 1 : 0; }
int IsMediaLocked(SettingsContext* context) { return IsSet(context, 10420) ? 1 : 0; }
int IsNupKindLocked(SettingsContext* context) { return IsSet(context, 10421) ? 1 : 0; }
int IsNupKindAllLocked(SettingsContext* context) { return IsSet(context, 10422) ? 1 : 0; }
int IsDuplexLocked(SettingsContext* context) { return IsSet(context, 10423) ? 1 : 0; }
int IsPrintTypeLocked(SettingsContext* context) { return IsSet(context, 10424) ? 1 : 0; }
int IsResolutionLocked(SettingsContext* context) { return IsSet(context, 10425) ? 1 : 0; }
int IsColorLocked(SettingsContext* context) { return IsSet(context, 10426) ? 1 : 0; }

int IsControlLocked(SettingsContext* context, const ControlRecord* control) {
  // No control, capability 2 off or a zero lock word means unlocked before any condition is
  // evaluated.
  if (!control || !IsCapabilityOn(context, 2) || control->lockWord == 0) return 0;
  const ItemDescriptor* node = control->optionNode;
  if (node && node->exclusive) {
    const ExclusiveEntry* entry = node->exclusive;
    // A rule for this control's id with a lock condition decides alone; failing that the exclusive
    // entry's own lock condition decides; only without either does the control's lock item count.
    for (const ItemRuleEntry* rule = entry->items.ptr; rule; rule = rule->next.ptr) {
      if (rule->optionId == control->controlId && rule->lock.ptr) {
        return CondEvaluate(rule->lock.ptr, context) ? 1 : 0;
      }
    }
    if (entry->lock.ptr) return CondEvaluate(entry->lock.ptr, context) ? 1 : 0;
  }
  // A lock item of 0 stands for none and gives 0.
  return control->lockItem != 0 && IsSet(context, control->lockItem) ? 1 : 0;
}

int IsDecimalCommaLanguage(SettingsContext* context) {
  ULONGLONG language = ItemGet(context, 169, nullptr);
  // Language values 2 through 15 answer 1; 0, 1 and values above 15 answer 0.
  return language >= 2 && language <= 15 ? 1 : 0;
}

int IsHostExplorer() {
  WCHAR module[260] = {};
  WCHAR explorer[260] = {};
  // When the process image path cannot be read the answer is 0.
  if (!GetModuleFileNameW(nullptr, module, 260)) return 0;
  WindowsDirPath(explorer, 260, u"explorer.exe");
  // An empty Windows-directory path answers 0 instead of matching; the comparison ignores case.
  return explorer[0] && lstrcmpiW(module, explorer) == 0 ? 1 : 0;
}

int IsTrayAliasItem(WORD item) {
  for (WORD tray : g_trayAliasItems) {
    if (tray == item) return 1;
  }
  return 0;
}
