// The managed server's steps inside the printer-interface library: the
// server's device mode (type 18 at the exact size only) and the user's copy
// of the fetched configuration (flag ini "1", then "2").
#include <string>

#include "../../common/setup/device_fixture.h"
#include "settings/devmode_layout.h"
#include "settings/driver_values.h"
#include "setup/managed_server.h"
#include "setup/server_presets.h"
#include "zwin/profile.h"
#include "zwin/registry.h"

namespace {

class ServerPresets : public device_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeTerminalServer();
    SetHklm(u"Software\\QUELT\\Merovant", u"QMBIDI_FLG", REG_DWORD, {1, 0, 0, 0});
    WCHAR system[260] = {};
    GetSystemDirectoryW(system, 260);
    ini_ = std::u16string(system) + u"\\zelmsvcb.ini";
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmsvcb.dll", (std::u16string(system) + u"\\zelmsvcb.dll").c_str()));
    Server(u"Local:ZELM Bidi", u"ServerPrinter", u"SRV Printer");
    Server(u"Server", u"Root", u"C:\\server");
    CreateDirectoryW(u"C:\\server", nullptr);
    CreateDirectoryW(u"C:\\server\\_zelm", nullptr);
    WritePrivateProfileStringW(u"SRV Printer", u"BidiFunc", u"1", u"C:\\server\\_zelm\\zelmdcfg.ini");
    WritePrivateProfileStringW(u"SRV Printer", u"Count", u"0", u"C:\\server\\_zelm\\zelmcfg.ini");
    context_ = Bidi();
    ASSERT_NE(context_, nullptr);
  }
  void Server(const char16_t* section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, ini_.c_str()));
  }
  std::u16string ini_;
  paths_test::ContextPtr context_;
};

TEST_F(ServerPresets, DevmodeOnlyFromType18AtTheExactSize) {
  struct Case {
    const char16_t* type;
    const char16_t* size;
    int stored;
    BYTE reported;
  } cases[] = {{u"17", u"1236", 0, 17}, {u"18", u"1236", 1, 18}, {u"18", u"1000", 0, 18}, {u"19", u"1236", 0, 19}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "type " << k.type[1] - u'0');
    Server(u"Local:ZELM Bidi", u"Type", k.type);
    Server(u"Devmode:SRV Printer", u"Size", k.size);
    std::vector<BYTE> devmode(GetTotalDevmodeSize() + 16, 0);
    BYTE type = 0;
    EXPECT_EQ(DrvFetchServerDevmode(context_.get(), devmode.data(), &type), k.stored);
    EXPECT_EQ(type, k.reported);
    EXPECT_EQ(devmode[0], k.stored ? 0x44 : 0);
    EXPECT_EQ(devmode[GetTotalDevmodeSize()], 0);
  }
}

TEST_F(ServerPresets, FetchedThenCopiedForTheUser) {
  Server(u"Local:ZELM Bidi", u"Type", u"17");
  ASSERT_EQ(DrvFetchServerConfigExIfNew(context_.get()), 1);
  WCHAR flagIni[260];
  ASSERT_TRUE(ServerFlagIniPath(flagIni, context_.get()));
  EXPECT_EQ(GetPrivateProfileIntW(u"admcfg", u"AdmcfgFlg", 0, flagIni), 1u);
  // The copy for the user and the downloaded cache's handler, as the
  // refresh runs them once the user's first use is settled.
  ManagedServerState* state = DrvBindServerConfigApi(bidi_);
  ASSERT_NE(state, nullptr);
  DrvServerTypeStep(state, device_test::kBidiPrinter, 1);
  EXPECT_EQ(DrvCopyServerSettings(state, context_.get()), 1);
  EXPECT_EQ(DrvRunServerFileHandlers(state, context_.get()), 1);
  DrvUnbindServerConfigApi(state);
  // A flag ini still at "2" (copied) asks for nothing more.
  WritePrivateProfileStringW(u"admcfg", u"AdmcfgFlg", u"2", flagIni);
  EXPECT_EQ(DrvRefreshServerPresets(context_.get(), nullptr, nullptr), 0);
}

}  // namespace
