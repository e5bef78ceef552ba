// Status-library registration in "qltdb.ini" and the model section lookup.
#include <string>

#include "../paths/paths_fixture.h"
#include "services/memory.h"
#include "settings/names.h"
#include "setup/batch_install.h"
#include "setup/status_db.h"
#include "zwin/profile.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;

// Each test gets a fresh context over an existing C:\_zelm folder, and driverIni_ is taken from
// that context, so Driver writes land in the file the lookups read. ModelSection copies the answer
// before MemFree releases it and turns a null answer into "<null>", so an absent section and a
// real name compare as plain strings.
class StatusDb : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    context_ = Create();
    ASSERT_NE(context_, nullptr);
    driverIni_ = DriverIniPath(context_.get());
  }
  void Driver(const char16_t* section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, driverIni_.c_str()));
  }
  std::u16string ModelSection() {
    WCHAR* name = StatusDbModelSection(context_.get());
    std::u16string text = name ? name : u"<null>";
    MemFree(name);
    return text;
  }
  ContextPtr context_;
  std::u16string driverIni_;
};

TEST_F(StatusDb, ModelSectionDropsLeadingBlanksAndIsNullWhenEmpty) {
  EXPECT_EQ(ModelSection(), u"<null>");
  // The model section is read from the "Models" section under the key named by the driver name,
  // and leading blanks are dropped before it is returned.
  Driver(u"Models", paths_test::kDriverName, u"   ZELM C700");
  EXPECT_EQ(ModelSection(), u"ZELM C700");
  // A value of blanks alone is empty once trimmed and answers null, like no value at all.
  Driver(u"Models", paths_test::kDriverName, u"   ");
  EXPECT_EQ(ModelSection(), u"<null>");
  // A value of 40 characters comes back cut to its first 32.
  Driver(u"Models", paths_test::kDriverName, u"0123456789012345678901234567890123456789");
  EXPECT_EQ(ModelSection(), u"01234567890123456789012345678901");  // 32 characters
  EXPECT_EQ(nullptr, StatusDbModelSection(nullptr));
}

// HasBatchInstQst looks at the BatchInstQst key in the printer's section of the settings ini named
// by g_modelProfile in C:\_zelm. A key that is present but empty still answers 0, only a non-empty
// value answers 1, and a null context answers 0.
TEST_F(StatusDb, BatchInstQstOfTheMachineSettingsIni) {
  EXPECT_EQ(0, HasBatchInstQst(context_.get()));
  const std::u16string ini = u"C:\\_zelm\\" + std::u16string(g_modelProfile.settingsIniName);
  ASSERT_TRUE(WritePrivateProfileStringW(paths_test::kPrinterName, u"BatchInstQst", u"", ini.c_str()));
  EXPECT_EQ(0, HasBatchInstQst(context_.get()));
  ASSERT_TRUE(WritePrivateProfileStringW(paths_test::kPrinterName, u"BatchInstQst", u"C:\\b.qsb", ini.c_str()));
  EXPECT_EQ(1, HasBatchInstQst(context_.get()));
  EXPECT_EQ(0, HasBatchInstQst(nullptr));
}

}  // namespace
