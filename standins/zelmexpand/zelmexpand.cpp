// Auxiliary-program stand-in. Each run appends one line to "zelmexpand.log"
// beside the program: its path, command line, current folder, start-up flags
// and show-window value, the user, and the environment's ZELMEXPAND_TAG when
// set. It then waits the "DelayMs" and exits with the "ExitCode" of its own
// section (its file name) in "zelmexpand.ini" beside it; both default to 0.
#include <cstdio>
#include <string>

#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/sysinfo.h"
#include "zwin/ustring.h"

namespace {

std::u16string Hex(DWORD v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
  return zwin::Utf8ToUtf16(buf);
}

void AppendLine(const std::u16string& path, const std::u16string& line) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  SetFilePointer(f, 0, nullptr, FILE_END);
  std::string text = zwin::Utf16ToUtf8(line) + "\r\n";
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
}

}  // namespace

int main() {
  WCHAR image[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, image, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return 1;
  std::u16string path(image, n);
  size_t slash = path.rfind(u'\\');
  std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
  std::u16string name = path.substr(slash == std::u16string::npos ? 0 : slash + 1);

  WCHAR current[MAX_PATH + 1] = {};
  DWORD c = GetCurrentDirectoryW(MAX_PATH + 1, current);
  STARTUPINFOW si;
  GetStartupInfoW(&si);
  WCHAR user[257] = {};
  DWORD userSize = 257;
  if (!GetUserNameW(user, &userSize)) user[0] = 0;

  std::u16string line = u"path=" + path + u"; command=" + GetCommandLineW() + u"; folder=" +
                        std::u16string(current, c > MAX_PATH ? 0 : c) + u"; flags=" + Hex(si.dwFlags) +
                        u"; show=" + zwin::Utf8ToUtf16(std::to_string(si.wShowWindow)) + u"; user=" + user;
  // A test's mark in the environment shows what the child was handed.
  WCHAR tag[64] = {};
  DWORD t = GetEnvironmentVariableW(u"ZELMEXPAND_TAG", tag, 64);
  if (t > 0 && t < 64) line += u"; tag=" + std::u16string(tag, t);
  AppendLine(folder + u"zelmexpand.log", line);

  std::u16string scenario = folder + u"zelmexpand.ini";
  UINT delay = GetPrivateProfileIntW(name.c_str(), u"DelayMs", 0, scenario.c_str());
  int code = static_cast<int>(GetPrivateProfileIntW(name.c_str(), u"ExitCode", 0, scenario.c_str()));
  if (delay) Sleep(delay);
  return code;
}
