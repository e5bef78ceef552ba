// Finisher families: a table of scenes per family and the values of their
// derived items.
#include "derived_fixture.h"

namespace {

using namespace derived_test;

// Parallel item lists with one column per family. In the first family, 723 to 729 are port set,
// land set, staple size, punch type, staple type, punch size and narrow. The staple lists hold
// eleven items, the port and land sets ten, and the punch and narrow lists seven.
const std::vector<WORD> kPortSet = {723, 730, 759, 775, 795, 803, 811, 755, 739, 771};
const std::vector<WORD> kLandSet = {724, 731, 760, 776, 796, 804, 812, 756, 740, 772};
const std::vector<WORD> kStapleType = {727, 734, 763, 779, 799, 807, 815, 758, 742, 774, 792};
const std::vector<WORD> kPunchType = {726, 733, 762, 778, 798, 806, 814};
const std::vector<WORD> kStapleSize = {725, 732, 761, 777, 797, 805, 813, 757, 741, 773, 791};
const std::vector<WORD> kPunchSize = {728, 735, 764, 780, 800, 808, 816};
const std::vector<WORD> kNarrow = {729, 736, 765, 781, 801, 809, 817};

// Flattens the given lists, in order, into expectation pairs that all share one value.
std::vector<std::pair<WORD, LONG>> All(std::initializer_list<const std::vector<WORD>*> lists, LONG value) {
  std::vector<std::pair<WORD, LONG>> out;
  for (const std::vector<WORD>* list : lists) {
    for (WORD item : *list) out.emplace_back(item, value);
  }
  return out;
}

// Scene with the given options and paper 9 in tray 1. orient is the tray's lie bit, not
// dmOrientation, and the output paper stays at the default 9.
Scene A4(std::vector<WORD> installed, int orient = 0) {
  Scene s;
  s.installed = std::move(installed);
  s.trays = {{1, 9, orient}};
  return s;
}

// Sets the output paper and replaces every tray load with tray 1 holding that same paper, so the
// output paper and the loaded paper always agree.
Scene Paper(Scene s, LONG paper, int orient = 0) {
  s.paper = paper;
  s.trays = {{1, static_cast<WORD>(paper), orient}};
  return s;
}

// These modifiers take the scene by value and return the changed copy, so they nest, for example
// Punch(Staple(A4({}), 49), 1).
Scene With(Scene s, DWORD model) {
  s.model = model;
  return s;
}

Scene Staple(Scene s, int staple) {
  s.staple = staple;
  return s;
}

Scene Punch(Scene s, int punch) {
  s.punch = punch;
  return s;
}

TEST_F(DerivedTest, NoFinisherInstalledAnswersOnlyFromThePaperLists) {
  std::vector<std::pair<WORD, LONG>> expect = All({&kPortSet, &kLandSet, &kStapleType, &kPunchType}, 0);
  for (auto& e : All({&kStapleSize, &kPunchSize}, 1)) expect.push_back(e);
  // The narrow items answer 0 for A4 and 1 for paper 8, so a 1 there marks paper that is not
  // narrow.
  for (auto& e : All({&kNarrow}, 0)) expect.push_back(e);  // A4 is narrow for every family
  RunCases({{"no finisher, staple and punch asked", Punch(Staple(A4({}), 49), 1), expect},
            {"no finisher, A3 is not narrow", Paper(A4({}), 8), All({&kNarrow}, 1)}});
}

TEST_F(DerivedTest, StandardFamiliesPaperListsAndModelExceptions) {
  // Each pair is an item and its expected value. For example, paper 6 gives punch size 764 as 1
  // only while Fin70 is installed; model numbers override the paper lists in both directions.
  RunCases({
      {"Fin70 with half-letter", Paper(A4({kFin70}), 6), {{764, 1}, {761, 0}, {765, 0}, {759, 1}, {760, 0}}},
      {"half-letter without Fin70", Paper(A4({}), 6), {{764, 0}, {761, 0}}},
      {"model 158 with paper 93", With(Paper(A4({}), 93), 158),
       {{764, 0}, {800, 0}, {808, 0}, {816, 0}, {728, 1}, {761, 1}}},
      {"model 162 with paper 512", With(Paper(A4({}), 512), 162), {{761, 1}, {805, 1}, {797, 0}, {800, 1}, {725, 0}}},
      {"model 165 with paper 512", Paper(A4({}), 512), {{761, 0}, {805, 0}, {800, 0}}},
      {"Fin160 punches free sizes with model 165", Paper(A4({kFin160}), 384), {{800, 1}, {797, 0}, {808, 0}}},
      {"model 138 feeds no A5 portrait", With(Paper(A4({kFin70}), 11), 138), {{759, 0}, {764, 1}}},
      {"model 165 feeds A5 portrait", Paper(A4({kFin70}), 11), {{759, 1}}},
      {"landscape feed needs a short paper", Paper(A4({kFin70}), 8, 1), {{760, 0}, {759, 0}}},
      {"landscape feed of A4", A4({kFin70}, 1), {{760, 1}, {759, 0}}},
  });
}

TEST_F(DerivedTest, OverlappingFamilies) {
  // The FIN4 unit makes 811 true only on model 158, while 730 and 775 answer 1 on both models.
  RunCases({
      {"FIN4 unit with model 158 is a Fin160Ex", With(A4({kFIN4EU}), 158), {{811, 1}, {730, 1}, {775, 1}}},
      {"FIN4 unit with model 165 is not", A4({kFIN4EU}), {{811, 0}, {730, 1}, {775, 1}}},
      {"a FIN2 unit is Fin160Ex and Fin70", A4({kFIN2NoPunch}), {{811, 1}, {759, 1}}},
  });
}

TEST_F(DerivedTest, PunchTypes) {
  // Punch type 1 counts for the Fin2700 base, but not when only its no-punch unit makes the family
  // present. Fin70 type 2 also depends on the tray's lie bit (orient 1).
  RunCases({
      {"Fin2700 base with H 1", Punch(A4({kFin2700}), 1), {{726, 1}}},
      {"Fin2700 base with H 17", Punch(A4({kFin2700}), 17), {{726, 0}}},
      {"Fin2700 present through its no-punch unit", Punch(A4({kFin2700NoPunch}), 1), {{726, 0}, {723, 1}}},
      {"Fin160Ex no-punch unit allows 33", Punch(Paper(A4({kFIN2NoPunch}), 8), 33), {{814, 1}, {762, 0}}},
      {"Fin160Ex no-punch unit refuses 1", Punch(Paper(A4({kFIN2NoPunch}), 8), 1), {{814, 0}}},
      {"Fin160Ex 33 on narrow A4", Punch(A4({kFIN2NoPunch}), 33), {{814, 0}}},
      {"Dom NA2 unit refuses B4 straight", Punch(Paper(A4({10098}), 12), 1), {{778, 0}, {733, 1}}},
      {"Dom NA2 unit on A4", Punch(A4({10098}), 1), {{778, 1}}},
      {"Fin160 base with 66 on model 165", Punch(A4({kFin160}), 66), {{798, 1}}},
      {"Fin160 base with 66 on model 170", With(Punch(A4({kFin160}), 66), 170), {{798, 0}}},
      {"Fin70 punch type 2 needs a landscape lie", Punch(A4({kFin70}), 2), {{762, 0}}},
      {"Fin70 punch type 2 with bit 1", Punch(A4({kFin70}, 1), 2), {{762, 1}}},
      {"model 158 refuses paper 93 for Fin70 punching", With(Punch(Paper(A4({kFin70}), 93), 1), 158), {{762, 0}}},
  });
}

TEST_F(DerivedTest, StapleTypes) {
  // A staple type can hinge on the lie bit, the paper, the model or a second installed unit. For
  // example, Fin160 staple 68 needs FinBF as well.
  RunCases({
      {"Fin70 A4 with bit 1, staple 65", Staple(A4({kFin70}, 1), 65), {{763, 0}}},
      {"Fin70 A4 with bit 1, staple 66", Staple(A4({kFin70}, 1), 66), {{763, 1}}},
      {"Fin70 never staples 68", Staple(A4({kFin70}), 68), {{763, 0}}},
      {"Type14 B5 with bit 0, staple 49", Staple(Paper(A4({kType14}), 13), 49), {{742, 0}}},
      {"Type14 B5 with bit 0, staple 50", Staple(Paper(A4({kType14}), 13), 50), {{742, 0}}},
      {"Type14 A4 with bit 0, staple 49", Staple(A4({kType14}), 49), {{742, 1}, {739, 1}}},
      {"Type15 staple 49 whatever the lie", Staple(A4({kType15}, 1), 49), {{774, 1}}},
      {"Fin1400 staple 34 with bit 1", Staple(A4({kFin1400}, 1), 34), {{758, 1}}},
      {"FinMF staple 68 on legal", Staple(Paper(A4({kFinMF}), 5), 68), {{807, 0}}},
      {"FinMF staple 68 on A4", Staple(A4({kFinMF}), 68), {{807, 1}}},
      {"FinMF staple 68 on legal, model 162", With(Staple(Paper(A4({kFinMF}), 5), 68), 162), {{807, 1}}},
      {"Fin160 staple 68 needs FinBF", Staple(A4({kFin160}), 68), {{799, 0}}},
      {"Fin160 staple 68 with FinBF", Staple(A4({kFin160, kFinBF}), 68), {{799, 1}}},
      {"Fin2700 A3 lying bit 1, staple 34", Staple(Paper(A4({kFin2700}), 8, 1), 34), {{727, 1}}},
      {"Fin2700 A3 lying bit 1, model 150", With(Staple(Paper(A4({kFin2700}), 8, 1), 34), 150), {{727, 0}}},
      {"Dom staple 33 on B5", Staple(Paper(A4({10102}), 13), 33), {{779, 0}}},
      {"Dom staple 33 on A4", Staple(A4({10102}), 33), {{779, 1}}},
  });
}

TEST_F(DerivedTest, FinBF) {
  Scene portrait = With(Staple(A4({kFinBF}), 49), 174);
  Scene landscape = portrait;
  // Only dmOrientation changes here; the tray's lie bit stays 0, yet 792 drops to 0.
  landscape.orientation = 2;
  // The last two cases install no finisher: B5 (paper 13) can be stapled only when lying with bit
  // 1.
  RunCases({
      {"model 174, S 49, portrait", portrait, {{789, 1}, {787, 0}, {792, 1}}},
      {"model 174, S 49, landscape sheet", landscape, {{789, 1}, {792, 0}}},
      {"model 165, S 49", With(portrait, 165), {{792, 0}}},
      {"long paper fed portrait, S 68", Staple(Paper(A4({kFinBF}), 8), 68), {{787, 1}, {790, 1}, {792, 1}}},
      {"legal is no saddle paper", Paper(A4({kFinBF}), 5), {{787, 1}, {790, 0}}},
      {"legal is saddle paper on model 151", With(Paper(A4({kFinBF}), 5), 151), {{790, 1}}},
      {"B5 lying bit 1 can be stapled", Paper(A4({}), 13, 1), {{791, 1}, {788, 0}}},
      {"B5 lying bit 0 cannot", Paper(A4({}), 13, 0), {{791, 0}}},
  });
}

}  // namespace
