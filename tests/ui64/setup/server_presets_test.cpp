// The managed server's steps inside the printer-interface library: the
// server's device mode (type 18 at the exact size only) and the user's copy
// of the fetched configuration (flag ini "1", then "2").
#include <string>

#include "../../common/setup/device_fixture.h"
#include "settings/devmode_layout.h"
#include "settings/driver_values.h"
#include "setup/managed_server.h"
#include "setup/server_presets.h"
#include "store/user_presets.h"
#include "store/user_stamps_sizes.h"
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

// The downloaded copy is the user's to write: its counts are followed only
// as far as the lists go (16 presets and quality settings, 256 sizes and
// watermarks), and entries past that stay behind.
class ServerCopyCounts : public ServerPresets {
 protected:
  void SetUp() override {
    ServerPresets::SetUp();
    Server(u"Local:ZELM Bidi", u"Type", u"17");
    ASSERT_EQ(DrvFetchServerConfigExIfNew(context_.get()), 1);
    ASSERT_TRUE(ServerFlagIniPath(source_, context_.get()));
    // The user's own folder, as the user's first use makes it.
    target_ = UserIniPath(context_.get());
    for (size_t at = target_.find(u'\\', 3); at != std::u16string::npos; at = target_.find(u'\\', at + 1))
      CreateDirectoryW(target_.substr(0, at).c_str(), nullptr);
  }
  void Copy() {
    ManagedServerState* state = DrvBindServerConfigApi(bidi_);
    ASSERT_NE(state, nullptr);
    DrvServerTypeStep(state, device_test::kBidiPrinter, 1);
    EXPECT_EQ(DrvCopyServerSettings(state, context_.get()), 1);
    DrvUnbindServerConfigApi(state);
  }
  static std::u16string EntryName(const char16_t* countKey, int index) {
    WCHAR key[64], name[80];
    if (countKey[0] == u'C')
      PresetKeyFormat(key, index, kPresetKeyPath);
    else
      QualityKeyFormat(key, index);
    zwin_snwprintf(name, 80, u"%lsName", key);
    return name;
  }
  WCHAR source_[260] = {};
  std::u16string target_;
};

TEST_F(ServerCopyCounts, PresetAndQualityEntriesStopAtTheList) {
  for (const char16_t* countKey : {u"Count", u"QualityCount"}) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"SRV Printer", countKey, u"40", source_));
    for (int index : {15, 16, 39})
      ASSERT_TRUE(WritePrivateProfileStringW(u"SRV Printer", EntryName(countKey, index).c_str(), u"entry", source_));
  }
  Copy();
  const WCHAR* local = PrinterSectionNameGet(context_.get());
  for (const char16_t* countKey : {u"Count", u"QualityCount"}) {
    SCOPED_TRACE(countKey[0] == u'C' ? "presets" : "quality settings");
    for (int index : {15, 16, 39}) {
      WCHAR value[16] = {};
      GetPrivateProfileStringW(local, EntryName(countKey, index).c_str(), u"<none>", value, 16, target_.c_str());
      EXPECT_EQ(std::u16string(value), index < 16 ? u"entry" : u"<none>") << index;
    }
  }
}

// Each section costs a write per key: the copy of counts far beyond the
// lists writes as much as the copy of full lists. The user's file is kept
// read-only so the refused writes are only counted.
TEST_F(ServerCopyCounts, SizeAndWatermarkSectionsStopAtTheList) {
  const WCHAR* language = GetLanguageSection(context_.get());
  ASSERT_TRUE(language && language[0]);
  ASSERT_TRUE(WritePrivateProfileStringW(language, u"QstVersion", u"1", target_.c_str()));
  ASSERT_TRUE(SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_READONLY));
  unsigned long writes[2] = {};
  const char16_t* counts[2] = {u"256", u"1000"};
  for (int run = 0; run < 2; ++run) {
    for (const char16_t* countKey : {u"FreeSizeCount", u"StampCount"})
      ASSERT_TRUE(WritePrivateProfileStringW(language, countKey, counts[run], source_));
    zwin::test::ResetProfileCounters();
    Copy();
    writes[run] = zwin::test::ProfileKeyWrites();
  }
  EXPECT_GT(writes[0], 2u * 256u);
  EXPECT_EQ(writes[1], writes[0]);
  SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
