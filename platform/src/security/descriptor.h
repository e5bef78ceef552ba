// Reading security records of either descriptor form, inside the security
// area.
#pragma once

#include <vector>

#include "zwin/security.h"

namespace zwin_internal::security {

// The parts of a descriptor, whichever its form.
struct DescriptorView {
  WORD control = 0;
  const SID* owner = nullptr;
  const SID* group = nullptr;
  const ACL* sacl = nullptr;
  const ACL* dacl = nullptr;
};

bool SidValid(const void* sid);
DWORD SidLength(const void* sid);  // of a valid SID
bool SidEqual(const void* a, const void* b);
bool AclValid(const ACL* acl);
// A view of a valid descriptor (revision 1, valid SIDs and ACLs); false otherwise.
bool ViewDescriptor(const void* descriptor, DescriptorView* view);
// A view of a self-relative descriptor kept as size bytes (a copy stored in a
// file that any process on the machine root can write): every part must lie
// inside those bytes. false for anything else.
bool ViewStoredDescriptor(const void* data, size_t size, DescriptorView* view);
// The self-relative form of a valid descriptor.
std::vector<BYTE> SelfRelative(const DescriptorView& view);

// The SID of the calling thread's user (impersonated, else the process's).
std::vector<BYTE> CurrentUserSid();

// The SID bytes of a well-known account.
std::vector<BYTE> MakeSid(BYTE authority, std::initializer_list<DWORD> subAuthorities);

}  // namespace zwin_internal::security
