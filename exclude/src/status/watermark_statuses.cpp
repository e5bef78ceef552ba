// The application's own watermark (status 16) lives in the settings ini as
// stored watermark 256, never in the current settings: the set writes it on a
// pushed copy of the settings and restores them. Status 17 chooses the
// watermark to print.
#include "status/watermark_statuses.h"

#include <cstring>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_handlers.h"
#include "api/status_handlers.h"
#include "api/status_table.h"
#include "flags/api_flags.h"
#include "items/item_shared.h"
#include "services/bitmap_file.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "services/paths.h"
#include "services/text_convert.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/private_fields.h"
#include "settings/value_checks.h"
#include "status/status_read_paths.h"
#include "status/status_records.h"
#include "store/user_stamps_sizes.h"
#include "zelmexc.h"
#include "zwin/codepage.h"
#include "zwin/kernel.h"

// Searched by each row's index field through DrvFindWatermarkColor, not by array position. The set
// handler copies the found row's red, green and blue into three consecutive items.
const DrvWatermarkColorRow DrvWatermarkColorTable[kDrvWatermarkColorRowCount] = {
    {0, 0, 0, 0},
    {1, 255, 0, 0},
    {2, 0, 255, 0},
    {3, 0, 0, 255},
    {4, 0, 255, 255},
    {5, 255, 0, 255},
    {6, 255, 255, 0},
};

