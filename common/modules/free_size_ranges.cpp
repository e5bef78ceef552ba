// Custom paper size ranges: the limits per input tray and orientation, shrunk
// to lengths the display unit shows exactly.
#include "modules/setting_modules.h"

#include "model/mdl_image.h"
#include "settings/build_switches.h"
#include "settings/os_checks.h"
#include "settings/printer_names.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/private_fields.h"
#include "zwin/text.h"

namespace {

// Length ids are 2220/2221, 2392/2393 and 2400/2401, plus the input page's edits and spins
// 2682-2687.
bool IsLengthControl(WORD id) {
  switch (id) {
    case 2220: case 2221: case 2392: case 2393: case 2400: case 2401:
      return true;
    default:
      return id >= 2682 && id <= 2687;
  }
}

// The width counterparts: 2224/2225, 2394/2395, 2398/2399 and 2689-2694.
bool IsWidthControl(WORD id) {
  switch (id) {
    case 2224: case 2225: case 2394: case 2395: case 2398: case 2399:
      return true;
    default:
      return id >= 2689 && id <= 2694;
  }
}

// Tray and orientation are compared after truncation to 16 bits. A row with platform 3 matches
// both platforms: FreeSizeRangeLookup passes 1 on Win9x and 2 otherwise.
bool RowMatches(const FreeSizeRangeRow& row, LONG tray, LONG orientation, SHORT platform) {
  return row.tray == static_cast<SHORT>(tray) && row.orientation == static_cast<SHORT>(orientation) &&
         (row.platform == 3 || row.platform == platform);
}

// Tray aliases (read only while feature bit 15 is on): a matching alias row
// moves the lookup to the next row of the same tray and orientation.
const FreeSizeRangeRow* ApplyTrayAliases(SettingsContext* context, const FreeSizeRangeRow* row, LONG tray,
                                         LONG orientation, SHORT platform) {
  // Each alias's tray is a UI value, converted to raw through item 13 before it is compared. While
  // capability 2 is on and the tray is locked, item 10417 decides for every alias. Otherwise the
  // alias's own condition item decides, and condition item 0 never holds. The first alias that
  // matches and holds settles the result; if no later row matches, it is null.
  ItemRecord* source = ItemFind(context, 13);
  for (const TrayAliasRow* alias = GetTrayAliasTable(); alias && alias->tray != 0; ++alias) {
    if (static_cast<LONG>(static_cast<SHORT>(ItemUiToRaw(context, source, alias->tray))) != tray) continue;
    bool holds = IsCapabilityOn(context, 2) && IsTrayLocked(context)
                     ? ItemGet(context, 10417, nullptr) != 0
                     : alias->conditionItem != 0 && ItemGet(context, alias->conditionItem, nullptr) != 0;
    if (!holds) continue;
    for (const FreeSizeRangeRow* next = row + 1; next->tray != 0; ++next) {
      if (RowMatches(*next, tray, orientation, platform)) return next;
    }
    return nullptr;
  }
  return row;
}

// Page 1017 uses items 918/919. Page 1041 uses the paper items 342/343 when item 1019 is 1, else
// the output items 346/347. Any other page, or a control that is neither length nor width, gives
// 0.
int RangeOnPage(SettingsContext* context, WORD pageId, const ControlRecord* control, LONG* maximum,
                LONG* minimum) {
  if (!control) return 0;
  WORD trayItem;
  WORD orientationItem;
  if (pageId == 1017) {
    trayItem = 918;
    orientationItem = 919;
  } else if (pageId == 1041) {
    bool paper = ItemGet(context, 1019, nullptr) == 1;
    trayItem = paper ? 342 : 346;
    orientationItem = paper ? 343 : 347;
  } else {
    return 0;
  }
  int lengthFlag;
  if (IsLengthControl(control->controlId)) {
    lengthFlag = 1;
  } else if (IsWidthControl(control->controlId)) {
    lengthFlag = 0;
  } else {
    return 0;
  }
  // Tray and orientation are sign-extended from 16 bits.
  LONG tray = static_cast<SHORT>(ItemGet(context, trayItem, nullptr));
  LONG orientation = static_cast<SHORT>(ItemGet(context, orientationItem, nullptr));
  return FreeSizeRangeLookup(context, tray, orientation, maximum, minimum, lengthFlag);
}

}  // namespace

// The driver's position in the profile's variant list selects bit position-1 of each table's
// modelMask, and the first table with that bit set wins. Example: position 3 tests 0x4. Position
// 0, a position past 32 or a missing name gives null. Without a context profile, the template
// context's profile is used.
const FreeSizeRangeRow* FreeSizeModelRangeTable(SettingsContext* context) {
  const ModelFreeSizeRangeTable* tables = GetModelFreeSizeRangeTables();
  if (!tables || !tables[0].rows) return nullptr;
  const ModelProfile* profile = context && context->profile ? context->profile : GetTemplateContext()->profile;
  const DriverVariantList* names = profile ? profile->driverVariants : nullptr;
  if (!names || !names->rows) return nullptr;
  const WCHAR* driver = DriverNameGet(context);
  if (!driver || !driver[0]) return nullptr;
  INT_PTR position = -1;
  for (INT_PTR i = 0; i < names->count; ++i) {
    if (names->rows[i].name && zwin_wcscmp(names->rows[i].name, driver) == 0) {
      position = i;
      break;
    }
  }
  if (position <= 0 || position > 32) return nullptr;
  for (const ModelFreeSizeRangeTable* table = tables; table->rows; ++table) {
    if (table->modelMask & (1u << (position - 1))) return table->rows;
  }
  return nullptr;
}

