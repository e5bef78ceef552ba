// Device-mode layout: the header the driver writes, the area offsets, the
// identity tests and the size accessors.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "settings/devmode_layout.h"
#include "support/machine_fixture.h"

namespace {

class DevmodeLayout : public zwin_test::MachineTest {};

// A device mode of this driver, model and version.
std::vector<BYTE> OwnDevmode() {
  // dmSize and dmDriverExtra are set to 220 and 1016, the public and private sizes the Sizes test
  // expects, before the header is written. The identity tests read these two fields to learn how
  // many bytes the device mode holds.
  std::vector<BYTE> dm(kDriverDevmodeSize, 0);
  auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
  pub->dmSize = 220;
  pub->dmDriverExtra = 1016;
  DmWriteHeader(dm.data(), nullptr);
  // Machine id byte 165 makes this device mode pass all three identity tests. The "another model"
  // case overwrites byte 368 with 164 and fails all three.
  dm[DM_OFF_MACHINE_ID] = 165;
  return dm;
}

TEST_F(DevmodeLayout, HeaderAndAreaOffsets) {
  // The buffer is filled with 0xEE so that bytes the header writer skips stay recognisable. It
  // spans all item areas because the work-area address checked below lies past byte 6500.
  std::vector<BYTE> dm(kItemAreasBytes, 0xEE);
  DmWriteHeader(dm.data(), nullptr);
  EXPECT_EQ(0, std::memcmp(dm.data() + 220, "ZELM", 4));
  EXPECT_EQ(0u, DmReadDword(dm.data(), 224));
  EXPECT_EQ(0, std::memcmp(dm.data() + 349, "priv", 4));
  EXPECT_EQ(1016u, DmReadDword(dm.data(), 353));
  // 322 is the version the own device mode carries. The "version 300" case changes only this dword
  // and fails only the exact-version test.
  EXPECT_EQ(322u, DmReadDword(dm.data(), 357));
  EXPECT_EQ(0, DmReadWord(dm.data(), 361));
  // The words at 363 and 365 are area starts. 1236 is the public plus private size, where the
  // printer area begins. 6500 is where the work area begins. The address checks below confirm
  // both.
  EXPECT_EQ(1236, DmReadWord(dm.data(), 363));
  EXPECT_EQ(6500, DmReadWord(dm.data(), 365));
  // The header writer leaves the strings, the common block and the items.
  EXPECT_EQ(0xEE, dm[228]);
  EXPECT_EQ(0xEE, dm[367]);
  EXPECT_EQ(0xEE, dm[368]);
  // An area-2 item at area offset 2 lies at block byte 1,238.
  EXPECT_EQ(dm.data() + 1238, DmAreaFieldAddress(dm.data(), ITEM_AREA_PRINTER, 2));
  // The device-mode area is addressed from the start of the block, so area offset 578 is block
  // byte 578.
  EXPECT_EQ(dm.data() + 578, DmAreaFieldAddress(dm.data(), ITEM_AREA_DEVMODE, 578));
  EXPECT_EQ(dm.data() + 6500 + 10, DmAreaFieldAddress(dm.data(), ITEM_AREA_WORK, 10));
  // Area 0 and a null block both give null instead of an address.
  EXPECT_EQ(nullptr, DmAreaFieldAddress(dm.data(), 0, 2));
  EXPECT_EQ(nullptr, DmAreaFieldAddress(nullptr, 1, 2));
}

TEST_F(DevmodeLayout, PointerSlotsLieAtByte1584) {
  // The areas are static and zero-initialised, so slots never set read back as null. alignas(8)
  // keeps the pointers stored from offset 1584 aligned, since 1584 is a multiple of 8.
  alignas(8) static ItemAreas areas = {};
  int a = 0, b = 0;
  DmPointerSlotSet(&areas, 0, &a);
  DmPointerSlotSet(&areas, 3, &b);
  DmPointerSlotSet(&areas, 4, &b);  // no such slot
  void* stored = nullptr;
  std::memcpy(&stored, areas.bytes + 1584, sizeof(stored));
  EXPECT_EQ(&a, stored);
  // Slot 3 lies 24 bytes after slot 0, at byte 1608.
  std::memcpy(&stored, areas.bytes + 1584 + 24, sizeof(stored));
  EXPECT_EQ(&b, stored);
  EXPECT_EQ(&a, DmPointerSlotGet(&areas, 0));
  EXPECT_EQ(nullptr, DmPointerSlotGet(&areas, 1));
  EXPECT_EQ(nullptr, DmPointerSlotGet(&areas, -1));
  // Slot 4 would begin 32 bytes after slot 0. Its first byte is still zero, which shows the
  // out-of-range set wrote nothing.
  EXPECT_EQ(0, areas.bytes[1584 + 32]);
}

TEST_F(DevmodeLayout, IdentityTests) {
  struct Case {
    const char* what;
    void (*change)(std::vector<BYTE>& dm);
    int own, ownModel, anyVersion;
  } cases[] = {
      {"own", [](std::vector<BYTE>&) {}, 1, 1, 1},
      {"version 300", [](std::vector<BYTE>& dm) { DmWriteDword(dm.data(), 357, 300); }, 0, 1, 1},
      {"private size 1024", [](std::vector<BYTE>& dm) { DmWriteDword(dm.data(), 353, 1024); }, 0, 1, 0},
      {"sub-model byte 1", [](std::vector<BYTE>& dm) { dm[811] = 1; }, 0, 0, 0},
      {"another model", [](std::vector<BYTE>& dm) { dm[368] = 164; }, 0, 0, 0},
      {"another tag", [](std::vector<BYTE>& dm) { dm[349] = 'P'; }, 0, 0, 0},
      {"signature and strings are not tested",
       [](std::vector<BYTE>& dm) { std::memset(dm.data() + 220, 'x', 4); std::memset(dm.data() + 228, 'x', 48); }, 1, 1,
       1},
      {"too short to hold the tested bytes",
       [](std::vector<BYTE>& dm) { reinterpret_cast<DEVMODEW*>(dm.data())->dmDriverExtra = 591; }, 0, 0, 0},
      {"just long enough",
       [](std::vector<BYTE>& dm) { reinterpret_cast<DEVMODEW*>(dm.data())->dmDriverExtra = 592; }, 1, 1, 1},
  };
  // Each case starts from a fresh own device mode, so changes never accumulate. The 591/592 pair
  // marks the length rule: 220 + 592 = 812 bytes is the least that still holds byte 811, the
  // sub-model byte.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> dm = OwnDevmode();
    c.change(dm);
    const auto* pub = reinterpret_cast<const DEVMODEW*>(dm.data());
    EXPECT_EQ(c.own, DmIsOwnDevmode(pub));
    EXPECT_EQ(c.ownModel, DmIsOwnModelDevmode(pub));
    EXPECT_EQ(c.anyVersion, DmIsOwnDevmodeAnyVersion(pub));
  }
  EXPECT_EQ(0, DmIsOwnDevmode(nullptr));
  EXPECT_EQ(0, DmIsOwnModelDevmode(nullptr));
  EXPECT_EQ(0, DmIsOwnDevmodeAnyVersion(nullptr));
}

