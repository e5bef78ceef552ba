// The dialog engine's tables beside the model database: every kind-data
// block sits on a control of a kind that reads it, names controls and items
// that exist, and every list-metrics row names an owner-drawn list; the
// picture layout covers the model's pictures and the hot spots its trays.
#include <gtest/gtest.h>

#include <string_view>

#include "model/model_db.h"
#include "model/ui_tables.h"

namespace {

// Linear scan of one page's control array; returns nullptr when no control there has the id, so
// references are checked against the same page only.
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
      // The pointer and the flag must agree; a block without the flag is still counted but fails.
      EXPECT_NE(c.flags & kControlHasKindData, 0u) << c.controlId;
      // The first word is read as a tag for every kind, including kind 49, whose block has no tag
      // and starts with an item number.
      const WORD tag = *static_cast<const WORD*>(c.kindData);
      switch (c.kind) {
        case 43: case 47: case 48: case 61: EXPECT_EQ(tag, 4) << c.controlId; break;
        case 82: case 84: EXPECT_EQ(tag, 3) << c.controlId; break;
        case 21: {
          // ASSERT ends the test here, because the cast below would misread a block of any other
          // layout.
          ASSERT_EQ(tag, 5) << c.controlId;
          const auto* step = static_cast<const StepKindData*>(c.kindData);
          // Each row of a step block must name a control on this same page.
          for (WORD r = 0; r < step->count; ++r)
            EXPECT_NE(FindOnPage(page, step->rows[r].controlId), nullptr) << step->rows[r].controlId;
          break;
        }
        case 2: EXPECT_TRUE(tag == 8 || tag == 1) << c.controlId; break;
        case 49: {
          // A plain, 0-ended array of items that exist.
          const auto* items = static_cast<const WORD*>(c.kindData);
          // The walk ends at the first zero word, so kind 49 blocks must be zero-terminated.
          for (int k = 0; items[k]; ++k) {
            bool found = false;
            for (const ItemDbRecord& item : g_itemRows) found = found || item.itemNumber == items[k];
            EXPECT_TRUE(found) << items[k];
          }
          break;
        }
        // Any other kind that carries kind data fails, so a new reading kind needs its own case
        // here.
        default: ADD_FAILURE() << "kind " << c.kind << " of control " << c.controlId << " reads no kind data";
      }
      // Blocks whose first word is 1 are read as holding control ids in words 3 to 8; each nonzero
      // id must be a control on the page.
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
  // Exact total over all pages, so adding or removing any block changes it.
  EXPECT_EQ(blocks, 31);
}

TEST(UiTables, ReadersAndMetrics) {
  ControlRecord c = {};
  c.kindData = g_kindDataSlider;
  // The block comes back only when asked for the tag it carries: the slider block answers 3 but
  // not 4; null data or a null control gives nullptr.
  EXPECT_EQ(GetControlKindData(&c, 3), g_kindDataSlider);
  EXPECT_EQ(GetControlKindData(&c, 4), nullptr);
  c.kindData = nullptr;
  EXPECT_EQ(GetControlKindData(&c, 3), nullptr);
  EXPECT_EQ(GetControlKindData(nullptr, 3), nullptr);
  // The notify code is the high word: 0x00010BB9 has high word 1, and 0x0BB9 has 0.
  EXPECT_EQ(GetCommandNotifyCode(0x00010BB9, 0), 1);
  EXPECT_EQ(GetCommandNotifyCode(0x0BB9, 0), 0);

  DWORD count = 0;
  const ListItemMetricsRow* rows = GetListItemMetricsTable(&count);
  // Each metrics row must belong to a control of kind 47 to 50, and the lookup must return that
  // very row, which also rules out duplicate ids.
  for (DWORD i = 0; i < count; ++i) {
    bool listed = false;
    for (const ControlRecord& control : g_controlRows)
      listed = listed || (control.controlId == rows[i].controlId && control.kind >= 47 && control.kind <= 50);
    EXPECT_TRUE(listed) << rows[i].controlId;
    EXPECT_EQ(FindListItemMetrics(rows[i].controlId), &rows[i]);
  }
  EXPECT_EQ(FindListItemMetrics(1), nullptr);
}

