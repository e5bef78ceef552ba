// Paper geometry in dots and the device-mode fields derived from the items.
#include "settings/paper_geometry.h"

#include <initializer_list>

#include <zwin/devmode.h>
#include <zwin/text.h>

#include "model/mdl_cache.h"
#include "settings/settings_hooks.h"
#include "settings/names.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/option_flags.h"
#include "settings/private_fields.h"
#include "settings/value_checks.h"

namespace {

// The resolution in which custom-size lengths are held (1/1200 inch). ScaleDots converts those
// lengths from it to the resolution of items 38 and 39, and DotsToDisplayUnits converts them from
// it to the device mode's 0.1 mm fields.
constexpr UINT kDriverDpi = 1200;

// Keeps the low 32 bits of the item and reads them as signed. A stored 0xFFFFFFFB comes back as
// -5, so margins and lengths written by SetLong round-trip with their sign.
LONG ItemSigned(SettingsContext* context, WORD item) {
  return static_cast<LONG>(static_cast<ULONG>(ItemGet(context, item, nullptr)));
}

// Stores the two's-complement bit pattern, so -5 is kept as 0xFFFFFFFB and ItemSigned reads -5
// back.
void SetLong(SettingsContext* context, WORD item, LONG value) { ItemSet(context, item, static_cast<ULONG>(value)); }

// a - k * b for margins from the model description, without signed overflow
// (the item keeps the low 32 bits).
LONG Less(LONG a, LONG b, LONG k = 1) {
  // Example: a = 9921 dots, b = 118 dots, k = 2 gives 9921 - 236 = 9685, a printable length with
  // the same margin taken off both ends.
  return static_cast<LONG>(static_cast<LONGLONG>(a) - static_cast<LONGLONG>(k) * b);
}

// The paper's option for the margin lookup and its PageValue row.
struct Margins {
  // Margin rectangle of the paper in dots; zeroed when the lookup fails.
  RECT rect{};
  // Paper extent from the model, cx width and cy length; it stays 0 when the lookup fails.
  SIZE paper{};
  bool found = false;
};

// A failed lookup forces the rectangle to zero, so the custom path can still subtract margins and
// write items 42-45 from known values. The standard path checks `found` and stops instead.
Margins FindMargins(SettingsContext* context, ULONGLONG option) {
  Margins m;
  m.found = MdlGetPaperMargins(context, &m.rect, &m.paper, static_cast<WORD>(option)) != 0;
  if (!m.found) m.rect = RECT{0, 0, 0, 0};
  return m;
}

// One side clamped into the model's custom-size range of the item (916 width, 917 length).
LONG ClampSide(SettingsContext* context, WORD item, LONG length) {
  // Without a range for the item the length passes through unclamped. With a range, the comparison
  // is done in display units, and an out-of-range side is replaced by the bound converted back, so
  // the result is exactly the minimum or maximum.
  UINT minimum = 0;
  UINT maximum = 0;
  if (!FreeSizeItemRange(context, item, &minimum, &maximum)) return length;
  // Item 0: convert the length itself, neither reading nor writing an item.
  UINT shown = ItemLengthToDisplay(context, 0, length);
  if (shown < minimum) return static_cast<LONG>(ItemLengthFromDisplay(context, 0, static_cast<LONG>(minimum)));
  if (shown > maximum) return static_cast<LONG>(ItemLengthFromDisplay(context, 0, static_cast<LONG>(maximum)));
  return length;
}

// The custom-size entry of the code, loaded and refreshed.
FreeSizeEntry* RefreshedEntry(SettingsContext* context, LONG paper, int* index) {
  // The list is loaded before the index lookup. For the codes 256 and 448 (the CUSTOM raw values
  // of the PJL paper lists) the entry is rebuilt from the user paper before it is read. The entry
  // can be null, and callers then use 0 for both sides.
  FreeSizeListLoadOnce(context);
  *index = FreeSizeIndexFromPaper(paper, context);
  if (paper == 256 || paper == 448) FreeSizeEntryFromUserPaper(context, paper, *index);
  return FreeSizeEntryGet(context, *index);
}

// dmOrientation 2 is DMORIENT_LANDSCAPE; a null device mode counts as portrait.
bool IsLandscape(const DriverDevmode* devmode) { return devmode && devmode->pub.dmOrientation == 2; }

// Margins are found through the UI value that the item's value map gives the paper code. Custom
// papers get clamped sides, the optional landscape swap, items 40-45 in dots of the item 38
// resolution and the 0.1 mm fields. Standard papers take the model's paper size and margins.
int ComputeSrcPaperGeometry(LONG paper, WORD item, SettingsContext* context, DriverDevmode* devmode, bool swap) {
  if (!context || !devmode) return 0;
  ItemRecord* record = ItemFind(context, item);
  Margins m = FindMargins(context, ItemRawToUi(context, record, static_cast<ULONG>(paper)));
  // Item 85 is cleared first, so every path that reaches the custom branch's test leaves it
  // reflecting only this paper.
  ItemSet(context, 85, 0);
  if (IsCustomPaperCode(paper, context)) {
    int index = 0;
    FreeSizeEntry* entry = RefreshedEntry(context, paper, &index);
    FreeSizeEntryToNumberedItems(context, index);
    // Item 38 serves as the resolution for both sides here. The destination form uses item 39 for
    // the length.
    UINT dpi = static_cast<UINT>(ItemGet(context, 38, nullptr));
    LONG width = entry ? ClampSide(context, 916, entry->width) : 0;
    LONG length = entry ? ClampSide(context, 917, entry->length) : 0;
    if (swap && IsLandscape(devmode)) {
      LONG t = width;
      width = length;
      length = t;
    }
    // 154771/1200 inch is about 32760 tenths of a millimetre, just under the SHORT maximum 32767.
    // A longer side sets item 85, and the paper fields are zeroed and dropped from dmFields rather
    // than truncated.
    bool over = length > kCustomSideLimit || width > kCustomSideLimit;
    ItemSet(context, 85, over ? 1 : 0);
    LONG dotsLength = static_cast<LONG>(ScaleDots(static_cast<UINT>(length), kDriverDpi, dpi));
    LONG dotsWidth = static_cast<LONG>(ScaleDots(static_cast<UINT>(width), kDriverDpi, dpi));
    SetLong(context, 40, dotsLength);
    SetLong(context, 41, dotsWidth);
    // Length and width lose the top and left margin twice, so the printable area is centred on the
    // paper.
    SetLong(context, 42, Less(dotsLength, m.rect.top, 2));
    SetLong(context, 43, Less(dotsWidth, m.rect.left, 2));
    SetLong(context, 44, m.rect.left);
    SetLong(context, 45, m.rect.top);
    if (over) {
      devmode->pub.dmPaperLength = 0;
      devmode->pub.dmPaperWidth = 0;
      devmode->pub.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    } else {
      // `handled` starts at 0. A module that fills dmPaperLength and dmPaperWidth itself sets it,
      // and then the driver's own conversion is skipped; the fields are announced in dmFields
      // either way.
      PaperGeometryEventArgs args{devmode, 0};
      up::UcfNotifyModules(context, kEventSrcPaperGeometry, &args);
      if (!args.handled) {
        devmode->pub.dmPaperLength = static_cast<SHORT>(
            DotsToDisplayUnits(kDisplayUnitTenthMm, static_cast<UINT>(length), kDriverDpi));
        devmode->pub.dmPaperWidth = static_cast<SHORT>(
            DotsToDisplayUnits(kDisplayUnitTenthMm, static_cast<UINT>(width), kDriverDpi));
      }
      devmode->pub.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    }
  } else {
    // An invalid code returns 0. A valid code without model margins returns the validity value but
    // writes no item and does not set DM_PAPERSIZE.
    int valid = IsPaperSizeValid(paper, context);
    if (!valid || !m.found) return valid;
    SetLong(context, 40, m.paper.cy);
    SetLong(context, 41, m.paper.cx);
    // Printable length and width come from the margin rectangle itself (bottom - top, right -
    // left), not from the paper size.
    SetLong(context, 42, Less(m.rect.bottom, m.rect.top));
    SetLong(context, 43, Less(m.rect.right, m.rect.left));
    SetLong(context, 44, m.rect.left);
    SetLong(context, 45, m.rect.top);
    SIZE extent{};
    // The model extent is copied into the paper fields, but their dmFields bits are cleared, so
    // only dmPaperSize is announced for a standard paper.
    if (MdlGetPaperExtent(context, &extent, 0)) {
      devmode->pub.dmPaperLength = static_cast<SHORT>(extent.cy);
      devmode->pub.dmPaperWidth = static_cast<SHORT>(extent.cx);
    }
    devmode->pub.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
  }
  // Reached by both successful paths: a custom paper, and a standard paper with margins.
  devmode->pub.dmFields |= DM_PAPERSIZE;
  return 1;
}

// Items 596/597 take the output extent first and are left as they were when the model has none.
// The code 1024 (SAME in the PJL paper list) is replaced by dmPaperSize.
int ComputeDstPaperGeometry(LONG paper, WORD item, SettingsContext* context, DriverDevmode* devmode, bool swap) {
  if (!context || !devmode) return 0;
  SIZE extent{};
  if (MdlGetOutPaperExtent(context, &extent)) {
    SetLong(context, 596, extent.cy);
    SetLong(context, 597, extent.cx);
  }
  if (paper == 1024) {
    paper = devmode->pub.dmPaperSize;
    if (IsCustomPaperCode(paper, context)) {
      // A custom paper under SAME copies the source items 40-45 onto 47-52 (i = 0 copies 40 to 47
      // ... i = 5 copies 45 to 52) and skips the model lookup.
      for (WORD i = 0; i < 6; ++i) ItemSet(context, static_cast<WORD>(47 + i), ItemGet(context, 40 + i, nullptr));
      return 1;
    }
  }
  ItemRecord* record = ItemFind(context, item);
  // A code missing from the item's own value map is looked up through item 8's map instead.
  ItemRecord* mapOf = ItemIsValueMapped(context, record, static_cast<ULONG>(paper)) ? record : ItemFind(context, 8);
  Margins m = FindMargins(context, ItemRawToUi(context, mapOf, static_cast<ULONG>(paper)));
  if (IsCustomPaperCode(paper, context)) {
    int index = 0;
    FreeSizeEntry* entry = RefreshedEntry(context, paper, &index);
    FreeSizeEntryToEditItems(context, index);
    // Width scales to the item 38 resolution and length to item 39. Unlike the source path, no
    // clamping and no item 85 flag are applied here.
    UINT dpiW = static_cast<UINT>(ItemGet(context, 38, nullptr));
    UINT dpiH = static_cast<UINT>(ItemGet(context, 39, nullptr));
    LONG length = entry ? entry->length : 0;
    LONG width = entry ? entry->width : 0;
    if (swap && IsLandscape(devmode)) {
      LONG t = width;
      width = length;
      length = t;
    }
    LONG dotsLength = static_cast<LONG>(ScaleDots(static_cast<UINT>(length), kDriverDpi, dpiH));
    LONG dotsWidth = static_cast<LONG>(ScaleDots(static_cast<UINT>(width), kDriverDpi, dpiW));
    SetLong(context, 47, dotsLength);
    SetLong(context, 48, dotsWidth);
    SetLong(context, 49, Less(dotsLength, m.rect.top, 2));
    SetLong(context, 50, Less(dotsWidth, m.rect.left, 2));
  } else {
    // Any standard code without validity or model margins gives 0 and leaves items 47-52
    // untouched.
    if (!IsPaperSizeValid(paper, context) || !m.found) return 0;
    SetLong(context, 47, m.paper.cy);
    SetLong(context, 48, m.paper.cx);
    SetLong(context, 49, Less(m.rect.bottom, m.rect.top));
    SetLong(context, 50, Less(m.rect.right, m.rect.left));
  }
  // Offsets 51/52 are written on both remaining paths; for a custom paper they are the margins of
  // its mapped code.
  SetLong(context, 51, m.rect.left);
  SetLong(context, 52, m.rect.top);
  return 1;
}

}  // namespace

