// zelmspl.DLL stand-in: the output library. A job goes to a file named by
// the printer's port: a folder gives "<job id>.zelm" in it, anything else is
// the file itself. Page and document calls go to a side log, the job file's
// name with ".log" behind it, one line per call ("StartDoc <job id>",
// "StartDoc" for the call without Ex, "StartPage", "EndPage", "EndDoc",
// "Close").
//
// The job folder is one every user may write, so either name may hold a
// link or a second name of some other file: both are opened as they are,
// never through a link, and the job is refused (no handle) when either is a
// link or has another name. A job whose write failed (a full disk) is
// removed at Close, so no cut job stays behind; its log stays.
//
// Knobs, DWORD values of the printer's printer data read at StartDoc:
//   "ZelmSplShortAfter"  once this many bytes went out, a write takes less
//                        than it was given (and says so)
//   "ZelmSplFailAfter"   once this many bytes went out, a write fails
#include <string>

#include "zelmout.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/spooler.h"

#define SPL_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr DWORD kNoLimit = ~0u;

struct SplJob {
  HANDLE file;
  HANDLE log;
  DWORD sent;
  DWORD shortAfter;
  DWORD failAfter;
  bool failed;  // a write failed: the job goes at Close
};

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
  if (needed < sizeof(PRINTER_INFO_2W)) return u"";
  std::string buffer(needed, '\0');
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  if (!GetPrinterW(printer, 2, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed) || !info->pPortName)
    return u"";
  return info->pPortName;
}

void Log(const SplJob* job, const std::string& line) {
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(job->log, end, nullptr, FILE_END)) return;
  std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(job->log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Opens (or makes) the file at path itself, never what a link there names;
// INVALID_HANDLE_VALUE with ERROR_ACCESS_DENIED when the entry is a link, a
// folder or a file with more than one name, which stays as it was.
HANDLE OpenPlain(const std::u16string& path, DWORD access) {
  HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) || info.nNumberOfLinks != 1) {
    CloseHandle(file);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

HANDLE Start(HANDLE printer, DWORD jobId, const char* call) {
  std::u16string port = PortOf(printer);
  if (port.empty()) return nullptr;
  std::u16string path = port;
  DWORD attributes = GetFileAttributesW(port.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    std::string id = std::to_string(jobId);
    if (path.back() != u'\\') path += u'\\';
    path += std::u16string(id.begin(), id.end()) + u".zelm";
  }
  HANDLE log = OpenPlain(path + u".log", GENERIC_WRITE);
  if (log == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE file = OpenPlain(path, GENERIC_WRITE | DELETE);
  // A job starts empty, as a file made anew would.
  if (file != INVALID_HANDLE_VALUE && !SetEndOfFile(file)) {
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    CloseHandle(log);
    SetLastError(error);
    return nullptr;
  }
  auto* job = new SplJob{file, log, 0, Knob(printer, u"ZelmSplShortAfter"), Knob(printer, u"ZelmSplFailAfter"), false};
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
  if (job->failed) {
    // Removed through its handle: the job file itself, whatever its name holds by now.
    FILE_DISPOSITION_INFO gone{1};
    SetFileInformationByHandle(job->file, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(job->file);
  CloseHandle(job->log);
  delete job;
}
