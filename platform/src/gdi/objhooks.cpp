// The table of the second layer's objects, its failure hooks and the test
// journal.
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi/drvobj.h"
#include "internal/alloc.h"
#include "zwin/errors.h"

namespace zwin_gdi {
namespace {

// Keeps a process-wide map from object addresses to a kind and a record, a set of switches that
// make certain object calls fail or return a chosen stroke result, and a journal of text entries
// that tests read back. The zwin_gdi functions consult the map and switches, while the zwin::test
// functions set the switches and fill or drain the journal. One mutex guards the map, the switches
// and the journal, so both sides may be called from different threads. The map and journal are
// created on first use.
std::mutex g_lock;
// Never freed: objects may outlive static destructors.
struct Entry {
  ObjKind kind;
  void* record;
};
std::unordered_map<const void*, Entry>* g_objects;
std::vector<std::string>* g_journal;
bool g_failAlloc = false;
bool g_failClipPath = false;
bool g_styledSet = false;
BOOL g_styledResult = FALSE;

// Callers must already hold g_lock; the map is allocated here on the first call.
std::unordered_map<const void*, Entry>& Objects() {
  if (!g_objects) g_objects = new std::unordered_map<const void*, Entry>();
  return *g_objects;
}

}  // namespace

void Register(const void* address, ObjKind kind, void* record) {
  std::lock_guard<std::mutex> lock(g_lock);
  // Registering an address again replaces its earlier kind and record.
  Objects()[address] = Entry{kind, record};
}

void Unregister(const void* address) {
  std::lock_guard<std::mutex> lock(g_lock);
  Objects().erase(address);
}

// Gives the record only when the address is registered under the same kind; a null address, an
// unknown address or a kind mismatch all give null.
void* RecordOf(const void* address, ObjKind kind) {
  if (!address) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Objects().find(address);
  return it != Objects().end() && it->second.kind == kind ? it->second.record : nullptr;
}

// On refusal the error is already set, so callers can simply return failure.
bool MayAllocate() {
  if (zwin_internal::AllocationAllowed()) return true;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

bool AllocRbrushFails() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_failAlloc;
}

bool ClipPathFails() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_failClipPath;
}

// Always writes the stored result; the return says whether a test has set one, so callers should
// use *result only when it is true.
bool StyledStrokeResult(BOOL* result) {
  std::lock_guard<std::mutex> lock(g_lock);
  *result = g_styledResult;
  return g_styledSet;
}

// Goes through the test-side function so every entry shares its lock and its lazily created
// vector.
void Journal(const char* entry) { zwin::test::JournalAdd(entry); }

}  // namespace zwin_gdi

namespace zwin::test {

ZWIN_CXX void JournalAdd(const std::string& entry) {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  if (!zwin_gdi::g_journal) zwin_gdi::g_journal = new std::vector<std::string>();
  zwin_gdi::g_journal->push_back(entry);
}

// Swapping hands over every entry and leaves the journal empty; before any entry exists the result
// is empty.
ZWIN_CXX std::vector<std::string> JournalTake() {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  std::vector<std::string> out;
  if (zwin_gdi::g_journal) out.swap(*zwin_gdi::g_journal);
  return out;
}

ZWIN_CXX void FailAllocRbrush(bool fail) {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  zwin_gdi::g_failAlloc = fail;
}

ZWIN_CXX void FailClipPath(bool fail) {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  zwin_gdi::g_failClipPath = fail;
}

ZWIN_CXX void SetStyledStrokeResult(bool set, BOOL result) {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  zwin_gdi::g_styledSet = set;
  zwin_gdi::g_styledResult = result;
}

// Puts every failure switch and the stroke override back to their initial values.
ZWIN_CXX void StopFailingObjectCalls() {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  zwin_gdi::g_failAlloc = false;
  zwin_gdi::g_failClipPath = false;
  zwin_gdi::g_styledSet = false;
  zwin_gdi::g_styledResult = FALSE;
}

}  // namespace zwin::test
