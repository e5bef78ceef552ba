// Securing the data folder for a context, and the device cache file.
#include "setup/data_folder_setup.h"

#include <cstring>

#include "settings/data_folder_security.h"
#include "settings/data_folders.h"
#include "services/memory.h"
#include "settings/os_checks.h"
#include "settings/context.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

// Path buffer capacity in WCHARs, terminator included.
constexpr DWORD kChars = 260;

}  // namespace

// Windows 2000 and later secure the folder's contents through the printer handle; earlier systems
// only get the device cache file.
int DataFolderSecure(SettingsContext* context) {
  if (!context) return 0;
  if (IsWindows2000OrLater()) return DataFolderSecureContents(context->printerHandle);
  return DrvCreateDeviceCacheFile(context);
}

int DrvCreateDeviceCacheFile(SettingsContext* context) {
  auto* path = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  if (!path) return 0;
  int result = 0;
  static const WCHAR kName[] = u"\\zelmdcfg.ini";
  int length = DataFolderGet(path, kChars, context);
  // The name's count includes its terminator, so a 246-character folder path plus the 14 of the
  // name exactly fills 260.
  if (length > 0 && static_cast<size_t>(length) + sizeof(kName) / sizeof(WCHAR) <= kChars) {
    std::memcpy(path + length, kName, sizeof kName);
    PSECURITY_DESCRIPTOR sd = EveryoneFullControlSdCreate();
    if (sd) {
      // An existing file only gets the descriptor's DACL; a new one is made with CREATE_NEW, which
      // fails rather than open a file that appeared after the check.
      if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
        result = EntryApplySecurity(path, sd, kSecurityDacl) ? 1 : 0;
      } else {
        // New: made here, never through a name someone placed meanwhile.
        SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), sd, FALSE};
        HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
          DWORD written = 0;
          // Success requires both bytes written.
          result = WriteFile(h, "\r\n", 2, &written, nullptr) && written == 2 ? 1 : 0;
          CloseHandle(h);
        }
      }
      EveryoneFullControlSdFree(sd);
    }
  }
  MemFree(path);
  return result;
}
