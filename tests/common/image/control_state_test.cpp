// Hidden and disabled control states with the setting modules' say (event
// 3), staleness, and the hidden options of the capability lists (events 30
// and 33), over a small compiled model description.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "image_support.h"
#include "model/model_lookup.h"
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"
#include "settings/allowed_values.h"
#include "settings/capability_lists.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "settings/item_access.h"
#include "zwin/loader.h"

namespace {

// Everything hidden or disabled here hangs on the duplex switch.
const char kModel[] =
    "*FileVersion: 9.00\n"
    "*UIResDLLName: \"zelmui_us.dll\"\n"
    "*OpenUI *ZVX_IDC_EDIT_CHOICE_DUPLEX: Boolean\n"
    "*ZVX_IDC_EDIT_CHOICE_DUPLEX True: \"ON\"\n"
    "*ZVX_IDC_EDIT_CHOICE_DUPLEX False: \"OFF\"\n"
    "*DefaultZVX_IDC_EDIT_CHOICE_DUPLEX: False\n"
    "*CloseUI: *ZVX_IDC_EDIT_CHOICE_DUPLEX\n"
    "*OpenUI *ZVX_IDC_PRESET_CHOICE_SOURCETRAY: PickSlot\n"
    "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY1: \"TRAY1\"\n"
    "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY2: \"TRAY2\"\n"
    "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_MANUAL: \"MANUAL\"\n"
    "*CloseUI: *ZVX_IDC_PRESET_CHOICE_SOURCETRAY\n"
    "*OpenUI *ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION: PickOne\n"
    "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_300: \"300\"\n"
    "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_600: \"600\"\n"
    "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_1200: \"1200\"\n"
    "*CloseUI: *ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION\n"
    "*OpenUI *ZVX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
    "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
    "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"A5\"\n"
    "*PageMMValue A4 IDS_PAPERSIZE_A4: \"2100 2970\"\n"
    "*PageMMValue A5 IDS_PAPERSIZE_A5: \"1480 2100\"\n"
    "*CloseUI: *ZVX_IDC_PRESET_CHOICE_PAPERSIZE\n"
    "*Judge 1=DuplexOn: ZVX_IDC_EDIT_CHOICE_DUPLEX == 1\n"
    "*Item 1=AllTrays: { { IDS_SOURCE_TRAY1 DuplexOn NULL NULL } { IDS_SOURCE_TRAY2 DuplexOn NULL NULL }\n"
    "    { IDS_SOURCE_MANUAL DuplexOn NULL NULL } }\n"
    "*Item 2=Res: { { IDS_RESOLUTION_1200 DuplexOn DuplexOn NULL } }\n"
    "*Item 3=Papers: { { IDS_PAPERSIZE_A5 DuplexOn NULL NULL } }\n"
    "*Exclusive: {\n"
    "    { ZVX_IDC_EDIT_CHOICE_DUPLEX DuplexOn DuplexOn NULL NULL NULL NULL NULL }\n"
    "    { ZVX_IDC_PRESET_CHOICE_SOURCETRAY NULL NULL AllTrays NULL NULL NULL NULL }\n"
    "    { ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION NULL NULL Res NULL NULL NULL NULL }\n"
    "    { ZVX_IDC_PRESET_CHOICE_PAPERSIZE NULL NULL Papers NULL NULL NULL NULL }\n"
    "}\n";

// Looks up a symbol's value by name; a missing name fails the test, reports the name and yields 0.
WORD Symbol(const char* name) {
  const SymbolRecord* symbol = SymbolFindByName(name);
  EXPECT_NE(symbol, nullptr) << name;
  return symbol ? static_cast<WORD>(symbol->value) : 0;
}

// Same pattern for keyword identifiers, used to find the duplex descriptor and to ask whether a
// keyword is hidden.
WORD IdentifierOf(const char* name) {
  const IdentifierRecord* id = IdentifierFindByName(name);
  EXPECT_NE(id, nullptr) << name;
  return id ? id->identifier : 0;
}

// The two control-state bits that the modules below rewrite. A bare control shows that kDisabled
// is the stored disabled answer: it yields 1 with the bit set and 0 without it.
constexpr WORD kEnabledBits = 0xC;
constexpr WORD kDisabled = 0x4;

// Test modules.
int WritesStateField(SettingsContext*, UINT event, void* argument, void*) {
  // Answers only the control-state event, through the args' state field; the cases expect the core
  // to turn state 1 into kDisabled in the control and to return 1.
  if (event != kModuleEventControlState) return 0;
  auto* args = static_cast<ControlStateEventArgs*>(argument);
  args->state = 1;
  args->handled = 1;
  return 1;
}
// Writes the control's bits directly instead of the state field. It clears both kEnabledBits and
// sets kDisabled, so a stateBefore of 0x3 becomes 0x3 | 0x4 = 0x7.
int SetsControlBits(SettingsContext*, UINT event, void* argument, void*) {
  if (event != kModuleEventControlState) return 0;
  auto* args = static_cast<ControlStateEventArgs*>(argument);
  args->control->state = static_cast<WORD>((args->control->state & ~kEnabledBits) | kDisabled);
  args->handled = 1;
  return 1;
}
// Answers 0 with handled set. This overrides the model, which disables the control when duplex is
// on, and clears a stored kDisabled.
int EnablesByField(SettingsContext*, UINT event, void* argument, void*) {
  if (event != kModuleEventControlState) return 0;
  auto* args = static_cast<ControlStateEventArgs*>(argument);
  args->state = 0;
  args->handled = 1;
  return 1;
}
// Sets the 64-bit flag only for the bins-all and resolutions-all events; with it, hidden bins and
// resolutions are listed again.
int AsksForAllOptions(SettingsContext*, UINT event, void* argument, void*) {
  if (event != kModuleEventBinsAll && event != kModuleEventResolutionsAll) return 0;
  *static_cast<ULONGLONG*>(argument) = 1;
  return 1;
}
// Declines every event, so the model's answer stands.
int Silent(SettingsContext*, UINT, void*, void*) { return 0; }

// Module row with only the event hook set.
UcfModule Row(UcfEventHook hook) { return UcfModule{0, nullptr, nullptr, nullptr, hook}; }

// Fixture that builds one context over kModel and looks up the three descriptors the tests query.
class ControlState : public img_test::ImageMachineTest {
 protected:
  void SetUp() override {
    ImageMachineTest::SetUp();
    HANDLE printer = InstallPrinter(kModel);
    ASSERT_NE(printer, nullptr);
    context_ = CreateContext(printer);
    ASSERT_NE(context_, nullptr);
    ASSERT_NE(context_->modelImage, nullptr);
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmui_us.dll", DriverFile(u"zelmui_us.dll").c_str()));
    // The duplex descriptor is found through its keyword identifier; the tray and resolution
    // descriptors are found by item number.
    duplexId_ = IdentifierOf("ZVX_IDC_EDIT_CHOICE_DUPLEX");
    duplex_ = MdlFindDescriptorByKeyword(duplexId_, context_);
    trays_ = MdlFindDescriptor(13, context_);
    resolution_ = MdlFindDescriptor(38, context_);
    ASSERT_NE(duplex_, nullptr);
    ASSERT_NE(trays_, nullptr);
    ASSERT_NE(resolution_, nullptr);
    // Every test starts with an empty module table, so a case that needs no module cannot inherit
    // one.
    Modules({});
  }
  void TearDown() override {
    if (context_) SettingsContextDestroy(context_, CTX_DESTROY);
    ImageMachineTest::TearDown();
  }
  // An empty vector passes a null table with a count of zero; the hook must report 1 either way.
  void Modules(std::vector<UcfModule> rows) {
    ASSERT_EQ(zelm::test::SetContextModuleRows(context_, rows.empty() ? nullptr : rows.data(),
                                               static_cast<DWORD>(rows.size())),
              1);
  }
  // Value 1 makes the DuplexOn judge true, and every hide and disable rule in kModel hangs on that
  // judge. Each call also marks the duplex item as changed, even when the value is unchanged, as
  // Staleness shows.
  void Duplex(bool on) { ItemSetUi(context_, duplex_->item, on ? 1 : 0); }
  // Builds a control record. A null descriptor gives the case without a descriptor; controlId
  // selects an option only when it equals one of the descriptor's option symbols.
  ControlRecord Control(const ItemDescriptor* d, WORD id, WORD state = 0) {
    ControlRecord c{};
    c.controlId = id;
    c.optionNode = d;
    c.state = state;
    return c;
  }
  // Clears the two low bits of the item's state, the change mark that makes a control whose
  // programs read the item count as stale.
  void ClearChangeMark(WORD item) { ItemFind(context_, item)->state &= ~static_cast<ULONG_PTR>(3); }

