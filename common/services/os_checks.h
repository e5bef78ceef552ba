// What the system is: Windows generation, server class, terminal server, and
// whether the caller is an administrator.
#pragma once

#include "zwin/spooler.h"
#include "zwin/sysinfo.h"
#include "zwin/types.h"

// Fills the record (zeroed, size field 276) through GetVersionExW.
BOOL GetOsVersion(OSVERSIONINFOW* info);
int IsWindows2000OrLater();  // cached per process; a failed query counts as no
int IsVistaOrLater();
int IsWin9xPlatform();
int IsWindows2000PreSp4();
int IsWindows2000Sp4();
int IsServerClassOs();
// On a server-class system with a printer handle: "zelmtsc.dll" of the
// printer's driver directory answers (exactly 1 is yes); otherwise the
// system's terminal-server suite.
int IsTerminalServer(HANDLE printer);
int IsTerminalServerForDriver(HANDLE printer, const DRIVER_INFO_3W* driverInfo);
// The same, asked once per process (one cache for both).
int IsTerminalServerCached(HANDLE printer);
int IsTerminalServerForDriverCached(HANDLE printer, const DRIVER_INFO_3W* driverInfo);
// The calling thread's token passes the access check for BUILTIN\Administrators.
int IsUserAdmin();

// Forgets the cached answers (process-state reset of the tests).
void OsChecksResetCaches();
