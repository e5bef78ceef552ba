// The common module's events and actions in each library: the windowless
// answers, the colour-matching restore of a cancelled user-quality dialog,
// the hiding of replaced edit-tab controls, the combo's skip-once mark, and
// the engine calls of the printer-interface library (through its window
// hooks, here a recording stand-in).
#include <gtest/gtest.h>

#include "common/modules/modules_fixture.h"
#include "model/mdl_cache.h"
#include "model/mdl_image.h"
#include "model/model_lookup.h"
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"
#include "modules/window_hooks.h"
#include "settings/device_events.h"
#include "settings/module_events.h"

namespace modules_test {
namespace {

// Filled by the recording hooks below and reset by Engine, so each check sees only what happened
// since that reset.
WORD g_openedDialog = 0;
const ItemDescriptor* g_conflictNode = nullptr;

// Stands in for the engine's modal-dialog call: it keeps the dialog id and returns 0.
int RecordOpen(SettingsContext*, WORD dialogId, HWND) {
  g_openedDialog = dialogId;
  return 0;
}
// Stands in for the conflict call: it keeps the node and returns 1.
int RecordConflict(SettingsContext*, PageRecord*, const ItemDescriptor* node) {
  g_conflictNode = node;
  return 1;
}

class CommonModuleHooks : public ModulesTest {
 protected:
  void TearDown() override {
    UcfRegisterWindowHooks(nullptr);
    ModulesTest::TearDown();
  }
  // Sends the event to the common hook the library actually uses: the window one when WithWindows
  // is true, the windowless one otherwise.
  int Event(UINT event, void* argument) {
    return WithWindows() ? CommonEventHook(context_, event, argument, nullptr)
                         : CommonEventHookNoUi(context_, event, argument, nullptr);
  }
  // Registers only the two engine entries, with every other hook left null, and clears both
  // records.
  void Engine() {
    UcfWindowHooks hooks = {};
    hooks.engine.openModalDialog = &RecordOpen;
    hooks.engine.showAndResolveConflict = &RecordConflict;
    UcfRegisterWindowHooks(&hooks);
    g_openedDialog = 0;
    g_conflictNode = nullptr;
  }
  bool Graphics() const { return g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS; }
};

TEST_F(CommonModuleHooks, WindowlessAnswers) {
  DWORD answer = 7;
  // Event 21 writes 1 and returns 1, except in the graphics library, where it is unanswered and
  // the 7 stays.
  EXPECT_EQ(Event(21, &answer), Graphics() ? 0 : 1);
  EXPECT_EQ(answer, Graphics() ? 7u : 1u);
  EXPECT_EQ(Event(30, &answer), 1);
  EXPECT_EQ(answer, 0u);
  ULONGLONG size = 0;
  EXPECT_EQ(Event(54, &size), 1);
  EXPECT_EQ(size, 1u);
  // In the graphics library the device query is unanswered and its answer stays at 99.
  DeviceQueryEventArgs query{nullptr, 99};
  EXPECT_EQ(Event(kModuleEventDeviceQuery, &query), Graphics() ? 0 : 1);
  if (Graphics()) {
    EXPECT_EQ(query.answer, 99u);
  }
  EXPECT_EQ(Event(22, nullptr), 0);
}

TEST_F(CommonModuleHooks, HiddenFunctionsPageOnlyWithWindowsAndForCallSource1) {
  PageRecord* page = PageFind(context_, 1001);
  void* args[2] = {page, nullptr};
  ItemSet(context_, 706, 1);
  EXPECT_EQ(Event(14, args), 0);  // no windows registered: unanswered
  Engine();
  // With the engine hooks in place and windows present, event 14 is handled for both sources, but
  // only source 1 opens dialog 1065.
  for (ULONGLONG source : {0ull, 1ull}) {
    g_openedDialog = 0;
    ItemSet(context_, 706, source);
    EXPECT_EQ(Event(14, args), WithWindows() ? 1 : 0) << source;
    EXPECT_EQ(g_openedDialog, WithWindows() && source == 1 ? 1065 : 0) << source;
  }
}

TEST_F(CommonModuleHooks, CancelledUserQualityDialogRestoresOnlyTheSavedValues) {
  PageRecord* quality = PageFind(context_, 1021);
  PageRecord* other = PageFind(context_, 1003);
  ASSERT_NE(quality, nullptr);
  // Page 1021 carries flag 0x20 and page 1003 does not; only a flagged page triggers the restore.
  ASSERT_NE(quality->flags & 0x20, 0u);
  ASSERT_EQ(other->flags & 0x20, 0u);
  ContextWorkArea* work = context_->workArea;
  ItemSet(context_, 133, 1);
  ItemSet(context_, 961, 1);
  ItemSet(context_, 962, 1);
  work->cmmSaved[0] = 2;
  work->cmmSaved[1] = 3;
  work->cmmSaved[2] = 2;
  work->cmmSaveMask = 2;  // only the text's
  // Events 34 and 35 on the unflagged page are handled but change neither item 961 nor the save
  // mask.
  void* outside[1] = {other};
  EXPECT_EQ(Event(34, outside), 1);
  EXPECT_EQ(ItemGet(context_, 961, nullptr), 1u);
  EXPECT_EQ(Event(35, outside), 1);
  EXPECT_EQ(work->cmmSaveMask, 2);
  void* args[1] = {quality};
  EXPECT_EQ(Event(34, args), 1);
  // Mask 2 selects only saved slot 1, so item 961 takes 3 while items 133 and 962 keep 1.
  EXPECT_EQ(ItemGet(context_, 961, nullptr), 3u);
  EXPECT_EQ(ItemGet(context_, 133, nullptr), 1u);
  EXPECT_EQ(ItemGet(context_, 962, nullptr), 1u);
  EXPECT_EQ(work->cmmSaveMask, 0);  // event 35 at the end of the restore
  // Event 35 on the flagged page clears the mask whatever bits it holds.
  work->cmmSaveMask = 15;
  EXPECT_EQ(Event(35, args), 1);
  EXPECT_EQ(work->cmmSaveMask, 0);
}

TEST_F(CommonModuleHooks, ReplacedEditTabControlsHidden) {
  PageRecord* edit = PageFind(context_, 1003);
  PageRecord* other = PageFind(context_, 1001);
  ASSERT_NE(edit, nullptr);
  struct Case {
    PageRecord* page;
    WORD control;
    ULONGLONG copyGuard;
    ULONGLONG watermark;
    bool hidden;
  };
  // Items 541 and 542 are set per case before event 66. A hidden control gets bit 0x1 added to
  // state 0x4, and the same control on page 1001 is never hidden.
  const Case cases[] = {
      {edit, 2928, 1, 0, true},  {edit, 2974, 0, 1, false}, {edit, 2089, 0, 1, true},
      {edit, 2407, 1, 0, false}, {edit, 2093, 1, 1, false}, {other, 2089, 1, 1, false},
  };
  for (const Case& k : cases) {
    ControlRecord control{};
    control.controlId = k.control;
    control.state = 0x4;
    ItemSet(context_, 541, k.copyGuard);
    ItemSet(context_, 542, k.watermark);
    void* args[2] = {k.page, &control};
    EXPECT_EQ(Event(66, args), 1);
    EXPECT_EQ(control.state, k.hidden ? 0x5 : 0x4) << k.control;
  }
  // A null control is still answered 1.
  void* none[2] = {edit, nullptr};
  EXPECT_EQ(Event(66, none), 1);
  ControlRecord combo{};
  ControlEventRecord record{&combo, 0, 0, 0};
  // Event 67 sets lockBits to 2 on the combo; a record with a null control is still answered.
  EXPECT_EQ(Event(67, &record), 1);
  EXPECT_EQ(combo.lockBits, 2u);
  ControlEventRecord empty{nullptr, 0, 0, 0};
  EXPECT_EQ(Event(67, &empty), 1);
}

TEST_F(CommonModuleHooks, ConflictOfTheLastCommandsControl) {
  if (!WithWindows()) {
    EXPECT_EQ(CommonActionHookNoUi(context_, 324, nullptr), 0);
    return;
  }
  Engine();
  PageRecord* page = PageFind(context_, 1001);
  ASSERT_NE(page, nullptr);
  ASSERT_GT(page->controlCount, 1);
  // Control 1 of page 1001 is made the last command's control on the current page, so action 324
  // must pass its option node to the conflict hook.
  ControlRecord* control = &page->controls[1];
  ItemDescriptor node{};
  control->optionNode = &node;
  context_->currentPage = page->pageId;
  context_->workArea->lastCommandId = control->controlId;
  EXPECT_EQ(CommonActionHook(context_, 324, nullptr), 1);
  EXPECT_EQ(g_conflictNode, &node);
  // No page shown: nothing, still handled.
  g_conflictNode = nullptr;
  context_->currentPage = 0;
  EXPECT_EQ(CommonActionHook(context_, 324, nullptr), 1);
  EXPECT_EQ(CommonActionHook(context_, 250, nullptr), 1);
  EXPECT_EQ(g_conflictNode, nullptr);
  // Action 250 is handled like 324 with no page shown, while action 251 is not handled.
  EXPECT_EQ(CommonActionHook(context_, 251, nullptr), 0);
  control->optionNode = nullptr;
}

}  // namespace
}  // namespace modules_test
