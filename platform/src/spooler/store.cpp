/*
 * Converts printer and driver keys to and from their record structs, finds printers, drivers and
 * environments in a loaded store root, and hands out new printer ids. Lookups by name go through
 * FindPrinter, which first asks StagedIdOf for a key this process is building aside and otherwise
 * falls back to FindLivePrinter, which never answers a staged key. Ids are numbered subkeys of
 * Printers. The NextId value on Printers is the counter that NewPrinterId reads and advances
 * inside the caller's store update.
 */
#include "spooler/store.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "registry/names.h"
#include "zwin/machine.h"

namespace zwin_internal::spooler {
namespace {

// The length is the byte count halved, so a trailing odd byte is dropped. A terminating NUL stored
// with the value stays in the result, and a missing value gives an empty string.
std::u16string String(const Key& key, std::u16string_view name) {
  const hive::Value* v = hive::FindValue(key, name);
  if (!v) return std::u16string();
  std::u16string s(v->data.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), v->data.data(), s.size() * 2);
  return s;
}

// Only a value of exactly four bytes is read; a missing or differently sized value reads as 0.
DWORD Number(const Key& key, std::u16string_view name) {
  const hive::Value* v = hive::FindValue(key, name);
  DWORD n = 0;
  if (v && v->data.size() == 4) std::memcpy(&n, v->data.data(), 4);
  return n;
}

void PutString(Key& key, std::u16string_view name, const std::u16string& s) {
  hive::PutValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(s.data()), s.size() * 2);
}

void PutNumber(Key& key, std::u16string_view name, DWORD n) {
  hive::PutValue(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
}

struct Environment {
  const char16_t* name;
  const char16_t* folder;
};
const Environment kEnvironments[] = {
    {u"Windows x64", u"x64"},
    {u"Windows NT x86", u"W32X86"},
    {u"Windows IA64", u"IA64"},
    {u"Windows ARM64", u"ARM64"},
};

}  // namespace

bool StoredDevModeFits(const std::vector<BYTE>& bytes) {
  // The fixed part runs through dmFields inclusive, so the fields mask itself must be stored.
  const size_t fixed = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (bytes.size() < fixed) return false;
  WORD size = 0, extra = 0;
  std::memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  // For example, 200 stored bytes with dmSize 220 fail, as do dmSize 150 and dmDriverExtra 60;
  // dmSize 150 and extra 50 fit.
  return size >= fixed && static_cast<size_t>(size) + extra <= bytes.size();
}

const char16_t kComputerName[] = u"ZELMPC";

std::string StorePath() { return zwin::MachineRoot() + "/spooler/spooler.hive"; }

// Only makes sure the two top-level keys exist; keys already present are left as they are.
void SeedStore(Key* root) {
  hive::AddSubkey(*root, u"Printers", nullptr);
  hive::AddSubkey(*root, u"Drivers", nullptr);
}

void ReadPrinter(const Key& key, PrinterRecord* out) {
  out->name = String(key, u"Name");
  out->serverName = String(key, u"ServerName");
  out->shareName = String(key, u"ShareName");
  out->portName = String(key, u"PortName");
  out->driverName = String(key, u"DriverName");
  out->comment = String(key, u"Comment");
  out->location = String(key, u"Location");
  out->sepFile = String(key, u"SepFile");
  out->printProcessor = String(key, u"PrintProcessor");
  out->datatype = String(key, u"Datatype");
  out->parameters = String(key, u"Parameters");
  out->attributes = Number(key, u"Attributes");
  out->priority = Number(key, u"Priority");
  out->defaultPriority = Number(key, u"DefaultPriority");
  out->startTime = Number(key, u"StartTime");
  out->untilTime = Number(key, u"UntilTime");
  out->status = Number(key, u"Status");
  out->averagePpm = Number(key, u"AveragePPM");
  // A damaged machine file must not hand a reader a device mode whose header
  // claims more bytes than were stored: such a value counts as none.
  const hive::Value* dm = hive::FindValue(key, u"DevMode");
  out->hasDevMode = dm != nullptr && StoredDevModeFits(dm->data);
  out->devMode = out->hasDevMode ? dm->data : std::vector<BYTE>();
}

void WritePrinter(Key& key, const PrinterRecord& r) {
  PutString(key, u"Name", r.name);
  PutString(key, u"ServerName", r.serverName);
  PutString(key, u"ShareName", r.shareName);
  PutString(key, u"PortName", r.portName);
  PutString(key, u"DriverName", r.driverName);
  PutString(key, u"Comment", r.comment);
  PutString(key, u"Location", r.location);
  PutString(key, u"SepFile", r.sepFile);
  PutString(key, u"PrintProcessor", r.printProcessor);
  PutString(key, u"Datatype", r.datatype);
  PutString(key, u"Parameters", r.parameters);
  PutNumber(key, u"Attributes", r.attributes);
  PutNumber(key, u"Priority", r.priority);
  PutNumber(key, u"DefaultPriority", r.defaultPriority);
  PutNumber(key, u"StartTime", r.startTime);
  PutNumber(key, u"UntilTime", r.untilTime);
  PutNumber(key, u"Status", r.status);
  PutNumber(key, u"AveragePPM", r.averagePpm);
  // Removing the value when there is none keeps a stale device mode from outliving a record that
  // dropped it.
  if (r.hasDevMode)
    hive::PutValue(key, u"DevMode", REG_BINARY, r.devMode.data(), r.devMode.size());
  else
    hive::RemoveValue(key, u"DevMode");
}

