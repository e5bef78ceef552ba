// The per-user check every export runs before it reads settings: old files
// corrected, a user's first use (or a reinstallation, or an administrator's
// change) brought up to date, a connection's client side initialised.
#pragma once

#include "zwin/spooler.h"
#include "zwin/types.h"

// DrvCheckUserSetup mode bits.
constexpr int kUserSetupCheckClient = 0x1;  // check a connection's client side

// First-use states of DrvCompareInstallTimes.
enum UserSetupState : int {
  kUserCurrent = 0,
  kUserFirstUse = 1,
  kUserReinstalled = 2,
  kUserAdminChanged = 3,
};

// 1 ready, 0 failure (the caller fails its export or skips its context).
// Copies not given are fetched and freed here.
int DrvCheckUserSetup(HANDLE printer, int mode, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);

// Not a terminal server: a connection with a client folder refreshes it.
int CheckClientFolderSetup(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);
// The client's machine settings ini (or the given ini and section) brought
// to the model's settings version. 1, 0 on a path or context failure.
int DrvRefreshClientSetup(HANDLE printer, const WCHAR* iniPath, const WCHAR* section,
                          const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);
// The user's state from the install stamps (UserSetupState). 1 with *state
// set, 0 on a path failure.
int DrvCompareInstallTimes(HANDLE printer, int* state, const PRINTER_INFO_2W* printerInfo);
// The per-user data folder made and the machine lists' data files copied in.
int DrvCopyUserListFiles(HANDLE printer);
// The user's settings refreshed for state 1-4, then stamped. 1 or 0.
int DrvRefreshUserSetup(HANDLE printer, int state, const PRINTER_INFO_2W* printerInfo,
                        const DRIVER_INFO_3W* driverInfo);
// The machine's default and batch preset files carried into the user's ini.
// 0 success, 1 failure.
int DrvCopyBatchPresetsToUser(HANDLE printer, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);
// 0 nothing to do, 1 failure, 2 the correction is needed, 3 the user's ini
// is unusable (treated as a first use).
int TsIniCorrectionState(HANDLE printer, const PRINTER_INFO_2W* printerInfo);
// List entries still pointing into the machine data folder moved to the
// user's; 0 done, 1 failure, 3 unusable.
int DrvCorrectTsIni(HANDLE printer, const PRINTER_INFO_2W* printerInfo);
// Settings an older version kept under LocalLow moved into the user's data
// folder. 1 done or nothing to do, 0 failure.
int DrvCorrectLocalLowIni(HANDLE printer, const PRINTER_INFO_2W* printerInfo);
