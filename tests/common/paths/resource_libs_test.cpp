// The resource libraries: their names, loading, the string loader, the
// stand-in libraries' texts and the string decoration.
#include <cstring>
#include <set>
#include <string>

#include "settings/cond_eval.h"
#include "model/mdl_image.h"
#include "paths_fixture.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/item_display.h"
#include "support/ui_text_shape.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;
using paths_test::Text;

class ResourceLibs : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    dir_ = zwin::setup::DriverDirectory();
  }
  void InstallLibraries() {
    for (const char16_t* name : {u"zelmui_us.dll", u"zelmui_jp.dll", u"zelmuC_XX.dll"}) {
      std::string host(name, name + std::u16string(name).size());
      ASSERT_TRUE(zwin::test::InstallBuiltModule(host.c_str(), DriverFile(name).c_str())) << host;
    }
  }
  // The context's model image with another UIResDLLName.
  void UseName(SettingsContext* context, const char16_t* name) {
    image_ = ModelImage{};
    name_ = name ? name : u"";
    image_.header.uiResDllName = name ? name_.data() : nullptr;
    context->modelImage = &image_;
  }
  static std::u16string Load(SettingsContext* context, UINT id, BOOL decorate = FALSE, int size = 256) {
    std::u16string buffer(static_cast<size_t>(size), u'#');
    int length = DrvLoadString(context, id, buffer.data(), size, decorate);
    std::u16string text = buffer.c_str();
    EXPECT_EQ(static_cast<int>(text.size()), length);
    return text;
  }

  std::u16string dir_;
  ModelImage image_{};
  std::u16string name_;
};

TEST_F(ResourceLibs, NamesFollowTheDisplayLanguage) {
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  ASSERT_NE(nullptr, context->modelImage);
  EXPECT_EQ(u"zelmui_us.dll", Text(context->modelImage->header.uiResDllName));
  EXPECT_EQ(dir_ + u"zelmui_us.dll", Text(ResourceDllName(context.get())));
  EXPECT_EQ(0, IsJapaneseResourceDll(context.get()));
  EXPECT_EQ(dir_ + u"zelmuC_XX.dll", Text(SecondResourceDllName(context.get())));
  // Language item 0 is Japanese.
  ItemSet(context.get(), 169, 0);
  LanguageCodeCopy(context.get());
  EXPECT_EQ(dir_ + u"zelmui_jp.dll", Text(ResourceDllName(context.get())));
  EXPECT_EQ(1, IsJapaneseResourceDll(context.get()));
}

TEST_F(ResourceLibs, OnlyCharactersOfTheFileNameAreReplaced) {
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  struct Case {
    const char16_t* name;
    const char16_t* language;  // ResourceDllName's file name, "" for none
    const char16_t* second;    // SecondResourceDllName's file name
    int japanese;
  } cases[] = {
      {u"ab.dll", u"us.dll", u"", 0},
      {u"a.dll", u"", u"", 0},
      {u"noext", u"", u"", 0},
      {u"abcd.dll", u"abus.dll", u"CbXX.dll", 0},
      {u"xjp.dll", u"xus.dll", u"", 0},
      {u"..\\evil_us.dll", u"", u"", 0},
      {u"sub/x_us.dll", u"", u"", 0},
      {u"C:x_us.dll", u"", u"", 0},
      {u"x..y_us.dll", u"", u"", 0},
      {u"", u"", u"", 0},
      {nullptr, u"", u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? std::u16string(c.name).size() : 999);
    UseName(context.get(), c.name);
    std::u16string language = *c.language ? dir_ + c.language : u"";
    std::u16string second = *c.second ? dir_ + c.second : u"";
    EXPECT_EQ(language, Text(ResourceDllName(context.get())));
    EXPECT_EQ(second, Text(SecondResourceDllName(context.get())));
    EXPECT_EQ(c.japanese, IsJapaneseResourceDll(context.get()));
    EXPECT_EQ(nullptr, ResourceDllGet(context.get()));
  }
  // The language letters decide, in either case.
  ItemSet(context.get(), 169, 0);
  LanguageCodeCopy(context.get());
  UseName(context.get(), u"p.dll");
  EXPECT_EQ(0, IsJapaneseResourceDll(context.get()));
  UseName(context.get(), u"RES_US.DLL");
  EXPECT_EQ(dir_ + u"RES_jp.DLL", Text(ResourceDllName(context.get())));
  EXPECT_EQ(1, IsJapaneseResourceDll(context.get()));
}

