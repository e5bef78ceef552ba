// Arbitrary bytes through MultiByteToWideChar and back, mostly on code page
// 932, with small output buffers: sizes agree with fills, a short buffer
// holds exactly the whole characters that fit, and text that came from a
// page goes back to it without a default character.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zwin/codepage.h"
#include "zwin/errors.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsHigh(WCHAR u) { return u >= 0xD800 && u < 0xDC00; }

// Largest count <= cap of units that does not end inside a surrogate pair.
size_t WideBoundary(const std::vector<WCHAR>& w, size_t cap) {
  size_t k = cap;
  if (k > 0 && k < w.size() && IsHigh(w[k - 1])) --k;
  return k;
}

// Largest count <= cap of bytes that ends on a character boundary.
size_t ByteBoundary(UINT cp, const std::vector<char>& b, size_t cap) {
  size_t i = 0;
  while (i < b.size()) {
    size_t step = 1;
    auto byte = static_cast<BYTE>(b[i]);
    if (cp == CP_UTF8) {
      step = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    } else if (IsDBCSLeadByteEx(cp, byte)) {
      step = 2;
    }
    if (i + step > cap) break;
    i += step;
  }
  return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const UINT kPages[] = {932, 932, 932, 932, 932, 936, 949, 950, 1252, CP_UTF8};
  UINT cp = kPages[data[0] % 10];
  size_t smallest = (data[0] >> 4) % 6 + 1;
  const char* in = reinterpret_cast<const char*>(data + 1);
  int n = static_cast<int>(size - 1 > 4096 ? 4096 : size - 1);

  // Bytes to UTF-16: the size query matches the fill.
  int need = MultiByteToWideChar(cp, 0, in, n, nullptr, 0);
  Check(need > 0 && need <= n);
  std::vector<WCHAR> wide(static_cast<size_t>(need));
  Check(MultiByteToWideChar(cp, 0, in, n, wide.data(), need) == need);

  // Strict mode gives the same text or refuses.
  std::vector<WCHAR> strict(static_cast<size_t>(need));
  SetLastError(0);
  int s = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, in, n, strict.data(), need);
  Check(s == need ? strict == wide : (s == 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION));

  // Short wide buffers: whole characters, then ERROR_INSUFFICIENT_BUFFER.
  for (size_t cap = smallest; cap < static_cast<size_t>(need) && cap < smallest + 4; ++cap) {
    std::vector<WCHAR> part(cap, 0xEEEE);
    SetLastError(0);
    Check(MultiByteToWideChar(cp, 0, in, n, part.data(), static_cast<int>(cap)) == 0);
    Check(GetLastError() == ERROR_INSUFFICIENT_BUFFER);
    size_t k = WideBoundary(wide, cap);
    Check(std::memcmp(part.data(), wide.data(), k * sizeof(WCHAR)) == 0);
    for (size_t i = k; i < cap; ++i) Check(part[i] == 0xEEEE);
  }

  // A terminated copy converts up to and with its first NUL.
  std::vector<char> z(in, in + n);
  z.push_back(0);
  int zlen = static_cast<int>(std::strlen(z.data())) + 1;
  Check(MultiByteToWideChar(cp, 0, z.data(), -1, nullptr, 0) == MultiByteToWideChar(cp, 0, z.data(), zlen, nullptr, 0));

  // And back: every character came from this page, so no default is used.
  BOOL used = FALSE;
  BOOL* usedPtr = cp == CP_UTF8 ? nullptr : &used;
  int nb = WideCharToMultiByte(cp, 0, wide.data(), need, nullptr, 0, nullptr, usedPtr);
  Check(nb > 0);
  std::vector<char> bytes(static_cast<size_t>(nb));
  Check(WideCharToMultiByte(cp, 0, wide.data(), need, bytes.data(), nb, nullptr, usedPtr) == nb);
  Check(!used);

  for (size_t cap = smallest; cap < static_cast<size_t>(nb) && cap < smallest + 4; ++cap) {
    std::vector<char> part(cap, '\x7F');
    SetLastError(0);
    Check(WideCharToMultiByte(cp, 0, wide.data(), need, part.data(), static_cast<int>(cap), nullptr, nullptr) == 0);
    Check(GetLastError() == ERROR_INSUFFICIENT_BUFFER);
    size_t k = ByteBoundary(cp, bytes, cap);
    Check(std::memcmp(part.data(), bytes.data(), k) == 0);
    for (size_t i = k; i < cap; ++i) Check(part[i] == '\x7F');
  }

  // The bytes give the same text again.
  std::vector<WCHAR> again(static_cast<size_t>(need));
  Check(MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), nb, again.data(), need) == need);
  Check(again == wide);
  return 0;
}
