// The batch-install ini helpers of the setup services.
#include <string>

#include "common/settings/printer_fixture.h"
#include "services/path_ini.h"
#include "settings/setup_services.h"
#include "settings/context.h"
#include "zwin/profile.h"

namespace {

// Both the fixture's context and these tests resolve the batch ini to this path, so values written
// here through the profile API are the ones the code under test reads.
constexpr char16_t kIni[] = u"C:\\Windows\\System32\\zelm.ini";

class SetupServices : public ctx_test::PrinterTest {};

TEST_F(SetupServices, BatchIniPath) {
  SettingsContext* context = Create();
  ASSERT_NE(nullptr, context);
  // The path must equal both the constant and the copy cached in the work area.
  EXPECT_EQ(std::u16string(kIni), BatchIniPath(context));
  EXPECT_EQ(context->workArea->batchIniPath, BatchIniPath(context));
  SettingsContextDestroy(context, CTX_DESTROY);
  // A null context gives a null path rather than a default.
  EXPECT_EQ(nullptr, BatchIniPath(nullptr));
}

TEST_F(SetupServices, DrvInstSet) {
  struct Case {
    const char16_t* stored;  // null: key absent
    int expected;
  } cases[] = {{nullptr, 0}, {u"0", 0}, {u"1", 1}, {u"2", 1}, {u"32767", 0}, {u"-1", 1}, {u"abc", 0}, {u"", 0}};
  for (const Case& c : cases) {
    WritePrivateProfileStringW(u"P1", u"DrvInstSet", c.stored, kIni);
    EXPECT_EQ(c.expected, GetDrvInstSet(kIni, u"P1")) << (c.stored ? "set" : "absent");
  }
  // A null section gives 0 without reading the ini.
  EXPECT_EQ(0, GetDrvInstSet(kIni, nullptr));

  EXPECT_EQ(1, SetDrvInstSet(kIni, u"[P2]", 5));
  WCHAR text[16];
  GetPrivateProfileStringW(u",P2,", u"DrvInstSet", u"", text, 16, kIni);
  // The value is stored as decimal text.
  EXPECT_EQ(std::u16string(u"5"), text);
  // The write fails because the folder does not exist, and SetDrvInstSet reports that as 0.
  EXPECT_EQ(0, SetDrvInstSet(u"C:\\no\\such\\folder\\zelm.ini", u"P2", 0));
}

TEST_F(SetupServices, IniReadStringChecked) {
  WritePrivateProfileStringW(u"S", u"K", u"value", kIni);
  WritePrivateProfileStringW(u"S", u"E", u"", kIni);
  WCHAR buffer[260];
  // Only a non-empty value returns 1. An empty value, a missing key, a null section or a null
  // buffer all return 0.
  EXPECT_EQ(1, IniReadStringChecked(kIni, u"S", u"K", buffer));
  EXPECT_EQ(std::u16string(u"value"), buffer);
  EXPECT_EQ(0, IniReadStringChecked(kIni, u"S", u"E", buffer));
  EXPECT_EQ(0, IniReadStringChecked(kIni, u"S", u"Missing", buffer));
  EXPECT_EQ(0, IniReadStringChecked(kIni, nullptr, u"K", buffer));
  EXPECT_EQ(0, IniReadStringChecked(kIni, u"S", u"K", nullptr));
}

}  // namespace
