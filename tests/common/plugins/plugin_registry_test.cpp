// Installed plug-ins from the registry and "ZELMPLUG.ini", the plug-ins
// attached to a printer, and the feature plug-ins' answers.
#include <cstring>
#include <string>

#include "plugin_fixture.h"
#include "plugins/plugin_registry.h"
#include "settings/driver_values.h"

namespace {

using plugin_test::PluginTest;
using plugin_test::Widen;

std::string Text(const char* text) { return text ? text : "<null>"; }

TEST_F(PluginTest, RegistryRecordsFirstAndIniIdsNotInTheRegistry) {
  RegString("UIControl", "Alpha", u"Name", "Alpha plug-in");
  RegString("UIControl", "Alpha", u"InstallPath", "D:\\plug\\alpha.dll");
  RegDword("UIControl", "Alpha", u"ForceRAW", 1);
  RegDword("UIControl", "Alpha", u"PerPrinter", 2);
  // The same id in the ini in another case, with other values: the
  // registry's record is the only one.
  PlugIni(u"UIControl", u"Count", u"6");
  PlugIni(u"UIControl", u"PluginID0", u"ALPHA");
  PlugIni(u"UIControl", u"PluginID1", u"");
  PlugIni(u"UIControl", u"PluginID2", u"Beta");
  PlugIni(u"UIControl", u"PluginID3", u"Gamma");
  PlugIni(u"ALPHA", u"InstallPath", u"other.dll");
  PlugIni(u"Beta", u"InstallPath", u"sub\\beta.dll");
  PlugIni(u"Beta", u"ForceRAW", u"3");
  PlugIni(u"Gamma", u"Name", u"Gamma");
  PlugIni(u"Gamma", u"InstallPath", std::u16string(251, u'g'));

  // Run by a user who is not an administrator: the keys must open for
  // reading, which a full-access open would not.
  SetAdmin(false);
  HKEY full = nullptr;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\QUELT\\ZelmPlugins\\UIControl", 0,
                                         KEY_ALL_ACCESS, &full));
  std::string dir = DriverDirAnsi();
  PluginList* list = PluginEnumKind("UIControl", dir.c_str());
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(3u, list->count);
  const PluginRecord* alpha = list->records[0];
  EXPECT_EQ("Alpha", Text(alpha->id));
  EXPECT_EQ("Alpha plug-in", Text(alpha->name));
  EXPECT_EQ("D:\\plug\\alpha.dll", Text(alpha->installPath));
  EXPECT_EQ(1u, alpha->forceRaw);
  EXPECT_EQ(2u, alpha->perPrinter);
  const PluginRecord* beta = list->records[1];
  EXPECT_EQ("Beta", Text(beta->id));
  EXPECT_EQ("", Text(beta->name));  // absent from the ini: an empty text
  EXPECT_EQ(dir + "\\sub\\beta.dll", Text(beta->installPath));
  EXPECT_EQ(3u, beta->forceRaw);
  EXPECT_EQ(0u, beta->perPrinter);
  const PluginRecord* gamma = list->records[2];
  EXPECT_EQ("Gamma", Text(gamma->id));
  EXPECT_EQ(nullptr, gamma->installPath);  // 251 characters are too long
  EXPECT_EQ(1, PluginListFree(list));
  EXPECT_EQ(1, PluginListFree(nullptr));

  // Nothing of a kind: no list.
  EXPECT_EQ(nullptr, PluginEnumKind("KestoUI", dir.c_str()));
}

TEST_F(PluginTest, RegistryStringsEndAfterTheBytesStored) {
  // Stored without a terminator: 251 bytes are kept and terminated, 252 are
  // too long.
  RegValue("iZELMFilter", "F1", u"Name", REG_SZ, ctx_test::WideBytes(std::u16string(251, u'n'), false));
  RegValue("iZELMFilter", "F1", u"InstallPath", REG_SZ, ctx_test::WideBytes(std::u16string(252, u'p'), false));
  RegValue("iZELMFilter", "F2", u"Name", REG_SZ, ctx_test::WideBytes(u"ab", false));
  RegValue("iZELMFilter", "F2", u"InstallPath", REG_DWORD, {1, 0, 0, 0});
  PluginList* list = PluginEnumKind("iZELMFilter", DriverDirAnsi().c_str());
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(2u, list->count);
  for (DWORD i = 0; i < 2; ++i) {
    const PluginRecord* r = list->records[i];
    if (Text(r->id) == "F1") {
      EXPECT_EQ(std::string(251, 'n'), Text(r->name));
      EXPECT_EQ(nullptr, r->installPath);
    } else {
      EXPECT_EQ("ab", Text(r->name));
      EXPECT_EQ(nullptr, r->installPath);  // not a string
    }
  }
  PluginListFree(list);
}

