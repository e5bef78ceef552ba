// The old-style file dialogs: a name field (edt1), the files of the folder
// that match the chosen type (lst1), the folder's path and its subfolders
// (lst2), the types (cmb1) and the drive (cmb2), in the stand-in's own
// template or the caller's. A hook sees every message first; its non-zero
// answer makes the dialog ignore the message.
#include <algorithm>
#include <map>
#include <mutex>

#include "dialogs/dlgbuild.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/resource.h"

namespace {

// Runs the old-style open and save dialogs: Run checks the OPENFILENAMEW, parses its filter into
// type names and patterns, picks the starting folder and shows either the caller's resource
// template or one built by OwnTemplate, with FileDlgProc as the procedure. The per-dialog
// FileDialog lives on Run's stack and is found again through t_dialogs, keyed by the dialog's
// handle, from WM_INITDIALOG until WM_NCDESTROY. Fill lists the folder into lst1, lst2 and cmb2
// from the patterns in force. Choose turns the edit field's text into a re-filter, a folder change
// or an answer written back into the caller's structure through Finish. The last error per thread
// goes to t_error for CommDlgExtendedError, and a test hook can make the next call fail with a
// chosen code.
thread_local DWORD t_error = 0;
// Guards g_failNext, which any thread may set through FailNextFileDialog and which Run reads and
// clears.
std::mutex g_failLock;
DWORD g_failNext = 0;

// State of one open dialog, owned by Run and only borrowed by the procedure; typeNames and
// typePatterns are parallel, and type indexes both zero-based while nFilterIndex is one-based.
struct FileDialog {
  OPENFILENAMEW* ofn = nullptr;
  bool save = false;
  std::u16string folder;  // no trailing backslash unless a root ("C:\")
  std::vector<std::u16string> typeNames;
  std::vector<std::u16string> typePatterns;
  int type = 0;
  size_t folderRows = 0;  // rows of lst2 that make the path
  // The value Run returns, set only by Finish, so it stays FALSE if the dialog ends any other way.
  BOOL result = FALSE;
};

// Thread-local because the modal dialog runs its procedure on the thread that called Run; entries
// are added at WM_INITDIALOG and erased at WM_NCDESTROY.
thread_local std::map<HWND, FileDialog*> t_dialogs;

// Upper-cases a to z only; any other character, accented letters included, compares as it is.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Recursive, case-blind for ASCII: '*' tries every split of the rest of the name, shortest first,
// and '?' takes exactly one character. For "*.TXT" against "a.txt", '*' first takes nothing and
// fails on '.' against 'a', then takes "a" and the rest matches.
bool Match(const char16_t* pattern, const char16_t* name) {
  if (!*pattern) return !*name;
  if (*pattern == u'*') {
    for (const char16_t* n = name;; ++n) {
      if (Match(pattern + 1, n)) return true;
      if (!*n) return false;
    }
  }
  // A literal or '?' needs one more character, so a used-up name fails here.
  if (!*name) return false;
  if (*pattern != u'?' && Upper(*pattern) != Upper(*name)) return false;
  return Match(pattern + 1, name + 1);
}

// Patterns joined by ';'; "*.*" takes every name, dotted or not.
bool MatchAny(const std::u16string& patterns, const std::u16string& name) {
  size_t start = 0;
  // Using <= also checks the empty tail after a trailing ';'; empty patterns are skipped and never
  // match.
  while (start <= patterns.size()) {
    size_t end = patterns.find(u';', start);
    if (end == std::u16string::npos) end = patterns.size();
    std::u16string p = patterns.substr(start, end - start);
    while (!p.empty() && p.front() == u' ') p.erase(p.begin());
    // "*.*" is taken as match-all by name, since Match would otherwise demand a dot in the file
    // name.
    if (p == u"*.*" || (!p.empty() && Match(p.c_str(), name.c_str()))) return true;
    start = end + 1;
  }
  return false;
}

bool HasWildcard(const std::u16string& s) { return s.find_first_of(u"*?") != std::u16string::npos; }

// Adds a backslash only when the folder lacks one, so "C:\" and "a.txt" give "C:\a.txt"; an empty
// folder returns the name as it is, which OpenFolderRow relies on when it rebuilds a path from its
// root.
std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty()) return name;
  return folder.back() == u'\\' ? folder + name : folder + u"\\" + name;
}

