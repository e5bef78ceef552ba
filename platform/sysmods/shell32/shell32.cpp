// shell32.dll: known folders, from the machine profile. The path is task
// memory: allocated as ole32's CoTaskMemAlloc does, so CoTaskMemFree frees it.
#include "zwin/dialogs.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/sysmods.h"

extern "C" __attribute__((visibility("default"))) HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD,
                                                                               HANDLE, PWSTR* ppszPath) {
  if (!ppszPath) return E_INVALIDARG;
  *ppszPath = nullptr;
  // A folder id this machine does not know is a bad argument, as on Windows.
  if (!IsEqualGUID(rfid, FOLDERID_LocalAppDataLow)) return E_INVALIDARG;
  const std::u16string dir = zwin::GetMachineProfile().localAppDataLow;
  if (dir.empty()) return E_FAIL;
  auto* out = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (dir.size() + 1) * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  for (size_t i = 0; i < dir.size(); ++i) out[i] = dir[i];
  out[dir.size()] = 0;
  *ppszPath = out;
  return S_OK;
}

// The documents folder: libzwin's SHGetFolderPathW.
extern "C" __attribute__((visibility("default"))) HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken,
                                                                           DWORD dwFlags, LPWSTR pszPath) {
  return zwin::ShellFolderPath(hwnd, csidl, hToken, dwFlags, pszPath);
}
