// User code and personal defaults in "zelmucode.ini": the one-shot import,
// the locale defaults and the country group, the help-language and sub-model
// corrections, the code for a job (printer data or ini), the setup store of
// the code, and the provider route with the switch forced on.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "settings/private_fields_test_hooks.h"
#include "common/settings/printer_fixture.h"
#include "plugins/job_info_client.h"
#include "settings/names.h"
#include "settings/setup_services.h"
#include "store/user_code_ini.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "store/user_code.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/profile.h"
#include "zwin/registry.h"
#include "zwin/spooler.h"

namespace {

// kRecent names the section holding MRUUserCode. It is separate from the printer-named section
// where the other keys live.
constexpr char16_t kRecent[] = u"QUELT UserCode";
constexpr char16_t kProviderKey[] = u"Software\\QUELT\\qucode\\Providers";
// This is the default returned for an absent key or variable, so an empty value can be told apart
// from a missing one.
constexpr char16_t kMissing[] = u"<missing>";

// The test provider takes its code and answers from the first three variables. It reports its open
// arguments, open handles and requested length in the others. Clearing them around each test keeps
// one case's values from leaking into the next.
const char16_t* const kProviderEnv[] = {u"QUCODE_OPEN_RESULT", u"QUCODE_CODE",       u"QUCODE_GET_RESULT",
                                         u"QUCODE_OPEN_ARGS",   u"QUCODE_OPEN_HANDLES", u"QUCODE_GET_LENGTH"};

std::vector<BYTE> Bytes(const void* data, size_t size) {
  const BYTE* b = static_cast<const BYTE*>(data);
  return std::vector<BYTE>(b, b + size);
}

std::u16string Env(const char16_t* name) {
  WCHAR buffer[64] = {};
  // Clearing the error first lets an empty variable, which also returns 0, be told apart from an
  // absent one.
  SetLastError(0);
  DWORD n = GetEnvironmentVariableW(name, buffer, 64);
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return kMissing;
  return buffer;
}

class UserCode : public ctx_test::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    for (const char16_t* name : kProviderEnv) SetEnvironmentVariableW(name, nullptr);
  }
  void TearDown() override {
    // The switch is reset before the contexts are released, so the next test starts with the
    // provider route off.
    zelm::test::SetUserCodeSwitch(0);
    for (SettingsContext* c : contexts_) SettingsContextReleaseAs(c, CTX_DESTROY);
    for (const char16_t* name : kProviderEnv) SetEnvironmentVariableW(name, nullptr);
    PrinterTest::TearDown();
  }

  static void SetLocale(LCID locale) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.locale = locale;
    zwin::SetMachineProfile(profile);
  }

  // Each context is kept for release in TearDown. The folder of its user-code ini is created
  // because WritePrivateProfileStringW fails when the directory is missing.
  SettingsContext* Make(HANDLE printer = nullptr) {
    SettingsContext* context = Create(CTXK_UI, 0, printer);
    if (context) {
      contexts_.push_back(context);
      WCHAR path[260] = {};
      if (UserCodeIniPath(path, context)) {
        std::u16string p = path;
        CreateDirectoryW(p.substr(0, p.rfind(u'\\')).c_str(), nullptr);
      }
    }
    return context;
  }

  static std::u16string Path(SettingsContext* context) {
    WCHAR path[260] = {};
    UserCodeIniPath(path, context);
    return path;
  }
  static std::u16string Section(SettingsContext* context) { return PrinterNameGet(context); }

  // An empty section argument means the section named after the context's printer.
  static std::u16string Get(SettingsContext* context, const char16_t* key, const std::u16string& section = u"") {
    WCHAR buffer[300] = {};
    std::u16string s = section.empty() ? Section(context) : section;
    GetPrivateProfileStringW(s.c_str(), key, kMissing, buffer, 300, Path(context).c_str());
    return buffer;
  }
  static void Put(SettingsContext* context, const char16_t* key, const char16_t* value,
                  const std::u16string& section = u"") {
    std::u16string s = section.empty() ? Section(context) : section;
    ASSERT_TRUE(WritePrivateProfileStringW(s.c_str(), key, value, Path(context).c_str()));
  }

  static std::u16string Text(SettingsContext* context, WORD item) {
    WCHAR buffer[64] = {};
    ItemGetString(context, ItemFind(context, item), buffer, 64);
    return buffer;
  }
  static ULONGLONG Item(SettingsContext* context, WORD item) { return ItemGet(context, item, nullptr); }
  // State flag 1228 (item 715): the code is fixed.
  static ULONGLONG FixedFlag(SettingsContext* context) { return ItemGet(context, 715, nullptr); }

  std::vector<SettingsContext*> contexts_;
};