// Drive paths (including "C:x") and UNC paths count as absolute; a path starting with a single
// backslash does not.
bool IsAbsolute(const std::u16string& s) {
  return (s.size() >= 2 && s[1] == u':') || (s.size() >= 2 && s[0] == u'\\' && s[1] == u'\\');
}

// A failed lookup counts as not a folder, so a missing path is treated as a file name.
bool IsFolder(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Drops repeated and trailing backslashes and turns a bare drive into its root: "C:\a\\b\" becomes
// "C:\a\b", and "C:" becomes "C:\".
std::u16string Normalised(std::u16string path) {
  // Collapse doubled backslashes after the root; keep "C:\" itself.
  std::u16string out;
  // The i > 2 test keeps the first characters as they are, so a UNC path's leading "\\" survives.
  for (size_t i = 0; i < path.size(); ++i)
    if (!(path[i] == u'\\' && !out.empty() && out.back() == u'\\' && i > 2)) out += path[i];
  while (out.size() > 3 && out.back() == u'\\') out.pop_back();
  if (out.size() == 2 && out[1] == u':') out += u'\\';
  return out;
}

// Splits a folder into the rows lst2 shows: a drive root as one element, then each non-empty name,
// so "C:\a\b" gives "C:\", "a", "b". A UNC path yields its names only, without the leading
// backslashes.
std::vector<std::u16string> Components(const std::u16string& folder) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  if (folder.size() >= 3 && folder[1] == u':') {
    parts.push_back(folder.substr(0, 3));
    start = 3;
  }
  while (start < folder.size()) {
    size_t end = folder.find(u'\\', start);
    if (end == std::u16string::npos) end = folder.size();
    if (end > start) parts.push_back(folder.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The 8.3 spelling of an existing path; the path itself otherwise.
std::u16string ShortPath(const std::u16string& path) {
  // GetShortPathNameW returns 0 on failure and the size it needs when MAX_PATH is too small; both
  // fall back to the path as given.
  WCHAR buf[MAX_PATH] = {};
  DWORD n = GetShortPathNameW(path.c_str(), buf, MAX_PATH);
  return n && n < MAX_PATH ? std::u16string(buf, n) : path;
}

// The last element of a path.
std::u16string LastElement(const std::u16string& path) {
  size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Answers 0 when the template has no control with that id, so a caller's template may leave any of
// them out.
LRESULT Item(HWND h, int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  HWND c = GetDlgItem(h, id);
  return c ? SendMessageW(c, msg, wp, lp) : 0;
}

// A wildcard typed in edt1 wins over the selected type; with no valid type (no filter, or the -1
// of an empty CB_GETCURSEL) every file is listed.
std::u16string Patterns(FileDialog* d, HWND h) {
  std::u16string typed(256, u'\0');
  // GetDlgItemTextW returns the count copied, at most 255 here, so the string is cut to it.
  typed.resize(GetDlgItemTextW(h, edt1, typed.data(), 256));
  if (HasWildcard(typed)) return typed;
  if (d->type >= 0 && static_cast<size_t>(d->type) < d->typePatterns.size()) return d->typePatterns[d->type];
  return u"*.*";
}

// Lists d->folder afresh: matching files into lst1, then into lst2 the path's components with the
// last one selected followed by the subfolders, and one drive entry into cmb2. Folders are never
// filtered by the patterns.
void Fill(FileDialog* d, HWND h, const std::u16string& patterns) {
  std::vector<std::u16string> files, folders;
  WIN32_FIND_DATAW fd;
  // Every entry is enumerated and filtered by MatchAny rather than by the find pattern, so
  // ';'-joined lists and "*.*" work.
  HANDLE find = FindFirstFileW(Join(d->folder, u"*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::u16string name(fd.cFileName);
      if (name == u"." || name == u"..") continue;
      // An old program that takes no long names sees the 8.3 ones.
      if ((d->ofn->Flags & OFN_NOLONGNAMES) && fd.cAlternateFileName[0]) name = fd.cAlternateFileName;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(name);
      else if (MatchAny(patterns, name)) files.push_back(name);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  // Listed as a person reads them: without case.
  auto noCase = [](const std::u16string& a, const std::u16string& b) {
    // Case-blind order through Upper, so "a" sorts before "B" and "b.txt" ties with "B.TXT".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return Upper(x) < Upper(y); });
  };
  std::sort(files.begin(), files.end(), noCase);
  std::sort(folders.begin(), folders.end(), noCase);
  Item(h, lst1, LB_RESETCONTENT);
  for (const auto& f : files) Item(h, lst1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  Item(h, lst2, LB_RESETCONTENT);
  std::vector<std::u16string> parts = Components(d->folder);
  for (const auto& p : parts) Item(h, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
  // OpenFolderRow uses this count to tell path rows from subfolder rows, so it must match the rows
  // just added.
  d->folderRows = parts.size();
  if (!parts.empty()) Item(h, lst2, LB_SETCURSEL, parts.size() - 1);
  for (const auto& f : folders) Item(h, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  // Drive letter taken from the folder and shown lower-case; a UNC or driveless folder shows "c:".
  std::u16string drive = d->folder.size() >= 2 && d->folder[1] == u':' ? std::u16string{d->folder[0], u':'} : u"c:";
  for (auto& c : drive) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  Item(h, cmb2, CB_RESETCONTENT);
  Item(h, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.c_str()));
  Item(h, cmb2, CB_SETCURSEL, 0);
}

// Stores the return value and the thread's error before ending the modal loop; Run returns
// d->result, not the value passed to EndDialog.
void Finish(FileDialog* d, HWND h, BOOL result, DWORD error) {
  d->result = result;
  t_error = error;
  EndDialog(h, result);
}

// The dialog's own OK: re-filter, open a folder, or give the chosen path.
void Choose(FileDialog* d, HWND h) {
  // Reads up to 1023 characters; after trimming blanks an empty field leaves the dialog open.
  std::u16string name(1024, u'\0');
  name.resize(GetDlgItemTextW(h, edt1, name.data(), 1024));
  while (!name.empty() && name.back() == u' ') name.pop_back();
  while (!name.empty() && name.front() == u' ') name.erase(name.begin());
  if (name.empty()) return;
  // A wildcard name becomes the filter for lst1 without changing the type selection.
  if (HasWildcard(name)) {
    Fill(d, h, name);
    return;
  }
  OPENFILENAMEW* ofn = d->ofn;
  std::u16string result;
  WORD offset = 0, extension = 0;
  // Several names only with multi-select, a blank in the text and no absolute path; the result is
  // the folder, a blank and the names as typed, so "C:\docs" and "a.txt b.txt" give "C:\docs a.txt
  // b.txt" with nFileOffset 8.
  bool several = (ofn->Flags & OFN_ALLOWMULTISELECT) && name.find(u' ') != std::u16string::npos && !IsAbsolute(name);
  if (several) {
    // Blanks separate the names: a folder with one goes by its 8.3 name.
    std::u16string folder = d->folder.find(u' ') == std::u16string::npos ? d->folder : ShortPath(d->folder);
    result = folder + u" " + name;
    offset = static_cast<WORD>(folder.size() + 1);
  } else {
    // A relative name is taken inside the current folder; a name that is a folder moves there,
    // clears the field and relists instead of finishing.
    std::u16string full = Normalised(IsAbsolute(name) ? name : Join(d->folder, name));
    if (IsFolder(full)) {
      d->folder = full;
      SetDlgItemTextW(h, edt1, u"");
      Fill(d, h, Patterns(d, h));
      return;
    }
    // A default extension is added only when the last element has no dot: "C:\v1.2\notes" with
    // lpstrDefExt "txt" becomes "C:\v1.2\notes.txt", with nFileOffset 8 and nFileExtension 14.
    size_t slash = full.rfind(u'\\');
    size_t nameAt = slash == std::u16string::npos ? 0 : slash + 1;
    size_t dot = full.rfind(u'.');
    if ((dot == std::u16string::npos || dot < nameAt) && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
      full += u".";
      full += ofn->lpstrDefExt;
      dot = full.rfind(u'.');
    }
    result = full;
    offset = static_cast<WORD>(nameAt);
    // nFileExtension is the index after the dot, or 0 when the name has none.
    extension = dot != std::u16string::npos && dot >= nameAt ? static_cast<WORD>(dot + 1) : 0;
  }
  // Counts the terminating zero; nFileOffset and nFileExtension are WORDs, hence the 0xFFFF limit
  // as well as nMaxFile.
  size_t needed = result.size() + 1;
  if (needed > ofn->nMaxFile || needed > 0xFFFF) {
    // The size needed goes into the buffer's first two bytes.
    if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(needed, 0xFFFF));
    Finish(d, h, FALSE, FNERR_BUFFERTOOSMALL);
    return;
  }
  // The copy writes no terminator, so it is set next; both fit because needed is at most nMaxFile.
  result.copy(ofn->lpstrFile, result.size());
  ofn->lpstrFile[result.size()] = 0;
  ofn->nFileOffset = offset;
  ofn->nFileExtension = extension;
  // The title is everything from nFileOffset on, cut to fit nMaxFileTitle with its terminator;
  // with several names it holds all of them.
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
    std::u16string title = result.substr(offset);
    size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    title.copy(ofn->lpstrFileTitle, n);
    ofn->lpstrFileTitle[n] = 0;
  }
  // Read-only state goes into Flags only when the template has chx1; otherwise Flags keep what the
  // caller set.
  if (HWND ro = GetDlgItem(h, chx1)) {
    if (SendMessageW(ro, BM_GETCHECK, 0, 0) == BST_CHECKED) ofn->Flags |= OFN_READONLY;
    else ofn->Flags &= ~OFN_READONLY;
  }
  // Back to one-based: type 0 gives 1, and a cmb1 with nothing selected (-1) gives 0.
  ofn->nFilterIndex = static_cast<DWORD>(d->type + 1);
  Finish(d, h, TRUE, 0);
}

// Copies the lst1 selection into edt1: each selected row of a multi-select list, or the single
// current row, joined by blanks. LB_GETSELCOUNT gives LB_ERR on a single-selection list, which
// leads to the LB_GETCURSEL branch.
void NamesFromList(FileDialog* d, HWND h) {
  HWND list = GetDlgItem(h, lst1);
  if (!list) return;
  LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
  std::vector<int> rows;
  if (count > 0) {
    rows.resize(static_cast<size_t>(count));
    SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rows.data()));
  } else {
    LRESULT sel = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (sel >= 0) rows.push_back(static_cast<int>(sel));
  }
  std::u16string names;
  for (int row : rows) {
    LRESULT len = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (len < 0) continue;
    // One extra element for the terminator LB_GETTEXT writes, then cut back to len.
    std::u16string t(static_cast<size_t>(len) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(t.data()));
    t.resize(static_cast<size_t>(len));
    // A multi-selection separates names by blanks: a name with one goes by its 8.3 name.
    if ((d->ofn->Flags & OFN_ALLOWMULTISELECT) && t.find(u' ') != std::u16string::npos)
      t = LastElement(ShortPath(Join(d->folder, t)));
    if (!names.empty()) names += u' ';
    names += t;
  }
  SetDlgItemTextW(h, edt1, names.c_str());
}

// A row before folderRows is a path component, so the path is rebuilt from the root through that
// row, e.g. row 1 of "C:\a\b" gives "C:\a"; a later row is a subfolder of the current folder.
void OpenFolderRow(FileDialog* d, HWND h, int row) {
  HWND list = GetDlgItem(h, lst2);
  if (!list || row < 0) return;
  std::vector<std::u16string> parts = Components(d->folder);
  std::u16string folder;
  if (static_cast<size_t>(row) < d->folderRows) {
    for (int i = 0; i <= row && static_cast<size_t>(i) < parts.size(); ++i) folder = Join(folder, parts[static_cast<size_t>(i)]);
  } else {
    LRESULT len = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (len < 0) return;
    std::u16string t(static_cast<size_t>(len) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(t.data()));
    t.resize(static_cast<size_t>(len));
    folder = Join(d->folder, t);
  }
  // Normalised before Fill so the next Components call splits the new folder the same way.
  d->folder = Normalised(folder);
  Fill(d, h, Patterns(d, h));
}

// Fills whichever controls the template has; runs during WM_INITDIALOG before the hook sees that
// message.
void Init(FileDialog* d, HWND h) {
  OPENFILENAMEW* ofn = d->ofn;
  if (ofn->lpstrTitle) SetWindowTextW(h, ofn->lpstrTitle);
  for (const auto& n : d->typeNames) Item(h, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  // d->type is 0 even with no types, and CB_SETCURSEL then finds no row.
  Item(h, cmb1, CB_SETCURSEL, static_cast<WPARAM>(d->type));
  if (HWND ro = GetDlgItem(h, chx1)) {
    if (ofn->Flags & OFN_HIDEREADONLY) ShowWindow(ro, SW_HIDE);
    SendMessageW(ro, BM_SETCHECK, (ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  if (!(ofn->Flags & OFN_SHOWHELP))
    if (HWND help = GetDlgItem(h, pshHelp)) ShowWindow(help, SW_HIDE);
  // Only the name part of an absolute path is shown, since Run took its folder as the starting one
  // unless lpstrInitialDir was set.
  std::u16string first = ofn->lpstrFile && ofn->lpstrFile[0] ? std::u16string(ofn->lpstrFile) : std::u16string();
  size_t slash = first.rfind(u'\\');
  if (slash != std::u16string::npos && IsAbsolute(first)) first = first.substr(slash + 1);
  SetDlgItemTextW(h, edt1, first.c_str());
  Fill(d, h, Patterns(d, h));
}

// The hook sees WM_INITDIALOG with the OPENFILENAMEW as lParam and its answer becomes the
// dialog's; later messages reach it first with their own parameters.
INT_PTR CALLBACK FileDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  FileDialog* d = nullptr;
  if (msg == WM_INITDIALOG) {
    d = reinterpret_cast<FileDialog*>(lp);
    t_dialogs[h] = d;
    Init(d, h);
    if ((d->ofn->Flags & OFN_ENABLEHOOK) && d->ofn->lpfnHook)
      return static_cast<INT_PTR>(d->ofn->lpfnHook(h, msg, wp, reinterpret_cast<LPARAM>(d->ofn)));
    return TRUE;
  }
  // Messages before WM_INITDIALOG or after WM_NCDESTROY have no state and get default handling.
  auto it = t_dialogs.find(h);
  if (it == t_dialogs.end()) return FALSE;
  d = it->second;
  // Erased first, so no later message reaches a FileDialog on a stack frame Run is about to leave.
  if (msg == WM_NCDESTROY) {
    t_dialogs.erase(it);
    return FALSE;
  }
  if ((d->ofn->Flags & OFN_ENABLEHOOK) && d->ofn->lpfnHook) {
    UINT_PTR answer = d->ofn->lpfnHook(h, msg, wp, lp);
    if (answer) return static_cast<INT_PTR>(answer);
    // The hook may have closed the dialog; the message is then taken as handled without touching
    // the state.
    if (!IsWindow(h) || !t_dialogs.count(h)) return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp);
  UINT code = HIWORD(wp);
  switch (id) {
    case IDOK:
      Choose(d, h);
      return TRUE;
    case IDCANCEL:
      Finish(d, h, FALSE, 0);
      return TRUE;
    case lst1:
      // A click copies the selected names into edt1; a double click then also acts as OK.
      if (code == LBN_SELCHANGE) NamesFromList(d, h);
      if (code == LBN_DBLCLK) {
        NamesFromList(d, h);
        Choose(d, h);
      }
      return TRUE;
    case lst2:
      // LB_GETCURSEL gives -1 when nothing is selected, which OpenFolderRow ignores.
      if (code == LBN_DBLCLK) OpenFolderRow(d, h, static_cast<int>(Item(h, lst2, LB_GETCURSEL)));
      return TRUE;
    case cmb1:
      if (code == CBN_SELCHANGE) {
        // A new type clears a typed wildcard so the type's own patterns apply, then relists.
        d->type = static_cast<int>(Item(h, cmb1, CB_GETCURSEL));
        std::u16string typed(256, u'\0');
        typed.resize(GetDlgItemTextW(h, edt1, typed.data(), 256));
        if (HasWildcard(typed)) SetDlgItemTextW(h, edt1, u"");
        Fill(d, h, Patterns(d, h));
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// Built when OFN_ENABLETEMPLATE is not set, with the standard control ids so Init, Fill and the
// procedure find the same controls as in a caller's template; positions are dialog units.
std::vector<BYTE> OwnTemplate(const OPENFILENAMEW* ofn, bool save) {
  using zwin_internal::DialogBuilder;
  DialogBuilder b(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 30, 30, 264, 140,
                  save ? u"Save As" : u"Open");
  // 0xFFFF is the id of labels no code looks up.
  b.Control(0xFFFF, zwin_internal::kStaticClass, u"", u"File &name:", SS_LEFT, 6, 6, 90, 9);
  b.Control(edt1, zwin_internal::kEditClass, u"", u"", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 6, 16, 90, 12,
            WS_EX_CLIENTEDGE);
  // Extended selection only with OFN_ALLOWMULTISELECT, which sends NamesFromList down the
  // LB_GETSELITEMS path.
  DWORD multi = (ofn->Flags & OFN_ALLOWMULTISELECT) ? LBS_EXTENDEDSEL : 0;
  b.Control(lst1, zwin_internal::kListBoxClass, u"", u"", LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | multi, 6,
            32, 90, 68, WS_EX_CLIENTEDGE);
  b.Control(0xFFFF, zwin_internal::kStaticClass, u"", u"&Folders:", SS_LEFT, 104, 6, 92, 9);
  b.Control(lst2, zwin_internal::kListBoxClass, u"", u"", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 104, 16, 92, 84,
            WS_EX_CLIENTEDGE);
  b.Control(0xFFFF, zwin_internal::kStaticClass, u"", save ? u"Save file as &type:" : u"List files of &type:", SS_LEFT,
            6, 104, 90, 9);
  b.Control(cmb1, zwin_internal::kComboBoxClass, u"", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 6, 114, 90, 60);
  b.Control(0xFFFF, zwin_internal::kStaticClass, u"", u"Dri&ves:", SS_LEFT, 104, 104, 92, 9);
  b.Control(cmb2, zwin_internal::kComboBoxClass, u"", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 104, 114, 92,
            60);
  b.Control(IDOK, zwin_internal::kButtonClass, u"", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 206, 6, 50, 14);
  b.Control(IDCANCEL, zwin_internal::kButtonClass, u"", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 206, 24, 50, 14);
  b.Control(pshHelp, zwin_internal::kButtonClass, u"", u"&Help", BS_PUSHBUTTON | WS_TABSTOP, 206, 46, 50, 14);
  b.Control(chx1, zwin_internal::kButtonClass, u"", u"&Read only", BS_AUTOCHECKBOX | WS_TABSTOP, 206, 68, 50, 12);
  return b.Bytes();
}

// Shared by both entry points: validates, parses the filter, picks the folder and runs the modal
// dialog; TRUE only when Choose finished with a path.
BOOL Run(LPOPENFILENAMEW ofn, bool save) {
  // Cleared first so a successful call reports 0 from CommDlgExtendedError.
  t_error = 0;
  {
    std::lock_guard<std::mutex> guard(g_failLock);
    // A pending test failure is taken once and cleared, before any validation.
    if (g_failNext) {
      t_error = g_failNext;
      g_failNext = 0;
      return FALSE;
    }
  }
  // Both the current structure size and the older, shorter one are accepted.
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || !ofn->nMaxFile) {
    t_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    t_error = CDERR_NOHOOK;
    return FALSE;
  }
  FileDialog d;
  d.ofn = ofn;
  d.save = save;
  // Types: pairs of display text and patterns, ended by an empty text.
  if (const WCHAR* f = ofn->lpstrFilter) {
    // At most 256 pairs; a pair with an empty pattern is kept but ends the list, and
    // "Text\0*.txt\0All\0*.*\0\0" gives two types.
    for (int pairs = 0; *f && pairs < 256; ++pairs) {
      std::u16string name(f);
      f += name.size() + 1;
      std::u16string pattern(f);
      f += pattern.size() + 1;
      d.typeNames.push_back(name);
      d.typePatterns.push_back(pattern);
      if (pattern.empty()) break;
    }
  }
  // An nFilterIndex of 0 or past the last type selects the first type.
  d.type = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= d.typeNames.size() ? static_cast<int>(ofn->nFilterIndex) - 1
                                                                             : 0;
  // The folder: lpstrInitialDir, else the folder of a full path in the
  // buffer, else the current directory.
  std::u16string first = ofn->lpstrFile[0] ? std::u16string(ofn->lpstrFile) : std::u16string();
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    d.folder = ofn->lpstrInitialDir;
  } else if (IsAbsolute(first) && first.rfind(u'\\') != std::u16string::npos) {
    d.folder = first.substr(0, first.rfind(u'\\'));
  } else {
    WCHAR cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    d.folder = cwd;
  }
  // Normalised so Components and Join see one form, e.g. "C:" becomes "C:\".
  d.folder = Normalised(d.folder);

  INT_PTR r;
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    // Looked up first so a missing resource reports CDERR_FINDRESFAILURE rather than a general
    // dialog failure.
    HRSRC found = FindResourceW(reinterpret_cast<HMODULE>(ofn->hInstance), ofn->lpTemplateName, RT_DIALOG);
    if (!found) {
      t_error = CDERR_FINDRESFAILURE;
      return FALSE;
    }
    r = DialogBoxParamW(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner, FileDlgProc,
                        reinterpret_cast<LPARAM>(&d));
  } else {
    // tpl outlives the dialog because DialogBoxIndirectParamW returns only when it ends.
    std::vector<BYTE> tpl = OwnTemplate(ofn, save);
    r = DialogBoxIndirectParamW(nullptr, tpl.data(), ofn->hwndOwner, FileDlgProc, reinterpret_cast<LPARAM>(&d));
  }
  // -1 means the dialog could not be created.
  if (r == -1) {
    t_error = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  return d.result;
}

}  // namespace

ZWINAPI BOOL GetOpenFileNameW(LPOPENFILENAMEW unnamedParam1) { return Run(unnamedParam1, false); }

ZWINAPI BOOL GetSaveFileNameW(LPOPENFILENAMEW unnamedParam1) { return Run(unnamedParam1, true); }

// Per thread: the error of the last dialog call made on this thread.
ZWINAPI DWORD CommDlgExtendedError(void) { return t_error; }

namespace zwin::test {

// The next Run on any thread fails with this code before validation; 0 cancels a pending failure.
void FailNextFileDialog(DWORD code) {
  std::lock_guard<std::mutex> guard(g_failLock);
  g_failNext = code;
}

}  // namespace zwin::test
