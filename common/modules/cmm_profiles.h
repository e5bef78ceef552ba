// The colour-matching profile list of the user settings ini: one list per
// display language ("CmmCount", "CmmDefault", "CmmMax" in the language
// section; entry n in section "ColorMatching<n><code>"), the first
// "CmmDefault" entries built in. An entry travels through the work area's
// name and path texts (the items of ZVX_IDC_CMM_EDIT_NAME and _FILE). A raw
// colour-matching value 200 + n names entry n; option id 565 + n shows it.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

constexpr int kCmmEntryLimit = 16;     // option ids 565-580 name no more
constexpr int kCmmDefaultBuiltIn = 4;  // "CmmDefault" when absent
constexpr WORD kCmmValueBase = 200;
constexpr WORD kCmmOptionBase = 565;
constexpr WORD kCmmNameIdentifier = 1554;  // ZVX_IDC_CMM_EDIT_NAME
constexpr WORD kCmmPathIdentifier = 1556;  // ZVX_IDC_CMM_EDIT_FILE
constexpr int kCmmSectionChars = 32;

// 1 once the dialog engine bound the context's control records to items
// (before that their item field holds the database's item number).
int CmmBoundControls(SettingsContext* context);

// The counts, each read within 0..16: "CmmCount" (absent 0), "CmmDefault"
// (absent 4), "CmmMax" (absent 16).
int CmmGetCount(SettingsContext* context);
void CmmSetCount(SettingsContext* context, int count);
int CmmGetDefault(SettingsContext* context);
int CmmGetMax(SettingsContext* context);
// "ColorMatching%d%s" with the language code into a buffer of 32
// characters; its length.
int CmmFormatSection(SettingsContext* context, WCHAR* buffer, int index);

// The work-area text an entry identifier reaches (name or path), or null.
WCHAR* CmmEntryText(SettingsContext* context, WORD identifier);

// Entry n into the name and path texts; n not below the count loads entry 0,
// a negative n empties both.
void CmmLoadEntry(SettingsContext* context, int index);
void CmmLoadEntryByItemId(SettingsContext* context, int index);
// The name and path texts into entry n; nothing outside 0..count - 1.
void CmmStoreEntry(SettingsContext* context, int index);
// Entry n removed (later entries move down, the count drops). An index below
// 0 or not below the count changes nothing; returns the count then.
int CmmDeleteEntry(SettingsContext* context, int index);

// v - 200 when it names an entry below the count, else -1.
int CmmIndexFromValue(SettingsContext* context, LONG value);
int CmmIndexFromItem(SettingsContext* context, WORD item);
// The entry the profile combo's item (control 2256 of page 4010) names; -1
// without the combo or its item.
int CmmGetSelectedIndex(SettingsContext* context);
// The profile combo's item takes 200 + n (outside the list: the combo's
// first option). Does nothing in the libraries without windows.
void CmmSelectEntry(SettingsContext* context, int index);

// 1 when the file is a printer RGB profile of the maker's colour system
// (20 header bytes at offsets 4, 12, 20, 36, 48); the libraries without
// windows answer 1 unread.
int CheckIccProfileHeader(const WCHAR* path);
// The same test on an open file of the stand-in; never answers 1 unread.
int CheckIccProfileHeaderRead(const WCHAR* path);

// Events 15 (settings-ini upgrade) and 16 (an entry's name for an option id).
int CmmListsMerged(SettingsContext* context, void* argument);
int CmmEntryNameText(SettingsContext* context, void* argument);
