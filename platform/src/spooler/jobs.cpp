// Print jobs: started and ended on a printer handle, kept in the spooler's
// file under Jobs\<id> so every process on the machine sees them, and read
// back with GetJobW levels 1 and 2.
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "registry/guard.h"
#include "spooler/store.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace {

namespace hive = zwin_internal::hive;
namespace sp = zwin_internal::spooler;
using hive::Key;

// The job each printer handle has open (handle values are never reused).
std::mutex g_lock;
// Maps each printer handle to the job it has open, at most one per handle. The map is created on
// first use, never freed, and only touched under g_lock.
std::unordered_map<HANDLE, DWORD>* g_open;

std::unordered_map<HANDLE, DWORD>& Open() {
  if (!g_open) g_open = new std::unordered_map<HANDLE, DWORD>();
  return *g_open;
}

// StartDocPrinterW also returns this, where FALSE reads as job id 0, the failure value.
BOOL FailBool(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Reads a REG_SZ value as UTF-16 by halving its byte size, so an odd last byte is dropped. PutText
// stores no terminating NUL, so there is none to strip. A missing value reads as an empty string.
std::u16string Text(const Key& key, std::u16string_view name) {
  const hive::Value* v = hive::FindValue(key, name);
  std::u16string s(v ? v->data.size() / 2 : 0, u'\0');
  if (!s.empty()) std::memcpy(s.data(), v->data.data(), s.size() * 2);
  return s;
}

// Only a 4-byte value counts. A missing value, or one of any other size, reads as 0.
DWORD Number(const Key& key, std::u16string_view name) {
  const hive::Value* v = hive::FindValue(key, name);
  DWORD n = 0;
  if (v && v->data.size() == 4) std::memcpy(&n, v->data.data(), 4);
  return n;
}

void PutText(Key& key, std::u16string_view name, const std::u16string& s) {
  hive::PutValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(s.data()), s.size() * 2);
}

void PutNumber(Key& key, std::u16string_view name, DWORD n) {
  hive::PutValue(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
}

// The digits are ASCII, so widening each char is exact: 42 becomes u"42", the job's key name under
// Jobs.
std::u16string Decimal(DWORD n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// A job key's number; false for a name that is not one (the spooler's file
// is outside input: an edited one must not throw out of the API).
bool JobNumber(const std::u16string& name, DWORD* number) {
  // Eleven or more digits cannot fit a DWORD. Ten digits are summed in 64 bits and checked
  // afterwards, so "4294967296" is rejected while "4294967295" is accepted.
  if (name.empty() || name.size() > 10) return false;
  unsigned long long n = 0;
  for (char16_t c : name) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + static_cast<unsigned>(c - u'0');
  }
  if (n > 0xFFFFFFFFull) return false;
  *number = static_cast<DWORD>(n);
  return true;
}

// Lays out one answer block: the record, then its strings and device mode.
struct Packer {
  // A null base makes the pass only count bytes. used starts at the record size, so strings and
  // the device mode follow the fixed record.
  BYTE* base;
  size_t used;
  LPWSTR Put(const std::u16string& s) {
    // Rounds used up to an even offset for WCHAR alignment, so 13 becomes 14.
    used = (used + 1) & ~size_t{1};
    size_t at = used;
    // The count includes the NUL, so u"ab" takes 6 bytes.
    used += (s.size() + 1) * 2;
    if (!base) return nullptr;
    if (!s.empty()) std::memcpy(base + at, s.data(), s.size() * 2);
    std::memset(base + at + s.size() * 2, 0, 2);
    return reinterpret_cast<LPWSTR>(base + at);
  }
  void* Bytes(const std::vector<BYTE>& data) {
    // The device mode starts on an 8-byte boundary, so 50 becomes 56.
    used = (used + 7) & ~size_t{7};
    size_t at = used;
    used += data.size();
    if (!base) return nullptr;
    if (!data.empty()) std::memcpy(base + at, data.data(), data.size());
    return base + at;
  }
};

// The job's fields are gathered from its key and its printer before either packing pass runs.
struct Job {
  DWORD id = 0;
  std::u16string document, user, datatype;
  DWORD status = 0, position = 0;
  SYSTEMTIME submitted{};
  sp::PrinterRecord printer;
};

}  // namespace

