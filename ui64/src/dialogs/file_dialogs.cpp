// The driver's common file dialogs. The old-style dialog hands the hook the
// name typed or picked; the hook checks it (a loadable settings file, a
// bitmap, an overlay file) before the dialog may close, so that a file the
// driver cannot use never reaches the settings.
#include "dialogs/file_dialogs.h"

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "model/model_lookup.h"
#include "modules/cmm_profiles.h"
#include "services/memory.h"
#include "services/os_checks.h"
#include "services/path_ini.h"
#include "services/printer_data.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "settings/ui_messages.h"
#include "setup/scenario.h"
#include "store/list_paths.h"
#include "store/settings_files.h"
#include "store/user_presets.h"
#include "store/user_stamps_sizes.h"
#include "zwin/controls.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/resource.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Each dialog runs the driver's hook and its own template (the page's resource) with the read-only
// box hidden. The open page adds multi-select to these.
constexpr DWORD kFileDialogBaseFlags = OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;
constexpr WORD kPageFileOpen = 4001;
constexpr WORD kPageOpenSave = 4002;
constexpr WORD kPageSpoolFolder = 4015;
constexpr WORD kItemOverlayPath = 953;
constexpr WORD kItemSpoolDirectoryAll = 1106;
constexpr WORD kEditName = 1152;
constexpr WORD kFolderList = 1121;
constexpr WORD kTypeCombo = 1136;
constexpr WORD kSpoolDefaultButton = 2887;
constexpr WORD kSpoolAllPrinters = 2897;
// SeveralFilesOk refuses a selection once the current preset count plus the number of blanks
// between names reaches this count.
constexpr int kMaxPresetsWithNew = 16;
// The spool value buffer holds 1025 WCHARs. FileDialogPrepare reads printer data into one fewer,
// so the last character can always be set to 0.
constexpr DWORD kSpoolValueBytes = 2050;
constexpr DWORD kSaveFlagsScenarioBase = 0x10000;
constexpr DWORD kTestLoadFlags = 4;
constexpr DWORD kOpenTestLoadFlags = 0x20004;

constexpr WORD kMsgBadPath = 10024;
constexpr WORD kMsgNoSuchFile = 10023;
constexpr WORD kMsgExtension = 10025;
constexpr WORD kMsgOverwrite = 10026;
constexpr WORD kMsgNoFileToDelete = 10027;
constexpr WORD kMsgConfirmDelete = 10028;
constexpr WORD kMsgNotBitmap = 10043;
constexpr WORD kMsgTooManyPresets = 10049;
constexpr WORD kMsgOverlayExtension = 10060;
constexpr WORD kMsgReadonly = 374;
constexpr WORD kMsgListFile = 375;

constexpr const WCHAR* kSpoolValue = u"SpoolDirectory";

// One row per kind; the order is the table's, not the folder-key test order.
const FileDialogKind kKinds[] = {
    {0x100, 376, 5002, u"*.qst", u"OpenFilePath", 0, 0},
    {0x200, 376, 5003, u"*.qst", u"SaveFilePath", 0, 1},
    {0x400, 377, 5004, u"*.bmp", u"RefFilePath", 2341, 0},
    {0x800, 433, 5008, u"*.qpo", nullptr, 0, 0},
    {0x1000, 433, 5009, u"*.qpo", u"QporefPath", 2586, 0},
    {0x2000, 376, 5010, u"*.qst", u"QstSavePath", 0, 1},
    {0x4000, 918, 917, u"*.qcm", u"RefFile2Path", 2825, 0},
    {0x8000, 0, 0, nullptr, nullptr, 0, 0},
};

// A null text counts as empty, so Copy and Append of null write just a terminator.
size_t Length(const WCHAR* text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

// Copies or appends within cap characters (terminator included); false, and
// the buffer unchanged, when the result would not fit.
bool Copy(WCHAR* out, size_t cap, const WCHAR* text) {
  const size_t n = Length(text);
  if (n + 1 > cap) return false;
  for (size_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = 0;
  return true;
}

// Append measures the existing text first. For example, with cap 8, "C:\" (3) plus "a.qst" (5)
// needs 9, so it returns false and leaves the buffer unchanged.
bool Append(WCHAR* out, size_t cap, const WCHAR* text) {
  const size_t at = Length(out);
  const size_t n = Length(text);
  if (at + n + 1 > cap) return false;
  for (size_t i = 0; i < n; ++i) out[at + i] = text[i];
  out[at + n] = 0;
  return true;
}

bool HasWildcard(const WCHAR* text) {
  for (; text && *text; ++text)
    if (*text == u'*' || *text == u'?') return true;
  return false;
}

// A leading backslash (which covers root-relative and UNC paths) or a second character ':' counts
// as absolute, so "C:a.qst" is absolute too.
bool IsAbsolute(const WCHAR* name) { return name[0] == u'\\' || (name[0] && name[1] == u':'); }

// The folder part of a path: up to its last backslash, which stays only as
// a drive root's ("C:\").
void FolderPart(const WCHAR* path, WCHAR* out, size_t cap) {
  out[0] = 0;
  size_t slash = 0;
  bool found = false;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == u'\\') {
      slash = i;
      found = true;
    }
  if (!found) return;
  const size_t keep = slash == 2 ? 3 : slash;
  if (keep + 1 > cap) return;
  for (size_t i = 0; i < keep; ++i) out[i] = path[i];
  out[keep] = 0;
}

// On Vista and later this is the user's Documents folder; before that it is the system directory.
// If the folder lookup fails or the result does not fit, the output is empty.
void DocumentsOrSystemFolder(WCHAR* out, size_t cap) {
  WCHAR folder[MAX_PATH] = {};
  if (IsVistaOrLater()) {
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, folder) != S_OK) folder[0] = 0;
  } else if (!GetSystemDirectoryW(folder, MAX_PATH)) {
    folder[0] = 0;
  }
  if (!Copy(out, cap, folder)) out[0] = 0;
}