// ---------------------------------------------------------------------------
// Personal defaults.

TEST_F(UserCode, ImportsAWaitingSectionOnceThenFollowsTheLocale) {
  SettingsContext* context = Make();
  ASSERT_NE(nullptr, context);
  // ZelmInstDone at 0 marks the section as waiting. The sync imports it and sets the marker to 1.
  Put(context, u"ZelmInstDone", u"0");
  Put(context, u"DispLang", u"6");  // the help file's language (fr)
  Put(context, u"DefPaper", u"1");
  Put(context, u"DefUnit", u"1");
  Put(context, u"UserCode", u"1");
  Put(context, u"UserCodeFIX", u"1");
  Put(context, u"UserCodeString", u"AB12");

  PrefIniSync(nullptr, context);
  EXPECT_EQ(u"1", Get(context, u"ZelmInstDone"));
  EXPECT_EQ(6u, Item(context, 169));
  EXPECT_EQ(6u, Item(context, 170));
  EXPECT_EQ(1u, Item(context, 171));
  EXPECT_EQ(9u, Item(context, 8));  // the sub-model rule
  EXPECT_EQ(1u, Item(context, 10002));
  EXPECT_EQ(u"AB12", Text(context, 10003));
  EXPECT_EQ(1, FixedFlag(context));

  // A second context takes the locale (en-GB: millimetres) and rewrites the
  // keys; the code stays as it was in the file.
  SetLocale(0x0809);
  SettingsContext* second = Make();
  ASSERT_NE(nullptr, second);
  // The marker already reads 1 here, so the import returns 0 and the sync applies the locale
  // instead.
  EXPECT_EQ(0, PrefIniImport(nullptr, second));
  PrefIniSync(nullptr, second);
  EXPECT_EQ(0u, Item(second, 171));
  EXPECT_EQ(0u, Item(second, 172));
  EXPECT_EQ(0u, Item(second, 10002));
  EXPECT_EQ(u"0", Get(second, u"DefUnit"));
  EXPECT_EQ(u"9", Get(second, u"DefPaper"));
  EXPECT_EQ(u"AB12", Get(second, u"UserCodeString"));
}

TEST_F(UserCode, ImportNeedsTheMarkerAtZeroAndDispLang) {
  struct Case {
    const char16_t* marker;  // null: no key
    const char16_t* language;
    int imported;
  } cases[] = {
      {u"0", u"6", 1},
      {u"0", nullptr, 0},
      {nullptr, u"6", 0},
      {u"1", u"6", 0},
  };
  for (const Case& c : cases) {
    SettingsContext* context = Make();
    ASSERT_NE(nullptr, context);
    DeleteFileW(Path(context).c_str());
    if (c.marker) Put(context, u"ZelmInstDone", c.marker);
    if (c.language) Put(context, u"DispLang", c.language);
    Put(context, u"DefUnit", u"1");
    EXPECT_EQ(c.imported, PrefIniImport(nullptr, context)) << (c.marker ? "marker" : "no marker");
    // After an import the marker reads 1. Otherwise it stays as written, or stays absent.
    EXPECT_EQ(c.imported ? u"1" : (c.marker ? c.marker : kMissing), Get(context, u"ZelmInstDone"));
    EXPECT_EQ(c.imported, context->workArea->userPrefs.unit);
  }
  // No file at all: nothing imported, nothing created.
  SettingsContext* context = Make();
  DeleteFileW(Path(context).c_str());
  EXPECT_EQ(0, PrefIniImport(nullptr, context));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Path(context).c_str()));
}

TEST(CountryGroup, WholeCodesOneAndTwoAndEveryCodeBeginningWithFive) {
  struct Case {
    const char16_t* code;
    int group;
  } cases[] = {{u"1", 1},  {u"2", 2},   {u"20", 0}, {u"212", 0}, {u"27", 0}, {u"5", 5},
               {u"52", 5}, {u"595", 5}, {u"81", 0}, {u"7", 0},   {u"", 0},   {u"12", 0}};
  for (const Case& c : cases) {
    std::u16string code = c.code;
    EXPECT_EQ(c.group, CountryGroupFromCode(c.code)) << std::string(code.begin(), code.end());
  }
  EXPECT_EQ(0, CountryGroupFromCode(nullptr));
}

