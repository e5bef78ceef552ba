// The moment after an entry was opened and checked, in test programs only:
// the test link wraps EntryOpenAsIs (common/test_hooks.wrap).
#include "services/entry_open_test_hooks.h"

#include "services/entry_open.h"

namespace {
void (*g_hook)(const WCHAR*, HANDLE*, void*) = nullptr;
void* g_context = nullptr;
}  // namespace

extern "C" {
HANDLE __real__Z13EntryOpenAsIsPKDsjjP26BY_HANDLE_FILE_INFORMATION(const WCHAR* path, DWORD access, DWORD share,
                                                                    BY_HANDLE_FILE_INFORMATION* info);

// EntryOpenAsIs(const WCHAR*, DWORD, DWORD, BY_HANDLE_FILE_INFORMATION*)
HANDLE __wrap__Z13EntryOpenAsIsPKDsjjP26BY_HANDLE_FILE_INFORMATION(const WCHAR* path, DWORD access, DWORD share,
                                                                    BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE h = __real__Z13EntryOpenAsIsPKDsjjP26BY_HANDLE_FILE_INFORMATION(path, access, share, info);
  if (h != INVALID_HANDLE_VALUE && g_hook) g_hook(path, &h, g_context);
  return h;
}
}

namespace zelm::test {
void SetEntryOpenHook(void (*hook)(const WCHAR* path, HANDLE* handle, void* context), void* context) {
  g_hook = hook;
  g_context = context;
}
}  // namespace zelm::test