bool IsFolder(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The Windows folder's "temp", or the Windows folder when that is missing.
void WindowsTempFolder(WCHAR* out, size_t cap, bool* isTemp) {
  WCHAR windows[MAX_PATH] = {};
  const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) windows[0] = 0;
  WCHAR temp[MAX_PATH + 8] = {};
  Copy(temp, MAX_PATH + 8, windows);
  Append(temp, MAX_PATH + 8, u"\\temp");
  const bool useTemp = IsFolder(temp);
  if (isTemp) *isTemp = useTemp;
  if (!Copy(out, cap, useTemp ? temp : windows)) out[0] = 0;
}

bool SameNoCase(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) == 0; }

const WCHAR* KindPattern(const PageRecord* page) { return FileDialogPattern(page); }

// The dialog's default extension: the pattern without "*.".
const WCHAR* PatternExtension(const WCHAR* pattern) { return pattern && Length(pattern) > 2 ? pattern + 2 : u""; }

// Filter pairs (display text, pattern) ending with an empty string.
void AddFilter(HMODULE library, WCHAR* filter, size_t* used, WORD textId, const WCHAR* pattern) {
  WCHAR text[256] = {};
  if (textId && library) LoadStringW(library, textId, text, 256);
  if (!text[0]) Copy(text, 256, pattern);
  for (const WCHAR* part : {static_cast<const WCHAR*>(text), pattern}) {
    const size_t n = Length(part);
    if (*used + n + 2 > kFileDialogBufferChars) return;
    for (size_t i = 0; i < n; ++i) filter[*used + i] = part[i];
    *used += n;
    filter[(*used)++] = 0;
  }
  filter[*used] = 0;
}

// The hook stores this pointer at WM_INITDIALOG; before that, the value read is 0.
SettingsContext* HookContext(HWND window) {
  return reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(window, DWLP_USER));
}

// ---------------------------------------------------------------------------
// Names the hook builds from the dialog's controls.

// Row 0 of the folder list, then rows 1 up to the selected row, each with a
// backslash; false when it would not fit.
bool ListFolder(HWND window, WCHAR* out, size_t cap, LRESULT* selectedRow) {
  out[0] = 0;
  HWND list = GetDlgItem(window, kFolderList);
  if (!list) return false;
  LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (selected < 0) selected = 0;
  if (selectedRow) *selectedRow = selected;
  for (LRESULT row = 0; row <= selected; ++row) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length < 0) return row > 0;
    WCHAR text[kFileDialogBufferChars] = {};
    if (static_cast<size_t>(length) + 1 > kFileDialogBufferChars) return false;
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    if (!Append(out, cap, text)) return false;
    if (row > 0 && !Append(out, cap, u"\\")) return false;
  }
  return true;
}

// The full path of a name: itself when absolute, else the folder of the list
// plus the name. False when it reaches the path limit.
bool FullPath(HWND window, const WCHAR* name, WCHAR* out) {
  if (IsAbsolute(name)) return Copy(out, kFileDialogPathLimit, name);
  return ListFolder(window, out, kFileDialogPathLimit, nullptr) && Append(out, kFileDialogPathLimit, name);
}

// Adds ".ext" of the pattern when the name's last component has no dot.
bool AddDefaultExtension(WCHAR* name, size_t cap, const WCHAR* pattern) {
  const WCHAR* extension = PatternExtension(pattern);
  if (!extension[0] || extension[0] == u'*') return true;
  for (size_t i = Length(name); i > 0; --i) {
    if (name[i - 1] == u'.') return true;
    if (name[i - 1] == u'\\') break;
  }
  return Append(name, cap, u".") && Append(name, cap, extension);
}

// The last four characters are the pattern's ".ext".
bool HasPatternExtension(const PageRecord* page, const WCHAR* path) {
  const size_t n = Length(path);
  return n >= 4 && FileNameHasPatternExtension(page, path + n - 4);
}

// The edit text with its extension cut after the last dot (a dot added when
// it has none after its first character) and the pattern's letters appended.
void ReplaceExtension(HWND window, const PageRecord* page, WCHAR* text, size_t cap) {
  size_t n = Length(text);
  size_t dot = 0;
  bool found = false;
  for (size_t i = 1; i < n; ++i)
    if (text[i] == u'.') {
      dot = i;
      found = true;
    }
  if (found) {
    text[dot + 1] = 0;
  } else if (!Append(text, cap, u".")) {
    return;
  }
  Append(text, cap, PatternExtension(KindPattern(page)));
  SetDlgItemTextW(window, kEditName, text);
}

