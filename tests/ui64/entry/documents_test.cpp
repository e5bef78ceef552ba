// Document properties and the job check, as an application and the spooler
// call them.
#include "ui_fixture.h"

namespace ui_test {
namespace {

// The size every size query below is expected to report for the driver's own device mode; each
// output buffer in this file is made at exactly this size.
constexpr DWORD kOwnSize = 1236;

// A zero-filled block of that size; comparing a buffer with a fresh one afterwards shows that a
// call wrote nothing into it.
std::vector<BYTE> OwnBlock() { return std::vector<BYTE>(kOwnSize, 0); }

class DocumentsTest : public UiTest {
 protected:
  // Calls DrvDocumentProperties with no parent window. With a null output buffer or an fMode of 0
  // the tests expect the size back instead of IDOK.
  LONG Props(DEVMODEW* out, DEVMODEW* in, DWORD fMode) {
    return Export<PFN_DrvDocumentProperties>("DrvDocumentProperties")(nullptr, printer_, name_.data(), out, in,
                                                                      fMode);
  }
  // The printer's current settings as an application gets them.
  std::vector<BYTE> Current() {
    std::vector<BYTE> out = OwnBlock();
    // DM_COPY without DM_IN_BUFFER fills the buffer from the printer's stored settings only.
    EXPECT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY), IDOK);
    return out;
  }
};

TEST_F(DocumentsTest, SizeQueriesTouchNoSpoolerData) {
  // The write counter is reset so that the zero checked at the end counts only the four queries
  // below.
  zwin::test::ResetPrinterDataWriteCount();
  zwin::test::ResetSpoolerCalls();
  std::vector<BYTE> out = OwnBlock();
  EXPECT_EQ(Props(nullptr, nullptr, DM_COPY), static_cast<LONG>(kOwnSize));
  // An fMode of 0 still answers the size, even with a buffer given, and leaves that buffer
  // untouched.
  EXPECT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, 0), static_cast<LONG>(kOwnSize));
  EXPECT_EQ(Export<PFN_DrvAdvancedDocumentProperties>("DrvAdvancedDocumentProperties")(nullptr, printer_,
                                                                                         name_.data(), nullptr,
                                                                                         nullptr),
            static_cast<LONG>(kOwnSize));
  // The spooler's own entry, called with fMode 0, gives the same size.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), nullptr, nullptr, 0), static_cast<LONG>(kOwnSize));
  EXPECT_EQ(zwin::test::PrinterDataWriteCount(), 0u);
  EXPECT_EQ(out, OwnBlock());
}

TEST_F(DocumentsTest, CopyHandsOutTheDriversOwnDevmode) {
  std::vector<BYTE> out = Current();
  EXPECT_EQ(DmIsOwnDevmode(reinterpret_cast<DEVMODEW*>(out.data())), 1);
  // The spooler's path through the configuration file gives the same.
  std::vector<BYTE> viaSpooler = OwnBlock();
  // This call goes through the configuration file; byte-for-byte equality shows that it yields the
  // same block as the direct export.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(viaSpooler.data()),
                                nullptr, DM_COPY),
            IDOK);
  EXPECT_EQ(viaSpooler, out);
}

TEST_F(DocumentsTest, InputBufferIsMerged) {
  std::vector<BYTE> in = Current();
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  // Picks the orientation the current settings do not hold (current 1 gives 2, current 2 gives 1),
  // so the output can show it only if the input was merged.
  const SHORT other = dm->dmOrientation == 2 ? 1 : 2;
  dm->dmOrientation = other;
  // The field bit marks dmOrientation as set, so the merge takes it from the input.
  dm->dmFields |= DM_ORIENTATION;
  std::vector<BYTE> out = OwnBlock();
  ASSERT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), dm, DM_COPY | DM_IN_BUFFER), IDOK);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmOrientation, other);

  // A foreign device mode: only its public part counts.
  DEVMODEW foreign = {};
  foreign.dmSpecVersion = DM_SPECVERSION;
  foreign.dmSize = sizeof(DEVMODEW);
  foreign.dmFields = DM_ORIENTATION;
  foreign.dmOrientation = other;
  std::vector<BYTE> out2 = OwnBlock();
  ASSERT_EQ(Props(reinterpret_cast<DEVMODEW*>(out2.data()), &foreign, DM_COPY | DM_IN_BUFFER), IDOK);
  // The output takes the caller's shape: no private part.
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out2.data())->dmDriverExtra, 0);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out2.data())->dmOrientation, other);
}

TEST_F(DocumentsTest, PromptWithNoOneAtTheSheetEndsCancelled) {
  std::vector<BYTE> out = OwnBlock();
  // A prompt with no one to answer it ends in IDCANCEL, and the final check shows that no call
  // here wrote into the buffer.
  EXPECT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY | DM_PROMPT), IDCANCEL);
  EXPECT_EQ(Export<PFN_DrvAdvancedDocumentProperties>("DrvAdvancedDocumentProperties")(
                nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr),
            FALSE);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                DM_COPY | DM_PROMPT),
            IDCANCEL);
  EXPECT_EQ(out, OwnBlock());
}

TEST_F(DocumentsTest, CommonUiMissing) {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  // compstui.dll is made absent for this machine profile, so no property sheet can be loaded.
  profile.absentModules = u"compstui.dll";
  zwin::SetMachineProfile(profile);
  std::vector<BYTE> out = OwnBlock();
  // With the sheet library missing, a prompt answers -1 instead of IDCANCEL.
  EXPECT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY | DM_PROMPT), -1);
  EXPECT_EQ(Export<PFN_DrvAdvancedDocumentProperties>("DrvAdvancedDocumentProperties")(
                nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr),
            FALSE);
  EXPECT_EQ(Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties")(nullptr, printer_), FALSE);
  // Without the prompt nothing needs it.
  EXPECT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY), IDOK);
}

TEST_F(DocumentsTest, JobCheck) {
  auto check = Export<PFN_DevQueryPrintEx>("DevQueryPrintEx");
  // A null info block is refused.
  EXPECT_EQ(check(nullptr), FALSE);
  DEVQUERYPRINT_INFO info = {};
  info.cbSize = sizeof(info);
  info.Level = 1;
  info.hPrinter = printer_;
  // Level 1 with only a printer handle and no device mode is accepted.
  EXPECT_EQ(check(&info), TRUE);
  std::vector<BYTE> own = Current();
  info.pDevMode = reinterpret_cast<DEVMODEW*>(own.data());
  EXPECT_EQ(check(&info), TRUE);
  // With the driver's own block passed, the check needs no characters of text.
  EXPECT_EQ(info.cchNeeded, 0u);
}

TEST_F(DocumentsTest, ConfigurationFileThatDoesNotLoad) {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  // With the configuration file unable to load, both spooler-level calls below answer -1.
  profile.absentModules = u"zelmui.dll";
  zwin::SetMachineProfile(profile);
  std::vector<BYTE> out = OwnBlock();
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                DM_COPY),
            -1);
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_SIZE, nullptr, nullptr), -1);
}

}  // namespace
}  // namespace ui_test
