// Version information read from module files, and its failures.
#include <cstring>
#include <fstream>
#include <vector>

#include "loader_fixture.h"
#include "zwin/version.h"

namespace zwin_test {
namespace {

// Installs zlt_basic.dll, the module with version information, for every test.
class VersionTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
  }
  std::vector<uint8_t> Block(LPCWSTR file) {
    // Starts at 99 so the check below shows GetFileVersionInfoSizeW writes 0 to it.
    DWORD handle = 99;
    DWORD size = GetFileVersionInfoSizeW(file, &handle);
    EXPECT_EQ(handle, 0u);
    // Stays empty when the size call fails; GetFileVersionInfoW is then skipped.
    std::vector<uint8_t> block(size);
    if (size) {
      EXPECT_TRUE(GetFileVersionInfoW(file, 0, size, block.data()));
    }
    return block;
  }
};

TEST_F(VersionTest, AnswersTheFixedInfoTranslationsAndTexts) {
  std::vector<uint8_t> block = Block(u"C:\\Drivers\\zlt_basic.dll");
  ASSERT_FALSE(block.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len));
  // 52 bytes is the size of VS_FIXEDFILEINFO.
  EXPECT_EQ(len, 52u);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00090000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00090000u);
  EXPECT_EQ(fixed->dwFileType, VFT_DLL);

  DWORD* pairs = nullptr;
  // Each DWORD holds a language in its low word and a code page in its high word; 8 bytes are two
  // pairs, 0x0409 with 0x04B0 and 0x0407 with 0x04E4.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&pairs), &len));
  ASSERT_EQ(len, 8u);
  EXPECT_EQ(pairs[0], 0x04B00409u);
  EXPECT_EQ(pairs[1], 0x04E40407u);

  // Paths compare without case, and a present but empty value still succeeds; a missing key, a
  // language block not listed (0x0407 is under 04E4, not 04B0) or a missing top-level name fail
  // with ERROR_RESOURCE_TYPE_NOT_FOUND.
  struct Case {
    const char16_t* path;
    const char16_t* text;  // null: not there
  } cases[] = {
      {u"\\StringFileInfo\\040904B0\\FileVersion", u"9.0.3.1"},
      {u"\\stringfileinfo\\040904b0\\PRODUCTNAME", u"Zelm loader test"},
      {u"\\StringFileInfo\\040904B0\\Empty", u""},
      {u"\\StringFileInfo\\040904B0\\CompanyName", nullptr},
      {u"\\StringFileInfo\\040704B0\\FileVersion", nullptr},
      {u"\\Nothing", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    WCHAR* text = nullptr;
    SetLastError(0);
    BOOL ok = VerQueryValueW(block.data(), c.path, reinterpret_cast<LPVOID*>(&text), &len);
    EXPECT_EQ(ok != FALSE, c.text != nullptr);
    if (!c.text) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
      continue;
    }
    EXPECT_EQ(std::u16string(text), c.text);
    EXPECT_EQ(len, std::u16string(c.text).size() + 1);
  }
  char* ansi = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<LPVOID*>(&ansi),
                             &len));
  EXPECT_STREQ(ansi, "9.0.3.1");
  // Seven ANSI bytes plus the terminator.
  EXPECT_EQ(len, 8u);
  // The UTF-16 text is still there after the ANSI answer.
  WCHAR* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<LPVOID*>(&text),
                             &len));
  EXPECT_EQ(std::u16string(text), u"9.0.3.1");
  // A null block fails with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(VerQueryValueW(nullptr, u"\\", reinterpret_cast<LPVOID*>(&text), &len));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(VersionTest, FailuresCarryTheWindowsCodes) {
  Install("zlt_plain.dll", u"C:\\Drivers\\zlt_plain.dll");
  Install("zlt_twin.dll", u"C:\\Drivers\\zlt_twin.dll");
  // A text file, not a module.
  std::ofstream(Root() + "/c/Drivers/readme.txt") << "text";
  // Each file must make both calls fail with the same error: a missing file or folder gives
  // ERROR_FILE_NOT_FOUND, no resources or no module gives ERROR_RESOURCE_DATA_NOT_FOUND, and
  // resources without a version give ERROR_RESOURCE_TYPE_NOT_FOUND.
  struct Case {
    const char16_t* file;
    DWORD error;
  } cases[] = {
      {u"C:\\Drivers\\missing.dll", ERROR_FILE_NOT_FOUND},
      {u"C:\\NoFolder\\missing.dll", ERROR_FILE_NOT_FOUND},
      {u"C:\\Drivers\\zlt_plain.dll", ERROR_RESOURCE_DATA_NOT_FOUND},   // no resources
      {u"C:\\Drivers\\readme.txt", ERROR_RESOURCE_DATA_NOT_FOUND},      // not a module
      {u"C:\\Drivers\\zlt_twin.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},    // resources, no version
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    DWORD handle = 5;
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(c.file, &handle), 0u);
    EXPECT_EQ(GetLastError(), c.error);
    // The handle output is cleared on failure too.
    EXPECT_EQ(handle, 0u);
    uint8_t buf[64];
    EXPECT_FALSE(GetFileVersionInfoW(c.file, 0, sizeof buf, buf));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A null handle pointer is accepted.
  EXPECT_EQ(GetFileVersionInfoSizeA("C:\\Drivers\\zlt_basic.dll", nullptr) > 0, true);
  EXPECT_EQ(GetFileVersionInfoSizeW(nullptr, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(VersionTest, ShortBufferKeepsWhatFits) {
  // Room for the root and its fixed information only (6 + 32 + 2 + 52 bytes).
  std::vector<uint8_t> small(92);
  // A short buffer is no failure: the leading bytes are kept, enough for the fixed information but
  // not for the string tables.
  ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Drivers\\zlt_basic.dll", 0, static_cast<DWORD>(small.size()), small.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(small.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len));
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030001u);
  WCHAR* text = nullptr;
  EXPECT_FALSE(VerQueryValueW(small.data(), u"\\StringFileInfo\\040904B0\\FileVersion",
                              reinterpret_cast<LPVOID*>(&text), &len));
  // Exactly the resource, without the ANSI area: the A form cannot answer texts.
  DWORD size = GetFileVersionInfoSizeW(u"C:\\Drivers\\zlt_basic.dll", nullptr);
  // Half the reported size holds the resource alone, without the area the A form needs.
  std::vector<uint8_t> exact(size / 2);
  ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Drivers\\zlt_basic.dll", 0, static_cast<DWORD>(exact.size()), exact.data()));
  char* ansi = nullptr;
  // Without that area the A form cannot give the text, while the W form below still reads it.
  EXPECT_FALSE(VerQueryValueA(exact.data(), "\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<LPVOID*>(&ansi),
                              &len));
  EXPECT_TRUE(VerQueryValueW(exact.data(), u"\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<LPVOID*>(&text),
                             &len));
}

TEST_F(VersionTest, BareNamesAreSearchedAndLoadedModulesRead) {
  // A second copy in System32 for the bare name to find, since C:\Drivers is not searched.
  Install("zlt_basic.dll", u"C:\\Windows\\System32\\zlt_basic.dll");
  EXPECT_GT(GetFileVersionInfoSizeW(u"zlt_basic.dll", nullptr), 0u);
  HMODULE h = LoadLibraryW(u"C:\\Drivers\\zlt_basic.dll");
  ASSERT_NE(h, nullptr);
  // Through the loaded module: its file, as Windows reads it.
  std::vector<uint8_t> block = Block(u"zlt_basic");
  EXPECT_FALSE(block.empty());
  EXPECT_EQ(events_.attach, 1);  // reading did not load it again
  EXPECT_TRUE(FreeLibrary(h));
}

}  // namespace
}  // namespace zwin_test
