// Settings-section files: the device items.
#include "store/settings_sections.h"

#include "settings/build_switches.h"

int IsStoredDeviceItem(const ItemRecord* row) {
  if (!row) return 0;
  ULONG_PTR item = row->itemNumber;
  // A null row or any item outside 10001-10434 is refused before the exceptions below are checked.
  // For example, 10012 gives 1, while 10011 and 10354 give 0.
  if (item < 10001 || item > 10434) return 0;
  return (item <= 10011 || item == 10354 || item == 10355) ? 0 : 1;
}

int IsCustomMediaSlotItem(SettingsContext* context, const ItemRecord* row) {
  if (!row || row->itemNumber < 1495 || row->itemNumber > 1543) return 0;
  // All three conditions must hold. A slot item is refused as soon as any one of them is off.
  return IsCapabilityOn(context, 5) && IsFeatureBitOn(12) && IsDriverVariantFlagSet(context, 1) ? 1 : 0;
}