void Warn(SettingsContext* context, HWND window, WORD message) { ShowUiWarning(context, window, message); }

// Only IDOK counts as agreement; any other answer refuses.
bool Ask(SettingsContext* context, HWND window, WORD message) {
  return ShowUiWarningOkCancel(context, window, message) == IDOK;
}

// OK is posted, so it comes back through the hook after the current handler returns, now with
// whatever state that handler set.
void PressOk(HWND window) { PostMessageW(window, WM_COMMAND, IDOK, 0); }

// Loads the file into the settings and rolls them back: the load status
// (0 when the file can be used).
LONG TestLoad(SettingsContext* context, const WCHAR* path, DWORD flags, bool saveAgain) {
  DevmodeHistoryPush(context);
  SetSettingsLoadStatus(context, static_cast<LONG>(kLoadOk));
  DrvRestoreSettingsFile(context->printerHandle, path, flags, context);
  const LONG status = GetSettingsLoadStatus(context);
  if (saveAgain && status == static_cast<LONG>(kLoadOk)) {
    const WCHAR* printer = PrinterNameGet(context);
    const WCHAR* driver = DriverNameGet(context);
    if (printer && driver && lstrcmpW(printer, driver) != 0)
      DrvSaveSettingsFile(context->printerHandle, path, kOpenTestLoadFlags, context);
  }
  DevmodeHistoryPop(context, 1);
  return status;
}

// A folder equal to the Windows "temp" folder, in any case, is stored as an empty string (2 bytes
// with its terminator), the same value that falls back to that folder in FileDialogPrepare. The
// all-printers item chooses between the driver key and this printer's data.
void StoreSpoolFolder(SettingsContext* context, const WCHAR* folder) {
  WCHAR temp[MAX_PATH + 8] = {};
  WCHAR windows[MAX_PATH] = {};
  const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (n && n < MAX_PATH) {
    Copy(temp, MAX_PATH + 8, windows);
    Append(temp, MAX_PATH + 8, u"\\temp");
  }
  const WCHAR* value = temp[0] && SameNoCase(folder, temp) ? u"" : folder;
  const DWORD bytes = static_cast<DWORD>((Length(value) + 1) * sizeof(WCHAR));
  if (ItemGet(context, kItemSpoolDirectoryAll, nullptr) == 1)
    DriverKeyWriteString(kSpoolValue, value, bytes);
  else
    PrinterDataSet(context->printerHandle, value, bytes, REG_SZ, kSpoolValue);
}

// ---------------------------------------------------------------------------
// IDOK of the hook, branch by branch. Non-zero: the dialog stays (or the
// hook closed it itself); 0: the dialog handles OK.

UINT_PTR SeveralFilesOk(SettingsContext* context, PageRecord* page, HWND window, const WCHAR* text) {
  int blanks = 0;
  for (const WCHAR* p = text; *p; ++p) blanks += *p == u' ' ? 1 : 0;
  if (PresetCountGet(context) + blanks >= kMaxPresetsWithNew) {
    Warn(context, window, kMsgTooManyPresets);
    return 1;
  }
  const size_t n = Length(text);
  size_t start = 0;
  while (start <= n) {
    size_t end = start;
    while (end < n && text[end] != u' ') ++end;
    if (end > start) {
      WCHAR name[kFileDialogBufferChars] = {};
      for (size_t i = start; i < end; ++i) name[i - start] = text[i];
      // A wildcard among the names is left to the dialog, which handles it as a filter.
      if (HasWildcard(name)) return 0;
      WCHAR path[kFileDialogPathLimit] = {};
      if (!AddDefaultExtension(name, kFileDialogBufferChars, KindPattern(page)) || !FullPath(window, name, path)) {
        Warn(context, window, kMsgBadPath);
        return 1;
      }
      if (TestLoad(context, path, kTestLoadFlags, false) != static_cast<LONG>(kLoadOk)) return 1;
    }
    start = end + 1;
  }
  // The dialog counts as accepted only after every named file has loaded.
  context->workArea->acceptFlag = 1;
  return 0;
}

// "*.*" counts as no name. A typed name is left to the dialog itself. With no name, the folder
// comes from the list. Its trailing backslash is dropped unless only row 0 was used, so a drive
// root keeps "C:\".
UINT_PTR SpoolFolderOk(SettingsContext* context, HWND window, WCHAR* text) {
  if (lstrcmpW(text, u"*.*") == 0) {
    text[0] = 0;
    SetDlgItemTextW(window, kEditName, u"");
  }
  if (text[0]) return 0;
  WCHAR folder[kFileDialogPathLimit + 1] = {};
  LRESULT selected = 0;
  if (!ListFolder(window, folder, kFileDialogPathLimit + 1, &selected)) {
    Warn(context, window, kMsgBadPath);
    return 1;
  }
  const size_t n = Length(folder);
  if (selected != 0 && n > 0 && folder[n - 1] == u'\\') folder[n - 1] = 0;
  if (Length(folder) >= kFileDialogPathLimit) {
    Warn(context, window, kMsgBadPath);
    return 1;
  }
  StoreSpoolFolder(context, folder);
  // The folder is already stored when the dialog closes through IDCANCEL, so the dialog reports no
  // file chosen.
  PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  return 1;
}

