// Output-filter stand-in. Open finds its own entry in the chain (its module
// path) and loads the entry after it: another filter, opened through its
// interface, or the output library when that entry is the last before the
// null one. Every call is forwarded down the chain; when the output library
// refuses the job at StartDoc, every write fails with the library's error. The filter logs to its
// module path with ".log" behind it, one line per event:
//   "Open <count>", "Chain <n> <entry>" for each entry, "Next <entry>",
//   "StartDoc <job id>", "StartPage", "EndPage", "EndDoc", "Bytes <n>"
//   (written through it, at EndDoc), "Close".
//
// Knobs, stand-in environment variables read at every call: the filter's
// file name (as its module path ends) or "*" for every filter.
//   ZELMFILTER_REFUSE_OPEN     Open answers FALSE
//   ZELMFILTER_FAIL_ENDPAGE    EndPage answers FALSE
#include <cstring>
#include <string>

#include "zelmout.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/text.h"

#define FILTER_API extern "C" __attribute__((visibility("default")))

namespace {

HINSTANCE g_self = nullptr;

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::string SelfPath() {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(g_self, path, MAX_PATH);
  return Narrow(std::u16string(path, n));
}

std::string BaseName(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool KnobHits(const char16_t* name) {
  WCHAR value[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  std::string text = Narrow(std::u16string(value, n));
  return text == "*" || lstrcmpiA(text.c_str(), BaseName(SelfPath()).c_str()) == 0;
}

void Log(const std::string& line) {
  std::u16string path;
  for (char c : SelfPath() + ".log") path += static_cast<char16_t>(static_cast<unsigned char>(c));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);
  std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

template <class Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

template <class Fn>
Fn Slot(const BYTE* bytes) {
  Fn fn;
  memcpy(&fn, bytes, sizeof(fn));
  return fn;
}

// What comes after this filter in the chain.
struct FilterJob {
  HMODULE next;
  GrFilterInterface* nextFilter;  // null: the next is the output library
  HANDLE nextHandle;
  DWORD bytes;
  DWORD refused;  // the library's error when it refused the job
};

BOOL Open(HANDLE* handle, const GrFilterChainStrings* chain) {
  if (!handle || !chain || !chain->entries) return FALSE;
  *handle = nullptr;
  Log("Open " + std::to_string(chain->count));
  std::string self = SelfPath();
  DWORD own = chain->count;
  for (DWORD i = 0; i < chain->count; ++i) {
    const char* entry = chain->entries[i];
    Log("Chain " + std::to_string(i) + " " + (entry ? entry : "(null)"));
    if (entry && own == chain->count && lstrcmpiA(entry, self.c_str()) == 0) own = i;
  }
  if (KnobHits(u"ZELMFILTER_REFUSE_OPEN")) return FALSE;
  if (own + 1 >= chain->count || !chain->entries[own + 1]) return FALSE;
  const char* nextPath = chain->entries[own + 1];
  bool library = own + 2 == chain->count - 1;
  Log(std::string("Next ") + nextPath);
  auto* job = new FilterJob{LoadLibraryA(nextPath), nullptr, nullptr, 0, 0};
  if (!job->next) {
    delete job;
    return FALSE;
  }
  if (!library) {
    auto get = Export<PFN_IZELMGetInterface>(job->next, "IZELMGetInterface");
    GrFilterInterface* next = nullptr;
    if (!get || !get(GR_FILTER_INTERFACE_VERSION, &next) || !next ||
        !Slot<PFN_FilterOpen>(next->open)(&job->nextHandle, chain)) {
      FreeLibrary(job->next);
      delete job;
      return FALSE;
    }
    job->nextFilter = next;
  }
  *handle = job;
  return TRUE;
}

void CallNext(FilterJob* job, const char* libraryCall, size_t slot) {
  if (job->nextFilter) {
    Slot<PFN_FilterHandle>(reinterpret_cast<const BYTE*>(job->nextFilter) + slot)(job->nextHandle);
  } else if (auto fn = Export<PFN_DrvSplHandle>(job->next, libraryCall)) {
    fn(job->nextHandle);
  }
}

void StartDoc(HANDLE handle, HANDLE printer, DWORD jobId) {
  auto* job = static_cast<FilterJob*>(handle);
  if (!job) return;
  Log("StartDoc " + std::to_string(jobId));
  if (job->nextFilter) {
    Slot<PFN_FilterStartDoc>(job->nextFilter->startDoc)(job->nextHandle, printer, jobId);
    return;
  }
  auto start = Export<PFN_DrvSplStartDoc>(job->next, "DrvSplStartDocEx");
  if (!start) start = Export<PFN_DrvSplStartDoc>(job->next, "DrvSplStartDoc");
  if (!start) return;
  job->nextHandle = start(printer, jobId);
  if (!job->nextHandle) job->refused = GetLastError();
}

void StartPage(HANDLE handle) {
  auto* job = static_cast<FilterJob*>(handle);
  if (!job) return;
  Log("StartPage");
  CallNext(job, "DrvSplStartPage", offsetof(GrFilterInterface, startPage));
}

BOOL EndPage(HANDLE handle) {
  auto* job = static_cast<FilterJob*>(handle);
  if (!job) return FALSE;
  Log("EndPage");
  if (KnobHits(u"ZELMFILTER_FAIL_ENDPAGE")) return FALSE;
  if (job->nextFilter) return Slot<PFN_FilterEndPage>(job->nextFilter->endPage)(job->nextHandle);
  if (auto fn = Export<PFN_DrvSplHandle>(job->next, "DrvSplEndPage")) fn(job->nextHandle);
  return TRUE;
}

BOOL Write(HANDLE handle, LPVOID bytes, DWORD count, LPDWORD written) {
  auto* job = static_cast<FilterJob*>(handle);
  if (written) *written = 0;
  if (!job || !written) return FALSE;
  // A job the library refused fails each write with the library's error.
  if (job->refused) {
    SetLastError(job->refused);
    return FALSE;
  }
  BOOL ok = FALSE;
  if (job->nextFilter) {
    ok = Slot<PFN_FilterWrite>(job->nextFilter->write)(job->nextHandle, bytes, count, written);
  } else if (auto fn = Export<PFN_DrvSplWritePrinter>(job->next, "DrvSplWritePrinter")) {
    ok = fn(job->nextHandle, bytes, count, written);
  }
  if (ok) job->bytes += *written;
  return ok;
}

void EndDoc(HANDLE handle) {
  auto* job = static_cast<FilterJob*>(handle);
  if (!job) return;
  Log("EndDoc");
  Log("Bytes " + std::to_string(job->bytes));
  CallNext(job, "DrvSplEndDoc", offsetof(GrFilterInterface, endDoc));
}

void Close(HANDLE handle) {
  auto* job = static_cast<FilterJob*>(handle);
  if (!job) return;
  Log("Close");
  CallNext(job, "DrvSplClose", offsetof(GrFilterInterface, close));
  if (job->nextFilter) {
    if (auto dispose = Export<PFN_IZELMDisposeInterface>(job->next, "IZELMDisposeInterface"))
      dispose(job->nextFilter);
  }
  FreeLibrary(job->next);
  delete job;
}

GrFilterInterface MakeInterface() {
  GrFilterInterface filter = {};
  auto put = [](BYTE* slot, auto fn) { memcpy(slot, &fn, sizeof(fn)); };
  put(filter.open, &Open);
  put(filter.close, &Close);
  put(filter.startDoc, &StartDoc);
  put(filter.endDoc, &EndDoc);
  put(filter.startPage, &StartPage);
  put(filter.endPage, &EndPage);
  put(filter.write, &Write);
  return filter;
}

GrFilterInterface g_interface = MakeInterface();

}  // namespace

FILTER_API BOOL IZELMGetInterface(DWORD version, GrFilterInterface** filter) {
  if (!filter) return FALSE;
  *filter = nullptr;
  if (version != GR_FILTER_INTERFACE_VERSION) return FALSE;
  *filter = &g_interface;
  return TRUE;
}

FILTER_API void IZELMDisposeInterface(GrFilterInterface*) {}

FILTER_API BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}
