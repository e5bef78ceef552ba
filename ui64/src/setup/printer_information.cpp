// Printer information from the driver ini into a settings ini.
#include "setup/printer_information.h"

#include "settings/data_folders.h"
#include "settings/names.h"
#include "services/process_locks.h"
#include "store/user_ini_merge.h"
#include "zwin/text.h"

// The handle and name parameters are not used.
int DrvWritePrinterInformationEx(HANDLE, const WCHAR*, int mode, SettingsContext* context, int target,
                                 const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  if (!context) return 1;
  // A null context returns 1 without locking. A mutex that cannot be had returns 0 with nothing
  // written.
  if (LockGlobalMutex(nullptr) != ERROR_SUCCESS) return 0;
  const WCHAR* driverIni = DriverIniPathWithInfo(context, driverInfo);
  WCHAR machine[300];
  const WCHAR* settingsIni = nullptr;
  if (target == 1) {
    settingsIni = UserIniPathWithInfo(context, printerInfo, driverInfo);
  } else {
    WCHAR folder[260];
    if (DataFolderGetWithInfo(folder, 260, context, printerInfo) > 0) {
      // The machine ini is the data folder plus the model profile's settings ini name. If the
      // folder is not found, settingsIni stays null and only the mutex is taken and released.
      wsprintfW(machine, u"%s\\%s", folder, g_modelProfile.settingsIniName);
      settingsIni = machine;
    }
  }
  // In mode 1, a driver ini that reports the batch install done skips every write, yet 1 is still
  // returned.
  if (driverIni && driverIni[0] && settingsIni && settingsIni[0] &&
      !(mode == 1 && DriverIniBatchInstallDone(driverIni))) {
    if (mode == 1)
      UserIniCopyQstVersion(settingsIni, driverIni, context);
    else
      UserIniMergeDriverLists(settingsIni, driverIni, context, printerInfo);
    UserIniCopyPrinterInformation(nullptr, settingsIni, driverIni);
    UserIniApplyDefaultFreeSizes(settingsIni, driverIni, context, driverInfo, 1);
  }
  UnlockGlobalMutex(nullptr);
  return 1;
}

int DrvWritePrinterInformation(HANDLE printer, const WCHAR* name, int mode, SettingsContext* context,
                               const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  // The short form always writes the machine settings ini (target 0).
  return DrvWritePrinterInformationEx(printer, name, mode, context, 0, printerInfo, driverInfo);
}
