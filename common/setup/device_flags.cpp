// Device data flags and the sheet-opening decision.
#include "setup/device_flags.h"

#include "modules/ucf_modules.h"
#include "services/path_ini.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/device_events.h"
#include "settings/devmode_public.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/private_fields.h"
#include "settings/setup_services.h"
#include "setup/batch_install.h"
#include "setup/bidi_query.h"
#include "store/device_cache.h"
#include "zelm/library_kind.h"
#include "zwin/text.h"

namespace {

// Feature bit passed to IsFeatureBitOn. When it is on, DrvSetBidiDevmodeFlag clears the
// bidi-active flag, and DrvBidiCheckOnOpen returns 1 without asking the device or the modules.
constexpr UINT kFeatureNoDeviceQuery = 37;

// Item ids of the tray settings that DrvApplyDeviceDefaultTrays overwrites. Each target is paired
// with one of the *DefTray sources below; the cover and back-cover trays share one source.
constexpr WORD kItemCoverInputTray = 125;
constexpr WORD kItemBackCoverInputTray = 127;
constexpr WORD kItemMPInputTray = 123;
constexpr WORD kItemReverseCoverInputTray = 408;
constexpr WORD kItemChapterTray = 1003;
constexpr WORD kItemCoverDefTray = 10276;
constexpr WORD kItemMPDefTray = 10277;
constexpr WORD kItemChapterDefTray1 = 10278;
constexpr WORD kItemReverseCoverDefTray = 10288;

// The user ini path must look absolute, with a colon as its second character as in "C:\...". A
// null, empty or relative path reads as off without the ini being touched. A missing key defaults
// to 1, so only a stored value other than 1 turns the switch off.
int IsSwitchOn(SettingsContext* context, const WCHAR* key) {
  const WCHAR* ini = UserIniPath(context);
  if (!ini || !ini[0] || ini[1] != u':') return 0;
  return IniReadInt(GetLanguageSection(context), key, 1, ini) == 1 ? 1 : 0;
}

// Reads exactly sizeof(DWORD) of the named printer-data value. On failure the out value is zeroed,
// so callers may use it without checking the return. A null value pointer is allowed; then only
// the success result comes back.
int ReadFlag(HANDLE printer, const WCHAR* name, DWORD* value) {
  DWORD read = 0;
  const int ok = PrinterDataGetSized(printer, &read, sizeof(read), name, nullptr);
  if (value) *value = ok ? read : 0;
  return ok ? 1 : 0;
}

// The cache is used only when the connection flag is not 1 and a cached BidiExFlag already exists;
// otherwise printer data decides. ExFlagRecorded and DrvMarkBidiExApplied both go through this
// test, so reads and writes reach the same store.
int UsesCachedExFlag(SettingsContext* context) {
  return DmGetConnectionFlag(context) != 1 && HasCachedBidiExFlag(context);
}

// The BidiExFlag as step 1 of IsBidiExApplied reads it, without the rights rule.
int ExFlagRecorded(SettingsContext* context) {
  if (UsesCachedExFlag(context)) return IsCachedBidiExFlagSet(context);
  return IsBidiExFlagSet(context->printerHandle, context);
}

// Copies the current value of one item into another; ItemGet's second argument is passed as null.
void CopyItem(SettingsContext* context, WORD target, WORD source) {
  ItemSet(context, target, ItemGet(context, source, nullptr));
}

}  // namespace

// Both switches live in the language section of the user ini; IsSwitchOn applies the absolute-path
// and default-1 rules.
int IsBidiAllowed(SettingsContext* context) { return IsSwitchOn(context, u"bIsBIDISupportForZELM"); }

int IsBidiModelCheckOn(SettingsContext* context) { return IsSwitchOn(context, u"bIsBIDISupportForZELMModel"); }

int ReadPrinterBidiFlag(HANDLE printer, DWORD* value, SettingsContext*) { return ReadFlag(printer, u"BidiFlag", value); }

int WritePrinterBidiFlag(HANDLE printer, DWORD value, SettingsContext*) {
  return PrinterDataSetBinary(printer, &value, sizeof(value), u"BidiFlag");
}

int ReadPrinterBidiFunc(HANDLE printer, BYTE* value, SettingsContext*) {
  BYTE read = 0;
  const int ok = PrinterDataGetSized(printer, &read, sizeof(read), u"BidiFunc", nullptr);
  if (value) *value = ok ? read : 0;
  return ok ? 1 : 0;
}

int WritePrinterBidiFunc(HANDLE printer, BYTE value, SettingsContext*) {
  return PrinterDataSetBinary(printer, &value, sizeof(value), u"BidiFunc");
}

int ReadPrinterBidiExFlag(HANDLE printer, DWORD* value, SettingsContext*) {
  return ReadFlag(printer, u"BidiExFlag", value);
}

int WritePrinterBidiExFlag(HANDLE printer, DWORD value, SettingsContext*) {
  return PrinterDataSetBinary(printer, &value, sizeof(value), u"BidiExFlag");
}

// Only bit 0 counts: a stored 2 reads as not set and a stored 3 as set. A failed read yields 0.
int IsBidiExFlagSet(HANDLE printer, SettingsContext* context) {
  DWORD value = 0;
  return ReadPrinterBidiExFlag(printer, &value, context) && (value & 1) ? 1 : 0;
}

