// The driver ini's lists and printer information in the settings ini, and
// the driver ini's "BatchInstallDone" marker with its time kept.
#include <string>

#include "../../common/paths/paths_fixture.h"
#include "settings/names.h"
#include "settings/context.h"
#include "setup/printer_information.h"
#include "store/user_ini_merge.h"
#include "zwin/files.h"
#include "zwin/profile.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;

// Fixture that fills the driver ini's language section with a version, two counts and a bidi flag,
// adds one section per list entry, a printer-information section and a default preset file, then
// sets an old write time on the driver ini. The tests read back the settings ini and check that
// the marker written into the driver ini leaves that time as it was.
class PrinterInformation : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    context_ = Create();
    ASSERT_NE(context_, nullptr);
    // The driver ini path and the language section both come from the created context, so every
    // Write below needs Create to have succeeded first.
    driverIni_ = DriverIniPath(context_.get());
    language_ = GetLanguageSection(context_.get());
    const std::u16string l = language_;
    Write(driverIni_, l, u"QstVersion", u"322");
    Write(driverIni_, l, u"FreeSizeCount", u"2");
    Write(driverIni_, l, u"StampCount", u"1");
    Write(driverIni_, l, u"bIsBIDISupportForZELM", u"1");
    Write(driverIni_, u"FreeSize0" + l, u"wdmFreeSizeName", u"Driver0");
    Write(driverIni_, u"FreeSize1" + l, u"wdmFreeSizeWidth", u"1000");
    Write(driverIni_, u"Stamp0" + l, u"zdmWmKind", u"1");
    Write(driverIni_, u"PrinterInformation", u"QUELTINFO", u"info");
    Write(driverIni_, l, u"DefaultQst", u"default.qst");
    // The default preset file gives FreeSize1 a width of 2000 against the driver ini's 1000; the
    // merged settings ini must hold 2000, which shows which source wins.
    Write(DriverFile(u"default.qst"), u"FreeSize1" + l, u"wdmFreeSizeWidth", u"2000");
    // The driver ini's time, to see it kept.
    const FILETIME old = {0x5A5A0000u, 0x01C50000u};
    // FILE_WRITE_ATTRIBUTES is enough access for SetFileTime, and FILE_SHARE_READ lets readers in
    // while the handle is open.
    HANDLE h = CreateFileW(driverIni_.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    SetFileTime(h, nullptr, nullptr, &old);
    CloseHandle(h);
    // The time is read back from the file system instead of taken from the FILETIME literal, so
    // the later comparison uses whatever value the volume actually stored.
    driverTime_ = WriteTime(driverIni_);
  }
  static void Write(const std::u16string& ini, const std::u16string& section, const char16_t* key,
                    const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value, ini.c_str()));
  }
  static std::u16string Read(const std::u16string& ini, const std::u16string& section, const char16_t* key) {
    WCHAR value[64];
    GetPrivateProfileStringW(section.c_str(), key, u"<none>", value, 64, ini.c_str());
    return value;
  }
  static ULONGLONG WriteTime(const std::u16string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info);
    // Joins the two 32-bit halves into one 64-bit tick count. If GetFileAttributesExW fails, info
    // stays zeroed and the result is 0.
    return (static_cast<ULONGLONG>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  }
  ContextPtr context_;
  std::u16string driverIni_, language_;
  ULONGLONG driverTime_ = 0;
  const std::u16string ini_ = u"C:\\_zelm\\zelmcfg.ini";
};

TEST_F(PrinterInformation, AFreshIniGetsTheListsAndTheDriverIniItsMarker) {
  const std::u16string& l = language_;
  // The third argument 0 selects the full form, which merges the lists. The light form below
  // passes 1.
  EXPECT_EQ(1, DrvWritePrinterInformation(printer_, nullptr, 0, context_.get(), nullptr, nullptr));
  EXPECT_EQ(Read(ini_, l, u"FreeSizeCount"), u"2");
  EXPECT_EQ(Read(ini_, l, u"StampCount"), u"1");
  EXPECT_EQ(Read(ini_, l, u"QstVersion"), u"322");
  EXPECT_EQ(Read(ini_, l, u"bIsBIDISupportForZELMFont"), u"");  // written even when empty
  EXPECT_EQ(Read(ini_, u"FreeSize0" + l, u"wdmFreeSizeName"), u"Driver0");
  EXPECT_EQ(Read(ini_, u"FreeSize0" + l, u"wdmFreeSizeTray"), u"");
  EXPECT_EQ(Read(ini_, u"FreeSize0" + l, u"QstVersion"), u"<none>");  // only when the driver has one
  EXPECT_EQ(Read(ini_, u"FreeSize1" + l, u"wdmFreeSizeWidth"), u"2000");  // the default preset file wins
  EXPECT_EQ(Read(ini_, u"Stamp0" + l, u"zdmWmKind"), u"1");
  EXPECT_EQ(Read(ini_, u"PrinterInformation", u"QUELTINFO"), u"info");
  EXPECT_EQ(Read(driverIni_, u"BatchInstallDone", u"BatchInstallDone"), u"1");
  EXPECT_EQ(WriteTime(driverIni_), driverTime_);
}

// For each case only a QstVersion is written into a fresh settings ini. Against the driver's 322,
// "310" shares the leading digit and is left alone with no FreeSizeCount. "299" differs in it, so
// the lists are merged and the version is raised to 322.
TEST_F(PrinterInformation, ListsAreMergedOnlyAcrossAMajorVersion) {
  const std::u16string& l = language_;
  struct Case {
    const char16_t* version;
    bool merged;
  } cases[] = {{u"310", false}, {u"299", true}};
  for (const auto& c : cases) {
    // Narrows the three-character version to a std::string one code unit at a time, which works
    // because the digits are ASCII.
    SCOPED_TRACE(std::string(c.version, c.version + 3));
    DeleteFileW(ini_.c_str());
    Write(ini_, l, u"QstVersion", c.version);
    EXPECT_EQ(1, UserIniMergeDriverLists(ini_.c_str(), driverIni_.c_str(), context_.get(), nullptr));
    EXPECT_EQ(Read(ini_, l, u"FreeSizeCount"), c.merged ? u"2" : u"<none>");
    EXPECT_EQ(Read(ini_, l, u"QstVersion"), c.merged ? u"322" : c.version);
  }
}

// With no marker in the driver ini yet, the first call raises QstVersion from 100 to 322, merges
// no lists and writes the marker. After QstVersion is reset to 100, the second call finds the
// marker and leaves it at 100.
TEST_F(PrinterInformation, TheLightFormStopsOnceTheMarkerIsThere) {
  const std::u16string& l = language_;
  Write(ini_, l, u"QstVersion", u"100");
  EXPECT_EQ(1, DrvWritePrinterInformation(printer_, nullptr, 1, context_.get(), nullptr, nullptr));
  EXPECT_EQ(Read(ini_, l, u"QstVersion"), u"322");
  EXPECT_EQ(Read(ini_, l, u"FreeSizeCount"), u"<none>");  // the light form merges no lists
  EXPECT_EQ(Read(driverIni_, u"BatchInstallDone", u"BatchInstallDone"), u"1");
  Write(ini_, l, u"QstVersion", u"100");
  EXPECT_EQ(1, DrvWritePrinterInformation(printer_, nullptr, 1, context_.get(), nullptr, nullptr));
  EXPECT_EQ(Read(ini_, l, u"QstVersion"), u"100");
}

}  // namespace