// The checks of the open/save dialog's buttons 5001-5003; 1 accepted (the
// action code set and OK pressed).
int ActionButton(SettingsContext* context, PageRecord* page, HWND window, WORD button) {
  ContextWorkArea* work = context->workArea;
  WCHAR* text = work->text;
  text[0] = 0;
  GetDlgItemTextW(window, kEditName, text, kWorkTextChars);
  if (HasWildcard(text)) {
    PressOk(window);
    return 0;
  }
  // Non-empty, and its last dot or backslash (when any) a dot that is not
  // the first character nor right after a backslash.
  const size_t n = Length(text);
  bool good = n > 0;
  // For example, "a.qst" and "name" pass, while "dir\name", ".qst" and "dir\.qst" fail.
  for (size_t i = n; good && i > 0; --i) {
    if (text[i - 1] == u'\\') {
      good = false;
    } else if (text[i - 1] == u'.') {
      good = i - 1 > 0 && text[i - 2] != u'\\';
      break;
    }
  }
  if (!good) {
    if (button == kFileActionSave) Warn(context, window, kMsgBadPath);
    work->fileDialogAction = 0;
    return 0;
  }
  WCHAR path[kFileDialogPathLimit] = {};
  WCHAR name[kFileDialogBufferChars] = {};
  Copy(name, kFileDialogBufferChars, text);
  if (!AddDefaultExtension(name, kFileDialogBufferChars, KindPattern(page)) || !FullPath(window, name, path)) {
    Warn(context, window, kMsgBadPath);
    work->fileDialogAction = 0;
    return 0;
  }
  const bool exists = FileExists(path) != 0;
  const auto refuse = [work]() {
    work->fileDialogAction = 0;
    return 0;
  };
  // A missing file cannot be restored or deleted. A save to a new name is only asked about its
  // extension.
  if (!exists) {
    if (button == kFileActionRestore) {
      ShowUiWarningWithString(context, window, kMsgNoSuchFile, path);
      return refuse();
    }
    if (button == kFileActionDelete) {
      Warn(context, window, kMsgNoFileToDelete);
      return refuse();
    }
    if (!HasPatternExtension(page, path)) {
      if (!Ask(context, window, kMsgExtension)) return refuse();
      ReplaceExtension(window, page, text, kWorkTextChars);
    }
  } else {
    if (!HasPatternExtension(page, path)) {
      if (!Ask(context, window, kMsgExtension)) return refuse();
      ReplaceExtension(window, page, text, kWorkTextChars);
    }
    // For overlay pages (0x800), an existing file skips the writable, overwrite and list-file
    // checks.
    if (!(page->flags & 0x800)) {
      if (!PresetFileIsWritable(context, path)) {
        Warn(context, window, kMsgReadonly);
        return refuse();
      }
      if (button == kFileActionSave && !Ask(context, window, kMsgOverwrite)) return refuse();
      if (button == kFileActionDelete && IsUserListFile(context, path)) {
        Warn(context, window, kMsgListFile);
        return refuse();
      }
    }
  }
  if (button == kFileActionDelete && !Ask(context, window, kMsgConfirmDelete)) return refuse();
  work->fileDialogAction = button;
  PressOk(window);
  return 1;
}

