// Settings files that a privileged step (the spooler's printer events and
// initialisation) writes lie in folders every user may write, where anyone
// can plant a link, also between a check and the write after it. A
// privileged step writes a file only while it holds it (SettingsFileHold).
#pragma once

#include "zwin/types.h"

// A privileged step runs between Begin and End on its thread (nested calls
// count). While one runs, the ini and copy wrappers hold each target while
// they write it.
void PrivilegedWritesBegin();
void PrivilegedWritesEnd();
int PrivilegedWritesOn();

// The settings-ini lock's wait in a privileged step: what is left of
// `bound` for all the step's waits together (a holder that does not let go
// costs the step one bound, not one per write); `bound` outside a step.
DWORD PrivilegedLockWaitBound(DWORD bound);
// Counts a wait of `milliseconds` (`timedOut`: waited out, nothing left).
void PrivilegedLockWaited(ULONGLONG milliseconds, int timedOut);

// Passes a settings write's answer on. A failed write is noted in each
// privileged step running on the thread (one for want of room apart); the
// last error stays.
BOOL SettingsWriteAnswer(BOOL ok);

// Begin and End around one export the spooler calls. The steps the spooler
// runs look at few of their writes' answers on the way, so the scope keeps
// the first failed settings write's error instead. Answer() gives the
// export's answer: FALSE with that error (ERROR_DISK_FULL when any write
// found no room) when a settings write in it failed, whatever the body
// answered.
struct PrivilegedWriteScope {
  PrivilegedWriteScope();
  ~PrivilegedWriteScope();
  PrivilegedWriteScope(const PrivilegedWriteScope&) = delete;
  PrivilegedWriteScope& operator=(const PrivilegedWriteScope&) = delete;
  BOOL Answer(BOOL result) const;
  DWORD failure = 0;  // the first failed write's error (0: none)
  unsigned outOfRoom = 0;         // its writes that found no room
  PrivilegedWriteScope* outer = nullptr;
};

// 1 when a folder on the drive path (below the drive root, up to and with the
// last element) is a link: a symbolic link, a folder link or any other
// reparse point. Elements not there yet end the walk.
int PathRunsThroughLink(const WCHAR* path);

// Readies a settings file for a privileged write by path: 1 when the path may
// be written (a missing file, a plain file with one name, or an entry that
// was a link or a file with several names and is now a new empty file; what
// the link named is left alone); 0 when a folder on the way is a link or the
// entry cannot be replaced. A path without a drive is not checked (1).
int SettingsFileReadyForWrite(const WCHAR* path);

// A settings file held for a privileged write. The folders on the way (each
// verified through its own handle to be a folder, not a link) and the file
// itself (a plain file with one name) stay open without delete sharing until
// the hold ends, so no name on the way can be renamed, removed or replaced
// meanwhile: a write by path lands in the file that was checked.
constexpr int kHeldFolders = 32;
struct SettingsFileHold;
// Ends the hold (a file the hold made and nothing filled goes); the last
// error stays.
void SettingsFileRelease(SettingsFileHold* hold);
struct SettingsFileHold {
  HANDLE folders[kHeldFolders] = {};
  int folderCount = 0;
  HANDLE file = nullptr;
  int created = 0;  // the hold made the file: it goes at the end when still empty
  int keep = 0;     // a file the hold made stays even when empty
  const WCHAR* path = nullptr;
  SettingsFileHold* outer = nullptr;  // the thread's hold taken before this one
  SettingsFileHold() = default;
  ~SettingsFileHold() { SettingsFileRelease(this); }
  SettingsFileHold(const SettingsFileHold&) = delete;
  SettingsFileHold& operator=(const SettingsFileHold&) = delete;
};

// Outside a privileged step, for a path without a drive, or for a path this
// thread holds already: 1, nothing held. Else the folders and the file are
// held; an entry that is a link or a second name of some other file is
// replaced by a new empty file of its own (what it named is left alone), and
// a missing file is made empty. 0 with the last error when a folder on the
// way is missing or a link, or the entry cannot be held or replaced.
int SettingsFileHoldForWrite(const WCHAR* path, SettingsFileHold* hold);

