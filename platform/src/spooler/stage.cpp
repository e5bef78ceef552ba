// Printers built aside by the setup API (store.h): the driver's events write
// into a staged key, and the printer others read changes in one store update
// or not at all.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "registry/names.h"
#include "spooler/store.h"
#include "zwin/ustring.h"

namespace zwin_internal::spooler {

const char16_t kStagedFor[] = u"StagedFor";

namespace {

struct Redirect {
  std::u16string name;
  std::u16string stagedId;
};

std::mutex g_redirectLock;
std::vector<Redirect>* g_redirects;  // never freed: lookups may run from static destructors

void Point(const std::u16string& name, const std::u16string& stagedId) {
  std::lock_guard<std::mutex> lock(g_redirectLock);
  if (!g_redirects) g_redirects = new std::vector<Redirect>();
  g_redirects->push_back(Redirect{name, stagedId});
}

void Unpoint(const std::u16string& stagedId) {
  std::lock_guard<std::mutex> lock(g_redirectLock);
  if (!g_redirects) return;
  for (size_t i = g_redirects->size(); i-- > 0;)
    if ((*g_redirects)[i].stagedId == stagedId)
      g_redirects->erase(g_redirects->begin() + static_cast<std::ptrdiff_t>(i));
}

// A staged key whose process has ended is a leftover of an install that was
// stopped midway.
bool Abandoned(const Key& staged) {
  const size_t mark = staged.name.find(u'~');
  if (mark == std::u16string::npos) return true;
  const long pid = std::strtol(zwin::Utf16ToUtf8(staged.name.substr(mark + 1)).c_str(), nullptr, 10);
  if (pid <= 0) return true;
  if (pid == static_cast<long>(::getpid())) {
    std::lock_guard<std::mutex> lock(g_redirectLock);
    if (!g_redirects) return true;
    for (const Redirect& r : *g_redirects)
      if (r.stagedId == staged.name) return false;
    return true;
  }
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

bool IsStaged(const Key& printer) { return hive::FindValue(printer, kStagedFor) != nullptr; }

std::u16string StagedIdOf(std::u16string_view name) {
  std::lock_guard<std::mutex> lock(g_redirectLock);
  if (!g_redirects) return std::u16string();
  for (size_t i = g_redirects->size(); i-- > 0;)
    if (NamesEqual((*g_redirects)[i].name, name)) return (*g_redirects)[i].stagedId;
  return std::u16string();
}

DWORD StageBegin(const std::u16string& name,
                 const std::function<DWORD(const Key& root, const Key* live, Key* staged)>& fill,
                 std::u16string* stagedId) {
  std::u16string id;
  DWORD r = hive::Update(StorePath(), SeedStore, [&](Key* root) -> DWORD {
    Key& printers = hive::AddSubkey(*root, u"Printers", nullptr);
    std::vector<std::u16string> leftovers;
    for (const Key& p : printers.subkeys)
      if (IsStaged(p) && Abandoned(p)) leftovers.push_back(p.name);
    for (const std::u16string& left : leftovers) hive::RemoveSubkey(printers, left);
    const Key* live = FindLivePrinter(*root, name);
    const std::u16string target = live ? live->name : NewPrinterId(&printers);
    char pid[24];
    std::snprintf(pid, sizeof pid, "~%ld", static_cast<long>(::getpid()));
    id = target + zwin::Utf8ToUtf16(pid);
    hive::RemoveSubkey(printers, id);
    Key& staged = hive::AddSubkey(printers, id, nullptr);
    // AddSubkey may move the keys: look the live one up again.
    if (const DWORD error = fill(*root, FindLivePrinter(*root, name), &staged)) return error;
    const std::u16string withNul = target + u'\0';
    hive::PutValue(staged, kStagedFor, REG_SZ, reinterpret_cast<const BYTE*>(withNul.data()), withNul.size() * 2);
    return ERROR_SUCCESS;
  });
  if (r != ERROR_SUCCESS) return r;
  Point(name, id);
  *stagedId = id;
  return ERROR_SUCCESS;
}

DWORD StageCommit(const std::u16string& name, const std::u16string& stagedId) {
  Unpoint(stagedId);
  return hive::Update(StorePath(), SeedStore, [&](Key* root) -> DWORD {
    Key& printers = hive::AddSubkey(*root, u"Printers", nullptr);
    const Key* staged = hive::FindSubkey(printers, stagedId);
    if (!staged) return ERROR_INVALID_PRINTER_NAME;
    Key built = *staged;
    hive::RemoveSubkey(printers, stagedId);
    hive::RemoveValue(built, kStagedFor);
    // The printer of that name keeps its place; a new one takes the id staged for it.
    const Key* live = FindLivePrinter(*root, name);
    const std::u16string target = live ? live->name : stagedId.substr(0, stagedId.find(u'~'));
    Key& key = hive::AddSubkey(printers, target, nullptr);
    key.values = std::move(built.values);
    key.subkeys = std::move(built.subkeys);
    key.lastWrite = hive::NowTicks();
    return ERROR_SUCCESS;
  });
}

void StageDrop(const std::u16string& stagedId) {
  Unpoint(stagedId);
  hive::Update(StorePath(), SeedStore, [&](Key* root) -> DWORD {
    Key& printers = hive::AddSubkey(*root, u"Printers", nullptr);
    return hive::RemoveSubkey(printers, stagedId) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

}  // namespace zwin_internal::spooler