  SettingsContext* context_ = nullptr;
  WORD duplexId_ = 0;
  const ItemDescriptor* duplex_ = nullptr;
  const ItemDescriptor* trays_ = nullptr;
  const ItemDescriptor* resolution_ = nullptr;
};

TEST_F(ControlState, HiddenState) {
  WORD tray1 = Symbol("IDS_SOURCE_TRAY1");
  Duplex(false);
  // With duplex off, neither the item rule nor the tray option rule fires. Control id 2100 matches
  // no option, so only item-level rules apply to it.
  EXPECT_EQ(GetControlHiddenState(context_, duplex_, 2100), 0);
  EXPECT_EQ(GetControlHiddenState(context_, trays_, tray1), 0);
  // The EMF-spool choice is hidden whenever it has a descriptor.
  EXPECT_EQ(GetControlHiddenState(context_, duplex_, kControlEmfSpoolChoice), 1);
  EXPECT_EQ(GetControlHiddenState(context_, nullptr, kControlEmfSpoolChoice), 0);
  Duplex(true);
  EXPECT_EQ(GetControlHiddenState(context_, duplex_, 2100), 1);       // item level
  EXPECT_EQ(GetControlHiddenState(context_, trays_, tray1), 1);       // the option of the control id
  EXPECT_EQ(GetControlHiddenState(context_, trays_, 2100), 0);        // no such option
  EXPECT_EQ(GetControlHiddenState(context_, nullptr, 2100), 0);
  // Keyword hiding follows item-level rules only, so the tray keyword stays visible even while
  // every tray option is hidden.
  EXPECT_EQ(MdlIsKeywordHidden(context_, duplexId_), 1);
  EXPECT_EQ(MdlIsKeywordHidden(context_, 0), 0);
  EXPECT_EQ(MdlIsKeywordHidden(context_, IdentifierOf("ZVX_IDC_PRESET_CHOICE_SOURCETRAY")), 0);
}

TEST_F(ControlState, DisabledStateWithAndWithoutModules) {
  WORD r1200 = Symbol("IDS_RESOLUTION_1200");
  // Each case sets the module table and the duplex value, then checks both the returned answer and
  // the control's state afterwards.
  struct Case {
    const char* name;
    UcfEventHook hook;  // null: no module rows
    bool duplexOn;
    WORD stateBefore;
    int result;
    WORD stateAfter;
  } cases[] = {
      {"no module, model says no", nullptr, false, 0, 0, 0},
      {"no module, model disables (not stored)", nullptr, true, 0, 1, 0},
      {"a silent module: the model", Silent, true, 0, 1, 0},
      {"module writes the state field", WritesStateField, false, 0, 1, kDisabled},
      {"module sets the control's bits", SetsControlBits, false, 0, 1, kDisabled},
      {"module enables through the field", EnablesByField, true, kDisabled, 0, 0},
      {"module's bits kept, other bits too", SetsControlBits, false, 0x3, 1, 0x3 | kDisabled},
  };
  // The model alone returns its answer without writing the control; when a module answers, its
  // result is stored in control.state as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is replaced in each case, so one case's module never leaks into the next.
    Modules(c.hook ? std::vector<UcfModule>{Row(c.hook)} : std::vector<UcfModule>{});
    Duplex(c.duplexOn);
    ControlRecord control = Control(duplex_, 2100, c.stateBefore);
    EXPECT_EQ(GetControlDisabledState(context_, nullptr, &control), c.result);
    EXPECT_EQ(control.state, c.stateAfter);
  }
  // Option level: the option of the control id.
  Modules({});
  Duplex(true);
  ControlRecord option = Control(resolution_, r1200);
  // The Res rule disables only the 1200 option when duplex is on, so the 300 option stays enabled.
  EXPECT_EQ(GetControlDisabledState(context_, nullptr, &option), 1);
  ControlRecord other = Control(resolution_, Symbol("IDS_RESOLUTION_300"));
  EXPECT_EQ(GetControlDisabledState(context_, nullptr, &other), 0);
  // Without descriptor the control's bits stand.
  ControlRecord bare = Control(nullptr, 2100, kDisabled);
  EXPECT_EQ(GetControlDisabledState(context_, nullptr, &bare), 1);
  bare.state = 0;
  EXPECT_EQ(GetControlDisabledState(context_, nullptr, &bare), 0);
}