TEST_F(DevmodeLayout, SubModelRule) {
  // The test works on a copy of the template profile, so changing its sub-model code stays local
  // to this test.
  ModelProfile profile = *GetTemplateContext()->profile;
  struct Case {
    ULONG_PTR slot;
    BYTE byte;
    int passes;
  } cases[] = {{0, 0, 1}, {0, 1, 0}, {1, 1, 1}, {1, 0, 0}, {2, 0, 1}, {2, 1, 1}, {2, 7, 1}};
  for (const Case& c : cases) {
    profile.subModelCode = c.slot;
    std::vector<BYTE> dm = OwnDevmode();
    dm[811] = c.byte;
    EXPECT_EQ(c.passes, DmIdentityCheck(reinterpret_cast<const DEVMODEW*>(dm.data()), &profile, 1, 1))
        << c.slot << " " << int(c.byte);
  }
}

TEST_F(DevmodeLayout, Sizes) {
  EXPECT_EQ(220u, GetPublicDevmodeSize());
  EXPECT_EQ(1016u, GetPrivateDevmodeSize());
  EXPECT_EQ(1236u, GetTotalDevmodeSize());
  EXPECT_EQ(5264u, GetPrinterAreaSize());
  EXPECT_EQ(10080u, GetItemAreasSize());
  // The total equals public plus private size: 220 + 1016 = 1236, the same value the header stores
  // at byte 363.
  EXPECT_EQ(GetTotalDevmodeSize(), GetPublicDevmodeSize() + GetPrivateDevmodeSize());
}

}  // namespace