TEST_F(UserCode, LocaleDefaultsByCountryCode) {
  struct Case {
    LCID locale;
    int country;
    WORD group;
  } cases[] = {
      {0x0409, 1, 1},   // United States
      {0x1009, 2, 2},   // Canada
      {0x1C09, 27, 0},  // South Africa: African, not American
      {0x080A, 52, 5},  // Mexico
      {0x0416, 55, 5},  // Brazil
      {0x0411, 81, 0},  // Japan
  };
  for (const Case& c : cases) {
    SetLocale(c.locale);
    WCHAR country[8] = {};
    // The locale change is confirmed by reading the country code back before the context is
    // created.
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 8), 0);
    ASSERT_EQ(std::to_string(c.country), std::string(country, country + std::char_traits<char16_t>::length(country)));
    SettingsContext* context = Make();
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(c.group, LocaleCountryGroup(context)) << c.country;

    PrefApplyLocaleDefaults(context);
    const UserPrefsRecord& prefs = context->workArea->userPrefs;
    EXPECT_EQ(c.group, Item(context, 172)) << c.country;
    // A non-zero group gives unit 1 and paper 1. Group 0 gives unit 0 and paper 9.
    EXPECT_EQ(c.group ? 1 : 0, prefs.unit) << c.country;
    EXPECT_EQ(c.group ? 1 : 9, prefs.paper) << c.country;

    // The second route also stores the group in the prefs and leaves the paper as the locale set
    // it.
    EXPECT_EQ(1, PrefLocaleDefaults(nullptr, context));
    EXPECT_EQ(c.group, prefs.countryGroup);
    EXPECT_EQ(c.group ? 1 : 9, prefs.paper) << c.country;
  }
}

TEST_F(UserCode, SubModelRuleGivesA4WhileTheUnitStaysInch) {
  // With this locale and sub-model 0, the unit stays 1 while item 8 is forced to 9 and written
  // back as DefPaper.
  SetLocale(0x0409);
  SettingsContext* context = Make();
  ASSERT_NE(nullptr, context);
  ASSERT_EQ(0u, context->profile->subModelCode);
  PrefIniSync(nullptr, context);
  EXPECT_EQ(9u, Item(context, 8));
  EXPECT_EQ(1u, Item(context, 171));
  EXPECT_EQ(1u, Item(context, 172));
  EXPECT_EQ(6u, Item(context, 169));  // the help file's language wins over the locale's
  EXPECT_EQ(u"9", Get(context, u"DefPaper"));
  EXPECT_EQ(u"1", Get(context, u"DefUnit"));
  EXPECT_EQ(u"6", Get(context, u"DispLang"));
}

TEST_F(UserCode, HelpLanguageZeroResetsLanguagePaperAndUnit) {
  // The help file must exist in the driver folder for the install to succeed.
  std::ofstream(driverFolder_ + "/zelmjp.hlp") << "help";
  zwin::setup::DriverSpec driver;
  driver.name = u"ZELM Printer Driver JP";
  driver.hostFolder = driverFolder_;
  driver.driverFile = u"zelmgr.dll";
  driver.dataFile = ctx_test::kDataFile;
  driver.configFile = u"zelmui.dll";
  driver.helpFile = u"zelmjp.hlp";
  std::string message;
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(driver, &message)) << message;
  zwin::setup::PrinterSpec spec;
  spec.name = u"ZELM JP";
  spec.driverName = driver.name;
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(spec, &message)) << message;

  SetLocale(0x0409);
  SettingsContext* context = Make(Open(u"ZELM JP"));
  ASSERT_NE(nullptr, context);
  Put(context, u"ZelmInstDone", u"0");
  Put(context, u"DispLang", u"6");
  Put(context, u"DefPaper", u"1");
  Put(context, u"DefUnit", u"1");
  PrefIniSync(nullptr, context);
  // With this driver's help file the sync zeroes items 169 and 170 despite DispLang 6. It writes 0
  // back for the language and the unit, and 9 for the paper.
  EXPECT_EQ(0u, Item(context, 169));
  EXPECT_EQ(0u, Item(context, 170));
  EXPECT_EQ(9u, Item(context, 8));
  EXPECT_EQ(0u, Item(context, 171));
  EXPECT_EQ(u"0", Get(context, u"DispLang"));
  EXPECT_EQ(u"9", Get(context, u"DefPaper"));
  EXPECT_EQ(u"0", Get(context, u"DefUnit"));
}

