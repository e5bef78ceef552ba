// The device cache of the machine data folder.
#include "store/device_cache.h"

#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/names.h"
#include "settings/paths.h"
#include "settings/private_fields.h"
#include "store/settings_files.h"
#include "zwin/text.h"

namespace {

// The cache file's name, joined onto the machine data folder by DeviceCachePath; each printer's
// values live in the section named after that printer.
constexpr WCHAR kCacheName[] = u"zelmdcfg.ini";
constexpr WCHAR kKeyBidiFlag[] = u"BidiFlag";
constexpr WCHAR kKeyBidiFunc[] = u"BidiFunc";
constexpr WCHAR kKeyBidiExFlag[] = u"BidiExFlag";

// A cache path in its own 260-character block; freed on every path.
class CachePath {
 public:
  // The block is filled through DeviceCachePath, and a path that cannot be built frees the block
  // at once, so get() returns null and every caller below gives up before touching a file.
  explicit CachePath(SettingsContext* context) {
    path_ = static_cast<WCHAR*>(MemAlloc(kPathChars * sizeof(WCHAR)));
    if (path_ && !DeviceCachePath(path_, context)) {
      MemFree(path_);
      path_ = nullptr;
    }
  }
  ~CachePath() { MemFree(path_); }
  // Copying is deleted so that two objects never free the same block.
  CachePath(const CachePath&) = delete;
  CachePath& operator=(const CachePath&) = delete;
  const WCHAR* get() const { return path_; }

 private:
  WCHAR* path_ = nullptr;
};

// Without a path or a printer name the default comes back untouched, so a context without a name
// reads as absent (default 7) or as clear (default 0), whichever the caller asked for.
int ReadCached(SettingsContext* context, const WCHAR* key, int defaultValue) {
  CachePath path(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!path.get() || !section) return defaultValue;
  return IniReadInt(section, key, defaultValue, path.get());
}

int WriteCached(SettingsContext* context, const WCHAR* key, const WCHAR* value) {
  CachePath path(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!path.get() || !section) return 0;
  return IniWriteString(section, key, value, path.get()) ? 1 : 0;
}

}  // namespace

int DeviceCachePath(WCHAR* buffer, SettingsContext* context) {
  if (!buffer || !context) return 0;
  buffer[0] = 0;
  DataFolderPath(buffer, kPathChars, kCacheName, context);
  return buffer[0] ? 1 : 0;
}

// Any stored value other than 7 counts as present: a key holding "0" reads 0, which is not 7, so
// this gives 1.
int HasCachedBidiFlag(SettingsContext* context) {
  return ReadCached(context, kKeyBidiFlag, kCachedFlagAbsent) != kCachedFlagAbsent ? 1 : 0;
}

int HasCachedBidiExFlag(SettingsContext* context) {
  return ReadCached(context, kKeyBidiExFlag, kCachedFlagAbsent) != kCachedFlagAbsent ? 1 : 0;
}

// With default 0, a missing key and a stored "0" both read as not set.
int IsCachedBidiFlagSet(SettingsContext* context) { return ReadCached(context, kKeyBidiFlag, 0) != 0 ? 1 : 0; }

int IsCachedBidiExFlagSet(SettingsContext* context) { return ReadCached(context, kKeyBidiExFlag, 0) != 0 ? 1 : 0; }

int WriteCachedBidiFlag(SettingsContext* context, int value) {
  return WriteCached(context, kKeyBidiFlag, value ? u"1" : u"0");
}

int WriteCachedBidiExFlag(SettingsContext* context, int value) {
  return WriteCached(context, kKeyBidiExFlag, value ? u"1" : u"0");
}

// Eight characters hold the largest byte, "255", with room to spare.
int WriteCachedBidiFunc(SettingsContext* context, BYTE value) {
  WCHAR text[8];
  wsprintfW(text, u"%d", static_cast<int>(value));
  return WriteCached(context, kKeyBidiFunc, text);
}

// With a context this returns 1 even when the file or key is missing; BidiFunc then becomes 0.
int LoadCachedBidiFunc(SettingsContext* context) {
  if (!context) return 0;
  DmSetBidiFunc(context, static_cast<DWORD>(ReadCached(context, kKeyBidiFunc, 0)));
  return 1;
}

int DrvRestoreCachedDeviceItems(SettingsContext* context) {
  if (!context) return 0;
  CachePath path(context);
  if (!path.get()) return 0;
  const int result = DrvRestoreSettingsFile(context->printerHandle, path.get(), kDeviceCacheSelection, context);
  // The BidiFunc load runs whatever the restore gave, and its own result is not part of the
  // return.
  LoadCachedBidiFunc(context);
  return result;
}

int DrvRestoreDeviceItemsFromFile(const WCHAR* path, const WCHAR* section, SettingsContext* context) {
  if (!context || !path || !section) return 0;
  const int result = DrvRestoreSettingsFileNamed(context->printerHandle, path, kDeviceCacheSelection, context, section);
  // BidiFunc is read from the given file and section directly, not through ReadCached, so the
  // context's printer name plays no part.
  DmSetBidiFunc(context, static_cast<DWORD>(IniReadInt(section, kKeyBidiFunc, 0, path)));
  return result;
}

int DrvSaveCachedDeviceItems(SettingsContext* context) {
  if (!context) return 0;
  CachePath path(context);
  if (!path.get()) return 0;
  const int result = DrvSaveSettingsFile(context->printerHandle, path.get(), kDeviceCacheSelection, context);
  // The three flag writes run even after a failed items save, and their results are ignored; only
  // the low byte of BidiFunc is written.
  WriteCachedBidiFlag(context, 1);
  WriteCachedBidiFunc(context, static_cast<BYTE>(DmGetBidiFunc(context)));
  WriteCachedBidiExFlag(context, 1);
  return result;
}

int DrvRemoveCachedDeviceSection(SettingsContext* context) {
  CachePath path(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!path.get() || !section) return 0;
  // A null key and a null value drop the whole section; the write's result is not checked.
  IniWriteString(section, nullptr, nullptr, path.get());
  return 1;
}
