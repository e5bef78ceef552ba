// The render settings of a device, read from its settings context when the
// device is made, and the driver directory on PATH.
#include <cstring>

#include "pdev/pdev_ops.h"
#include "model/mdl_cache.h"
#include "plugins/plugin_registry.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "text/charset.h"
#include "zwin/errors.h"
#include "zwin/kernel.h"
#include "zwin/spooler.h"
#include "zwin/text.h"

namespace {

// Driver paths longer than this are refused, so the copy (at most 241 units with its NUL) always
// fits a MAX_PATH buffer.
constexpr DWORD kMaxDriverPathChars = 240;
// Size of the stack buffer for PATH, 8192 bytes; a longer PATH moves to a pool buffer.
constexpr DWORD kPathBufferChars = 4096;
// Compared case-insensitively with the running executable's path under the Windows directory.
constexpr WCHAR kPrintHostImage[] = u"splwow64.exe";

// Reads one settings item, by number, from the device's settings context.
ULONGLONG Item(GrPdev* device, WORD item) { return ItemGet(device->settings, item, nullptr); }

// A plain unit-by-unit substring test, so it is case-sensitive. An empty part always counts as
// found.
bool Contains(const WCHAR* text, const WCHAR* part) {
  size_t n = zwin_wcslen(part);
  if (n == 0) return true;
  for (const WCHAR* p = text; *p != 0; p++) {
    if (std::memcmp(p, part, n * sizeof(WCHAR)) == 0) return true;
  }
  return false;
}

// PATH with ";" and the directory appended, unless it holds it already.
int AppendToPath(GrPdev* device, const WCHAR* directory) {
  // Keeps the stack buffer at no more than 8192 bytes.
  static_assert(kPathBufferChars * sizeof(WCHAR) <= 8192);
  WCHAR local[kPathBufferChars];
  DWORD directoryChars = static_cast<DWORD>(zwin_wcslen(directory));
  // Returns the units copied without the NUL, the size needed with the NUL when the buffer is too
  // small, or 0 when PATH is unset.
  DWORD pathChars = GetEnvironmentVariableW(u"PATH", local, kPathBufferChars);
  WCHAR* path = local;
  DWORD capacity = kPathBufferChars;
  // Also moves to the pool when PATH fits but ";" + directory + NUL would not. Example: 4000 + 100
  // + 1 >= 4096.
  if (pathChars >= kPathBufferChars || pathChars + directoryChars + 1 >= kPathBufferChars) {
    // PATH (or PATH with the directory) does not fit: a pool buffer.
    DWORD needed = GetEnvironmentVariableW(u"PATH", nullptr, 0);
    // needed already counts PATH's NUL; the extra units hold ";" and the appended directory's NUL.
    capacity = needed + directoryChars + 2;
    path = static_cast<WCHAR*>(GrPoolAlloc(device->pool, capacity * sizeof(WCHAR)));
    if (path == nullptr) return 0;
    pathChars = GetEnvironmentVariableW(u"PATH", path, capacity);
    // PATH may have grown since the size query; if it no longer leaves room for the append, the
    // call fails.
    if (pathChars >= capacity - directoryChars - 1) {
      GrPoolFree(device->pool, path);
      return 0;
    }
  }
  // An unset PATH returns 0 without a defined buffer content, so the string is made empty and the
  // result becomes ";" + directory.
  if (pathChars == 0) path[0] = 0;
  int result = 1;
  // Appending only when the directory is not already found means a repeated call for the same
  // directory leaves PATH unchanged and returns 1.
  if (!Contains(path, directory)) {
    path[pathChars] = u';';
    std::memcpy(path + pathChars + 1, directory, (directoryChars + 1) * sizeof(WCHAR));
    result = SetEnvironmentVariableW(u"PATH", path) ? 1 : 0;
  }
  // The pool buffer is freed on both the unchanged and the appended path.
  if (path != local) GrPoolFree(device->pool, path);
  return result;
}

}  // namespace

