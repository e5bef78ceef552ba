// The driver's common file dialogs: the block, its preparation from the
// kind table, the run with its remembered folders, and the hook that checks
// the chosen file before the dialog may close.
#pragma once

#include "model/model_db.h"
#include "zwin/dialogs.h"
#include "zwin/types.h"

constexpr DWORD kFileDialogBufferChars = 1025;
// Paths the file dialogs hand on must fit MAX_PATH with their terminator.
constexpr size_t kFileDialogPathLimit = 260;

// One zero-filled allocation: the record and its four buffers.
struct FileDialogBlock {
  OPENFILENAMEW record;
  WCHAR fileName[kFileDialogBufferChars];
  WCHAR folder[kFileDialogBufferChars];
  WCHAR title[kFileDialogBufferChars];
  WCHAR filter[kFileDialogBufferChars];
};

// One file-dialog kind: its page flag, filter text and title string ids,
// default pattern, remembered-folder key (null: none) and the control whose
// item receives the chosen path (0: none).
struct FileDialogKind {
  DWORD flag;
  WORD filterTextId;
  WORD titleId;
  const WCHAR* pattern;
  const WCHAR* folderKey;
  WORD pathControl;
  WORD saveDialog;  // 1: GetSaveFileNameW
};

const FileDialogKind* GetFileDialogKinds(DWORD* count);
const FileDialogKind* FindFileDialogKind(DWORD pageFlags);

// The file-dialog action codes of the open/save dialog's buttons.
constexpr WORD kFileActionSave = 5001;
constexpr WORD kFileActionRestore = 5002;
constexpr WORD kFileActionDelete = 5003;

// The remembered-folder key of the page's flags, or null.
const WCHAR* FileDialogFolderKey(DWORD pageFlags);
// The remembered folder into the buffer (size characters); 1 when non-empty.
int FileDialogLoadFolder(SettingsContext* context, DWORD pageFlags, WCHAR* buffer, DWORD size);
// Remembers the folder part of the path under the page's key; 0 without one.
int FileDialogSaveFolder(SettingsContext* context, DWORD pageFlags, const WCHAR* path);

void FileDialogPrepare(SettingsContext* context, PageRecord* page, FileDialogBlock* block, HWND parent);
// The common dialog's result; the chosen path stored where the kind says.
BOOL FileDialogRun(SettingsContext* context, PageRecord* page, FileDialogBlock* block);
// Steps of OpenDriverDialog for a file-dialog page: block, prepare, run and
// the action the dialog asked for. -1 without memory.
INT_PTR OpenDriverFileDialog(SettingsContext* context, PageRecord* page, HWND parent);

UINT_PTR FileDialogHookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The colour-profile browse (page flags 0x4000): the hook the builder
// installs in place of FileDialogHookProc.
UINT_PTR ProfileBrowseDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Row n of the folder list into buffer (cap characters): its length, or -1
// when there is no such row or it does not fit.
typedef int (*ProfileBrowseRowReader)(void* rows, int row, WCHAR* buffer, size_t cap);
// The path the browse tests for a typed name: as typed with a drive ("X:");
// after row 0 (the drive) when it starts with a backslash; else after row 0
// and rows 1 to selected, each followed by a backslash. False, and out
// empty, when it would need more than cap characters with its terminator.
bool ProfileBrowseJoinPath(const WCHAR* name, ProfileBrowseRowReader readRow, void* rows, int selected, WCHAR* out,
                           size_t cap);

// 1 when the file is one of the printer's preset or quality-list files.
int IsUserListFile(SettingsContext* context, const WCHAR* file);
