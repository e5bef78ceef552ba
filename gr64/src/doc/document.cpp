// GDI's document and page calls: what is written when (job text, job name,
// notification line, device-mode copy, page texts and page records) and the
// output they go to.
#include <cstdio>
#include <cstring>

#include "doc/doc.h"
#include "entry/ddi_entries.h"
#include "jobtext/job_text.h"
#include "settings/cond_eval.h"
#include "pdev/pdev_ops.h"
#include "plugins/plugin_registry.h"
#include "records/encoders.h"
#include "records/job_format.h"
#include "settings/names.h"
#include "services/path_ini.h"
#include "settings/devmode_layout.h"
#include "settings/devmode_build.h"
#include "settings/item_access.h"
#include "state/state.h"
#include "text/charset.h"
#include "zwin/codepage.h"
#include "zwin/devmode.h"
#include "zwin/errors.h"
#include "zwin/loader.h"
#include "zwin/spooler.h"
#include "zwin/text.h"

namespace {

constexpr DWORD kJobSettingsMode = 0x20008;
constexpr WORD kItemPrnMethod = 209;
constexpr WORD kItemApiUse = 243;
constexpr WORD kItemFrontFunc = 348;
constexpr WORD kItemJobComplete = 530;
constexpr WORD kItemJobErr = 531;
constexpr WORD kItemSupportJobComplete = 562;
constexpr WORD kItemSupportJobErr = 563;
constexpr WORD kJudgeDevmodeBlock = 1420;
constexpr DWORD kJobNameMax = 232;  // keeps the line within 255 bytes
constexpr BYTE kCharsetAnsi = 128;

constexpr char kJobNameHead[] = "@PJL SET JOBNAME = \"";
// sizeof counts the terminating NUL, so 21 - 1 = 20 bytes of head are copied; the static_assert
// keeps the line buffer and the 255-byte limit in step with the text.
constexpr DWORD kJobNameHeadBytes = sizeof(kJobNameHead) - 1;
static_assert(kJobNameHeadBytes == 20);

// Gives null when the module is null or lacks the export. The cast goes through void* to turn the
// GetProcAddress result into the wanted function type.
template <class Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(module != nullptr ? GetProcAddress(module, name) : nullptr));
}

// Calls the named export of the output library with the job's handle, only when the library has
// it. A missing export is silent and the result is not looked at.
void CallLibrary(GrPdev* device, const char* name) {
  if (auto fn = Export<PFN_DrvSplHandle>(device->stream.outputModule, name)) fn(device->stream.outputHandle);
}

// This flag routes every output call through the filter interface instead of the library's own
// exports. DropFilters clears it, and that sends the callers back to the library path.
bool Filters(const GrPdev* device) { return device->filtersPresent != 0; }

// Copies the filter's call table each time it is asked. With no filter interface the table comes
// back all null, because GrReadFilterCalls zeroes it first.
GrFilterCalls FilterCalls(const GrPdev* device) {
  GrFilterCalls calls;
  GrReadFilterCalls(device->filterInterface, &calls);
  return calls;
}

// True only on page 1 with the flag set. On that page the page records are skipped, while
// DrvStartPage still writes the job text blocks.
bool FirstPageSuppressed(const GrPdev* device) { return device->firstPageSuppressed != 0 && device->pageNumber == 1; }

ULONGLONG Item(GrPdev* device, WORD item) { return ItemGet(device->settings, item, nullptr); }

// After this, Filters() is false and every later step uses the library alone.
void DropFilters(GrPdev* device) {
  if (device->filterList) PluginListFree(device->filterList);
  if (device->filterChain) PluginIdListFree(device->filterChain);
  device->filterList = nullptr;
  device->filterChain = nullptr;
  device->filtersPresent = 0;
}

void UnloadOutput(GrPdev* device) {
  GrStream& stream = device->stream;
  // The module pointer is kept if FreeLibrary fails. The write function and handle are cleared in
  // either case.
  if (stream.outputModule && FreeLibrary(stream.outputModule)) stream.outputModule = nullptr;
  stream.writeFunction = nullptr;
  stream.outputHandle = nullptr;
}

