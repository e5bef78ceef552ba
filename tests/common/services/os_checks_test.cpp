// OS, terminal-server and administrator checks.
#include <string>

#include "common/settings/printer_fixture.h"
#include "settings/os_checks.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"

namespace {

class OsChecks : public ctx_test::PrinterTest {
 protected:
  // Rewrites the profile's version fields and resets process state, since some answers are kept
  // for the process once asked.
  static void SetVersion(DWORD major, DWORD minor, BYTE productType, WORD servicePack = 0, bool terminal = true) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.osMajor = major;
    profile.osMinor = minor;
    profile.productType = productType;
    profile.servicePackMajor = servicePack;
    profile.terminalSuiteBit = terminal;
    zwin::SetMachineProfile(profile);
    zelm::test::ResetProcessState();
  }
  // Puts the built zelmtsc.dll in the printer's driver folder, where the terminal-server check
  // finds it.
  void InstallTerminalServerLibrary() {
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmtsc.dll", DriverFile(u"zelmtsc.dll").c_str()));
  }
  // The installed library's answer follows this variable; a null value removes it.
  static void Answer(const char16_t* value) { SetEnvironmentVariableW(u"ZELMTSC_ANSWER", value); }
};

TEST_F(OsChecks, VersionTests) {
  struct Case {
    DWORD major, minor;
    BYTE product;
    WORD sp;
    int win2000, vista, server, preSp4, sp4;
  } cases[] = {
      {4, 0, 1, 6, 0, 0, 0, 0, 0},  {5, 0, 1, 3, 1, 0, 0, 1, 0},  {5, 0, 3, 4, 1, 0, 0, 0, 1},
      {5, 1, 1, 2, 1, 0, 0, 0, 0},  {5, 2, 1, 0, 1, 0, 0, 0, 0},  {5, 2, 3, 0, 1, 0, 1, 0, 0},
      {5, 2, 2, 0, 1, 0, 1, 0, 0},  {6, 0, 1, 0, 1, 1, 1, 0, 0},  {10, 0, 1, 0, 1, 1, 1, 0, 0},
  };
  // Product type 1 is a workstation. Only 5.0 counts for the service-pack checks: 5.0 with pack 3
  // is pre-SP4, and with pack 4 it is SP4. Below 6.0 only types 2 and 3 are server class; from 6.0
  // on every type is.
  for (const Case& c : cases) {
    SetVersion(c.major, c.minor, c.product, c.sp);
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " type " + std::to_string(c.product));
    EXPECT_EQ(c.win2000, IsWindows2000OrLater());
    EXPECT_EQ(c.vista, IsVistaOrLater());
    EXPECT_EQ(c.server, IsServerClassOs());
    EXPECT_EQ(c.preSp4, IsWindows2000PreSp4());
    EXPECT_EQ(c.sp4, IsWindows2000Sp4());
    EXPECT_EQ(0, IsWin9xPlatform());
  }
  OSVERSIONINFOW info;
  ASSERT_TRUE(GetOsVersion(&info));
  // 276 is the size of OSVERSIONINFOW: five DWORDs (20 bytes) and a 128-WCHAR array (256 bytes).
  EXPECT_EQ(276u, info.dwOSVersionInfoSize);
  EXPECT_FALSE(GetOsVersion(nullptr));
}

TEST_F(OsChecks, Windows2000AnswerIsKeptForTheProcess) {
  // The first answer is kept until ResetProcessState, so raising the version to 10 afterwards
  // still answers 0.
  SetVersion(4, 0, 1);
  EXPECT_EQ(0, IsWindows2000OrLater());
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.osMajor = 10;
  zwin::SetMachineProfile(profile);
  EXPECT_EQ(0, IsWindows2000OrLater());
  EXPECT_EQ(1, IsVistaOrLater());  // asked at every call
}