const ItemDbRecord* ItemNamed(const char16_t* name) {
  for (const ItemDbRecord& item : g_itemRows)
    if (item.name && std::u16string_view(reinterpret_cast<const char16_t*>(item.name)) == name) return &item;
  return nullptr;
}

bool ItemExists(WORD number) {
  for (const ItemDbRecord& item : g_itemRows)
    if (item.itemNumber == number) return true;
  return false;
}

// Every picture the model names (its IDB_ resources, among them the list
// pictures the sample's model description offers) has one layout row; the
// rows ascend, so the lookup finds each.
TEST(UiTables, LayoutRowsCoverTheModelsPictures) {
  DWORD count = 0;
  const IllustrationLayoutRow* rows = GetIllustrationLayoutTable(&count);
  ASSERT_GT(count, 0u);
  // rows[count] is read, so the table must end with a row whose pictureId is 0.
  EXPECT_EQ(rows[count].pictureId, 0);
  for (DWORD i = 0; i < count; ++i) {
    const IllustrationLayoutRow& r = rows[i];
    EXPECT_GE(r.pictureId, 6001) << i;
    EXPECT_LE(r.pictureId, 8917) << i;
    if (i) {
      EXPECT_LT(rows[i - 1].pictureId, r.pictureId) << r.pictureId;
    }
    EXPECT_EQ(r.companionId, 0) << r.pictureId;
    EXPECT_TRUE(r.backgroundKind == 0 || r.backgroundKind == 3) << r.pictureId;
    EXPECT_GT(r.width, 0) << r.pictureId;
    EXPECT_GT(r.height, 0) << r.pictureId;
    // Only the base and the two centring bits may be set.
    EXPECT_EQ(r.flags & ~(kLayoutBase | kLayoutCentreX | kLayoutCentreY), 0u) << r.pictureId;
    EXPECT_EQ(FindIllustrationLayoutRow(r.pictureId), &r);
  }
  for (const SymbolRecord& name : g_resourceNameRows) {
    // rfind at position 0 is a prefix test, so only names that start with IDB_ are checked.
    if (std::string_view(name.name).rfind("IDB_", 0) != 0) continue;
    EXPECT_NE(FindIllustrationLayoutRow(static_cast<WORD>(name.value)), nullptr) << name.name;
  }
  // The page pictures of the watermark preview are centred at the page
  // picture's size; the printer pictures set the composition's size.
  for (WORD id : {6001, 6002, 6046, 7414, 7415}) {
    const IllustrationLayoutRow* r = FindIllustrationLayoutRow(id);
    ASSERT_NE(r, nullptr) << id;
    EXPECT_EQ(r->flags, kLayoutCentreX | kLayoutCentreY) << id;
    EXPECT_EQ(r->width, 108) << id;
    EXPECT_EQ(r->height, 91) << id;
  }
  // The four pictures 6205 to 6208 use kLayoutBase alone, with no centring.
  for (WORD id = 6205; id <= 6208; ++id) EXPECT_EQ(FindIllustrationLayoutRow(id)->flags, kLayoutBase) << id;
  const IllustrationLayoutRow* mail = FindIllustrationLayoutRow(6497);
  EXPECT_EQ(mail->x, 56);
  EXPECT_EQ(mail->y, 23);
  // Id 0, an id below the first row and an id above the last row all miss.
  EXPECT_EQ(FindIllustrationLayoutRow(0), nullptr);
  EXPECT_EQ(FindIllustrationLayoutRow(6000), nullptr);
  EXPECT_EQ(FindIllustrationLayoutRow(9000), nullptr);
}