// Step 5 of the document start: the library alone or the filter chain.
int BindOutput(GrPdev* device) {
  GrStream& stream = device->stream;
  WCHAR path[MAX_PATH];
  // An unfound path leaves an empty string. That means no library to load, and GrBuildFilterChain
  // returns null for it, which drops the filters.
  if (!GrOutputLibraryPath(device, device->printer, path, TRUE)) path[0] = 0;
  if (Filters(device)) {
    BYTE ansi[GrCharsetBytesFor(MAX_PATH)];
    // The conversion is limited to sizeof(ansi) - 1 bytes so that the terminator at ansi[n] always
    // fits. The wide length is given in bytes (units * 2).
    DWORD n = path[0] ? GrWideToCharset(ansi, sizeof(ansi) - 1, path, static_cast<DWORD>(zwin_wcslen(path)) * 2,
                                        kCharsetAnsi)
                      : 0;
    ansi[n] = 0;
    if (device->filterChain) PluginIdListFree(device->filterChain);
    // The chain lists each filter's install path and then the library path. Its first entry is
    // loaded below. A chain that cannot be built drops the filters, so the library is used alone.
    device->filterChain = GrBuildFilterChain(device->filterList, reinterpret_cast<const char*>(ansi));
    if (!device->filterChain) DropFilters(device);
  }
  if (Filters(device)) {
    stream.outputModule = LoadLibraryA(device->filterChain->ids[0]);
    // When the first filter cannot be loaded, the filters are dropped and the library path is
    // loaded directly instead.
    if (!stream.outputModule) {
      DropFilters(device);
      if (path[0]) stream.outputModule = LoadLibraryW(path);
    }
  } else if (path[0]) {
    stream.outputModule = LoadLibraryW(path);
  }
  if (Filters(device)) {
    // A filter module without a usable interface fails the whole bind, with no fall back to the
    // library, and unloads the module.
    if (!GrBindFilterInterface(device)) {
      DropFilters(device);
      UnloadOutput(device);
      return 0;
    }
    stream.writeFunction = FilterCalls(device).write;
  } else {
    // There are no filters and no library, so there is nothing to write to.
    if (!stream.outputModule) return 0;
    stream.writeFunction = Export<GrWriteFunction>(stream.outputModule, "DrvSplWritePrinter");
  }
  // An output that cannot take bytes would drop the whole job unseen.
  if (!stream.writeFunction) {
    if (Filters(device)) DropFilters(device);
    UnloadOutput(device);
    return 0;
  }
  return 1;
}

// Step 6: the output's job is opened.
int OpenOutput(GrPdev* device) {
  GrStream& stream = device->stream;
  // With filters, open receives the chain read as strings. startDoc is optional and its result is
  // ignored, so only open can fail here.
  if (Filters(device)) {
    GrFilterCalls calls = FilterCalls(device);
    if (!calls.open ||
        !calls.open(&stream.outputHandle, reinterpret_cast<const GrFilterChainStrings*>(device->filterChain)))
      return 0;
    if (calls.startDoc) calls.startDoc(stream.outputHandle, device->printer, device->jobId);
    return 1;
  }
  // The Ex export is preferred. A library with neither export still counts as opened, and its null
  // handle is passed to every later call.
  auto start = Export<PFN_DrvSplStartDoc>(stream.outputModule, "DrvSplStartDocEx");
  if (!start) start = Export<PFN_DrvSplStartDoc>(stream.outputModule, "DrvSplStartDoc");
  if (!start) {
    stream.outputHandle = nullptr;
    return 1;
  }
  // No handle: the library refused the job (its error stands), and every
  // write would fail later under some other call's error.
  stream.outputHandle = start(device->printer, device->jobId);
  return stream.outputHandle != nullptr;
}