TEST_F(OsChecks, TerminalServerThroughTheDriversLibrary) {
  SetVersion(10, 0, 3, 0, /*terminal=*/false);  // a server without the suite bit
  // No library in the driver directory.
  EXPECT_EQ(0, IsTerminalServer(printer_));
  InstallTerminalServerLibrary();
  struct Case {
    const char16_t* answer;
    int expected;
  } cases[] = {{u"1", 1}, {u"2", 0}, {u"0", 0}, {u"-1", 0}, {u"0x100000001", 0}, {nullptr, 0}};
  // Only the exact text "1" makes a terminal server; "0x100000001", whose low 32 bits are 1, does
  // not.
  for (const Case& c : cases) {
    Answer(c.answer);
    EXPECT_EQ(c.expected, IsTerminalServer(printer_)) << (c.answer ? "set" : "unset");
  }
  Answer(u"1");
  DRIVER_INFO_3W driver = {};
  WCHAR elsewhere[] = u"C:\\nowhere\\zelmgr.dll";
  driver.pDriverPath = elsewhere;
  // A driver whose path lies in a folder without the library answers 0; with a null driver the
  // printer's own driver folder, which has it, decides.
  EXPECT_EQ(0, IsTerminalServerForDriver(printer_, &driver));
  EXPECT_EQ(1, IsTerminalServerForDriver(printer_, nullptr));
  // Without a printer handle the system's suite decides.
  EXPECT_EQ(0, IsTerminalServer(nullptr));
  Answer(nullptr);
}

TEST_F(OsChecks, TerminalServerSuiteOnWorkstationsAndWithoutAPrinter) {
  InstallTerminalServerLibrary();
  Answer(u"1");
  for (bool suite : {true, false}) {
    SetVersion(5, 1, 1, 0, suite);  // not server class: the library is not asked
    // On a workstation the suite bit alone decides, with or without a printer.
    EXPECT_EQ(suite ? 1 : 0, IsTerminalServer(printer_));
    EXPECT_EQ(suite ? 1 : 0, IsTerminalServer(nullptr));
  }
  Answer(nullptr);
}

TEST_F(OsChecks, CachedAnswerHoldsForEveryPrinter) {
  SetVersion(10, 0, 3, 0, false);
  InstallTerminalServerLibrary();
  Answer(u"1");
  EXPECT_EQ(1, IsTerminalServerCached(printer_));
  Answer(u"0");
  // The first cached answer, 1, still holds for no printer and through the driver call after the
  // library's answer turns to 0. The uncached call asks again and gets 0.
  EXPECT_EQ(1, IsTerminalServerCached(nullptr));
  EXPECT_EQ(1, IsTerminalServerForDriverCached(printer_, nullptr));
  EXPECT_EQ(0, IsTerminalServer(printer_));
  zelm::test::ResetProcessState();
  EXPECT_EQ(0, IsTerminalServerCached(printer_));
  Answer(nullptr);
  // The asks leave no module loaded.
  EXPECT_EQ(0, zwin::test::LoadedModuleCount());
}

TEST_F(OsChecks, Administrator) {
  for (bool admin : {true, false}) {
    SetAdmin(admin);
    EXPECT_EQ(admin ? 1 : 0, IsUserAdmin());
    EXPECT_EQ(admin ? 1 : 0, IsUserAdminChecked(nullptr));
  }
  // Not impersonating afterwards.
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenThreadToken(ZWIN_CURRENT_THREAD_HANDLE, TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_TOKEN), GetLastError());
  // A context created without the administrator test says yes.
  SettingsContext* context = Create(CTXK_UI, CTXF_NOADMINCHECK);
  ASSERT_NE(nullptr, context);
  EXPECT_EQ(1, IsUserAdminChecked(context));
  SettingsContextDestroy(context, CTX_DESTROY);
  SettingsContext* normal = Create();
  // The loop's last SetAdmin was false, so a context made with the check answers 0.
  EXPECT_EQ(0, IsUserAdminChecked(normal));
  SettingsContextDestroy(normal, CTX_DESTROY);
}

TEST_F(OsChecks, AdministratorCheckWithoutMemoryAnswersNo) {
  SetAdmin(true);
  zwin::test::FailAllocations(0);
  // When the check cannot allocate, it answers no rather than yes.
  EXPECT_EQ(0, IsUserAdmin());
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(1, IsUserAdmin());
}

}  // namespace
