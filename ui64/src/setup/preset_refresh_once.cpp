// One preset-list refresh per settings ini.
#include "setup/preset_refresh_once.h"

#include "dialogs/driver_dialog.h"
#include "services/path_ini.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "settings/ui_messages.h"
#include "setup/preset_refresh.h"
#include "store/item_store.h"
#include "zwin/dialogs.h"
#include "zwin/window.h"

namespace {

constexpr WORD kPresetRefreshCapability = 1;
constexpr WORD kItemBidiActiveFlag = 710;
constexpr WORD kMsgPresetsRefreshed = 7004;
constexpr WORD kPageInstallableOptions = 1011;
constexpr int kPrinterItemsArea = 2;

void Refresh(SettingsContext* context, const WCHAR* ini, const WCHAR* section) {
  PresetListRefresh(context, 0);
  IniWriteString(section, u"PresetRefresh", u"1", ini);
  const DWORD done = 1;
  PrinterDataSetBinary(context->printerHandle, &done, sizeof done, u"PresetRefresh");
}

}  // namespace

int PresetRefreshOnce(SettingsContext* context, int type) {
  // Every path returns 1, so the result carries no outcome. With no context, no work area or
  // capability 1 off, nothing is read or written.
  if (!context || !context->workArea || !IsCapabilityOn(context, kPresetRefreshCapability)) return 1;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !ini[0] || !section) return 1;
  // Only the low byte counts: a stored 0x101 reads as 1 and counts as a finished package install.
  const int packDone = IniReadInt(section, u"PackInstallDone", 0, ini) & 0xFF;
  if (type == kPresetRefreshNotice && packDone == 1) return 1;
  // A notice call after a package install has already returned above. A first-use call becomes
  // silent when item 710 reads 1 or the package install ran, so no message or dialog appears.
  if (type == kPresetRefreshFirstUse && (ItemGet(context, kItemBidiActiveFlag, nullptr) == 1 || packDone == 1))
    type = kPresetRefreshSilent;
  // Checked after the type is adjusted. Any nonzero low byte means this ini was already refreshed,
  // so nothing is shown or written.
  if ((IniReadInt(section, u"PresetRefresh", 0, ini) & 0xFF) != 0) return 1;
  const bool terminal = IsTerminalServerCached(context->printerHandle) != 0;
  // On a terminal server, first-use and notice calls write nothing, so the flag stays unset and a
  // later opening tries again. Silent calls refresh regardless.
  if (type == kPresetRefreshFirstUse && !terminal) {
    context->workArea->presetRefreshDialog = 1;
    ShowUiMessageStyled(context, nullptr, kMsgPresetsRefreshed, MB_ICONINFORMATION, MB_OK);
    const INT_PTR answer = OpenDriverDialog(context, kDriverDialogModal, kPageInstallableOptions, nullptr);
    context->workArea->presetRefreshDialog = 0;
    // Only OK saves area 2 and marks the refresh. A cancel leaves the flag unset, so the next
    // opening shows the notice and dialog again.
    if (answer == IDOK) {
      DrvSavePrinterItems(context->printerHandle, context, kPrinterItemsArea, 0);
      Refresh(context, ini, section);
    }
  } else if (type == kPresetRefreshSilent) {
    Refresh(context, ini, section);
  } else if (type == kPresetRefreshNotice && !terminal) {
    ShowUiMessageStyled(context, nullptr, kMsgPresetsRefreshed, MB_ICONINFORMATION, MB_OK);
    Refresh(context, ini, section);
  }
  return 1;
}