// The branches are tested in this order: 0x400 bitmap, 0x800 overlay, 0x1000, 0x2000 save, then
// the open and open/save pages. The edit box gets the name with its default extension, so OK, when
// left to the dialog, uses that name. An empty name may reach the branches even when its full path
// did not fit.
UINT_PTR OtherFileOk(SettingsContext* context, PageRecord* page, HWND window, WCHAR* text) {
  ContextWorkArea* work = context->workArea;
  if (HasWildcard(text)) return 0;
  const WCHAR* pattern = KindPattern(page);
  if (!AddDefaultExtension(text, kWorkTextChars, pattern)) {
    Warn(context, window, kMsgBadPath);
    return 1;
  }
  SetDlgItemTextW(window, kEditName, text);
  WCHAR path[kFileDialogPathLimit] = {};
  const bool fits = FullPath(window, text, path);
  const DWORD flags = page->flags;
  if (!fits && text[0]) {
    Warn(context, window, kMsgBadPath);
    return 1;
  }
  // The file must open as a bitmap. Only the check's handle is closed, and the dialog then handles
  // OK.
  if (flags & 0x400) {
    HANDLE file = nullptr;
    if (!OpenBitmapFile(path, &file)) {
      Warn(context, window, kMsgNotBitmap);
      return 1;
    }
    CloseHandle(file);
    work->acceptFlag = 1;
    return 0;
  }
  if (flags & 0x800) {
    if (!text[0]) {
      Warn(context, window, kMsgBadPath);
      return 1;
    }
    if (!HasPatternExtension(page, path)) {
      if (!Ask(context, window, kMsgOverlayExtension)) return 1;
      ReplaceExtension(window, page, text, kWorkTextChars);
      if (!FullPath(window, text, path)) {
        Warn(context, window, kMsgBadPath);
        return 1;
      }
    }
    if (FileExists(path) && !Ask(context, window, kMsgOverwrite)) return 1;
    work->acceptFlag = 1;
    return 0;
  }
  // A missing file gets the kMsgNotBitmap warning. A file with the wrong extension gets the
  // bad-path warning.
  if (flags & 0x1000) {
    if (!FileExists(path)) {
      Warn(context, window, kMsgNotBitmap);
      return 1;
    }
    if (!HasPatternExtension(page, path)) {
      Warn(context, window, kMsgBadPath);
      return 1;
    }
    work->acceptFlag = 1;
    return 0;
  }
  if (flags & 0x2000) {
    // A name starting with a backslash is put after the list's drive root.
    if (text[0] == u'\\') {
      WCHAR root[kFileDialogPathLimit] = {};
      HWND list = GetDlgItem(window, kFolderList);
      const LRESULT length = list ? SendMessageW(list, LB_GETTEXTLEN, 0, 0) : -1;
      if (length >= 0 && static_cast<size_t>(length) < kFileDialogPathLimit)
        SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(root));
      const size_t rootLength = Length(root);
      if (rootLength && root[rootLength - 1] == u'\\') root[rootLength - 1] = 0;
      if (!Copy(path, kFileDialogPathLimit, root) || !Append(path, kFileDialogPathLimit, text)) {
        Warn(context, window, kMsgBadPath);
        return 1;
      }
    }
    if (FileExists(path)) {
      if (!Ask(context, window, kMsgOverwrite)) return 1;
    } else if (!HasPatternExtension(page, path)) {
      if (!Ask(context, window, kMsgExtension)) return 1;
      ReplaceExtension(window, page, text, kWorkTextChars);
    }
    work->fileDialogAction = kFileActionSave;
    work->acceptFlag = 1;
    return 0;
  }
  // The open and open/save dialogs.
  if (page->pageId == kPageOpenSave && work->fileDialogAction == 0) {
    work->fileDialogAction = kFileActionSave;
    ActionButton(context, page, window, kFileActionSave);
    return 1;
  }
  // Anything but a save must fit as a full path and test-load. The open page also saves the file
  // back during the test.
  if (work->fileDialogAction != kFileActionSave) {
    if (!fits) {
      Warn(context, window, kMsgBadPath);
      return 1;
    }
    const DWORD loadFlags = kOpenTestLoadFlags;
    if (TestLoad(context, path, loadFlags, page->pageId == kPageFileOpen) != static_cast<LONG>(kLoadOk)) return 1;
  }
  work->acceptFlag = 1;
  return 0;
}

// On the open page, any blank in the name means several files, so a single name containing a blank
// is split as well.
UINT_PTR HookOk(SettingsContext* context, PageRecord* page, HWND window) {
  ContextWorkArea* work = context->workArea;
  ClearConflictDialogGuard(context, WM_COMMAND, IDOK, 0, 0);
  WCHAR* text = work->text;
  text[0] = 0;
  GetDlgItemTextW(window, kEditName, text, kWorkTextChars);
  if (page->pageId == kPageFileOpen) {
    bool blank = false;
    for (const WCHAR* p = text; *p; ++p) blank = blank || *p == u' ';
    if (blank) return SeveralFilesOk(context, page, window, text);
  }
  if (page->pageId == kPageSpoolFolder) return SpoolFolderOk(context, window, text);
  return OtherFileOk(context, page, window, text);
}

}  // namespace

// The count written is the table's 8 rows.
const FileDialogKind* GetFileDialogKinds(DWORD* count) {
  if (count) *count = sizeof kKinds / sizeof kKinds[0];
  return kKinds;
}

// For example, flags 0x4400 match the 0x4000 row in the first loop. Without that bit, the first
// row in table order whose flag is set wins, so 0x0500 gives the 0x100 row.
const FileDialogKind* FindFileDialogKind(DWORD pageFlags) {
  // The profile browse borrows the picture dialog's page (0x4400): its own
  // name, filters, title and path control win.
  const DWORD first = pageFlags & 0x4000;
  for (const FileDialogKind& kind : kKinds)
    if (first && kind.flag == first) return &kind;
  for (const FileDialogKind& kind : kKinds)
    if (pageFlags & kind.flag) return &kind;
  return nullptr;
}

// The folder key is tested in the order 0x4000 before 0x400, so 0x4400 takes "RefFile2Path".
// Overlay (0x800) and spool (0x8000) pages have no key and remember no folder.
const WCHAR* FileDialogFolderKey(DWORD pageFlags) {
  static const DWORD kOrder[] = {0x100, 0x200, 0x4000, 0x400, 0x1000, 0x2000};
  for (DWORD flag : kOrder)
    if (pageFlags & flag) return FindFileDialogKind(flag)->folderKey;
  return nullptr;
}

