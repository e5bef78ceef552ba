/*
 * Measures characters in the system code page or a given one, copies text cut only between whole
 * characters, and parses clamped decimal numbers. CharBytes and CharBytesIn choose UTF-8 or
 * double-byte rules, and CopyCut takes one of them as its step.
 */
#include "text_util.h"

#include <cstdint>

#include "zwin/codepage.h"

namespace devstat {

namespace {

// A UTF-8 sequence whole when all its bytes are there, else its first byte.
size_t Utf8Bytes(const char* p) {
  const auto lead = static_cast<unsigned char>(p[0]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  for (size_t i = 1; i < length; ++i) {
    // The terminator also fails this test, so a cut-off sequence counts as one byte and the scan
    // never passes the end.
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

size_t CharBytes(const char* p) {
  if (!p[0]) return 0;
  if (GetACP() == CP_UTF8) return Utf8Bytes(p);
  // A lead byte just before the terminator counts as 1, so the terminator is not swallowed.
  return IsDBCSLeadByte(static_cast<BYTE>(p[0])) && p[1] ? 2 : 1;
}

size_t CharBytesIn(const char* p, UINT codePage) {
  if (!p[0]) return 0;
  if (codePage == CP_UTF8 || (codePage == CP_ACP && GetACP() == CP_UTF8)) return Utf8Bytes(p);
  return IsDBCSLeadByteEx(codePage, static_cast<BYTE>(p[0])) && p[1] ? 2 : 1;
}

namespace {

template <typename Step>
size_t CopyCut(char* destination, size_t size, const char* source, Step charBytes) {
  if (!destination || size == 0) return 0;
  size_t n = 0;
  if (source) {
    while (size_t step = charBytes(source + n)) {
      // Leaves room for the terminator. With size 4 and "ab" followed by a two-byte character, n
      // is 2 and 2 + 2 > 3, so only "ab" is copied.
      if (n + step > size - 1) break;
      for (size_t i = 0; i < step; ++i) destination[n + i] = source[n + i];
      n += step;
    }
  }
  destination[n] = '\0';
  return n;
}

}  // namespace

size_t CopyTextCut(char* destination, size_t size, const char* source) {
  return CopyCut(destination, size, source, [](const char* p) { return CharBytes(p); });
}

size_t CopyTextCut(char* destination, size_t size, const char* source, UINT codePage) {
  return CopyCut(destination, size, source, [codePage](const char* p) { return CharBytesIn(p, codePage); });
}

LONGLONG ParseDecimal(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulated as a negative number: its range holds INT64_MIN too.
  LONGLONG value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    int digit = *p - '0';
    // This catches value * 10 - digit falling below INT64_MIN. For digit 8, (INT64_MIN + 8) / 10
    // is -922337203685477580, and a value equal to that still reaches INT64_MIN exactly.
    if (value < (INT64_MIN + digit) / 10) {
      value = INT64_MIN;
      while (p[1] >= '0' && p[1] <= '9') ++p;
      break;
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  // A positive input that reached INT64_MIN cannot be negated, so it is clamped to INT64_MAX.
  return value == INT64_MIN ? INT64_MAX : -value;
}

}  // namespace devstat
