// The files the stand-in keeps for itself under the machine root (the share
// guard, the named objects' files, path records, stores). A machine root
// belongs to one host user, the owner of its folder; every other user is
// refused. Each such file is reached from the root's descriptor without
// following a link, is used only when it is a regular file with one name
// owned by this user, and is opened without blocking, so a link, a FIFO or
// another user's file planted at its name is never written through.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "zwin/types.h"

namespace zwin_internal {

// 0 when the folder described by `root` (the machine root) belongs to this
// user; ERROR_ACCESS_DENIED otherwise, told once per process on stderr.
DWORD CheckRootOwner(const std::string& root, const struct stat& st);

// The stand-in's own folder `rel` ("meta", "kernel-objects/global") below
// the machine root, opened for use with the *at calls. With `create`, each
// missing element is made 0700. Every element is reached without following
// a link; the folder must belong to this user. -1 with *error when not.
int OpenOwnFolder(const std::string& rel, bool create, DWORD* error);

// Splits `rel` at its last '/': the folder, opened as OpenOwnFolder does, and
// the name within it.
int OpenOwnFolderOf(const std::string& rel, bool create, std::string* name, DWORD* error);

// Opens `name` in an own folder with `access` (O_RDONLY, O_RDWR, O_WRONLY).
// With `create`, a missing file is made with O_EXCL and given `mode`; an
// existing file's mode is never touched. A link, anything but a regular
// file, a file with several names or of another user is refused with
// ERROR_ACCESS_DENIED; a missing one is ERROR_FILE_NOT_FOUND. A file
// replaced under the open (no name left when it is looked at) is opened again.
int OpenOwnFileAt(int dir, const char* name, int access, bool create, mode_t mode, DWORD* error);

// The same for an existing file `rel` below the root, in fewer steps.
int OpenOwnFile(const std::string& rel, int access, DWORD* error);

// Why this thread's last OpenOwnFolder, OpenOwnFileAt or OpenOwnFile was
// refused, in words for a message after the file's name ("it has 2 names
// ...", "the folder meta belongs to uid 1001 ..."); empty when that call
// was not refused (it worked, or the name was missing). Callers name the
// file: a store or lock that cannot be used says why.
std::string OwnFileRefusal();

// A fresh file in an own folder under an unpredictable name starting with
// `stem`, made with O_EXCL: its descriptor (write only) and *name.
int MakeOwnTempAt(int dir, const std::string& stem, mode_t mode, std::string* name);

// Replaces `name` in an own folder by a fresh file holding the bytes (a
// temporary, then a rename over the name). 0 or the errno.
int ReplaceOwnFileAt(int dir, const char* name, const void* data, size_t size, mode_t mode);

// The whole of an own file: false when it is missing or refused.
bool ReadOwnFileAt(int dir, const char* name, std::string* out);
// The same for `rel` below the root: 0, or ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when missing, another error when refused.
DWORD ReadOwnFile(const std::string& rel, std::string* out);

// Removes `name` in an own folder and, when it is a folder, all below it,
// following no link.
void RemoveOwnTreeAt(int dir, const char* name);

}  // namespace zwin_internal
