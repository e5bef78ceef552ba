// Trays: TrayTable reads, the automatic scan, the free-size rule, feed
// flags, the same-size and insert-tray items and the effective orientation.
#include "derived_fixture.h"

namespace {

using namespace derived_test;

// Builds a scene whose source is kTrayAuto, with the given trays and optional installed options.
// The model stays at the Scene default, so the cases named for model 165 call no Model.
Scene Auto(std::vector<TrayLoad> trays, std::vector<WORD> installed = {}) {
  Scene s;
  s.source = kTrayAuto;
  s.trays = std::move(trays);
  s.installed = std::move(installed);
  return s;
}

// Takes the scene by value and returns it with only the model changed, so cases can write
// Model(Auto(...), n).
Scene Model(Scene s, DWORD model) {
  s.model = model;
  return s;
}

// Each case gives a name, a scene and {item, expected value} pairs. A TrayLoad reads {tray, paper
// code, orientation bit, locked, multi form}, as the locked and multi-form cases show.
TEST_F(DerivedTest, AutomaticScan) {
  RunCases({
      {"an unlocked tray holds the paper", Auto({{1, 9, 0}}), {{820, 1}, {821, 1}}},
      {"a locked tray is skipped", Auto({{1, 9, 0, 1}}), {{820, 0}, {821, 1}}},
      // Model 144: tray 261 has items of its own (else it shares tray 11's).
      {"tray 11 without the LCT option", Model(Auto({{11, 9, 0}}), 144), {{820, 0}, {825, 1}, {830, 0}}},
      {"tray 11 with the LCT option", Model(Auto({{11, 9, 0}}, {kLct1}), 144), {{820, 1}, {825, 1}}},
      {"tray 261 shares tray 11's items", Auto({{11, 9, 0}}), {{820, 1}, {830, 1}}},
      {"tray 286 is never scanned", Auto({{286, 9, 0}}), {{820, 0}}},
      {"the manual form only with its option", Model(Auto({{4, 9, 0}}), 170), {{820, 0}, {826, 0}}},
      {"the manual form with its option", Model(Auto({{4, 9, 0}}, {kManual}), 170), {{820, 1}, {826, 1}}},
      {"the multi form with its option", Model(Auto({{4, 9, 0, 0, true}}, {kMulti}), 170), {{820, 1}, {826, 1}}},
      {"a manual-tray model scans the manual form", Model(Auto({{4, 9, 0}}), 143), {{820, 1}, {826, 1}}},
      {"model 165 asks the manual form without option", Auto({{4, 9, 0}}), {{820, 0}, {826, 1}}},
      {"model 165 never asks the multi form", Auto({{4, 9, 0, 0, true}}, {kMulti}), {{820, 1}, {826, 0}}},
      {"Tray 2 is code 3", Auto({{3, 9, 0}}), {{822, 1}, {823, 0}}},
      {"Tray 3 is code 2", Auto({{2, 9, 0}}), {{822, 0}, {823, 1}}},
      {"tray 256 answers 824 and 829 alike", Auto({{256, 9, 0}}), {{824, 1}, {829, 1}}},
      {"trays 287-296", Auto({{289, 9, 1}, {296, 9, 0}}), {{747, 0}, {749, 1}, {752, 1}, {751, 0}}},
  });
}

TEST_F(DerivedTest, TrayMatchAndFeedFlags) {
  SceneContext two(Auto({{1, 9, 0}, {3, 9, 1}}));
  // Both trays hold paper 9. The expected flags fit one bit per orientation: tray 1 at bit 0 adds
  // 1 and tray 3 at bit 1 adds 2, giving 3.
  EXPECT_EQ(TrayPaperFeedFlags(two.get(), 9), 3u);
  // The automatic source finds tray 3 with paper 9 at orientation 1. Tray 1 alone holds
  // orientation 0, so asking it for orientation 1 gives 0.
  EXPECT_EQ(IsTrayPaperMatch(two.get(), kTrayAuto, 9, 1), 1);
  EXPECT_EQ(IsTrayPaperMatch(two.get(), 1, 9, 1), 0);
  // Tray 3 is loaded again, now locked, and drops out. The flags fall to tray 1's 1, and the
  // automatic match for orientation 1 fails.
  two.Load({3, 9, 1, 1});
  EXPECT_EQ(TrayPaperFeedFlags(two.get(), 9), 1u);
  EXPECT_EQ(IsTrayPaperMatch(two.get(), kTrayAuto, 9, 1), 0);
  EXPECT_EQ(TrayPaperFeedFlags(two.get(), 8), 0u);
  // An unlisted tray number gives 0 from both the match and the same-size test.
  EXPECT_EQ(IsTrayPaperMatch(two.get(), 999, 9, 0), 0);
  EXPECT_EQ(IsTrayPaperSame(two.get(), 999, 9), 0);

  // Unlisted trays leave the outputs as they were.
  WORD paper = 0xFFFF;
  // Sentinel values show whether TrayPaperOf wrote its outputs. kTrayAuto has no row of its own
  // here.
  LONG orientation = -1;
  TrayPaperOf(two.get(), kTrayAuto, &paper, &orientation);
  EXPECT_EQ(paper, 0xFFFF);
  EXPECT_EQ(orientation, -1);
  TrayPaperOf(two.get(), 3, &paper, &orientation);
  EXPECT_EQ(paper, 9);
  EXPECT_EQ(orientation, 1);
}

TEST_F(DerivedTest, FeedFlagsOfTheManualSource) {
  struct Row {
    const char* name;
    DWORD model;
    std::vector<WORD> installed;
    TrayLoad load;
    LONG paper;
    DWORD flags;
  };
  // Model 143 treats tray 4 as its manual tray. On model 165, a request of 448 is met by the
  // loaded 385 but not by 256. Model 170 needs kManual or kMulti, and with kMulti only a
  // multi-form load counts.
  const Row rows[] = {
      {"manual-tray model", 143, {}, {4, 9, 1}, 9, 2},
      {"manual-tray model, other paper", 143, {}, {4, 8, 1}, 9, 0},
      {"model 165, registered size for a free-size request", 165, {}, {4, 385, 0}, 448, 1},
      {"model 165, unregistered size", 165, {}, {4, 256, 0}, 448, 0},
      {"model 170 without options", 170, {}, {4, 9, 0}, 9, 0},
      {"model 170, manual option", 170, {kManual}, {4, 9, 1}, 9, 2},
      {"model 170, multi option", 170, {kMulti}, {4, 9, 0, 0, true}, 9, 1},
      {"model 170, multi option, manual form loaded", 170, {kMulti}, {4, 9, 0}, 9, 0},
  };
  for (const Row& r : rows) {
    Scene s;
    s.model = r.model;
    s.source = kTrayManual;
    s.installed = r.installed;
    s.trays = {r.load};
    SceneContext c(s);
    EXPECT_EQ(TrayPaperFeedFlags(c.get(), r.paper), r.flags) << r.name;
  }
}

TEST_F(DerivedTest, FreeSizeRuleOfModel165) {
  Scene registered;
  registered.paper = 256;
  // The scene requests 256 and tray 1 holds 384, which fits only orientation 0 under this model's
  // rule. Item 821 and feed flags 1 follow from that.
  registered.trays = {{1, 384, 0}};
  SceneContext a(registered);
  EXPECT_EQ(IsTrayPaperMatch(a.get(), 1, 256, 0), 1);
  EXPECT_EQ(IsTrayPaperMatch(a.get(), 1, 256, 1), 0);
  EXPECT_EQ(a.Eval(821), 1);
  EXPECT_EQ(TrayPaperFeedFlags(a.get(), 256), 1u);
  // The automatic scan compares codes exactly.
  EXPECT_EQ(IsTrayPaperMatch(a.get(), kTrayAuto, 256, 0), 0);

  Scene plain = registered;
  // Loading the requested code 256 itself gives no match under the rule, and item 821 drops to 0
  // with it.
  plain.trays = {{1, 256, 0}};
  SceneContext b(plain);
  EXPECT_EQ(IsTrayPaperMatch(b.get(), 1, 256, 0), 0);
  EXPECT_EQ(b.Eval(821), 0);

  Scene other = registered;
  // The same load on model 170 does not match, because the rule is tied to the model.
  other.model = 170;
  SceneContext c(other);
  EXPECT_EQ(IsTrayPaperMatch(c.get(), 1, 256, 0), 0);

  // The manual tray matches a registered size with either orientation bit.
  Scene manual;
  manual.trays = {{4, 385, 0}};
  SceneContext d(manual);
  EXPECT_EQ(IsTrayPaperMatch(d.get(), kTrayManual, 448, 0), 1);
  EXPECT_EQ(IsTrayPaperMatch(d.get(), kTrayManual, 448, 1), 1);
  EXPECT_EQ(IsTrayPaperMatch(d.get(), kTrayManual, 9, 0), 0);

  // Codes are compared in their low 16 bits.
  EXPECT_EQ(IsFreeSizePaper(d.get(), 0x10000 + 448), 1);
  EXPECT_EQ(IsRegisteredFreeSize(d.get(), 448), 0);
  EXPECT_EQ(IsRegisteredFreeSize(d.get(), 449), 1);
  EXPECT_EQ(IsFreeSizePaper(d.get(), 394), 0);
}

TEST_F(DerivedTest, Tray261FollowsTheModel) {
  Scene s;
  s.trays = {};
  s.model = 144;
  SceneContext m144(s);
  // On model 144, item 830 follows item 10179.
  ItemSet(m144.get(), 10179, 9);
  EXPECT_EQ(m144.Eval(830), 1);
  s.model = 165;
  SceneContext m165(s);
  ItemSet(m165.get(), 10179, 9);
  EXPECT_EQ(m165.Eval(830), 0);
  // On model 165, item 830 ignores item 10179 and reads item 10200 instead.
  ItemSet(m165.get(), 10200, 9);
  EXPECT_EQ(m165.Eval(830), 1);
}

TEST_F(DerivedTest, InsertTrays) {
  Scene s;
  s.source = 3;
  s.trays = {{2, 8, 0}, {3, 9, 0}};
  SceneContext differ(s);
  // Item 125 names insert tray 2, which holds (8, 0). Source tray 3 holds (9, 0), so item 836 is 0
  // until tray 3 holds the same paper and orientation.
  ItemSet(differ.get(), 125, 2);
  EXPECT_EQ(differ.Eval(836), 0);
  differ.Load({3, 8, 0});
  EXPECT_EQ(differ.Eval(836), 1);
  differ.Load({3, 8, 1});
  EXPECT_EQ(differ.Eval(836), 0);
  // The other insert trays, read at every use.
  differ.Load({3, 8, 0});
  // Items 123, 127, 1003 and 408 name the insert trays behind items 837 to 840 in that order. They
  // are set after the context exists, so the items read them at each use.
  for (WORD item : {123, 127, 1003, 408}) ItemSet(differ.get(), item, 2);
  for (WORD item : {837, 838, 839, 840}) EXPECT_EQ(differ.Eval(item), 1) << item;
  // An insert tray without a row gives 0.
  ItemSet(differ.get(), 127, kTrayAuto);
  EXPECT_EQ(differ.Eval(838), 0);

  // Automatic source outside the kept models: compared with tray 1 only.
  Scene a;
  a.model = 143;
  a.source = kTrayAuto;
  a.trays = {{1, 8, 0}, {2, 9, 0}};
  SceneContext notKept(a);
  // Model 143 is not kept, so item 836 compares insert tray 2's (9, 0) with tray 1's (8, 0). It
  // becomes 1 once tray 1 holds paper 9.
  ItemSet(notKept.get(), 125, 2);
  EXPECT_EQ(IsAutoSourceKeptModel(notKept.get()), 0);
  EXPECT_EQ(notKept.Eval(836), 0);
  notKept.Load({1, 9, 0});
  EXPECT_EQ(notKept.Eval(836), 1);
  a.model = 165;
  SceneContext kept(a);
  ItemSet(kept.get(), 125, 2);
  EXPECT_EQ(IsAutoSourceKeptModel(kept.get()), 1);
  // Model 165 is kept and gives 1 while tray 1 still holds paper 8.
  EXPECT_EQ(kept.Eval(836), 1);
}

TEST_F(DerivedTest, AutoSourceKeptModels) {
  Scene s;
  for (DWORD model : {142u, 175u, 158u}) {
    s.model = model;
    SceneContext c(s);
    EXPECT_EQ(IsAutoSourceKeptModel(c.get()), 1) << model;
  }
  for (DWORD model : {143u, 145u, 171u}) {
    s.model = model;
    SceneContext c(s);
    EXPECT_EQ(IsAutoSourceKeptModel(c.get()), 0) << model;
  }
  s.model = 148;
  SceneContext sub(s);
  // subModelCode is changed on the live profile after the context is built. That alone makes model
  // 148 count as kept.
  sub.get()->profile->subModelCode = 1;
  EXPECT_EQ(IsAutoSourceKeptModel(sub.get()), 1);
}

TEST_F(DerivedTest, LandscapeEffective) {
  struct Row {
    int orientation, nupOn, nupType, duplexOn, duplexType;
    LONG landscape;
  };
  const Row rows[] = {
      {1, 0, 0, 0, 0, 0},    // portrait
      {2, 0, 0, 0, 0, 1},    // landscape
      {1, 1, 2, 0, 0, 1},    // a two-up layout turns the page
      {1, 1, 18, 0, 0, 1},
      {1, 1, 33, 0, 0, 0},   // a four-up layout does not
      {2, 1, 2, 0, 0, 0},
      {2, 0, 0, 1, 17, 0},   // booklet
      {1, 1, 0, 1, 17, 1},   // N-up type 0 falls through to the booklet test
      {1, 0, 0, 1, 16, 0},
      {1, 0, 2, 0, 0, 0},    // N-up off: its type does not count
  };
  for (const Row& r : rows) {
    Scene s;
    s.orientation = r.orientation;
    s.nupOn = r.nupOn;
    s.nupType = r.nupType;
    s.duplexOn = r.duplexOn;
    s.duplexType = r.duplexType;
    SceneContext c(s);
    EXPECT_EQ(IsLandscapeEffective(c.get()), r.landscape) << r.orientation << " " << r.nupType << " " << r.duplexType;
    // Item 819 must equal IsLandscapeEffective row by row, so the derived item and the function
    // cannot drift apart.
    EXPECT_EQ(c.Eval(819), r.landscape);
  }
}

}  // namespace
