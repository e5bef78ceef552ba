// Lookups over the model database: identifiers, symbols, pages, controls and
// messages, on the template and on a context with its own page copies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/model_lookup.h"

namespace {

HWND FakeWindow(uintptr_t n) { return reinterpret_cast<HWND>(n); }

// A context that owns writable copies of the pages and their controls, the
// way a settings context holds them.
class LookupContext : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = *GetTemplateContext();
    pageRows_.assign(g_pageRows, g_pageRows + kPageCount);
    controls_.resize(kPageCount);
    for (int p = 0; p < kPageCount; ++p) {
      controls_[p].assign(g_pageRows[p].controls, g_pageRows[p].controls + g_pageRows[p].controlCount);
      pageRows_[p].controls = controls_[p].data();
    }
    pages_ = {kPageCount, pageRows_.data()};
    ctx_.pages = &pages_;
  }
  SettingsContext ctx_{};
  PageTable pages_{};
  std::vector<PageRecord> pageRows_;
  std::vector<std::vector<ControlRecord>> controls_;
};

TEST(IdentifierLookup, ByNumberAndByName) {
  const IdentifierRecord* r = IdentifierFind(10);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "ZVX_zdmJobBinder");
  EXPECT_EQ(r->item, 704);

  const IdentifierRecord* help = IdentifierFindByName("IDHELPBUTTON");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->identifier, 9);
  EXPECT_EQ(IdentifierFindByName("IDHelpButton"), nullptr);  // names compare exactly
  EXPECT_EQ(IdentifierFindByName("idhelpbutton"), nullptr);
  EXPECT_EQ(IdentifierFindByName("IDHELPBUTTON "), nullptr);
  EXPECT_EQ(IdentifierFindByName(""), nullptr);
  EXPECT_EQ(IdentifierFindByName(nullptr), nullptr);
  EXPECT_EQ(IdentifierFind(0), nullptr);
  EXPECT_EQ(IdentifierFind(1880), nullptr);
  EXPECT_EQ(IdentifierFind(1879)->identifier, 1879);
  for (const IdentifierRecord& row : g_identifierRows) {
    ASSERT_EQ(IdentifierFindByName(row.name), &row);
    ASSERT_EQ(IdentifierFind(row.identifier), &row);
  }
}

TEST(SymbolLookup, ByValueSearchesValueNamesThenResourceNames) {
  const SymbolRecord* s = SymbolFindByValue(704, 8);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "ZDMJOBBINDER_MORVANE2");
  EXPECT_EQ(SymbolFindByValue(704, 6), nullptr);  // no value 6, no resource id 6 of item 704

  // Item 87 has no value-name rows; the resource row for the paper scale answers.
  const SymbolRecord* r = SymbolFindByValue(87, 61);
  ASSERT_NE(r, nullptr);
  EXPECT_GE(r, g_resourceNameRows);
  EXPECT_LT(r, g_resourceNameRows + kResourceNameCount);
  EXPECT_STREQ(r->name, "IDS_SCALE_PAPER");
  EXPECT_EQ(r->secondValue, 2);

  // Where both tables know the value, the value-name row answers.
  const SymbolRecord* overlay = SymbolFindByValue(209, 432);
  ASSERT_NE(overlay, nullptr);
  EXPECT_GE(overlay, g_valueNameRows);
  EXPECT_LT(overlay, g_valueNameRows + kValueNameCount);

  // Only the low 16 bits of a row's value are compared: 65532 is the draft-quality symbol of item 14.
  const SymbolRecord* high = SymbolFindByValue(14, 0xFFFC);
  ASSERT_NE(high, nullptr);
  EXPECT_STREQ(high->name, "DMRES_HIGH");
}

TEST(SymbolLookup, ByNameFindsTheFirstRowInTableOrder) {
  const SymbolRecord* off = SymbolFindByName("ZDMJOBBINDER_OFF");
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->item, 704);
  EXPECT_EQ(off->value, 0);
  EXPECT_EQ(off->tied, 1u);

  // The normal print type is named in both tables; the value-name table answers first.
  const SymbolRecord* normal = SymbolFindByName("IDS_PRINTTYPE_NORMAL");
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(normal->value, 53);
  EXPECT_GE(normal, g_valueNameRows);
  EXPECT_LT(normal, g_valueNameRows + kValueNameCount);

  // A name only the resource-name table holds.
  const SymbolRecord* bmp = SymbolFindByName("IDB_CHANGE");
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->value, 6183);

  EXPECT_EQ(SymbolFindByName("zdmjobbinder_off"), nullptr);
  EXPECT_EQ(SymbolFindByName(nullptr), nullptr);
}

