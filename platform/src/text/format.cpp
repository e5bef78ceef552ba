// The formatter behind wsprintf and the bounded zwin_ forms: one engine for
// both widths, reading arguments with Windows sizes (long is 32-bit).
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "text/codepage_table.h"
#include "zwin/text.h"
#include "zwin/ustring.h"

namespace {

// 1023 characters are stored at most, then the terminator.
constexpr size_t kWsprintfLimit = 1024;  // characters, terminator included

// The sink keeps counting past cap, so len is the full output length even when cut; len > cap
// signals truncation. A null buffer with cap 0 makes a pure counter.
template <typename C>
struct Sink {
  C* buf;
  size_t cap;  // characters that may be stored (terminator excluded)
  size_t len;  // characters produced, stored or not
  void Put(C c) {
    if (len < cap) buf[len] = c;
    ++len;
  }
  void Put(const C* s, size_t n) {
    size_t i = 0;
    for (; i < n && len < cap; ++i) Put(s[i]);
    // Characters beyond the room are counted in one step rather than one by one.
    len += n - i;  // the rest only counts
  }
  void Repeat(C c, long n) {
    // n <= 0 writes and counts nothing.
    for (; n > 0 && len < cap; --n) Put(c);
    if (n > 0) len += static_cast<size_t>(n);
  }
};

enum class Size { Default, HH, H, L, LL, I64, I32, Ptr, W, LongDouble };

// precision -1 means no precision was given.
struct Conversion {
  bool minus = false, plus = false, space = false, zero = false, hash = false;
  long width = 0;
  long precision = -1;
  Size size = Size::Default;
};

// The '0' flag also pads text with zeros, before it; '-' pads with spaces after it instead.
template <typename C>
void Pad(Sink<C>& out, const Conversion& s, size_t bodyLen, bool before) {
  long n = s.width - static_cast<long>(bodyLen);
  if (n <= 0) return;
  if (before && !s.minus) out.Repeat(s.zero ? C('0') : C(' '), n);
  if (!before && s.minus) out.Repeat(C(' '), n);
}

template <typename C>
void EmitNumber(Sink<C>& out, const Conversion& s, unsigned long long mag, bool negative, unsigned base, bool upper,
                bool isPointer = false) {
  // Digits are built least significant first and printed in reverse; 72 is more than a 64-bit
  // value needs in any of the bases used. Precision 0 with value 0 prints no digits.
  char digits[72];
  int nd = 0;
  if (!(s.precision == 0 && mag == 0)) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
      digits[nd++] = set[mag % base];
      mag /= base;
    } while (mag);
  }
  char prefix[3];
  int np = 0;
  if (negative)
    prefix[np++] = '-';
  else if (s.plus && base == 10 && !isPointer)
    prefix[np++] = '+';
  else if (s.space && base == 10 && !isPointer)
    prefix[np++] = ' ';
  // For example, %.5d of 42 gives nd = 2 and zeros = 3, so the output is "00042".
  long zeros = s.precision > nd ? s.precision - nd : 0;
  if (s.hash && base == 16 && nd > 0 && !(nd == 1 && digits[0] == '0')) {
    prefix[np++] = '0';
    prefix[np++] = upper ? 'X' : 'x';
  } else if (s.hash && base == 8 && zeros == 0 && (nd == 0 || digits[nd - 1] != '0')) {
    zeros = 1;
  }
  for (int i = 0; i < np; ++i) out.Put(C(prefix[i]));  // sign and prefix go before zero padding
  // Zero padding fills the width left after sign, prefix, precision zeros and digits; %#08x of 255
  // gives np 2 and nd 2, so four zeros and "0x0000ff".
  if (s.zero && !s.minus && s.precision < 0) out.Repeat(C('0'), s.width - (np + zeros + nd));
  out.Repeat(C('0'), zeros);
  for (int i = nd; i > 0; --i) out.Put(C(digits[i - 1]));
}

// Pads a number with spaces: before it unless left-aligned or zero-padded,
// after it when left-aligned.
template <typename C>
void EmitPaddedNumber(Sink<C>& out, const Conversion& s, unsigned long long mag, bool negative, unsigned base,
                      bool upper, bool isPointer = false) {
  // A dry run into a counting sink measures the number, including any zero padding, before
  // deciding on space padding.
  Sink<C> count{nullptr, 0, 0};
  EmitNumber(count, s, mag, negative, base, upper, isPointer);  // zero padding is inside
  size_t n = count.len;
  bool zeroPad = s.zero && !s.minus && s.precision < 0;
  if (!s.minus && !zeroPad && s.width > static_cast<long>(n)) out.Repeat(C(' '), s.width - static_cast<long>(n));
  EmitNumber(out, s, mag, negative, base, upper, isPointer);
  if (s.minus && s.width > static_cast<long>(n)) out.Repeat(C(' '), s.width - static_cast<long>(n));
}

