// Names on the virtual file system: Windows names are UTF-16, host names are
// their UTF-8 form (WTF-8 for lone surrogates, so every Windows name has one
// host spelling). Comparison follows Windows: one upper-case mapping per
// UTF-16 unit, no locale.
#pragma once

#include <string>

#include "zwin/types.h"

namespace zwin_files {

std::string ToHost(const std::u16string& name);
// Bytes that are not UTF-8 become U+FFFD.
std::u16string FromHost(const std::string& name);

WCHAR FoldCase(WCHAR c);
bool EqualNoCase(const std::u16string& a, const std::u16string& b);
// <0, 0, >0 in the order of the folded units.
int CompareNoCase(const std::u16string& a, const std::u16string& b);

// A character Windows never allows in a path element: controls and <>:"|?*
// (wildcards: '*' and '?' are let through).
bool IsInvalidNameChar(WCHAR c, bool wildcards);
// A host name that Windows could have given (no invalid characters, not
// "." or ".."). The stand-in's own host files (temporary files of a profile
// write) carry a ':' and are never listed.
bool IsWindowsName(const std::u16string& name);

std::u16string FromWide(const WCHAR* s);  // null: empty

}  // namespace zwin_files