TEST_F(LookupContext, PagesByIdWindowAndName) {
  PageRecord* preset = PageFind(&ctx_, 1001);
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(preset, &pageRows_[0]);
  EXPECT_EQ(preset->controlCount, 42);
  EXPECT_EQ(PageFind(&ctx_, 4034), &pageRows_[78]);
  EXPECT_EQ(PageFind(&ctx_, 1045), nullptr);
  EXPECT_EQ(PageFind(nullptr, 1001), nullptr);

  EXPECT_EQ(PageFindByWindow(&ctx_, FakeWindow(0x100)), nullptr);
  pageRows_[5].window = FakeWindow(0x100);
  EXPECT_EQ(PageFindByWindow(&ctx_, FakeWindow(0x100)), &pageRows_[5]);
  EXPECT_EQ(PageFindByWindow(&ctx_, nullptr), nullptr);

  EXPECT_EQ(PageFindByName(&ctx_, "ZVX_IDD_FINISH"), &pageRows_[3]);
  PageRecord* tmpl = PageFindByName(nullptr, "ZVX_IDD_FINISH");
  EXPECT_EQ(tmpl, &g_pageRows[3]);
  EXPECT_EQ(PageFindByName(&ctx_, "ZVX_IDD_NONE"), nullptr);
}

TEST_F(LookupContext, ControlsOfOnePageOrOfAllPages) {
  PageRecord* preset = PageFind(&ctx_, 1001);
  ControlRecord* first = ControlGetAt(preset, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->controlId, 2001);
  EXPECT_EQ(first->kind, 50);
  EXPECT_EQ(first->itemNumber, 37u);
  EXPECT_STREQ(IdentifierFind(first->identifier)->name, "ZVX_IDC_PRESET_ICONLIST");
  EXPECT_EQ(ControlGetAt(preset, 41)->controlId, 2018);
  EXPECT_EQ(ControlGetAt(preset, 42), nullptr);
  EXPECT_EQ(ControlGetAt(nullptr, 0), nullptr);

  // Control 2017 sits on pages 1001 and 1002; without a page the first page wins.
  EXPECT_EQ(ControlFindById(&ctx_, nullptr, 2017), ControlFindById(&ctx_, preset, 2017));
  PageRecord* basic = PageFind(&ctx_, 1002);
  ControlRecord* onBasic = ControlFindById(&ctx_, basic, 2017);
  ASSERT_NE(onBasic, nullptr);
  EXPECT_GE(onBasic, basic->controls);
  EXPECT_LT(onBasic, basic->controls + basic->controlCount);
  EXPECT_EQ(ControlFindById(&ctx_, preset, 2036), nullptr);  // on page 1002 only
  EXPECT_EQ(ControlFindById(&ctx_, nullptr, 2036), &basic->controls[0]);

  // The OK button of the first dialog that has one.
  ControlRecord* ok = ControlFindById(&ctx_, nullptr, 1);
  ASSERT_NE(ok, nullptr);
  EXPECT_STREQ(IdentifierFind(ok->identifier)->name, "ZVX_IDD_DIALOG_INIT_OK");

  // Radio buttons share their identifier: the first one answers.
  ControlRecord* radio = ControlFindByName(&ctx_, preset, "ZVX_RADIOLIST_1");
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->controlId, 2026);
  EXPECT_EQ(ControlFindByIdentifier(&ctx_, preset, radio->identifier), radio);
  EXPECT_EQ(ControlFindByName(&ctx_, nullptr, "ZVX_NO_SUCH_NAME"), nullptr);

  EXPECT_EQ(ControlFindByWindow(&ctx_, nullptr, FakeWindow(0x200)), nullptr);
  controls_[10][2].window = FakeWindow(0x200);
  EXPECT_EQ(ControlFindByWindow(&ctx_, nullptr, FakeWindow(0x200)), &controls_[10][2]);
  EXPECT_EQ(ControlFindByWindow(&ctx_, preset, FakeWindow(0x200)), nullptr);
  EXPECT_EQ(ControlFindByWindow(&ctx_, nullptr, nullptr), nullptr);

  EXPECT_EQ(ControlFindById(nullptr, nullptr, 2001), nullptr);
}

TEST(MessageLookup, ByIdNameAndIndex) {
  EXPECT_EQ(MessageCount(nullptr), 48);
  EXPECT_EQ(MessageCount(GetTemplateContext()), 48);
  const MessageRecord* nup = MessageFind(nullptr, 440);
  ASSERT_NE(nup, nullptr);
  EXPECT_STREQ(nup->name, "ZVX_NupOnMessage");
  EXPECT_EQ(nup->stringId, 10055);
  EXPECT_EQ(MessageFindByName(GetTemplateContext(), "ZVX_NupOnMessage"), nup);
  EXPECT_EQ(MessageAt(nullptr, 24), nup);
  EXPECT_EQ(MessageAt(nullptr, 48), nullptr);
  EXPECT_EQ(MessageAt(nullptr, -1), nullptr);
  EXPECT_EQ(MessageFind(nullptr, 415), nullptr);
  EXPECT_EQ(MessageFindByName(nullptr, "ZVX_NupOnmessage"), nullptr);
  // Two messages share a string id; each is found under its own id.
  EXPECT_EQ(MessageFind(nullptr, 423)->stringId, MessageFind(nullptr, 463)->stringId);
}

}  // namespace
