// A printer with its data folder, the batch-install ini in the system
// directory and helpers for ini files in the machine root.
#pragma once

#include <string>

#include "../paths/paths_fixture.h"
#include "settings/names.h"
#include "settings/context.h"
#include "zwin/profile.h"

namespace batch_test {

using paths_test::ContextPtr;

inline std::u16string Read(const std::u16string& ini, const std::u16string& section, const char16_t* key) {
  WCHAR value[600];
  GetPrivateProfileStringW(section.c_str(), key, u"<none>", value, 600, ini.c_str());
  return value;
}

// ASSERT_TRUE inside a void helper fails the test but returns only from Write, so the caller keeps
// running after a failed write.
inline void Write(const std::u16string& ini, const std::u16string& section, const char16_t* key,
                  const std::u16string& value) {
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value.c_str(), ini.c_str()));
}

class BatchTest : public paths_test::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    // CreateDirectoryW fails on an existing folder, so both folders must be absent when SetUp
    // starts.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\bundle", nullptr));
    // The context is created only after both folders exist.
    context_ = Create();
    ASSERT_NE(context_, nullptr);
    userIni_ = UserIniPath(context_.get());
    driverIni_ = DriverIniPath(context_.get());
    language_ = GetLanguageSection(context_.get());
    WCHAR system[260];
    GetSystemDirectoryW(system, 260);
    // The batch ini is always zelm.ini in the system directory, whatever the printer is.
    batchIni_ = std::u16string(system) + u"\\zelm.ini";
    ASSERT_FALSE(userIni_.empty());
    ASSERT_FALSE(language_.empty());
    // Count starts at 0 so a test can tell whether a bundle listed any presets in the user ini.
    Write(userIni_, paths_test::kPrinterName, u"Count", u"0");
  }
  void Batch(const char16_t* key, const std::u16string& value) { Write(batchIni_, paths_test::kPrinterName, key, value); }
  std::u16string BatchValue(const char16_t* key) const { return Read(batchIni_, paths_test::kPrinterName, key); }
  std::u16string UserValue(const char16_t* key) const { return Read(userIni_, paths_test::kPrinterName, key); }
  // A bundle in C:\bundle listing presets p1.qsd.. (pN) and qualities q1.qsq..
  std::u16string MakeBundle(const char16_t* name, int presets, int qualities) {
    const std::u16string bundle = std::u16string(u"C:\\bundle\\") + name;
    Write(bundle, language_, u"NumDeficonfiles", std::u16string(1, u'0') + u"");
    WCHAR number[16];
    wsprintfW(number, u"%d", presets);
    Write(bundle, language_, u"NumDeficonfiles", number);
    // Presets are numbered from 1. Each one is written as its own ini file C:\bundle\pN.qsd,
    // holding setname and setcomment in the language section. The bundle names that file under
    // DeficonfilesN.
    for (int i = 1; i <= presets; ++i) {
      WCHAR key[40], path[80], set[40];
      wsprintfW(key, u"Deficonfiles%d", i);
      wsprintfW(path, u"C:\\bundle\\p%d.qsd", i);
      wsprintfW(set, u"Preset %d", i);
      Write(bundle, language_, key, path);
      Write(path, language_, u"setname", set);
      Write(path, language_, u"setcomment", u"comment");
    }
    wsprintfW(number, u"%d", qualities);
    Write(bundle, language_, u"NumDefqualityfiles", number);
    // Quality files follow the same pattern as presets, as qN.qsq under DefqualityfilesN, but
    // carry only a qualityname.
    for (int i = 1; i <= qualities; ++i) {
      WCHAR key[40], path[80], set[40];
      wsprintfW(key, u"Defqualityfiles%d", i);
      wsprintfW(path, u"C:\\bundle\\q%d.qsq", i);
      wsprintfW(set, u"Quality %d", i);
      Write(bundle, language_, key, path);
      Write(path, language_, u"qualityname", set);
    }
    return bundle;
  }
  // Created in SetUp after PrinterTest::SetUp, so every test body can rely on a non-null context.
  ContextPtr context_;
  std::u16string userIni_, driverIni_, language_, batchIni_;
};

}  // namespace batch_test