namespace {

constexpr int kStatusWatermarkKind = 16;
// Both the stored-watermark index in the settings ini and the id that status 17 uses for the
// application's watermark.
constexpr int kAppWatermark = 256;
constexpr int kKindText = 1;
constexpr int kKindImage = 2;
constexpr int kKindOverlay = 3;
constexpr int kKindSecret = 128;
constexpr int kSecretPathChars = 32;
constexpr LONG kMaxAngle = 359;

// Items of the watermark definition.
constexpr WORD kItemWmSwitch = 60;
constexpr WORD kItemWmKind = 117;
constexpr WORD kItemWmId = 118;
constexpr WORD kItemWmChar = 929;
constexpr WORD kItemWmImage = 930;
constexpr WORD kItemWmOpaque = 935;
constexpr WORD kItemWmUnit = 936;
constexpr WORD kItemWmDensity = 937;
constexpr WORD kItemWmEffect = 938;
constexpr WORD kItemWmPosi = 939;
constexpr WORD kItemWmPage = 941;
constexpr WORD kItemWmStartPage = 942;
constexpr WORD kItemWmEndPage = 943;
constexpr WORD kItemWmAngle = 944;
constexpr WORD kItemWmFontName = 945;
constexpr WORD kItemWmFontPoint = 946;
constexpr WORD kItemWmColor = 947;
constexpr WORD kItemWmColorR = 948;
constexpr WORD kItemWmFontStyle = 951;
constexpr WORD kItemWmFontScale = 952;
constexpr WORD kItemWmLinePitch = 1022;
constexpr WORD kItemWmTileColorR = 1026;
constexpr WORD kItemWmTileDensity = 1029;
constexpr WORD kItemWmTileMask = 1030;
constexpr WORD kItemWmTileRotate = 1031;
constexpr WORD kItemWmSecretPattern = 1032;
constexpr WORD kItemWmTwoPlane = 1081;
constexpr WORD kItemWmOrder = 1098;

// Record offsets.
constexpr size_t kKind = 4, kPosition = 8, kOpaque = 12, kPage = 16, kStyle = 20, kEffect = 24, kColor = 28,
                 kDensity = 32, kSize = 36, kAngle = 40;
// kLinePitch starts four LONGs at 372, 376, 380 and 384, the last being a colour index. kReserved
// covers the two LONGs at 404 and 408.
constexpr size_t kLinePitch = 372, kTileDensity = 388, kTileMask = 392, kTileRotate = 396, kSecret = 400,
                 kReserved = 404, kTwoPlane = 412, kOrder = 416;

// memcpy reads the LONG without requiring the record to be aligned for LONG.
LONG At(const void* r, size_t offset) {
  LONG value = 0;
  memcpy(&value, static_cast<const BYTE*>(r) + offset, sizeof(value));
  return value;
}
void Put(void* r, size_t offset, LONG value) { memcpy(static_cast<BYTE*>(r) + offset, &value, sizeof(value)); }
const char* Text(const void* r, size_t offset) { return static_cast<const char*>(r) + offset; }

// Going through ULONG keeps -1 as 0xFFFFFFFF instead of sign-extending it to 64 bits.
ULONGLONG Raw(LONG value) { return static_cast<ULONGLONG>(static_cast<ULONG>(value)); }
LONG Get(SettingsContext* c, WORD item) { return static_cast<LONG>(ItemGet(c, item, nullptr)); }
void Set(SettingsContext* c, WORD item, LONG value) { ItemSet(c, item, Raw(value)); }
int Allowed(SettingsContext* c, WORD item, LONG value) { return IsItemValueValid(item, Raw(value), c) == kValueValid; }
int Range(LONG value, LONG low, LONG high) { return value >= low && value <= high; }
int ZeroOne(LONG value) { return value == 0 || value == 1; }
void Fail(SettingsContext* c, int code) { DrvSetLastErrorCode(DrvApiHandleOf(c), code); }

// An item that does not exist is left alone.
void ClearText(SettingsContext* c, WORD item) {
  if (ItemRecord* record = ItemFind(c, item)) ItemSetString(c, record, u"");
}

// The item's text into a field of width bytes, always terminated.
void PutText(SettingsContext* c, WORD item, void* r, size_t offset, size_t width) {
  // The buffer starts zeroed, so a missing item gives an empty text.
  WCHAR text[kPathChars * 2 + 1] = {};
  if (ItemRecord* record = ItemFind(c, item)) ItemGetString(c, record, text, kPathChars * 2);
  WideToAnsi(static_cast<char*>(r) + offset, text, static_cast<int>(width));
}

// Capability 77's list: bit 1 edit kind 1, bit 2 edit kind 2; -1 when the
// list cannot be had.
int EditKinds(SettingsContext* c) {
  // A count of zero or less gives 0, meaning no edit kinds and no error. Only an allocation
  // failure gives -1. Values other than 1 and 2 are ignored.
  const int count = DrvCapWatermarkEditKinds(c, 77, nullptr);
  if (count <= 0) return 0;
  int* values = static_cast<int*>(MemAlloc(sizeof(int) * static_cast<size_t>(count)));
  if (!values) return -1;
  const int filled = DrvCapWatermarkEditKinds(c, 77, values);
  int kinds = 0;
  for (int i = 0; i < filled && i < count; ++i) {
    if (values[i] == 1) kinds |= 1;
    if (values[i] == 2) kinds |= 2;
  }
  MemFree(values);
  return kinds;
}

// An answer of -1 or 0 both mean the order choice is not offered.
int OrderOffered(SettingsContext* c) {
  const int answer = DrvCapWMFuncSelectOrderEnabled(c, 78, nullptr);
  return answer != -1 && answer != 0;
}

// Two-plane print belongs to kind 1 under edit kind 1 and kind 2 under 2.
int TwoPlaneApplies(int kind, int editKinds) {
  return (kind == kKindText && (editKinds & 1)) || (kind == kKindImage && (editKinds & 2));
}

// The record version a call works on: 0 reads 1, above the row's reads 3.
int WorkVersion(int version) { return version <= 0 ? 1 : (version > 3 ? 3 : version); }
// A version without a row gives level 0, which any current level meets. SizeOf gives 0 in that
// case.
DWORD LevelOf(int version) {
  const DrvStatusVersionRow* row = DrvStatusVersionLookup(kStatusWatermarkKind, version);
  return row ? row->level : 0;
}
DWORD SizeOf(int version) {
  const DrvStatusVersionRow* row = DrvStatusVersionLookup(kStatusWatermarkKind, version);
  return row ? row->size : 0;
}

}  // namespace

// Only the low byte is compared, so 0x104 finds the row with index 4. Null means no row, and
// callers then leave the colour components unchanged.
const DrvWatermarkColorRow* DrvFindWatermarkColor(LONG value) {
  const BYTE index = static_cast<BYTE>(value & 0xFF);
  for (const DrvWatermarkColorRow& row : DrvWatermarkColorTable)
    if (row.index == index) return &row;
  return nullptr;
}

// Present only when the user ini holds a non-empty value for the kind item's key in the section
// formatted for stored watermark 256. A missing path or key gives 0.
int DrvHasApiWatermark(SettingsContext* c) {
  const WCHAR* path = UserIniPath(c);
  const WCHAR* key = ItemKeyName(c, kItemWmKind);
  if (!path || !path[0] || !key) return 0;
  WCHAR section[kListSectionChars] = {};
  StampSectionFormat(section, kAppWatermark, 0, c);
  WCHAR value[16] = {};
  return IniReadString(section, key, u"", value, 16, path) > 0;
}

