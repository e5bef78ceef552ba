// DrvDeviceCapabilities as applications ask it.
#include "caps/device_caps.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// The fixture calls the driver's exported DrvDeviceCapabilities directly with the printer handle
// and name the UiTest base holds, so the answers come without the spooler in between.
class CapsTest : public UiTest {
 protected:
  // With output left null the call is the count or fixed-answer query, and a null devmode leaves
  // the driver to answer from the printer's stored default, which the later tests vary.
  DWORD Caps(DWORD capability, void* output = nullptr, DEVMODEW* devmode = nullptr) {
    return Export<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities")(printer_, name_.data(), capability, output,
                                                                      devmode);
  }
  // Stores a device mode as the printer's default (raw, as an installer would).
  void StoreDevmode(const std::vector<BYTE>& devmode) {
    zwin::setup::PrinterSpec p;
    p.name = name_;
    p.driverName = ZP_DRIVER_NAME;
    p.portName = ZP_JOB_FOLDER;
    p.devMode = devmode;
    p.raw = true;
    ASSERT_EQ(zwin::setup::AddPrinter(p), ERROR_SUCCESS);
  }
};

// The answer for a capability the driver refuses or cannot answer, the DWORD form of -1.
constexpr DWORD kNone = 0xFFFFFFFFu;

// Each row pairs a capability with its answer when no output buffer is given; 0, 34, 35 and 0x7FFF
// all get kNone.
TEST_F(CapsTest, NumbersAndFixedAnswers) {
  const struct {
    DWORD capability;
    DWORD answer;
  } cases[] = {
      {0, kNone},          {34, kNone},           {35, kNone},          {0x7FFF, kNone},
      {DC_SIZE, 220},      {DC_EXTRA, 1016},      {DC_VERSION, 0x401},  {DC_DRIVER, 0x400},
      {DC_ORIENTATION, 90}, {DC_COPIES, 999},     {DC_FILEDEPENDENCIES, 0},
      {DC_MANUFACTURER, kNone}, {DC_MODEL, kNone}, {DC_PRINTERMEM, kNone},
      {DC_PRINTRATEUNIT, PRINTRATEUNIT_PPM},       {DC_PERSONALITY, 1},
      {DC_BINADJUST, kNone}, {DC_EMF_COMPLIANT, kNone}, {DC_DATATYPE_PRODUCED, kNone},
      {0x50000 | DC_SIZE, 220},                    {0xFFFF0000u | DC_EXTRA, 1016},
  };
  // The last two rows carry high bits (0x50000 and 0xFFFF0000) yet answer like the bare index, so
  // only the low word picks the capability.
  for (const auto& c : cases) EXPECT_EQ(Caps(c.capability), c.answer) << "capability 0x" << std::hex << c.capability;
  EXPECT_EQ(Caps(0x10000 | DC_FIELDS), Caps(DC_FIELDS));
  WCHAR personality[32];
  // The 0xEE fill proves the driver writes the terminator itself; without it the string compare
  // below would run past the name.
  std::memset(personality, 0xEE, sizeof(personality));
  EXPECT_EQ(Caps(DC_PERSONALITY, personality), 1u);
  EXPECT_EQ(std::u16string(personality), u"ZELM");
  // The fill is gone from the last slot too, so the driver clears the whole 32-character field,
  // not just the name and its terminator.
  EXPECT_EQ(personality[31], 0);
}

// Each list capability is asked twice, first for the count and then into a generous buffer
// prefilled with 0xCD, and the fill must report the same count.
TEST_F(CapsTest, ListsCountThenFill) {
  for (DWORD capability : {DC_PAPERS, DC_BINS, DC_PAPERNAMES, DC_BINNAMES, DC_ENUMRESOLUTIONS}) {
    DWORD count = Caps(capability);
    ASSERT_NE(count, kNone) << capability;
    ASSERT_GT(count, 0u);
    std::vector<BYTE> buffer(count * 128 + 16, 0xCD);
    EXPECT_EQ(Caps(capability, buffer.data()), count) << capability;
  }
  // Through the spooler: the same answers.
  EXPECT_EQ(static_cast<DWORD>(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_PAPERS, nullptr, nullptr)),
            Caps(DC_PAPERS));
}