// first receives the maximum and second the minimum. With no model table, the default table is
// searched. The first row that matches is used, and reaching the tray-0 terminator gives 0.
int FreeSizeRangeLookup(SettingsContext* context, LONG tray, LONG orientation, LONG* first, LONG* second,
                        int lengthFlag) {
  if (!first || !second) return 0;
  SHORT platform = IsWin9xPlatform() ? 1 : 2;
  const FreeSizeRangeRow* table = FreeSizeModelRangeTable(context);
  if (!table) table = GetDefaultFreeSizeRangeTable();
  const FreeSizeRangeRow* row = table;
  while (row->tray != 0 && !RowMatches(*row, tray, orientation, platform)) ++row;
  if (row->tray == 0) return 0;
  if (IsFeatureBitOn(15)) {
    row = ApplyTrayAliases(context, row, tray, orientation, platform);
    if (!row) return 0;
  }
  bool mm = IsDisplayUnitMm(context) != 0;
  LONG maximum = lengthFlag ? (mm ? row->mmLengthMax : row->inchLengthMax) : (mm ? row->mmWidthMax : row->inchWidthMax);
  LONG minimum = lengthFlag ? (mm ? row->mmLengthMin : row->inchLengthMin) : (mm ? row->mmWidthMin : row->inchWidthMin);
  // Shrink to lengths that show exactly: the maximum one display step down,
  // the minimum one step up, where the display value does not land on them.
  UINT shown = ItemLengthToDisplay(context, 0, maximum);
  // When the shown maximum converts back to more than the maximum, the maximum becomes the length
  // of one display step lower. The shown > 0 test keeps shown - 1 from wrapping.
  if (static_cast<LONGLONG>(ItemLengthFromDisplay(context, 0, static_cast<LONG>(shown))) > maximum && shown > 0) {
    maximum = static_cast<LONG>(ItemLengthFromDisplay(context, 0, static_cast<LONG>(shown - 1)));
  }
  shown = ItemLengthToDisplay(context, 0, minimum);
  // Likewise, a minimum whose shown value converts back to less than it becomes the length of the
  // next display step up.
  if (static_cast<LONGLONG>(ItemLengthFromDisplay(context, 0, static_cast<LONG>(shown))) < minimum) {
    minimum = static_cast<LONG>(ItemLengthFromDisplay(context, 0, static_cast<LONG>(shown + 1)));
  }
  *first = maximum;
  *second = minimum;
  return 1;
}

int FreeSizeControlRange(SettingsContext* context, const ControlRecord* control, LONG* maximum, LONG* minimum) {
  if (!context) return 0;
  // The current page number is cut to a WORD before RangeOnPage matches it.
  return RangeOnPage(context, static_cast<WORD>(context->currentPage), control, maximum, minimum);
}

int FreeSizeControlRangeOnPage(SettingsContext* context, const PageRecord* page, const ControlRecord* control,
                               LONG* maximum, LONG* minimum) {
  if (!page) return 0;
  return RangeOnPage(context, page->pageId, control, maximum, minimum);
}

// Unlike the other range calls, this one takes the minimum first. Without a tray range, the
// control's own numeric node is used, rounded inward to whole display units. The upper end is
// never lowered below 0.
int FreeSizeDisplayRangeOnPage(SettingsContext* context, const PageRecord* page, const ControlRecord* control,
                               UINT* minimum, UINT* maximum) {
  if (!context || !control || !minimum || !maximum) return 0;
  LONG high = 0;
  LONG low = 0;
  if (FreeSizeControlRangeOnPage(context, page, control, &high, &low)) {
    *minimum = ItemLengthToDisplay(context, 0, low);
    *maximum = ItemLengthToDisplay(context, 0, high);
    return 1;
  }
  const ItemDescriptor* node = control->optionNode;
  if (!node || !node->values || MdlBaseType(node->type) != MDL_TYPE_NUMERIC) return 0;
  const auto* range = static_cast<const NumericRange*>(node->values);
  // Whole display units that convert back inside the node's limits.
  UINT shownLow = ItemLengthToDisplay(context, 0, range->minimum);
  if (static_cast<LONGLONG>(ItemLengthFromDisplay(context, 0, static_cast<LONG>(shownLow))) < range->minimum) ++shownLow;
  UINT shownHigh = ItemLengthToDisplay(context, 0, range->maximum);
  if (range->maximum < static_cast<LONGLONG>(ItemLengthFromDisplay(context, 0, static_cast<LONG>(shownHigh))) &&
      shownHigh > 0)
    --shownHigh;
  *minimum = shownLow;
  *maximum = shownHigh;
  return 1;
}
