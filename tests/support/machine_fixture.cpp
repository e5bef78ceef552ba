#include "support/machine_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace zwin_test {

std::string MakeTempFolder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const char* made = mkdtemp(buf.data());
  return made ? std::string(made) : std::string();
}

std::string ReadMachineFile(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got != 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

void MachineTest::SetUp() {
  root_ = MakeTempFolder("zelm-machine-");
  ASSERT_FALSE(root_.empty());
  zwin::SetMachineRoot(root_);
}

void MachineTest::TearDown() {
  std::error_code ec;
  if (!root_.empty() && !::testing::Test::HasFailure()) std::filesystem::remove_all(root_, ec);
}

}  // namespace zwin_test
