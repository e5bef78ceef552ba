#include "zwin/ustring.h"

#include <climits>

namespace zwin {
namespace {

std::u16string ToWide(std::string_view text, UINT codePage) {
  std::u16string out;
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

std::string Utf16ToUtf8(std::u16string_view text) { return ToBytes(text, CP_UTF8); }
std::u16string Utf8ToUtf16(std::string_view text) { return ToWide(text, CP_UTF8); }
std::u16string AnsiToUtf16(std::string_view text, UINT codePage) { return ToWide(text, codePage); }
std::string Utf16ToAnsi(std::u16string_view text, UINT codePage) { return ToBytes(text, codePage); }

}  // namespace zwin
