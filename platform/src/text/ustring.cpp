/*
 * Converts between byte strings and UTF-16 strings in two ways. The UTF-8 pair walks the input one
 * code point at a time with the zwin_text decoders and encoders, putting U+FFFD in place of each
 * ill-formed part. The code page pair calls the Windows conversion functions twice: first to size
 * the output, then to fill it. Empty input gives an empty string in all four.
 */
#include "zwin/ustring.h"

#include <climits>

#include "text/utf.h"

namespace zwin {
namespace {

std::u16string ToWide(std::string_view text, UINT codePage) {
  std::u16string out;
  // A length above INT_MAX can't be passed as an int, so it gives an empty result. The explicit
  // length means no terminator is converted.
  if (text.empty() || text.size() > INT_MAX) return out;
  int len = static_cast<int>(text.size());
  int n = MultiByteToWideChar(codePage, 0, text.data(), len, nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(codePage, 0, text.data(), len, out.data(), n);
  return out;
}

std::string ToBytes(std::u16string_view text, UINT codePage) {
  std::string out;
  if (text.empty() || text.size() > INT_MAX) return out;
  int len = static_cast<int>(text.size());
  int n = WideCharToMultiByte(codePage, 0, text.data(), len, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(codePage, 0, text.data(), len, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

// Not through the code page API: no int limit on the length, and the last
// error stays as it was.
std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Output is at least one byte per input unit, so this is a lower bound.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t used = 0;
    int32_t c = zwin_text::DecodeUtf16(text.data() + i, text.size() - i, &used);
    unsigned char bytes[4];
    size_t n = zwin_text::EncodeUtf8(c < 0 ? zwin_text::kReplacementChar : static_cast<char32_t>(c), bytes);
    out.append(reinterpret_cast<const char*>(bytes), n);
    i += used;
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Each input byte yields at most one output unit, so this reserve is an upper bound.
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    size_t used = 0;
    int32_t c = zwin_text::DecodeUtf8(bytes + i, text.size() - i, &used);
    char16_t units[2];
    size_t n = zwin_text::EncodeUtf16(c < 0 ? zwin_text::kReplacementChar : static_cast<char32_t>(c), units);
    out.append(units, n);
    i += used;
  }
  return out;
}
std::u16string AnsiToUtf16(std::string_view text, UINT codePage) { return ToWide(text, codePage); }
std::string Utf16ToAnsi(std::u16string_view text, UINT codePage) { return ToBytes(text, codePage); }

}  // namespace zwin