// The path is converted from the ANSI code page, and it must be absolute and not a device path.
// Kind 2 must open as a bitmap file, whose handle is closed at once. Kind 3 must exist and end in
// a dot plus the three letters shown, in any case: "C:\w\A.QPO" passes, while "C:\w\A.qp" fails
// the dot test. Any other kind gives 0.
int DrvCheckWatermarkFile(SettingsContext*, int kind, const char* path) {
  WCHAR wide[kPathChars] = {};
  if (!path || MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kPathChars) <= 0) return 0;
  if (!IsAbsolutePath(wide) || StatusIsDevicePath(wide)) return 0;
  if (kind == kKindImage) {
    HANDLE file = nullptr;
    if (!OpenBitmapFile(wide, &file)) return 0;
    CloseHandle(file);
    return 1;
  }
  if (kind != kKindOverlay || !CheckFileExists(wide)) return 0;
  size_t length = 0;
  while (wide[length]) ++length;
  if (length < 4 || wide[length - 4] != u'.') return 0;
  const char* want = "qpo";
  for (size_t i = 0; i < 3; ++i) {
    WCHAR ch = wide[length - 3 + i];
    // Only ASCII A to Z are folded to lower case before the comparison.
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<WCHAR>(ch - u'A' + u'a');
    if (ch != static_cast<WCHAR>(want[i])) return 0;
  }
  return 1;
}

