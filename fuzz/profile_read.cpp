// Arbitrary bytes as an ini file (the first byte picks the code page and the
// buffer size): every section and key listed can be read back, lists and
// values respect the buffer, and a write keeps every section and adds its key.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/profile.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr const WCHAR* kIni = u"C:\\fuzz.ini";

std::vector<std::u16string> Split(const std::vector<WCHAR>& buf, DWORD n) {
  std::vector<std::u16string> out;
  std::u16string cur;
  for (DWORD i = 0; i < n; ++i) {
    if (buf[i]) {
      cur += buf[i];
    } else {
      out.push_back(cur);
      cur.clear();
    }
  }
  return out;
}

// A list answer: its count fits, and the buffer ends with two NULs.
std::vector<std::u16string> ReadList(const WCHAR* app, DWORD size, bool section) {
  std::vector<WCHAR> buf(size + 2, 0xEEEE);
  DWORD n = section ? GetPrivateProfileSectionW(app, buf.data(), size, kIni)
                    : GetPrivateProfileStringW(app, nullptr, nullptr, buf.data(), size, kIni);
  Check(n < size || (size == 0 && n == 0));
  if (size >= 2) {
    // Whole: the last string's NUL, then the list's. Cut: size-2, two NULs.
    Check(buf[n] == 0 && (n == 0 || buf[n - 1] == 0 || (n == size - 2 && buf[n + 1] == 0)));
  }
  Check(buf[size] == 0xEEEE);
  return Split(buf, n);
}

void UseCodePage(UINT cp) {
  static UINT current = 0;
  if (cp == current) return;
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.ansiCodePage = cp;
  zwin::SetMachineProfile(p);
  current = cp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root;
  static bool ready = [] {
    // Memory-backed where the host has it: the file is written per input.
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
    std::string dir = (base / "zelm-fuzz-profile-XXXXXX").string();
    std::vector<char> buf(dir.begin(), dir.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return false;
    root = buf.data();
    // Each input's file is parsed once; the reads after it take the parsed
    // lines while the bytes stay the same (see zelm_fuzz::UseMemoryStores).
    setenv("ZWIN_MEMORY_STORES", "1", 1);
    zwin::SetMachineRoot(root);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    return true;
  }();
  if (!ready || size < 1) return 0;
  UseCodePage(data[0] & 1 ? 932 : 1252);
  DWORD small = (data[0] >> 1) % 24 + 1;
  size_t n = size - 1 > 65536 ? 65536 : size - 1;

  HANDLE h = CreateFileW(kIni, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  Check(h != INVALID_HANDLE_VALUE);
  DWORD put = 0;
  Check(WriteFile(h, data + 1, static_cast<DWORD>(n), &put, nullptr) && put == n);
  CloseHandle(h);

  // A list never holds more characters than the file has bytes, plus a NUL
  // per entry (a name may end the file without a line break): twice the
  // file, with room for the key the write below adds, takes any list whole.
  const DWORD whole = static_cast<DWORD>(2 * n + 64);
  std::vector<std::u16string> sections = ReadList(nullptr, whole, false);
  ReadList(nullptr, small, false);
  size_t looked = 0;
  for (const auto& s : sections) {
    if (++looked > 16) break;
    ReadList(s.c_str(), small, true);
    ReadList(s.c_str(), whole, true);
    std::vector<std::u16string> keys = ReadList(s.c_str(), whole, false);
    for (size_t k = 0; k < keys.size() && k < 16; ++k) {
      std::vector<WCHAR> value(small + 1, 0xEEEE);
      DWORD got = GetPrivateProfileStringW(s.c_str(), keys[k].c_str(), u"", value.data(), small, kIni);
      Check(got < small && value[got] == 0 && value[small] == 0xEEEE);
      GetPrivateProfileIntW(s.c_str(), keys[k].c_str(), 5, kIni);
      char ansi[8];
      GetPrivateProfileStringA("x", nullptr, "", ansi, small < 8 ? small : 8, "C:\\fuzz.ini");
    }
  }

  // A write adds its key and loses no section.
  Check(WritePrivateProfileStringW(u"fz", u"k", u"v", kIni));
  WCHAR v[4];
  Check(GetPrivateProfileStringW(u"fz", u"k", u"", v, 4, kIni) == 1 && v[0] == u'v');
  std::vector<std::u16string> after = ReadList(nullptr, whole, false);
  for (size_t i = 0; i < sections.size() && i < after.size(); ++i) Check(sections[i] == after[i]);
  Check(after.size() >= sections.size());

  // The stand-in keeps each file's parsed lines until the file changes: left
  // with this input's lines, the next input would free what this one
  // allocated, and libFuzzer's leak check would scan the whole heap after
  // every input that grows the file. An empty file read again leaves the
  // same kept lines after every input.
  h = CreateFileW(kIni, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  Check(h != INVALID_HANDLE_VALUE);
  CloseHandle(h);
  Check(GetPrivateProfileIntW(u"-", u"-", 7, kIni) == 7);
  return 0;
}