// The spooler's document name of the job, or null; the record in *record
// (pool) for the caller to free.
const WCHAR* SpoolerDocumentName(GrPdev* device, BYTE** record) {
  *record = nullptr;
  DWORD needed = 0;
  // The first call, with no buffer, only reports the size. A size below JOB_INFO_2W means the job
  // could not be read.
  GetJobW(device->printer, device->jobId, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return nullptr;
  *record = static_cast<BYTE*>(GrPoolAlloc(device->pool, needed));
  if (!*record) return nullptr;
  // *record may be set even when null is returned here, so the caller frees it whenever it is
  // non-null.
  if (!GetJobW(device->printer, device->jobId, 2, *record, needed, &needed)) return nullptr;
  const WCHAR* name = reinterpret_cast<JOB_INFO_2W*>(*record)->pDocument;
  return name && name[0] ? name : nullptr;
}

// Overwrites documentName without freeing it, so the caller must free any earlier name first. An
// empty or null name leaves the device unchanged.
void KeepDocumentName(GrPdev* device, const WCHAR* name) {
  if (!name || !name[0]) return;
  DWORD units = static_cast<DWORD>(zwin_wcslen(name));
  if (units > 0x7FFE) units = 0x7FFE;  // documentNameLength is 16 bits
  // Two bytes per unit plus a terminator, e.g. 10 units give 22 bytes. The conversion may use at
  // most 21 of them, so bytes[n] = 0 always fits.
  DWORD size = 2 * units + 2;
  auto* bytes = static_cast<BYTE*>(GrPoolAlloc(device->pool, size));
  if (!bytes) return;
  DWORD n = GrWideToCharset(bytes, size - 1, name, units * 2, kCharsetAnsi);
  bytes[n] = 0;
  device->documentName = bytes;
  device->documentNameLength = static_cast<WORD>(n);
}

int WriteBlockHead(GrStream* stream, BYTE type, DWORD length) {
  // The head carries the type, three zero bytes and the payload length. Exactly length bytes must
  // follow it in the stream.
  BlockHead head = {type, {0, 0, 0}, length};
  return GrWriteOutput(stream, reinterpret_cast<const BYTE*>(&head), sizeof(head));
}

// The JOBNAME line: at most 232 name bytes, a double-byte character whole or
// not at all, and nothing in the name able to end the quotes or the line.
int WriteJobName(GrPdev* device) {
  // 20 head bytes + 232 name bytes + quote, CR and LF = 255 bytes.
  BYTE line[kJobNameHeadBytes + kJobNameMax + 3];
  memcpy(line, kJobNameHead, kJobNameHeadBytes);
  DWORD n = 0;
  // The ANSI code page decides which bytes start a double-byte character.
  UINT codePage = GetACP();
  const BYTE* name = device->documentName;
  for (DWORD i = 0; i < device->documentNameLength && n < kJobNameMax;) {
    BYTE b = name[i];
    if (IsDBCSLeadByteEx(codePage, b)) {
      // A lead byte at the end of the name, or one whose pair would pass 232 bytes, ends the copy.
      // For example, at n = 231 a lead byte gives 233 > 232, so it stops at 231.
      if (i + 1 >= device->documentNameLength || n + 2 > kJobNameMax) break;
      line[kJobNameHeadBytes + n++] = b;
      line[kJobNameHeadBytes + n++] = name[i + 1];
      i += 2;
    } else {
      // Single bytes go through GrPjlValueByte. That is how quotes and line ends in the name are
      // kept from closing the value.
      line[kJobNameHeadBytes + n++] = GrPjlValueByte(b);
      ++i;
    }
  }
  memcpy(line + kJobNameHeadBytes + n, "\"\r\n", 3);
  // For example, a 6-byte name gives 20 + 6 + 3 = 29 bytes. The block head carries that same
  // length.
  DWORD length = kJobNameHeadBytes + n + 3;
  if (!WriteBlockHead(&device->stream, GR_BLOCK_JOB_TEXT, length)) return 0;
  GrWriteOutput(&device->stream, line, length);
  return 1;
}

int WriteNotification(GrPdev* device) {
  // The supported bits are ANDed with the chosen bits: bit 0 is job complete and bit 1 is job
  // error. For example, support 1 + 2*0 = 1 and choice 1 + 2*1 = 3 give 1 & 3 = 1, written as
  // "0x01".
  DWORD value = static_cast<DWORD>((Item(device, kItemSupportJobComplete) + 2 * Item(device, kItemSupportJobErr)) &
                                   (Item(device, kItemJobComplete) + 2 * Item(device, kItemJobErr)));
  char line[48];
  // Masking to one byte keeps two hex digits, so the line is always 37 bytes and fits in 48.
  int n = snprintf(line, sizeof(line), "@PJL COMMENT NOTIFICATION = \"0x%02x\" \r\n", value & 0xFF);
  if (!WriteBlockHead(&device->stream, GR_BLOCK_JOB_TEXT, static_cast<DWORD>(n))) return 0;
  GrWriteOutput(&device->stream, reinterpret_cast<const BYTE*>(line), static_cast<DWORD>(n));
  return 1;
}

int WriteDevmodeBlock(GrPdev* device) {
  // The device mode sits at the start of the settings' item areas.
  auto* devmode = reinterpret_cast<const DEVMODEW*>(device->settings->itemAreas);
  if (!devmode) return 0;
  // The length is the device mode's own size plus its driver extra. It is raised to
  // GetTotalDevmodeSize and then capped below.
  DWORD length = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
  if (length < GetTotalDevmodeSize()) length = GetTotalDevmodeSize();
  // The block never reaches past the device-mode area of the items.
  if (length > kDriverDevmodeSize) length = kDriverDevmodeSize;
  if (!WriteBlockHead(&device->stream, GR_BLOCK_DEVMODE, length)) return 0;
  // Bits 0x8 and 0x20 ask for paper groups 0 and 1 to be restored in the device mode only for this
  // write. Each group is refit afterwards only if its restore reported success.
  DWORD front = static_cast<DWORD>(Item(device, kItemFrontFunc));
  bool savedA = (front & 0x8) != 0 && GrRestorePaperGroup(device, 0);
  bool savedB = (front & 0x20) != 0 && GrRestorePaperGroup(device, 1);
  GrWriteOutput(&device->stream, reinterpret_cast<const BYTE*>(devmode), length);
  if (savedA) GrRefitPaperGroup(device, 0);
  if (savedB) GrRefitPaperGroup(device, 1);
  return 1;
}

GrPdev* CheckedDevice(SURFOBJ* pso) {
  GrPdev* device = GrPdevOfSurface(pso);
  if (device == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
  return device;
}

}  // namespace

extern "C" BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD jobId) {
  GrPdev* device = CheckedDevice(pso);
  if (device == nullptr) return FALSE;
  // A zero job id keeps the id the device already has.
  if (jobId != 0) device->jobId = jobId;
  // The job's device-mode copy is merged into the settings before any item is read. A failed merge
  // fails the start.
  if (!GrRefreshJobSettings(device, device->devmodeCopy, kJobSettingsMode, device->printer, device->jobId))
    return FALSE;
  device->apiUse = static_cast<DWORD>(Item(device, kItemApiUse));
  device->devmodeBlock = static_cast<DWORD>(EvalCoreJudgeHook(device->settings, kJudgeDevmodeBlock));
  // Either API use or a device-mode block turns off the unscaled page.
  if (device->apiUse != 0 || device->devmodeBlock != 0) device->unscaledPage = 0;

  ItemRecord* method = nullptr;
  // method receives the item's record. Its valueName decides whether a stored value in the user
  // INI is checked.
  ULONGLONG prnMethod = ItemGet(device->settings, kItemPrnMethod, &method);
  if (method != nullptr && method->valueName != nullptr) {
    int stored = IniReadInt(PrinterNameGet(device->settings), method->valueName, 0, UserIniPath(device->settings));
    // The stored int is sign-extended before the compare, so -1 compares as 0xFFFFFFFFFFFFFFFF. On
    // a mismatch the settings are converted again with no input device mode.
    if (static_cast<ULONGLONG>(static_cast<LONG>(stored)) != prnMethod &&
        !DmConvertFromInput(device->settings, nullptr, kJobSettingsMode))
      return FALSE;
  }

  // A reset inside the job keeps the output bound and open from before, along with the page count
  // and the document name.
  bool reset = (device->flags & GR_PDEV_RESET_IN_JOB) != 0;
  if (!reset) {
    if (!BindOutput(device)) return FALSE;
    if (!OpenOutput(device)) {
      // The error is saved first because dropping the filters and unloading the library may change
      // it.
      const DWORD error = GetLastError();
      DropFilters(device);
      UnloadOutput(device);
      SetLastError(error);
      return FALSE;
    }
  }
  device->flags |= GR_PDEV_DOC_OPEN;
  if (!reset) {
    device->pageNumber = 0;
    device->flags &= ~GR_PDEV_PAGE_OPEN;
    if (device->documentName) GrPoolFree(device->pool, device->documentName);
    device->documentName = nullptr;
    device->documentNameLength = 0;
  }
  BYTE* job = nullptr;
  const WCHAR* name = documentName;
  if (device->emfSpool != 0) {
    // For EMF spooling, the spooler's name for the job is used in place of the name GDI passed.
    if (const WCHAR* spooled = SpoolerDocumentName(device, &job)) name = spooled;
  }
  // The old name is replaced only by a non-empty one. On a reset with no name, the earlier name
  // stays.
  if (name && name[0]) {
    if (device->documentName) GrPoolFree(device->pool, device->documentName);
    device->documentName = nullptr;
    device->documentNameLength = 0;
    KeepDocumentName(device, name);
  }
  // KeepDocumentName has already copied the name, so the spooler record can be freed in every
  // case.
  if (job) GrPoolFree(device->pool, job);
  return TRUE;
}

