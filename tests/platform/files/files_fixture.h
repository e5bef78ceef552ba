// A fresh machine root with helpers to lay out host files and folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"

namespace files_test {

class FilesTest : public zwin_test::MachineTest {
 protected:
  std::string Host(const std::string& rel) const { return Root() + "/" + rel; }

  void MakeDir(const std::string& rel) const { std::filesystem::create_directories(Host(rel)); }

  void MakeFile(const std::string& rel, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(Host(rel)).parent_path());
    std::ofstream(Host(rel), std::ios::binary) << content;
  }

  std::string HostText(const std::string& rel) const {
    std::ifstream in(Host(rel), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bool HostExists(const std::string& rel) const { return std::filesystem::exists(Host(rel)); }
};

inline HANDLE Open(const WCHAR* path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
  return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

inline std::string ReadAll(HANDLE h) {
  std::string out;
  char buf[256];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  return out;
}

inline bool WriteText(HANDLE h, const std::string& s) {
  DWORD put = 0;
  return WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &put, nullptr) && put == s.size();
}

// Creates (or replaces) a file through the stand-in.
inline bool PutFile(const WCHAR* path, const std::string& content) {
  HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteText(h, content);
  CloseHandle(h);
  return ok;
}

// C:\hm\a\b\f: a file two folders below the folder a held-entry test moves.
inline bool MakeNestedFile() {
  return CreateDirectoryW(u"C:\\hm", nullptr) && CreateDirectoryW(u"C:\\hm\\a", nullptr) &&
         CreateDirectoryW(u"C:\\hm\\a\\b", nullptr) && PutFile(u"C:\\hm\\a\\b\\f", "f");
}

inline std::string GetFile(const WCHAR* path) {
  HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string s = ReadAll(h);
  CloseHandle(h);
  return s;
}

inline std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace files_test
