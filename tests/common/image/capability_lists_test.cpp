// Capability lists over compiled model descriptions: bins, papers with names
// and sizes, resolutions; every counting call equals its filling call.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image_support.h"
#include "settings/capability_lists.h"
#include "settings/context.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "store/user_stamps_sizes.h"
#include "zwin/loader.h"

namespace {

// Header shared by every model text below; it names the same resource module that Open installs
// once the context exists.
const char kHeader[] =
    "*FileVersion: 9.00\n"
    "*UIResDLLName: \"zelmui_us.dll\"\n";

// Source-tray descriptor with three options; BinsAndTheirNames expects them reported in this order
// as bin codes 1, 3 and 4.
const char kTrays[] =
    "*OpenUI *ZVX_IDC_PRESET_CHOICE_SOURCETRAY: PickSlot\n"
    "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY1: \"TRAY1\"\n"
    "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY2: \"TRAY2\"\n"
    "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_MANUAL: \"MANUAL\"\n"
    "*CloseUI: *ZVX_IDC_PRESET_CHOICE_SOURCETRAY\n";

// Paper-size descriptor with A4, A5 and two custom options; extraOption is spliced in after the
// fourth option line, so a test can add a fifth option without restating the rest. Pass an empty
// string for the plain list.
std::string Papers(const char* extraOption) {
  return std::string(
             "*OpenUI *ZVX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
             "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
             "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"A5\"\n"
             "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE_INPUT: \"CUSTOM\"\n"
             "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE1: \"CUSTOM1\"\n") +
         extraOption +
         "*DefaultZVX_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A4\n"
         "*PageMMValue A4 IDS_PAPERSIZE_A4: \"2100 2970\"\n"
         "*PageMMValue A5 IDS_PAPERSIZE_A5: \"1480 2100\"\n"
         "*CloseUI: *ZVX_IDC_PRESET_CHOICE_PAPERSIZE\n";
}

// Resolution descriptor with 300, 600 and 1200 and no tray or paper descriptor, which
// NoSourceOrPaperDescriptor relies on.
const char kResolutions[] =
    "*OpenUI *ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION: PickOne\n"
    "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_300: \"300\"\n"
    "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_600: \"600\"\n"
    "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_1200: \"1200\"\n"
    "*DefaultZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION: IDS_RESOLUTION_600\n"
    "*CloseUI: *ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION\n";

// Fixture whose helpers call each capability function twice, first with a null buffer to get a
// count and then with a buffer of exactly that size, and check that both calls return the same
// count.
class CapabilityLists : public img_test::ImageMachineTest {
 protected:
  // Every helper reads context_, so each test calls this first. It writes the text as the
  // printer's data file, creates a UI context on that printer and only then installs the resource
  // module.
  void Open(const std::string& text) {
    HANDLE printer = InstallPrinter(text);
    ASSERT_NE(printer, nullptr);
    context_ = CreateContext(printer);
    ASSERT_NE(context_, nullptr);
    ASSERT_NE(context_->modelImage, nullptr);
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmui_us.dll", DriverFile(u"zelmui_us.dll").c_str()));
  }
  // The context is destroyed before the base TearDown, which closes the printer handle the context
  // was created on.
  void TearDown() override {
    if (context_) SettingsContextDestroy(context_, CTX_DESTROY);
    ImageMachineTest::TearDown();
  }
  // Reads one field of chars characters and returns the text up to its first zero; a field with no
  // zero is returned whole, because the check loop starts at npos and never runs.
  static std::u16string Field(const WCHAR* field, int chars) {
    std::u16string text(field, static_cast<size_t>(chars));
    size_t end = text.find(u'\0');
    // The rest of the field is zero-filled.
    for (size_t i = end; i < text.size(); ++i) EXPECT_EQ(text[i], u'\0');
    return text.substr(0, end);
  }
  // Bins pass 0 and papers 8 as the last argument, the same values the direct calls in this file
  // use. A count at or below zero gives an empty list.
  std::vector<std::u16string> Names(bool bins, int chars) {
    int count = bins ? CapsGetBinNames(context_, nullptr, chars, 0) : CapsGetPaperNames(context_, nullptr, chars, 8);
    if (count <= 0) return {};
    // The fields lie back to back: count fields of chars characters each, with field i starting at
    // i * chars.
    std::unique_ptr<WCHAR[]> buffer(new WCHAR[static_cast<size_t>(count) * chars]);
    // Prefilling with 0xAB bytes makes any character the filling call leaves unwritten fail the
    // zero-fill check in Field.
    std::memset(buffer.get(), 0xAB, static_cast<size_t>(count) * chars * sizeof(WCHAR));
    EXPECT_EQ(bins ? CapsGetBinNames(context_, buffer.get(), chars, 0)
                   : CapsGetPaperNames(context_, buffer.get(), chars, 8),
              count);
    std::vector<std::u16string> names;
    for (int i = 0; i < count; ++i) names.push_back(Field(buffer.get() + static_cast<size_t>(i) * chars, chars));
    return names;
  }
  // Each paper fills two LONGs, width then length in 0.1 mm, so the buffer holds 2 * count values;
  // A4 gives 2100, 2970.
  std::vector<LONG> Sizes() {
    int count = CapsGetPaperSizes(context_, nullptr, 8);
    if (count <= 0) return {};
    std::unique_ptr<LONG[]> buffer(new LONG[static_cast<size_t>(count) * 2]);
    EXPECT_EQ(CapsGetPaperSizes(context_, buffer.get(), 8), count);
    return std::vector<LONG>(buffer.get(), buffer.get() + 2 * count);
  }
  // Count-then-fill for lists with one T per element. list receives null for the count call and
  // the buffer for the fill call, and both results must match.
  template <class T, class F>
  std::vector<T> Codes(F list) {
    int count = list(nullptr);
    if (count <= 0) return {};
    std::unique_ptr<T[]> buffer(new T[static_cast<size_t>(count)]);
    EXPECT_EQ(list(buffer.get()), count);
    return std::vector<T>(buffer.get(), buffer.get() + count);
  }

