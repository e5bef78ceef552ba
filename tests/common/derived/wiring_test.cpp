// The identified derived items read from a model description: its Item and
// Exclusive rules name all 48 of them and are evaluated through the
// condition evaluator. Also the loop guard with a program.
#include <zwin/kernel.h>

#include <map>
#include <memory>
#include <string>

#include "common/image/image_support.h"
#include "derived_fixture.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "settings/derived_test_hooks.h"

namespace {

using namespace derived_test;

// Fin70, FinMF, Fin160 and a FIN2 unit (Fin160Ex) installed; A4 in tray 1
// lying with bit 1, A3 in tray 3 (Tray 2), A4 in tray 2 (Tray 3) lying with
// bit 0; a portrait job, staple type 65, punch type 2; the cover from tray 2,
// the mark sheets and chapters from tray 1.
Scene Wiring() {
  Scene s;
  s.installed = {kFin70, kFinMF, kFin160, 10090};
  s.trays = {{1, 9, 1}, {3, 8, 0}, {2, 9, 0}};
  s.staple = 65;
  s.punch = 2;
  return s;
}

void SetInsertTrays(SettingsContext* context) {
  ItemSet(context, 125, 2);
  ItemSet(context, 123, 1);
  ItemSet(context, 1003, 1);
}

// Stapling on, and the machine whose fold tables list the trays.
void SetStapleAndMachine(SettingsContext* context) {
  ItemSet(context, 63, 1);
  ItemSet(context, 35, 144);
}

// The values the scene gives.
const std::map<WORD, LONG> kExpected = {
    {759, 0}, {760, 1}, {761, 1}, {762, 1}, {763, 0}, {764, 1}, {765, 0},  // Fin70
    {795, 0}, {796, 1}, {797, 1}, {798, 1}, {799, 0}, {800, 1}, {801, 0},  // Fin160
    {803, 0}, {804, 1}, {805, 1}, {806, 1}, {807, 0}, {808, 1}, {809, 0},  // FinMF
    {811, 0}, {812, 1}, {813, 1}, {814, 1}, {815, 0}, {816, 1}, {817, 0},  // Fin160Ex
    {819, 0}, {820, 1}, {821, 1}, {822, 0}, {823, 1}, {824, 0}, {825, 0}, {826, 0},
    {836, 0}, {837, 1}, {838, 0}, {839, 1},
    // Binding edge (FinMF decides: staple 65 on a portrait sheet), the page
    // within limits at resolution 0, A4 of fold class 2 on machine 144.
    {827, 1}, {828, 0}, {835, 1}, {842, 0}, {843, 1}, {844, 0}, {845, 1}, {846, 1},
};

const char* const kPapers[] = {
    "IDS_PAPERSIZE_A3", "IDS_PAPERSIZE_A4", "IDS_PAPERSIZE_A5", "IDS_PAPERSIZE_A6", "IDS_PAPERSIZE_B4",
    "IDS_PAPERSIZE_B5", "IDS_PAPERSIZE_B6", "IDS_PAPERSIZE_LETTER", "IDS_PAPERSIZE_LEGAL", "IDS_PAPERSIZE_HLT",
    "IDS_PAPERSIZE_DLT", "IDS_PAPERSIZE_POSTCARD", "IDS_PAPERSIZE_A3WIDE", "IDS_FREESIZE_INPUT", "IDS_FREESIZE1",
};

// A paper item whose own hide, disable and lock conditions and its options'
// three conditions each read one identified derived item (3 + 15 x 3 = 48).
struct WiringModel {
  std::string text;
  std::vector<WORD> itemOrder;  // derived item of each condition, in rule order
};

WiringModel BuildWiringModel() {
  WiringModel m;
  m.text = "*OpenUI *ZVX_IDC_PRESET_CHOICE_PAPERSIZE: PickOne\n";
  for (const char* paper : kPapers) m.text += std::string("*ZVX_IDC_PRESET_CHOICE_PAPERSIZE ") + paper + ": \"P\"\n";
  m.text += "*CloseUI: *ZVX_IDC_PRESET_CHOICE_PAPERSIZE\n";
  std::vector<std::string> judges;
  for (const DerivedItemRow* r = g_derivedItemRows; r->item; ++r) {
    if (!r->identifier) continue;
    std::string name = "D" + std::to_string(r->item);
    m.text += "*Judge " + std::to_string(judges.size() + 1) + "=" + name + ": " + r->identifier + "\n";
    judges.push_back(name);
    m.itemOrder.push_back(r->item);
  }
  m.text += "*Item 1=PaperOptions: {\n";
  for (size_t k = 0; k < 15; ++k) {
    m.text += std::string("    { ") + kPapers[k] + " " + judges[3 + 3 * k] + " " + judges[4 + 3 * k] + " " +
              judges[5 + 3 * k] + " }\n";
  }
  m.text += "}\n*Exclusive: {\n    { ZVX_IDC_PRESET_CHOICE_PAPERSIZE " + judges[0] + " " + judges[1] +
            " PaperOptions NULL NULL NULL " + judges[2] + " }\n}\n";
  return m;
}

class WiringTest : public DerivedTest {
 protected:
  // The scene with an evaluator stack and the wiring model's image.
  SceneContext& Attach(const Scene& s) {
    scene_ = std::make_unique<SceneContext>(s);
    model_ = BuildWiringModel();
    image_ = img_test::Build(model_.text);
    EXPECT_NE(image_, nullptr);
    if (image_) {
      EXPECT_EQ(1, MdlRelocateImage(image_.get()));
    }
    EXPECT_EQ(0, CondStackAlloc(scene_->get()));
    scene_->get()->modelImage = image_.get();
    return *scene_;
  }
  void TearDown() override {
    if (scene_) {
      scene_->get()->modelImage = nullptr;
      CondStackFree(scene_->get());
      scene_.reset();
    }
    DerivedTest::TearDown();
  }