int SetSrcPaperGeometry(LONG paper, WORD item, SettingsContext* context, DriverDevmode* devmode) {
  return ComputeSrcPaperGeometry(paper, item, context, devmode, false);
}

// The Oriented wrappers pass swap = true: in landscape the width and length exchange before
// conversion.
int SetSrcPaperGeometryOriented(LONG paper, WORD item, SettingsContext* context, DriverDevmode* devmode) {
  return ComputeSrcPaperGeometry(paper, item, context, devmode, true);
}

int SetDstPaperGeometry(LONG paper, WORD item, SettingsContext* context, DriverDevmode* devmode) {
  return ComputeDstPaperGeometry(paper, item, context, devmode, false);
}

int SetDstPaperGeometryOriented(LONG paper, WORD item, SettingsContext* context, DriverDevmode* devmode) {
  return ComputeDstPaperGeometry(paper, item, context, devmode, true);
}

// Resolution comes from item 14. Margins are those of custom code 256 through item 8's value map,
// so any public size gets the margins of the CUSTOM paper.
void SetSrcPaperGeometryFromPublic(DriverDevmode* devmode, SettingsContext* context) {
  if (!context || !devmode) return;
  UINT dpi = static_cast<UINT>(ItemSigned(context, 14));
  Margins m = FindMargins(context, ItemRawToUi(context, ItemFind(context, 8), 256));
  LONG length = static_cast<LONG>(
      DisplayUnitsToDots(kDisplayUnitTenthMm, static_cast<UINT>(static_cast<LONG>(devmode->pub.dmPaperLength)), dpi));
  LONG width = static_cast<LONG>(
      DisplayUnitsToDots(kDisplayUnitTenthMm, static_cast<UINT>(static_cast<LONG>(devmode->pub.dmPaperWidth)), dpi));
  SetLong(context, 40, length);
  SetLong(context, 41, width);
  SetLong(context, 42, Less(length, m.rect.top, 2));
  SetLong(context, 43, Less(width, m.rect.left, 2));
  SetLong(context, 44, m.rect.left);
  SetLong(context, 45, m.rect.top);
}