TEST_F(UserCode, StoreWritesAWaitingSectionAndImportsIt) {
  SettingsContext* context = Make();
  ASSERT_NE(nullptr, context);
  ItemSet(context, 169, 4);
  ItemSet(context, 171, 1);
  ItemSet(context, 172, 2);
  ItemSet(context, 10002, 1);
  ItemSetString(context, ItemFind(context, 10003), u"ZZ77");
  EXPECT_EQ(1, PrefIniStore(nullptr, context));
  EXPECT_EQ(u"4", Get(context, u"DispLang"));
  EXPECT_EQ(u"1", Get(context, u"DefPaper"));
  EXPECT_EQ(u"1", Get(context, u"DefUnit"));
  EXPECT_EQ(u"1", Get(context, u"UserCode"));
  EXPECT_EQ(u"1", Get(context, u"UserCodeFIX"));
  EXPECT_EQ(u"ZZ77", Get(context, u"UserCodeString"));
  EXPECT_EQ(u"1", Get(context, u"ZelmInstDone"));
  const UserPrefsRecord& prefs = context->workArea->userPrefs;
  EXPECT_EQ(4, prefs.displayLanguage);
  EXPECT_EQ(1, prefs.paper);
  EXPECT_EQ(std::u16string(u"ZZ77"), prefs.code);

  // With allocations failing the store returns 0. Failing is stopped right after so the teardown
  // runs normally.
  zwin::test::FailAllocations(0);
  EXPECT_EQ(0, PrefIniStore(nullptr, context));
  zwin::test::StopFailingAllocations();
}

// ---------------------------------------------------------------------------
// The setup store of the code (modes 0-2).

TEST_F(UserCode, IniStoreModes) {
  struct Case {
    int mode;
    BYTE use;
    const char16_t* code;
    int result;
    const char16_t* userCode;
    const char16_t* codeString;
    const char16_t* recent;
  } cases[] = {
      {0, 1, u"C0DE", 1, u"1", u"C0DE", kMissing},
      {0, 0, u"C0DE", 0, u"0", u"", kMissing},
      {0, 1, u"", 0, u"0", u"", kMissing},
      {1, 1, u"C0DE", 1, u"1", u"C0DE", u"C0DE"},
      {1, 0, u"C0DE", 0, u"9", u"OLD", kMissing},
      {2, 1, u"C0DE", 1, u"0", u"OLD", kMissing},
  };
  for (const Case& c : cases) {
    SettingsContext* context = Make();
    ASSERT_NE(nullptr, context);
    DeleteFileW(Path(context).c_str());
    Put(context, u"UserCode", u"9");
    Put(context, u"UserCodeFIX", u"9");
    Put(context, u"UserCodeString", u"OLD");
    ItemSet(context, 10002, c.use);
    ItemSetString(context, ItemFind(context, 10003), c.code);
    EXPECT_EQ(c.result, UserCodeIniStore(u"ignored", c.mode, context)) << c.mode;
    EXPECT_EQ(c.userCode, Get(context, u"UserCode")) << c.mode;
    EXPECT_EQ(c.userCode, Get(context, u"UserCodeFIX")) << c.mode;
    EXPECT_EQ(c.codeString, Get(context, u"UserCodeString")) << c.mode;
    EXPECT_EQ(c.recent, Get(context, u"MRUUserCode", kRecent)) << c.mode;
  }
}

// ---------------------------------------------------------------------------
// The code for a job.

