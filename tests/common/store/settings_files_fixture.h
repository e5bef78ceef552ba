// A printer with the sample model and the stand-in resource library, for the
// settings-section engine, preset files and messages. Every message box must
// be answered by the test.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/store/store_fixture.h"
#include "settings/names.h"
#include "settings/item_access.h"
#include "zwin/loader.h"
#include "zwin/dialogs.h"
#include "zwin/profile.h"

namespace files_test {

// Keeps ASCII code units and turns every other one into '?'. That is enough for failure messages
// and for the ASCII keys the tests compare.
inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

class SettingsFilesTest : public store_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // ZELM_SAMPLE_FILE names the sample model text. An empty read stops SetUp before SetModel is
    // called.
    std::ifstream sample(ZELM_SAMPLE_FILE);
    std::string text((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    SetModel(text.c_str());
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmui_us.dll", DriverFile(u"zelmui_us.dll").c_str()));
    zwin::test::ClearMessageBoxes();
    // A message box with no queued answer fails the test and shows its text. Tests queue answers
    // with QueueMessageBoxAnswer before the call that shows the box.
    zwin::test::SetUnansweredBoxHandler(
        [](const zwin::test::MessageBoxRecord& box, void*) {
          ADD_FAILURE() << "unanswered message box: " << Narrow(box.text);
        },
        nullptr);
  }
  // The handler is removed before the recorded boxes are cleared and the base fixture is torn
  // down.
  void TearDown() override {
    zwin::test::SetUnansweredBoxHandler(nullptr, nullptr);
    zwin::test::ClearMessageBoxes();
    StoreTest::TearDown();
  }

  // Writes the bytes as the file (a Windows path).
  static void WriteFileText(const std::u16string& path, const std::string& text) { WriteText(path, text.c_str()); }

  static std::string ReadFileText(const std::u16string& path) {
    std::string host;
    DWORD error = 0;
    // The Windows path is mapped to a host path. An unmapped path gives the same empty string as
    // an empty file.
    if (!zwin::test::MapPath(path.c_str(), &host, &error)) return {};
    std::ifstream in(host, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // The keys of a section in file order.
  static std::vector<std::u16string> SectionKeys(const std::u16string& path, const std::u16string& section) {
    std::vector<WCHAR> buffer(1 << 20);
    DWORD got = GetPrivateProfileSectionW(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                          path.c_str());
    std::vector<std::u16string> keys;
    // The buffer holds key=value strings, each ended by a null. The loop steps past each string
    // and its terminator, and a line without '=' keeps its whole text as the key.
    for (DWORD i = 0; i < got;) {
      std::u16string line(&buffer[i]);
      i += static_cast<DWORD>(line.size()) + 1;
      keys.push_back(line.substr(0, line.find(u'=')));
    }
    return keys;
  }

  // An empty result means the item has no key name, which the tests use to skip such items.
  static std::u16string Key(SettingsContext* context, WORD item) {
    const WCHAR* name = ItemKeyName(context, item);
    return name ? std::u16string(name) : std::u16string();
  }
};

}  // namespace files_test
