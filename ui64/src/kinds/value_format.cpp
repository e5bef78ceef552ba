/*
 * Copies the format character by character through a bounded put, so overlong output is cut short
 * yet always terminated.
 */
#include "kinds/value_format.h"

WCHAR* FormatOneValue(WCHAR* out, int size, const WCHAR* format, LONG value) {
  // A null or zero-sized buffer is returned untouched, with no terminator written.
  if (!out || size < 1) return out;
  int n = 0;
  auto put = [&](WCHAR c) {
    if (n < size - 1) out[n++] = c;
  };
  bool used = false;
  for (const WCHAR* p = format ? format : u""; *p; ++p) {
    if (p[0] == u'%' && p[1] == u'%') {
      put(u'%');
      ++p;
    } else if (p[0] == u'%' && p[1] == u'd' && !used) {
      used = true;
      char digits[16];
      int k = 0;
      // Widened so negating the most negative LONG fits; the do-while gives "0" for zero.
      long long v = value;
      bool negative = v < 0;
      if (negative) v = -v;
      do {
        digits[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
      } while (v);
      if (negative) put(u'-');
      while (k) put(static_cast<WCHAR>(digits[--k]));
      ++p;
    } else {
      put(*p);
    }
  }
  out[n] = 0;
  return out;
}