// The folder is read from the user ini, in this printer's section. The result is 1 only when a
// non-empty folder was stored.
int FileDialogLoadFolder(SettingsContext* context, DWORD pageFlags, WCHAR* buffer, DWORD size) {
  if (!buffer || !size) return 0;
  buffer[0] = 0;
  const WCHAR* key = FileDialogFolderKey(pageFlags);
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterSectionNameGet(context);
  if (!key || !ini || !section) return 0;
  IniReadString(section, key, u"", buffer, size, ini);
  return buffer[0] ? 1 : 0;
}

int FileDialogSaveFolder(SettingsContext* context, DWORD pageFlags, const WCHAR* path) {
  const WCHAR* key = FileDialogFolderKey(pageFlags);
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterSectionNameGet(context);
  if (!key || !ini || !section || !path) return 0;
  WCHAR folder[kFileDialogBufferChars] = {};
  FolderPart(path, folder, kFileDialogBufferChars);
  return IniWriteString(section, key, folder, ini) ? 1 : 0;
}

// The dialog record points into the block's own buffers, so the block must outlive the dialog.
// lCustData carries the context to the hook's WM_INITDIALOG. The page id names the dialog
// template.
void FileDialogPrepare(SettingsContext* context, PageRecord* page, FileDialogBlock* block, HWND parent) {
  OPENFILENAMEW& r = block->record;
  HMODULE library = ResourceDllGet(context);
  const FileDialogKind* kind = FindFileDialogKind(page->flags);
  const WCHAR* pattern = KindPattern(page);
  r.lStructSize = sizeof r;
  r.hwndOwner = parent;
  r.hInstance = library;
  r.lpstrFilter = block->filter;
  r.nFilterIndex = 1;
  r.lpstrFile = block->fileName;
  r.nMaxFile = kFileDialogBufferChars;
  r.lpstrInitialDir = block->folder;
  r.lpstrTitle = block->title;
  r.Flags = kFileDialogBaseFlags;
  // Without the Explorer style, multi-select returns the names separated by blanks, which HookOk
  // splits for the open page.
  if (page->pageId == kPageFileOpen) r.Flags |= OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES;
  r.lpstrDefExt = PatternExtension(pattern);
  r.lCustData = reinterpret_cast<LPARAM>(context);
  r.lpfnHook = kind && kind->flag == 0x4000 ? ProfileBrowseDlgProc : FileDialogHookProc;
  r.lpTemplateName = MAKEINTRESOURCEW(page->pageId);
  // The title is cleared before the early return, so a page with no kind runs untitled.
  block->title[0] = 0;
  if (!kind) return;
  size_t used = 0;
  // The spool folder is read from the driver key first, and a non-empty value there means all
  // printers share it. Otherwise this printer's data is used. Each missing value is created as an
  // empty string. An empty result opens the Windows temp folder, and the dialog gets no filter or
  // default extension.
  if (kind->flag == 0x8000) {
    ItemSet(context, kItemSpoolDirectoryAll, 0);
    WCHAR value[kSpoolValueBytes / sizeof(WCHAR)] = {};
    if (!DriverKeyRead(kSpoolValue, value, kSpoolValueBytes)) {
      value[0] = 0;
      DriverKeyWriteString(kSpoolValue, u"", sizeof(WCHAR));
    }
    if (value[0]) {
      ItemSet(context, kItemSpoolDirectoryAll, 1);
    } else if (!PrinterDataGet(context->printerHandle, value, kSpoolValueBytes - sizeof(WCHAR), kSpoolValue)) {
      value[0] = 0;
      PrinterDataSet(context->printerHandle, u"", sizeof(WCHAR), REG_SZ, kSpoolValue);
    }
    value[kSpoolValueBytes / sizeof(WCHAR) - 1] = 0;
    if (!value[0] || !Copy(block->folder, kFileDialogBufferChars, value))
      WindowsTempFolder(block->folder, kFileDialogBufferChars, nullptr);
    block->fileName[0] = 0;
    r.lpstrDefExt = nullptr;
    r.lpstrFilter = nullptr;
    r.nFilterIndex = 0;
    return;
  }
  if (library && kind->titleId) LoadStringW(library, kind->titleId, block->title, kFileDialogBufferChars);
  // Settings-file kinds start with the pattern as the name, so the list shows only matching files.
  // They open in the remembered folder, or else in Documents or the system folder.
  if (kind->flag == 0x100 || kind->flag == 0x200 || kind->flag == 0x2000) {
    Copy(block->fileName, kFileDialogBufferChars, pattern);
    AddFilter(library, block->filter, &used, kind->filterTextId, pattern);
    if (!FileDialogLoadFolder(context, page->flags, block->folder, kFileDialogBufferChars))
      DocumentsOrSystemFolder(block->folder, kFileDialogBufferChars);
    return;
  }
  // Other kinds start from their current path: the overlay item, the colour-profile entry, or the
  // item behind the kind's path control.
  if (kind->flag == 0x800) {
    ItemRecord* overlay = ItemFind(context, kItemOverlayPath);
    if (overlay) ItemGetString(context, overlay, block->fileName, kFileDialogBufferChars);
  } else if (kind->flag == 0x4000) {
    // The profile path has no item: the colour-profile entry's path text is it.
    Copy(block->fileName, kFileDialogBufferChars, CmmEntryText(context, kCmmPathIdentifier));
  } else if (kind->pathControl) {
    ItemGetStringByControlId(context, kind->pathControl, block->fileName, kFileDialogBufferChars);
  }
  const bool empty = block->fileName[0] == 0;
  if (empty) Copy(block->fileName, kFileDialogBufferChars, pattern);
  AddFilter(library, block->filter, &used, kind->filterTextId, pattern);
  // The profile dialog's second filter lists all files. Its selection (combo row 1) is what makes
  // FileDialogPattern return "*.*".
  if (kind->flag == 0x4000) AddFilter(library, block->filter, &used, 920, u"*.*");
  // An empty path opens the remembered folder. An existing file, or any overlay path, opens its
  // own folder. A stale path opens Documents or the system folder.
  if (empty) {
    if (!FileDialogLoadFolder(context, page->flags, block->folder, kFileDialogBufferChars))
      DocumentsOrSystemFolder(block->folder, kFileDialogBufferChars);
  } else if (FileExists(block->fileName) || kind->flag == 0x800) {
    FolderPart(block->fileName, block->folder, kFileDialogBufferChars);
  } else {
    DocumentsOrSystemFolder(block->folder, kFileDialogBufferChars);
  }
}