// WritePrivateProfileSectionW while the file is held.
BOOL SettingsFileWriteSection(const WCHAR* section, const WCHAR* text, const WCHAR* path);
// WritePrivateProfileStringW of one key (a null value removes it) while the
// file is held.
BOOL SettingsFileWriteKey(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* path);
// Removes the file when `remove` answers 1 for it while it is held: a plain
// file with one name (never what a link names), open without write or
// delete sharing, so no writer can change or replace it between the answer
// and the removal while readers (the profile functions) still can read it.
// In a privileged step the folders on the way are held too. `size` is the
// file's size. 1 when the file went; 0 when it stays (also when it is not
// there or someone else has it open for writing).
int SettingsFileRemoveIf(const WCHAR* path, int (*remove)(const WCHAR* path, LONGLONG size, void* context),
                         void* context);
// CopyFileW while the target is held: the bytes and last-write time of the
// source, its attributes with the archive bit. A held target is written in
// place through its handle.
BOOL SettingsFileCopy(const WCHAR* from, const WCHAR* to, BOOL failIfExists);
// A new name beside path for a file made there and renamed over it: path,
// ".", 16 hex digits of random bits from the platform and "~", so no other
// user can foresee the name and take it first. 0 with the last error when it
// does not fit in chars (ERROR_FILENAME_EXCED_RANGE) or the platform gives no
// random bits.
int NameBesideMake(const WCHAR* path, WCHAR* out, DWORD chars);

// A whole copy of `from` made in a new file beside `to` and renamed over it
// through the new file's handle (a link or second name at `to` is replaced,
// never followed), the folders held meanwhile: the bytes and last-write time
// of the source, attributes ARCHIVE. A copy that fails midway leaves `to` as
// it was. For privileged steps; 0 with the last error on failure.
int SettingsFileReplaceWithCopy(const WCHAR* from, const WCHAR* to);

// Deletes what a folder holds without ever following a link. The folder and
// each sub-folder are opened as they are, checked through the handle to be
// folders and held (no delete sharing) while they are listed and emptied;
// each file and link is opened the same way and deleted through its handle
// (a link as the link: what it names stays); an emptied sub-folder is then
// removed. With kTreeClearReadOnly a read-only file loses that attribute
// first (else it stays). 1 when the folder could be held and listed; 0 with
// the last error when it is missing, a link or not a folder.
enum : DWORD { kTreeClearReadOnly = 0x1 };
int FolderTreeEmpty(const WCHAR* folder, DWORD flags);

// A folder of a privileged step's own: new, in the temporary folder under a
// name of random bits (no other user can make it first), open to SYSTEM and
// administrators only, and held (checked not to be a link, kept from renames)
// until PrivateFolderRelease removes it with everything in it, sub-folders
// too (FolderTreeEmpty). An outside library that writes by path writes there,
// where no user can plant a link; the step then puts the result in place
// itself (SettingsFileReplaceWithCopy).
struct PrivateFolder {
  WCHAR path[260] = {};
  HANDLE handle = nullptr;
};
// 0 with the last error when no such folder can be made or held; a folder
// made and then not held goes again.
int PrivateFolderCreate(PrivateFolder* folder);
void PrivateFolderRelease(PrivateFolder* folder);

// Opens a settings file for a privileged read without following a link: the
// handle (GENERIC_READ) of a plain file with one name, else
// INVALID_HANDLE_VALUE (a link or a file with several names: ERROR_ACCESS_DENIED).
HANDLE SettingsFileOpenForRead(const WCHAR* path, DWORD share);

// A privileged step's user steps run impersonated as the user, whose own
// rights bound those writes: Suspend ends the step's checks on the thread
// and answers the depth it had, Resume puts that depth back. Meanwhile
// folders on the way may be links (a moved profile); a settings file that
// is a link or a second name is still replaced before it is written
// (UserStepFileReadyForWrite, which the wrappers ask; 1 outside such steps).
int PrivilegedWritesSuspend();
void PrivilegedWritesResume(int depth);
int UserStepFileReadyForWrite(const WCHAR* path);