void ReadDriver(const Key& key, DriverRecord* out) {
  out->name = String(key, u"Name");
  out->environment = String(key, u"Environment");
  out->version = Number(key, u"Version");
  out->driverPath = String(key, u"DriverPath");
  out->dataFile = String(key, u"DataFile");
  out->configFile = String(key, u"ConfigFile");
  out->helpFile = String(key, u"HelpFile");
  out->monitorName = String(key, u"MonitorName");
  out->defaultDataType = String(key, u"DefaultDataType");
  // The list is split on NUL and empty pieces are skipped, so "a\0b\0\0" and "a\0b" both give {a,
  // b}.
  out->dependentFiles.clear();
  std::u16string list = String(key, u"DependentFiles");
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(u'\0', start);
    if (end == std::u16string::npos) end = list.size();
    if (end > start) out->dependentFiles.push_back(list.substr(start, end - start));
    start = end + 1;
  }
}

void WriteDriver(Key& key, const DriverRecord& r) {
  PutString(key, u"Name", r.name);
  PutString(key, u"Environment", r.environment);
  PutNumber(key, u"Version", r.version);
  PutString(key, u"DriverPath", r.driverPath);
  PutString(key, u"DataFile", r.dataFile);
  PutString(key, u"ConfigFile", r.configFile);
  PutString(key, u"HelpFile", r.helpFile);
  PutString(key, u"MonitorName", r.monitorName);
  PutString(key, u"DefaultDataType", r.defaultDataType);
  // Each file gets its own NUL with no extra list terminator, and an empty list stores zero bytes;
  // ReadDriver accepts both forms.
  std::u16string list;
  for (const std::u16string& f : r.dependentFiles) {
    list += f;
    list += u'\0';
  }
  hive::PutValue(key, u"DependentFiles", REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()), list.size() * 2);
}

const Key* FindLivePrinter(const Key& root, std::u16string_view name) {
  const Key* printers = hive::FindSubkey(root, u"Printers");
  if (!printers) return nullptr;
  // Returns the first non-staged subkey whose Name value matches without case, whatever its id.
  for (const Key& p : printers->subkeys)
    if (!IsStaged(p) && NamesEqual(String(p, u"Name"), name)) return &p;
  return nullptr;
}

const Key* FindPrinter(const Key& root, std::u16string_view name) {
  // If the staged key is no longer in this root, for example because it was committed or dropped,
  // the live printer of that name answers.
  const std::u16string staged = StagedIdOf(name);
  if (!staged.empty()) {
    const Key* printers = hive::FindSubkey(root, u"Printers");
    if (const Key* key = printers ? hive::FindSubkey(*printers, staged) : nullptr) return key;
  }
  return FindLivePrinter(root, name);
}

const Key* FindPrinterById(const Key& root, std::u16string_view id) {
  const Key* printers = hive::FindSubkey(root, u"Printers");
  if (!printers) return nullptr;
  // An exact id wins. Otherwise, for "00000003~4711" the part before '~' is tried, giving
  // "00000003"; an id without '~' gives null.
  if (const Key* key = hive::FindSubkey(*printers, id)) return key;
  // A handle opened on a staged key goes on with the printer it became.
  const size_t mark = id.find(u'~');
  return mark == std::u16string_view::npos ? nullptr : hive::FindSubkey(*printers, id.substr(0, mark));
}

// The root is itself mutable, so removing const from the result is sound.
Key* FindPrinterById(Key& root, std::u16string_view id) {
  return const_cast<Key*>(FindPrinterById(static_cast<const Key&>(root), id));
}

std::u16string NewPrinterId(Key* printers) {
  const hive::Value* v = hive::FindValue(*printers, u"NextId");
  DWORD next = 1;
  // A missing or malformed NextId starts the count at 1.
  if (v && v->data.size() == 4) std::memcpy(&next, v->data.data(), 4);
  // Ids already taken are skipped: with NextId 5 and 00000005 present, this returns 00000006 and
  // stores 7. Past eight digits %08u simply widens.
  for (;; ++next) {
    char id[16];
    std::snprintf(id, sizeof id, "%08u", static_cast<unsigned>(next));
    const std::u16string name(id, id + std::strlen(id));
    if (!hive::FindSubkey(*printers, name)) {
      DWORD after = next + 1;
      hive::PutValue(*printers, u"NextId", REG_DWORD, reinterpret_cast<const BYTE*>(&after), 4);
      return name;
    }
  }
}

const Key* FindDriver(const Key& root, std::u16string_view environment, std::u16string_view name) {
  const Key* drivers = hive::FindSubkey(root, u"Drivers");
  const Key* env = drivers ? hive::FindSubkey(*drivers, environment) : nullptr;
  // Environment and driver names are matched as stored subkey names, with no canonicalising here;
  // callers pass the spelling KnownEnvironment gives.
  return env ? hive::FindSubkey(*env, name) : nullptr;
}

bool KnownEnvironment(std::u16string_view environment, std::u16string* canonical, std::u16string* folder) {
  for (const Environment& e : kEnvironments) {
    if (NamesEqual(environment, e.name)) {
      // The canonical output is the table's spelling, not the caller's, so stored keys share one
      // spelling.
      if (canonical) *canonical = e.name;
      if (folder) *folder = e.folder;
      return true;
    }
  }
  return false;
}

bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string>* out) {
  out->clear();
  if (path.empty()) return false;
  size_t start = 0;
  // The test uses <= so that the element after the last backslash is taken. In "A\\" that element
  // is empty and fails, as does a leading or doubled backslash.
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end == start || end - start > hive::kMaxKeyName) return false;
    out->emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  // A path must split into at most 255 elements.
  return out->size() < 256;
}

}  // namespace zwin_internal::spooler
