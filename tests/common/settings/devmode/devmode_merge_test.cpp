// The merge of a caller's public fields, the common-settings block and the
// area-offset words that outside data must never set.
#include <cstring>

#include "devmode_fixture.h"
#include "settings/common_block.h"
#include "settings/devmode_public.h"
#include "settings/value_checks.h"

namespace {

using devmode_test::DevmodeTest;

// Every test starts with one printer and one context created on it.
class MergeTest : public DevmodeTest {
 protected:
  void SetUp() override {
    DevmodeTest::SetUp();
    AddPrinter();
    context_ = Create();
    ASSERT_NE(context_, nullptr);
  }

  // The context's device mode with only the given public fields marked.
  std::vector<BYTE> Input(DWORD fields) {
    std::vector<BYTE> input = Own(context_);
    // dmFields is replaced, not ORed, so the copy has exactly the given field bits set.
    As(input)->pub.dmFields = fields;
    return input;
  }

  // Defaults to kMergeInBuffer; returns DmConvertFromInput's result.
  int Merge(const std::vector<BYTE>& input, DWORD flags = kMergeInBuffer) {
    return DmConvertFromInput(context_, Pub(input), flags);
  }

  DEVMODEW& Cur() { return Dm(context_)->pub; }
  SettingsContext* context_ = nullptr;
};

TEST_F(MergeTest, CustomSizeFromUserPaperCode) {
  // With item 85 off, paper code 256 takes the length and width in tenths of a millimetre and
  // converts them to dots at 1200 into items 341 and 340, while the public fields keep the values.
  Set(context_, 85, 0);
  std::vector<BYTE> input = Input(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
  As(input)->pub.dmPaperSize = 256;
  As(input)->pub.dmPaperLength = 2970;
  As(input)->pub.dmPaperWidth = 2100;
  ASSERT_EQ(Merge(input), 1);
  EXPECT_EQ(Get(context_, 341), static_cast<LONG>(DisplayUnitsToDots(kDisplayUnitTenthMm, 2970, 1200)));
  EXPECT_EQ(Get(context_, 340), static_cast<LONG>(DisplayUnitsToDots(kDisplayUnitTenthMm, 2100, 1200)));
  EXPECT_EQ(Cur().dmPaperLength, 2970);
  EXPECT_EQ(Cur().dmPaperWidth, 2100);

  // Item 85 on: length and width are ignored, the paper-size path runs.
  Set(context_, 85, 1);
  input = Input(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
  As(input)->pub.dmPaperSize = 256;
  As(input)->pub.dmPaperLength = 2000;
  As(input)->pub.dmPaperWidth = 1500;
  ASSERT_EQ(Merge(input), 1);
  EXPECT_NE(Get(context_, 341), static_cast<LONG>(DisplayUnitsToDots(kDisplayUnitTenthMm, 2000, 1200)));
  EXPECT_NE(Cur().dmPaperLength, 2000);
  EXPECT_EQ(Cur().dmPaperSize, 256);
}

TEST_F(MergeTest, PublicFieldCorrections) {
  // dmScale 0: the default, and DM_SCALE never stays.
  std::vector<BYTE> input = Input(DM_SCALE | DM_YRESOLUTION | DM_PRINTQUALITY);
  // A scale of 0 becomes 100 with DM_SCALE cleared; a print quality of -3 becomes a positive
  // resolution, the y resolution is set to it, and DM_PRINTQUALITY stays.
  As(input)->pub.dmScale = 0;
  As(input)->pub.dmYResolution = 300;
  As(input)->pub.dmPrintQuality = -3;
  ASSERT_EQ(Merge(input), 1);
  EXPECT_EQ(Cur().dmScale, 100);
  EXPECT_EQ(Cur().dmFields & DM_SCALE, 0u);
  // -3 is replaced, not kept, and the y resolution follows.
  EXPECT_GT(Cur().dmPrintQuality, 0);
  EXPECT_EQ(Cur().dmYResolution, Cur().dmPrintQuality);
  EXPECT_NE(Cur().dmFields & DM_PRINTQUALITY, 0u);

  // A resolution the model does not offer takes the modules' answer.
  input = Input(DM_PRINTQUALITY);
  As(input)->pub.dmPrintQuality = 333;
  ASSERT_EQ(Merge(input), 1);
  EXPECT_NE(Cur().dmPrintQuality, 333);
  EXPECT_GT(Cur().dmPrintQuality, 0);
  EXPECT_EQ(Cur().dmYResolution, Cur().dmPrintQuality);
}

TEST_F(MergeTest, DuplexIntoItemsByOrientation) {
  struct Case {
    SHORT orientation;
    LONG type;
  };
  // dmDuplex 2 sets item 58 in both orientations; item 94 becomes 1 for orientation 2 and 3 for
  // orientation 1.
  for (const Case& c : {Case{2, 1}, Case{1, 3}}) {
    SCOPED_TRACE(c.orientation);
    Set(context_, 58, 0);
    std::vector<BYTE> input = Input(DM_DUPLEX | DM_ORIENTATION);
    As(input)->pub.dmDuplex = 2;
    As(input)->pub.dmOrientation = c.orientation;
    ASSERT_EQ(Merge(input), 1);
    EXPECT_EQ(Get(context_, 58), 1);
    EXPECT_EQ(Get(context_, 94), c.type);
  }
}

TEST_F(MergeTest, FormNameOnlyIntoANamedForm) {
  // The live form name is emptied first; "Letter" is then not taken, and DM_FORMNAME is cleared.
  std::memset(Cur().dmFormName, 0, sizeof Cur().dmFormName);
  std::vector<BYTE> input = Input(DM_FORMNAME);
  std::u16string letter = u"Letter";
  std::memcpy(As(input)->pub.dmFormName, letter.c_str(), (letter.size() + 1) * 2);
  ASSERT_EQ(Merge(input), 1);
  EXPECT_EQ(Cur().dmFormName[0], 0);
  EXPECT_EQ(Cur().dmFields & DM_FORMNAME, 0u);
}

// ---------------------------------------------------------------------------
// Common-settings block.

void Request(std::vector<BYTE>& devmode, std::initializer_list<std::pair<int, BYTE>> bytes) {
  // Offsets are relative to the block at DM_OFF_QCOM_MEMBER; the whole block is zeroed before the
  // given bytes are set.
  BYTE* member = devmode.data() + DM_OFF_QCOM_MEMBER;
  std::memset(member, 0, kCommonBlockBytes);
  for (auto [offset, value] : bytes) member[offset] = value;
}

TEST_F(MergeTest, RequestWithoutValidByteIsIgnored) {
  std::vector<BYTE> input = Own(context_);
  // Byte 1 is 0, so the block is not applied: the input is unchanged and kMergeCommonBlockApplied
  // is set neither by CommonBlockApply nor by the merge.
  Request(input, {{0, 0}, {1, 0}, {2, 3}});
  std::vector<BYTE> before(input);
  EXPECT_EQ(CommonBlockApply(context_, As(input)), 1);
  EXPECT_EQ(input, before);
  EXPECT_EQ(context_->workArea->mergeFlags & kMergeCommonBlockApplied, 0u);
  ASSERT_EQ(Merge(input), 1);
  EXPECT_EQ(context_->workArea->mergeFlags & kMergeCommonBlockApplied, 0u);
}

TEST_F(MergeTest, RequestCodesIntoItems) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<int, BYTE>> bytes;
    SHORT orientation;
    std::initializer_list<std::pair<WORD, LONG>> items;
  };
  // Every case sets byte 1 to 1; in the scale case bytes 10 and 11 hold the low and high byte of
  // 0x4001.
  const Case cases[] = {
      {"duplex 3", {{1, 1}, {2, 3}}, 1, {{58, 1}, {94, 2}, {704, 0}}},
      {"scale 0x4001", {{1, 1}, {10, 0x01}, {11, 0x40}}, 1, {{55, 1}, {87, 1}, {89, 67}}},
      {"scale 250", {{1, 1}, {10, 250}}, 1, {{55, 1}, {87, 1}, {89, 250}}},
      {"N-up 2 in landscape", {{1, 1}, {12, 2}}, 2, {{56, 1}, {91, 1}, {92, 3}}},
      {"paper 16", {{1, 1}, {13, 16}}, 1, {{46, -1}}},
      {"tray 14 without output option", {{1, 1}, {6, 14}}, 1, {{53, 0}}},
      {"sort 3 sets collate", {{1, 1}, {3, 3}}, 1, {{61, 1}, {119, 4}, {19, 1}}},
      {"staple beyond the list", {{1, 1}, {5, 13}}, 1, {{121, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> input = Own(context_);
    // Item 704 starts at 0xFF in the input, so a written 0 shows in the duplex case.
    DmWriteDword(input.data(), DM_OFF_ITEM704, 0xFF);
    As(input)->pub.dmOrientation = c.orientation;
    Request(input, c.bytes);
    std::vector<BYTE> live = Own(context_);
    // Cleared so the applied bit seen below comes from this call.
    context_->workArea->mergeFlags = 0;
    ASSERT_EQ(CommonBlockApply(context_, As(input)), 1);
    EXPECT_NE(context_->workArea->mergeFlags & kMergeCommonBlockApplied, 0u);
    for (auto [item, value] : c.items) {
      // Results are read from the input buffer: CommonBlockApply writes the items into the device
      // mode it is given.
      ULONGLONG raw = ItemValueReadIn(input.data(), ItemFind(context_, item));
      // Compared in 16 bits: -1 lands in unsigned fields too.
      EXPECT_EQ(static_cast<WORD>(raw), static_cast<WORD>(value)) << item;
    }
    // The context's own device mode is put back.
    EXPECT_EQ(Own(context_), live);
  }
  // Bits of the item-id table.
  EXPECT_EQ(CommonBlockSetItem(context_, 704, 0) | CommonBlockSetItem(context_, 58, 1) |
                CommonBlockSetItem(context_, 94, 2),
            (1u << 0) | (1u << 6) | (1u << 14));
  EXPECT_EQ(CommonBlockSetItem(context_, 57, 1), 0u);
}

TEST_F(MergeTest, RequestAppliedByTheMergeOnlyWhereBuiltIn) {
  Set(context_, 58, 0);
  std::vector<BYTE> input = Input(0);
  Request(input, {{1, 1}, {2, 2}});
  ASSERT_EQ(Merge(input), 1);
  // Only the UI library applies the block during the merge; in the other builds item 58 stays 0
  // and the flag stays clear.
  EXPECT_EQ(Get(context_, 58), IsUi() ? 1 : 0);
  EXPECT_EQ((context_->workArea->mergeFlags & kMergeCommonBlockApplied) != 0, IsUi());
}

TEST_F(MergeTest, BuildConsumesTheRequest) {
  // The block is filled with 0x11, and CommonBlockBuild must clear every byte of it.
  std::memset(context_->itemAreas->bytes + DM_OFF_QCOM_MEMBER, 0x11, kCommonBlockBytes);
  ASSERT_EQ(CommonBlockBuild(context_), 1);
  const BYTE* member = context_->itemAreas->bytes + DM_OFF_QCOM_MEMBER;
  const BYTE* caps = context_->itemAreas->bytes + DM_OFF_QCOM_CAPS;
  for (int i = 0; i < kCommonBlockBytes; ++i) EXPECT_EQ(member[i], 0) << i;
  EXPECT_EQ(caps[0], 0);
  EXPECT_EQ(caps[3], 3);
  EXPECT_EQ(caps[7] & 2, 2);
  EXPECT_EQ(caps[11], 1);
  EXPECT_EQ(caps[12], 63);
  EXPECT_EQ(caps[17], 1);
}

// ---------------------------------------------------------------------------
// Area-offset words from outside.

TEST_F(MergeTest, PartialPrivatePartNeverSetsTheAreaWords) {
  for (BYTE action : {0, 1, 2, 3, 4, 9}) {
    for (bool request : {false, true}) {
      SCOPED_TRACE(testing::Message() << "action " << int(action) << " request " << request);
      // dmSize 188 with the first 150 bytes of this driver's private part:
      // tag, size and version pass; the area words are garbage.
      std::vector<BYTE> own = Own(context_);
      // 188 public bytes plus the first 150 private bytes; the words at private offsets 141, 143
      // and 145 get garbage, and the block at private offset 65 is zeroed.
      std::vector<BYTE> input(188 + 150, 0);
      std::memcpy(input.data(), own.data(), 188);
      std::memcpy(input.data() + 188, own.data() + 220, 150);
      auto* pub = reinterpret_cast<DEVMODEW*>(input.data());
      pub->dmSize = 188;
      pub->dmDriverExtra = 150;
      BYTE* priv = input.data() + 188;
      DmWriteWord(priv, 141, 0x9000);
      DmWriteWord(priv, 143, 0xFFFF);
      DmWriteWord(priv, 145, 0x4242);
      std::memset(priv + 65, 0, kCommonBlockBytes);
      if (request) {
        // With a request, byte 65 carries the action, byte 66 is 1 and byte 67 is 3.
        priv[65] = action;
        priv[66] = 1;
        priv[67] = 3;
      }
      EXPECT_EQ(DmConvertFromInput(context_, pub, kMergeInBuffer | kMergePrompt), 1);
      ExpectLiveOffsets(context_);
      // Items of areas 2 and 3 are where the block's layout puts them.
      ItemRecord* area2 = ItemFind(context_, 10014);
      // An area-2 item lies at 1236 plus its own offset from the start of the item areas, so area
      // 2 did not move.
      EXPECT_EQ(ItemValuePtr(context_, area2), context_->itemAreas->bytes + 1236 + area2->offset);
      WCHAR version[16] = {};
      ItemGetString(context_, ItemFind(context_, 1250), version, 16);
      EXPECT_EQ(std::u16string(version), u"9.00");
    }
  }
}

TEST_F(MergeTest, HeaderTooShortIsNoInput) {
  for (WORD size : {0, 71, 75}) {
    SCOPED_TRACE(size);
    // The 76 bytes are filled with 0xEE; a dmSize of 0, 71 or 75 gives 1 from the merge while
    // copies and area words stay as they were.
    std::vector<BYTE> input(76, 0xEE);
    auto* pub = reinterpret_cast<DEVMODEW*>(input.data());
    pub->dmSize = size;
    pub->dmDriverExtra = 0;
    SHORT copies = Cur().dmCopies;
    EXPECT_EQ(DmConvertFromInput(context_, pub, kMergeInBuffer), 1);
    EXPECT_EQ(Cur().dmCopies, copies);
    ExpectLiveOffsets(context_);
  }
}

}  // namespace