// A chosen name is written back to where the kind keeps its path, then its folder, full path and
// name offset are remembered; spool dialogs return before that. CommDlgExtendedError gives 0 for a
// plain cancel, so only a failed dialog clears the guard.
BOOL FileDialogRun(SettingsContext* context, PageRecord* page, FileDialogBlock* block) {
  const FileDialogKind* kind = FindFileDialogKind(page->flags);
  if (!kind) return FALSE;
  const BOOL chosen = kind->saveDialog ? GetSaveFileNameW(&block->record) : GetOpenFileNameW(&block->record);
  if (chosen) {
    if (kind->flag == 0x8000) {
      // The spool folder is stored by the hook.
    } else if (kind->flag == 0x800) {
      if (ItemRecord* overlay = ItemFind(context, kItemOverlayPath)) ItemSetString(context, overlay, block->fileName);
    } else if (kind->flag == 0x4000) {
      // A path longer than the entry keeps the entry's own.
      if (WCHAR* path = CmmEntryText(context, kCmmPathIdentifier)) Copy(path, kCmmEntryChars, block->fileName);
    } else if (kind->pathControl) {
      ItemSetStringByControlId(context, kind->pathControl, block->fileName);
    }
  }
  if (kind->flag == 0x8000) return chosen;
  if (chosen) {
    FileDialogSaveFolder(context, page->flags, block->fileName);
    ContextWorkArea* work = context->workArea;
    if (!Copy(work->lastFileDialogPath, kWorkPathChars, block->fileName)) work->lastFileDialogPath[0] = 0;
    SetLastFileNameOffset(context, block->record.nFileOffset);
  } else if (CommDlgExtendedError() != 0) {
    ClearConflictDialogGuard(context, 0, 0, 0, 1);
  }
  return chosen;
}

// fileDialogAction is reset before the dialog, so only this dialog's action buttons can set it.
// The result is FileDialogRun's, except a save, which returns its own success. Without an action,
// the chosen name has already been written into the settings by FileDialogRun. The block is freed
// on every path after allocation.
INT_PTR OpenDriverFileDialog(SettingsContext* context, PageRecord* page, HWND parent) {
  auto* block = static_cast<FileDialogBlock*>(MemAlloc(sizeof(FileDialogBlock)));
  if (!block) return -1;
  ContextWorkArea* work = context->workArea;
  FileDialogPrepare(context, page, block, parent);
  work->fileDialogAction = 0;
  INT_PTR result = FileDialogRun(context, page, block);
  if (result) {
    const WCHAR* chosen = block->fileName;
    HANDLE printer = context->printerHandle;
    switch (work->fileDialogAction) {
      // The scenario base is saved and exported next to the chosen file, and its folder is deleted
      // when the export fails or was only partly made. The settings file itself is saved
      // afterwards, and item change marks are cleared after each write.
      case kFileActionSave: {
        WCHAR base[kWorkPathChars] = {};
        if (ScenarioMakeFolder(chosen, base, context)) {
          DrvSaveSettingsFile(printer, base, kSaveFlagsScenarioBase, context);
          if (!ScenarioExport(chosen, base, context)) ScenarioDeleteFolder(base);
        } else if (base[0]) {
          ScenarioDeleteFolder(base);
        }
        result = DrvSaveSettingsFile(printer, chosen, 0, context);
        ClearItemChangeMarks(context);
        if (result) {
          DrvExportQsdSection(printer, chosen, 0, context);
          ClearItemChangeMarks(context);
        } else if (page->flags & 0x2000) {
          ShowSystemErrorMessage(context, static_cast<DWORD>(GetSettingsLoadStatus(context)), parent);
        }
        break;
      }
      case kFileActionRestore:
        DrvRestoreSettingsFile(printer, chosen, 0, context);
        ReinitWatermarkControl(context);
        ReinitNupDuplexControls(context);
        ReinitInputTrayControls(context);
        ReinitPresetControls(context);
        ReinitOutputTrayControls(context);
        ReinitPaperSizeControls(context);
        break;
      case kFileActionDelete:
        // Scenario data is removed only when the file was actually deleted.
        if (DeleteFileW(chosen)) ScenarioRemove(chosen, context);
        break;
      default:
        break;
    }
  }
  MemFree(block);
  return result;
}