TEST_F(PluginTest, AttachedIdsAreWalkedUpToTheFirstMissingNumber) {
  SettingsContext* context = Make();
  ASSERT_NE(nullptr, context);
  const std::u16string kesto = Widen(kKestoUiPluginId);
  EXPECT_EQ(0, PrinterHasKestoPlugin(context));  // no "PluginIDCount"
  // Number 1 is missing, so number 2 is never looked at.
  AttachIds(3, {{0, u"com.example.other"}, {2, kesto}});
  EXPECT_EQ(0, PrinterHasKestoPlugin(context));
  AttachIds(3, {{1, kesto}});
  EXPECT_EQ(1, PrinterHasKestoPlugin(context));
  // The comparison is exact.
  AttachIds(1, {{0, u"COM.EXAMPLE.ZELM.KESTOUI"}});
  EXPECT_EQ(0, PrinterHasKestoPlugin(context));

  // An id of 260 bytes without a terminator is read whole and ends.
  SetPrinterData(u"PluginID0", REG_SZ, ctx_test::WideBytes(std::u16string(130, u'x'), false));
  WCHAR id[kPluginIdDataBytes / 2 + 1];
  std::memset(id, 0xFF, sizeof(id));
  ASSERT_EQ(1, PluginIdGet(printer_, id, context, 0));
  EXPECT_EQ(std::u16string(130, u'x'), std::u16string(id));
  DWORD count = 0;
  EXPECT_EQ(1, PluginIdCountGet(printer_, &count, context));
  EXPECT_EQ(1u, count);
}

TEST_F(PluginTest, PropertyPagePluginPathIsFoundWithoutRegardToCase) {
  SettingsContext* context = Make();
  ASSERT_NE(nullptr, context);
  char path[260] = {};
  EXPECT_EQ(0, KestoUiInstallPathGet(context, path));
  RegString("KestoUI", "COM.Example.Zelm.KestoUI", u"Name", "Page");
  EXPECT_EQ(0, KestoUiInstallPathGet(context, path));  // no "InstallPath"
  RegString("KestoUI", "COM.Example.Zelm.KestoUI", u"InstallPath", "C:\\Plug\\page.dll");
  EXPECT_EQ(1, KestoUiInstallPathGet(context, nullptr));
  EXPECT_EQ(1, KestoUiInstallPathGet(context, path));
  EXPECT_STREQ("C:\\Plug\\page.dll", path);
}

TEST_F(PluginTest, FeaturePluginsGrantCopyGuardAndWatermark) {
  SettingsContext* context = Make();
  ASSERT_NE(nullptr, context);
  Install("uictrl_wm.dll", u"uictrl_wm.dll");
  Install("uictrl_cg.dll", u"uictrl_cg.dll");
  // Nothing installed: neither feature, and the plain items stay.
  ItemSet(context, 79, 1);
  ItemSet(context, 60, 1);
  ItemSet(context, 541, 1);
  UiCtrlQueryFeatures(context);
  EXPECT_EQ(0u, ItemGet(context, 541, nullptr));
  EXPECT_EQ(0u, ItemGet(context, 542, nullptr));
  EXPECT_EQ(1u, ItemGet(context, 79, nullptr));
  EXPECT_EQ(1u, ItemGet(context, 60, nullptr));

  // The watermark plug-in from the registry comes first, the copy-guard
  // plug-in from the ini second; a plug-in whose library is missing is skipped.
  SetAdmin(false);
  RegString("UIControl", "wm", u"InstallPath", DriverDirAnsi() + "\\uictrl_wm.dll");
  PlugIni(u"UIControl", u"Count", u"2");
  PlugIni(u"UIControl", u"PluginID0", u"missing");
  PlugIni(u"UIControl", u"PluginID1", u"cg");
  PlugIni(u"missing", u"InstallPath", u"nothere.dll");
  PlugIni(u"cg", u"InstallPath", u"uictrl_cg.dll");
  int loaded = zwin::test::LoadedModuleCount();
  UiCtrlQueryFeatures(context);
  EXPECT_EQ(loaded, zwin::test::LoadedModuleCount());
  EXPECT_EQ(1u, ItemGet(context, 541, nullptr));
  EXPECT_EQ(1u, ItemGet(context, 542, nullptr));
  EXPECT_EQ(0u, ItemGet(context, 79, nullptr));
  EXPECT_EQ(0u, ItemGet(context, 60, nullptr));
  EXPECT_EQ(u"1,2,", Env(u"UICTRL_WM_ASKED"));
  EXPECT_EQ(u"1,", Env(u"UICTRL_CG_ASKED"));  // the watermark was already granted
  EXPECT_EQ(u"0", Env(u"UICTRL_WM_OPEN"));
  EXPECT_EQ(u"0", Env(u"UICTRL_CG_OPEN"));
}

TEST_F(PluginTest, QCapabilityIsWrittenAsADword) {
  DWORD value = 0x15;
  EXPECT_EQ(1, PrinterQCapabilitySet(printer_, &value, nullptr));
  DWORD type = 0, read = 0, needed = 0;
  ASSERT_EQ(ERROR_SUCCESS, GetPrinterDataW(printer_, const_cast<LPWSTR>(u"QCapability"), &type,
                                           reinterpret_cast<BYTE*>(&read), sizeof(read), &needed));
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  EXPECT_EQ(0x15u, read);
  EXPECT_EQ(0, PrinterQCapabilitySet(printer_, nullptr, nullptr));
}

}  // namespace
