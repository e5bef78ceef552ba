// The bundle loaders of the user lists: watermarks and custom sizes that the
// driver saved itself come back into the user's lists through a bundle, the
// selected watermark (item 118) is kept, and the watermark count only grows.
#include <string>

#include "batch_fixture.h"
#include "settings/item_access.h"
#include "settings/language.h"
#include "setup/batch_values.h"
#include "store/user_stamps_sizes.h"

namespace {

using batch_test::BatchTest;
using batch_test::Read;
using batch_test::Write;

constexpr WORD kItemWmFontPoint = 946;  // a numeric watermark item
constexpr WORD kItemWmId = 118;
constexpr WORD kItemWmText = 929;
constexpr WORD kItemSizeName = 915;
constexpr WORD kItemSizeWidth = 916;
constexpr WORD kItemSizeLength = 917;

std::u16string Num(int value) {
  const std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}

class BundleLists : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    c_ = context_.get();
    code_ = LanguageCodeGet(c_);
  }
  std::u16string Stamp(int index) const { return u"Stamp" + Num(index) + code_; }
  std::u16string FreeSize(int index) const { return u"FreeSize" + Num(index) + code_; }
  std::u16string Key(WORD item) const { return ItemKeyName(c_, item); }
  void SetName(const char16_t* name) { ItemSetString(c_, ItemFind(c_, kItemSizeName), name); }

  // The user's lists as the driver saves them: every watermark item (empty
  // texts included) and the five custom-size items per entry.
  void SaveUserLists(int stamps, int sizes, int base) {
    for (int i = 0; i < stamps; ++i) {
      ItemSet(c_, kItemWmFontPoint, static_cast<ULONGLONG>(base + i));
      ASSERT_EQ(1, StampSaveByIndex(c_, i));
    }
    for (int i = 0; i < sizes; ++i) {
      SetName((u"Size " + Num(base + i)).c_str());
      ItemSetUi(c_, kItemSizeWidth, static_cast<ULONG>(5000 + base + i));
      ItemSetUi(c_, kItemSizeLength, static_cast<ULONG>(7000 + base + i));
      ASSERT_EQ(1, FreeSizeSaveByIndex(c_, i));
    }
    ASSERT_EQ(1, FreeSizeCountSet(c_, sizes));
  }

  SettingsContext* c_ = nullptr;
  std::u16string code_;
};

// Sections the driver wrote read back as loaded: a load answers 1 also for
// the texts saved empty (which come back empty), and a missing section or key
// answers 0.
TEST_F(BundleLists, LoadersAnswerOneForSectionsTheDriverSaved) {
  ItemSetString(c_, ItemFind(c_, kItemWmText), u"");
  SaveUserLists(1, 1, 40);
  ItemSetString(c_, ItemFind(c_, kItemWmText), u"left over");
  ASSERT_TRUE(CopyFileW(userIni_.c_str(), u"C:\\bundle\\saved.qsb", FALSE));
  const WCHAR* bundle = u"C:\\bundle\\saved.qsb";
  ItemSet(c_, kItemWmFontPoint, 1);
  EXPECT_EQ(1, StampLoadByIndexFromFile(bundle, 0, c_));
  EXPECT_EQ(40u, ItemGet(c_, kItemWmFontPoint, nullptr));
  WCHAR text[64] = {};
  ItemGetString(c_, ItemFind(c_, kItemWmText), text, 64);
  EXPECT_EQ(std::u16string(text), u"");
  EXPECT_EQ(1, StampLoadByIndex(c_, 0));
  SetName(u"x");
  EXPECT_EQ(1, FreeSizeLoadSectionFromFile(bundle, FreeSize(0).c_str(), c_));
  EXPECT_EQ(5040u, ItemGetUi(c_, kItemSizeWidth, nullptr));
  // A custom size saved without a name loads too.
  SetName(u"");
  ASSERT_EQ(1, FreeSizeSaveByIndex(c_, 1));
  ASSERT_TRUE(CopyFileW(userIni_.c_str(), bundle, FALSE));
  SetName(u"x");
  EXPECT_EQ(1, FreeSizeLoadSectionFromFile(bundle, FreeSize(1).c_str(), c_));
  EXPECT_EQ(0, StampLoadByIndexFromFile(bundle, 5, c_));
  EXPECT_EQ(0, FreeSizeLoadSectionFromFile(bundle, FreeSize(5).c_str(), c_));
  // A hand-written entry that lacks keys reads what it has and answers 0.
  Write(bundle, Stamp(7), Key(kItemWmFontPoint).c_str(), u"61");
  EXPECT_EQ(0, StampLoadByIndexFromFile(bundle, 7, c_));
  EXPECT_EQ(61u, ItemGet(c_, kItemWmFontPoint, nullptr));
}

