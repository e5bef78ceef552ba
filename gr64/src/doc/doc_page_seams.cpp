// Documents and pages, as far as banding needs them: the output library
// bound alone, the page records and the flush at page end. The job text,
// the filters and the device-mode block come with the document protocol.
#include "entry/ddi_entries.h"
#include "pdev/pdev_ops.h"
#include "records/encoders.h"
#include "state/state.h"
#include "zwin/errors.h"

namespace {

typedef HANDLE (*SplStartDocFn)(HANDLE printer, DWORD jobId);
typedef void (*SplHandleFn)(HANDLE outputHandle);

// An export of the output library as the function type the caller expects.
template <class Fn>
Fn Export(GrPdev* device, const char* name) {
  HMODULE module = device->stream.outputModule;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(module != nullptr ? GetProcAddress(module, name) : nullptr));
}

void CallWithHandle(GrPdev* device, const char* name) {
  if (auto fn = Export<SplHandleFn>(device, name)) fn(device->stream.outputHandle);
}

bool FirstPageSuppressed(const GrPdev* device) {
  return device->firstPageSuppressed != 0 && device->pageNumber == 1;
}

}  // namespace

extern "C" BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR, DWORD jobId) {
  // seam: document and page protocol (job text, filters, job settings, document name)
  GrPdev* device = GrPdevOfSurface(pso);
  if (device == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (jobId != 0) device->jobId = jobId;
  bool reset = (device->flags & GR_PDEV_RESET_IN_JOB) != 0;
  if (!reset) {
    WCHAR path[MAX_PATH];
    GrStream& stream = device->stream;
    if (GrOutputLibraryPath(device, device->printer, path, TRUE)) stream.outputModule = LoadLibraryW(path);
    if (stream.outputModule == nullptr) return FALSE;
    stream.writeFunction = Export<GrWriteFunction>(device, "DrvSplWritePrinter");
    auto start = Export<SplStartDocFn>(device, "DrvSplStartDocEx");
    if (start == nullptr) start = Export<SplStartDocFn>(device, "DrvSplStartDoc");
    stream.outputHandle = start != nullptr ? start(device->printer, device->jobId) : nullptr;
  }
  device->flags |= GR_PDEV_DOC_OPEN;
  if (!reset) {
    device->pageNumber = 0;
    device->flags &= ~GR_PDEV_PAGE_OPEN;
  }
  return TRUE;
}

extern "C" BOOL DrvStartPage(SURFOBJ* pso) {
  // seam: document and page protocol (job text, job name, notification and device-mode blocks)
  GrPdev* device = GrPdevOfSurface(pso);
  if (device == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  device->pageStartedByGdi = 1;
  CallWithHandle(device, "DrvSplStartPage");
  if ((device->flags & GR_PDEV_WRITE_FAILED) != 0) return FALSE;
  if ((device->flags & GR_PDEV_PAGE_OPEN) != 0) return TRUE;
  device->flags |= GR_PDEV_PAGE_OPEN;
  device->pageNumber += 1;
  if (device->pageNumber == 1 || (device->flags & GR_PDEV_RESET_IN_JOB) != 0) {
    device->flags &= ~GR_PDEV_RESET_IN_JOB;
    GrStreamFreeBlocks(&device->stream);
    GrStreamReset(&device->stream);
  }
  GrAttrCachesReset(device);
  if (!FirstPageSuppressed(device) &&
      GrEmitPageBegin(&device->stream, device->printableWidth, device->printableLength, device->resolution,
                      device->resolution) == nullptr) {
    return FALSE;
  }
  return TRUE;
}

extern "C" BOOL DrvSendPage(SURFOBJ* pso) {
  // seam: document and page protocol (page-end text)
  GrPdev* device = GrPdevOfSurface(pso);
  if (device == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GrGlyphCacheEmpty(device);
  CallWithHandle(device, "DrvSplEndPage");
  if (!FirstPageSuppressed(device) && GrEmitPageEnd(&device->stream) == nullptr) return FALSE;
  if (!GrFlushStream(&device->stream)) return FALSE;
  if ((device->flags & GR_PDEV_PAGE_OPEN) == 0) device->pageNumber += 1;
  device->flags &= ~GR_PDEV_PAGE_OPEN;
  return TRUE;
}

extern "C" BOOL DrvEndDoc(SURFOBJ* pso, FLONG) {
  // seam: document and page protocol (filters)
  GrPdev* device = GrPdevOfSurface(pso);
  if (device == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GrStream& stream = device->stream;
  if (stream.outputModule != nullptr) {
    CallWithHandle(device, "DrvSplEndDoc");
    CallWithHandle(device, "DrvSplClose");
    if (FreeLibrary(stream.outputModule)) stream.outputModule = nullptr;
    stream.writeFunction = nullptr;
    stream.outputHandle = nullptr;
  }
  device->flags &= ~(GR_PDEV_DOC_OPEN | GR_PDEV_RESET_IN_JOB);
  return TRUE;
}