  std::unique_ptr<SceneContext> scene_;
  WiringModel model_;
  img_test::ImagePtr image_;
};

TEST_F(WiringTest, EveryIdentifiedItemReadsThroughTheRules) {
  ASSERT_EQ(kExpected.size(), 48u);
  SceneContext& scene = Attach(Wiring());
  SetInsertTrays(scene.get());
  SetStapleAndMachine(scene.get());
  SettingsContext* c = scene.get();
  ASSERT_EQ(model_.itemOrder.size(), 48u);

  const IdentifierRecord* paperId = IdentifierFindByName("ZVX_IDC_PRESET_CHOICE_PAPERSIZE");
  ASSERT_NE(paperId, nullptr);
  const ExclusiveEntry* entry = MdlFindExclusive(paperId->identifier, c);
  ASSERT_NE(entry, nullptr);
  std::vector<LONG> got = {CondEvalHidden(entry, 0, c), CondEvalDisabled(entry, 0, c), CondEvalLocked(entry, 0, c)};
  for (const char* paper : kPapers) {
    const SymbolRecord* symbol = SymbolFindByName(paper);
    ASSERT_NE(symbol, nullptr) << paper;
    WORD option = static_cast<WORD>(symbol->value);
    ASSERT_NE(CondFindOptionEntry(entry, option), nullptr) << paper;
    got.push_back(CondEvalHidden(entry, option, c));
    got.push_back(CondEvalDisabled(entry, option, c));
    got.push_back(CondEvalLocked(entry, option, c));
  }
  for (size_t i = 0; i < model_.itemOrder.size(); ++i) {
    WORD item = model_.itemOrder[i];
    EXPECT_EQ(got[i], kExpected.at(item)) << "item " << item;
    EXPECT_EQ(scene.Eval(item), kExpected.at(item)) << "item " << item;
  }
  EXPECT_EQ(c->workArea->evaluatorDepth, 0);
  EXPECT_EQ(c->workArea->evaluatorNesting, 0u);
}

// A derivation that evaluates a program reading its own item.
const CondCell kReads759[] = {{COND_CELL_ITEM, 759}, {COND_CELL_OPERATOR, COND_OP_END}};
int g_selfCalls = 0;

int ProgramReadingItself(SettingsContext* context, int) {
  ++g_selfCalls;
  return CondEvaluate(kReads759, context) ? 1 : 0;
}

TEST_F(WiringTest, ADerivationReadingItselfThroughAProgramEndsAtOnce) {
  SceneContext& scene = Attach(Wiring());
  g_selfCalls = 0;
  zelm::test::SetDerivationOverride(759, ProgramReadingItself);
  EXPECT_EQ(CondEvaluate(kReads759, scene.get()), 0);
  zelm::test::SetDerivationOverride(759, nullptr);
  EXPECT_EQ(g_selfCalls, 1);
  for (DWORD word : scene.work()->memo.inProgress) EXPECT_EQ(word, 0u);
  EXPECT_EQ(scene.work()->evaluatorNesting, 0u);
  EXPECT_EQ(scene.work()->evaluatorDepth, 0);
}

TEST_F(WiringTest, WarmProgramsAllocateNothing) {
  SceneContext& scene = Attach(Wiring());
  SetInsertTrays(scene.get());
  const IdentifierRecord* paperId = IdentifierFindByName("ZVX_IDC_PRESET_CHOICE_PAPERSIZE");
  const ExclusiveEntry* entry = MdlFindExclusive(paperId->identifier, scene.get());
  ASSERT_NE(entry, nullptr);
  LONG warm = CondEvalDisabled(entry, 0, scene.get());
  zwin::test::FailAllocations(0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(CondEvalDisabled(entry, 0, scene.get()), warm);
  unsigned long calls = zwin::test::AllocationCalls();
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(calls, 0u);
}

}  // namespace
