// A scene for the derived items: a context-like record with its own item
// rows and work area, set up from one table row (installed options, tray
// loads, source, orientation, N-up, duplex, staple and punch types, output
// paper and model code).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/items/items_fixture.h"
#include "settings/cond_eval.h"
#include "settings/derived_items.h"

namespace derived_test {

struct TrayLoad {
  WORD tray;
  WORD paper;
  int orientation;
  int lock = 0;
  bool multiForm = false;  // tray 4: the multi-purpose form's items
};

struct Scene {
  DWORD model = 165;
  std::vector<WORD> installed;  // area-2 option items set to 1
  LONG paper = 9;               // zdmOutPaperSize
  WORD source = 1;              // dmDefaultSource
  std::vector<TrayLoad> trays;
  int orientation = 1;          // dmOrientation: 1 portrait, 2 landscape
  int nupOn = 0;
  int nupType = 0;
  int duplexOn = 0;
  int duplexType = 0;
  int staple = 0;               // zdmStapleType
  int punch = 0;                // zdmPunchType
};

// The first TrayTable row of a tray code (tray 4: the manual or multi form).
inline const TrayRow* TrayRowOf(WORD tray, bool multiForm = false) {
  for (const TrayRow* r = g_trayRows; r->tray; ++r) {
    if (r->tray != tray) continue;
    if (tray == kTrayManual && (r->scan == TRAY_SCAN_MULTI) != multiForm) continue;
    return r;
  }
  return nullptr;
}

class SceneContext {
 public:
  explicit SceneContext(const Scene& scene) {
    SettingsContext* c = items_.get();
    c->profile->modelCode = scene.model;
    for (WORD item : scene.installed) ItemSet(c, item, 1);
    ItemSet(c, 46, static_cast<ULONG>(scene.paper));
    ItemSet(c, 13, scene.source);
    ItemSet(c, 7, static_cast<ULONG>(scene.orientation));
    ItemSet(c, 56, static_cast<ULONG>(scene.nupOn));
    ItemSet(c, 92, static_cast<ULONG>(scene.nupType));
    ItemSet(c, 58, static_cast<ULONG>(scene.duplexOn));
    ItemSet(c, 94, static_cast<ULONG>(scene.duplexType));
    ItemSet(c, 121, static_cast<ULONG>(scene.staple));
    ItemSet(c, 120, static_cast<ULONG>(scene.punch));
    for (const TrayLoad& load : scene.trays) Load(load);
  }

  void Load(const TrayLoad& load) {
    SettingsContext* c = items_.get();
    const TrayRow* row = TrayRowOf(load.tray, load.multiForm);
    ASSERT_NE(row, nullptr) << load.tray;
    ItemSet(c, MemoSlotItem(c, row->paperSlot), load.paper);
    ItemSet(c, MemoSlotItem(c, row->orientSlot), static_cast<ULONG>(load.orientation));
    if (row->lockSlot != MEMO_NONE) ItemSet(c, MemoSlotItem(c, row->lockSlot), static_cast<ULONG>(load.lock));
  }

  SettingsContext* get() { return items_.get(); }
  ContextWorkArea* work() { return items_.work(); }
  LONG Eval(WORD item) { return EvalDerivedItem(items_.get(), item); }

 private:
  items_test::ItemContext items_;
};

// One table row: a scene and the derived values it must give.
struct Case {
  const char* name;
  Scene scene;
  std::vector<std::pair<WORD, LONG>> expect;
};

// A fresh machine root per test.
class DerivedTest : public zwin_test::MachineTest {};

inline void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SceneContext context(c.scene);
    for (const auto& [item, value] : c.expect) {
      EXPECT_EQ(context.Eval(item), value) << c.name << ": item " << item;
    }
  }
}

// Shorthands for the option items.
constexpr WORD kFin2700 = 10058;
constexpr WORD kFin2700NoPunch = 10077;
constexpr WORD kFin1400 = 10049;
constexpr WORD kFinBF = 10059;
constexpr WORD kType14 = 10060;
constexpr WORD kType15 = 10061;
constexpr WORD kFinMF = 10082;
constexpr WORD kFin70 = 10083;
constexpr WORD kFin160 = 10084;
constexpr WORD kFIN2NoPunch = 10093;
constexpr WORD kFIN4EU = 10099;
constexpr WORD kLct1 = 10018;
constexpr WORD kManual = 10021;
constexpr WORD kMulti = 10022;

}  // namespace derived_test
