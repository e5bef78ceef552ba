// Resources of a module: lookup by type, name and language, the data,
// string tables, and modules loaded as data files.
#include <cstring>
#include <fstream>
#include <iterator>

#include "loader_fixture.h"
#include "zwin/machine.h"
#include "zwin/resource.h"

namespace zwin_test {
namespace {

// Loads zlt_basic.dll normally for every test and installs zlt_plain.dll, which has no resources,
// for the tests that need such a module.
class ResourceTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
    Install("zlt_plain.dll", u"C:\\Drivers\\zlt_plain.dll");
    // module_ holds one reference; TearDown frees it unless a test has released it and set module_
    // to null.
    module_ = LoadLibraryW(u"C:\\Drivers\\zlt_basic.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
    LoaderTest::TearDown();
  }
  // Changes only the locale and the ANSI code page of the machine profile; 1252 applies unless a
  // test passes another, as the 932 cases do.
  void SetLocale(LCID locale, UINT codePage = 1252) {
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.locale = locale;
    p.ansiCodePage = codePage;
    zwin::SetMachineProfile(p);
  }
  // SizeofResource gives the length because resource data need not be terminated; an empty string
  // results when no data can be locked.
  static std::string Bytes(HMODULE h, HRSRC r) {
    const char* p = static_cast<const char*>(LockResource(LoadResource(h, r)));
    return p ? std::string(p, SizeofResource(h, r)) : std::string();
  }
  static std::string FileText(const char* name) {
    // Reads a file from the modules folder beside these tests, to compare resource data with it
    // byte for byte.
    std::ifstream in(std::string(TESTS_LOADER_DIR "/modules/") + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::u16string String(UINT id) {
    WCHAR buf[64];
    // Room for 64 characters; a failed or empty load returns 0 and yields an empty string.
    int n = LoadStringW(module_, id, buf, 64);
    return std::u16string(buf, n > 0 ? n : 0);
  }

  HMODULE module_ = nullptr;
};

TEST_F(ResourceTest, FindsByTypeNameAndLanguage) {
  // FindResourceW when language is -1, else FindResourceExW; error 0 means the lookup must
  // succeed. Names and types compare without case, "#7" names the integer 7, and string block 1
  // exists in 0x0407 and 0x0411 but not 0x040C.
  struct Case {
    LPCWSTR type;
    LPCWSTR name;
    int language;  // -1: FindResourceW
    DWORD error;
    const char* content;  // expected data, or null
  } cases[] = {
      {RT_RCDATA, u"PAYLOAD", -1, 0, "payload bytes\n"},
      {RT_RCDATA, u"payload", -1, 0, "payload bytes\n"},  // names without case
      {RT_RCDATA, u"PAYLOAD", 0x0409, 0, "payload bytes\n"},
      {RT_RCDATA, u"PAYLOAD", 0x0407, ERROR_RESOURCE_LANG_NOT_FOUND, nullptr},
      {RT_RCDATA, u"OTHER", -1, ERROR_RESOURCE_NAME_NOT_FOUND, nullptr},
      {RT_DIALOG, u"PAYLOAD", -1, ERROR_RESOURCE_TYPE_NOT_FOUND, nullptr},
      {u"customtype", MAKEINTRESOURCEW(7), -1, 0, "payload bytes\n"},
      {u"CUSTOMTYPE", u"#7", 0x0407, 0, "payload bytes\n"},
      {u"CUSTOMTYPE", u"#7", 0x0409, ERROR_RESOURCE_LANG_NOT_FOUND, nullptr},
      {u"#300", MAKEINTRESOURCEW(7), -1, ERROR_RESOURCE_TYPE_NOT_FOUND, nullptr},
      {RT_STRING, MAKEINTRESOURCEW(1), 0x0407, 0, nullptr},
      {RT_STRING, MAKEINTRESOURCEW(1), 0x0411, 0, nullptr},
      {RT_STRING, MAKEINTRESOURCEW(1), 0x040C, ERROR_RESOURCE_LANG_NOT_FOUND, nullptr},
      {RT_STRING, MAKEINTRESOURCEW(8), -1, ERROR_RESOURCE_NAME_NOT_FOUND, nullptr},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(row++);
    SetLastError(0);
    // FindResourceW takes the name before the type, FindResourceExW the type before the name,
    // hence the swapped arguments.
    HRSRC r = c.language < 0 ? FindResourceW(module_, c.name, c.type)
                             : FindResourceExW(module_, c.type, c.name, static_cast<WORD>(c.language));
    EXPECT_EQ(r == nullptr, c.error != 0);
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    // String-table rows carry no content, so only their lookup is checked.
    if (r && c.content) {
      EXPECT_EQ(Bytes(module_, r), c.content);
    }
  }
  // The A forms take ANSI names.
  HRSRC r = FindResourceA(module_, "Payload", RT_RCDATA);
  ASSERT_NE(r, nullptr);
  // The whole payload.bin file must match, the same bytes as the "payload bytes\n" rows.
  EXPECT_EQ(Bytes(module_, r), FileText("payload.bin"));
  // The ANSI form also takes a custom type and an integer name.
  EXPECT_NE(FindResourceExA(module_, "CUSTOMTYPE", MAKEINTRESOURCEA(7), 0x0407), nullptr);
}

TEST_F(ResourceTest, UserDefaultLanguageFollowsTheProfile) {
  SetLocale(0x0407);
  HRSRC german = FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(1), 0x0407);
  ASSERT_NE(german, nullptr);
  // LANG_USER_DEFAULT and FindResourceW both take the profile's language, so both must find the
  // same entry as the explicit 0x0407 lookup.
  EXPECT_EQ(FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(1), LANG_USER_DEFAULT), german);
  EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(1), RT_STRING), german);
  EXPECT_EQ(String(1), u"Eins");
  EXPECT_EQ(String(17), u"Siebzehn");
  // Strings are kept in blocks of 16, block n + 1 holding ids 16n to 16n + 15: id 100 lies in
  // block 7 (96 to 111), which exists only in English, so LoadString falls back to it.
  EXPECT_EQ(String(100), u"English only");  // block 7 only in English
  // Id 200 lies in block 13, ids 192 to 207.
  EXPECT_EQ(String(200), u"Neutral joined");
  SetLocale(0x040C);  // no French: English
  EXPECT_EQ(String(1), u"One");
  SetLocale(0x0411, 932);
  EXPECT_EQ(String(1), u"\u65e5\u672c\u8a9e");
}

