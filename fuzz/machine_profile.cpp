// Arbitrary bytes as the machine profile file of a root: the profile loads
// without harm, and the answers built on it keep their contracts (version
// record sizes, environment size rules, locale lookups); the same bytes as
// UTF-16 go through ExpandEnvironmentStringsW and a mutex name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "zelm-fuzz-machine-XXXXXX").string();
    std::vector<char> buf(dir.begin(), dir.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    zwin::SetMachineRoot(buf.data());
    return std::string(buf.data());
  }();
  static const bool cleanup = std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }) == 0;
  (void)cleanup;
  {
    std::ofstream out(root + "/machine-profile.txt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A newer mtime may hide inside the file system's granularity: setting the
  // root again makes the next read load the file.
  zwin::SetMachineRoot(root);
  zwin::MachineProfile p = zwin::GetMachineProfile();

  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  Check(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
  Check(ex.dwPlatformId == VER_PLATFORM_WIN32_NT && ex.dwMajorVersion == p.osMajor);
  Check(ex.szCSDVersion[127] == 0);

  WCHAR name[300];
  DWORD n = UNLEN + 1;
  DWORD len = static_cast<DWORD>(p.userName.size());
  if (GetUserNameW(name, &n)) {
    Check(n == len + 1 && name[len] == 0);
  } else {
    Check(n == len + 1 && len + 1 > UNLEN + 1);
  }

  WCHAR buf[64];
  int got = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 64);
  Check(got == 0 || (got > 1 && buf[got - 1] == 0));
  GetTickCount();
  SYSTEMTIME st{};
  GetLocalTime(&st);

  // The bytes as UTF-16 text.
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  Check(needed >= 1);
  std::vector<WCHAR> out(needed + 1, 0xEEEE);
  Check(ExpandEnvironmentStringsW(text.c_str(), out.data(), needed) == needed);
  Check(out[needed - 1] == 0 && out[needed] == 0xEEEE);

  if (text.size() < 64) {
    HANDLE h = CreateMutexW(nullptr, TRUE, text.c_str());
    if (h) {
      Check(ReleaseMutex(h));  // new, so owned by this thread
      Check(CloseHandle(h));
    }
  }
  return 0;
}
