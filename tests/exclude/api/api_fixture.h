// The sample printer installed as the print host installs it, and the
// application API of zelmexc_obj on it. Levels, bitmaps and swapped rows
// are reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/api_test_hooks.h"
#include "print_host.h"
#include "settings/context_test_hooks.h"
#include "settings/item_access.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/profile.h"
#include "zwin/spooler.h"
#include "zwin/text.h"
#include "zwin/ustring.h"

namespace exc_api_test {

constexpr char kPrinter[] = "ZELM Sample";

inline LONG Item(SettingsContext* c, WORD item) { return static_cast<LONG>(ItemGet(c, item, nullptr)); }

// A text item's characters, narrowed (the tests' texts are ASCII).
inline std::string ItemText(SettingsContext* c, WORD item) {
  WCHAR wide[600] = {};
  ItemGetString(c, ItemFind(c, item), wide, 600);
  std::string out;
  for (int i = 0; wide[i]; ++i) out += static_cast<char>(wide[i]);
  return out;
}

// A file's bytes through the stand-in, "<none>" when it cannot be opened.
inline std::string ReadFileText(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<none>";
  std::string text;
  char chunk[65536];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) text.append(chunk, read);
  CloseHandle(file);
  return text;
}

// What every profile read of a file answers: each section that has keys,
// with the value of each key (its first line), names folded.
using ProfileView = std::map<std::u16string, std::map<std::u16string, std::u16string>>;

inline std::u16string Folded(std::u16string text) {
  for (char16_t& c : text) c = zwin_towlower(c);
  return text;
}

inline std::vector<std::u16string> SplitList(const std::u16string& list) {
  std::vector<std::u16string> items;
  for (size_t at = 0; at < list.size() && list[at];) {
    const size_t end = list.find(u'\0', at);
    items.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return items;
}

inline ProfileView ViewOf(const std::u16string& path) {
  ProfileView view;
  std::u16string names(1 << 16, u'\0');
  const DWORD got = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), path.c_str());
  for (const std::u16string& name : SplitList(names.substr(0, got))) {
    std::u16string lines(1 << 18, u'\0');
    const DWORD chars =
        GetPrivateProfileSectionW(name.c_str(), lines.data(), static_cast<DWORD>(lines.size()), path.c_str());
    for (const std::u16string& line : SplitList(lines.substr(0, chars))) {
      const size_t eq = line.find(u'=');
      view[Folded(name)].emplace(Folded(line.substr(0, eq)), eq == std::u16string::npos ? u"" : line.substr(eq + 1));
    }
  }
  return view;
}

inline std::string Shown(const ProfileView& view) {
  std::u16string text;
  for (const auto& [name, keys] : view) {
    text += u"[" + name + u"]\n";
    for (const auto& [key, value] : keys) text += key + u"=" + value + u"\n";
  }
  return zwin::Utf16ToUtf8(text);
}

// The view of a file as text, "<none>" when it is not there.
inline std::string ProfileText(const std::u16string& path) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return "<none>";
  return Shown(ViewOf(path));
}

class ApiTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    zelm::test::ResetProcessState();
    DrvApiResetGlobals();
    // The sample printer as the print host installs it: installed once per
    // process, copied per test.
    std::string message;
    ASSERT_TRUE(CopyTemplateRoot(
        "zelmprint-sample",
        [](const std::string& root, std::string* why) { return ZpInstall(root, ZELMPRINT_PACKAGE_DIR, why) == 1; },
        &message))
        << message;
  }
  void TearDown() override {
    zwin::test::StopFailingAllocations();
    DrvTestSwapCapRow(nullptr);
    DrvTestSwapStatusRow(nullptr);
    DrvApiResetGlobals();
    zelm::test::ResetProcessState();
    MachineTest::TearDown();
  }

  static std::u16string DriverIni() { return zwin::setup::DriverDirectory() + u"zelmdrv.ini"; }
  // Replaces the driver ini's text; a null text removes the file.
  static void SetDriverIni(const char* text) {
    std::u16string path = DriverIni();
    DeleteFileW(path.c_str());
    if (!text) return;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(std::char_traits<char>::length(text)), &written, nullptr);
    CloseHandle(file);
  }

  // An instance at the current level the test sets afterwards.
  ZELMDRVHANDLE Open() {
    ZELMDRVHANDLE handle = ZELMDrvEnable(kPrinter);
    EXPECT_NE(handle, 0u);
    return handle;
  }
  static void SetLevel(int level) { DrvSetCurrentApiLevel(level); }
};

// One instance on the sample printer at level 16, closed after the test.
class InstanceTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    OpenInstance();
  }
  void TearDown() override {
    if (handle_) ZELMDrvDisable(handle_);
    ApiTest::TearDown();
  }
  // For fixtures that prepare the printer first: SetUp of ApiTest, then this.
  void OpenInstance() {
    handle_ = Open();
    SetLevel(16);
    ctx_ = DrvApiContext(handle_);
    ASSERT_NE(ctx_, nullptr);
  }
  ZELMDRVHANDLE handle_ = 0;
  SettingsContext* ctx_ = nullptr;
};

}  // namespace exc_api_test
