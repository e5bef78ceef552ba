// What the commands ask of the driver's file dialogs and their files.
#include "engine/engine_services.h"

#include <cstring>

#include "zwin/controls.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/window.h"

namespace {

// The page flags that mark a file dialog page. 0x4000 is not among them, so a page carrying only
// that bit does not count as a file dialog here.
constexpr DWORD kFileDialogFlags = 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x8000;
constexpr DWORD kProfileDialog = 0x4000;
constexpr WORD kFileTypeCombo = 1136;
constexpr WORD kOverlayDialog = 1037;

// Folds only ASCII capitals; all other characters compare unchanged.
WCHAR Lower(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

}  // namespace

int IsFileDialogPage(const PageRecord* page) { return page && (page->flags & kFileDialogFlags) ? 1 : 0; }

int IsNotFileDialogPage(const PageRecord* page) { return IsFileDialogPage(page) ? 0 : 1; }

// The tests run in this order: no page gives "*.qst"; the 0x4000 flag gives "*.*" when the type
// combo's selection is past row 0, otherwise "*.qcm" (also with no window or combo); then 0x400
// gives "*.bmp"; 0x800, 0x1000 or the overlay page gives "*.qpo"; anything else gives "*.qst".
const WCHAR* FileDialogPattern(const PageRecord* page) {
  if (!page) return u"*.qst";
  if (page->flags & kProfileDialog) {
    HWND combo = page->window ? GetDlgItem(page->window, kFileTypeCombo) : nullptr;
    if (combo && SendMessageW(combo, CB_GETCURSEL, 0, 0) > 0) return u"*.*";
    return u"*.qcm";
  }
  if (page->flags & 0x400) return u"*.bmp";
  if ((page->flags & (0x800 | 0x1000)) || page->pageId == kOverlayDialog) return u"*.qpo";
  return u"*.qst";
}

// A "*.*" pattern accepts any name. Otherwise the name's tail is compared with ".ext" regardless
// of case. For example, "A.QST" against ".qst" compares its last four characters and matches,
// while "qst" is shorter than ".qst" and fails.
int FileNameHasPatternExtension(const PageRecord* page, const WCHAR* name) {
  if (!name) return 0;
  const WCHAR* pattern = FileDialogPattern(page);
  if (pattern[0] == u'*' && pattern[1] == u'.' && pattern[2] == u'*') return 1;
  // The pattern "*.ext": the name's last characters are ".ext", in any case.
  const WCHAR* extension = pattern + 1;
  size_t nameLength = 0, extensionLength = 0;
  while (name[nameLength]) ++nameLength;
  while (extension[extensionLength]) ++extensionLength;
  if (nameLength < extensionLength) return 0;
  for (size_t i = 0; i < extensionLength; ++i)
    if (Lower(name[nameLength - extensionLength + i]) != Lower(extension[i])) return 0;
  return 1;
}

// A file that exists but cannot be opened for reading with shared read access counts as missing.
int FileExists(const WCHAR* path) {
  if (!path || !path[0]) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}
