// zelmspl.DLL stand-in: the output library. A job goes to a file named by
// the printer's port: a folder gives "<job id>.zelm" in it, anything else is
// the file itself. Page and document calls go to a side log, the job file's
// name with ".log" behind it, one line per call ("StartDoc <job id>",
// "StartDoc" for the call without Ex, "StartPage", "EndPage", "EndDoc",
// "Close").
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
  std::u16string logPath;
  DWORD sent;
  DWORD shortAfter;
  DWORD failAfter;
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
  HANDLE file = CreateFileW(job->logPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);
  std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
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
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  auto* job = new SplJob{file, path + u".log", 0, Knob(printer, u"ZelmSplShortAfter"),
                         Knob(printer, u"ZelmSplFailAfter")};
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
  if (job->failAfter != kNoLimit && job->sent + count > job->failAfter) return FALSE;
  DWORD take = count;
  if (job->shortAfter != kNoLimit && job->sent + count > job->shortAfter)
    take = job->sent < job->shortAfter ? job->shortAfter - job->sent : 0;
  DWORD done = 0;
  if (take != 0 && !WriteFile(job->file, bytes, take, &done, nullptr)) return FALSE;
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
  CloseHandle(job->file);
  delete job;
}