// The quality copied is item 14's value, so the device-mode argument is not read.
// ApplyBalanceMacroDefault is called last with that value.
void SetResolutionItemsFromPrintQuality(DriverDevmode*, SettingsContext* context) {
  if (!context) return;
  LONG quality = ItemSigned(context, 14);
  for (WORD item : {WORD{17}, WORD{38}, WORD{39}}) SetLong(context, item, quality);
  ApplyBalanceMacroDefault(quality, context);
}

// Item 38 is the master: 39, 14 and 17 are made equal to it.
void SyncResolutionItems(DriverDevmode*, SettingsContext* context) {
  if (!context) return;
  LONG resolution = ItemSigned(context, 38);
  for (WORD item : {WORD{39}, WORD{14}, WORD{17}}) SetLong(context, item, resolution);
}

// Item 58 = 0 forces simplex (1). With item 1462 non-zero, a device mode that is not already 2 or
// 3 is left alone. Otherwise the binding type in item 94 and the orientation choose the value.
// Example: a type in list 0 gives 2 in landscape and 3 in portrait; any other non-zero type gives
// the reverse.
void SetPublicDuplex(DriverDevmode* devmode, SettingsContext* context) {
  if (!context || !devmode) return;
  if (ItemGet(context, 58, nullptr) == 0) {
    devmode->pub.dmDuplex = 1;
    return;
  }
  SHORT current = devmode->pub.dmDuplex;
  if (ItemGet(context, 1462, nullptr) != 0 && current != 2 && current != 3) return;
  LONG type = ItemSigned(context, 94);
  bool landscape = devmode->pub.dmOrientation == 2;
  if (type == 0) devmode->pub.dmDuplex = 1;
  else if (IsValueInIndexedList(0, type)) devmode->pub.dmDuplex = landscape ? 2 : 3;
  else devmode->pub.dmDuplex = landscape ? 3 : 2;
}

