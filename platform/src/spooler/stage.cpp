// Printers built aside by the setup API (store.h): the driver's events write
// into a staged key, and the printer others read changes in one store update
// or not at all.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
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
  // The printer as it was when its copy was staged; null when the staged key
  // replaces the printer whole.
  std::shared_ptr<const Key> base;
};

std::mutex g_redirectLock;
std::vector<Redirect>* g_redirects;  // never freed: lookups may run from static destructors

// A forked child is another process: it builds nothing aside, and its
// lookups by name find the printers everyone sees.
void BeforeFork() { g_redirectLock.lock(); }
void AfterForkParent() { g_redirectLock.unlock(); }
void AfterForkChild() {
  if (g_redirects) g_redirects->clear();
  g_redirectLock.unlock();
}
const int g_forkHandlers = ::pthread_atfork(&BeforeFork, &AfterForkParent, &AfterForkChild);

void Point(const std::u16string& name, const std::u16string& stagedId, std::shared_ptr<const Key> base) {
  std::lock_guard<std::mutex> lock(g_redirectLock);
  if (!g_redirects) g_redirects = new std::vector<Redirect>();
  g_redirects->push_back(Redirect{name, stagedId, std::move(base)});
}

// Forgets the staged key and gives the base it was staged from; false when
// this process does not build it.
bool Unpoint(const std::u16string& stagedId, std::shared_ptr<const Key>* base) {
  std::lock_guard<std::mutex> lock(g_redirectLock);
  bool found = false;
  if (!g_redirects) return found;
  for (size_t i = g_redirects->size(); i-- > 0;)
    if ((*g_redirects)[i].stagedId == stagedId) {
      if (!found && base) *base = (*g_redirects)[i].base;
      found = true;
      g_redirects->erase(g_redirects->begin() + static_cast<std::ptrdiff_t>(i));
    }
  return found;
}

bool PointedAt(const std::u16string& stagedId) {
  std::lock_guard<std::mutex> lock(g_redirectLock);
  if (!g_redirects) return false;
  for (const Redirect& r : *g_redirects)
    if (r.stagedId == stagedId) return true;
  return false;
}

bool SameValues(const Key& a, const Key& b) {
  if (a.values.size() != b.values.size()) return false;
  for (const hive::Value& v : a.values) {
    const hive::Value* w = hive::FindValue(b, v.name);
    if (!w || w->type != v.type || w->data != v.data) return false;
  }
  return true;
}

bool SameTree(const Key& a, const Key& b) {
  if (!SameValues(a, b) || a.subkeys.size() != b.subkeys.size()) return false;
  for (const Key& sub : a.subkeys) {
    const Key* other = hive::FindSubkey(b, sub.name);
    if (!other || !SameTree(sub, *other)) return false;
  }
  return true;
}

// Brings `live` the changes that made `after` of `before`: values and keys
// added, changed or removed. What the changes did not touch stays as `live`
// has it, written meanwhile by others.
void ApplyChanges(const Key& before, const Key& after, Key* live) {
  bool changed = false;
  for (const hive::Value& v : after.values) {
    const hive::Value* old = hive::FindValue(before, v.name);
    if (old && old->type == v.type && old->data == v.data) continue;
    hive::PutValue(*live, v.name, v.type, v.data.data(), v.data.size());
    changed = true;
  }
  for (const hive::Value& v : before.values)
    if (!hive::FindValue(after, v.name) && hive::RemoveValue(*live, v.name)) changed = true;
  static const Key kNone;
  for (const Key& sub : after.subkeys) {
    const Key* old = hive::FindSubkey(before, sub.name);
    if (old && SameTree(*old, sub)) continue;
    ApplyChanges(old ? *old : kNone, sub, &hive::AddSubkey(*live, sub.name, nullptr));
    changed = true;
  }
  for (const Key& sub : before.subkeys)
    if (!hive::FindSubkey(after, sub.name) && hive::RemoveSubkey(*live, sub.name)) changed = true;
  if (changed) live->lastWrite = hive::NowTicks();
}

// The staged key's printer id ("<id>~<process id>" -> "<id>").
std::u16string TargetOf(const std::u16string& stagedId) { return stagedId.substr(0, stagedId.find(u'~')); }

}  // namespace

bool StageHeld(const std::u16string& stagedId) { return PointedAt(stagedId); }

bool IsStaged(const Key& printer) { return hive::FindValue(printer, kStagedFor) != nullptr; }

std::u16string StagedIdOf(std::u16string_view name) {
  std::lock_guard<std::mutex> lock(g_redirectLock);
  if (!g_redirects) return std::u16string();
  for (size_t i = g_redirects->size(); i-- > 0;)
    if (NamesEqual((*g_redirects)[i].name, name)) return (*g_redirects)[i].stagedId;
  return std::u16string();
}