TEST_F(ResourceLibs, LoadsOnFirstUseAndRetriesAFailedLoad) {
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  // Without the library every text is empty.
  EXPECT_EQ(u"", Load(context.get(), 153));
  EXPECT_EQ(nullptr, context->resourceDll);
  InstallLibraries();
  EXPECT_EQ(u"mm", Load(context.get(), 153));
  HMODULE library = context->resourceDll;
  ASSERT_NE(nullptr, library);
  EXPECT_EQ(library, ResourceDllGet(context.get()));
  HMODULE bitmaps = SecondResourceDllGet(context.get());
  EXPECT_NE(nullptr, bitmaps);
  EXPECT_NE(library, bitmaps);
  // Cut to the buffer and terminated; an unknown id gives an empty text.
  EXPECT_EQ(u"Custom Si", Load(context.get(), 109, FALSE, 10));
  EXPECT_EQ(u"", Load(context.get(), 65000));
  WCHAR one[1] = {u'#'};
  EXPECT_EQ(0, DrvLoadString(context.get(), 109, one, 1, FALSE));
  EXPECT_EQ(u'\0', one[0]);
  EXPECT_EQ(0, DrvLoadString(context.get(), 109, nullptr, 10, FALSE));
  ResourceDllsFree(context.get());
  EXPECT_EQ(nullptr, context->resourceDll);
  EXPECT_EQ(nullptr, context->secondResourceDll);
}

// Every string id the libraries load: the fixed ids, the message table, the
// control records' text ids, the resource-name rows, the radio-button texts
// and the decoration table.
std::set<UINT> LoadedStringIds(const SettingsContext* context) {
  std::set<UINT> ids = {96, 370, 371, 372, 373, 7001, 7002, 7004, 10017, 10023, 12041, 15000, 15001, 15002, 5005};
  for (const MessageRecord* m = context->messages->rows; m < context->messages->rows + context->messages->count; ++m) {
    ids.insert(m->stringId);
    if (m->captionId) ids.insert(m->captionId);
  }
  for (INT_PTR p = 0; p < context->pages->count; ++p) {
    const PageRecord& page = context->pages->rows[p];
    for (WORD c = 0; c < page.controlCount; ++c)
      for (WORD id : page.controls[c].textIds)
        if (id) ids.insert(id);
  }
  for (const SymbolRecord* r = context->resourceNames->rows;
       r < context->resourceNames->rows + context->resourceNames->count; ++r)
    if (std::string(r->name).rfind("IDS_", 0) == 0) ids.insert(static_cast<UINT>(r->value));
  for (const RadioTextRow* r = g_radioTextRows; r->control; ++r) ids.insert(r->stringId);
  for (const StringDecorationRow* r = g_stringDecorationRows; r->stringId; ++r) ids.insert(r->stringId);
  return ids;
}

TEST_F(ResourceLibs, EveryStringTheLibraryLoadsHasAText) {
  InstallLibraries();
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  std::set<UINT> ids = LoadedStringIds(context.get());
  // Both language libraries hold every text.
  for (int language : {1, 0}) {
    ItemSet(context.get(), 169, static_cast<ULONGLONG>(language));
    LanguageCodeCopy(context.get());
    ResourceDllsFree(context.get());
    int missing = 0;
    for (UINT id : ids) {
      if (Load(context.get(), id).empty() && ++missing <= 5) ADD_FAILURE() << "no text for string " << id;
    }
    EXPECT_EQ(0, missing) << "of " << ids.size();
  }
  EXPECT_NE(std::u16string::npos, Text(ResourceDllName(context.get())).find(u"zelmui_jp.dll"));
}

