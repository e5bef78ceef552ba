// Security descriptors of files and folders, kept as one tagged record of
// the metadata store (a self-relative descriptor: owner, group, DACL).
// Internal to the stand-in: the files area asks here what a new entry gets.
#pragma once

#include <string>

#include "zwin/types.h"

namespace zwin_internal {

constexpr DWORD kSecurityRecordTag = 0x43455353u;  // "SSEC"

// The record a new file or folder starts with: the descriptor its creator
// passed (owner defaulting to the creating user), else the entries of its
// folder's DACL that it inherits, marked inherited. Empty when neither
// gives one. false with *error (ERROR_INVALID_SECURITY_DESCR) for a
// descriptor that is not valid: the entry is then not created.
bool NewEntrySecurity(const std::string& parentHost, bool isDir, const SECURITY_ATTRIBUTES* attributes,
                      std::string* record, DWORD* error);

}  // namespace zwin_internal