UINT_PTR FileDialogHookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The context pointer is stored in DWLP_USER for the later messages. On Vista and later the
  // question-mark style is removed, and the spool page's all-printers box is set from the item.
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    auto* context = record ? reinterpret_cast<SettingsContext*>(record->lCustData) : nullptr;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    if (IsVistaOrLater())
      SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
    if (context) {
      HostCompatResetWndProcs(context, window);
      if (context->currentPage == kPageSpoolFolder)
        CheckDlgButton(window, kSpoolAllPrinters, ItemGet(context, kItemSpoolDirectoryAll, nullptr) == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    return 1;
  }
  // Help requests are swallowed, so the dialog shows no help of its own.
  if (message == WM_HELP || message == WM_CONTEXTMENU) return 1;
  if (message != WM_COMMAND) return 0;
  SettingsContext* context = HookContext(window);
  if (!context || !context->workArea) return 0;
  // currentPage was set to this dialog's page by OpenDriverDialog.
  PageRecord* page = PageFind(context, static_cast<WORD>(context->currentPage));
  if (!page) return 0;
  ContextWorkArea* work = context->workArea;
  const WORD id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  switch (id) {
    case IDOK:
      return HookOk(context, page, window);
    case IDCANCEL:
      ClearConflictDialogGuard(context, WM_COMMAND, IDCANCEL, 0, 0);
      work->acceptFlag = 0;
      return 0;
    // The edit box gets the new pattern (for example "*.*" for the profile's second filter). The
    // wildcard makes the OK handlers return 0, so the dialog refilters its list.
    case kTypeCombo:
      if (code != CBN_SELCHANGE) return 0;
      SetDlgItemTextW(window, kEditName, KindPattern(page));
      PressOk(window);
      return 1;
    // The Windows temp folder is typed into the name box with acceptFlag cleared. SpoolFolderOk
    // leaves a non-empty name to the dialog.
    case kSpoolDefaultButton: {
      WCHAR folder[MAX_PATH + 8] = {};
      WindowsTempFolder(folder, MAX_PATH + 8, nullptr);
      SetDlgItemTextW(window, kEditName, folder);
      work->acceptFlag = 0;
      PressOk(window);
      return 1;
    }
    // StoreSpoolFolder later reads this item to choose between the driver key and the printer's
    // data.
    case kSpoolAllPrinters:
      ItemSet(context, kItemSpoolDirectoryAll, IsDlgButtonChecked(window, kSpoolAllPrinters) == BST_CHECKED ? 1 : 0);
      return 0;
    case kFileActionSave:
    case kFileActionRestore:
    case kFileActionDelete:
      if (page->pageId != kPageOpenSave) return 0;
      ActionButton(context, page, window, id);
      return 1;
    default:
      return 0;
  }
}

// Every existing, writable list file named by a preset or quality key gets the mark USED=1. The
// candidate's own mark is read, then every mark that was set goes back to 0. The result is 1 only
// when the candidate is one of those files under any spelling of its path. Marks stop at 48 files;
// presets count up to 64 and qualities up to 32.
int IsUserListFile(SettingsContext* context, const WCHAR* file) {
  if (!context || !file || !file[0]) return 0;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterSectionNameGet(context);
  if (!ini || !section) return 0;
  // Marks only list files that exist and lie where list writes may go, so a
  // path from the ini never makes or changes a file elsewhere.
  WCHAR marked[48][kFileDialogPathLimit] = {};
  int markedCount = 0;
  const auto mark = [&](const WCHAR* key) {
    WCHAR path[kFileDialogPathLimit] = {};
    IniReadString(section, key, u"", path, kFileDialogPathLimit, ini);
    if (!path[0] || !FileExists(path) || !ListPathWritable(context, path)) return;
    if (markedCount >= static_cast<int>(sizeof marked / sizeof marked[0])) return;
    if (IniWriteString(u"ZELM", u"USED", u"1", path)) Copy(marked[markedCount++], kFileDialogPathLimit, path);
  };
  WCHAR key[48];
  const int presets = PresetCountGet(context);
  for (int i = 0; i < presets && i < 64; ++i) mark(PresetKeyFormat(key, i, 0));
  const int qualities = QualityCountGet(context);
  for (int i = 0; i < qualities && i < 32; ++i) mark(QualityKeyFormat(key, i));
  // The candidate is read after all marks are set and before they are reset, so the marks it sees
  // are exactly this call's.
  const int used = FileExists(file) ? IniReadInt(u"ZELM", u"USED", 0, file) : 0;
  for (int i = 0; i < markedCount; ++i) IniWriteString(u"ZELM", u"USED", u"0", marked[i]);
  return used == 1 ? 1 : 0;
}
