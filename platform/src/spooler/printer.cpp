// Printer handles, the printer and driver records, and printer data.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "internal/handles.h"
#include "registry/guard.h"
#include "registry/names.h"
#include "internal/spooler_calls.h"
#include "spooler/store.h"
#include "zwin/machine.h"
#include "zwin/ustring.h"

namespace {

namespace hive = zwin_internal::hive;
namespace sp = zwin_internal::spooler;
using hive::Key;

// id is the printer's stored name, copied from the tree at open. granted is fixed when the handle
// is opened.
struct PrinterHandle {
  std::u16string id;
  ACCESS_MASK granted;
};

// The handle table calls this when the handle closes, and it frees the handle's object.
void ClosePrinterObject(void* object) { delete static_cast<PrinterHandle*>(object); }
// KindOf compares against this object's address to tell printer handles from other handles.
const zwin_internal::HandleKind kPrinterKind = {"printer", ClosePrinterObject, nullptr};

// A nonzero error here makes ChangeData refuse writes, once any countdown has run out. Zero turns
// refusal off.
std::atomic<DWORD> g_refuseDataWrites{0};
// Writes still let through before the refusal starts (RefusePrinterDataWritesFrom).
std::atomic<unsigned long> g_dataWritesBeforeRefusal{0};
// Counts successful SetData calls only. Deletes are not counted.
std::atomic<unsigned long> g_dataWrites{0};
// Called with g_dataWriteHookContext after each successful SetData, once the spooler file update
// has returned.
std::atomic<void (*)(void*)> g_dataWriteHook{nullptr};
std::atomic<void*> g_dataWriteHookContext{nullptr};

// Maps the generic rights to printer rights for MapGenericMask in Grant.
const GENERIC_MAPPING kPrinterMapping = {PRINTER_READ, PRINTER_WRITE, PRINTER_EXECUTE, PRINTER_ALL_ACCESS};

// The printer rights of the profile's user: the default printer security
// lets everyone print and administrators manage printers.
ACCESS_MASK MaxAllowed() {
  // Administrators get every printer right. Everyone else gets PRINTER_READ, which includes
  // PRINTER_ACCESS_USE.
  if (zwin::GetMachineProfile().isAdmin)
    return PRINTER_ALL_ACCESS | PRINTER_ACCESS_MANAGE_LIMITED | SYNCHRONIZE | READ_CONTROL;
  return PRINTER_READ | SYNCHRONIZE;
}

DWORD Grant(ACCESS_MASK desired, ACCESS_MASK* granted) {
  // Asking for nothing is treated as asking to print.
  if (desired == 0) desired = PRINTER_ACCESS_USE;
  // MAXIMUM_ALLOWED is removed before mapping. When it was present, the grant is the user's whole
  // maximum rather than just what was named.
  bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
  ACCESS_MASK wanted = desired & ~MAXIMUM_ALLOWED;
  GENERIC_MAPPING mapping = kPrinterMapping;
  MapGenericMask(&wanted, &mapping);
  ACCESS_MASK max = MaxAllowed();
  // ACCESS_SYSTEM_SECURITY is refused as a missing privilege, before the ordinary rights check.
  if (wanted & ACCESS_SYSTEM_SECURITY) return ERROR_PRIVILEGE_NOT_HELD;
  // Any mapped right beyond the maximum denies the whole request. For example,
  // PRINTER_ACCESS_ADMINISTER from an ordinary profile gives ERROR_ACCESS_DENIED.
  if (wanted & ~max) return ERROR_ACCESS_DENIED;
  *granted = maximum ? max : wanted;
  return ERROR_SUCCESS;
}

// What the reading calls need of one printer in one version of the spooler
// tree, made once per version. A tree is never changed in place (a write
// makes a new one), so a view is right for as long as Load hands back the
// same tree; the view holds the tree, so its address is not reused meanwhile.
constexpr std::u16string_view kDriverDataKey = u"PrinterDriverData";

// Slots sort by hash, then index. Equal hashes sit next to each other, so a lower_bound with index
// 0 lands on the first of them.
struct ValueSlot {
  uint64_t hash;   // FoldedNameHash of the value's name
  uint32_t index;  // in the key's values
  bool operator<(const ValueSlot& o) const { return hash != o.hash ? hash < o.hash : index < o.index; }
};

struct DriverSlot {
  std::u16string environment;  // the stored spelling
  // Set to false when the lookup found no driver, so the miss is remembered and not searched
  // again.
  bool found = false;
  sp::DriverRecord record;
};

struct PrinterView {
  // Holding the tree keeps every raw Key pointer in this view valid.
  std::shared_ptr<const Key> tree;
  std::u16string id;  // as the handles hold it
  const Key* printer = nullptr;
  const Key* data = nullptr;  // null when the printer has no data yet
  const Key* driverData = nullptr;  // data's kDriverDataKey, the key of GetPrinterDataW
  sp::PrinterRecord record;
  // The values of every key below data, by name without case.
  std::unordered_map<const Key*, std::vector<ValueSlot>> values;
  // Drivers read so far, one per environment asked for.
  mutable std::mutex driverLock;
  // unique_ptr keeps each record's address stable while the vector grows, so pointers returned by
  // Driver stay valid for the view's lifetime.
  mutable std::vector<std::unique_ptr<DriverSlot>> drivers;