// Hot spots select values of the tray items, under conditions of items that
// exist, and lie inside the printer picture.
TEST(UiTables, HotSpotsNameTrayValuesAndItems) {
  // rowCount is the number of plain rows; the table holds twice that, plain rows then their
  // mirrors, and ends at a row whose selectValue is 0.
  struct Table {
    const HotSpotRow* rows;
    WORD trayItem;
    int rowCount;
  };
  const ItemDbRecord* steps = ItemNamed(u"zdm1StepOptionNum");
  const ItemDbRecord* lct = ItemNamed(u"zdmSourceOptionTypeLCT1");
  const ItemDbRecord* finisher = ItemNamed(u"zdmOutputOption2TypeFin160");
  const ItemDbRecord* feeder = ItemNamed(u"zdmOutputOption2TypeCvrFeeder");
  ASSERT_TRUE(steps && lct && finisher && feeder);
  // Input trays use item 13 with 10 plain rows; output trays use item 53 with 2.
  for (const Table& t : {Table{GetInputTrayHotSpotTable(), 13, 10}, Table{GetOutputTrayHotSpotTable(), 53, 2}}) {
    int n = 0;
    for (const HotSpotRow* r = t.rows; r->selectValue; ++r, ++n) {
      EXPECT_EQ(r->pictureTag, 165);
      // The plain rows come first; each has its mirror, measured from the
      // right edge (x edges negated, shifts the other way), t.rowCount on.
      const bool mirrored = n >= t.rowCount;
      // Example: with rowCount 10, row 12 mirrors row 2.
      const HotSpotRow* plain = mirrored ? &t.rows[n - t.rowCount] : r;
      if (mirrored) {
        EXPECT_EQ(r->left, -plain->left) << n;
        EXPECT_EQ(r->right, -plain->right) << n;
        EXPECT_EQ(r->top, plain->top);
        EXPECT_EQ(r->bottom, plain->bottom);
        EXPECT_EQ(r->conditionItem, plain->conditionItem);
        EXPECT_EQ(r->selectValue, plain->selectValue);
        EXPECT_EQ(r->secondItem, plain->secondItem);
        EXPECT_EQ(r->required, plain->required);
        const HotSpotShift* a = plain->shifts;
        const HotSpotShift* b = r->shifts;
        // Either both rows have shift lists or neither does.
        ASSERT_EQ(a == nullptr, b == nullptr);
        for (; a && a->item; ++a, ++b) {
          EXPECT_EQ(b->item, a->item);
          EXPECT_EQ(b->dx, -a->dx);
          EXPECT_EQ(b->dy, a->dy);
        }
        // After the walk, b sits on the mirror's terminator, which must also be 0, so the mirror
        // has no extra shifts.
        if (b) {
          EXPECT_EQ(b->item, 0);
        }
        continue;
      }
      // Plain rows must be non-empty rectangles with left at 0 or more, right at most 147 and
      // bottom at most 123.
      EXPECT_LT(r->left, r->right);
      EXPECT_LT(r->top, r->bottom);
      EXPECT_GE(r->left, 0);
      EXPECT_LE(r->right, 147);
      EXPECT_LE(r->bottom, 123);
      bool offered = false;
      for (const SymbolRecord& name : g_resourceNameRows)
        offered = offered || (name.item == t.trayItem && name.tied && name.value == r->selectValue);
      EXPECT_TRUE(offered) << r->selectValue;
      if (r->conditionItem) {
        EXPECT_TRUE(ItemExists(r->conditionItem));
      }
      if (r->secondItem) {
        // Any second item must be the step-option count item, with required 2 or 3.
        EXPECT_EQ(r->secondItem, steps->itemNumber);
        EXPECT_TRUE(r->required == 2 || r->required == 3);
      }
      for (const HotSpotShift* s = r->shifts; s && s->item; ++s) {
        EXPECT_TRUE(ItemExists(s->item));
      }
    }
    EXPECT_EQ(n, 2 * t.rowCount);
  }
  // Spot checks on fixed rows: input row 6 depends on the LCT item; output row 0 depends on the
  // finisher, and its first shift moves the cover feeder.
  EXPECT_EQ(GetInputTrayHotSpotTable()[6].conditionItem, lct->itemNumber);
  EXPECT_EQ(GetOutputTrayHotSpotTable()[0].conditionItem, finisher->itemNumber);
  EXPECT_EQ(GetOutputTrayHotSpotTable()[0].shifts[0].item, feeder->itemNumber);
}

}  // namespace