  // Stays null until Open creates the context; TearDown then skips destruction.
  SettingsContext* context_ = nullptr;
};

TEST_F(CapabilityLists, BinsAndTheirNames) {
  Open(std::string(kHeader) + kTrays);
  // The null-buffer call sizes the buffer at three WORDs before the filling call.
  auto bins = Codes<WORD>([this](WORD* b) { return CapsGetBins(context_, b, 0); });
  EXPECT_EQ(bins, (std::vector<WORD>{1, 3, 4}));
  EXPECT_EQ(Names(true, kBinNameChars), (std::vector<std::u16string>{u"Tray 1", u"Tray 2", u"Bypass tray"}));
  // Cut to a short field, always terminated.
  EXPECT_EQ(Names(true, 5), (std::vector<std::u16string>{u"Tray", u"Tray", u"Bypa"}));
}

TEST_F(CapabilityLists, NoSourceOrPaperDescriptor) {
  Open(std::string(kHeader) + kResolutions);
  // With no tray or paper descriptor, each of these five calls returns -1 rather than 0.
  EXPECT_EQ(CapsGetBins(context_, nullptr, 0), -1);
  EXPECT_EQ(CapsGetBinNames(context_, nullptr, kBinNameChars, 0), -1);
  EXPECT_EQ(CapsGetPapers(context_, nullptr, 8), -1);
  EXPECT_EQ(CapsGetPaperNames(context_, nullptr, kPaperNameChars, 8), -1);
  EXPECT_EQ(CapsGetPaperSizes(context_, nullptr, 8), -1);
}

TEST_F(CapabilityLists, PapersWithCustomSizes) {
  Open(std::string(kHeader) + Papers(""));
  // The custom entries as the custom-size list would fill them; the list
  // counts as loaded, so no read replaces them.
  MarkChangeGroups(context_, kChangeGroupFreeSizes);
  // Entry 10 supplies the size of code 256 and entry 0 the name and size of code 384, as the
  // expectations below show.
  FreeSizeEntry* user = FreeSizeEntryGet(context_, 10);
  FreeSizeEntry* first = FreeSizeEntryGet(context_, 0);
  ASSERT_NE(user, nullptr);
  ASSERT_NE(first, nullptr);
  // The user paper's entry is refreshed from its items: A4 in 1/1200 inch.
  ItemSetUi(context_, 340, 9921);
  ItemSetUi(context_, 341, 14031);
  // Code 256 keeps its fixed string, so this name must not appear in the list.
  std::strcpy(user->displayNameA, "not shown");
  // 4800 by 6000 in 1/1200 inch is 4 by 5 inches, or 101.6 by 127.0 mm, hence 1016 and 1270 for
  // code 384.
  first->width = 4800;
  first->length = 6000;
  std::strcpy(first->displayNameA, "My poster");
  auto papers = Codes<WORD>([this](WORD* b) { return CapsGetPapers(context_, b, 8); });
  EXPECT_EQ(papers, (std::vector<WORD>{9, 11, 256, 384}));
  // 256 by its string, 384 by its entry.
  EXPECT_EQ(Names(false, kPaperNameChars), (std::vector<std::u16string>{u"A4 (210 x 297 mm)", u"A5 (148 x 210 mm)",
                                                                         u"Custom size...", u"My poster"}));
  // 256 and 384 sized by their entries (0.1 mm, rounded up).
  EXPECT_EQ(Sizes(), (std::vector<LONG>{2100, 2970, 1480, 2100, 2100, 2970, 1016, 1270}));
}

TEST_F(CapabilityLists, MissingValueNameRowFailsOnlyThePaperCodes) {
  // IDS_SOURCE_TRAY1 names no paper: no value-name row keyed 8.
  Open(std::string(kHeader) +
       Papers("*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_SOURCE_TRAY1: \"ODD\"\n"));
  // Only the code list fails. Names and sizes still report five papers, the fifth named after the
  // tray symbol, and sizes yields ten values: two for each paper.
  EXPECT_EQ(CapsGetPapers(context_, nullptr, 8), -1);
  std::vector<std::u16string> names = Names(false, kPaperNameChars);
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[4], u"Tray 1");
  std::vector<LONG> sizes = Sizes();
  ASSERT_EQ(sizes.size(), 10u);
  EXPECT_EQ(sizes[0], 2100);
}