extern "C" BOOL DrvStartPage(SURFOBJ* pso) {
  GrPdev* device = CheckedDevice(pso);
  if (device == nullptr) return FALSE;
  device->pageStartedByGdi = 1;
  // The output hears of the page before any check, even on a repeated start or a failed job.
  if (Filters(device)) {
    if (auto startPage = FilterCalls(device).startPage) startPage(device->stream.outputHandle);
  } else {
    CallLibrary(device, "DrvSplStartPage");
  }
  if ((device->flags & GR_PDEV_WRITE_FAILED) != 0) return FALSE;
  // A second start without a send adds no records and does not count a page.
  if ((device->flags & GR_PDEV_PAGE_OPEN) != 0) return TRUE;
  device->flags |= GR_PDEV_PAGE_OPEN;
  device->pageNumber += 1;
  GrStream* stream = &device->stream;
  bool firstPage = device->pageNumber == 1;
  // Job-level blocks go out on the first page and again on the first page after a reset in the
  // job. Any buffered blocks are dropped and the stream is reset first.
  if (firstPage || (device->flags & GR_PDEV_RESET_IN_JOB) != 0) {
    device->flags &= ~GR_PDEV_RESET_IN_JOB;
    GrStreamFreeBlocks(stream);
    GrStreamReset(stream);
    if (!GrWriteJobStartBlock(stream, device->settings)) return FALSE;
    // The job name and the notification are written only on page 1, and only right after the job
    // start block.
    if (firstPage && device->documentName != nullptr && device->documentNameLength != 0 && !WriteJobName(device))
      return FALSE;
    if (firstPage && (GrIsOptionOffered(device->settings, kItemJobComplete, 0) ||
                      GrIsOptionOffered(device->settings, kItemJobErr, 0))) {
      if (!WriteNotification(device)) return FALSE;
    }
    // The device-mode block is repeated at every such restart when it is enabled.
    if (device->devmodeBlock != 0 && !WriteDevmodeBlock(device)) return FALSE;
  }
  // On a suppressed first page, the page start block and the page begin record are skipped. The
  // attribute caches are still reset.
  if (!FirstPageSuppressed(device) && !GrWritePageStartBlock(stream, device->settings)) return FALSE;
  GrAttrCachesReset(device);
  if (!FirstPageSuppressed(device) &&
      GrEmitPageBegin(stream, device->printableWidth, device->printableLength, device->resolution,
                      device->resolution) == nullptr) {
    return FALSE;
  }
  return TRUE;
}