TEST_F(ControlState, Staleness) {
  Duplex(true);
  // Control id 2100 is no option, so only the duplex item's own hide and disable rules are
  // compared.
  ControlRecord control = Control(duplex_, 2100, 0);
  // Stored 0, computed 1: stale.
  EXPECT_EQ(IsControlDisabledStale(context_, nullptr, &control), 1);
  EXPECT_EQ(IsControlHiddenStale(context_, &control), 1);
  // Agreeing, but the programs read the changed duplex item.
  control.state = kDisabled | 1;
  EXPECT_EQ(IsControlDisabledStale(context_, nullptr, &control), 1);
  EXPECT_EQ(IsControlHiddenStale(context_, &control), 1);
  // Once the change mark is cleared, the stored and computed answers agree and neither check
  // reports staleness.
  ClearChangeMark(duplex_->item);
  EXPECT_EQ(IsControlDisabledStale(context_, nullptr, &control), 0);
  EXPECT_EQ(IsControlHiddenStale(context_, &control), 0);
  // Option programs count too.
  ControlRecord tray = Control(trays_, 2100, 0);
  EXPECT_EQ(IsControlHiddenStale(context_, &tray), 0);
  // Setting the same value marks the duplex item changed again, and the tray options' hide
  // programs read it.
  Duplex(true);
  EXPECT_EQ(IsControlHiddenStale(context_, &tray), 1);
  // No descriptor: only the stored bits against the answer.
  ControlRecord bare = Control(nullptr, 2100, 0);
  EXPECT_EQ(IsControlHiddenStale(context_, &bare), 0);
  EXPECT_EQ(IsControlDisabledStale(context_, nullptr, &bare), 0);
}

