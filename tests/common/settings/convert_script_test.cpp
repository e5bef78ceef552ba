// The device-mode conversion script: one run of the ZVX_ConvertDevmode rules
// per version step, and the early stop when the script raises item 1020.
// Item 1020 has no identifier, so the model text cannot name it: the action
// of the compiled image is pointed at it (or at a counting hook) in memory.
#include "checks_fixture.h"
#include "model/model_lookup.h"
#include "modules/ucf_modules.h"
#include "settings/context_test_hooks.h"
#include "settings/devmode_build.h"

namespace {

constexpr WORD kBuiltInFunc = 1018;
constexpr LONG kCountAction = 0x7A11;

int g_steps = 0;

int CountingActionHook(SettingsContext*, WORD action, void*) {
  if (action == kCountAction) ++g_steps;
  return 0;
}

class ConvertScriptTest : public checks_test::ModelContextTest {
 protected:
  void SetUp() override {
    ModelContextTest::SetUp();
    std::string m = checks_test::kAlways;
    m += "*OpenUI *ZVX_IDC_EDIT_CHOICE_DUPLEX: Boolean\n*CloseUI: *ZVX_IDC_EDIT_CHOICE_DUPLEX\n";
    m += "*Action 1=Count: { ZVX_IDC_EDIT_CHOICE_DUPLEX 0 }\n";
    m += "*Action 2=Raise: { ZVX_IDC_EDIT_CHOICE_DUPLEX 0 }\n";
    m += "*Transact 1=Steps: { { NULL Count } { NULL Raise } }\n";
    m += "*Exclusive: {\n    { ZVX_ConvertDevmode NULL NULL NULL NULL Steps NULL NULL }\n}\n";
    Attach(m);
    const IdentifierRecord* id = IdentifierFindByName("ZVX_ConvertDevmode");
    ASSERT_NE(id, nullptr);
    const ExclusiveEntry* entry = MdlFindExclusive(id->identifier, ctx());
    ASSERT_NE(entry, nullptr);
    TransactEntry* first = entry->transacts.ptr;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next.ptr, nullptr);
    count_ = first->actions.ptr;
    raise_ = first->next.ptr->actions.ptr;
    ASSERT_NE(count_, nullptr);
    ASSERT_NE(raise_, nullptr);
    count_->target = kBuiltInFunc;
    count_->value = kCountAction;
    raise_->target = 1018 + 2;  // wdmConvertVersion
    row_ = {};
    row_.actionHook = CountingActionHook;
    row_.eventHook = NullEventHook;
    row_.controlHook = NullControlHook;
    zelm::test::SetContextModuleRows(ctx(), &row_, 1);
    g_steps = 0;
  }

  ActionEntry* count_ = nullptr;
  ActionEntry* raise_ = nullptr;
  UcfModule row_{};
};

TEST_F(ConvertScriptTest, OneRunPerVersionStepUntilItem1020IsRaised) {
  struct Case {
    DWORD from;
    LONG raiseTo;  // the value the script writes into item 1020; 0: it leaves it
    int steps;
  };
  const Case cases[] = {{321, 0, 1}, {300, 0, 22}, {300, 322, 1}, {300, 330, 1}, {322, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " raise " << c.raiseTo);
    g_steps = 0;
    // Without a raise the action rewrites item 1020 to the step it is on.
    raise_->target = c.raiseTo != 0 ? 1020 : kBuiltInFunc;
    raise_->value = c.raiseTo != 0 ? c.raiseTo : 0;
    EXPECT_EQ(DevmodeConvertSteps(c.from, 322, ctx()), 1);
    EXPECT_EQ(g_steps, c.steps);
  }
}

TEST_F(ConvertScriptTest, WithoutTheRuleNothingRuns) {
  ctx()->modelImage = nullptr;
  EXPECT_EQ(DevmodeConvertSteps(300, 322, ctx()), 1);
  EXPECT_EQ(g_steps, 0);
  EXPECT_EQ(Get(1020), 322);
}

}  // namespace
