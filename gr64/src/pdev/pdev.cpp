// Making and releasing the physical device, and carrying a job across a
// reset.
#include <cstring>

#include "caps/caps.h"
#include "color/color_ops.h"
#include "entry/ddi_entries.h"
#include "pdev/pdev_ops.h"
#include "plugins/plugin_registry.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "state/state.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"

namespace {

constexpr DWORD kGraphicsContextKind = 0x10000;
constexpr DWORD kEnableMergeFlags = 0x10008;

// Everything DrvDisablePDEV frees, also on a failed enable.
void FreeDevice(GrPdev* device) {
  GrColorTransformsRelease(device);
  GrClipCacheFree(device);
  if (device->palette != nullptr) {
    EngDeletePalette(device->palette);
    device->palette = nullptr;
  }
  device->fontTable = nullptr;  // never filled
  if (device->filterList != nullptr) {
    PluginListFree(device->filterList);
    device->filterList = nullptr;
  }
  if (device->filterChain != nullptr) {
    PluginIdListFree(device->filterChain);
    device->filterChain = nullptr;
  }
  GrPdevRelease(device);
}

}  // namespace

int GrCheckPdev(const GrPdev* device) {
  return device != nullptr && device->signature == GR_PDEV_SIGNATURE &&
                 device->signatureEnd == GR_PDEV_SIGNATURE
             ? 1
             : 0;
}

GrPdev* GrPdevOfSurface(SURFOBJ* surface) {
  GrPdev* device = surface != nullptr ? reinterpret_cast<GrPdev*>(surface->dhpdev) : nullptr;
  return GrCheckPdev(device) ? device : nullptr;
}

void GrPdevRelease(GrPdev* device) {
  if (device == nullptr) return;
  if (device->devmodeCopy != nullptr) {
    GrPoolFree(device->pool, device->devmodeCopy);
    device->devmodeCopy = nullptr;
  }
  device->module = nullptr;
  if (device->settings != nullptr) {
    SettingsContextRelease(device->settings);
    device->settings = nullptr;
  }
  // The record lives in the pool: it goes with it.
  device->signature = device->signatureEnd = 0;
  GrPoolDestroy(device->pool);
}

extern "C" DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                                ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV, LPWSTR, HANDLE printer) {
  GrPool* pool = GrPoolCreate();
  if (pool == nullptr) return nullptr;
  auto* device = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  if (device == nullptr) {
    GrPoolDestroy(pool);
    return nullptr;
  }
  device->pool = pool;
  device->signature = device->signatureEnd = GR_PDEV_SIGNATURE;
  device->printer = printer;
  device->stream.printer = printer;
  device->stream.device = device;
  GrStreamReset(&device->stream);
  device->module = g_grModule;
  // The print-host rule of the render settings needs the version.
  device->osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  GetVersionExW(&device->osVersion);
  if (device->module == nullptr) {
    FreeDevice(device);
    return nullptr;
  }

  device->settings = SettingsContextCreateBasic(printer, printer, kGraphicsContextKind);
  if (device->settings == nullptr || !DmConvertFromInput(device->settings, devmode, kEnableMergeFlags)) {
    FreeDevice(device);
    return nullptr;
  }
  if (devmode != nullptr) {
    // DrvStartDoc merges this copy again and reads its header first: the
    // copy always holds the whole header, zero past what the caller gave.
    SIZE_T bytes = static_cast<SIZE_T>(devmode->dmSize) + devmode->dmDriverExtra;
    SIZE_T kept = bytes < kDevmodeHeaderBytes ? kDevmodeHeaderBytes : bytes;
    device->devmodeCopy = static_cast<BYTE*>(GrPoolAlloc(pool, kept));
    if (device->devmodeCopy == nullptr) {
      FreeDevice(device);
      return nullptr;
    }
    std::memset(device->devmodeCopy, 0, kept);
    std::memcpy(device->devmodeCopy, devmode, bytes);
  }

  GrReadRenderSettings(device);

  GDIINFO info;
  GrFillGdiInfo(device, sizeof(info), &info);
  if (gdiInfo != nullptr) std::memcpy(gdiInfo, &info, gdiInfoSize < sizeof(info) ? gdiInfoSize : sizeof(info));
  if (!GrFillDevInfo(device, devInfoSize, devInfo, info.ulHTPatternSize)) {
    FreeDevice(device);
    return nullptr;
  }

  device->fontTable = nullptr;
  if (devInfo != nullptr && devInfoSize >= offsetof(DEVINFO, cFonts) + sizeof(ULONG)) devInfo->cFonts = 0;
  for (ULONG i = 0; patterns != nullptr && i < patternCount; i++) patterns[i] = nullptr;

  if (GrClipCacheCreate(device) == nullptr) {
    FreeDevice(device);
    return nullptr;
  }
  return reinterpret_cast<DHPDEV>(device);
}

