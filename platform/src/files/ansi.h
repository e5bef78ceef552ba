// The ANSI forms of the file and profile functions convert through the
// machine's ANSI code page.
#pragma once

#include <string>

#include "zwin/types.h"

namespace zwin_files {

// ANSI (CP_ACP) to UTF-16. Null gives false.
bool AnsiToWide(LPCSTR s, std::u16string* out);
std::u16string AnsiToWide(const std::string& s);
// UTF-16 to ANSI with the code page's default character.
std::string WideToAnsi(const std::u16string& s);
// The longest prefix of s (as ANSI) that takes at most maxBytes bytes and
// never splits a character: its ANSI bytes.
std::string WideToAnsiCut(const std::u16string& s, size_t maxBytes);

}  // namespace zwin_files
