// DrvEnablePDEV in this process (the library's objects linked in): every
// allocation that fails ends the enable with nothing left behind.
#include "device_fixture.h"
#include "entry/ddi_entries.h"
#include "model/mdl_cache.h"
#include "settings/context.h"
#include "zwin/registry.h"
#include "zwin/ustring.h"

namespace gr_device_test {
namespace {

// Calls DrvEnablePDEV directly with a printer handle opened in SetUp, with g_grModule set to a
// non-null value made from the fixture's address.
class EnableInProcess : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = kPrinterName;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    // Saved so TearDown can restore the library's global; one test below sets it to null.
    savedModule_ = g_grModule;
    g_grModule = reinterpret_cast<HMODULE>(this);
  }
  void TearDown() override {
    g_grModule = savedModule_;
    // Purges the cached contexts and the model cache, so no state from one test's enables reaches
    // the next test.
    CachePurgeContexts(1);
    MdlFreeCache();
    if (printer_ != nullptr) ClosePrinter(printer_);
    DeviceTest::TearDown();
  }

  // Passes the numbers 1 to 3 as pattern handles, the full GDIINFO and DEVINFO sizes and the open
  // printer; the result is the device handle, or null on failure.
  DHPDEV Enable(GDIINFO* info, DEVINFO* devInfo) {
    HSURF patterns[3] = {reinterpret_cast<HSURF>(1), reinterpret_cast<HSURF>(2), reinterpret_cast<HSURF>(3)};
    return DrvEnablePDEV(nullptr, nullptr, 3, patterns, sizeof(GDIINFO), reinterpret_cast<ULONG*>(info),
                         sizeof(DEVINFO), devInfo, nullptr, nullptr, printer_);
  }

  HANDLE printer_ = nullptr;
  HMODULE savedModule_ = nullptr;
};

TEST_F(EnableInProcess, WithoutAModuleHandleNothingIsMade) {
  g_grModule = nullptr;
  GDIINFO info = {};
  DEVINFO devInfo = {};
  EXPECT_EQ(Enable(&info, &devInfo), nullptr);
}

TEST_F(EnableInProcess, EveryFailedAllocationReleasesWhatWasMade) {
  GDIINFO info = {};
  DEVINFO devInfo = {};
  // A plain enable must work first, so a failure inside the loop comes from the injected
  // allocation.
  DHPDEV device = Enable(&info, &devInfo);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(devInfo.cFonts, 0u);
  DrvDisablePDEV(device);
  bool succeeded = false;
  // FailAllocations(n) with n = 0, 1, 2 and so on lets each try get further; once n passes the
  // number of allocations an enable makes, one succeeds and the loop ends. Each failing try must
  // return null and still leave a later enable able to work; 5000 tries is the ceiling.
  for (unsigned long n = 0; n < 5000 && !succeeded; n++) {
    // Purging before each try makes every try allocate its context afresh instead of finding one
    // cached.
    CachePurgeContexts(1);
    zwin::test::FailAllocations(n);
    device = Enable(&info, &devInfo);
    zwin::test::StopFailingAllocations();
    if (device != nullptr) {
      succeeded = true;
      DrvDisablePDEV(device);
    }
  }
  EXPECT_TRUE(succeeded);
}

TEST_F(EnableInProcess, AFailingPaletteFailsTheEnable) {
  zwin::test::FailEngCall(zwin::test::EngCall::CreatePalette);
  GDIINFO info = {};
  DEVINFO devInfo = {};
  EXPECT_EQ(Enable(&info, &devInfo), nullptr);
}

}  // namespace
}  // namespace gr_device_test