// Cut to at most `limit` units without splitting a surrogate pair.
size_t CutWide(const char16_t* s, size_t n, long limit) {
  if (limit < 0 || static_cast<size_t>(limit) >= n) return n;
  size_t k = static_cast<size_t>(limit);
  // For example, a limit of 3 on "ab" followed by a surrogate pair gives k = 3 with s[2] high and
  // s[3] low, so k drops to 2.
  if (k > 0 && s[k - 1] >= 0xD800 && s[k - 1] < 0xDC00 && s[k] >= 0xDC00 && s[k] < 0xE000) --k;
  return k;
}

// The longest prefix of at most `limit` bytes that ends on a character
// boundary of the ANSI code page; `avail` bytes of text exist (>= limit).
size_t WholeAnsiPrefix(const char* s, size_t avail, size_t limit) {
  const zwin_text::CodePageTable* t = zwin_text::AnsiTable();
  if (t) {
    // Only a walk from the start tells a trail byte from a lead byte.
    size_t i = 0;
    while (i < limit) {
      // A lead byte counts as two bytes only if its next byte is inside avail; a pair that would
      // cross the limit stops the prefix before its lead. For example, with limit 3 and a lead at
      // index 2, the result is 2.
      size_t step = (t->lead[static_cast<unsigned char>(s[i])] && i + 1 < avail) ? 2 : 1;
      if (i + step > limit) break;
      i += step;
    }
    return i;
  }
  // UTF-8: is the last character before the limit complete?
  size_t k = limit, trail = 0;
  // The loop steps back over up to three continuation bytes; k then points just past the candidate
  // lead byte.
  while (k > 0 && trail < 3 && (static_cast<unsigned char>(s[k - 1]) & 0xC0) == 0x80) {
    --k;
    ++trail;
  }
  if (k == 0) return limit;
  auto lead = static_cast<unsigned char>(s[k - 1]);
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // If the sequence is short, it is dropped from its lead. For example, limit 5 with s[3] = 0xE2
  // and s[4] = 0x82 gives trail 1 and need 3, so the result is 3. With only continuation bytes,
  // the limit stands.
  return need > trail + 1 ? k - 1 : limit;
}

// Cut to at most `limit` bytes without splitting a character.
size_t CutAnsi(const char* s, size_t n, long limit) {
  // A negative precision (none given), or one at least as long as the text, keeps the whole text.
  if (limit < 0 || static_cast<size_t>(limit) >= n) return n;
  return WholeAnsiPrefix(s, n, static_cast<size_t>(limit));
}

template <typename C>
void EmitText(Sink<C>& out, const Conversion& s, const C* text, size_t n) {
  Pad(out, s, n, true);
  out.Put(text, n);
  Pad(out, s, n, false);
}

void EmitWideArg(Sink<char16_t>& out, const Conversion& s, const char16_t* w, size_t n) {
  EmitText(out, s, w, CutWide(w, n, s.precision));
}
// For a narrow output, a wide argument is converted to ANSI first, so precision counts bytes of
// the converted text and is cut on character boundaries.
void EmitWideArg(Sink<char>& out, const Conversion& s, const char16_t* w, size_t n) {
  std::string a = zwin::Utf16ToAnsi(std::u16string_view(w, n));
  EmitText(out, s, a.data(), CutAnsi(a.data(), a.size(), s.precision));
}
void EmitAnsiArg(Sink<char16_t>& out, const Conversion& s, const char* a, size_t n) {
  // For a wide output, an ANSI argument is converted to UTF-16 first, so precision counts units.
  std::u16string w = zwin::AnsiToUtf16(std::string_view(a, n));
  EmitText(out, s, w.data(), CutWide(w.data(), w.size(), s.precision));
}
void EmitAnsiArg(Sink<char>& out, const Conversion& s, const char* a, size_t n) {
  EmitText(out, s, a, CutAnsi(a, n, s.precision));
}

