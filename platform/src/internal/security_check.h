// Access checks of stand-in objects against their security descriptors,
// for areas that keep a descriptor with an object (named mutexes now; files
// and others later). Internal to the stand-in.
#pragma once

#include "zwin/security.h"

// True when the descriptor grants every right of desired to the current
// user: the impersonated user of the calling thread, else the process's (the
// machine profile's user, a member of BUILTIN\Administrators when the profile
// says admin, of Everyone, Authenticated Users, Interactive and
// BUILTIN\Users). A null descriptor, a descriptor without a DACL or with a
// null DACL grants everything; an explicit DACL grants what its entries give
// those SIDs (deny entries first win, as on Windows). Generic rights in
// desired and in the entries are mapped with the mutex mapping
// (read: READ_CONTROL | 0x1, write: READ_CONTROL, execute: READ_CONTROL |
// SYNCHRONIZE, all: 0x1F0001). The descriptor may be absolute or
// self-relative; an invalid one grants nothing.
bool ZwinDescriptorGrants(const void* securityDescriptor, ACCESS_MASK desired);

// The same with the caller's mapping of generic rights.
bool ZwinDescriptorGrantsMapped(const void* securityDescriptor, ACCESS_MASK desired, const GENERIC_MAPPING* mapping);

// A self-relative copy of a descriptor (absolute or self-relative) in a new
// block that the caller keeps and frees with ZwinFreeDescriptor; *bytes gets
// its length. The block can be stored in a file and handed back to
// ZwinDescriptorGrants in another process. Null for a null or invalid
// descriptor (last error ERROR_INVALID_SECURITY_DESCR) or without memory
// (ERROR_NOT_ENOUGH_MEMORY).
void* ZwinCopyDescriptor(const void* securityDescriptor, DWORD* bytes);
void ZwinFreeDescriptor(void* copy);
