// A printer's settings context for the setting modules, its settings ini,
// the colour-profile list's keys, and the dialog engine's binding of the
// control records (only the printer-interface library binds them).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/store/store_fixture.h"
#include "model/model_lookup.h"
#include "modules/cmm_profiles.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/language.h"
#include "zelm/library_kind.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace modules_test {

constexpr char16_t kPrinterSection[] = u"ZELM Test";

inline std::u16string Number(int value) {
  std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}

inline bool WithWindows() { return g_zelmLibraryKind == ZELM_LIBRARY_UI; }

class ModulesTest : public store_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    context_ = Make();
    ASSERT_NE(context_, nullptr);
    ini_ = IniPath(context_);
    language_ = LanguageCodeGet(context_);
  }

  // What BindDialogTables does to the records: each control's item by its
  // identifier. The graphics library shares the template's pages: no binding.
  void Bind() {
    if (!WithWindows() || !context_->pages) return;
    for (INT_PTR p = 0; p < context_->pages->count; ++p) {
      PageRecord& page = context_->pages->rows[p];
      for (WORD c = 0; c < page.controlCount; ++c)
        page.controls[c].item = ItemFindByIdentifier(context_, page.controls[c].identifier);
    }
    context_->workArea->tablesBound = 1;
  }

  void ListKey(const char16_t* key, const char16_t* value) {
    WritePrivateProfileStringW(language_.c_str(), key, value, ini_.c_str());
  }
  std::u16string Section(int n) { return u"ColorMatching" + Number(n) + language_; }
  void Entry(int n, const std::u16string& name, const std::u16string& path = u"") {
    WritePrivateProfileStringW(Section(n).c_str(), u"zdmColorMatchingMode", name.c_str(), ini_.c_str());
    WritePrivateProfileStringW(Section(n).c_str(), u"wdmColorProfilePath", path.c_str(), ini_.c_str());
  }
  // count user entries named E0, E1, ...
  void Entries(int count) {
    for (int n = 0; n < count; ++n) Entry(n, u"E" + Number(n), u"C:\\p" + Number(n) + u".qcm");
    ListKey(u"CmmCount", Number(count).c_str());
  }
  std::u16string EntryName(int n) { return IniGet(ini_, Section(n), u"zdmColorMatchingMode"); }
  std::u16string Name() { return context_->workArea->cmmEntryName; }
  void SetName(const std::u16string& name) { lstrcpynW(context_->workArea->cmmEntryName, name.c_str(), 260); }
  void SetPath(const std::u16string& path) { lstrcpynW(context_->workArea->cmmEntryPath, path.c_str(), 260); }

  SettingsContext* context_ = nullptr;
  std::u16string ini_;
  std::u16string language_;
};

}  // namespace modules_test
