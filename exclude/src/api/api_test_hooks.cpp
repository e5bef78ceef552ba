// Test hooks of the application API; built into test programs only. The
// test link wraps the two row lookups (exclude/test_hooks.wrap).
#include "api/api_test_hooks.h"

#include "api/cap_table.h"
#include "api/status_table.h"

namespace {

// While set, a lookup whose result has the same id returns this row instead.
const DrvCapRow* g_swappedCapRow = nullptr;
const DrvStatusRow* g_swappedStatusRow = nullptr;
DrvCapHandler g_allCapsHandler = nullptr;
// A per-thread copy with the handler replaced; the pointer handed out stays valid until the same
// thread's next such lookup.
thread_local DrvCapRow g_answeredRow;

}  // namespace

extern "C" {
const DrvCapRow* __real__Z13DrvFindCapRowi(int id);
const DrvStatusRow* __real__Z16DrvFindStatusRowi(int id);

// DrvFindCapRow(int)
const DrvCapRow* __wrap__Z13DrvFindCapRowi(int id) {
  // The real lookup runs first, so a swapped row only answers for ids the shipped table has.
  const DrvCapRow* row = __real__Z13DrvFindCapRowi(id);
  if (row && g_swappedCapRow && g_swappedCapRow->id == row->id) return g_swappedCapRow;
  // A swapped row takes precedence over the all-caps handler; rows without a handler come back
  // unchanged.
  if (row && g_allCapsHandler && row->handler) {
    g_answeredRow = *row;
    g_answeredRow.handler = g_allCapsHandler;
    return &g_answeredRow;
  }
  return row;
}

// DrvFindStatusRow(int)
const DrvStatusRow* __wrap__Z16DrvFindStatusRowi(int id) {
  const DrvStatusRow* row = __real__Z16DrvFindStatusRowi(id);
  if (row && g_swappedStatusRow && g_swappedStatusRow->id == row->id) return g_swappedStatusRow;
  return row;
}
}

void DrvTestSwapCapRow(const DrvCapRow* row) { g_swappedCapRow = row; }
void DrvTestSwapStatusRow(const DrvStatusRow* row) { g_swappedStatusRow = row; }
void DrvTestAnswerAllCaps(DrvCapHandler handler) { g_allCapsHandler = handler; }
