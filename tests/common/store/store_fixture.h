// A printer in a fresh machine root for the item store: the model
// description can be replaced before a context is made, and printer data
// and ini keys are read back raw.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/settings/printer_fixture.h"
#include "settings/names.h"
#include "settings/item_access.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/profile.h"
#include "zwin/spooler.h"

namespace store_test {

// A model with two device fonts, no cartridges and a two-entry
// substitution table.
constexpr char kFontModel[] =
    "*FileVersion: 9.00\n"
    "*OpenUI *ZVX_zdmPrintLog: FontTbl\n"
    "*ZVX_zdmPrintLog ZDMJOBBINDER_OFF: \"T1\"\n"
    "*TTFS F ZDMJOBBINDER_OFF: IDList { { \"Arial\" \"Courier\" } { \"Times\" \"Gothic\" } }\n"
    "*CloseUI:\n"
    "*DeviceFonts: IDList { { \"Courier\" 1 } { \"Gothic\" 2 } }\n";

struct Value {
  bool present = false;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

inline std::vector<BYTE> Bytes(const void* data, size_t size) {
  const BYTE* b = static_cast<const BYTE*>(data);
  return std::vector<BYTE>(b, b + size);
}

class StoreTest : public ctx_test::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    zwin::test::RefusePrinterDataWrites(0);
    zwin::test::ResetPrinterDataWriteCount();
  }
  void TearDown() override {
    zwin::test::RefusePrinterDataWrites(0);
    for (SettingsContext* c : contexts_) SettingsContextReleaseAs(c, CTX_DESTROY);
    PrinterTest::TearDown();
  }

  // Replaces the model description the next context compiles.
  void SetModel(const char* text) { WriteText(DriverFile(ctx_test::kDataFile), text); }

  static void WriteText(const std::u16string& path, const char* text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr));
    CloseHandle(file);
  }

  SettingsContext* Make(DWORD kind = CTXK_UI, WORD flags = 0) {
    SettingsContext* context = Create(kind, flags);
    if (context) contexts_.push_back(context);
    return context;
  }

  Value Get(const char16_t* name) {
    Value v;
    DWORD needed = 0;
    std::u16string copy = name;
    DWORD error = GetPrinterDataW(printer_, copy.data(), &v.type, nullptr, 0, &needed);
    if (error == ERROR_FILE_NOT_FOUND) return v;
    v.bytes.resize(needed);
    error = GetPrinterDataW(printer_, copy.data(), &v.type, v.bytes.data(), needed, &needed);
    v.present = error == ERROR_SUCCESS;
    return v;
  }

  void Put(const char16_t* name, const std::vector<BYTE>& bytes, DWORD type = REG_BINARY) {
    SetPrinterData(name, type, bytes);
  }
  void PutWord(const char16_t* name, SHORT value) { Put(name, Bytes(&value, sizeof value)); }
  void PutDword(const char16_t* name, DWORD value) { Put(name, Bytes(&value, sizeof value)); }

  static unsigned long Writes() { return zwin::test::PrinterDataWriteCount(); }

  // The settings ini of the context (its folder made when missing).
  std::u16string IniPath(SettingsContext* context) {
    std::u16string path = UserIniPath(context);
    std::u16string folder = path.substr(0, path.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
    return path;
  }

  std::u16string IniGet(const std::u16string& path, const std::u16string& section, const char16_t* key) {
    WCHAR buffer[300] = {};
    GetPrivateProfileStringW(section.c_str(), key, u"<missing>", buffer, 300, path.c_str());
    return buffer;
  }

  std::vector<SettingsContext*> contexts_;
};

}  // namespace store_test