// Status 16 set: every check before the first write, the writes on a pushed
// copy, saved as stored watermark 256, the copy dropped.
int DrvSetStatusWatermarkKind(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  // Word 0 gives the version, clamped to 1 to 3, and every later check uses this working version.
  const int v = WorkVersion(At(r, 0));
  const LONG k = At(r, kKind);
  if (static_cast<DWORD>(DrvCurrentApiLevel()) < LevelOf(v)) return -1;
  int editKinds = 0;
  // Edit kinds are needed only for version 3 with kind 1 or 2, where they decide colour, two-plane
  // print and their checks.
  if (v >= 3 && (k == kKindText || k == kKindImage)) {
    editKinds = EditKinds(c);
    if (editKinds < 0) {
      Fail(c, ZELM_ERR_INTERNAL);
      return -1;
    }
  }
  // The kind must be in the item's keyed list and also one of the four kinds handled here.
  if (!IsValueInKeyedList(kItemWmKind, k)) return -1;
  // The secret kind needs API level 3, a record version of at least 2, and bit 0 of the API
  // function flags.
  if (k == kKindSecret && (DrvCurrentApiLevel() < 3 || v < 2 || !DrvApiFunc1Bit0(c))) return -1;
  if (k != kKindText && k != kKindImage && k != kKindOverlay && k != kKindSecret) return -1;

  // The texts end inside their fields, or nothing is read from them.
  const int textLength = StatusTextLength(r, kWmTextOffset, kWmTextWidth);
  const int fontLength = StatusTextLength(r, kWmFontOffset, kWmFontWidth);
  const int pathLength = StatusTextLength(r, kWmPathOffset, kWmPathWidth);
  if (textLength < 0 || fontLength < 0) return -1;
  if (pathLength < 0) {
    Fail(c, ZELM_ERR_BAD_PATH);
    return -1;
  }
  // A secret watermark with text is also a text kind, and it passes the font, size, angle and
  // colour checks the same way.
  const int secretText = k == kKindSecret && textLength > 0;
  const int textKind = k == kKindText || secretText;

  const LONG position = At(r, kPosition), opaque = At(r, kOpaque), page = At(r, kPage);
  // Position is checked for text and image kinds, and opaque must be 0 or 1 for every kind but a
  // secret one without text. Page must be 0 or 1 for all kinds.
  if ((k == kKindText || k == kKindImage || textKind) && !Allowed(c, kItemWmPosi, position)) return -1;
  if ((k == kKindText || k == kKindImage || k == kKindOverlay || textKind) && !ZeroOne(opaque)) return -1;
  if (!ZeroOne(page)) return -1;

  const LONG style = At(r, kStyle), effect = At(r, kEffect), density = At(r, kDensity);
  if (textKind && (!Allowed(c, kItemWmFontStyle, style) || !Allowed(c, kItemWmEffect, effect))) return -1;
  // For kind 1 at version 3 with edit kind 1, the caller's colour word is overwritten with 0
  // instead of being checked.
  if (k == kKindText) {
    if (v >= 3 && (editKinds & 1)) Put(r, kColor, 0);
    else if (!Allowed(c, kItemWmColor, At(r, kColor))) return -1;
  }
  const LONG color = At(r, kColor);
  // A secret text allows only colours 0, 4 and 5.
  if (secretText && color != 0 && color != 4 && color != 5) return -1;
  if (!Range(density, 0, 100)) return -1;

  const LONG size = At(r, kSize), angle = At(r, kAngle);
  // Size means points, 6 to 999, for text kinds, and a scale, 30 to 999, for images.
  if (textKind && !Range(size, 6, 999)) return -1;
  if (k == kKindImage && !Range(size, 30, 999)) return -1;
  if (textKind) {
    if (!Range(angle, 0, kMaxAngle)) return -1;
    if (k == kKindText && textLength == 0) return -1;
    // The font name must be non-empty and name an installed TrueType font, or the call fails with
    // the TrueType error.
    if (fontLength == 0 || !IsTrueTypeFontInstalled(c, Text(r, kWmFontOffset))) {
      Fail(c, ZELM_ERR_NOT_TRUETYPE);
      return -1;
    }
  }
  if (k == kKindImage || k == kKindOverlay) {
    if (pathLength == 0 || !DrvCheckWatermarkFile(c, k, Text(r, kWmPathOffset))) {
      Fail(c, ZELM_ERR_BAD_PATH);
      return -1;
    }
  }
  // A secret path may have at most 32 characters.
  if (k == kKindSecret && pathLength > kSecretPathChars) return -1;
  // A non-zero angle is allowed only with position 0 or 64.
  if (textKind && angle != 0 && position != 0 && position != 64) return -1;
  // The first line-pitch LONG is a range. The next three are checked against the three items that
  // follow kItemWmLinePitch.
  if (secretText) {
    if (!Range(At(r, kLinePitch), 0, 999)) return -1;
    for (int i = 1; i <= 3; ++i)
      if (!Allowed(c, static_cast<WORD>(kItemWmLinePitch + i), At(r, kLinePitch + 4 * static_cast<size_t>(i))))
        return -1;
    if (!Range(At(r, kTileDensity), 0, 100) || !Allowed(c, kItemWmTileMask, At(r, kTileMask))) return -1;
  }
  if (k == kKindSecret && !Allowed(c, kItemWmSecretPattern, At(r, kSecret))) return -1;
  // The order is used only at version 3 for kinds 1 and 2, and only while capability 78 offers it.
  const int order = v >= 3 && (k == kKindText || k == kKindImage) && OrderOffered(c);
  if (v >= 3 && (k == kKindText || k == kKindImage)) {
    if (TwoPlaneApplies(k, editKinds) && !ZeroOne(At(r, kTwoPlane))) return -1;
    if (order && !ZeroOne(At(r, kOrder))) return -1;
  }

  // All checks are done before this point. From here on, writes go to a pushed copy, and the texts
  // are cleared first so a previous watermark's text or path cannot reach the save.
  DevmodeHistoryPush(c);
  ClearText(c, kItemWmChar);
  ClearText(c, kItemWmImage);
  int ok = 1;
  Set(c, kItemWmKind, k);
  if (textKind) Set(c, kItemWmUnit, 0);
  if (k == kKindText || k == kKindImage || textKind) Set(c, kItemWmPosi, position);
  Set(c, kItemWmOpaque, opaque);
  Set(c, kItemWmPage, page);
  // Start and end page are always 1, whatever the record holds.
  Set(c, kItemWmStartPage, 1);
  Set(c, kItemWmEndPage, 1);
  if (textKind) {
    Set(c, kItemWmFontStyle, style);
    Set(c, kItemWmEffect, effect);
    Set(c, kItemWmColor, color);
    if (const DrvWatermarkColorRow* row = DrvFindWatermarkColor(color)) {
      Set(c, kItemWmColorR, row->red);
      Set(c, kItemWmColorR + 1, row->green);
      Set(c, kItemWmColorR + 2, row->blue);
    }
  }
  Set(c, kItemWmDensity, density);
  if (textKind) Set(c, kItemWmFontPoint, size);
  if (k == kKindImage) Set(c, kItemWmFontScale, size);
  if (textKind) {
    Set(c, kItemWmAngle, angle);
    // Each StatusSetTextItem must return exactly 1, or ok becomes 0.
    ok &= StatusSetTextItem(c, kItemWmChar, r, kWmTextOffset, kWmTextWidth) == 1;
    ok &= StatusSetTextItem(c, kItemWmFontName, r, kWmFontOffset, kWmFontWidth) == 1;
  }
  // The path item is written for image, overlay and secret kinds.
  if (k == kKindImage || k == kKindOverlay || k == kKindSecret)
    ok &= StatusSetTextItem(c, kItemWmImage, r, kWmPathOffset, kWmPathWidth) == 1;
  if (secretText) {
    for (int i = 0; i < 4; ++i)
      Set(c, static_cast<WORD>(kItemWmLinePitch + i), At(r, kLinePitch + 4 * static_cast<size_t>(i)));
    // The colour index at 384 selects the row whose components fill the three tile colour items.
    if (const DrvWatermarkColorRow* row = DrvFindWatermarkColor(At(r, kLinePitch + 12))) {
      Set(c, kItemWmTileColorR, row->red);
      Set(c, kItemWmTileColorR + 1, row->green);
      Set(c, kItemWmTileColorR + 2, row->blue);
    }
    Set(c, kItemWmTileDensity, At(r, kTileDensity));
    Set(c, kItemWmTileMask, At(r, kTileMask));
    // Bit 0 of the rotate word becomes item value 2 or 0, and the get maps 2 back to 1.
    Set(c, kItemWmTileRotate, (At(r, kTileRotate) & 1) ? 2 : 0);
  }
  // The secret kind writes the text field to the text item again, even when the text-kind branch
  // already did.
  if (k == kKindSecret) {
    ok &= StatusSetTextItem(c, kItemWmChar, r, kWmTextOffset, kWmTextWidth) == 1;
    Set(c, kItemWmSecretPattern, At(r, kSecret));
  }
  if (v >= 3 && (k == kKindText || k == kKindImage)) {
    if (TwoPlaneApplies(k, editKinds)) Set(c, kItemWmTwoPlane, At(r, kTwoPlane));
    if (order) Set(c, kItemWmOrder, At(r, kOrder));
  }
  // A text the item cannot hold whole saves nothing.
  if (ok) ok = StampSaveByIndex(c, kAppWatermark) != 0;
  // Popped on every path after the push, so the current settings do not keep the definition
  // written above.
  DevmodeHistoryPop(c, 1);
  return ok ? 1 : -1;
}