TEST_F(CapabilityLists, ResolutionsOfItem38) {
  Open(std::string(kHeader) + kResolutions);
  // Mode 0 returns a count of pairs, and each pair fills two LONGs. The lambda doubles both
  // results so that Codes sizes the buffer in LONGs: 3 pairs give 6.
  auto pairs = Codes<LONG>([this](LONG* b) {
    int n = CapsGetResolutions(context_, nullptr, 0);
    if (!b) return n * 2;
    return CapsGetResolutions(context_, b, 0) * 2;
  });
  EXPECT_EQ(pairs, (std::vector<LONG>{300, 300, 600, 600, 1200, 1200}));
  // Mode 1 writes one id per resolution, so no doubling is needed.
  auto ids = Codes<LONG>([this](LONG* b) { return CapsGetResolutions(context_, b, 1); });
  EXPECT_EQ(ids, (std::vector<LONG>{1, 3, 4}));
}

TEST_F(CapabilityLists, ResolutionFallBack) {
  Open(std::string(kHeader) + kTrays);
  // No resolution descriptor: one element, the profile's 600 dpi; mode 1
  // writes one id into a one-element heap buffer.
  EXPECT_EQ(CapsGetResolutions(context_, nullptr, 1), 1);
  std::unique_ptr<LONG[]> one(new LONG[1]);
  EXPECT_EQ(CapsGetResolutions(context_, one.get(), 1), 1);
  EXPECT_EQ(one[0], 3);
  // The single fallback pair fills both elements, width and height.
  LONG pair[2] = {};
  EXPECT_EQ(CapsEnumResolutionPairs(context_, pair), 1);
  EXPECT_EQ(pair[0], 600);
  EXPECT_EQ(pair[1], 600);
}

}  // namespace