// The texts are written for people: none is still named after its identifier.
TEST_F(ResourceLibs, NoLoadedTextHasTheShapeOfAnIdentifier) {
  InstallLibraries();
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  int named = 0;
  for (UINT id : LoadedStringIds(context.get())) {
    // The preset and quality list keys of the settings ini, never shown.
    if (id >= 119 && id <= 142) continue;
    std::u16string text = Load(context.get(), id, FALSE, 512);
    if (zwin::test::LooksLikeIdentifier(text) && ++named <= 10)
      ADD_FAILURE() << "string " << id << " reads like an identifier: " << std::string(text.begin(), text.end());
  }
  EXPECT_EQ(0, named);
}

TEST(IdentifierShape, TellsNamesFromWrittenTexts) {
  struct Case {
    const char16_t* text;
    bool identifier;
  };
  const Case cases[] = {
      // Named after a control or a key.
      {u"Static printsize", true},
      {u"Button maintenance", true},
      {u"Radiolist 1", true},
      {u"Dialog option", true},
      {u"Preset static papersize", true},
      {u"User quality choice charblack", true},
      {u"PresetList0", true},
      {u"Source tray1", true},
      {u"IDS_PAPERSIZE_A4", true},
      {u"Basic choice cover (tip)", true},
      // Written for a person.
      {u"Paper size:", false},
      {u"Edit...", false},
      {u"Edit Watermark...", false},
      {u"A4 (210 x 297 mm)", false},
      {u"PS3", false},
      {u"16 pages per sheet", false},
      {u"TrueType font:", false},
      {u"Choose the edge the pages turn on.", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    EXPECT_EQ(c.identifier, zwin::test::LooksLikeIdentifier(text)) << std::string(text.begin(), text.end());
  }
}

class Decoration : public ResourceLibs {
 protected:
  void SetUp() override {
    ResourceLibs::SetUp();
    InstallLibraries();
    context_ = Create();
    ASSERT_NE(nullptr, context_);
    ItemSet(context_.get(), 169, 1);  // English: decimal point
    ItemSet(context_.get(), 171, 0);  // millimetres
  }
  std::u16string Decorated(UINT id) { return Load(context_.get(), id, TRUE); }

  ContextPtr context_;
};

TEST_F(Decoration, TrayNamesAndUnits) {
  ItemSetString(context_.get(), ItemFind(context_.get(), 1455), u"Face Down");
  EXPECT_EQ(u"Output Tray 3:Face Down", Decorated(31));
  EXPECT_EQ(u"Tray 3:Face Down", Decorated(815));
  EXPECT_EQ(u"Output Tray 3", Load(context_.get(), 31));
  // The unit names follow the display unit, whatever the id asked.
  EXPECT_EQ(u"mm", Decorated(154));
  ItemSet(context_.get(), 171, 1);
  EXPECT_EQ(u"inch", Decorated(153));
  // Cut to the buffer.
  WCHAR small[12];
  DrvLoadString(context_.get(), 31, small, 12, TRUE);
  EXPECT_EQ(u"Output Tray", std::u16string(small));
}

TEST_F(Decoration, SizeOfTheUserPaper) {
  // A4 in 1/1200 inch.
  ItemSetUi(context_.get(), 340, 9921);
  ItemSetUi(context_.get(), 341, 14031);
  EXPECT_EQ(u"Custom paper size (210.0 x 297.0mm)", Decorated(752));
  EXPECT_EQ(u"Paper size (210.0 x 297.0mm)", Decorated(13379));
  ItemSetUi(context_.get(), 344, 9921);
  ItemSetUi(context_.get(), 345, 14031);
  ItemSet(context_.get(), 171, 1);
  EXPECT_EQ(u"Custom print size (8.27 x 11.70inch)", Decorated(753));
  // German writes a decimal comma.
  ItemSet(context_.get(), 169, 4);
  ItemSet(context_.get(), 171, 0);
  EXPECT_EQ(u"Print size (210,0 x 297,0mm)", Decorated(13383));
  // Without the library the size is still written.
  ResourceDllsFree(context_.get());
  UseName(context_.get(), u"absent_us.dll");
  EXPECT_EQ(u"(210,0 x 297,0)", Decorated(13383));
}

TEST_F(Decoration, CustomSizesFromTheirEntries) {
  // Entry 2 (string 111): the user's name and its size, limited to the range of
  // its tray and orientation.
  FreeSizeEntry* entry = FreeSizeEntryGet(context_.get(), 2);
  ASSERT_NE(nullptr, entry);
  std::strcpy(entry->name, "Poster");
  entry->width = 9921;
  entry->length = 14031;
  entry->tray = 4;
  entry->orientation = 1;
  EXPECT_EQ(u"Poster(210.0 x 297.0mm)", Decorated(111));
  entry->width = 99999;  // wider than tray 4 takes in portrait
  EXPECT_EQ(u"Poster(305.0 x 297.0mm)", Decorated(111));
  // An empty entry still names its size.
  EXPECT_EQ(u"(0.0 x 0.0mm)", Decorated(109));
  EXPECT_EQ(nullptr, FreeSizeEntryGet(context_.get(), 12));
  EXPECT_EQ(nullptr, FreeSizeEntryGet(context_.get(), -1));
}

TEST_F(Decoration, SizeRangeFormats) {
  // Outside the custom-size pages the range is zero.
  EXPECT_EQ(u"Length 0 to 0", Decorated(13273));
  ItemSet(context_.get(), 171, 1);
  EXPECT_EQ(u"(0.00 - 0.00)", Decorated(13276));
  ItemSet(context_.get(), 171, 0);
  // On the custom-size dialog: tray 3, portrait.
  context_->currentPage = 1017;
  ItemSet(context_.get(), 918, 3);
  ItemSet(context_.get(), 919, 1);
  EXPECT_EQ(u"Length 139.7 to 432", Decorated(13273));
  EXPECT_EQ(u"Width 139.7 to 297", Decorated(13275));
  // The input dialog takes the paper or the print items.
  context_->currentPage = 1041;
  ItemSet(context_.get(), 1019, 1);
  ItemSet(context_.get(), 342, 3);
  ItemSet(context_.get(), 343, 1);
  EXPECT_EQ(u"(139.7 - 432)", Decorated(13274));
  ItemSet(context_.get(), 1019, 0);
  EXPECT_EQ(u"(0 - 0)", Decorated(13274));
}

TEST_F(Decoration, MediaNamesStayWhileTheirFeatureIsOff) {
  ItemSetString(context_.get(), ItemFind(context_.get(), 1512), u"Glossy");
  EXPECT_EQ(u"Custom Media 1", Decorated(13708));
  WCHAR buffer[32] = u"unknown id";
  EXPECT_EQ(buffer, StringDecorate(context_.get(), 4242, buffer, 32));
  EXPECT_EQ(u"unknown id", std::u16string(buffer));
}

}  // namespace

namespace {

// A rule action on a text item stores the decorated text of the string
// resource its value names, not the number.
TEST_F(Decoration, RuleActionOnATextItemStoresTheDecoratedText) {
  ItemSet(context_.get(), 171, 1);  // inches: string 154 decorates to the unit in force
  ActionEntry action{};
  action.target = 1455;
  action.value = 154;
  TransactEntry transact{};
  transact.actions.ptr = &action;
  EXPECT_EQ(0, RuleRunActions(&transact, context_.get()));
  WCHAR text[64];
  ASSERT_NE(nullptr, ItemGetString(context_.get(), ItemFind(context_.get(), 1455), text, 64));
  EXPECT_EQ(u"inch", std::u16string(text));
}

}  // namespace