namespace gr_device_test {
namespace {

// A value of 8192 characters or more returns the size it needs, so it gives an empty string rather
// than a cut-off one; an unset PATH also gives an empty string.
std::u16string PathVariable() {
  WCHAR buffer[8192];
  DWORD n = GetEnvironmentVariableW(u"PATH", buffer, 8192);
  return n < 8192 ? std::u16string(buffer, n) : std::u16string();
}

size_t Occurrences(const std::u16string& text, const std::u16string& part) {
  size_t count = 0;
  // The search resumes one character after each hit, so overlapping matches are counted too.
  for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

TEST_F(EnableInProcess, DriverDirectoryGoesOnPathOnce) {
  std::u16string directory = zwin::setup::DriverDirectory();
  directory.pop_back();  // without the trailing "\"
  std::u16string saved = PathVariable();
  struct Case {
    std::u16string path;
    size_t expected;
    bool unchanged;
  };
  // Each case is enabled twice. In the first, the directory must be added once, not once per
  // enable. In the second, the only match lies inside a longer entry, and PATH must stay exactly
  // as set.
  const Case cases[] = {
      {u"C:\\Windows", 1, false},
      {u"C:\\Windows;" + directory + u"\\sub", 1, true},  // part of a longer entry
  };
  for (const Case& c : cases) {
    SetEnvironmentVariableW(u"PATH", c.path.c_str());
    for (int round = 0; round < 2; round++) {
      GDIINFO info = {};
      DEVINFO devInfo = {};
      DHPDEV device = Enable(&info, &devInfo);
      ASSERT_NE(device, nullptr);
      DrvDisablePDEV(device);
    }
    std::u16string now = PathVariable();
    EXPECT_EQ(Occurrences(now, directory), c.expected);
    if (c.unchanged) {
      EXPECT_EQ(now, c.path);
    }
  }
  // Puts back the PATH read before the cases.
  SetEnvironmentVariableW(u"PATH", saved.c_str());
}

// Registers one filter plug-in with ForceRAW = 1, then enables under three hosts: the print host
// image on 6.1, the print host on 10.0 written in capitals, and another program on 10.0. Only the
// print host on 10.0 expects forceRaw 0, and with it EMF spooling on.
TEST_F(EnableInProcess, InsideThePrintHostAfterWindows7ForceRawIsIgnored) {
  // A filter plug-in that asks for RAW spooling.
  DWORD one = 1;
  const BYTE* b = reinterpret_cast<const BYTE*>(&one);
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::SetRegistryValue(HKEY_LOCAL_MACHINE,
                                                         u"Software\\QUELT\\ZelmPlugins\\iZELMFilter\\raw.filter",
                                                         u"ForceRAW", REG_DWORD, std::vector<BYTE>(b, b + 4)));
  struct Case {
    DWORD major, minor;
    const char16_t* image;
    LONG forceRaw;
  };
  for (const Case& c : {Case{6, 1, u"C:\\Windows\\splwow64.exe", 1}, Case{10, 0, u"C:\\WINDOWS\\SPLWOW64.EXE", 0},
                        Case{10, 0, u"C:\\Program Files\\app.exe", 1}}) {
    Profile([&](zwin::MachineProfile& p) {
      p.osMajor = c.major;
      p.osMinor = c.minor;
    });
    zwin::test::SetHostImageName(c.image);
    GDIINFO info = {};
    DEVINFO devInfo = {};
    DHPDEV handle = Enable(&info, &devInfo);
    ASSERT_NE(handle, nullptr);
    auto* device = reinterpret_cast<GrPdev*>(handle);
    std::string where = std::to_string(c.major) + " " + zwin::Utf16ToUtf8(c.image);
    EXPECT_EQ(device->filtersPresent, 1u) << where;
    EXPECT_EQ(device->forceRaw, c.forceRaw) << where;
    if (c.forceRaw == 0) {
      EXPECT_EQ(device->emfSpool, 1u) << where;
    }
    // EMF spooling lets GDI journal only without ForceRAW.
    EXPECT_EQ((devInfo.flGraphicsCaps & GCAPS_DONTJOURNAL) == 0, device->emfSpool == 1 && c.forceRaw == 0) << where;
    DrvDisablePDEV(handle);
  }
}

// With the default device mode the device runs at 600 dots, and GDIINFO reports that as its
// logical pixels; the aspect and style step are checked as given for that resolution.
TEST_F(EnableInProcess, PrintQualityZeroMeansSixHundredDots) {
  GDIINFO info = {};
  DEVINFO devInfo = {};
  DHPDEV handle = Enable(&info, &devInfo);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(reinterpret_cast<GrPdev*>(handle)->resolution, 600);
  EXPECT_EQ(info.ulLogPixelsX, 600u);
  EXPECT_EQ(info.ulAspectXY, 848u);
  EXPECT_EQ(info.denStyleStep, 24);
  DrvDisablePDEV(handle);
}

}  // namespace
}  // namespace gr_device_test