TEST_F(BundleLists, SaveThenLoadThroughTheBundleLoaders) {
  // The driver's own lists become the bundle; the user's are then replaced.
  SaveUserLists(3, 2, 20);
  ASSERT_TRUE(CopyFileW(userIni_.c_str(), u"C:\\bundle\\lists.qsb", FALSE));
  const std::u16string bundle = u"C:\\bundle\\lists.qsb";
  SaveUserLists(1, 2, 80);
  ASSERT_EQ(1, StampCountSet(c_, 1));
  ItemSetUi(c_, kItemWmId, 9);
  ItemSet(c_, kItemWmFontPoint, 5);

  EXPECT_EQ(1, BundleLoadStamps(bundle.c_str(), code_.c_str(), c_));
  EXPECT_EQ(1, BundleLoadFreeSizes(bundle.c_str(), code_.c_str(), c_));
  EXPECT_EQ(9u, ItemGetUi(c_, kItemWmId, nullptr));  // the selection stays
  EXPECT_EQ(Read(userIni_, code_, u"StampCount"), u"3");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(userIni_, Stamp(i), Key(kItemWmFontPoint).c_str()), Num(20 + i)) << i;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Read(userIni_, FreeSize(i), Key(kItemSizeName).c_str()), u"Size " + Num(20 + i)) << i;
    EXPECT_EQ(Read(userIni_, FreeSize(i), Key(kItemSizeWidth).c_str()), Num(5020 + i)) << i;
    EXPECT_EQ(Read(userIni_, FreeSize(i), Key(kItemSizeLength).c_str()), Num(7020 + i)) << i;
  }
  // The user's list reads them back.
  ASSERT_EQ(1, StampLoadByIndex(c_, 2));
  EXPECT_EQ(22u, ItemGet(c_, kItemWmFontPoint, nullptr));
}

// The loader rows: the bundle's counts, a longer user list kept, entries the
// bundle lacks or has only in part leaving the user's entries as they were.
TEST_F(BundleLists, CountsAndMissingSections) {
  SaveUserLists(2, 2, 10);
  const std::u16string bundle = u"C:\\bundle\\short.qsb";
  ASSERT_TRUE(CopyFileW(userIni_.c_str(), bundle.c_str(), FALSE));
  ASSERT_TRUE(WritePrivateProfileStringW(Stamp(1).c_str(), nullptr, nullptr, bundle.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(FreeSize(1).c_str(), Key(kItemSizeWidth).c_str(), nullptr, bundle.c_str()));
  SaveUserLists(4, 2, 60);
  ItemSetUi(c_, kItemWmId, 3);

  EXPECT_EQ(1, BundleLoadStamps(bundle.c_str(), code_.c_str(), c_));
  EXPECT_EQ(1, BundleLoadFreeSizes(bundle.c_str(), code_.c_str(), c_));
  EXPECT_EQ(3u, ItemGetUi(c_, kItemWmId, nullptr));
  EXPECT_EQ(Read(userIni_, code_, u"StampCount"), u"4");
  EXPECT_EQ(Read(userIni_, Stamp(0), Key(kItemWmFontPoint).c_str()), u"10");
  EXPECT_EQ(Read(userIni_, Stamp(1), Key(kItemWmFontPoint).c_str()), u"61");
  EXPECT_EQ(Read(userIni_, Stamp(3), Key(kItemWmFontPoint).c_str()), u"63");
  EXPECT_EQ(Read(userIni_, FreeSize(0), Key(kItemSizeName).c_str()), u"Size 10");
  EXPECT_EQ(Read(userIni_, FreeSize(1), Key(kItemSizeName).c_str()), u"Size 61");
  EXPECT_EQ(Read(userIni_, FreeSize(1), Key(kItemSizeWidth).c_str()), u"5061");

  // No bundle, or none named: nothing changes and the loaders answer 1.
  EXPECT_EQ(1, BundleLoadStamps(u"C:\\bundle\\none.qsb", code_.c_str(), c_));
  EXPECT_EQ(1, BundleLoadFreeSizes(nullptr, code_.c_str(), c_));
  EXPECT_EQ(Read(userIni_, code_, u"StampCount"), u"4");
}

}  // namespace