TEST_F(UserCode, JobCodeFromTheIni) {
  struct Case {
    const char16_t* userCode;  // null: no key; the file exists unless all are null
    const char16_t* codeString;
    const char16_t* recent;
    ULONGLONG use;
    const char16_t* code;
    const char16_t* writtenUserCode;
    const char16_t* writtenString;
  } cases[] = {
      {u"", nullptr, u"XY99", 0, u"XY99", u"0", u"XY99"},        // empty code: the recent one
      {u"1", u"AB12", u"XY99", 1, u"AB12", u"1", u"AB12"},       // a code of its own
      {nullptr, nullptr, nullptr, 0, u"", u"0", u""},            // no file: made with an empty code
      {u"1", u"LONGCODE123", nullptr, 1, u"LONGCODE", u"1", u"LONGCODE123"},
  };
  for (const Case& c : cases) {
    SettingsContext* context = Make();
    ASSERT_NE(nullptr, context);
    DeleteFileW(Path(context).c_str());
    if (c.userCode) Put(context, u"UserCode", c.userCode);
    if (c.codeString) Put(context, u"UserCodeString", c.codeString);
    if (c.recent) Put(context, u"MRUUserCode", c.recent, kRecent);
    // Item 10002 is preset to 7 so each case shows that the load writes it.
    ItemSet(context, 10002, 7);
    EXPECT_EQ(1, UserCodeLoadForJob(context));
    EXPECT_EQ(c.use, Item(context, 10002)) << c.use;
    EXPECT_EQ(c.code, Text(context, 10003));
    // Item 10273 receives the same code as item 10003.
    EXPECT_EQ(c.code, Text(context, 10273));
    EXPECT_EQ(c.writtenUserCode, Get(context, u"UserCode"));
    EXPECT_EQ(c.writtenString, Get(context, u"UserCodeString"));
    // With no file, the load creates one that includes an empty recent key.
    if (!c.userCode) {
      EXPECT_EQ(u"", Get(context, u"MRUUserCode", kRecent));
    }
  }
}

TEST_F(UserCode, JobInformationTakesTheLogCodeAsUserCode) {
  SettingsContext* context = Make();
  ASSERT_NE(nullptr, context);
  Put(context, u"UserCode", u"1");
  Put(context, u"UserCodeString", u"AB12");
  ItemSetString(context, ItemFind(context, 203), u"");
  // The log code item takes the ini code only while UserCode is 1. Both calls return 1 whether or
  // not a code is taken.
  EXPECT_EQ(1, JcUseLogCodeAsUserCode(context));
  EXPECT_EQ(u"AB12", Text(context, 203));

  // A code not in use is not taken.
  Put(context, u"UserCode", u"0");
  ItemSetString(context, ItemFind(context, 203), u"");
  EXPECT_EQ(1, JcUseLogCodeAsUserCode(context));
  EXPECT_EQ(u"", Text(context, 203));
}

TEST_F(UserCode, JobCodeFromPrinterDataWhenTheServerFixesIt) {
  struct Case {
    std::vector<BYTE> stored;  // empty: no value
    const char16_t* code;
  } cases[] = {
      {Bytes("ABCDEFGHI", 9), u"ABCDEFGH"},  // nine bytes without a terminator
      {Bytes("AB", 2), u"AB"},
      {Bytes("AB\0", 3), u"AB"},
      {Bytes("ABCDEFGHIJK", 11), u""},  // longer than the field: unreadable
      {{}, u""},
  };
  for (const Case& c : cases) {
    BYTE one = 1;
    // Both printer-data switches at 1 send the load down the printer-data path.
    SetPrinterData(u"ServerUse", REG_BINARY, Bytes(&one, 1));
    SetPrinterData(u"UserCodeUse", REG_BINARY, Bytes(&one, 1));
    if (c.stored.empty())
      DeletePrinterDataW(printer_, const_cast<WCHAR*>(u"UserCode"));
    else
      SetPrinterData(u"UserCode", REG_BINARY, c.stored);
    SettingsContext* context = Make();
    ASSERT_NE(nullptr, context);
    // BEFORE is preset so the empty results show that the item is overwritten.
    ItemSetString(context, ItemFind(context, 10003), u"BEFORE");
    EXPECT_EQ(1, UserCodeLoadForJob(context));
    EXPECT_EQ(1u, Item(context, 10002));
    EXPECT_EQ(c.code, Text(context, 10003));
    // The ini is not read or made on this path.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Path(context).c_str()));
  }
}

