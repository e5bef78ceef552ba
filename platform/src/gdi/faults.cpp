/*
 * Failure injection for hooked engine calls. Each EngCall has a slot that counts its calls and
 * says whether it always fails or fails a set number of times first. EngCreateBitmap can also fail
 * above a byte size. One mutex guards all of this state, which CallFails (asked by the engine)
 * shares with the zwin::test functions that set, reset and read it.
 */
#include "gdi/faults.h"

#include <mutex>

namespace zwin_gdi {
namespace {

// One slot for each EngCall value up to CopyBits.
constexpr int kCalls = static_cast<int>(zwin::test::EngCall::CopyBits) + 1;

struct Hook {
  bool always;
  ULONG failFirst;  // failures still to give
  ULONG calls;
};

std::mutex g_lock;
Hook g_hooks[kCalls];
bool g_sizeLimit = false;
ULONGLONG g_maxBytes = 0;

}  // namespace

bool CallFails(zwin::test::EngCall call, ULONGLONG bytes) {
  std::lock_guard<std::mutex> lock(g_lock);
  Hook& h = g_hooks[static_cast<int>(call)];
  ++h.calls;
  // A permanent failure wins over the countdown, and the call is counted either way.
  if (h.always) return true;
  if (h.failFirst > 0) {
    --h.failFirst;
    return true;
  }
  return call == zwin::test::EngCall::CreateBitmap && g_sizeLimit && bytes > g_maxBytes;
}

}  // namespace zwin_gdi

namespace zwin::test {

ZWIN_CXX void FailEngCall(EngCall call) {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  zwin_gdi::g_hooks[static_cast<int>(call)].always = true;
}

ZWIN_CXX void FailEngCallFirst(EngCall call, ULONG count) {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  zwin_gdi::g_hooks[static_cast<int>(call)].failFirst = count;
}

ZWIN_CXX void FailEngCreateBitmapAbove(ULONGLONG bytes) {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  zwin_gdi::g_sizeLimit = true;
  zwin_gdi::g_maxBytes = bytes;
}

ZWIN_CXX void StopFailingEngCalls() {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  // Resetting also clears the call counts.
  for (auto& h : zwin_gdi::g_hooks) h = zwin_gdi::Hook{};
  zwin_gdi::g_sizeLimit = false;
  zwin_gdi::g_maxBytes = 0;
}

ZWIN_CXX ULONG EngCallCount(EngCall call) {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  return zwin_gdi::g_hooks[static_cast<int>(call)].calls;
}

}  // namespace zwin::test
