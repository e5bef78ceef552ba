// A user's preset list to refresh against the driver's bundle: an installed
// copy that no longer meets its condition, a foreign entry and a valid copy.
#pragma once

#include <string>

#include "batch_fixture.h"
#include "zwin/text.h"

namespace batch_test {

class Refresh : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    bundle_ = MakeBundle(u"refresh.qsb", 2, 0);
    Write(userIni_, paths_test::kPrinterName, u"DefaultQst", bundle_);
    // p1's installed copy no longer meets its condition; "other" has no
    // preset in the bundle; p2 still applies.
    Entry(0, u"C:\\_zelm\\p1.qsr", u"Preset 1");
    Entry(1, u"C:\\_zelm\\other.qsr", u"Other");
    Entry(2, u"C:\\_zelm\\p2.qsr", u"Preset 2");
    Write(userIni_, paths_test::kPrinterName, u"Count", u"3");
    Write(u"C:\\_zelm\\p1.qsr", u"condition", u"ConditionOption0_0", u"NoSuchOption");
    Write(u"C:\\_zelm\\other.qsr", u"condition", u"ConditionOption0_0", u"NoSuchOption");
    Write(u"C:\\_zelm\\p2.qsr", language_, u"setname", u"Preset 2");
  }
  void Entry(int index, const std::u16string& path, const std::u16string& name) {
    WCHAR key[40];
    wsprintfW(key, u"PresetList%d", index);
    Write(userIni_, paths_test::kPrinterName, key, path);
    wsprintfW(key, u"PresetList%dName", index);
    Write(userIni_, paths_test::kPrinterName, key, name);
  }
  std::u16string List() const {
    std::u16string out;
    const std::u16string text = UserValue(u"Count");
    const int count = std::stoi(std::string(text.begin(), text.end()));
    for (int i = 0; i < count; ++i) {
      WCHAR key[40];
      wsprintfW(key, u"PresetList%dName", i);
      out += UserValue(key) + u";";
    }
    return out;
  }
  std::u16string bundle_;
};

}  // namespace batch_test
