// A printer whose driver directory can hold the plug-in stand-ins, with
// helpers for the plug-in stores (HKLM keys, "ZELMPLUG.ini", printer data),
// the stand-ins' environment and the job-information library's value file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/settings/printer_fixture.h"
#include "services/text_convert.h"
#include "settings/item_access.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/profile.h"
#include "zwin/registry.h"

namespace plugin_test {

// The library's value file; JcPreset writes it and JcStored reads it under the printer's section.
constexpr char16_t kJcStore[] = u"C:\\Windows\\qltjc64.ini";

// Maps each byte to the UTF-16 unit of the same value; ASCII survives, but a byte above 0x7F
// becomes U+0080 to U+00FF with no code-page conversion.
inline std::u16string Widen(const std::string& text) {
  std::u16string out;
  for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

// Keeps only the low 8 bits of each unit, so only ASCII text comes through unchanged.
inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += static_cast<char>(c);
  return out;
}

// Base fixture for the plug-in tests: each SetUp clears the knobs, and contexts made through Make
// are destroyed in TearDown.
class PluginTest : public ctx_test::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    // The knobs are process environment variables that outlive a test, so each is removed before
    // the next test can see it.
    for (const char16_t* name :
         {u"QLTJC64_REFUSE_VERSION", u"QLTJC64_REFUSE_OPEN", u"QLTJC64_REFUSE_WRITES", u"QLTJC64_OPEN_SESSIONS",
          u"QLTJC64_VALUE3", u"QLTJC64_VALUE8", u"QLTJC64_VALUE10", u"QLTJC64_VALUE11",
          u"KESTOUI_REFUSE_PAGE", u"KESTOUI_PAGE_INFO", u"KESTOUI_PRINTER", u"KESTOUI_INSTANCES",
          u"KESTOUI_INTERFACES", u"UICTRL_WM_ASKED", u"UICTRL_CG_ASKED", u"UICTRL_WM_OPEN", u"UICTRL_CG_OPEN"})
      SetEnvironmentVariableW(name, nullptr);
  }
  void TearDown() override {
    // Every context made through Make is destroyed before the printer is torn down.
    for (SettingsContext* c : contexts_) SettingsContextDestroy(c, CTX_DESTROY);
    PrinterTest::TearDown();
  }

  // A failed Create returns nullptr and records nothing.
  SettingsContext* Make() {
    SettingsContext* context = Create();
    if (context) contexts_.push_back(context);
    return context;
  }

  // The driver directory as the plug-in stores name it: ANSI, without the
  // trailing "\".
  static std::string DriverDirAnsi() {
    std::u16string dir = zwin::setup::DriverDirectory();
    // Drops the last character, the trailing backslash.
    dir.pop_back();
    return Narrow(dir);
  }

  static void Install(const char* builtName, const char16_t* asName) {
    ASSERT_TRUE(zwin::test::InstallBuiltModule(builtName, DriverFile(asName).c_str())) << builtName;
  }

  // HKLM "Software\QUELT\ZelmPlugins\<kind>\<id>".
  static void RegValue(const std::string& kind, const std::string& id, const char16_t* name, DWORD type,
                       const std::vector<BYTE>& data) {
    // The kind and id join under this HKLM key, for example
    // "Software\QUELT\ZelmPlugins\UIControl\Alpha".
    std::u16string path = u"Software\\QUELT\\ZelmPlugins\\";
    path += Widen(kind + "\\" + id);
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::SetRegistryValue(HKEY_LOCAL_MACHINE, path, name, type, data));
  }
  static void RegString(const std::string& kind, const std::string& id, const char16_t* name,
                        const std::string& value) {
    // The registry keeps texts in UTF-16; the ANSI reads convert them.
    RegValue(kind, id, name, REG_SZ, ctx_test::WideBytes(Widen(value), true));
  }
  static void RegDword(const std::string& kind, const std::string& id, const char16_t* name, DWORD value) {
    // Stores the DWORD's four bytes in memory order, little-endian on Windows.
    const BYTE* b = reinterpret_cast<const BYTE*>(&value);
    RegValue(kind, id, name, REG_DWORD, std::vector<BYTE>(b, b + 4));
  }

  static void PlugIni(const char16_t* section, const char16_t* key, const std::u16string& value) {
    // Writes into ZELMPLUG.ini in the driver directory.
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value.c_str(), DriverFile(u"ZELMPLUG.ini").c_str()));
  }

  // Printer data "PluginIDCount" and "PluginID<n>".
  void AttachIds(DWORD count, const std::vector<std::pair<int, std::u16string>>& ids) {
    const BYTE* b = reinterpret_cast<const BYTE*>(&count);
    // The count is written apart from the ids, so a count of 3 with fewer ids leaves numbers
    // missing.
    SetPrinterData(u"PluginIDCount", REG_DWORD, std::vector<BYTE>(b, b + 4));
    for (const auto& [index, id] : ids) {
      std::u16string name = u"PluginID";
      // Appends the decimal index, so 2 gives "PluginID2".
      for (char c : std::to_string(index)) name += static_cast<char16_t>(c);
      SetPrinterData(name.c_str(), REG_SZ, ctx_test::WideBytes(id, true));
    }
  }

  static std::u16string Env(const char16_t* name) {
    WCHAR buffer[512];
    // The call returns the length without the terminator on success, or the size needed when 512
    // is too small; both a missing variable and an over-long value therefore give an empty string.
    DWORD n = GetEnvironmentVariableW(name, buffer, 512);
    return n && n < 512 ? std::u16string(buffer, n) : std::u16string();
  }
  static void SetEnv(const char16_t* name, const char16_t* value) { SetEnvironmentVariableW(name, value); }

  // The job-information library's stored value of the printer.
  static std::u16string JcStored(const char16_t* key) {
    WCHAR buffer[512] = {};
    // The passwords and the network key are kept in the process, not the file.
    if (IsJcSecret(key)) {
      SetLastError(0);
      DWORD n = GetEnvironmentVariableW(JcSecretName(key).c_str(), buffer, 512);
      return n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND ? u"<none>" : std::u16string(buffer, n);
    }
    DWORD n = GetPrivateProfileStringW(ctx_test::kPrinterName, key, u"<none>", buffer, 512, kJcStore);
    return std::u16string(buffer, n);
  }
  static bool IsJcSecret(const char16_t* key) {
    const std::u16string name(key);
    return name == u"Value3" || name == u"Value8" || name == u"Value10" || name == u"Value11";
  }
  // key + 5 skips "Value", so "Value10" becomes "QLTJC64_VALUE10".
  static std::u16string JcSecretName(const char16_t* key) { return u"QLTJC64_VALUE" + std::u16string(key + 5); }
  static void JcPreset(const char16_t* key, const std::u16string& value) {
    if (IsJcSecret(key)) {
      ASSERT_TRUE(SetEnvironmentVariableW(JcSecretName(key).c_str(), value.c_str()));
      return;
    }
    // UTF-16, as the library keeps it.
    HANDLE file = CreateFileW(kJcStore, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const BYTE bom[2] = {0xFF, 0xFE};
      DWORD written = 0;
      WriteFile(file, bom, 2, &written, nullptr);
      CloseHandle(file);
    }
    ASSERT_TRUE(WritePrivateProfileStringW(ctx_test::kPrinterName, key, value.c_str(), kJcStore));
  }

  static std::u16string ItemText(SettingsContext* context, WORD item) {
    WCHAR buffer[300] = {};
    ItemGetString(context, ItemFind(context, item), buffer, 300);
    return buffer;
  }
  static void SetItemText(SettingsContext* context, WORD item, const char16_t* text) {
    // ItemSetString returns null on failure, which fails the test.
    ASSERT_NE(nullptr, ItemSetString(context, ItemFind(context, item), text));
  }

  static void SetCodePage(UINT codePage) {
    // Changes the machine's ANSI code page, as the test that cuts at character boundaries does
    // with 932.
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.ansiCodePage = codePage;
    zwin::SetMachineProfile(profile);
  }

  std::vector<SettingsContext*> contexts_;
};

}  // namespace plugin_test
