// The driver-ini keys merged into the printer's section of the settings ini.
#include <string>

#include "../paths/paths_fixture.h"
#include "settings/names.h"
#include "settings/context.h"
#include "store/user_ini_merge.h"
#include "zwin/files.h"
#include "zwin/profile.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;

// The table ends at the first row with a null name. Each row's kind indexes kinds[], so the tally
// holds only for kinds 0 to 4. The counts 17, 1, 1, 2 and 1 add up to 22 rows, which must match
// kMergeKeyRows, and row 21 is the last named row.
TEST(MergeKeyTable, RowsInWalkOrder) {
  int rows = 0, kinds[5] = {};
  while (kMergeKeyTable[rows].name) ++kinds[kMergeKeyTable[rows++].kind];
  EXPECT_EQ(rows, kMergeKeyRows);
  EXPECT_EQ(kinds[0], 17);
  EXPECT_EQ(kinds[1], 1);
  EXPECT_EQ(kinds[2], 1);
  EXPECT_EQ(kinds[3], 2);
  EXPECT_EQ(kinds[4], 1);
  EXPECT_EQ(std::u16string(kMergeKeyTable[0].name), u"MergeKey");
  EXPECT_EQ(std::u16string(kMergeKeyTable[17].name), u"PresetRefresh");
  EXPECT_EQ(std::u16string(kMergeKeyTable[21].name), u"DrvDefPreviewPath");
}

class UserIniMerge : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    context_ = Create();
    ASSERT_NE(context_, nullptr);
    ini_ = UserIniPath(context_.get());
    driverIni_ = DriverIniPath(context_.get());
    language_ = GetLanguageSection(context_.get());
    ASSERT_FALSE(ini_.empty());
    ASSERT_FALSE(driverIni_.empty());
    ASSERT_FALSE(language_.empty());
  }
  void Driver(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(language_.c_str(), key, value, driverIni_.c_str()));
  }
  void User(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(paths_test::kPrinterName, key, value, ini_.c_str()));
  }
  std::u16string Value(const char16_t* key) const {
    WCHAR value[260];
    GetPrivateProfileStringW(paths_test::kPrinterName, key, u"<none>", value, 260, ini_.c_str());
    return value;
  }
  ContextPtr context_;
  std::u16string ini_, driverIni_, language_;
};

// Mode 0 copies the table's keys from the driver ini: DrvDefJobMergePath takes the 2k key's value
// over the plain one, and MergeSubKey, absent from the driver ini, overwrites the user's "user"
// with an empty value. PresetRefresh is the DWORD from printer data written as decimal text, so 1
// gives "1" and a later 0 gives "0". Mode 0 leaves DefaultQst unwritten.
TEST_F(UserIniMerge, CopyTakesEveryDriverValueAndTheRefreshFlag) {
  Driver(u"MergeKey", u"mk");
  Driver(u"DrvDefJobMergePath", u"C:\\plain");
  Driver(u"DrvDefJobMergePath2k", u"C:\\qmp");
  Driver(u"DrvDefPreviewPath2k", u"C:\\preview");
  User(u"MergeSubKey", u"user");
  const DWORD refresh = 1;
  // SetData takes raw bytes, so the DWORD is passed as its four bytes in memory order.
  SetData(u"PresetRefresh", REG_DWORD, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&refresh),
                                                          reinterpret_cast<const BYTE*>(&refresh) + 4));
  EXPECT_EQ(1, UserIniMergeKeys(context_.get(), 0, nullptr));
  EXPECT_EQ(Value(u"MergeKey"), u"mk");
  EXPECT_EQ(Value(u"DrvDefJobMergePath"), u"C:\\qmp");  // the "2k" key, under the plain name
  EXPECT_EQ(Value(u"DrvDefPreviewPath"), u"C:\\preview");
  EXPECT_EQ(Value(u"MergeSubKey"), u"");  // an empty driver value is copied too
  EXPECT_EQ(Value(u"PresetRefresh"), u"1");
  EXPECT_EQ(Value(u"DefaultQst"), u"<none>");
  const DWORD off = 0;
  SetData(u"PresetRefresh", REG_DWORD,
          std::vector<BYTE>(reinterpret_cast<const BYTE*>(&off), reinterpret_cast<const BYTE*>(&off) + 4));
  EXPECT_EQ(1, UserIniMergeKeys(context_.get(), 0, nullptr));
  EXPECT_EQ(Value(u"PresetRefresh"), u"0");
}

// In mode 2 a key the driver ini fills keeps the user's value, so MergeKey stays "user" despite
// "mk". A key the driver leaves empty is written empty, so MergeSubKey loses "user". PresetRefresh
// becomes "1" with no printer data set.
TEST_F(UserIniMerge, RefreshFillsOnlyWhatTheDriverLeavesEmpty) {
  Driver(u"MergeKey", u"mk");
  User(u"MergeKey", u"user");
  User(u"MergeSubKey", u"user");
  EXPECT_EQ(1, UserIniMergeKeys(context_.get(), 2, nullptr));
  EXPECT_EQ(Value(u"MergeKey"), u"user");
  EXPECT_EQ(Value(u"MergeSubKey"), u"");
  EXPECT_EQ(Value(u"PresetRefresh"), u"1");
}

// The cases share one ini and run in order, each reading what the previous ones left. Mode 1 sets
// DefaultQst, but with a null value it answers 0 and changes nothing. Mode 3 sets both DefaultQst
// and BatchInstQst to b.qst. Mode 4 sets BatchInstQst alone to c.qst, and with null removes it.
// Mode 3 with null removes both keys. Mode 9 answers 1 and writes nothing. None of these modes
// writes MergeKey.
TEST_F(UserIniMerge, BatchModesWriteTheirKindAlone) {
  struct Case {
    int mode;
    const char16_t* value;
    int result;
    const char16_t* defaultQst;
    const char16_t* batchQst;
  } cases[] = {
      {1, u"a.qst", 1, u"a.qst", u"<none>"}, {1, nullptr, 0, u"a.qst", u"<none>"},
      {3, u"b.qst", 1, u"b.qst", u"b.qst"},  {4, u"c.qst", 1, u"b.qst", u"c.qst"},
      {4, nullptr, 1, u"b.qst", u"<none>"},  {3, nullptr, 1, u"<none>", u"<none>"},
      {9, u"x", 1, u"<none>", u"<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(c.result, UserIniMergeKeys(context_.get(), c.mode, c.value));
    EXPECT_EQ(Value(u"DefaultQst"), c.defaultQst);
    EXPECT_EQ(Value(u"BatchInstQst"), c.batchQst);
    EXPECT_EQ(Value(u"MergeKey"), u"<none>");
  }
  // A null context answers 0.
  EXPECT_EQ(0, UserIniMergeKeys(nullptr, 0, nullptr));
}

}  // namespace