  const hive::Value* FindValue(const Key& key, std::u16string_view name) const {
    auto slots = values.find(&key);
    // Keys outside the indexed data subtree fall back to hive's own lookup.
    if (slots == values.end()) return hive::FindValue(key, name);
    const uint64_t hash = zwin_internal::FoldedNameHash(name);
    for (auto it = std::lower_bound(slots->second.begin(), slots->second.end(), ValueSlot{hash, 0});
         it != slots->second.end() && it->hash == hash; ++it) {
      const hive::Value& v = key.values[it->index];
      // A matching hash can still be a collision, so the name itself is compared before the value
      // is returned.
      if (zwin_internal::NamesEqual(v.name, name)) return &v;
    }
    return nullptr;
  }

  // The printer's driver in a known environment (its stored spelling); null
  // when there is no such driver.
  const sp::DriverRecord* Driver(const std::u16string& environment) const {
    // Driver is const but fills the cache. The lock lets threads sharing the view ask at the same
    // time.
    std::lock_guard<std::mutex> lock(driverLock);
    for (const auto& d : drivers)
      if (d->environment == environment) return d->found ? &d->record : nullptr;
    auto slot = std::make_unique<DriverSlot>();
    slot->environment = environment;
    // The driver is looked up by the asked environment and the printer's driverName.
    if (const Key* key = sp::FindDriver(*tree, environment, record.driverName)) {
      slot->found = true;
      sp::ReadDriver(*key, &slot->record);
    }
    drivers.push_back(std::move(slot));
    return drivers.back()->found ? &drivers.back()->record : nullptr;
  }
};

// Indexes the values of the key and every key below it, storing them under the key's address. This
// holds because the tree is never changed in place and the view keeps it alive.
void IndexValues(const Key& key, PrinterView* view) {
  std::vector<ValueSlot>& slots = view->values[&key];
  slots.reserve(key.values.size());
  for (size_t i = 0; i < key.values.size(); ++i)
    slots.push_back(ValueSlot{zwin_internal::FoldedNameHash(key.values[i].name), static_cast<uint32_t>(i)});
  std::sort(slots.begin(), slots.end());
  for (const Key& sub : key.subkeys) IndexValues(sub, view);
}

// Returns null when the printer is not in this tree.
std::shared_ptr<const PrinterView> MakeView(const std::shared_ptr<const Key>& tree, const std::u16string& id) {
  const Key* printer = sp::FindPrinterById(*tree, id);
  if (!printer) return nullptr;
  auto view = std::make_shared<PrinterView>();
  view->tree = tree;
  view->id = id;
  view->printer = printer;
  view->data = hive::FindSubkey(*printer, u"Data");
  sp::ReadPrinter(*printer, &view->record);
  if (view->data) {
    view->driverData = hive::FindSubkey(*view->data, kDriverDataKey);
    IndexValues(*view->data, view.get());
  }
  return view;
}

// The views made last, newest first. A few, so that a process going back
// and forth between trees (tests restoring a kept store) keeps them.
constexpr size_t kKeptViews = 8;
std::mutex g_viewLock;
std::vector<std::shared_ptr<const PrinterView>>* g_views;  // never freed: printers close from static destructors

// Views are kept most-recently-used first and matched by tree pointer and printer id. A hit moves
// to the front, so [A,B,C] with a hit on C becomes [C,A,B]. A miss is built, put at the front, and
// drops the last view once eight are kept.
std::shared_ptr<const PrinterView> ViewOf(const std::shared_ptr<const Key>& tree, const std::u16string& id) {
  std::lock_guard<std::mutex> lock(g_viewLock);
  if (!g_views) g_views = new std::vector<std::shared_ptr<const PrinterView>>();
  std::vector<std::shared_ptr<const PrinterView>>& views = *g_views;
  for (size_t i = 0; i < views.size(); ++i) {
    if (views[i]->tree == tree && views[i]->id == id) {
      std::rotate(views.begin(), views.begin() + static_cast<std::ptrdiff_t>(i),
                  views.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return views.front();
    }
  }
  std::shared_ptr<const PrinterView> view = MakeView(tree, id);
  if (!view) return nullptr;  // deleted since the handle was opened
  if (views.size() >= kKeptViews) views.pop_back();
  views.insert(views.begin(), view);
  return view;
}

// The handle's printer in the current tree.
DWORD Resolve(HANDLE h, std::shared_ptr<const PrinterView>* view) {
  // The handle is checked, then the tree is loaded on every call, so the view always belongs to
  // whatever tree Load currently returns.
  zwin_internal::HandleUse use(h, &kPrinterKind);
  if (!use.get()) return ERROR_INVALID_HANDLE;
  DWORD error = ERROR_SUCCESS;
  std::shared_ptr<const Key> tree = hive::Load(sp::StorePath(), sp::SeedStore, &error);
  if (!tree) return error;
  *view = ViewOf(tree, use.as<PrinterHandle>()->id);
  return *view ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

// Lays out one answer block: the fixed record, then its strings and data.
// With a null base it only counts.
struct Packer {
  BYTE* base;
  size_t used;

  // Rounds up to a multiple of a, so 13 with a of 8 becomes 16.
  void Align(size_t a) { used = (used + a - 1) / a * a; }
  LPWSTR Text(const std::u16string& s) {
    Align(2);
    size_t at = used;
    used += (s.size() + 1) * 2;
    if (!base) return nullptr;
    if (!s.empty()) std::memcpy(base + at, s.data(), s.size() * 2);
    std::memset(base + at + s.size() * 2, 0, 2);
    return reinterpret_cast<LPWSTR>(base + at);
  }
  // An empty string is reported as a null pointer instead of an empty string.
  LPWSTR TextOrNull(const std::u16string& s) { return s.empty() ? nullptr : Text(s); }
  // Builds a multi-string: u"a" and u"b" become a, NUL, b, NUL, then Text's final NUL, 10 bytes in
  // all. An empty list gives null.
  LPWSTR List(const std::vector<std::u16string>& items) {
    if (items.empty()) return nullptr;
    std::u16string joined;
    for (const std::u16string& item : items) {
      joined += item;
      joined += u'\0';
    }
    return Text(joined);  // Text adds the second NUL
  }
  void* Bytes(const std::vector<BYTE>& data) {
    Align(8);
    size_t at = used;
    used += data.size();
    if (!base) return nullptr;
    if (!data.empty()) std::memcpy(base + at, data.data(), data.size());
    return base + at;
  }
};

void PackPrinter2(const sp::PrinterRecord& r, Packer* p, PRINTER_INFO_2W* out) {
  std::memset(out, 0, sizeof *out);
  // An empty server name is reported as null, but every other string is always written, even when
  // empty. No jobs and no security descriptor are reported.
  out->pServerName = r.serverName.empty() ? nullptr : p->Text(r.serverName);
  out->pPrinterName = p->Text(r.name);
  out->pShareName = p->Text(r.shareName);
  out->pPortName = p->Text(r.portName);
  out->pDriverName = p->Text(r.driverName);
  out->pComment = p->Text(r.comment);
  out->pLocation = p->Text(r.location);
  out->pDevMode = r.hasDevMode ? static_cast<LPDEVMODEW>(p->Bytes(r.devMode)) : nullptr;
  out->pSepFile = p->Text(r.sepFile);
  out->pPrintProcessor = p->Text(r.printProcessor);
  out->pDatatype = p->Text(r.datatype);
  out->pParameters = p->Text(r.parameters);
  out->pSecurityDescriptor = nullptr;
  out->Attributes = r.attributes;
  out->Priority = r.priority;
  out->DefaultPriority = r.defaultPriority;
  out->StartTime = r.startTime;
  out->UntilTime = r.untilTime;
  out->Status = r.status;
  out->cJobs = 0;
  out->AveragePPM = r.averagePpm;
}

void PackDriver3(const sp::DriverRecord& d, Packer* p, DRIVER_INFO_3W* out) {
  std::memset(out, 0, sizeof *out);
  out->cVersion = d.version;
  out->pName = p->Text(d.name);
  out->pEnvironment = p->Text(d.environment);
  out->pDriverPath = p->Text(d.driverPath);
  out->pDataFile = p->Text(d.dataFile);
  out->pConfigFile = p->Text(d.configFile);
  // The optional level 3 strings are null when empty.
  out->pHelpFile = p->TextOrNull(d.helpFile);
  out->pDependentFiles = p->List(d.dependentFiles);
  out->pMonitorName = p->TextOrNull(d.monitorName);
  out->pDefaultDataType = p->TextOrNull(d.defaultDataType);
}

void PackDriver2(const sp::DriverRecord& d, Packer* p, DRIVER_INFO_2W* out) {
  std::memset(out, 0, sizeof *out);
  out->cVersion = d.version;
  out->pName = p->Text(d.name);
  out->pEnvironment = p->Text(d.environment);
  out->pDriverPath = p->Text(d.driverPath);
  out->pDataFile = p->Text(d.dataFile);
  out->pConfigFile = p->Text(d.configFile);
}

// The two-call rule: count, then fill when the caller's block is big enough.
template <typename Record, typename Fill>
BOOL Answer(LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, Fill fill) {
  // The counting pass writes its fields into scratch, so fill can always assign through out. The
  // writing pass fills the caller's buffer directly. Both passes start used at sizeof(Record), so
  // the strings follow the record.
  Record scratch;
  Packer counter{nullptr, sizeof(Record)};
  fill(&counter, &scratch);
  *pcbNeeded = static_cast<DWORD>(counter.used);
  if (!buffer || cbBuf < counter.used) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Packer writer{buffer, sizeof(Record)};
  fill(&writer, reinterpret_cast<Record*>(buffer));
  return TRUE;
}

// Used by the data calls, which return the error code itself as well as setting it.
DWORD Fail(DWORD error) {
  SetLastError(error);
  return error;
}

BOOL FailBool(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A null string becomes an empty view.
std::u16string_view View(const WCHAR* s) { return s ? std::u16string_view(s) : std::u16string_view(); }

DWORD GetData(HANDLE hPrinter, std::u16string_view keyPath, const WCHAR* valueName, LPDWORD pType, LPBYTE pData,
              DWORD nSize, LPDWORD pcbNeeded) {
  if (!pcbNeeded || !valueName) return Fail(ERROR_INVALID_PARAMETER);
  // The driver-data key, which nearly every read names, is looked up once per view.
  const bool driverData = keyPath == kDriverDataKey;
  std::vector<std::u16string> path;
  if (!driverData && !sp::SplitKeyPath(keyPath, &path)) return Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<const PrinterView> view;
  DWORD r = Resolve(hPrinter, &view);
  if (r != ERROR_SUCCESS) return Fail(r);
  // A printer with no Data key yet finds nothing, and the read fails with ERROR_FILE_NOT_FOUND.
  const Key* key = driverData ? view->driverData : view->data ? hive::FindPath(*view->data, path) : nullptr;
  const hive::Value* v = key ? view->FindValue(*key, valueName) : nullptr;
  if (!v) return Fail(ERROR_FILE_NOT_FOUND);
  if (pType) *pType = v->type;
  *pcbNeeded = static_cast<DWORD>(v->data.size());
  if (v->data.size() > nSize || (!pData && !v->data.empty())) return Fail(ERROR_MORE_DATA);
  if (!v->data.empty()) std::memcpy(pData, v->data.data(), v->data.size());
  return ERROR_SUCCESS;
}

// Runs change on the printer's data under the spooler file's lock, after
// the handle's rights and the fault hook allow a write.
DWORD ChangeData(HANDLE hPrinter, const std::function<DWORD(Key* data)>& change) {
  PrinterHandle h;
  {
    zwin_internal::HandleUse use(hPrinter, &kPrinterKind);
    if (!use.get()) return ERROR_INVALID_HANDLE;
    // The handle's fields are copied out, so the handle is released before the spooler file is
    // locked.
    h = *use.as<PrinterHandle>();
  }
  // Writes and deletes need the ADMINISTER right that was granted at open.
  if (!(h.granted & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  if (DWORD refused = g_refuseDataWrites.load()) {
    unsigned long left = g_dataWritesBeforeRefusal.load();
    // Takes one from the countdown unless it is already zero, retrying when another thread changed
    // it first. Only a zero reading refuses. For example, RefusePrinterDataWritesFrom(e, 3) lets
    // two writes through and refuses the third and every later one. Deletes use up the countdown
    // too.
    while (left && !g_dataWritesBeforeRefusal.compare_exchange_weak(left, left - 1)) {
    }
    if (!left) return refused;
  }
  return hive::Update(sp::StorePath(), sp::SeedStore, [&](Key* root) -> DWORD {
    Key* printer = sp::FindPrinterById(*root, h.id);
    if (!printer) return ERROR_INVALID_PRINTER_NAME;
    // The Data key is created on the printer's first write.
    return change(&hive::AddSubkey(*printer, u"Data", nullptr));
  });
}

DWORD SetData(HANDLE hPrinter, std::u16string_view keyPath, const WCHAR* valueName, DWORD type, const BYTE* pData,
              DWORD cbData) {
  // A null buffer is allowed only with a zero size. Names longer than hive::kMaxValueName are
  // refused.
  if (!valueName || (!pData && cbData)) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view name(valueName);
  if (name.size() > hive::kMaxValueName) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<std::u16string> path;
  if (!sp::SplitKeyPath(keyPath, &path)) return Fail(ERROR_INVALID_PARAMETER);
  DWORD r = ChangeData(hPrinter, [&](Key* data) -> DWORD {
    Key* key = data;
    // Missing keys along the path are created.
    for (const std::u16string& element : path) key = &hive::AddSubkey(*key, element, nullptr);
    hive::PutValue(*key, name, type, pData, cbData);
    return ERROR_SUCCESS;
  });
  // The count and the hook follow only a successful write, after the file update returned.
  if (r == ERROR_SUCCESS) g_dataWrites.fetch_add(1);
  if (r == ERROR_SUCCESS)
    if (void (*hook)(void*) = g_dataWriteHook.load()) hook(g_dataWriteHookContext.load());
  return r == ERROR_SUCCESS ? r : Fail(r);
}

DWORD DeleteData(HANDLE hPrinter, std::u16string_view keyPath, const WCHAR* valueName) {
  if (!valueName) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view name(valueName);
  std::vector<std::u16string> path;
  if (!sp::SplitKeyPath(keyPath, &path)) return Fail(ERROR_INVALID_PARAMETER);
  DWORD r = ChangeData(hPrinter, [&](Key* data) -> DWORD {
    // Nothing is created here. A missing key or value gives ERROR_FILE_NOT_FOUND.
    Key* key = hive::FindPath(*data, path);
    return key && hive::RemoveValue(*key, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
  return r == ERROR_SUCCESS ? r : Fail(r);
}

}  // namespace

ZWINAPI BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    if (!phPrinter) return FailBool(ERROR_INVALID_PARAMETER);
    *phPrinter = nullptr;
    if (!pPrinterName || !*pPrinterName) return FailBool(ERROR_INVALID_PRINTER_NAME);
    const ACCESS_MASK asked = pDefault ? pDefault->DesiredAccess : 0;
    // Only a nonzero request that equals the refused mask exactly is refused.
    const bool refused = asked != 0 && asked == zwin_internal::RefusedOpenPrinterAccess();
    char mask[16];
    std::snprintf(mask, sizeof(mask), " 0x%X", static_cast<unsigned>(asked));
    // Every call with a name is recorded, including refused ones and ones naming unknown printers.
    // An example record is "OpenPrinterW Name 0x20008", with " refused" appended when refused.
    zwin_internal::RecordSpoolerCall("OpenPrinterW " + zwin::Utf16ToUtf8(pPrinterName) + mask +
                                     (refused ? " refused" : ""));
    if (refused) return FailBool(ERROR_ACCESS_DENIED);
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<const Key> tree = hive::Load(sp::StorePath(), sp::SeedStore, &error);
    if (!tree) return FailBool(error);
    const Key* printer = sp::FindPrinter(*tree, pPrinterName);
    if (!printer) return FailBool(ERROR_INVALID_PRINTER_NAME);
    // The handle keeps the printer's stored name, whatever spelling the caller used to find it.
    auto* object = new PrinterHandle{printer->name, 0};
    if ((error = Grant(pDefault ? pDefault->DesiredAccess : 0, &object->granted)) != ERROR_SUCCESS) {
      delete object;
      return FailBool(error);
    }
    HANDLE h = zwin_internal::NewHandle(&kPrinterKind, object);
    if (!h) {
      delete object;
      return FALSE;  // ERROR_NOT_ENOUGH_MEMORY set
    }
    *phPrinter = h;
    return TRUE;
  });
}

ZWINAPI BOOL ClosePrinter(HANDLE hPrinter) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    // Handles of any other kind are rejected here instead of being closed.
    if (!hPrinter || zwin_internal::KindOf(hPrinter) != &kPrinterKind) return FailBool(ERROR_INVALID_HANDLE);
    return zwin_internal::CloseStandInHandle(hPrinter) ? TRUE : FALSE;
  });
}

ZWINAPI BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    if (!pcbNeeded) return FailBool(ERROR_INVALID_PARAMETER);
    std::shared_ptr<const PrinterView> view;
    DWORD r = Resolve(hPrinter, &view);
    if (r != ERROR_SUCCESS) return FailBool(r);
    // The handle is resolved before the level check, so a bad handle reports its own error first.
    if (Level != 2) return FailBool(ERROR_INVALID_LEVEL);
    return Answer<PRINTER_INFO_2W>(pPrinter, cbBuf, pcbNeeded,
                                   [&](Packer* p, PRINTER_INFO_2W* out) { PackPrinter2(view->record, p, out); });
  });
}