TEST_F(UserCode, JobCodeOnAConnectionChangesNothing) {
  SettingsContext* context = Make();
  ASSERT_NE(nullptr, context);
  // With connection state 1 the load returns 0 and leaves both items as they were.
  context->workArea->connectionState = 1;
  Put(context, u"UserCode", u"1");
  Put(context, u"UserCodeString", u"AB12");
  ItemSet(context, 10002, 0);
  ItemSetString(context, ItemFind(context, 10003), u"KEEP");
  EXPECT_EQ(0, UserCodeLoadForJob(context));
  EXPECT_EQ(0u, Item(context, 10002));
  EXPECT_EQ(u"KEEP", Text(context, 10003));
}

// ---------------------------------------------------------------------------
// The switched-off route.

TEST_F(UserCode, RouteIsOffInThisBuild) {
  // With the switch at its default, the enabled loads return 1 without making the ini. The
  // provider calls return 0, and the provider module never records an open.
  SettingsContext* context = Make();
  ASSERT_NE(nullptr, context);
  DeleteFileW(Path(context).c_str());
  EXPECT_EQ(1, UserCodeLoadIfEnabled(context));
  EXPECT_EQ(1, UserCodeLoadFromIniIfEnabled(context));
  EXPECT_EQ(0, UserCodeSyncProviderFlags(context));
  EXPECT_EQ(0, UserCodeSaveForPrinter(context));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Path(context).c_str()));
  EXPECT_EQ(kMissing, Env(u"QUCODE_OPEN_ARGS"));
}

class Provider : public UserCode {
 protected:
  void SetUp() override {
    UserCode::SetUp();
    // Both test modules are installed and qucode.dll is registered as the provider. A user handle
    // with print access is opened as a non-administrator.
    ASSERT_TRUE(zwin::test::InstallBuiltModule("qucode.dll", DriverFile(u"qucode.dll").c_str()));
    ASSERT_TRUE(zwin::test::InstallBuiltModule("qucode_noclose.dll", DriverFile(u"qucode_noclose.dll").c_str()));
    SetProvider(DriverFile(u"qucode.dll"), REG_SZ);
    zelm::test::SetUserCodeSwitch(1);
    // A user, not an administrator, on a handle for printing.
    SetAdmin(false);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    std::u16string name = ctx_test::kPrinterName;
    ASSERT_TRUE(OpenPrinterW(name.data(), &user_, &defaults));
    handles_.push_back(user_);
  }

  void SetProvider(const std::u16string& path, DWORD type) {
    // Writing under HKLM needs administrator rights, which are raised only for the write and then
    // restored. The byte size includes the terminator.
    bool admin = zwin::GetMachineProfile().isAdmin;
    SetAdmin(true);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProviderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"ProviderDLL", 0, type, reinterpret_cast<const BYTE*>(path.c_str()),
                                            static_cast<DWORD>((path.size() + 1) * sizeof(char16_t))));
    RegCloseKey(key);
    SetAdmin(admin);
  }

  // Either module still being loaded means the provider was not freed.
  static bool ProviderLoaded() {
    return GetModuleHandleW(u"qucode.dll") != nullptr || GetModuleHandleW(u"qucode_noclose.dll") != nullptr;
  }

  HANDLE user_ = nullptr;
};