// A character argument of the ANSI code page: its low byte.
void EmitAnsiChar(Sink<char16_t>& out, const Conversion& s, unsigned value) {
  char byte = static_cast<char>(value & 0xFF);
  char16_t c = 0;
  // A zero byte is still emitted as one U+0000 character; an empty conversion becomes '?'.
  if (byte) {
    std::u16string w = zwin::AnsiToUtf16(std::string_view(&byte, 1));
    c = w.empty() ? u'?' : w[0];
  }
  EmitText(out, s, &c, 1);
}
void EmitAnsiChar(Sink<char>& out, const Conversion& s, unsigned value) {
  char byte = static_cast<char>(value & 0xFF);
  EmitText(out, s, &byte, 1);
}
void EmitWideChar(Sink<char16_t>& out, const Conversion& s, char16_t c) { EmitText(out, s, &c, 1); }
void EmitWideChar(Sink<char>& out, const Conversion& s, char16_t c) {
  // A zero character is emitted as a zero byte directly; any other character is emitted as all the
  // bytes its conversion returns.
  if (c == 0) {
    char zero = 0;
    EmitText(out, s, &zero, 1);
    return;
  }
  std::string a = zwin::Utf16ToAnsi(std::u16string_view(&c, 1));
  EmitText(out, s, a.data(), a.size());
}

