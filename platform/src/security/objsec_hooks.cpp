// Installs the security area's checks into the kernel's named objects: a
// mutex keeps a self-relative copy of the descriptor it was created with,
// and every later open is checked against it.
#include <string>

#include "internal/objsec.h"
#include "internal/security_check.h"
#include "security/descriptor.h"

namespace {

bool Capture(const void* descriptor, std::string* copy, DWORD* error) {
  DWORD bytes = 0;
  void* block = ZwinCopyDescriptor(descriptor, &bytes);
  if (!block) {
    *error = GetLastError();
    return false;
  }
  copy->assign(static_cast<const char*>(block), bytes);
  ZwinFreeDescriptor(block);
  return true;
}

bool CheckOpen(const std::string& copy, ACCESS_MASK desired, DWORD* error) {
  if (copy.empty()) return true;  // created without a descriptor: the default grants its user everything
  // The copy may come from another process's file: a damaged one grants nothing.
  zwin_internal::security::DescriptorView view;
  bool intact = zwin_internal::security::ViewStoredDescriptor(copy.data(), copy.size(), &view);
  if (intact && ZwinDescriptorGrants(copy.data(), desired)) return true;
  *error = ERROR_ACCESS_DENIED;
  return false;
}

const zwin_internal::KernelObjectSecurity kHooks = {Capture, CheckOpen};

[[maybe_unused]] const bool g_installed = (zwin_internal::SetKernelObjectSecurity(&kHooks), true);

}  // namespace
