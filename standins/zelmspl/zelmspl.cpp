// zelmspl.DLL stand-in: the output library. A job goes to a file named by
// the printer's port: a folder gives "<job id>.zelm" in it, anything else is
// the file itself. Page and document calls go to a side log, the job file's
// name with ".log" behind it, one line per call ("StartDoc <job id>",
// "StartDoc" for the call without Ex, "StartPage", "EndPage", "EndDoc",
// "Close").
//
// The job folder is one every user may write, so anything may already stand
// at either name. Job and log are made new, never opened as they are: where
// a plain file of one name stands at a job's name in a folder, the job takes
// the next free number ("<job id + 1>.zelm", ...), and the file there stays
// as it was. A link, a folder or a file with another name there refuses the
// job (no handle, ERROR_ACCESS_DENIED). A port that names a file is opened
// as it is (never through a link), each job replacing the last. A refused
// job leaves no file of its own, log included. A job
// whose write failed (a full disk) is removed at Close, so no cut job stays
// behind; its log stays. ZelmSplJobFile tells a host which file an open job
// went to.
//
// Knobs, DWORD values of the printer's printer data read at StartDoc:
//   "ZelmSplShortAfter"  once this many bytes went out, a write takes less
//                        than it was given (and says so)
//   "ZelmSplFailAfter"   once this many bytes went out, a write fails
#include <map>
#include <mutex>
#include <string>

#include "zelmout.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/spooler.h"

#define SPL_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr DWORD kNoLimit = ~0u;
constexpr DWORD kNamesTried = 1000;  // numbers tried past the job's own before the job is refused

struct SplJob {
  HANDLE file;
  HANDLE log;
  DWORD sent;
  DWORD shortAfter;
  DWORD failAfter;
  bool failed;  // a write failed: the job goes at Close
  DWORD jobId;
};

// The file of each open job, by job id, for ZelmSplJobFile.
std::mutex g_lock;
std::map<DWORD, std::u16string>* g_files;

void NoteFile(DWORD jobId, const std::u16string* path) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!path && !g_files) return;
  if (!g_files) g_files = new std::map<DWORD, std::u16string>();
  if (path) {
    (*g_files)[jobId] = *path;
    return;
  }
  g_files->erase(jobId);
  // The library is unloaded after each document: nothing may stay behind.
  if (g_files->empty()) {
    delete g_files;
    g_files = nullptr;
  }
}

DWORD Knob(HANDLE printer, const char16_t* name) {
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), sizeof(value),
                      &needed) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return kNoLimit;
  return value;
}

std::u16string PortOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return u"";  // GetPrinterW's error stands
  std::string buffer(needed, '\0');
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  if (!GetPrinterW(printer, 2, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed)) return u"";
  if (!info->pPortName || !info->pPortName[0]) {
    SetLastError(ERROR_INVALID_NAME);
    return u"";
  }
  return info->pPortName;
}

void Log(const SplJob* job, const std::string& line) {
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(job->log, end, nullptr, FILE_END)) return;
  std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(job->log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool Remove(HANDLE file) {
  FILE_DISPOSITION_INFO gone{1};
  return SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone) != FALSE;
}

// Whether what stands at path is a plain file of one name, never opened for
// its contents.
bool PlainFileAt(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
    return false;
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool plain = GetFileInformationByHandle(file, &info) &&
                     !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
                     info.nNumberOfLinks == 1;
  CloseHandle(file);
  return plain;
}