// The raw value of item 54 is copied unchanged, e.g. the THICK raw value 257 of the PJL media
// list.
void SetPublicMediaType(DriverDevmode* devmode, SettingsContext* context) {
  if (!context || !devmode) return;
  devmode->pub.dmMediaType = static_cast<DWORD>(ItemGet(context, 54, nullptr));
}

// The custom-size entry is found as in RefreshedEntry, including the 256/448 rebuild. A missing
// entry gives tray 0; mode 1 writes that tray into item 13.
LONG GetCustomPaperTray(SettingsContext* context, LONG paper, int mode) {
  if (!context || !IsCustomPaperValue(paper)) return 0;
  int index = FreeSizeIndexFromPaper(paper, context);
  if (paper == 256 || paper == 448) FreeSizeEntryFromUserPaper(context, paper, index);
  FreeSizeEntry* entry = FreeSizeEntryGet(context, index);
  LONG tray = entry ? entry->tray : 0;
  if (mode == 0) return tray;
  if (mode == 1) {
    SetLong(context, 13, tray);
    return 1;
  }
  return 0;
}

int IsCollateSupported(SettingsContext* context) { return HasSortTypeChoice(context); }

// Acts only when item 176 is 1 and item 179 is 32-39 or 160. The key number is item 179 minus 32:
// 32 gives "QualityList0", 39 gives "QualityList7" and 160 gives "QualityList128".
void ApplySelectedQualityFile(SettingsContext* context) {
  if (!context || !context->workArea || ItemGet(context, 176, nullptr) != 1) return;
  LONG macro = ItemSigned(context, 179);
  if (!((macro >= 32 && macro <= 39) || macro == 160)) return;
  // 40 characters hold "QualityList" plus any int with its terminator.
  WCHAR key[40];
  wsprintfW(key, u"QualityList%d", static_cast<int>(macro - 32));
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !section) return;
  WCHAR path[260];
  // A missing key reads as an empty path, which is passed to the restore as it is.
  IniReadString(section, key, u"", path, 260, ini);
  // The path comes from a file every user can write: the restore applies the
  // list-path rule when it opens it.
  up::DrvRestoreSettingsFile(context->printerHandle, path, 0x1010, context);
  // The display name is copied only when the merge keeps hidden options. It comes from
  // "<key>Name", e.g. "QualityList3Name", and goes into item 927.
  if (!(context->workArea->mergeFlags & kMergeKeepHiddenOptions)) return;
  WCHAR nameKey[48];
  wsprintfW(nameKey, u"%sName", key);
  WCHAR name[260];
  IniReadString(section, nameKey, u"", name, 260, ini);
  if (ItemRecord* record = ItemFind(context, 927)) ItemSetString(context, record, name);
}

// Modules receive event 11 with no argument block.
void NotifyChapterRecheck(SettingsContext* context) { up::UcfNotifyModules(context, kEventChapterRecheck, nullptr); }

void NotifyModulesEvent13(SettingsContext* context) { up::UcfNotifyModules(context, kEventModules13, nullptr); }
