// Settings files that a privileged step (the spooler's printer events and
// initialisation) writes lie in folders every user may write, where anyone
// can plant a link. The one check such a step makes before it writes a file
// by path.
#pragma once

#include "zwin/types.h"

// A privileged step runs between Begin and End on its thread (nested calls
// count). While one runs, the ini and copy wrappers check each target with
// SettingsFileReadyForWrite first.
void PrivilegedWritesBegin();
void PrivilegedWritesEnd();
int PrivilegedWritesOn();

// Begin and End around one export the spooler calls.
struct PrivilegedWriteScope {
  PrivilegedWriteScope() { PrivilegedWritesBegin(); }
  ~PrivilegedWriteScope() { PrivilegedWritesEnd(); }
  PrivilegedWriteScope(const PrivilegedWriteScope&) = delete;
  PrivilegedWriteScope& operator=(const PrivilegedWriteScope&) = delete;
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

// What the wrappers ask: 1 outside a privileged step, else the check above.
int SettingsFileWriteAllowed(const WCHAR* path);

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