// Returns 0 only for a null context. Otherwise the devmode's bidi-active flag is left matching the
// current feature bit and ini switch.
int DrvSetBidiDevmodeFlag(SettingsContext* context) {
  if (!context) return 0;
  if (!IsFeatureBitOn(kFeatureNoDeviceQuery) && IsBidiAllowed(context))
    DmRaiseBidiActiveFlag(context);
  else
    DmClearBidiActiveFlag(context);
  return 1;
}

// answer starts at 0, so the result is 0 when no module fills it in. A module's answer is returned
// as it stands.
int DrvRequestDeviceQuery(SettingsContext* context, HWND owner) {
  DeviceQueryEventArgs args{owner, 0};
  UcfNotifyModules(context, kModuleEventDeviceQuery, &args);
  return static_cast<int>(args.answer);
}

int DrvBidiCheckOnOpen(SettingsContext* context, HWND owner) {
  if (!context) return 0;
  // The exclusion library has no sheet to own a query: an owner only says
  // that asking the device is allowed.
  if (g_zelmLibraryKind == ZELM_LIBRARY_EXCLUSION) return DrvBidiCheckOnOpenExclusion(context, owner ? 1 : 0);
  // Returns 1 without any device answer when the feature bit disables queries or the ini switch is
  // off.
  if (IsFeatureBitOn(kFeatureNoDeviceQuery) || !IsBidiAllowed(context)) return 1;
  // For a non-connection printer with a cached flag, the cache alone decides. A set flag applies
  // the devmode flag; a clear flag goes straight to the device query, skipping the recheck event.
  if (DmGetConnectionFlag(context) != 1 && HasCachedBidiFlag(context)) {
    if (IsCachedBidiFlagSet(context)) return DrvSetBidiDevmodeFlag(context);
    return DrvRequestDeviceQuery(context, owner);
  }
  // Otherwise the printer-data BidiFlag is used. When it is set, the modules get a recheck event,
  // and an answer of 0 keeps the stored data, so the devmode flag and the stored BidiFunc byte are
  // applied without a query. A nonzero answer or a clear flag falls through to the query.
  DeviceAnswerEventArgs recheck{0};
  if (IsBidiFlagSet(context)) {
    UcfNotifyModules(context, kModuleEventDeviceRecheck, &recheck);
    if (recheck.answer == 0) {
      DrvSetBidiDevmodeFlag(context);
      BYTE func = 0;
      // A failed read leaves func at 0, and that 0 is still written into the devmode.
      ReadPrinterBidiFunc(context->printerHandle, &func, context);
      DmSetBidiFunc(context, func);
      return 1;
    }
  }
  return DrvRequestDeviceQuery(context, owner);
}

int DrvBidiCheckOnOpenExclusion(SettingsContext* context, int queryAllowed) {
  if (!context) return 0;
  // Stored printer data is read for connection printers (flag 1) or when no cached flag exists;
  // otherwise the cached flag is read.
  const int useStored = DmGetConnectionFlag(context) == 1 || !HasCachedBidiFlag(context);
  const int current = useStored ? IsBidiFlagSet(context) : IsCachedBidiFlagSet(context);
  if (current) return DrvSetBidiDevmodeFlag(context);
  // The query gets a null window and kQueryLibrary32, and its result is returned unchanged.
  if (queryAllowed) return DrvQueryDeviceConfig(context, nullptr, kQueryLibrary32);
  // With no set flag and no permission to ask, the bidi-active flag is cleared and 0 is returned.
  DmClearBidiActiveFlag(context);
  return 0;
}

int IsBidiExApplied(SettingsContext* context) {
  if (!context) return 0;
  if (ExFlagRecorded(context)) return 1;
  // With nothing recorded, a user who cannot write printer data gets 1, so the defaults are never
  // applied in a way that could not be recorded. Only a user who can write gets 0.
  return CanWritePrinterBidiFlag(context) ? 0 : 1;
}

void DrvMarkBidiExApplied(SettingsContext* context) {
  if (!context) return;
  if (UsesCachedExFlag(context))
    WriteCachedBidiExFlag(context, 1);
  else
    WritePrinterBidiExFlag(context->printerHandle, 1, context);
}

void DrvApplyDeviceDefaultTrays(SettingsContext* context) {
  // Returns early when the defaults already count as applied or when HasBatchInstQst holds for the
  // context.
  if (!context || IsBidiExApplied(context) || HasBatchInstQst(context)) return;
  if (!ExFlagRecorded(context)) {
    CopyItem(context, kItemCoverInputTray, kItemCoverDefTray);
    CopyItem(context, kItemBackCoverInputTray, kItemCoverDefTray);
  }
  if (!ExFlagRecorded(context)) CopyItem(context, kItemMPInputTray, kItemMPDefTray);
  if (!ExFlagRecorded(context)) CopyItem(context, kItemReverseCoverInputTray, kItemReverseCoverDefTray);
  // The chapter tray is always copied. Its value is then also written in decimal under its item
  // key, in the printer-name section of the user ini. That write is skipped when the key, the ini
  // path or the printer name is missing.
  CopyItem(context, kItemChapterTray, kItemChapterDefTray1);
  const WCHAR* key = ItemKeyName(context, kItemChapterTray);
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (key && key[0] && ini && ini[0] && section) {
    // 16 characters hold any int in decimal, sign included.
    WCHAR text[16];
    wsprintfW(text, u"%d", static_cast<int>(ItemGet(context, kItemChapterTray, nullptr)));
    IniWriteString(section, key, text, ini);
  }
}
