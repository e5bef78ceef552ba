// The job-code client at document start against the QLTJC64.DLL stand-in:
// what it asks (the stand-in's "Asked" entry), what reaches the job items,
// the password decode in both modes, and that nothing stays open.
#include <cstring>
#include <map>

#include "doc_fixture.h"
#include "settings/item_access.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace gr_doc_test {
namespace {

constexpr char16_t kStore[] = u"C:\\Windows\\qltjc64.ini";
const char16_t* const kKnobs[] = {u"QLTJC64_REFUSE_VERSION", u"QLTJC64_REFUSE_642",     u"QLTJC64_REFUSE_OPEN",
                                  u"QLTJC64_FAIL_SECOND_READ", u"QLTJC64_FAIL_TOPEN",   u"QLTJC64_FAIL_SETKEYS",
                                  u"QLTJC64_FAIL_TRANSFORM",   u"QLTJC64_OPEN_SESSIONS", u"QLTJC64_OPEN_TRANSFORMS",
                                  u"QLTJC64_VALUE10",          u"QLTJC64_VALUE11",      u"QLTJC64_KEYS",
                                  u"QLTJC64_VALUE3",           u"QLTJC64_VALUE8"};

// The stand-in's stored form of a password (docs/formats.md): the
// upper-case hexadecimal of its bytes, reversed for mode 4, each digit
// turned back by (sum of the key characters + position) for mode 2.
std::u16string EncodePassword(const std::string& password, int mode, const std::u16string& user,
                              const std::u16string& key) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  // Two digits per byte, high nibble first: "s3cret" becomes "733363726574".
  for (unsigned char c : password) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  // This reverses the digit string, not the bytes, so the two nibbles of each byte swap as well:
  // "733363726574" becomes "475627363337".
  if (mode == 4) hex.assign(hex.rbegin(), hex.rend());
  if (mode == 2) {
    unsigned sum = 0;
    // Only the sum modulo 16 is used, so wrap-around of the unsigned total does not change the
    // result.
    for (char16_t c : user + key) sum += c;
    for (size_t i = 0; i < hex.size(); ++i) {
      // Every digit came from kHex, so strchr always finds it and v lies in 0..15.
      int v = static_cast<int>(std::strchr(kHex, hex[i]) - kHex);
      // In C++ the inner % can be negative; adding 16 and taking % again keeps the index in 0..15.
      // With v = 7 and (sum + i) % 16 = 9: (7 - 9) % 16 = -2, +16 gives 14, so the digit becomes
      // 'E'.
      hex[i] = kHex[((v - static_cast<int>((sum + i) % 16)) % 16 + 16) % 16];
    }
  }
  return std::u16string(hex.begin(), hex.end());
}

class JobCodesTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    // Cleared before Install, so the device never starts with a switch left in the process.
    for (const char16_t* knob : kKnobs) SetEnvironmentVariableW(knob, nullptr);
    Install();
  }
  void TearDown() override {
    for (const char16_t* knob : kKnobs) SetEnvironmentVariableW(knob, nullptr);
    DocTest::TearDown();
  }
  // A built module is always copied in under the name QLTJC64.DLL, so a variant such as
  // QLTJC64_nodispose.DLL is loaded in its place.
  void InstallLibrary(const char* built = "QLTJC64.DLL") {
    ASSERT_TRUE(zwin::test::InstallBuiltModule(built, DriverFile(u"QLTJC64.DLL").c_str()));
  }
  static void Preset(const char16_t* key, const std::u16string& value) {
    // The passwords and the network key are kept in the process, not the file.
    const std::u16string name(key);
    // These four values go to environment variables: name.substr(5) keeps the number, so "Value10"
    // sets QLTJC64_VALUE10.
    if (name == u"Value3" || name == u"Value8" || name == u"Value10" || name == u"Value11") {
      ASSERT_TRUE(SetEnvironmentVariableW((u"QLTJC64_VALUE" + name.substr(5)).c_str(), value.c_str()));
      return;
    }
    // CREATE_NEW makes the file only when it is absent, so earlier presets stay. A new file starts
    // with the UTF-16 little-endian byte-order mark, so the wide profile writes keep text outside
    // the ANSI code page, such as the Value4 characters.
    HANDLE file = CreateFileW(kStore, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const BYTE bom[2] = {0xFF, 0xFE};
      DWORD written = 0;
      WriteFile(file, bom, 2, &written, nullptr);
      CloseHandle(file);
    }
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinterName, key, value.c_str(), kStore));
  }
  static std::u16string Logged(const char16_t* key) {
    WCHAR buffer[1024] = {};
    // An absent key reads as the empty default, which the tests take to mean nothing was logged.
    GetPrivateProfileStringW(kPrinterName, key, u"", buffer, 1024, kStore);
    return buffer;
  }
  static std::u16string Env(const char16_t* name) {
    WCHAR buffer[64] = {};
    DWORD n = GetEnvironmentVariableW(name, buffer, 64);
    return n ? std::u16string(buffer, n) : u"0";
  }
  static std::string Field(SettingsContext* settings, WORD item) {
    ItemRecord* record = ItemFind(settings, item);
    const BYTE* field = ItemValuePtr(settings, record);
    if (!field) return "<none>";
    // strnlen stops at the storage size, so a field filled to its end without a terminator still
    // gives a bounded string.
    return std::string(reinterpret_cast<const char*>(field),
                       strnlen(reinterpret_cast<const char*>(field), StorageSize(record->storage)));
  }

  // A document start with the owner and the password set by escape first;
  // the items as the refresh leaves them, by item number.
  struct Outcome {
    bool started = false;
    std::map<WORD, std::string> items;
  };
  // Runs one document on a fresh device and reads the job items right after DrvStartDoc. It then
  // ends and closes everything, so each call stands alone. When the device cannot be enabled, it
  // returns started false and no items.
  Outcome Run(const std::function<void()>& betweenJobAndStart = nullptr) {
    Outcome outcome;
    Device d;
    if (!EnableDevice(&d)) return outcome;
    // Before the start, escape 112 sets the owner (item 204) and escape 125 the password (item
    // 1113), so the tests can see whether the start replaces them. The length passed counts the
    // terminator.
    for (auto [escape, text] : {std::pair<ULONG, const char*>{112, "Escaped"}, {125, "escaped-pw"}})
      DrvEscape(&d.surface, escape, static_cast<ULONG>(strlen(text) + 1), const_cast<char*>(text), 0, nullptr);
    std::u16string name = u"Doc";
    DOC_INFO_1W info = {name.data(), nullptr, nullptr};
    DWORD job = StartDocPrinterW(d.printer, 1, reinterpret_cast<BYTE*>(&info));
    // The hook runs after the spooler job exists and before DrvStartDoc, which lets a test give
    // the job and the starting thread different users.
    if (betweenJobAndStart) betweenJobAndStart();
    outcome.started = DrvStartDoc(&d.surface, name.data(), job) != FALSE;
    for (WORD item : {203, 204, 207, 202, 206, 208, 1112, 1113, 1114})
      outcome.items[item] = Field(d.pdev()->settings, item);
    // Item 232 is read as a number, not as text.
    outcome.items[232] = std::to_string(ItemGet(d.pdev()->settings, 232, nullptr));
    // DrvEndDoc follows only a successful start, but the spooler job, the device and the printer
    // are closed in every case.
    if (outcome.started) DrvEndDoc(&d.surface, 0);
    EndDocPrinter(d.printer);
    DisableDevice(&d);
    ClosePrinter(d.printer);
    return outcome;
  }
};

TEST_F(JobCodesTest, NothingIsAskedWhenTheLibraryCannotServe) {
  // A stored user code that would reach item 203 if the library were asked.
  Preset(u"Value1", u"9876");
  struct Case {
    const char* name;
    const char* build;  // null: no library
    const char16_t* knob;
  } cases[] = {
      {"no library", nullptr, nullptr},
      {"export missing", "QLTJC64_nodispose.DLL", nullptr},
      {"value interface refused", "QLTJC64.DLL", u"QLTJC64_REFUSE_VERSION"},
      {"642 refused", "QLTJC64.DLL", u"QLTJC64_REFUSE_642"},
      {"session refused", "QLTJC64.DLL", u"QLTJC64_REFUSE_OPEN"},
  };
  // All cases share the machine. The first runs before InstallLibrary has placed any build, and
  // each later case installs its own build over the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.build) InstallLibrary(c.build);
    if (c.knob) SetEnvironmentVariableW(c.knob, u"5");
    // A null value deletes the key, so "Asked" shows only what this case's run asked.
    WritePrivateProfileStringW(kPrinterName, u"Asked", nullptr, kStore);
    Outcome outcome = Run();
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ("", outcome.items[203]);
    EXPECT_EQ("Escaped", outcome.items[204]);
    EXPECT_EQ(u"", Logged(u"Asked"));
    EXPECT_EQ(u"0", Env(u"QLTJC64_OPEN_SESSIONS"));
    // Clears this case's knob so that the next case sees only its own.
    if (c.knob) SetEnvironmentVariableW(c.knob, nullptr);
  }
}

TEST_F(JobCodesTest, OnlyTheUserCodeKnown) {
  InstallLibrary();
  Preset(u"Value1", u"9876");
  Outcome outcome = Run();
  ASSERT_TRUE(outcome.started);
  // Only Value1 was preset, so only item 203 changes; item 204 keeps the escape's owner.
  EXPECT_EQ("9876", outcome.items[203]);
  EXPECT_EQ("Escaped", outcome.items[204]);
  // Every job field of the mask was asked, with its request code.
  EXPECT_EQ(u"1/111,2/112,3/113,4/114,5/115,8/118,9/123,10/125,11/124,", Logged(u"Asked"));
  EXPECT_EQ(u"0", Env(u"QLTJC64_OPEN_SESSIONS"));
}