TEST_F(ResourceTest, DataAndBitmaps) {
  HRSRC bmp = FindResourceW(module_, u"BM_TEST", RT_BITMAP);
  ASSERT_NE(bmp, nullptr);
  std::string file = FileText("tiny.bmp");
  // Bitmap resources omit the 14-byte BITMAPFILEHEADER, so the data must equal the file from
  // offset 14.
  EXPECT_EQ(Bytes(module_, bmp), file.substr(14));  // without the file header
  HGLOBAL data = LoadResource(module_, bmp);
  // LockResource must return the same pointer LoadResource gave.
  EXPECT_EQ(LockResource(data), data);
  EXPECT_EQ(LoadResource(nullptr, bmp), data);  // any module's entry with no module named

  // A handle that is no entry, or an entry of another module.
  HMODULE plain = LoadLibraryW(u"C:\\Drivers\\zlt_plain.dll");
  ASSERT_NE(plain, nullptr);
  // One byte past a real entry, an address FindResource never returned.
  HRSRC bogus = reinterpret_cast<HRSRC>(reinterpret_cast<char*>(bmp) + 1);
  // A forged entry, a real entry passed with a module that does not own it, and a null entry must
  // all fail with ERROR_INVALID_HANDLE and size 0.
  for (auto [h, r] : {std::pair{module_, bogus}, std::pair{plain, bmp}, std::pair{module_, HRSRC{}}}) {
    SetLastError(0);
    EXPECT_EQ(LoadResource(h, r), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SizeofResource(h, r), 0u);
  }
  // A module without resources.
  SetLastError(0);
  EXPECT_EQ(FindResourceW(plain, u"PAYLOAD", RT_RCDATA), nullptr);
  // A module with no resources at all fails with ERROR_RESOURCE_DATA_NOT_FOUND rather than with a
  // type or name error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  // Only the first element is 'x'; a failed LoadStringW must leave it alone.
  WCHAR buf[8] = {u'x'};
  EXPECT_EQ(LoadStringW(plain, 1, buf, 8), 0);
  EXPECT_EQ(buf[0], u'x');
  EXPECT_TRUE(FreeLibrary(plain));
}

