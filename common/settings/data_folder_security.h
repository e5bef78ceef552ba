// The machine data folder's creation and security, the two descriptors it is
// given, the removal of the default folder and the ini write that keeps a
// file's time. Every user's process writes the data folder, so a link planted
// in it must not carry any of this to what it names: entries are opened as
// they are (links not followed) and set through that handle; links and files
// with several names are skipped; a link is removed as a link.
#pragma once

#include "zwin/security.h"
#include "zwin/types.h"

// Apply flags of the two apply operations and FolderEntriesApplySecurity.
enum : DWORD {
  kApplyPathOnly = 0x1,      // the path itself; its entries are left alone
  kApplySubfolders = 0x2,    // subfolders met while listing get the descriptor too
  kApplyRecurse = 0x4,       // enter subfolders with the same flags
};

// Which part of a descriptor FolderEntriesApplySecurity sets.
enum SecurityPart : int { kSecurityOwner = 0, kSecurityDacl = 1 };

// Absolute descriptor: no owner or group, a present DACL of one entry
// (flags 3, mask 0x1F01FF, Everyone). Null without memory.
PSECURITY_DESCRIPTOR EveryoneFullControlSdCreate();
void EveryoneFullControlSdFree(PSECURITY_DESCRIPTOR descriptor);
// Absolute descriptor holding only the owner BUILTIN\Administrators.
PSECURITY_DESCRIPTOR AdminOwnerSdCreate();
void AdminOwnerSdFree(PSECURITY_DESCRIPTOR descriptor);

// Sets one part of a descriptor on the entry itself (never what a link
// names): false when it could not be opened, is a link or a file with
// several names (then left alone).
bool EntryApplySecurity(const WCHAR* path, PSECURITY_DESCRIPTOR descriptor, int part);
// true when the path is a symbolic link (or cannot be looked at).
bool PathIsLink(const WCHAR* path);

void FolderEntriesApplySecurity(const WCHAR* folder, PSECURITY_DESCRIPTOR descriptor, DWORD flags, int part);
// 1 when the descriptor could be built, else 0.
int PathApplyAdminOwner(const WCHAR* path, DWORD flags);
int PathApplyEveryoneDacl(const WCHAR* path, DWORD flags);

// The printer's machine data folder secured with its files (not
// subfolders): 1 when the DACL step could run.
int DataFolderSecureContents(HANDLE printer);

// Root of the system drive + "_zelm"; its length, 0 on failure.
int DefaultDataFolderPath(WCHAR* buffer, DWORD size);
// Empties and removes the default data folder; 0 when it cannot be listed.
int DefaultDataFolderRemove();
// Deletes what is in the folder (subfolders emptied and removed, links
// removed as links) through handles that never follow a link
// (FolderTreeEmpty); 1 when the folder could be listed. A folder that is a
// link or lies behind one is not emptied (0).
int FolderDeleteTree(const WCHAR* folder);

// Writes (or with a null value deletes) a key and sets the file's last-write
// time back. Mode 0 writes always, mode 1 only when the file could be opened
// and its time read; the write's result, 0 when nothing was written.
int IniWriteKeepFileTime(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* iniPath,
                         int mode);