template <typename C>
size_t Length(const C* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

template <typename C>
void Format(Sink<C>& out, const C* fmt, va_list args, bool crt) {
  constexpr bool kWide = sizeof(C) == 2;
  va_list ap;
  // Arguments are read from a copy, so the caller's list is left as it was passed.
  va_copy(ap, args);
  for (const C* p = fmt; *p;) {
    if (*p != C('%')) {
      out.Put(*p++);
      continue;
    }
    ++p;
    Conversion s;
    for (;; ++p) {
      if (*p == C('-')) s.minus = true;
      else if (*p == C('+')) s.plus = true;
      else if (*p == C(' ')) s.space = true;
      else if (*p == C('0')) s.zero = true;
      else if (*p == C('#')) s.hash = true;
      else break;
    }
    if (*p == C('*')) {
      int w = va_arg(ap, int);
      if (w < 0) {
        s.minus = true;
        // A negative '*' width means left alignment; INT_MIN cannot be negated and is clamped to
        // INT_MAX.
        w = w == INT_MIN ? INT_MAX : -w;
      }
      s.width = w;
      ++p;
    } else {
      // Once width reaches 100000000, further digits are ignored, so the long cannot overflow;
      // "%1234567890d" stops at 123456789.
      for (; *p >= C('0') && *p <= C('9'); ++p) s.width = s.width < 100000000 ? s.width * 10 + (*p - C('0')) : s.width;
    }
    if (*p == C('.')) {
      ++p;
      s.precision = 0;
      if (*p == C('*')) {
        int pr = va_arg(ap, int);
        // A negative '*' precision counts as no precision.
        s.precision = pr < 0 ? -1 : pr;
        ++p;
      } else {
        for (; *p >= C('0') && *p <= C('9'); ++p)
          s.precision = s.precision < 100000000 ? s.precision * 10 + (*p - C('0')) : s.precision;
      }
    }
    switch (*p) {
      case C('h'):
        ++p;
        if (*p == C('h')) {
          s.size = Size::HH;
          ++p;
        } else {
          s.size = Size::H;
        }
        break;
      case C('l'):
        ++p;
        if (*p == C('l')) {
          s.size = Size::LL;
          ++p;
        } else {
          // For integers, Size::L is not in wide64, so 'l' reads 32 bits; for c and s it selects a
          // wide argument.
          s.size = Size::L;
        }
        break;
      case C('w'):
        s.size = Size::W;
        ++p;
        break;
      case C('I'):
        ++p;
        if (p[0] == C('6') && p[1] == C('4')) {
          s.size = Size::I64;
          p += 2;
        } else if (p[0] == C('3') && p[1] == C('2')) {
          s.size = Size::I32;
          p += 2;
        } else {
          // A bare 'I', like z, t and j, reads the argument as 64-bit.
          s.size = Size::Ptr;
        }
        break;
      case C('z'):
      case C('t'):
      case C('j'):
        s.size = Size::Ptr;
        ++p;
        break;
      case C('L'):
        s.size = Size::LongDouble;
        ++p;
        break;
      default:
        break;
    }
    C type = *p;
    // A format that ends right after '%' and its modifiers ends the output.
    if (!type) break;
    ++p;
    bool wide64 = s.size == Size::LL || s.size == Size::I64 || s.size == Size::Ptr;
    switch (type) {
      case C('d'):
      case C('i'): {
        long long v;
        if (wide64) v = va_arg(ap, long long);
        else v = va_arg(ap, int);
        // The int is read first, then narrowed; for example, %hd of 70000 gives 4464.
        if (s.size == Size::H) v = static_cast<short>(v);
        if (s.size == Size::HH) v = static_cast<signed char>(v);
        // Unsigned negation gives the magnitude even for LLONG_MIN, which becomes 2^63.
        unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        EmitPaddedNumber(out, s, mag, v < 0, 10, false);
        break;
      }
      case C('u'):
      case C('x'):
      case C('X'):
      case C('o'): {
        unsigned long long v;
        if (wide64) v = va_arg(ap, unsigned long long);
        else v = va_arg(ap, unsigned int);
        if (s.size == Size::H) v = static_cast<unsigned short>(v);
        if (s.size == Size::HH) v = static_cast<unsigned char>(v);
        unsigned base = type == C('u') ? 10 : (type == C('o') ? 8 : 16);
        EmitPaddedNumber(out, s, v, false, base, type == C('X'));
        break;
      }
      case C('p'): {
        auto v = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
        Conversion ps = s;
        // Pointers are always padded to two hex digits per byte of a pointer, in upper case; a '#'
        // still adds "0X".
        ps.precision = static_cast<long>(sizeof(void*) * 2);
        EmitPaddedNumber(out, ps, v, false, 16, true, true);
        break;
      }
      case C('c'):
      case C('C'): {
        int v = va_arg(ap, int);
        // 'l' or 'w' forces a wide argument and 'h' an ANSI one; otherwise c matches the output
        // width and C takes the other. For example, wsprintfA "%C" reads a wide character.
        bool wideArg = s.size == Size::L || s.size == Size::W ? true
                       : s.size == Size::H                  ? false
                                                            : ((type == C('c')) == kWide);
        if (wideArg) EmitWideChar(out, s, static_cast<char16_t>(v));
        else EmitAnsiChar(out, s, static_cast<unsigned>(v) & 0xFFFF);
        break;
      }
      case C('s'):
      case C('S'): {
        bool wideArg = s.size == Size::L || s.size == Size::W ? true
                       : s.size == Size::H                  ? false
                                                            : ((type == C('s')) == kWide);
        const void* arg = va_arg(ap, const void*);
        // "(null)" is padded but is not cut by precision.
        if (!arg) {
          static const C kNull[] = {C('('), C('n'), C('u'), C('l'), C('l'), C(')')};
          EmitText(out, s, kNull, 6);
        } else if (wideArg) {
          auto w = static_cast<const char16_t*>(arg);
          EmitWideArg(out, s, w, Length(w));
        } else {
          auto a = static_cast<const char*>(arg);
          EmitAnsiArg(out, s, a, std::strlen(a));
        }
        break;
      }
      case C('n'):
        (void)va_arg(ap, void*);  // never written through: a format must not write memory
        break;
      case C('e'):
      case C('E'):
      case C('f'):
      case C('F'):
      case C('g'):
      case C('G'):
      case C('a'):
      case C('A'):
        // The conversion is rebuilt as a C format and run through snprintf twice: once to size the
        // text, once to fill it. Flags, a width and precision of at most ten digits each, 'L', the
        // letter and the terminator fit in conv.
        if (crt) {
          char conv[48];
          int k = 0;
          conv[k++] = '%';
          if (s.minus) conv[k++] = '-';
          if (s.plus) conv[k++] = '+';
          if (s.space) conv[k++] = ' ';
          if (s.zero) conv[k++] = '0';
          if (s.hash) conv[k++] = '#';
          k += std::snprintf(conv + k, sizeof(conv) - k, "%ld", s.width);
          if (s.precision >= 0) k += std::snprintf(conv + k, sizeof(conv) - k, ".%ld", s.precision);
          std::string text;
          if (s.size == Size::LongDouble) {
            conv[k++] = 'L';
            conv[k++] = static_cast<char>(type);
            conv[k] = 0;
            long double v = va_arg(ap, long double);
            int n = std::snprintf(nullptr, 0, conv, v);
            text.resize(n > 0 ? static_cast<size_t>(n) : 0);
            if (n > 0) std::snprintf(text.data(), text.size() + 1, conv, v);
          } else {
            conv[k++] = static_cast<char>(type);
            conv[k] = 0;
            double v = va_arg(ap, double);
            int n = std::snprintf(nullptr, 0, conv, v);
            text.resize(n > 0 ? static_cast<size_t>(n) : 0);
            if (n > 0) std::snprintf(text.data(), text.size() + 1, conv, v);
          }
          // Each byte of snprintf's output becomes one character.
          for (char ch : text) out.Put(C(static_cast<unsigned char>(ch)));
          break;
        }
        out.Put(type);  // wsprintf has no floating point: the letter itself, as on Windows
        break;
      default:
        out.Put(type);  // '%%' and unknown letters stand for themselves
        break;
    }
  }
  va_end(ap);
}

// After a cut: drop a half character left at the end of the stored text.
size_t TrimCut(const char16_t* buf, size_t n) {
  // A cut that ends on a high surrogate drops it.
  if (n > 0 && buf[n - 1] >= 0xD800 && buf[n - 1] < 0xDC00) --n;
  return n;
}
// Passing n + 1 as avail treats a lead byte at the last stored position as a full pair that
// crosses n, so it is dropped; for example, with n = 1023 and a lead at 1022, the result is 1022.
size_t TrimCut(const char* buf, size_t n) { return WholeAnsiPrefix(buf, n + 1, n); }

template <typename C>
int Wsprintf(C* out, const C* fmt, va_list args) {
  // A null buffer or format returns 0 and writes nothing.
  if (!out || !fmt) return 0;
  Sink<C> sink{out, kWsprintfLimit - 1, 0};
  Format(sink, fmt, args, false);
  size_t n = sink.len;
  // On truncation the stored text is trimmed to whole characters, and the count stored is
  // returned, not the count needed.
  if (n > sink.cap) n = TrimCut(out, sink.cap);
  out[n] = 0;
  return static_cast<int>(n);
}

template <typename C>
int Bounded(C* buffer, size_t count, const C* fmt, va_list args) {
  // Returns -1 for a null format, for a null buffer with nonzero count, for count 0 with a buffer,
  // on truncation and for lengths above INT_MAX. For example, count 4 with "hello" stores "hel"
  // and returns -1; count 6 returns 5.
  if (!fmt) return -1;
  if (!buffer) {
    if (count != 0) return -1;
    // A null buffer with count 0 only measures, giving the length without the terminator.
    Sink<C> sink{nullptr, 0, 0};
    Format(sink, fmt, args, true);
    return sink.len > INT_MAX ? -1 : static_cast<int>(sink.len);
  }
  if (count == 0) return -1;
  Sink<C> sink{buffer, count - 1, 0};
  Format(sink, fmt, args, true);
  if (sink.len <= sink.cap) {
    buffer[sink.len] = 0;
    return sink.len > INT_MAX ? -1 : static_cast<int>(sink.len);
  }
  buffer[TrimCut(buffer, sink.cap)] = 0;
  return -1;
}

}  // namespace