TEST_F(ControlState, HiddenOptionsOfTheCapabilityLists) {
  Duplex(false);
  // With duplex off, all three trays are counted.
  EXPECT_EQ(CapsGetBins(context_, nullptr, 0), 3);
  Duplex(true);
  // Every bin hidden: -1, unless a module asks for all through event 33.
  EXPECT_EQ(CapsGetBins(context_, nullptr, 0), -1);
  EXPECT_EQ(CapsGetBinNames(context_, nullptr, kBinNameChars, 0), -1);
  // A5 hidden; the papers never ask the modules.
  EXPECT_EQ(CapsGetPapers(context_, nullptr, 8), 1);
  EXPECT_EQ(CapsGetPaperNames(context_, nullptr, kPaperNameChars, 8), 1);
  EXPECT_EQ(CapsGetPaperSizes(context_, nullptr, 8), 1);
  // 1200 dpi hidden.
  EXPECT_EQ(CapsGetResolutions(context_, nullptr, 1), 2);
  // From here on the module asks for all options, so hidden bins and resolutions come back, while
  // the paper count stays at one.
  Modules({Row(AsksForAllOptions)});
  // Sized for the full list; the third bin code is 4.
  WORD bins[3] = {};
  EXPECT_EQ(CapsGetBins(context_, bins, 0), 3);
  EXPECT_EQ(bins[2], 4);
  EXPECT_EQ(CapsGetBinNames(context_, nullptr, kBinNameChars, 0), 3);
  EXPECT_EQ(CapsGetPapers(context_, nullptr, 8), 1);
  // Sized for all three ids; the hidden 1200 option comes last with id 4.
  LONG ids[3] = {};
  EXPECT_EQ(CapsGetResolutions(context_, ids, 1), 3);
  EXPECT_EQ(ids[2], 4);
}

}  // namespace
