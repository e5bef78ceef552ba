// C++ conveniences for tests and tools: UTF-16 strings to and from UTF-8
// and the machine's ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "zwin/codepage.h"

namespace zwin {

// Ill-formed input becomes U+FFFD (never throws).
ZWIN_CXX std::string Utf16ToUtf8(std::u16string_view text);
ZWIN_CXX std::u16string Utf8ToUtf16(std::string_view text);

// Through MultiByteToWideChar / WideCharToMultiByte of the code page
// (CP_ACP: the machine profile's ANSI page); empty for an unknown page.
ZWIN_CXX std::u16string AnsiToUtf16(std::string_view text, UINT codePage = CP_ACP);
ZWIN_CXX std::string Utf16ToAnsi(std::u16string_view text, UINT codePage = CP_ACP);

}  // namespace zwin