extern "C" BOOL DrvSendPage(SURFOBJ* pso) {
  GrPdev* device = CheckedDevice(pso);
  if (device == nullptr) return FALSE;
  GrGlyphCacheEmpty(device);
  if (Filters(device)) {
    auto endPage = FilterCalls(device).endPage;
    // A filter can fail the page here. The library's end-page result is ignored.
    if (endPage && !endPage(device->stream.outputHandle)) return FALSE;
  } else {
    CallLibrary(device, "DrvSplEndPage");
  }
  // The order is the page end record, then a flush of the stream, then the page end block.
  if (!FirstPageSuppressed(device) && GrEmitPageEnd(&device->stream) == nullptr) return FALSE;
  if (!GrFlushStream(&device->stream)) return FALSE;
  if (!FirstPageSuppressed(device) && !GrWritePageEndBlock(&device->stream, device->settings)) return FALSE;
  // A send with no open page still advances the count, e.g. from 1 to 2.
  if ((device->flags & GR_PDEV_PAGE_OPEN) == 0) device->pageNumber += 1;
  device->flags &= ~GR_PDEV_PAGE_OPEN;
  return TRUE;
}

extern "C" BOOL DrvEndDoc(SURFOBJ* pso, FLONG) {
  GrPdev* device = CheckedDevice(pso);
  if (device == nullptr) return FALSE;
  GrStream& stream = device->stream;
  if (Filters(device)) {
    GrFilterCalls calls = FilterCalls(device);
    // Filters get endDoc then close. The interface is disposed only when both the dispose call and
    // the interface exist.
    if (calls.endDoc) calls.endDoc(stream.outputHandle);
    if (calls.close) calls.close(stream.outputHandle);
    if (device->disposeInterface != nullptr && device->filterInterface != nullptr) {
      reinterpret_cast<PFN_IZELMDisposeInterface>(reinterpret_cast<void*>(device->disposeInterface))(
          device->filterInterface);
    }
    device->filterInterface = nullptr;
  } else if (stream.outputModule != nullptr) {
    // The library is told only when it was loaded.
    CallLibrary(device, "DrvSplEndDoc");
    CallLibrary(device, "DrvSplClose");
  }
  UnloadOutput(device);
  if (device->documentName) GrPoolFree(device->pool, device->documentName);
  device->documentName = nullptr;
  device->documentNameLength = 0;
  // Clearing both flags makes the next DrvStartDoc bind and open the output anew.
  device->flags &= ~(GR_PDEV_DOC_OPEN | GR_PDEV_RESET_IN_JOB);
  return TRUE;
}