ZWINAPI BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                               LPDWORD pcbNeeded) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    if (!pcbNeeded) return FailBool(ERROR_INVALID_PARAMETER);
    std::shared_ptr<const PrinterView> view;
    DWORD r = Resolve(hPrinter, &view);
    if (r != ERROR_SUCCESS) return FailBool(r);
    std::u16string environment;
    // A null environment means ZWIN_SPOOLER_ENVIRONMENT. KnownEnvironment gives the stored
    // spelling, which is the key the view's driver cache uses.
    if (!sp::KnownEnvironment(pEnvironment ? View(pEnvironment) : std::u16string_view(ZWIN_SPOOLER_ENVIRONMENT),
                              &environment, nullptr))
      return FailBool(ERROR_INVALID_ENVIRONMENT);
    if (Level != 2 && Level != 3) return FailBool(ERROR_INVALID_LEVEL);
    const sp::DriverRecord* driver = view->Driver(environment);
    if (!driver) return FailBool(ERROR_UNKNOWN_PRINTER_DRIVER);
    if (Level == 2)
      return Answer<DRIVER_INFO_2W>(pDriverInfo, cbBuf, pcbNeeded,
                                    [&](Packer* p, DRIVER_INFO_2W* out) { PackDriver2(*driver, p, out); });
    return Answer<DRIVER_INFO_3W>(pDriverInfo, cbBuf, pcbNeeded,
                                  [&](Packer* p, DRIVER_INFO_3W* out) { PackDriver3(*driver, p, out); });
  });
}