int GrOutputLibraryPath(GrPdev* device, HANDLE printer, WCHAR* buffer, BOOL withLibraryName) {
  if (buffer == nullptr) return 0;
  // Emptied first so that every early return leaves an empty buffer.
  buffer[0] = 0;
  DWORD needed = 0;
  // Size query for DRIVER_INFO_2W; a needed size of 0 means the query failed.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return 0;
  BYTE* info = static_cast<BYTE*>(GrPoolAlloc(device->pool, needed));
  if (info == nullptr) return 0;
  int result = 0;
  if (GetPrinterDriverW(printer, nullptr, 2, info, needed, &needed)) {
    const WCHAR* driverPath = reinterpret_cast<DRIVER_INFO_2W*>(info)->pDriverPath;
    size_t length = driverPath != nullptr ? zwin_wcslen(driverPath) : 0;
    if (driverPath != nullptr && length <= kMaxDriverPathChars) {
      std::memcpy(buffer, driverPath, (length + 1) * sizeof(WCHAR));
      WCHAR* slash = nullptr;
      // Finds the last backslash and cuts there, so "D:\a\b.dll" leaves "D:\a". A path without a
      // backslash leaves result 0.
      for (WCHAR* p = buffer; *p != 0; p++) {
        if (*p == u'\\') slash = p;
      }
      if (slash != nullptr) {
        *slash = 0;
        // A failure to update PATH fails the whole call, and the directory already in buffer is
        // cleared below.
        result = AppendToPath(device, buffer);
      }
    }
  }
  GrPoolFree(device->pool, info);
  if (result && withLibraryName) {
    size_t directory = zwin_wcslen(buffer);
    size_t name = zwin_wcslen(device->outputLibraryName);
    // An empty library name fails, and so does a total that reaches MAX_PATH. Example: 240 + 1 +
    // 19 = 260 fails.
    if (name == 0 || directory + 1 + name >= MAX_PATH) {
      result = 0;
    } else {
      buffer[directory] = u'\\';
      std::memcpy(buffer + directory + 1, device->outputLibraryName, (name + 1) * sizeof(WCHAR));
    }
  }
  if (!result) buffer[0] = 0;
  return result;
}

int GrWindowsDirFile(WCHAR* buffer, UINT size, const WCHAR* file) {
  if (buffer == nullptr || file == nullptr || size == 0) return 0;
  buffer[0] = 0;
  WCHAR directory[MAX_PATH];
  // Returns the needed size when MAX_PATH is too small, so any result of MAX_PATH or more means
  // the directory did not fit.
  UINT directoryChars = GetWindowsDirectoryW(directory, MAX_PATH);
  if (directoryChars == 0 || directoryChars >= MAX_PATH) return 0;
  size_t fileChars = zwin_wcslen(file);
  // Needs directory + "\" + file + NUL. Example: 10 + 12 + 2 = 24 units.
  if (size < directoryChars + fileChars + 2) return 0;
  std::memcpy(buffer, directory, directoryChars * sizeof(WCHAR));
  buffer[directoryChars] = u'\\';
  std::memcpy(buffer + directoryChars + 1, file, (fileChars + 1) * sizeof(WCHAR));
  return 1;
}

void GrReadPaperGeometry(GrPdev* device) {
  device->paperSize = static_cast<DWORD>(Item(device, 8));
  device->paperWidthDots = static_cast<DWORD>(Item(device, 41));
  device->paperLengthDots = static_cast<DWORD>(Item(device, 40));
  SIZE extent = {0, 0};
  MdlGetCurrentPaperExtent(device->settings, &extent);
  device->paperExtentX = static_cast<DWORD>(extent.cx);
  device->paperExtentY = static_cast<DWORD>(extent.cy);
  device->printableWidth = static_cast<LONG>(Item(device, 43));
  device->printableLength = static_cast<LONG>(Item(device, 42));
  // resolution must be set before this is called. Dots become tenths of a millimetre at 254 per
  // inch: 4800 dots at 600 give 2032. With resolution 0 the previous values stay.
  if (device->resolution != 0) {
    device->printableWidthTenthMm = device->printableWidth * 254 / device->resolution;
    device->printableLengthTenthMm = device->printableLength * 254 / device->resolution;
  }
  device->offsetX = static_cast<LONG>(Item(device, 44));
  device->offsetY = static_cast<LONG>(Item(device, 45));
}