int DrvGetStatusWatermarkKind(SettingsContext* c, int, void* r, int version) {
  // Unlike the set, a level that is too low reports the version error.
  const int v = WorkVersion(version);
  if (static_cast<DWORD>(DrvCurrentApiLevel()) < LevelOf(v)) {
    Fail(c, ZELM_ERR_VERSION);
    return -1;
  }
  const int size = static_cast<int>(SizeOf(v));
  // A null record gets the row's size, which is 0 when no row exists for the version.
  if (!r) return size;
  if (!DrvHasApiWatermark(c)) {
    Fail(c, ZELM_ERR_NO_WATERMARK);
    return -1;
  }
  // The stored watermark 256 is loaded into a pushed copy. The texts are cleared first so a stored
  // definition without texts reads back empty.
  DevmodeHistoryPush(c);
  ClearText(c, kItemWmChar);
  ClearText(c, kItemWmImage);
  StampLoadByIndex(c, kAppWatermark);
  const LONG k = Get(c, kItemWmKind);
  // The copy is popped before failing, because a secret watermark cannot be described in a
  // version-1 record.
  if (k == kKindSecret && v < 2) {
    DevmodeHistoryPop(c, 1);
    Fail(c, ZELM_ERR_VERSION);
    return -1;
  }
  // Zeroes everything after word 0, so the caller's version word stays and fields the kind does
  // not use read 0.
  memset(static_cast<BYTE*>(r) + sizeof(LONG), 0, static_cast<size_t>(size) - sizeof(LONG));
  Put(r, kKind, k);
  // Reading one character is enough to tell a secret watermark with text from one without.
  WCHAR probe[2] = {};
  if (ItemRecord* record = ItemFind(c, kItemWmChar)) ItemGetString(c, record, probe, 2);
  const int secretText = k == kKindSecret && probe[0] != 0;
  const int textKind = k == kKindText || secretText;
  if (k == kKindText || k == kKindImage || textKind) Put(r, kPosition, Get(c, kItemWmPosi));
  if (k == kKindText || k == kKindImage || k == kKindOverlay || textKind) Put(r, kOpaque, Get(c, kItemWmOpaque));
  Put(r, kPage, Get(c, kItemWmPage));
  if (textKind) {
    Put(r, kStyle, Get(c, kItemWmFontStyle));
    Put(r, kEffect, Get(c, kItemWmEffect));
    Put(r, kColor, Get(c, kItemWmColor));
    Put(r, kDensity, Get(c, kItemWmDensity));
    Put(r, kSize, Get(c, kItemWmFontPoint));
    Put(r, kAngle, Get(c, kItemWmAngle));
    PutText(c, kItemWmChar, r, kWmTextOffset, kWmTextWidth);
    PutText(c, kItemWmFontName, r, kWmFontOffset, kWmFontWidth);
  }
  // For images, the size word is taken from the scale item.
  if (k == kKindImage) Put(r, kSize, Get(c, kItemWmFontScale));
  if (k == kKindImage || k == kKindOverlay) PutText(c, kItemWmImage, r, kWmPathOffset, kWmPathWidth);
  // Version 2 fields: secret pattern and reserved words are zeroed, then filled for the secret
  // kind.
  if (v >= 2) {
    if (secretText) {
      for (int i = 0; i < 4; ++i)
        Put(r, kLinePitch + 4 * static_cast<size_t>(i), Get(c, static_cast<WORD>(kItemWmLinePitch + i)));
      Put(r, kTileDensity, Get(c, kItemWmTileDensity));
      Put(r, kTileMask, Get(c, kItemWmTileMask));
      Put(r, kTileRotate, Get(c, kItemWmTileRotate) == 2 ? 1 : 0);
    }
    Put(r, kSecret, 0);
    Put(r, kReserved, 0);
    Put(r, kReserved + 4, 0);
    if (k == kKindSecret) {
      PutText(c, kItemWmImage, r, kWmPathOffset, kWmPathWidth);
      Put(r, kSecret, Get(c, kItemWmSecretPattern));
    }
  }
  // When the edit-kind list cannot be allocated, two-plane print and order stay 0 and no error is
  // set.
  if (v >= 3 && (k == kKindText || k == kKindImage)) {
    const int editKinds = EditKinds(c);
    if (editKinds >= 0) {
      if (TwoPlaneApplies(static_cast<int>(k), editKinds)) Put(r, kTwoPlane, Get(c, kItemWmTwoPlane));
      if (OrderOffered(c)) Put(r, kOrder, Get(c, kItemWmOrder));
    }
  }
  DevmodeHistoryPop(c, 1);
  return size;
}

