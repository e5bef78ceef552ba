// comctl32.dll: the property sheet of libzwin under its exported names, and
// the library's version from the machine profile.
#include "zwin/machine.h"
#include "zwin/sheets.h"

#define COMCTL_EXPORT extern "C" __attribute__((visibility("default")))

COMCTL_EXPORT HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) { return zwin::SheetCreatePage(page); }

COMCTL_EXPORT BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) { return zwin::SheetDestroyPage(page); }

COMCTL_EXPORT INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) { return zwin::SheetRun(header); }

COMCTL_EXPORT HRESULT DllGetVersion(DLLVERSIONINFO* pdvi) {
  if (!pdvi || pdvi->cbSize != sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
  const zwin::MachineProfile p = zwin::GetMachineProfile();
  pdvi->dwMajorVersion = p.comctlMajor;
  pdvi->dwMinorVersion = p.comctlMinor;
  pdvi->dwBuildNumber = p.osBuild;
  pdvi->dwPlatformID = DLLVER_PLATFORM_NT;
  return S_OK;
}
