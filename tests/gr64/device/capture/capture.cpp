/*
 * Stands in for the output library's exports: each call appends one letter to a call log, and
 * writes keep their bytes only for the handle DrvSplStartDoc returned. The Cap exports let a test
 * reset all this state, read the bytes and the log, cap the total bytes a write may bring, or
 * count bytes without keeping them.
 */
#include "capture/capture.h"

#include <string>
#include <vector>

#define CAP_API extern "C" __attribute__((visibility("default")))

namespace {

std::vector<BYTE> g_bytes;
std::string g_calls;
DWORD g_limit = ~0u;
DWORD g_taken = 0;
BOOL g_discard = FALSE;
int g_handle = 0;

}  // namespace

CAP_API HANDLE DrvSplStartDoc(HANDLE, DWORD) {
  g_calls += 'S';
  return &g_handle;
}

CAP_API void DrvSplStartPage(HANDLE) { g_calls += 'P'; }

CAP_API BOOL DrvSplWritePrinter(HANDLE handle, LPVOID bytes, DWORD count, LPDWORD written) {
  // Back-to-back writes log a single W, so a one-page job reads SPWEDC, not one letter per write;
  // the letter is logged even when the write then fails.
  if (g_calls.empty() || g_calls.back() != 'W') g_calls += 'W';
  if (handle != &g_handle || written == nullptr) return FALSE;
  *written = 0;
  // A write that would pass the limit fails whole and takes nothing, with *written left at 0: with
  // limit 5000 and 4800 taken, a 300-byte write fails and the total stays 4800.
  if (g_limit != ~0u && g_taken + count > g_limit) return FALSE;
  g_taken += count;
  if (!g_discard) {
    const BYTE* p = static_cast<const BYTE*>(bytes);
    g_bytes.insert(g_bytes.end(), p, p + count);
  }
  *written = count;
  return TRUE;
}

CAP_API void DrvSplEndPage(HANDLE) { g_calls += 'E'; }
CAP_API void DrvSplEndDoc(HANDLE) { g_calls += 'D'; }
CAP_API void DrvSplClose(HANDLE) { g_calls += 'C'; }

CAP_API void CapReset(void) {
  g_bytes.clear();
  g_bytes.shrink_to_fit();
  g_calls.clear();
  g_limit = ~0u;
  g_taken = 0;
  g_discard = FALSE;
}

CAP_API const BYTE* CapBytes(DWORD* count) {
  if (count != nullptr) *count = static_cast<DWORD>(g_bytes.size());
  return g_bytes.data();
}

CAP_API void CapFailAfter(DWORD limit) { g_limit = limit; }
CAP_API const char* CapCalls(void) { return g_calls.c_str(); }
CAP_API void CapDiscard(BOOL discard) { g_discard = discard; }

CAP_API BOOL DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