// Status 17: 256 for the application's own watermark, else a stored one as
// capability 32 lists it; the switch turns on.
int DrvSetStatusWatermark(SettingsContext* c, int, void* r, BYTE*, int) {
  // Same layout as DrvSwitchRecord: the id in word 4, the on word in word 28.
  if (!r) return -1;
  const LONG id = At(r, 4), on = At(r, 28);
  // An on word of 0 reaches the checks below only when no switch item exists.
  if (on == 0 && ItemFind(c, kItemWmSwitch)) {
    Set(c, kItemWmSwitch, 0);
    return 1;
  }
  if (id == kAppWatermark) {
    if (!DrvHasApiWatermark(c)) return -1;
  } else {
    // Ids other than 256 must appear in capability 32's list, fetched with a counting call and
    // then a filling call.
    const int count = DrvCapWatermarkIds(c, 32, nullptr);
    if (count <= 0) return -1;
    int* ids = static_cast<int*>(MemAlloc(sizeof(int) * static_cast<size_t>(count)));
    if (!ids) {
      Fail(c, ZELM_ERR_INTERNAL);
      return -1;
    }
    const int filled = DrvCapWatermarkIds(c, 32, ids);
    int found = 0;
    for (int i = 0; i < filled && i < count; ++i) found |= ids[i] == id;
    MemFree(ids);
    if (!found) return -1;
  }
  // Listed ids are one-based and the item is zero-based: id 5 is stored as 4, and 256 is stored as
  // it is. The get reverses this.
  Set(c, kItemWmId, id == kAppWatermark ? kAppWatermark : id - 1);
  // The on word is stored as given, so any non-zero value is kept verbatim.
  Set(c, kItemWmSwitch, on);
  return 1;
}

// Returns 32 with or without a record, and writes only words 4 and 28.
int DrvGetStatusWatermark(SettingsContext* c, int, void* r, int) {
  if (r) {
    const LONG id = Get(c, kItemWmId);
    Put(r, 4, id == kAppWatermark ? id : id + 1);
    Put(r, 28, Get(c, kItemWmSwitch));
  }
  return 32;
}