TEST_F(ResourceTest, LoadStringEdgeCases) {
  // The size is in characters and the result counts characters without the terminator; for example
  // size 3 for "One" leaves room for two characters and the terminator, giving "On" and 2.
  struct Case {
    UINT id;
    int size;
    int result;
    const char16_t* text;  // null: the buffer is left alone
    DWORD error;
  } cases[] = {
      {1, 64, 3, u"One", 0},
      {1, 4, 3, u"One", 0},
      {1, 3, 2, u"On", 0},  // cut to the buffer, terminated
      {1, 1, 0, u"", 0},
      {2, 64, 0, u"", 0},   // an empty entry
      {3, 64, 0, u"", 0},   // no entry in a block that exists
      {17, 64, 9, u"Seventeen", 0},
      {18, 64, 5, u"Gr\u00f6\u00dfe", 0},
      {300, 64, 0, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},  // no such block
      {0x10001, 64, 0, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.size));
    WCHAR buf[64];
    // Filled with '#' so an untouched buffer can be told apart from one set to an empty string.
    for (WCHAR& ch : buf) ch = u'#';
    SetLastError(0);
    EXPECT_EQ(LoadStringW(module_, c.id, buf, c.size), c.result);
    if (c.text) {
      // Every row with text must leave a terminated string; rows without text instead check that
      // the first character is still '#'.
      EXPECT_EQ(std::u16string(buf), c.text);
    } else {
      EXPECT_EQ(buf[0], u'#');
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  // Size 0: a read-only pointer to the text itself, not terminated.
  const WCHAR* text = nullptr;
  // With size 0 the buffer argument receives a pointer into the resource; the text there is not
  // terminated, so only the returned 9 characters are read.
  EXPECT_EQ(LoadStringW(module_, 17, reinterpret_cast<LPWSTR>(&text), 0), 9);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 9), u"Seventeen");
  // A null buffer with a nonzero size returns 0.
  EXPECT_EQ(LoadStringW(module_, 1, nullptr, 10), 0);

  // The A form converts to the ANSI code page and never splits a character.
  char a[16];
  // Five characters give five bytes in code page 1252.
  EXPECT_EQ(LoadStringA(module_, 18, a, 16), 5);
  EXPECT_STREQ(a, "Gr\xF6\xDF" "e");
  // Size 3 leaves room for two bytes and the terminator.
  EXPECT_EQ(LoadStringA(module_, 1, a, 3), 2);
  EXPECT_STREQ(a, "On");
  std::memset(a, '#', sizeof a);
  // Id 300 falls in block 19, which does not exist, so the buffer stays untouched.
  EXPECT_EQ(LoadStringA(module_, 300, a, 16), 0);
  EXPECT_EQ(a[0], '#');
  SetLocale(0x0411, 932);
  // Under code page 932 the three characters become six bytes, and the result counts bytes, not
  // characters.
  EXPECT_EQ(LoadStringA(module_, 1, a, 16), 6);
  EXPECT_STREQ(a, "\x93\xfa\x96\x7b\x8c\xea");
  // Size 4 leaves 3 bytes for text; a second two-byte character would not fit whole, so only the
  // first is written.
  EXPECT_EQ(LoadStringA(module_, 1, a, 4), 2);  // room for 3 bytes: one whole character
  EXPECT_STREQ(a, "\x93\xfa");
}

TEST_F(ResourceTest, DataFilesAnswerResourcesOnly) {
  // Data-file loads must not run DllMain, so the count must keep the value it had after SetUp's
  // load.
  const int attachBefore = events_.attach;
  for (DWORD flags : {LOAD_LIBRARY_AS_DATAFILE, LOAD_LIBRARY_AS_IMAGE_RESOURCE,
                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE}) {
    SCOPED_TRACE(flags);
    HMODULE d = LoadLibraryExW(u"C:\\Drivers\\zlt_basic.dll", nullptr, flags);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d, module_);
    // Each data-file handle differs from module_ and has a low bit set; it answers resources and
    // strings but not exports, which fail with ERROR_INVALID_HANDLE, and it has no file name.
    EXPECT_NE(reinterpret_cast<uintptr_t>(d) & 3, 0u);  // marked as a data file, as on Windows
    HRSRC r = FindResourceW(d, u"PAYLOAD", RT_RCDATA);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Bytes(d, r), "payload bytes\n");
    WCHAR buf[16];
    EXPECT_EQ(LoadStringW(d, 17, buf, 16), 9);
    EXPECT_EQ(GetProcAddress(d, "ZltAdd"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(FileNameOf(d), u"");
    EXPECT_TRUE(FreeLibrary(d));
  }
  EXPECT_EQ(events_.attach, attachBefore);  // nothing ran
  // A data file is no module for GetModuleHandle.
  ASSERT_TRUE(FreeLibrary(module_));
  // Null so TearDown does not free it a second time.
  module_ = nullptr;
  HMODULE d = LoadLibraryExW(u"C:\\Drivers\\zlt_basic.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"zlt_basic.dll"), nullptr);
  EXPECT_FALSE(IsMapped("zlt_basic.dll"));
  EXPECT_TRUE(FreeLibrary(d));
  // Any file that is no module is refused.
  std::ofstream(Root() + "/c/Drivers/text.dll") << "text";
  EXPECT_EQ(LoadLibraryExW(u"C:\\Drivers\\text.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

}  // namespace
}  // namespace zwin_test
