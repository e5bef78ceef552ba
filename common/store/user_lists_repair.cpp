// Repair of the user's custom-size and watermark lists from the driver's.
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "settings/language.h"
#include "settings/names.h"
#include "services/path_ini.h"
#include "store/user_ini_merge.h"
#include "store/user_stamps_sizes.h"
#include "zwin/text.h"

namespace {

// Item numbers are turned into key names through ItemKeyName. The kind item is read first because
// its value decides which of the text and image keys below are checked.
constexpr WORD kItemWmKind = 117;
constexpr WORD kItemWmChar = 929, kItemWmImage = 930, kItemWmCharName = 931, kItemWmImageName = 932;
// Items that each free-size section must hold as a non-empty key. One empty key in any slot marks
// the whole free-size list as incomplete.
constexpr WORD kFreeSizeRequired[] = {916, 917, 918, 919};
// Every key a watermark section must hold. The kind item itself is in the list, so a section with
// no kind key counts as incomplete.
constexpr WORD kWatermarkKeys[] = {117, 935, 936, 937, 938, 939, 940, 941, 942, 943, 944, 118, 945, 946,
                                   947, 948, 949, 950, 951, 952, 929, 930, 931, 932, 933, 1081, 1098};

bool Present(const WCHAR* text) { return text && text[0]; }

// Only emptiness matters, so a short buffer is enough. An item with no key name counts as present,
// so it can never force a rebuild.
bool KeyEmpty(SettingsContext* context, const WCHAR* section, WORD item, const WCHAR* ini) {
  const WCHAR* key = ItemKeyName(context, item);
  if (!key) return false;
  WCHAR value[8];
  IniReadString(section, key, u"", value, 8, ini);
  return value[0] == 0;
}

bool FreeSizesIncomplete(SettingsContext* context, const WCHAR* ini) {
  // Checks every slot up to kFreeSizeSlots, whatever count the user file reports.
  for (int i = 0; i < kFreeSizeSlots; ++i) {
    WCHAR section[kListSectionChars];
    FreeSizeSectionFormat(section, i, 0, context);
    for (WORD item : kFreeSizeRequired)
      if (KeyEmpty(context, section, item, ini)) return true;
  }
  return false;
}

// The kind (read first) decides whether the text or the image keys count.
bool WatermarkIncomplete(SettingsContext* context, const WCHAR* section, const WCHAR* ini) {
  const WCHAR* kindKey = ItemKeyName(context, kItemWmKind);
  // A missing kind key or a stored 0 gives kind 0. Then neither the text pair nor the image pair
  // is required.
  const int kind = kindKey ? IniReadInt(section, kindKey, 0, ini) : 0;
  for (WORD item : kWatermarkKeys) {
    if ((item == kItemWmChar || item == kItemWmCharName) && kind != 1) continue;
    if ((item == kItemWmImage || item == kItemWmImageName) && kind != 2) continue;
    if (KeyEmpty(context, section, item, ini)) return true;
  }
  return false;
}

}  // namespace

int UserListsRepair(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  const WCHAR* ini = UserIniPath(context);
  // With no ini path, printer name or language code, nothing is touched and the result is 0.
  if (!Present(ini) || !Present(PrinterNameGet(context)) || !Present(LanguageCodeGet(context))) return 0;

  const int userSizes = FreeSizeCount(context);
  const int driverSizes = FreeSizeCountGetFromDriver(context);
  // A driver count of 0 never counts as a mismatch. For example, user 3 with driver 5 rebuilds.
  // User 3 with driver 0 and complete sections is left as it is.
  if (userSizes == 0 || (driverSizes != 0 && driverSizes != userSizes) || FreeSizesIncomplete(context, ini)) {
    // Driver entries are loaded into the context and saved by index. The history push before the
    // loop and the pop after it bracket those changes.
    DevmodeHistoryPush(context);
    FreeSizeCountSet(context, driverSizes);
    // Slots past kFreeSizeSlots are never written, even when the driver reports more.
    for (int i = 0; i < driverSizes && i < kFreeSizeSlots; ++i) {
      FreeSizeLoadByIndexFromDriver(context, i);
      FreeSizeSaveByIndex(context, i);
    }
    DevmodeHistoryPop(context, 1);
  }

  // The count comes from a file every user may write: entries stop below the
  // scratch entry.
  int userStamps = StampCountGet(context);
  const int driverStamps = StampCountGetFromDriver(context);
  // A count of zero or less forces a rebuild. Otherwise the first incomplete section among the
  // counted ones forces it.
  bool rebuild = userStamps <= 0;
  for (int i = 0; !rebuild && i < userStamps && i < kStampScratchIndex; ++i) {
    WCHAR section[kListSectionChars];
    rebuild = WatermarkIncomplete(context, StampSectionFormat(section, i, 0, context), ini);
  }
  if (rebuild) {
    DevmodeHistoryPush(context);
    // The count only grows, so a user list longer than the driver's keeps its length.
    if (userStamps < driverStamps) {
      StampCountSet(context, driverStamps);
      userStamps = driverStamps;
    }
    for (int i = 0; i < userStamps && i < kStampScratchIndex; ++i) {
      // Each slot is first loaded from the driver and then overlaid with the user's own entry
      // before it is saved. User slots past the driver's count start from driver entry 0. For
      // example, with 6 user stamps and 4 driver stamps, slots 4 and 5 start from entry 0.
      StampLoadByIndexFromDriver(context, i < driverStamps ? i : 0);
      StampLoadByIndex(context, i);
      StampSaveByIndex(context, i);
    }
    DevmodeHistoryPop(context, 1);
  }
  // The result is 1 whether or not either list was rebuilt.
  return 1;
}
