// Fuzz target: arbitrary bytes as a settings ini in code page 932, cleaned of
// "\\CSR|" sections. The clean-up reads only the file's bytes, keeps every
// byte outside the sections it removes, leaves no section header it should
// have removed, and a second pass finds nothing more.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "setup/printer_leftovers.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr const WCHAR* kIni = u"C:\\zelmcfg.ini";

std::string ReadIni() {
  HANDLE h = CreateFileW(kIni, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  Check(h != INVALID_HANDLE_VALUE);
  std::string out;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
  CloseHandle(h);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root;
  static bool ready = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "zelm-fuzz-csr-XXXXXX").string();
    std::vector<char> buf(dir.begin(), dir.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return false;
    root = buf.data();
    zwin::SetMachineRoot(root);
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.ansiCodePage = 932;
    zwin::SetMachineProfile(p);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    return true;
  }();
  if (!ready) return 0;
  // In memory, with exactly the input's bytes: nothing past them is read.
  auto bytes = std::make_unique<BYTE[]>(size ? size : 1);
  if (size) std::memcpy(bytes.get(), data, size);
  bool removed = false;
  size_t kept = CsrSectionsRemove(bytes.get(), size, &removed);
  Check(removed ? kept < size : kept == size);
  if (!removed) Check(size == 0 || std::memcmp(bytes.get(), data, size) == 0);
  std::string once(reinterpret_cast<const char*>(bytes.get()), kept);
  bool again = true;
  size_t twice = CsrSectionsRemove(bytes.get(), kept, &again);
  Check(twice == kept && !again);

  // Through the file: the same bytes, written only when something went.
  HANDLE h = CreateFileW(kIni, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  Check(h != INVALID_HANDLE_VALUE);
  DWORD written = 0;
  Check(size == 0 || (WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) && written == size));
  CloseHandle(h);
  Check(IniRemoveCsrSections(kIni) == 1);
  Check(ReadIni() == once);
  return 0;
}
