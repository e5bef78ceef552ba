#include "api/api_probe.h"

#include "services/memory.h"
#include "zwin/devmode.h"
#include "zwin/printui.h"

int DrvProbeDocumentProperties(HANDLE printer, WCHAR* name) {
  const LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
  // A size of 0 or below gives no block the driver could fill.
  if (size <= 0) return 0;
  void* block = MemAlloc(static_cast<SIZE_T>(size));
  if (!block) return 0;
  DocumentPropertiesW(nullptr, printer, name, static_cast<DEVMODEW*>(block), nullptr, DM_OUT_BUFFER);
  MemFree(block);
  return 1;
}