namespace {

// Without fill, the staged key is a copy of the live printer whose changes
// alone are committed.
DWORD Stage(const std::u16string& name,
            const std::function<DWORD(const Key& root, const Key* live, Key* staged)>& fill,
            std::u16string* stagedId) {
  const bool changesOnly = !fill;
  std::u16string id;
  std::shared_ptr<const Key> base;
  DWORD r = hive::Update(StorePath(), SeedStore, [&](Key* root) -> DWORD {
    Key& printers = hive::AddSubkey(*root, u"Printers", nullptr);
    // The caller holds the install lock, so no other staging is under way:
    // a staged key this process does not build is what a stopped install
    // left, whatever now has its process number.
    std::vector<std::u16string> leftovers;
    for (const Key& p : printers.subkeys)
      if (IsStaged(p) && !PointedAt(p.name)) leftovers.push_back(p.name);
    for (const std::u16string& left : leftovers) hive::RemoveSubkey(printers, left);
    const Key* live = FindLivePrinter(*root, name);
    if (changesOnly && !live) return ERROR_INVALID_PRINTER_NAME;
    const std::u16string target = live ? live->name : NewPrinterId(&printers);
    char pid[24];
    std::snprintf(pid, sizeof pid, "~%ld", static_cast<long>(::getpid()));
    id = target + zwin::Utf8ToUtf16(pid);
    hive::RemoveSubkey(printers, id);
    Key& staged = hive::AddSubkey(printers, id, nullptr);
    // AddSubkey may move the keys: look the live one up again.
    live = FindLivePrinter(*root, name);
    if (changesOnly) {
      staged.values = live->values;
      staged.subkeys = live->subkeys;
      auto copy = std::make_shared<Key>(staged);
      copy->name = target;
      base = std::move(copy);
    } else if (const DWORD error = fill(*root, live, &staged)) {
      return error;
    }
    const std::u16string withNul = target + u'\0';
    hive::PutValue(staged, kStagedFor, REG_SZ, reinterpret_cast<const BYTE*>(withNul.data()), withNul.size() * 2);
    return ERROR_SUCCESS;
  });
  if (r != ERROR_SUCCESS) return r;
  Point(name, id, std::move(base));
  *stagedId = id;
  return ERROR_SUCCESS;
}

}  // namespace

DWORD StageBegin(const std::u16string& name,
                 const std::function<DWORD(const Key& root, const Key* live, Key* staged)>& fill,
                 std::u16string* stagedId) {
  return fill ? Stage(name, fill, stagedId) : ERROR_INVALID_PARAMETER;
}

DWORD StageCopy(const std::u16string& name, std::u16string* stagedId) { return Stage(name, nullptr, stagedId); }

DWORD StageCommit(const std::u16string& name, const std::u16string& stagedId) {
  // Without the redirect there is no base either: the key would replace the
  // printer whole, over what others wrote meanwhile.
  std::shared_ptr<const Key> base;
  if (!Unpoint(stagedId, &base)) return ERROR_NOT_OWNER;
  return hive::Update(StorePath(), SeedStore, [&](Key* root) -> DWORD {
    Key& printers = hive::AddSubkey(*root, u"Printers", nullptr);
    const Key* staged = hive::FindSubkey(printers, stagedId);
    if (!staged) return ERROR_INVALID_PRINTER_NAME;
    Key built = *staged;
    hive::RemoveSubkey(printers, stagedId);
    hive::RemoveValue(built, kStagedFor);
    if (base) {
      // Only what the staged changes made lands, on the printer as it is
      // now; one deleted meanwhile stays deleted.
      Key* live = hive::FindSubkey(printers, TargetOf(stagedId));
      if (live && !IsStaged(*live)) ApplyChanges(*base, built, live);
      return ERROR_SUCCESS;
    }
    // The printer of that name keeps its place; a new one takes the id staged for it.
    const Key* live = FindLivePrinter(*root, name);
    const std::u16string target = live ? live->name : TargetOf(stagedId);
    Key& key = hive::AddSubkey(printers, target, nullptr);
    key.values = std::move(built.values);
    key.subkeys = std::move(built.subkeys);
    key.lastWrite = hive::NowTicks();
    return ERROR_SUCCESS;
  });
}

void StageDrop(const std::u16string& stagedId) {
  if (!Unpoint(stagedId, nullptr)) return;
  hive::Update(StorePath(), SeedStore, [&](Key* root) -> DWORD {
    Key& printers = hive::AddSubkey(*root, u"Printers", nullptr);
    return hive::RemoveSubkey(printers, stagedId) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

}  // namespace zwin_internal::spooler