void GrReadRenderSettings(GrPdev* device) {
  device->flags = 0;
  device->pageNumber = 0;
  WORD resolution = static_cast<WORD>(Item(device, 14));
  // A resolution item of 0 falls back to 600, so GrReadPaperGeometry below never sees 0.
  device->resolution = resolution != 0 ? resolution : 600;
  device->orientation = static_cast<WORD>(Item(device, 7) - 1);
  device->colorProcess = static_cast<WORD>(Item(device, 175));
  device->rasterMode = static_cast<WORD>(Item(device, 174));
  device->languageId = static_cast<WORD>(Item(device, 169));
  // Only bit 0 of item 704 counts.
  device->firstPageSuppressed = static_cast<WORD>(Item(device, 704) & 1);
  // A suppressed first page needs the page's records: never raster.
  if (device->firstPageSuppressed != 0) device->rasterMode = 0;
  device->machineTypeColor = static_cast<DWORD>(Item(device, 234));
  device->emfSpool = static_cast<DWORD>(Item(device, 193));
  device->color = static_cast<DWORD>(Item(device, 15));
  device->copies = static_cast<WORD>(Item(device, 12));
  device->colorMatching = static_cast<BYTE>(Item(device, 130));
  device->icmType = static_cast<BYTE>(Item(device, 131));
  device->extPrintArea = static_cast<WORD>(Item(device, 173));
  device->hiddenFunc4 = static_cast<DWORD>(Item(device, 353));
  device->hiddenFunc15 = (Item(device, 364) != 0 || (Item(device, 348) & 0x80) != 0) ? 1 : 0;
  device->hiddenFunc18 = static_cast<DWORD>(Item(device, 367));
  device->hiddenFunc30 = static_cast<WORD>(Item(device, 379));
  device->hiddenFunc5 = static_cast<WORD>(Item(device, 354));
  // Runs after the suppressed-first-page override, so a forced raster mode of 0 can also lead to
  // colour process 2.
  if (device->rasterMode == 0 && device->colorProcess == 0 && Item(device, 456) != 0) device->colorProcess = 2;
  device->hidden2Func11 = static_cast<DWORD>(Item(device, 458));
  device->textAsBitmap =
      static_cast<DWORD>(Item(device, 166) != 0 ? Item(device, 167) : Item(device, 375));
  device->printMethod = static_cast<DWORD>(Item(device, 209));
  device->takeOver = static_cast<DWORD>(Item(device, 10356));
  // Must follow the resolution default at 173, and precede printMethod7 and the scaling test,
  // which read its items.
  GrReadPaperGeometry(device);
  device->printMethod7 = device->printMethod == 7 ? 1 : 0;

  // The page counts as not unscaled when the printable length or width (items 42 and 43) is below
  // items 49 and 50, when item 56 is set with item 91 at 9, when item 89 or 90 exceeds 100, or
  // when print method 7 is used. Print method 5 also clears it.
  bool enlarged = Item(device, 42) < Item(device, 49) || Item(device, 43) < Item(device, 50) ||
                  (Item(device, 56) != 0 && Item(device, 91) == 9) || Item(device, 89) > 100 ||
                  Item(device, 90) > 100 || device->printMethod7 != 0;
  device->unscaledPage = (!enlarged && device->printMethod != 5) ? 1 : 0;

  WCHAR directory[MAX_PATH];
  device->filtersPresent = 0;
  // FALSE skips the library name, which is only filled in at 226. The call still puts the driver
  // directory on PATH.
  if (GrOutputLibraryPath(device, device->printer, directory, FALSE)) {
    DWORD units = static_cast<DWORD>(zwin_wcslen(directory));
    BYTE ansi[GrCharsetBytesFor(MAX_PATH)];
    // One byte is kept back so the NUL always fits at ansi[bytes].
    DWORD bytes = GrWideToCharset(ansi, sizeof(ansi) - 1, directory, units * sizeof(WCHAR), 128);
    ansi[bytes] = 0;
    device->filterList = PluginEnumKind(kPluginKindOutputFilter, reinterpret_cast<const char*>(ansi));
    // filtersPresent becomes 1 for any non-null list, even one with no records.
    if (device->filterList != nullptr) {
      device->filtersPresent = 1;
      for (DWORD i = 0; i < device->filterList->count; i++) {
        const PluginRecord* record = device->filterList->records[i];
        // A single filter asking for raw output is enough to set forceRaw.
        if (record != nullptr && record->forceRaw != 0) device->forceRaw = 1;
      }
    }
  }

  const ModelProfile* profile = device->settings->profile;
  const WCHAR* library = profile != nullptr ? profile->outputLibraryName : nullptr;
  // Emptied first; a missing profile or a name of MAX_PATH units or more leaves it empty.
  device->outputLibraryName[0] = 0;
  if (library != nullptr) {
    size_t n = zwin_wcslen(library);
    if (n < MAX_PATH) std::memcpy(device->outputLibraryName, library, (n + 1) * sizeof(WCHAR));
  }

  // Applies only to OS versions above 6.1.
  if (device->osVersion.dwMajorVersion > 6 ||
      (device->osVersion.dwMajorVersion == 6 && device->osVersion.dwMinorVersion > 1)) {
    // GPTR gives zero-filled memory; both buffers are freed below whichever way the check goes.
    auto* own = static_cast<WCHAR*>(GlobalAlloc(GPTR, MAX_PATH * sizeof(WCHAR)));
    auto* host = static_cast<WCHAR*>(GlobalAlloc(GPTR, MAX_PATH * sizeof(WCHAR)));
    if (own != nullptr && host != nullptr) {
      DWORD n = GetModuleFileNameW(nullptr, own, MAX_PATH);
      // When this process is the print host image in the Windows directory, EMF spooling is turned
      // on. Because this runs after the filter loop, it overrides any forceRaw set there.
      if (n > 0 && n < MAX_PATH && GrWindowsDirFile(host, MAX_PATH, kPrintHostImage) &&
          lstrcmpiW(own, host) == 0) {
        device->emfSpool = 1;
        device->forceRaw = 0;
      }
    }
    if (own != nullptr) GlobalFree(own);
    if (host != nullptr) GlobalFree(host);
  }
  // Gives the device's output stream its link back to this device.
  device->stream.device = device;
}
