/*
 * Converts single code points between UTF-8, UTF-16 and numbers. The decoders read one character,
 * report through *used how many units or bytes to skip, and return -1 for anything ill-formed. The
 * encoders expect a valid scalar value.
 */
#include "text/utf.h"

namespace zwin_text {
namespace {

// High surrogates are D800-DBFF, low ones DC00-DFFF.
bool IsHigh(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u < 0xE000; }
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

int32_t DecodeUtf16(const char16_t* s, size_t n, size_t* used) {
  *used = 1;
  char16_t u = s[0];
  // A pair combines as 0x10000 plus ten bits from each unit: D83D DE00 gives 0x10000 + 0xF400 +
  // 0x200 = 0x1F600. A high unit at the end of the buffer counts as lone.
  if (IsHigh(u) && n > 1 && IsLow(s[1])) {
    *used = 2;
    return 0x10000 + ((static_cast<int32_t>(u) - 0xD800) << 10) + (s[1] - 0xDC00);
  }
  return IsHigh(u) || IsLow(u) ? -1 : u;
}

int32_t DecodeUtf8(const unsigned char* s, size_t n, size_t* used) {
  unsigned char b0 = s[0];
  *used = 1;
  if (b0 < 0x80) return b0;
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  int32_t c;
  // Lead bytes C0, C1, F5-FF and bare continuation bytes never start a valid sequence, so they
  // fall to -1.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return -1;
  }
  // *used grows after each accepted byte, so E2 82 41 gives -1 with *used 2 and the 'A' is decoded
  // next. E2 82 AC builds 0x2, then 0x82, then 0x20AC.
  for (size_t k = 1; k < len; ++k) {
    if (k >= n) return -1;
    unsigned char b = s[k];
    if (k == 1 ? (b < lo || b > hi) : !IsContinuation(b)) return -1;
    c = (c << 6) | (b & 0x3F);
    *used = k + 1;
  }
  return c;
}

size_t EncodeUtf8(char32_t c, unsigned char out[4]) {
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

size_t EncodeUtf16(char32_t c, char16_t out[2]) {
  if (c < 0x10000) {
    out[0] = static_cast<char16_t>(c);
    return 1;
  }
  // The reverse of DecodeUtf16: 0x1F600 minus 0x10000 is 0xF600, which gives D83D and DE00.
  out[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  return 2;
}

}  // namespace zwin_text
