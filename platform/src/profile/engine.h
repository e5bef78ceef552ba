// The profile functions' work on UTF-16 names, shared by the W and A forms.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "profile/inifile.h"

namespace zwin_profile {

// What a GetPrivateProfileString call answers: one value, or a list
// (section names, key names, or a section's lines).
struct ReadAnswer {
  bool list = false;
  std::u16string value;
  std::vector<std::u16string> items;
};

// app/key/def null as in the Windows call. Returns the thread's new last
// error (ERROR_FILE_NOT_FOUND when the file is missing, 0 otherwise).
DWORD ReadString(const std::u16string* app, const std::u16string* key, const std::u16string* def, const WCHAR* file,
                 ReadAnswer* out);
// The lines of a section ("key=value"); found false for a missing section.
DWORD ReadSection(const std::u16string& app, const WCHAR* file, std::vector<std::u16string>* lines);
// The value as GetPrivateProfileInt reads it.
UINT ReadInt(const std::u16string& app, const std::u16string& key, INT def, const WCHAR* file);

// Writes: 0 or the Windows error.
DWORD WriteString(const std::u16string* app, const std::u16string* key, const std::u16string* value, const WCHAR* file);
// The lines are moved into the file.
DWORD WriteSection(const std::u16string& app, std::vector<std::u16string>* lines, const WCHAR* file);

// Splits "a\0b\0\0" into its strings.
std::vector<std::u16string> SplitList(const WCHAR* s);

}  // namespace zwin_profile