// Unlike the zwin_ forms, these pass crt as false, so floating-point letters print as themselves.
ZWINAPI int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) { return Wsprintf(lpOut, lpFmt, arglist); }
ZWINAPI int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) { return Wsprintf(lpOut, lpFmt, arglist); }

ZWINAPI int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
  va_list ap;
  va_start(ap, lpFmt);
  int r = Wsprintf(lpOut, lpFmt, ap);
  va_end(ap);
  return r;
}

ZWINAPI int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  va_list ap;
  va_start(ap, lpFmt);
  int r = Wsprintf(lpOut, lpFmt, ap);
  va_end(ap);
  return r;
}

ZWINAPI int zwin_vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args) {
  return Bounded(buffer, count, format, args);
}

ZWINAPI int zwin_snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = Bounded(buffer, count, format, ap);
  va_end(ap);
  return r;
}

ZWINAPI int zwin_vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
  return Bounded(buffer, count, format, args);
}

ZWINAPI int zwin_snprintf(char* buffer, size_t count, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = Bounded(buffer, count, format, ap);
  va_end(ap);
  return r;
}

// The length is counted only: null buffer and count 0.
ZWINAPI int zwin_vscwprintf(const WCHAR* format, va_list args) { return Bounded<WCHAR>(nullptr, 0, format, args); }

ZWINAPI int zwin_scwprintf(const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = Bounded<WCHAR>(nullptr, 0, format, ap);
  va_end(ap);
  return r;
}
