// The dialog engine's tables beside the model database: every kind-data
// block sits on a control of a kind that reads it, names controls and items
// that exist, and every list-metrics row names an owner-drawn list.
#include <gtest/gtest.h>

#include "model/model_db.h"
#include "model/ui_tables.h"

namespace {

const ControlRecord* FindOnPage(const PageRecord& page, WORD controlId) {
  const auto* rows = reinterpret_cast<const ControlRecord*>(page.controls);
  for (WORD i = 0; i < page.controlCount; ++i)
    if (rows[i].controlId == controlId) return &rows[i];
  return nullptr;
}

TEST(UiTables, KindDataSitsOnReadingKinds) {
  int blocks = 0;
  for (const PageRecord& page : g_pageRows) {
    const auto* rows = reinterpret_cast<const ControlRecord*>(page.controls);
    for (WORD i = 0; i < page.controlCount; ++i) {
      const ControlRecord& c = rows[i];
      if (!c.kindData) continue;
      ++blocks;
      EXPECT_NE(c.flags & kControlHasKindData, 0u) << c.controlId;
      const WORD tag = *static_cast<const WORD*>(c.kindData);
      switch (c.kind) {
        case 43: case 47: case 48: case 61: EXPECT_EQ(tag, 4) << c.controlId; break;
        case 82: case 84: EXPECT_EQ(tag, 3) << c.controlId; break;
        case 21: {
          ASSERT_EQ(tag, 5) << c.controlId;
          const auto* step = static_cast<const StepKindData*>(c.kindData);
          for (WORD r = 0; r < step->count; ++r)
            EXPECT_NE(FindOnPage(page, step->rows[r].controlId), nullptr) << step->rows[r].controlId;
          break;
        }
        case 2: EXPECT_TRUE(tag == 8 || tag == 1) << c.controlId; break;
        case 49: {
          // A plain, 0-ended array of items that exist.
          const auto* items = static_cast<const WORD*>(c.kindData);
          for (int k = 0; items[k]; ++k) {
            bool found = false;
            for (const ItemDbRecord& item : g_itemRows) found = found || item.itemNumber == items[k];
            EXPECT_TRUE(found) << items[k];
          }
          break;
        }
        default: ADD_FAILURE() << "kind " << c.kind << " of control " << c.controlId << " reads no kind data";
      }
      if (tag == 1) {
        for (int w = 3; w <= 8; ++w) {
          const WORD id = static_cast<const WORD*>(c.kindData)[w];
          if (id) {
            EXPECT_NE(FindOnPage(page, id), nullptr) << id;
          }
        }
      }
    }
  }
  EXPECT_EQ(blocks, 31);
}

TEST(UiTables, ReadersAndMetrics) {
  ControlRecord c = {};
  c.kindData = g_kindDataSlider;
  EXPECT_EQ(GetControlKindData(&c, 3), g_kindDataSlider);
  EXPECT_EQ(GetControlKindData(&c, 4), nullptr);
  c.kindData = nullptr;
  EXPECT_EQ(GetControlKindData(&c, 3), nullptr);
  EXPECT_EQ(GetControlKindData(nullptr, 3), nullptr);
  EXPECT_EQ(GetCommandNotifyCode(0x00010BB9, 0), 1);
  EXPECT_EQ(GetCommandNotifyCode(0x0BB9, 0), 0);

  DWORD count = 0;
  const ListItemMetricsRow* rows = GetListItemMetricsTable(&count);
  for (DWORD i = 0; i < count; ++i) {
    bool listed = false;
    for (const ControlRecord& control : g_controlRows)
      listed = listed || (control.controlId == rows[i].controlId && control.kind >= 47 && control.kind <= 50);
    EXPECT_TRUE(listed) << rows[i].controlId;
    EXPECT_EQ(FindListItemMetrics(rows[i].controlId), &rows[i]);
  }
  EXPECT_EQ(FindListItemMetrics(1), nullptr);
}

}  // namespace
