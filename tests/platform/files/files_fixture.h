// A fresh machine root with helpers to lay out host files and folders.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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

// What a process outside the platform can put at a name: a FIFO, or a
// character device that reads without end (as /dev/zero). False when the
// host refuses (a device needs privilege).
enum class Special { kFifo, kDevice };
inline bool MakeSpecial(const std::string& host, Special kind) {
  if (kind == Special::kFifo) return ::mkfifo(host.c_str(), 0666) == 0;
  return ::mknod(host.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
}
inline const char* SpecialName(Special kind) { return kind == Special::kFifo ? "FIFO" : "device"; }

// Runs body in a forked child given `seconds` to end: its exit code, or -1
// when it did not return by then (the alarm ends it).
inline int ExitCodeWithin(unsigned seconds, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -2;
  if (child == 0) {
    ::alarm(seconds);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace files_test