ZWINAPI DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                              LPDWORD pcbNeeded) {
  // The same read as the Ex form, with the key fixed to PrinterDriverData.
  return zwin_internal::GuardError(
      [&]() -> DWORD { return GetData(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded); });
}

ZWINAPI DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return zwin_internal::GuardError(
      [&]() -> DWORD { return SetData(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData); });
}

ZWINAPI DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return zwin_internal::GuardError([&]() -> DWORD { return DeleteData(hPrinter, kDriverDataKey, pValueName); });
}

ZWINAPI DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                DWORD nSize, LPDWORD pcbNeeded) {
  return zwin_internal::GuardError(
      [&]() -> DWORD { return GetData(hPrinter, View(pKeyName), pValueName, pType, pData, nSize, pcbNeeded); });
}

ZWINAPI DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                                DWORD cbData) {
  return zwin_internal::GuardError(
      [&]() -> DWORD { return SetData(hPrinter, View(pKeyName), pValueName, Type, pData, cbData); });
}

ZWINAPI DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return zwin_internal::GuardError([&]() -> DWORD { return DeleteData(hPrinter, View(pKeyName), pValueName); });
}

namespace zwin_internal::spooler {

// Lets the job and driver UI calls check a printer handle and read its printer id and granted
// rights.
DWORD PrinterHandleInfo(HANDLE h, std::u16string* id, ACCESS_MASK* granted) {
  zwin_internal::HandleUse use(h, &kPrinterKind);
  if (!use.get()) return ERROR_INVALID_HANDLE;
  *id = use.as<PrinterHandle>()->id;
  *granted = use.as<PrinterHandle>()->granted;
  return ERROR_SUCCESS;
}

}  // namespace zwin_internal::spooler

namespace zwin::test {

void RefusePrinterDataWrites(DWORD error) {
  // Clearing the countdown makes the very next write fail with error.
  g_dataWritesBeforeRefusal.store(0);
  g_refuseDataWrites.store(error);
}
void RefusePrinterDataWritesFrom(DWORD error, unsigned long nth) {
  // An nth of 0 or 1 both refuse from the first write. An nth of 3 lets two writes through.
  g_dataWritesBeforeRefusal.store(nth > 1 ? nth - 1 : 0);
  g_refuseDataWrites.store(error);
}
unsigned long PrinterDataWriteCount() { return g_dataWrites.load(); }
void ResetPrinterDataWriteCount() { g_dataWrites.store(0); }
void SetPrinterDataWriteHook(void (*hook)(void* context), void* context) {
  // The hook is cleared first and set last, after its context. A writer that loads the new hook
  // therefore also loads its context.
  g_dataWriteHook.store(nullptr);
  g_dataWriteHookContext.store(context);
  g_dataWriteHook.store(hook);
}

}  // namespace zwin::test