TEST_F(CapsTest, Duplex) {
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name_.data(), &admin, &all));
  // The value is deleted through a separate full-access handle; the result is unchecked, so the
  // test also runs when the value was never there.
  DeletePrinterDataW(admin, const_cast<LPWSTR>(u"Duplex"));
  ClosePrinter(admin);
  EXPECT_EQ(Caps(DC_DUPLEX), kNone);  // "Duplex" absent
  SetData(u"Duplex", REG_DWORD, {0, 0, 0, 0});
  EXPECT_EQ(Caps(DC_DUPLEX), 0u);
  // Duplex is still 0 here, so the 1 comes from the lock bit alone; the next two lines clear it
  // and answer 1 through the value instead.
  SetData(u"zdmLock000InfoBit", REG_BINARY, {0x20});
  EXPECT_EQ(Caps(DC_DUPLEX), 1u);  // the duplex lock
  SetData(u"zdmLock000InfoBit", REG_BINARY, {0x00});
  SetData(u"Duplex", REG_DWORD, {1, 0, 0, 0});
  EXPECT_EQ(Caps(DC_DUPLEX), 1u);
}

TEST_F(CapsTest, NupWithAndWithoutTheLock) {
  DWORD pages[8] = {};
  EXPECT_EQ(Caps(DC_NUP), 5u);
  EXPECT_EQ(Caps(DC_NUP, pages), 5u);
  EXPECT_EQ(std::vector<DWORD>(pages, pages + 5), (std::vector<DWORD>{1, 2, 4, 9, 16}));

  // The stored default device mode holds N-up kind 0: one entry written and
  // answered. (Storing it adds the printer again, with fresh printer data.)
  std::vector<BYTE> stored = CurrentSettings();
  // With kind 0 the fill writes one entry, 1, while the count query says 2, so callers size from
  // the count but trust the fill's return.
  stored[446] = 0;
  StoreDevmode(stored);
  SetData(u"zdmLock000InfoBit", REG_BINARY, {0x08});
  EXPECT_EQ(Caps(DC_NUP), 2u);  // an upper bound
  std::memset(pages, 0, sizeof(pages));
  EXPECT_EQ(Caps(DC_NUP, pages), 1u);
  EXPECT_EQ(pages[0], 1u);
  EXPECT_EQ(pages[1], 0u);
  stored[446] = 2;
  StoreDevmode(stored);
  // Each StoreDevmode re-adds the printer with fresh data, so the lock bit must be set again after
  // it.
  SetData(u"zdmLock000InfoBit", REG_BINARY, {0x08});
  EXPECT_EQ(Caps(DC_NUP, pages), 2u);
  EXPECT_EQ(pages[1], 4u);
  SetData(u"zdmLock000InfoBit", REG_BINARY, {0x18});  // all kinds unlocked again
  EXPECT_EQ(Caps(DC_NUP), 5u);
}

TEST_F(CapsTest, ShortOrForeignStoredDevmodeGivesNoCopy) {
  std::vector<BYTE> stored = CurrentSettings();
  StoreDevmode(stored);
  EXPECT_NE(Caps(DC_COLORDEVICE), kNone);
  // A block claiming the driver's identity but shorter.
  std::vector<BYTE> shortBlock(stored.begin(), stored.begin() + 600);
  // The header then claims 220 + 380 = 600 bytes, matching the block's length, so the refusal
  // comes from its size and not from a header mismatch.
  reinterpret_cast<DEVMODEW*>(shortBlock.data())->dmDriverExtra = static_cast<WORD>(600 - 220);
  StoreDevmode(shortBlock);
  EXPECT_EQ(Caps(DC_COLORDEVICE), kNone);
  SetData(u"zdmLock000InfoBit", REG_BINARY, {0x08});
  DWORD pages[4] = {};
  // With the lock on and no usable stored copy, the N-up fill writes no entries.
  EXPECT_EQ(Caps(DC_NUP, pages), 0u);
  // A foreign block.
  DEVMODEW foreign = {};
  foreign.dmSpecVersion = DM_SPECVERSION;
  foreign.dmSize = sizeof(DEVMODEW);
  std::vector<BYTE> bytes(sizeof(DEVMODEW));
  std::memcpy(bytes.data(), &foreign, sizeof(foreign));
  StoreDevmode(bytes);
  EXPECT_EQ(Caps(DC_COLORDEVICE), kNone);
  DriverDevmode copy;
  EXPECT_EQ(GetPrinterDefaultDevmodeCopy(printer_, &copy), 0);
}

}  // namespace
}  // namespace ui_test
