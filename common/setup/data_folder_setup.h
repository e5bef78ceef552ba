// Printer setup's side of the machine data folder: securing it for a
// context, and the device-configuration cache file every user may write.
#pragma once

#include "model/model_db.h"

// Windows 2000 and later: the data folder and its files get the
// Administrators owner and the Everyone DACL (DataFolderSecureContents);
// older systems: only the cache file (DrvCreateDeviceCacheFile).
int DataFolderSecure(SettingsContext* context);
// Creates "zelmdcfg.ini" in the data folder with "\r\n" and the Everyone
// descriptor, or sets that DACL on the file that is there. A link or a file
// with several names is left alone. 1 when the file was created or set.
int DrvCreateDeviceCacheFile(SettingsContext* context);