// Makes the file at path, never opening what stands there. On a clash
// ERROR_FILE_EXISTS when that is a plain file (the caller may take another
// name), else ERROR_ACCESS_DENIED.
HANDLE MakeNew(const std::u16string& path, DWORD access) {
  HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file != INVALID_HANDLE_VALUE) return file;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED)
    SetLastError(PlainFileAt(path) ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
  else
    SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// Opens (or makes) the file at path itself, never what a link there names;
// INVALID_HANDLE_VALUE with ERROR_ACCESS_DENIED when the entry is a link, a
// folder or a file with more than one name, which stays as it was. *made
// (when given) tells whether this call made it.
HANDLE OpenPlain(const std::u16string& path, DWORD access, bool* made) {
  HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (made) *made = GetLastError() != ERROR_ALREADY_EXISTS;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) || info.nNumberOfLinks != 1) {
    CloseHandle(file);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// The port's own file, the administrator's choice: each job replaces the
// last, and the log runs on. False with the last error set; a log this call
// made goes again.
bool OpenPortFile(const std::u16string& path, HANDLE* file, HANDLE* log) {
  bool logMade = false;
  *log = OpenPlain(path + u".log", GENERIC_WRITE | DELETE, &logMade);
  if (*log == INVALID_HANDLE_VALUE) return false;
  *file = OpenPlain(path, GENERIC_WRITE | DELETE, nullptr);
  // A job starts empty, as a file made anew would.
  if (*file != INVALID_HANDLE_VALUE && !SetEndOfFile(*file)) {
    const DWORD error = GetLastError();
    CloseHandle(*file);
    *file = INVALID_HANDLE_VALUE;
    SetLastError(error);
  }
  if (*file != INVALID_HANDLE_VALUE) return true;
  const DWORD error = GetLastError();
  if (logMade) Remove(*log);
  CloseHandle(*log);
  SetLastError(error);
  return false;
}

// Job file and log at one name, both made new; false with the last error
// set, and nothing of either left.
bool MakeJob(const std::u16string& path, HANDLE* file, HANDLE* log) {
  *file = MakeNew(path, GENERIC_WRITE | DELETE);
  if (*file == INVALID_HANDLE_VALUE) return false;
  *log = MakeNew(path + u".log", GENERIC_WRITE | DELETE);
  if (*log != INVALID_HANDLE_VALUE) return true;
  const DWORD error = GetLastError();
  Remove(*file);
  CloseHandle(*file);
  SetLastError(error);
  return false;
}

HANDLE Start(HANDLE printer, DWORD jobId, const char* call) {
  std::u16string port = PortOf(printer);
  if (port.empty()) return nullptr;
  DWORD attributes = GetFileAttributesW(port.c_str());
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::u16string path;
  HANDLE file = INVALID_HANDLE_VALUE, log = INVALID_HANDLE_VALUE;
  bool made = false;
  if (!folder) {
    path = port;
    made = OpenPortFile(path, &file, &log);
  } else {
    if (port.back() != u'\\') port += u'\\';
    for (unsigned long long n = jobId; !made && n <= static_cast<unsigned long long>(jobId) + kNamesTried; ++n) {
      std::string number = std::to_string(n);
      path = port + std::u16string(number.begin(), number.end()) + u".zelm";
      made = MakeJob(path, &file, &log);
      if (!made && GetLastError() != ERROR_FILE_EXISTS) break;
    }
  }
  if (!made) return nullptr;
  auto* job = new SplJob{file, log, 0, Knob(printer, u"ZelmSplShortAfter"), Knob(printer, u"ZelmSplFailAfter"), false,
                         jobId};
  NoteFile(jobId, &path);
  Log(job, std::string(call) + " " + std::to_string(jobId));
  return job;
}

}  // namespace

SPL_API HANDLE DrvSplStartDocEx(HANDLE printer, DWORD jobId) { return Start(printer, jobId, "StartDocEx"); }
SPL_API HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) { return Start(printer, jobId, "StartDoc"); }

SPL_API void DrvSplStartPage(HANDLE output) {
  if (output) Log(static_cast<SplJob*>(output), "StartPage");
}

SPL_API BOOL DrvSplWritePrinter(HANDLE output, LPVOID bytes, DWORD count, LPDWORD written) {
  if (written) *written = 0;
  auto* job = static_cast<SplJob*>(output);
  if (!job || !written || (count != 0 && !bytes)) return FALSE;
  if (job->failAfter != kNoLimit && job->sent + count > job->failAfter) {
    job->failed = true;
    return FALSE;
  }
  DWORD take = count;
  if (job->shortAfter != kNoLimit && job->sent + count > job->shortAfter)
    take = job->sent < job->shortAfter ? job->shortAfter - job->sent : 0;
  DWORD done = 0;
  if (take != 0 && !WriteFile(job->file, bytes, take, &done, nullptr)) {
    job->failed = true;
    return FALSE;
  }
  job->sent += done;
  *written = done;
  return TRUE;
}

SPL_API void DrvSplEndPage(HANDLE output) {
  if (output) Log(static_cast<SplJob*>(output), "EndPage");
}

SPL_API void DrvSplEndDoc(HANDLE output) {
  if (output) Log(static_cast<SplJob*>(output), "EndDoc");
}

SPL_API void DrvSplClose(HANDLE output) {
  auto* job = static_cast<SplJob*>(output);
  if (!job) return;
  Log(job, "Close");
  // Removed through its handle: the job file itself, whatever its name holds by now.
  if (job->failed) Remove(job->file);
  NoteFile(job->jobId, nullptr);
  CloseHandle(job->file);
  CloseHandle(job->log);
  delete job;
}

// The file an open job of this id writes to: its length in characters, the
// name copied with its zero when buffer holds it; 0 when no such job is open.
SPL_API DWORD ZelmSplJobFile(DWORD jobId, LPWSTR buffer, DWORD chars) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_files) return 0;
  auto it = g_files->find(jobId);
  if (it == g_files->end()) return 0;
  const std::u16string& path = it->second;
  if (buffer && chars > path.size()) {
    path.copy(buffer, path.size());
    buffer[path.size()] = 0;
  }
  return static_cast<DWORD>(path.size());
}