extern "C" void DrvCompletePDEV(DHPDEV dhpdev, HDEV engineDevice) {
  auto* device = reinterpret_cast<GrPdev*>(dhpdev);
  if (!GrCheckPdev(device)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  device->engineDevice = engineDevice;
}

extern "C" void DrvDisablePDEV(DHPDEV dhpdev) {
  auto* device = reinterpret_cast<GrPdev*>(dhpdev);
  if (!GrCheckPdev(device)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  FreeDevice(device);
}

extern "C" BOOL DrvResetPDEV(DHPDEV oldHandle, DHPDEV newHandle) {
  auto* oldDevice = reinterpret_cast<GrPdev*>(oldHandle);
  auto* newDevice = reinterpret_cast<GrPdev*>(newHandle);
  if (!GrCheckPdev(oldDevice) || !GrCheckPdev(newDevice)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The transforms belong to the DC, not the job: on success each goes to
  // the new device, which alone releases it (a failed reset keeps the old
  // device, and with it the transforms).
  if ((oldDevice->flags & GR_PDEV_DOC_OPEN) == 0) {
    GrColorTransformsMove(oldDevice, newDevice);
    return TRUE;
  }
  newDevice->pageNumber = oldDevice->pageNumber;
  oldDevice->flags |= GR_PDEV_RESET_IN_JOB;
  newDevice->flags |= GR_PDEV_RESET_IN_JOB | GR_PDEV_DOC_OPEN;
  // A job whose output failed stays failed on the new device.
  newDevice->flags |= oldDevice->flags & GR_PDEV_WRITE_FAILED;
  newDevice->jobId = oldDevice->jobId;
  if (!GrFlushStream(&oldDevice->stream)) {
    newDevice->flags |= GR_PDEV_WRITE_FAILED;
    return FALSE;
  }

  GrStream& from = oldDevice->stream;
  GrStream& to = newDevice->stream;
  to.outputModule = from.outputModule;
  to.outputHandle = from.outputHandle;
  to.writeFunction = from.writeFunction;
  GrStreamFreeBlocks(&to);
  GrStreamReset(&to);
  // The old device no longer owns the binding: its DrvEndDoc never comes.
  from.outputModule = nullptr;
  from.outputHandle = nullptr;
  from.writeFunction = nullptr;

  newDevice->filtersPresent = oldDevice->filtersPresent;
  newDevice->filterInterface = oldDevice->filterInterface;
  newDevice->getInterface = oldDevice->getInterface;
  newDevice->disposeInterface = oldDevice->disposeInterface;
  if (oldDevice->documentName != nullptr && oldDevice->documentNameLength != 0) {
    auto* name = static_cast<BYTE*>(GrPoolAlloc(newDevice->pool, oldDevice->documentNameLength + 1u));
    if (name != nullptr) {
      std::memcpy(name, oldDevice->documentName, oldDevice->documentNameLength);
      newDevice->documentName = name;
      newDevice->documentNameLength = oldDevice->documentNameLength;
    }
  }
  // Raster or vector, the job keeps the fields the application set.
  GrCarryJobFields(oldDevice, newDevice);
  GrGlyphCacheEmpty(oldDevice);
  newDevice->glyphCounter = oldDevice->glyphCounter;
  newDevice->takeOver = oldDevice->takeOver;
  if (newDevice->takeOver != 0 && GrCarryDevmode(oldDevice, newDevice)) {
    newDevice->firstPageSuppressed = oldDevice->firstPageSuppressed;
    newDevice->printMethod = oldDevice->printMethod;
  }
  GrColorTransformsMove(oldDevice, newDevice);
  return TRUE;
}
