// The stored watermarks as command lines, one block per watermark.
#include <algorithm>
#include <cstring>
#include <map>

#include "exclusion/exc_watermark.h"
#include "exclusion_fixture.h"
#include "settings/devmode_layout.h"
#include "settings/names.h"
#include "store/user_stamps_sizes.h"
#include "zwin/profile.h"

namespace exc_test {
namespace {

class WatermarkTest : public ExclusionTest {
 protected:
  // The printer starts with the driver ini's watermarks: none here.
  void SetUp() override {
    ExclusionTest::SetUp();
    StampCountSet(context_, 0);
  }
  // Stores a watermark of the kind (1 text, 2 image) at the index.
  void Store(int index, int kind, const char16_t* text, int page) {
    SetItem(117, kind);
    ItemSetString(context_, ItemFind(context_, kind == 1 ? 929 : 930), text);
    SetItem(941, page);
    SetItem(942, 3);
    SetItem(943, 9);
    ASSERT_NE(0, StampSaveByIndex(context_, index));
  }
  // The blocks of the answer, each as the NAMEs of its lines in order.
  std::vector<std::vector<std::string>> Blocks(int kind, int* result = nullptr) {
    int size = -1;
    int r = ExcGetWaterMarkList(handle_, kind, 0, nullptr, &size);
    if (result) *result = r;
    std::vector<std::vector<std::string>> blocks;
    if (size <= 0) return blocks;
    std::string buffer(static_cast<size_t>(size), '\x7f');
    EXPECT_EQ(0, ExcGetWaterMarkList(handle_, kind, size, buffer.data(), &size));
    EXPECT_EQ(buffer.back(), '\0');
    const char* p = buffer.data();
    while (*p) {
      std::vector<std::string> names;
      char name[kExcWordChars];
      char value[kExcWordChars];
      while (*p) {
        int used = ExcParseSetLine(p, name, value);
        if (used <= 0) {
          ADD_FAILURE() << "line does not parse: " << p;
          return blocks;
        }
        names.push_back(name);
        values_[name] = value;
        p += used;
      }
      blocks.push_back(names);
      ++p;  // the block's NUL
    }
    EXPECT_EQ(p, buffer.data() + size - 1);
    return blocks;
  }
  std::map<std::string, std::string> values_;
};

using Names = std::vector<std::string>;

bool Has(const Names& block, const char* name) { return std::find(block.begin(), block.end(), name) != block.end(); }

TEST_F(WatermarkTest, TextAndImageWatermarksByKind) {
  // The driver ini's three entries are replaced: two text watermarks and one
  // image watermark.
  ItemSetString(context_, ItemFind(context_, 945), u"Arial");
  Store(0, 1, u"Hello", 0);
  Store(1, 2, u"C:\\logo.bmp", 1);
  Store(2, 1, u"Final", 1);
  ASSERT_EQ(StampCountGet(context_), 3);
  std::vector<BYTE> devmode(context_->itemAreas->bytes, context_->itemAreas->bytes + GetTotalDevmodeSize());

  auto text = Blocks(0);
  ASSERT_EQ(text.size(), 2u);
  // Page range off: no start and end page lines; on: both, after WMKPAGE.
  EXPECT_EQ(std::vector<std::string>(text[0].begin(), text[0].begin() + 4),
            (Names{"WMKTEXT", "WMKPAGE", "WMKORDER", "WMKPOSITION"}));
  EXPECT_FALSE(Has(text[0], "WMKSTARTPAGE"));
  EXPECT_EQ(std::vector<std::string>(text[1].begin(), text[1].begin() + 5),
            (Names{"WMKTEXT", "WMKPAGE", "WMKSTARTPAGE", "WMKENDPAGE", "WMKORDER"}));
  for (const Names& block : text) {
    for (const char* name : {"WMKOPAQUE", "WMKDENSITY", "WMKEFFECT", "WMKANGLE", "WMKFONTNAME", "WMKFONTSIZE",
                             "WMKFONTSTYLE", "WMKCOLORR", "WMKCOLORG", "WMKCOLORB"})
      EXPECT_TRUE(Has(block, name)) << name;
    EXPECT_FALSE(Has(block, "WMKIMAGE"));
    EXPECT_FALSE(Has(block, "WMKIMAGESCALE"));
  }
  EXPECT_EQ(values_["WMKTEXT"], "\"Final\"");
  EXPECT_EQ(values_["WMKFONTNAME"], "\"Arial\"");
  EXPECT_EQ(values_["WMKORDER"], "PAPER");
  EXPECT_EQ(values_["WMKSTARTPAGE"], "3");
  EXPECT_EQ(values_["WMKENDPAGE"], "9");

  auto image = Blocks(1);
  ASSERT_EQ(image.size(), 1u);
  EXPECT_EQ(image[0], (Names{"WMKIMAGE", "WMKPAGE", "WMKSTARTPAGE", "WMKENDPAGE", "WMKORDER", "WMKPOSITION",
                             "WMKOPAQUE", "WMKIMAGESCALE"}));
  EXPECT_EQ(values_["WMKIMAGE"], "\"C:\\logo.bmp\"");
  // Kind 2: the image watermarks, with the rows of both kinds only.
  auto both = Blocks(2);
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(both[0], (Names{"WMKPAGE", "WMKSTARTPAGE", "WMKENDPAGE", "WMKORDER", "WMKPOSITION", "WMKOPAQUE"}));

  // The device mode is put back byte for byte.
  std::vector<BYTE> after(context_->itemAreas->bytes, context_->itemAreas->bytes + GetTotalDevmodeSize());
  EXPECT_EQ(devmode, after);
}

TEST_F(WatermarkTest, NoneAHugeCountAndMissingEntries) {
  int result = -1;
  EXPECT_TRUE(Blocks(0, &result).empty());
  EXPECT_EQ(result, 0);
  int size = -1;
  EXPECT_EQ(0, ExcGetWaterMarkList(handle_, 0, 0, nullptr, &size));
  EXPECT_EQ(size, 0);
  // Entries 0-2 are the driver ini's; 3 and 4 (the sample's last built-in
  // ones) are taken out, as though never stored.
  for (int missing : {3, 4}) {
    WCHAR section[kListSectionChars] = {};
    StampSectionFormat(section, missing, 0, context_);
    WritePrivateProfileStringW(section, nullptr, nullptr, UserIniPath(context_));
  }
  Store(5, 1, u"Six", 0);
  ASSERT_EQ(StampCountGet(context_), 6);
  // The driver's own scratch entry 256 is never walked.
  Store(256, 1, u"Scratch", 0);
  StampCountSet(context_, 6);
  auto blocks = Blocks(0);
  const size_t stored = blocks.size();
  EXPECT_GE(stored, 1u);
  EXPECT_LE(stored, 4u);
  EXPECT_EQ(values_["WMKTEXT"], "\"Six\"");
  // A missing entry adds no block: the same list as with the count at 3
  // plus entry 5.
  StampCountSet(context_, 3);
  EXPECT_EQ(Blocks(0).size() + 1, stored);
  // A damaged count walks no further than the entries there can be.
  StampCountSet(context_, 2000000000);
  EXPECT_EQ(Blocks(0).size(), stored);
  EXPECT_EQ(-1, ExcGetWaterMarkList(nullptr, 0, 0, nullptr, &size));
  // Too small a buffer: 1, nothing copied.
  ExcGetWaterMarkList(handle_, 0, 0, nullptr, &size);
  std::string buffer(static_cast<size_t>(size), 'x');
  EXPECT_EQ(1, ExcGetWaterMarkList(handle_, 0, size - 1, buffer.data(), &size));
  EXPECT_EQ(buffer[0], 'x');
}

TEST(ExcWatermarkLines, TableAsShipped) {
  int kinds[3] = {};
  for (const ExcWatermarkLine& row : ExcWatermarkLines) {
    EXPECT_TRUE(row.valueKind == 1 || row.valueKind == 4 || row.valueKind == 8 || row.valueKind == 16 ||
                row.valueKind == 256);
    if (row.valueKind == 256) {
      ASSERT_LT(row.item + 1, kExcFixedTextCount);
    } else {
      EXPECT_TRUE(row.item >= 929 && row.item <= 952) << row.item;
    }
    ++kinds[row.kind == 16 ? 2 : row.kind];
  }
  EXPECT_EQ(kinds[0], 10);
  EXPECT_EQ(kinds[1], 2);
  EXPECT_EQ(kinds[2], 6);
  EXPECT_EQ(ExcWatermarkLines[2].item, 941);
  EXPECT_EQ(ExcWatermarkLines[2].skip, 2);
  EXPECT_STREQ(ExcFixedTexts[0], "WMKORDER");
  EXPECT_STREQ(ExcFixedTexts[1], "PAPER");
}

}  // namespace
}  // namespace exc_test