TEST_F(Provider, CodeNoCodeAndErrors) {
  struct Case {
    const char16_t* code;       // null: the provider has none
    const char16_t* getResult;  // null: the provider's own answer
    int taken;
    ULONGLONG use;
    const char16_t* item;
    BYTE providerFlag;
  } cases[] = {
      {nullptr, nullptr, 1, 0, u"", 1},          // 232: no code
      {nullptr, u"0", 1, 0, u"", 1},             // an empty code
      {u"QC1234", nullptr, 1, 1, u"QC1234", 1},  // a code
      {u"QC1234", u"5", 0, 7, u"BEFORE", 0},     // any other answer: nothing taken
  };
  for (const Case& c : cases) {
    // A null value deletes the variable, which is how SetEnvironmentVariableW behaves.
    if (c.code) SetEnvironmentVariableW(u"QUCODE_CODE", c.code);
    else SetEnvironmentVariableW(u"QUCODE_CODE", nullptr);
    SetEnvironmentVariableW(u"QUCODE_GET_RESULT", c.getResult);
    SettingsContext* context = Make(user_);
    ASSERT_NE(nullptr, context);
    DeleteFileW(Path(context).c_str());
    ItemSet(context, 10002, 7);
    ItemSetString(context, ItemFind(context, 10003), u"BEFORE");
    // The flag is preset to the opposite of the expected value so each case shows it is written.
    DmSetProviderUserCodeFlag(context, 1 - c.providerFlag);

    EXPECT_EQ(c.taken, UserCodeSyncProviderFlags(context));
    // Every case, taken or not, opens the provider with the same arguments and asks for 32
    // characters.
    EXPECT_EQ(u"0,1,0", Env(u"QUCODE_OPEN_ARGS"));
    EXPECT_EQ(u"32", Env(u"QUCODE_GET_LENGTH"));
    EXPECT_EQ(u"0", Env(u"QUCODE_OPEN_HANDLES"));  // the data handle was closed
    EXPECT_FALSE(ProviderLoaded());
    EXPECT_EQ(nullptr, context->workArea->userCodeProvider.module);
    EXPECT_EQ(c.providerFlag, DmGetProviderUserCodeFlag(context));
    EXPECT_EQ(c.use, Item(context, 10002));
    EXPECT_EQ(c.item, Text(context, 10003));
    if (c.taken) {
      EXPECT_EQ(c.item, Text(context, 10273));
      EXPECT_EQ(c.use, FixedFlag(context));
      // keptCode holds the item's text from before the sync replaced it.
      EXPECT_STREQ("BEFORE", context->workArea->userCodeProvider.keptCode);
    }
    // A local printer saves the code it has now, taken or not.
    EXPECT_EQ(c.item, Get(context, u"UserCodeString"));
    EXPECT_EQ(c.item, Get(context, u"MRUUserCode", kRecent));
  }
}

TEST_F(Provider, SaveForPrinterKeepsTheProviderCodeInTheIni) {
  SetEnvironmentVariableW(u"QUCODE_CODE", u"QC1234");
  SettingsContext* context = Make(user_);
  ASSERT_NE(nullptr, context);
  ASSERT_EQ(1, UserCodeSyncProviderFlags(context));
  ItemSetString(context, ItemFind(context, 10003), u"MINE");
  // The save writes the provider's code to the ini, not the item's newer text, and leaves the item
  // as it is.
  EXPECT_EQ(1, UserCodeSaveForPrinter(context));
  EXPECT_EQ(u"QC1234", Get(context, u"UserCodeString"));
  EXPECT_EQ(u"MINE", Text(context, 10003));
}

TEST_F(Provider, AMissingOrBrokenProviderIsReleasedAtOnce) {
  SettingsContext* context = Make(user_);
  ASSERT_NE(nullptr, context);
  struct Case {
    std::u16string path;
    DWORD type;
  } cases[] = {
      {DriverFile(u"qucode_noclose.dll"), REG_SZ},  // an entry point missing
      {DriverFile(u"absent.dll"), REG_SZ},
      {DriverFile(u"qucode.dll"), REG_EXPAND_SZ},  // not REG_SZ
  };
  for (const Case& c : cases) {
    SetProvider(c.path, c.type);
    // Each failure makes the load return 2 with the module already freed.
    EXPECT_EQ(2u, UserCodeProviderLoad(context));
    EXPECT_FALSE(ProviderLoaded());
    EXPECT_EQ(nullptr, context->workArea->userCodeProvider.module);
  }
  // No key at all.
  SetAdmin(true);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProviderKey, 0, KEY_ALL_ACCESS, &key));
  RegDeleteValueW(key, u"ProviderDLL");
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProviderKey));
  SetAdmin(false);
  EXPECT_EQ(2u, UserCodeProviderLoad(context));

  // A refused open closes everything and is the answer; the code items stay.
  SetProvider(DriverFile(u"qucode.dll"), REG_SZ);
  SetEnvironmentVariableW(u"QUCODE_OPEN_RESULT", u"31");
  ItemSetString(context, ItemFind(context, 10003), u"KEEP");
  // The open answers with the refusal value set in QUCODE_OPEN_RESULT. After that, the code fetch
  // returns 0 and leaves the item alone.
  EXPECT_EQ(31u, UserCodeProviderOpen(context));
  EXPECT_FALSE(ProviderLoaded());
  EXPECT_EQ(0, UserCodeFromProvider(context));
  EXPECT_EQ(u"KEEP", Text(context, 10003));
}

}  // namespace