ZWINAPI DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  return zwin_internal::GuardFailure([&]() -> DWORD {
    std::u16string printerId;
    ACCESS_MASK granted;
    // The handle is checked first, then the level, the buffer and the USE right, in that order.
    DWORD r = sp::PrinterHandleInfo(hPrinter, &printerId, &granted);
    if (r != ERROR_SUCCESS) return FailBool(r);
    if (Level != 1) return FailBool(ERROR_INVALID_LEVEL);
    if (!pDocInfo) return FailBool(ERROR_INVALID_PARAMETER);
    // Only a handle that may print starts a job.
    if (!(granted & PRINTER_ACCESS_USE)) return FailBool(ERROR_ACCESS_DENIED);
    {
      std::lock_guard<std::mutex> lock(g_lock);
      // A second StartDoc on a handle whose job has not been ended is refused.
      if (Open().count(hPrinter)) return FailBool(ERROR_INVALID_PRINTER_STATE);
    }
    const auto* info = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
    // A null name or datatype becomes empty. An empty datatype is then taken from the printer's
    // own Datatype value inside the update.
    std::u16string document = info->pDocName ? info->pDocName : u"";
    std::u16string datatype = info->pDatatype ? info->pDatatype : u"";
    SYSTEMTIME now;
    GetSystemTime(&now);
    DWORD jobId = 0;
    // The job is written inside a spooler file update. The lambda's result comes back as r, so a
    // printer deleted since the handle was opened fails the call.
    r = hive::Update(sp::StorePath(), sp::SeedStore, [&](Key* root) -> DWORD {
      Key* printer = sp::FindPrinterById(*root, printerId);
      if (!printer) return ERROR_INVALID_PRINTER_NAME;
      if (datatype.empty()) datatype = Text(*printer, u"Datatype");
      Key& jobs = hive::AddSubkey(*root, u"Jobs", nullptr);
      // The Jobs key keeps the next id. A missing or zero counter starts at 1, so the first job is
      // 1 and the counter becomes 2. A counter that wraps to 0 starts again at 1.
      jobId = Number(jobs, u"NextJobId");
      if (jobId == 0) jobId = 1;
      PutNumber(jobs, u"NextJobId", jobId + 1);
      Key& job = hive::AddSubkey(jobs, Decimal(jobId), nullptr);
      PutText(job, u"Printer", printerId);
      PutText(job, u"Document", document);
      PutText(job, u"User", zwin::GetMachineProfile().userName);
      PutText(job, u"Datatype", datatype);
      // The job stays spooling until EndDocPrinter sets its status to 0.
      PutNumber(job, u"Status", JOB_STATUS_SPOOLING);
      hive::PutValue(job, u"Submitted", REG_BINARY, reinterpret_cast<const BYTE*>(&now), sizeof(now));
      return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return FailBool(r);
    std::lock_guard<std::mutex> lock(g_lock);
    // The handle is tied to the job only after the store succeeded, so a failed start leaves the
    // handle free to try again.
    Open()[hPrinter] = jobId;
    return jobId;
  });
}

namespace {

// Ends the handle's open job: kept queued, or deleted.
BOOL EndJob(HANDLE hPrinter, bool remove) {
  std::u16string printerId;
  ACCESS_MASK granted;
  DWORD r = sp::PrinterHandleInfo(hPrinter, &printerId, &granted);
  if (r != ERROR_SUCCESS) return FailBool(r);
  DWORD jobId;
  {
    // The handle's entry is removed before the store changes. Even if the update then fails, the
    // handle can start a new job.
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Open().find(hPrinter);
    if (it == Open().end()) return FailBool(ERROR_SPL_NO_STARTDOC);
    jobId = it->second;
    Open().erase(it);
  }
  r = hive::Update(sp::StorePath(), sp::SeedStore, [&](Key* root) -> DWORD {
    Key* jobs = hive::FindSubkey(*root, u"Jobs");
    Key* job = jobs ? hive::FindSubkey(*jobs, Decimal(jobId)) : nullptr;
    // A job key already removed, for instance by an abort elsewhere, still counts as success.
    if (!job) return ERROR_SUCCESS;  // already gone
    // AbortPrinter deletes the job key. EndDocPrinter keeps it queued with status 0.
    if (remove)
      hive::RemoveSubkey(*jobs, Decimal(jobId));
    else
      PutNumber(*job, u"Status", 0);
    return ERROR_SUCCESS;
  });
  return r == ERROR_SUCCESS ? TRUE : FailBool(r);
}

}  // namespace

ZWINAPI BOOL EndDocPrinter(HANDLE hPrinter) {
  return zwin_internal::GuardFailure([&]() -> BOOL { return EndJob(hPrinter, false); });
}

ZWINAPI BOOL AbortPrinter(HANDLE hPrinter) {
  return zwin_internal::GuardFailure([&]() -> BOOL { return EndJob(hPrinter, true); });
}

ZWINAPI BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    // A null pcbNeeded is rejected before the handle or level is looked at.
    if (!pcbNeeded) return FailBool(ERROR_INVALID_PARAMETER);
    std::u16string printerId;
    ACCESS_MASK granted;
    DWORD r = sp::PrinterHandleInfo(hPrinter, &printerId, &granted);
    if (r != ERROR_SUCCESS) return FailBool(r);
    if (Level != 1 && Level != 2) return FailBool(ERROR_INVALID_LEVEL);
    DWORD error = ERROR_SUCCESS;
    // The whole spooler tree is loaded as a read-only snapshot. Nothing below writes to it.
    std::shared_ptr<const Key> tree = hive::Load(sp::StorePath(), sp::SeedStore, &error);
    if (!tree) return FailBool(error);
    const Key* printer = sp::FindPrinterById(*tree, printerId);
    const Key* jobs = hive::FindSubkey(*tree, u"Jobs");
    const Key* key = jobs ? hive::FindSubkey(*jobs, Decimal(JobId)) : nullptr;
    if (!printer) return FailBool(ERROR_INVALID_PRINTER_NAME);
    // A job that exists but belongs to another printer is rejected exactly like a missing one.
    if (!key || Text(*key, u"Printer") != printerId) return FailBool(ERROR_INVALID_PARAMETER);
    Job job;
    job.id = JobId;
    job.document = Text(*key, u"Document");
    job.user = Text(*key, u"User");
    job.datatype = Text(*key, u"Datatype");
    job.status = Number(*key, u"Status");
    // Submitted is taken only when it is exactly SYSTEMTIME-sized. Otherwise it stays zeroed.
    if (const hive::Value* v = hive::FindValue(*key, u"Submitted"); v && v->data.size() == sizeof(SYSTEMTIME))
      std::memcpy(&job.submitted, v->data.data(), sizeof(SYSTEMTIME));
    // The place in the printer's queue, counted from 1.
    for (const Key& other : jobs->subkeys)
      if (DWORD number = 0; Text(other, u"Printer") == printerId && JobNumber(other.name, &number) && number <= JobId)
        ++job.position;
    // position counts this printer's job keys whose numbers are at most JobId, skipping names that
    // are not numbers. With jobs 3, 5 and 9, job 5 gets position 2.
    sp::ReadPrinter(*printer, &job.printer);
    // The machine name reported is two backslashes followed by kComputerName.
    std::u16string machine = std::u16string(u"\\\\") + sp::kComputerName;

    size_t recordSize = Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
    // fill runs twice: once to count with a null record, then to write into pJob. Both passes make
    // the same Put and Bytes calls in the same order, so the offsets counted match the offsets
    // written.
    auto fill = [&](Packer* p, BYTE* record) {
      if (Level == 1) {
        JOB_INFO_1W out{};
        out.JobId = job.id;
        out.pPrinterName = p->Put(job.printer.name);
        out.pMachineName = p->Put(machine);
        out.pUserName = p->Put(job.user);
        out.pDocument = p->Put(job.document);
        out.pDatatype = p->Put(job.datatype);
        out.Status = job.status;
        out.Priority = 1;
        out.Position = job.position;
        out.Submitted = job.submitted;
        if (record) std::memcpy(record, &out, sizeof(out));
      } else {
        JOB_INFO_2W out{};
        out.JobId = job.id;
        out.pPrinterName = p->Put(job.printer.name);
        out.pMachineName = p->Put(machine);
        out.pUserName = p->Put(job.user);
        out.pDocument = p->Put(job.document);
        // The notify name reported is the job's user.
        out.pNotifyName = p->Put(job.user);
        out.pDatatype = p->Put(job.datatype);
        out.pPrintProcessor = p->Put(job.printer.printProcessor);
        out.pParameters = p->Put(job.printer.parameters);
        out.pDriverName = p->Put(job.printer.driverName);
        // pDevMode is null when the printer has no stored device mode.
        out.pDevMode = job.printer.hasDevMode ? static_cast<LPDEVMODEW>(p->Bytes(job.printer.devMode)) : nullptr;
        out.Status = job.status;
        out.Priority = 1;
        out.Position = job.position;
        out.Submitted = job.submitted;
        if (record) std::memcpy(record, &out, sizeof(out));
      }
    };
    Packer counter{nullptr, recordSize};
    fill(&counter, nullptr);
    *pcbNeeded = static_cast<DWORD>(counter.used);
    if (!pJob || cbBuf < counter.used) return FailBool(ERROR_INSUFFICIENT_BUFFER);
    Packer writer{pJob, recordSize};
    fill(&writer, pJob);
    return TRUE;
  });
}
