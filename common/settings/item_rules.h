// Item rules shared by many parts of the library: the pending-refresh word
// (change groups), the settings load status, the output and fit paper and
// the scaling that follows a paper change, the authentication texts and
// their character-set codes, the driver id, the main control of an item, the
// characters allowed in text fields, the lock bits, the decimal-comma
// languages, the Explorer host test and the tray items.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Pending-refresh word: bits 16-31 change groups, bits 0-15 a control id.

// Value 0 clears the word; a value with a control id replaces the word's
// control id; the high bits accumulate. Returns the new word.
DWORD MarkChangeGroups(SettingsContext* context, DWORD value);
DWORD GetChangeGroups(SettingsContext* context);
// Clears the bits; bits among 28-31 are also cleared in the three history
// refresh words.
void ClearChangeGroups(SettingsContext* context, DWORD bits);

// Result of the last settings-section read: 0 read, 1 header check failed,
// 2 unreadable, 3 locked values differ.
void SetSettingsLoadStatus(SettingsContext* context, LONG status);
LONG GetSettingsLoadStatus(SettingsContext* context);

// ---------------------------------------------------------------------------
// Paper.

// c = 0: -1; else a * b / c (without overflow of the product).
LONG MulDivOrMinus(LONG a, LONG b, LONG c);
int IsLetterPaperFamily(SettingsContext* context);
// Letter or Tabloid in the letter family, else A4 or A3, by the size class
// the setting modules give (module event 54).
LONG GetFitPaperSize(SettingsContext* context);
int IsOutputPaperFitNeeded(SettingsContext* context);
LONG GetEffectiveOutputPaper(SettingsContext* context);

constexpr int kPaperChangeInputOrOutput = 1;  // dmPaperSize or the output paper changed
constexpr int kPaperChangeCustomInput = 3;    // custom entry of dmPaperSize
constexpr int kPaperChangeCustomOutput = 4;   // custom entry of the output paper
// Kind 1: geometry and scale items; an unknown or zero-size paper (ratio -1)
// leaves the scale items as they are. Kinds 3 and 4: load the custom-size
// entry of the paper. Nothing for a null context or another kind.
void UpdateAfterPaperChange(SettingsContext* context, int kind);

// ---------------------------------------------------------------------------
// Authentication texts and character sets.

// Bits 1 user name, 2 password, 4 network key: asked for and not empty.
UINT GetFilledAuthStrings(SettingsContext* context, UINT flags);
void SetAuthCharsetItems(SettingsContext* context, UINT flags);
void SetItemToAnsiCharset(SettingsContext* context, WORD item);
// Code of the ANSI code page's character set (1252: 2, 932: 1); 0 unknown.
UINT AnsiCharsetCode();

struct CharsetCodeRow {
  DWORD charset;
  DWORD code;
};
constexpr int kCharsetCodeCount = 14;
extern const CharsetCodeRow g_charsetCodeRows[kCharsetCodeCount];

// Item 684 := "DriverID" of the driver's section of the driver ini (0 when
// the ini is not known by a full path). Returns the id.
LONG LoadDriverId(SettingsContext* context);

// ---------------------------------------------------------------------------
// The control that shows an item.

struct ItemPageControlRow {
  WORD item;
  WORD page;
  WORD control;
};
static_assert(sizeof(ItemPageControlRow) == 6);
constexpr int kItemPageControlCount = 11;
extern const ItemPageControlRow g_itemPageControlRows[kItemPageControlCount];

const ItemPageControlRow* FindItemPageControl(WORD item);
const ItemPageControlRow* GetItemControlTable();
int GetItemControlCount();

// ---------------------------------------------------------------------------
// Characters, locks, languages, host, trays.

constexpr int kTextCharKindNoQuote = 1;  // no '"' and, in this build, no ':'
constexpr int kTextCharKindPlain = 2;
int IsAllowedTextChar(WCHAR c, int kind);

int IsAnyLockBitSet(SettingsContext* context);
ULONGLONG IsLockingOn(SettingsContext* context);
int IsDefaultLocked(SettingsContext* context);
int IsTrayLocked(SettingsContext* context);
int IsMediaLocked(SettingsContext* context);
int IsNupKindLocked(SettingsContext* context);
int IsNupKindAllLocked(SettingsContext* context);
int IsDuplexLocked(SettingsContext* context);
int IsPrintTypeLocked(SettingsContext* context);
int IsResolutionLocked(SettingsContext* context);
int IsColorLocked(SettingsContext* context);
int IsControlLocked(SettingsContext* context, const ControlRecord* control);

int IsDecimalCommaLanguage(SettingsContext* context);
int IsHostExplorer();

constexpr int kTrayAliasItemCount = 34;
extern const WORD g_trayAliasItems[kTrayAliasItemCount];
int IsTrayAliasItem(WORD item);