TEST_F(JobCodesTest, ValuesAreCutToTheirBuffers) {
  InstallLibrary();
  // A 40-character value against a 16-byte item: it is cut to its first 16.
  Preset(u"Value2", std::u16string(40, u'o'));
  Preset(u"Value4", u"\u3042\u3044\u3046\u3048x");  // four double-byte characters and one more
  Preset(u"Value5", u"report");
  // With code page 932 each of the four characters takes two bytes, so 8 bytes fill the item and
  // "x" does not fit.
  Profile([](zwin::MachineProfile& p) { p.ansiCodePage = 932; });
  Outcome outcome = Run();
  ASSERT_TRUE(outcome.started);
  EXPECT_EQ(std::string(16, 'o'), outcome.items[204]);
  // 8 bytes: the four characters, "x" is cut.
  EXPECT_EQ(8u, outcome.items[202].size());
  EXPECT_EQ("report", outcome.items[206]);
}

TEST_F(JobCodesTest, RefusedSecondReadLeavesTheItem) {
  InstallLibrary();
  Preset(u"Value2", u"Library");
  SetEnvironmentVariableW(u"QLTJC64_FAIL_SECOND_READ", u"31");
  Outcome outcome = Run();
  ASSERT_TRUE(outcome.started);
  EXPECT_EQ("Escaped", outcome.items[204]);
  EXPECT_EQ(u"0", Env(u"QLTJC64_OPEN_SESSIONS"));
}

TEST_F(JobCodesTest, UserOfTheJobOrOfTheThread) {
  InstallLibrary();
  Preset(u"Value1", u"9876");
  // From the cases, a job user of "UNKNOWN" or empty falls back to the thread's user. With
  // neither, there is no user, nothing is asked and item 203 stays empty.
  struct Case {
    const char16_t* jobUser;
    const char16_t* threadUser;
    const char* code;
  } cases[] = {
      {u"UNKNOWN", u"ann", "9876"},
      {u"", u"ann", "9876"},
      {u"UNKNOWN", u"", ""},  // no user: nothing asked
      {u"bob", u"", "9876"},
  };
  for (const Case& c : cases) {
    // The job gets the user set here, because Run creates the job next; the hook then sets the
    // thread's user just before DrvStartDoc.
    Profile([&](zwin::MachineProfile& p) { p.userName = c.jobUser; });
    Outcome outcome = Run([&] { Profile([&](zwin::MachineProfile& p) { p.userName = c.threadUser; }); });
    // The trace shows the job user, with each UTF-16 unit cast to char.
    EXPECT_EQ(c.code, outcome.items[203]) << std::string(c.jobUser, c.jobUser + zwin_wcslen(c.jobUser));
  }
}

TEST_F(JobCodesTest, PasswordDecode) {
  InstallLibrary();
  const std::u16string user = u"auth-user", key = u"net-key";
  Preset(u"Value9", user);
  Preset(u"Value11", key);
  struct Case {
    DWORD secure;
    const char16_t* failKnob;
    const char* password;
    const char16_t* modes;
    const char16_t* keys;
  } cases[] = {
      {1, nullptr, "s3cret", u"2,1,", u"auth-user|net-key"},
      {0, nullptr, "s3cret", u"4,1,", u""},
      {1, u"QLTJC64_FAIL_SETKEYS", "", u"2,", u""},
      {0, u"QLTJC64_FAIL_TRANSFORM", "", u"4,", u""},
      {0, u"QLTJC64_FAIL_TOPEN", "", u"4,", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.secure) + (c.failKnob ? " failing" : ""));
    // Secure mode 1 stores the password in mode 2 and mode 0 stores it in mode 4; the first logged
    // mode shows which one was asked.
    SetPrinterDword(u"AuthenticationSecureMode", c.secure);
    Preset(u"Value10", EncodePassword("s3cret", c.secure ? 2 : 4, user, key));
    // Deleting "Modes" and clearing QLTJC64_KEYS starts each case with empty logs.
    WritePrivateProfileStringW(kPrinterName, u"Modes", nullptr, kStore);
    SetEnvironmentVariableW(u"QLTJC64_KEYS", nullptr);
    // With a failing knob, item 1113 is emptied and only the first mode is logged, while items
    // 1112 and 1114 still come from Value9 and Value11.
    if (c.failKnob) SetEnvironmentVariableW(c.failKnob, u"5");
    Outcome outcome = Run();
    ASSERT_TRUE(outcome.started);
    // A failed decode empties the item the escape had set.
    EXPECT_EQ(c.password, outcome.items[1113]);
    EXPECT_EQ("auth-user", outcome.items[1112]);
    EXPECT_EQ("net-key", outcome.items[1114]);
    EXPECT_EQ(c.modes, Logged(u"Modes"));
    WCHAR keys[256] = {};
    GetEnvironmentVariableW(u"QLTJC64_KEYS", keys, 256);
    EXPECT_EQ(c.keys, std::u16string(keys));
    // Both counters are back at zero even when the decode failed partway.
    EXPECT_EQ(u"0", Env(u"QLTJC64_OPEN_SESSIONS"));
    EXPECT_EQ(u"0", Env(u"QLTJC64_OPEN_TRANSFORMS"));
    if (c.failKnob) SetEnvironmentVariableW(c.failKnob, nullptr);
  }
}

}  // namespace
}  // namespace gr_doc_test
