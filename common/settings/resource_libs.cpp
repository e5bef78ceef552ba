// The two resource libraries of the driver package and the string loader.
#include "settings/resource_libs.h"

#include <cstring>
#include <string>

#include "model/mdl_image.h"
#include "settings/driver_values.h"
#include "settings/language.h"
#include "settings/names.h"
#include "settings/paths.h"
#include "settings/context.h"
#include "zelm/library_kind.h"
#include "zwin/loader.h"
#include "zwin/resource.h"
#include "zwin/text.h"

namespace {

constexpr DWORD kHelpNameBytes = 260;  // printer data "HelpFileName" is read with 260 bytes

// UIResDLLName of the model image when it is a bare file name: it names code
// that is loaded, so it may not lead out of the driver directory.
const WCHAR* UiResourceName(const SettingsContext* context) {
  if (!context || !context->modelImage) return nullptr;
  const WCHAR* name = context->modelImage->header.uiResDllName;
  if (!name || !name[0] || zwin_wcspbrk(name, u"\\/:") || zwin_wcsstr(name, u"..")) return nullptr;
  return name;
}

// Driver directory + UIResDLLName in the work area's driver-directory buffer;
// the start of the file-name part, or null (the buffer then empty).
WCHAR* LibraryPath(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  WCHAR* path = context->workArea->driverDir;
  const WCHAR* name = UiResourceName(context);
  if (!name) {
    path[0] = 0;
    return nullptr;
  }
  DriverDirGet(context);
  size_t directory = zwin_wcslen(path);
  size_t length = zwin_wcslen(name);
  if (directory == 0 || directory + length + 1 > kWorkPathChars) {
    path[0] = 0;
    return nullptr;
  }
  std::memcpy(path + directory, name, (length + 1) * sizeof(WCHAR));
  return path + directory;
}

const WCHAR* Empty(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  context->workArea->driverDir[0] = 0;
  return context->workArea->driverDir;
}

HMODULE LoadOnce(HMODULE* slot, const WCHAR* path) {
  if (*slot) return *slot;
  if (!path || !path[0]) return nullptr;
  *slot = LoadLibraryW(path);
  return *slot;
}

}  // namespace

const WCHAR* ResourceDllName(SettingsContext* context) {
  WCHAR* file = LibraryPath(context);
  if (!file) return Empty(context);
  ContextWorkArea* work = context->workArea;
  const WCHAR* code = work->displayLanguage[0] ? work->displayLanguage : LanguageCodeCopy(context);
  // The two characters before the last '.' of the file name.
  WCHAR* dot = zwin_wcsrchr(file, u'.');
  if (!dot || dot - file < 2 || !code || zwin_wcsnlen(code, 2) < 2) return Empty(context);
  dot[-2] = code[0];
  dot[-1] = code[1];
  return work->driverDir;
}

const WCHAR* SecondResourceDllName(SettingsContext* context) {
  WCHAR* file = LibraryPath(context);
  if (!file) return Empty(context);
  size_t length = zwin_wcslen(file);
  if (length < 8) return Empty(context);
  WCHAR* end = file + length;
  end[-8] = u'C';
  end[-6] = u'X';
  end[-5] = u'X';
  return context->workArea->driverDir;
}

int IsJapaneseResourceDll(SettingsContext* context) {
  const WCHAR* path = ResourceDllName(context);
  if (!path || !path[0]) return 0;
  const WCHAR* file = PathGetFileName(path);
  size_t length = zwin_wcslen(file);
  if (length < 6) return 0;
  const WCHAR* end = file + length;
  return (end[-6] == u'j' || end[-6] == u'J') && (end[-5] == u'p' || end[-5] == u'P') ? 1 : 0;
}

HMODULE ResourceDllGet(SettingsContext* context) {
  if (!context) return nullptr;
  if (context->resourceDll) return context->resourceDll;
  return LoadOnce(&context->resourceDll, ResourceDllName(context));
}

HMODULE SecondResourceDllGet(SettingsContext* context) {
  if (!context) return nullptr;
  if (context->secondResourceDll) return context->secondResourceDll;
  return LoadOnce(&context->secondResourceDll, SecondResourceDllName(context));
}

void ResourceDllsFree(SettingsContext* context) {
  if (!context) return;
  if (context->resourceDll) FreeLibrary(context->resourceDll);
  if (context->secondResourceDll) FreeLibrary(context->secondResourceDll);
  context->resourceDll = nullptr;
  context->secondResourceDll = nullptr;
}

// The display language and the help file belong with the resource
// libraries: they follow the language library's name.
const WCHAR* LanguageCodeCopy(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  const WCHAR* code =
      g_zelmLibraryKind == ZELM_LIBRARY_UI ? LanguageCodeGet(context) : PrinterHelpLanguageCode(context);
  lstrcpynW(work->displayLanguage, code, static_cast<int>(sizeof(work->displayLanguage) / sizeof(WCHAR)));
  return work->displayLanguage;
}

const WCHAR* HelpFilePath(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  WCHAR help[kHelpNameBytes / sizeof(WCHAR) + 1];
  if (DrvReadHelpFileName(help, kHelpNameBytes, context->printerHandle) && help[0])
    return DriverDirFilePath(context, help);
  // The resource library's path with "hlp" for its last three characters.
  WCHAR* path = const_cast<WCHAR*>(ResourceDllName(context));
  size_t length = path ? zwin_wcslen(path) : 0;
  if (length >= 3) {
    std::memcpy(path + length - 3, u"hlp", 3 * sizeof(WCHAR));
  } else if (path) {
    path[0] = 0;
  }
  return path;
}

int DrvLoadString(SettingsContext* context, UINT id, WCHAR* buffer, int size, BOOL decorate) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  HMODULE library = ResourceDllGet(context);
  if (library) LoadStringW(library, id, buffer, size);
  buffer[size - 1] = 0;
  if (decorate) StringDecorate(context, id, buffer, size);
  return static_cast<int>(zwin_wcslen(buffer));
}
