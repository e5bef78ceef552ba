// Action lists, alerts and the rule records of compiled model descriptions.
#include <vector>

#include "settings/font_id_lists.h"
#include "model/model_lookup.h"
#include "rules_fixture.h"
#include "settings/item_access.h"
#include "zwin/errors.h"

namespace {

using rules_test::RulesTest;

// The shared judge's derivation. It counts how often the judge item is actually fetched and
// returns whatever g_judgeValue holds.
int g_judgeRuns = 0;
LONG g_judgeValue = 0;
LONG CountingJudge(SettingsContext*, WORD) {
  ++g_judgeRuns;
  return g_judgeValue;
}

std::vector<WORD> g_actions;
// Installed as a module row's action hook. It records each action code it is given and returns 0.
int RecordAction(SettingsContext*, WORD action, void*) {
  g_actions.push_back(action);
  return 0;
}

// Looks a symbol up by name. When the symbol is missing it records a test failure but still
// returns 0, so the test can go on.
WORD Value(const char* name) {
  const SymbolRecord* symbol = SymbolFindByName(name);
  EXPECT_NE(nullptr, symbol) << name;
  return symbol ? static_cast<WORD>(symbol->value) : 0;
}

// Three entries sharing one judge, each adding one to dmCopies.
class ActionLists : public RulesTest {
 protected:
  // Builds three TransactEntry records linked through next. All three point their condition at the
  // same judge_ program, and each has its own action on item 12.
  void SetUp() override {
    RulesTest::SetUp();
    // Installing the derivation makes a read of item 723 inside judge_ call CountingJudge.
    zelm::test::SetTestDerivation(CountingJudge);
    g_judgeRuns = 0;
    for (int i = 0; i < 3; ++i) {
      actions_[i] = ActionEntry{};
      actions_[i].target = 12;
      transacts_[i] = TransactEntry{};
      transacts_[i].condition.ptr = judge_;
      transacts_[i].actions.ptr = &actions_[i];
      // Only the first two entries are linked. The third keeps the null next from its
      // value-initialisation, which ends the list.
      if (i < 2) transacts_[i].next.ptr = &transacts_[i + 1];
    }
  }
  // The judge program reads item 723 and ends, so its result is whatever the derivation returns.
  CondCell judge_[2] = {{COND_CELL_ITEM, 723}, {COND_CELL_OPERATOR, COND_OP_END}};
  ActionEntry actions_[3];
  TransactEntry transacts_[3];
};

TEST_F(ActionLists, ASharedJudgeThatFailedIsNotAskedAgain) {
  g_judgeValue = 0;
  // With a false judge, the first entry evaluates it once and the other two entries reuse that
  // result, so there is one run for three entries.
  EXPECT_EQ(0, RuleRunActions(transacts_, ctx()));
  EXPECT_EQ(1, g_judgeRuns);
  g_judgeValue = 1;
  for (int i = 0; i < 3; ++i) actions_[i].value = i + 1;
  EXPECT_EQ(0, RuleRunActions(transacts_, ctx()));
  // With a true judge, it is evaluated once per entry: three runs after the first one. Copies ends
  // at 3.
  EXPECT_EQ(3, g_judgeRuns - 1);
  EXPECT_EQ(3u, ItemGetUi(ctx(), 12, nullptr));
}

TEST_F(ActionLists, APageTargetEndsTheRun) {
  g_judgeValue = 1;
  ItemSet(ctx(), 12, 1);
  // The second entry's action names page 1003; the third never runs.
  actions_[1].target = 1003;
  actions_[1].targetKind = ACTION_TARGET_PAGE;
  actions_[2].value = 9;
  // The return value is the page id of the second entry's action. The third entry's judge is never
  // asked, so the count stops at 2.
  EXPECT_EQ(1003, RuleRunActions(transacts_, ctx()));
  EXPECT_EQ(0u, ItemGetUi(ctx(), 12, nullptr));
  EXPECT_EQ(2, g_judgeRuns);
}

TEST_F(ActionLists, Item1018RunsItsValueAsAnActionCode) {
  // One module row whose action slot is RecordAction, so that action codes reach g_actions.
  const UcfModule rows[] = {{0, nullptr, RecordAction, nullptr, nullptr}};
  ASSERT_EQ(1, zelm::test::SetContextModuleRows(ctx(), rows, 1));
  g_actions.clear();
  g_judgeValue = 1;
  // Cuts the chain down to the first entry alone.
  transacts_[0].next.ptr = nullptr;
  actions_[0].target = 1018;
  // 0x10385 & 0xFFFF = 0x0385 = 901. Only these low 16 bits reach the hook.
  actions_[0].value = 0x10385;  // low 16 bits: 901
  ItemSet(ctx(), 411, 2);
  EXPECT_EQ(0, RuleRunActions(transacts_, ctx()));
  EXPECT_EQ(std::vector<WORD>{901}, g_actions);
  EXPECT_EQ(2u, ItemGet(ctx(), 411, nullptr));  // not stored as a value
}

// The record of every kind: JobBinder (704) has an item-level hide program
// (!704), option rules, an alert and an action list.
class CompiledRules : public RulesTest {
 protected:
  // Loads the image with every rule kind and requires descriptor 704 to carry an exclusive rule
  // block. Every test in this class depends on that block.
  void SetUp() override {
    RulesTest::SetUp();
    UseImage(img_test::kAllKinds);
    binder_ = MdlFindDescriptor(704, ctx());
    ASSERT_NE(nullptr, binder_);
    ASSERT_NE(nullptr, binder_->exclusive);
  }
  const ItemDescriptor* binder_ = nullptr;
};

TEST_F(CompiledRules, HideDisableAndLock) {
  WORD off = Value("ZDMJOBBINDER_OFF");
  WORD pass = Value("ZDMJOBBINDER_PASSTHROUGH");
  WORD jobBinder = Value("ZDMJOBBINDER_JOBBINDER");
  ASSERT_NE(0, pass);
  ItemSetUi(ctx(), 704, 0);
  // With item 704 at 0, option 0 is hidden and not locked. With passthrough selected, the result
  // flips: shown, but locked.
  EXPECT_EQ(1, CondIsOptionHidden(binder_, 0, ctx()));
  EXPECT_EQ(0, CondIsOptionLocked(binder_, 0, ctx()));
  ItemSetUi(ctx(), 704, pass);
  EXPECT_EQ(0, CondIsOptionHidden(binder_, 0, ctx()));
  EXPECT_EQ(1, CondIsOptionLocked(binder_, 0, ctx()));
  // Value returns 0 for a missing symbol. The off checks therefore run only when the symbol
  // exists, which also avoids repeating the option 0 checks.
  if (off != 0) {
    EXPECT_EQ(1, CondIsOptionDisabled(binder_, off, ctx()));
    EXPECT_EQ(0, CondIsOptionHidden(binder_, off, ctx()));
  }
  // An option without rule entry is offered, selectable and editable.
  EXPECT_EQ(nullptr, CondFindOptionEntry(binder_->exclusive, jobBinder));
  EXPECT_EQ(0, CondIsOptionHidden(binder_, jobBinder, ctx()));
  EXPECT_EQ(0, CondIsOptionDisabled(binder_, jobBinder, ctx()));
  EXPECT_EQ(0, CondIsOptionLocked(binder_, jobBinder, ctx()));
  // A null descriptor reads as not hidden.
  EXPECT_EQ(0, CondIsOptionHidden(nullptr, 0, ctx()));
  EXPECT_EQ(binder_->exclusive, MdlFindExclusive(binder_->identifier, ctx()));
  EXPECT_EQ(nullptr, MdlFindExclusive(0xFFFF, ctx()));
  // Both the transact list and the item-rule list of this block have two entries. A null list
  // counts 0.
  EXPECT_EQ(2, ListCount(binder_->exclusive->transacts.ptr));
  EXPECT_EQ(2, ListCount(binder_->exclusive->items.ptr));
  EXPECT_EQ(0, ListCount(nullptr));
}

TEST_F(CompiledRules, AlertsAndTheirAnswers) {
  ItemSetUi(ctx(), 704, 0);
  // With item 704 at 0, no alert is active. After passthrough is chosen, the active alert is the
  // first alert whose condition is true.
  EXPECT_EQ(0, CondGetActiveAlert(binder_, ctx()));
  ItemSetUi(ctx(), 704, Value("ZDMJOBBINDER_PASSTHROUGH"));
  const AlertEntry* alert = CondFindFirstTrue(binder_->exclusive->alerts.ptr, ctx());
  ASSERT_NE(nullptr, alert);
  EXPECT_NE(0, alert->messageId);
  EXPECT_EQ(alert->messageId, CondGetActiveAlert(binder_, ctx()));

  // The context's own page rows, so that one can be given a window.
  const PageTable* shared = GetTemplateContext()->pages;
  // Copies the template's page rows into a local table, so that giving one page a window does not
  // change the shared template.
  std::vector<PageRecord> rows(shared->rows, shared->rows + shared->count);
  PageTable pages{shared->count, rows.data()};
  ctx()->pages = &pages;
  const AlertActionEntry* yes = alert->alertActions.ptr;
  ASSERT_NE(nullptr, yes);
  PageRecord* page = PageFind(ctx(), yes->pageId);
  ASSERT_NE(nullptr, page);

  // Without a window the focus step is skipped: nothing is asked of the
  // window manager.
  SetLastError(ERROR_SUCCESS);
  WORD opened = RuleRunAlertAnswer(binder_, alert, yes->answer, ctx());
  EXPECT_NE(0, opened);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  // Running the "yes" answer's actions set item 704 to the job binder option.
  EXPECT_EQ(Value("ZDMJOBBINDER_JOBBINDER"), ItemGetUi(ctx(), 704, nullptr));
  // With one, the control is looked for in it.
  ItemSetUi(ctx(), 704, Value("ZDMJOBBINDER_PASSTHROUGH"));
  // This handle is not a real window. The control lookup fails with ERROR_INVALID_WINDOW_HANDLE,
  // which shows the lookup was tried.
  page->window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x1234));
  EXPECT_EQ(opened, RuleRunAlertAction(alert, yes->answer, ctx()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
  // An answer without entry runs nothing.
  EXPECT_EQ(0, RuleRunAlertAction(alert, 0x7777, ctx()));
  // Puts the template pages back before the local rows vector goes out of scope.
  ctx()->pages = GetTemplateContext()->pages;
}

TEST_F(CompiledRules, ItemAndExclusiveActionLists) {
  ItemSetUi(ctx(), 704, 0);
  // Running the descriptor's action list returns a nonzero page and selects the job binder option.
  // The item-id and exclusive-id entry points return the same page.
  WORD page = RuleRunItemActions(binder_, ctx());
  EXPECT_NE(0, page);
  EXPECT_EQ(Value("ZDMJOBBINDER_JOBBINDER"), ItemGetUi(ctx(), 704, nullptr));
  EXPECT_EQ(page, RunItemActions(ctx(), 704));
  EXPECT_EQ(page, RuleRunExclusiveActions(binder_->identifier, 0, ctx()));
  // Item 1600 and exclusive 0xFFFF have no list, so both give 0.
  EXPECT_EQ(0, RunItemActions(ctx(), 1600));
  EXPECT_EQ(0, RuleRunExclusiveActions(0xFFFF, 0, ctx()));
  // Running every item's actions is expected to return the item count, and it must leave the
  // evaluator stack empty.
  EXPECT_EQ(static_cast<int>(ctx()->items->count), RuleRunAllItemActions(ctx()));
  EXPECT_EQ(0, Depth());
}

TEST_F(RulesTest, FontIdLists) {
  // Appends a cartridge IDList with three entries to the image. The list keeps the ids and names
  // in the order they were written.
  UseImage(std::string(img_test::kAllKinds) +
           "*FontCartridge: IDList { { \"Card\" 5 } { \"Bold Card\" 6 } { \"Third\" 7 } }\n");
  DWORD count = 99;
  DeviceFontEntry* cards = MdlGetFontCartridgeList(ctx(), &count);
  ASSERT_NE(nullptr, cards);
  EXPECT_EQ(3u, count);
  EXPECT_EQ(7u, cards[2].fontId);
  EXPECT_EQ(u"Bold Card", std::u16string(cards[1].name));
  EXPECT_EQ(3u, FontListRows(cards));
  FontListRelease(cards);
  // The device font list comes from the base image alone: two rows, the second named Gothic.
  DeviceFontEntry* fonts = MdlGetDeviceFontList(ctx(), &count);
  ASSERT_NE(nullptr, fonts);
  EXPECT_EQ(2u, count);
  EXPECT_EQ(u"Gothic", std::u16string(fonts[1].name));
  FontListRelease(fonts);
  // The substitution pairs of the first FontTbl entry that has pairs.
  FontSubstEntry* subst = MdlGetFontSubstList(ctx(), &count);
  ASSERT_NE(nullptr, subst);
  EXPECT_EQ(2u, count);
  EXPECT_EQ(u"Times", std::u16string(subst[1].trueTypeFace));
  EXPECT_EQ(u"Roman", std::u16string(subst[1].deviceFont));
  FontListRelease(subst);
  // Without image the count is left alone.
  ctx()->modelImage = nullptr;
  count = 42;
  EXPECT_EQ(nullptr, MdlGetDeviceFontList(ctx(), &count));
  EXPECT_EQ(42u, count);
}

TEST_F(RulesTest, TheSampleRunsEveryRuleWithinBounds) {
  UseImage(img_test::ReadSample());
  int descriptors = 0;
  // Runs every rule query of every descriptor in the sample. The checks are only that the stack
  // depth and nesting return to 0 and that at least one descriptor exists.
  for (const ItemDescriptor* d = ctx()->modelImage->header.descriptors; d; d = d->next) {
    ++descriptors;
    CondIsOptionHidden(d, 0, ctx());
    CondIsOptionDisabled(d, 0, ctx());
    CondIsOptionLocked(d, 0, ctx());
    CondGetActiveAlert(d, ctx());
    if (!d->exclusive) continue;
    for (const ItemRuleEntry* r = d->exclusive->items.ptr; r; r = r->next.ptr) {
      CondIsOptionHidden(d, r->optionId, ctx());
      CondIsOptionDisabled(d, r->optionId, ctx());
    }
    ASSERT_EQ(0, Depth());
  }
  EXPECT_GT(descriptors, 0);
  RuleRunAllItemActions(ctx());
  EXPECT_EQ(0, Depth());
  EXPECT_EQ(0u, Nesting());
}

}  // namespace
