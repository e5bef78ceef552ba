// Status 1: applies a preset file to the instance's settings, or reads its
// name and comment without changing them. The file is only read; a
// restore's own write-backs stay behind the list-path checks of the store.
#include <cstring>

#include "api/api_devmode.h"
#include "api/api_instance.h"
#include "api/status_handlers.h"
#include "api/status_set.h"
#include "services/ini_journal.h"
#include "services/ini_lock.h"
#include "services/ini_text.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "services/paths.h"
#include "services/process_locks.h"
#include "services/text_convert.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "status/status_paths.h"
#include "status/status_read_paths.h"
#include "store/item_store.h"
#include "store/settings_files.h"
#include "zelmexc.h"
#include "zwin/codepage.h"
#include "zwin/files.h"
#include "zwin/kernel.h"

namespace {

constexpr int kRecordSize = 824;
constexpr size_t kPathOffset = 4;
constexpr size_t kPathWidth = 260;
constexpr size_t kNameOffset = 264;
constexpr int kNameWidth = 37;
constexpr size_t kCommentOffset = 301;
constexpr int kCommentWidth = 513;
constexpr WORD kItemPrintMethod = 209;
constexpr WORD kItemMarginSwitch = 67;
constexpr WORD kLockCapability = 2;
constexpr DWORD kGetFlags = 0x8000;
// Job values: the user code comes from the library, the job fields go to it.
constexpr DWORD kFetchBits = 0x1;
constexpr DWORD kStoreBits = 0x2 | 0x4 | 0x8 | 0x10 | 0x80 | 0x800;

void Fail(SettingsContext* c, int code) { DrvSetLastErrorCode(DrvApiHandleOf(c), code); }

// The record's path as UTF-16: terminated inside its field, absolute, no
// device form, and an existing file. 0 otherwise.
int RecordPath(const void* r, WCHAR* path) {
  const char* field = static_cast<const char*>(r) + kPathOffset;
  if (!memchr(field, 0, kPathWidth)) return 0;
  if (MultiByteToWideChar(CP_ACP, 0, field, -1, path, kPathChars) <= 0) return 0;
  return StatusReadablePath(path);
}

// The file's locked items against the current ones, without a message.
int LockedValuesAgree(SettingsContext* c, const WCHAR* path, const WCHAR* printer) {
  char* text = IniTextLoad(path);
  if (!text) return 0;
  const int agree = DrvCheckLockedValues(c, path, IniTextFindSection(printer, text), kXferSilent);
  IniTextFree(text);
  return agree;
}

// Every backslash followed by 'n' becomes CR LF; the trail byte of a
// double-byte character is never taken for a backslash.
void LineBreaks(char* text) {
  for (size_t i = 0; text[i]; ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(text[i]))) {
      if (!text[i + 1]) break;
      ++i;
      continue;
    }
    if (text[i] == '\\' && text[i + 1] == 'n') {
      text[i] = '\r';
      text[i + 1] = '\n';
      ++i;
    }
  }
}

}  // namespace

int DrvSetStatusPresetFile(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG method = static_cast<LONG>(ItemGet(c, kItemPrintMethod, nullptr));
  if (method == 3 || method == 5 || method == 7) return -1;
  WCHAR path[kPathChars] = {};
  if (!RecordPath(r, path)) {
    Fail(c, ZELM_ERR_BAD_PATH);
    return -1;
  }
  if (IsCapabilityOn(c, kLockCapability) && IsAnyLockBitSet(c)) {
    auto* printer = static_cast<WCHAR*>(MemAlloc(kPathChars * sizeof(WCHAR)));
    if (!printer) {
      Fail(c, ZELM_ERR_INTERNAL);
      return -1;
    }
    const WCHAR* name = PrinterNameGet(c);
    lstrcpynW(printer, name ? name : u"", kPathChars);
    const int agree = LockedValuesAgree(c, path, printer);
    MemFree(printer);
    if (!agree) return -1;
  }
  if (c->workArea) c->workArea->chapterListLoaded = 1;
  // The restore writes the stores back even for a file it refuses: the
  // call's record of the settings ini puts back the keys it writes. A file
  // that cannot be read first is not written at all.
  if (!DrvJournalNoteArea3(c)) {
    Fail(c, ZELM_ERR_INTERNAL);
    return -1;
  }
  // Silent: an application's call never waits on a message box; the
  // refusal comes back as error 1001.
  DrvRestoreSettingsFile(c->printerHandle, path, kXferSilent, c);
  // A refused file hands nothing to the job-information library.
  if (GetSettingsLoadStatus(c) == static_cast<LONG>(kLoadHeaderRefused)) {
    Fail(c, ZELM_ERR_FILE_MODEL);
    return -1;
  }
  if (ItemGet(c, kItemMarginSwitch, nullptr) == 0) DrvClearMarginItems(c);
  DrvFetchJobValues(c, kFetchBits);
  DrvStoreJobValues(c, kStoreBits);
  DrvSaveDocumentItems(c->printerHandle, c);
  return 1;
}

int DrvGetStatusPresetFile(SettingsContext* c, int, void* r, int) {
  if (!r) return kRecordSize;
  WCHAR path[kPathChars] = {};
  if (!RecordPath(r, path)) {
    Fail(c, ZELM_ERR_BAD_PATH);
    return -1;
  }
  // The restore under the get writes the file's entries back to the stores;
  // the get puts back every key of the settings ini it wrote, and writes
  // nothing when the file cannot be read first.
  // Its writes and the put-back are one turn of the settings ini (the
  // order of the two locks as in the set pipeline).
  const WCHAR* ini = UserIniPath(c);
  if (LockGlobalMutex(c) != ERROR_SUCCESS) {
    Fail(c, ZELM_ERR_INTERNAL);
    return -1;
  }
  IniLock lock;
  const int locked = IniLockTake(ini, &lock);
  IniJournal* journal = locked && ini && ini[0] ? IniJournalCreate(ini) : nullptr;
  if (!locked || (ini && ini[0] && (!journal || !IniJournalTakeBefore(journal)))) {
    IniJournalFree(journal);
    IniLockRelease(&lock);
    UnlockGlobalMutex(c);
    Fail(c, ZELM_ERR_INTERNAL);
    return -1;
  }
  IniJournalWatch(journal, 1);
  DevmodeHistoryPush(c);
  DrvRestoreSettingsFile(c->printerHandle, path, kGetFlags, c);
  const LONG status = GetSettingsLoadStatus(c);
  DevmodeHistoryPop(c, 1);
  IniJournalWatch(journal, 0);
  const int back = journal ? IniJournalPutBack(journal) : 1;
  IniJournalFree(journal);
  IniLockRelease(&lock);
  UnlockGlobalMutex(c);
  if (!back) {
    Fail(c, ZELM_ERR_INTERNAL);
    return -1;
  }
  if (status == static_cast<LONG>(kLoadHeaderRefused)) {
    Fail(c, ZELM_ERR_FILE_MODEL);
    return -1;
  }
  const WCHAR* printer = PrinterNameGet(c);
  WCHAR name[kNameWidth] = {};
  WCHAR comment[kCommentWidth] = {};
  IniReadString(printer, u"wdmPresetName", u"", name, kNameWidth, path);
  IniReadString(printer, u"wdmPresetComment", u"", comment, kCommentWidth, path);
  char* bytes = static_cast<char*>(r);
  WideToAnsi(bytes + kNameOffset, name, kNameWidth);
  WideToAnsi(bytes + kCommentOffset, comment, kCommentWidth);
  LineBreaks(bytes + kCommentOffset);
  return kRecordSize;
}
