// The watermark preview over a page picture: the framed text and the
// guard against a paper or resolution of 0.
#include <gtest/gtest.h>

#include <algorithm>

#include "draw_fixture.h"
#include "engine/engine_services.h"
#include "model/model_lookup.h"
#include "model/ui_tables.h"
#include "modules/setting_modules.h"
#include "modules/watermark_window.h"
#include "settings/module_events.h"
#include "settings/item_access.h"
#include "zwin/gdi/draw.h"

namespace {

class Preview : public draw_test::DrawTarget {
 protected:
  Preview() : DrawTarget(400, 200) {}
  void SetUp() override {
    DrawTarget::SetUp();
    PageRecord* page = PageFind(context_.get(), 1002);
    control_ = page ? ControlFindById(context_.get(), page, 2039) : nullptr;
    ASSERT_NE(control_, nullptr);
    data_ = GetControlKindData(control_, 8);
    ASSERT_NE(data_, nullptr);
    PatBlt(dc_, 0, 0, width_, height_, WHITENESS);
    SettingsContext* c = context_.get();
    ItemSet(c, 60, 1);
    ItemSet(c, 117, 1);
    ItemSet(c, 47, 7016);
    ItemSet(c, 48, 4961);
    ItemSet(c, 38, 600);
    EntryText(1, u"ZELM");
    Entry(4, 1);    // framed
    Entry(5, 0);    // grey
    Entry(6, 100);  // full density: black
    Entry(7, 0);    // angle
    Entry(11, 0);   // centred
    Entry(12, 0);   // not tiled
    Entry(13, 0);   // not opaque
  }
  // The stored value of an entry (the choices are codes, not option ids).
  void Entry(int entry, ULONGLONG value) {
    ItemRecord* record = ItemFindByIdentifier(context_.get(), data_[entry]);
    ASSERT_NE(record, nullptr) << entry;
    ItemValueWrite(context_.get(), record, value);
  }
  void EntryText(int entry, const char16_t* text) {
    ItemRecord* record = ItemFindByIdentifier(context_.get(), data_[entry]);
    ASSERT_NE(record, nullptr) << entry;
    ItemSetString(context_.get(), record, text);
  }
  // The box of the pixels that are not white; empty when none.
  RECT Inked() const {
    RECT box{width_, height_, -1, -1};
    for (LONG y = 0; y < height_; ++y)
      for (LONG x = 0; x < width_; ++x)
        if (At(x, y) != 0xFFFFFFu) {
          box.left = std::min(box.left, x), box.top = std::min(box.top, y);
          box.right = std::max(box.right, x), box.bottom = std::max(box.bottom, y);
        }
    return box;
  }
  void Draw() {
    RECT all{0, 0, width_, height_};
    DrawWatermarkPreview(context_.get(), control_, width_, height_, dc_, &all);
    EXPECT_EQ(work_->previewBitmap, nullptr);
  }
  ControlRecord* control_ = nullptr;
  const WORD* data_ = nullptr;
};

TEST_F(Preview, FramedTextIsTwoWiderAndTenTaller) {
  const LONG points = static_cast<LONG>(ItemGetUiByIdentifier(context_.get(), data_[8], nullptr));
  const LONG fontHeight = WatermarkFontHeight(points, 7016, 600, 0);
  ASSERT_GT(fontHeight, 0);
  // The extent of the text in the preview's font, measured apart.
  WCHAR face[64] = {};
  ItemGetString(context_.get(), ItemFindByIdentifier(context_.get(), data_[2]), face, 64);
  LOGFONTW font{};
  font.lfHeight = fontHeight;
  font.lfCharSet = 1;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) font.lfFaceName[i] = face[i];
  HFONT measuring = CreateFontIndirectW(&font);
  HDC probe = CreateCompatibleDC(nullptr);
  HGDIOBJ kept = SelectObject(probe, measuring);
  const SIZE text = CorrectedTextExtent(probe, u"ZELM", 4);
  SelectObject(probe, kept);
  DeleteObject(measuring);
  DeleteDC(probe);
  ASSERT_GT(text.cx, 0);
  Draw();
  const RECT box = Inked();
  ASSERT_GE(box.right, box.left);
  EXPECT_EQ(box.right - box.left, text.cx + 2);
  EXPECT_EQ(box.bottom - box.top, text.cy + 10);
  // Centred on the picture.
  EXPECT_LE(std::abs((box.left + box.right) / 2 - width_ / 2), 2);
}

TEST_F(Preview, NoPaperOrResolutionDrawsNothing) {
  for (WORD item : {WORD{38}, WORD{47}}) {
    ItemSet(context_.get(), 38, 600);
    ItemSet(context_.get(), 47, 7016);
    ItemSet(context_.get(), 48, 4961);
    ItemSet(context_.get(), item, 0);
    if (item == 47) ItemSet(context_.get(), 48, 0);
    Draw();
    EXPECT_LT(Inked().right, 0) << item;
  }
}

// Event 7 (a page picture drawn): the watermark row paints the preview over
// it through the registered engine calls; without them nothing is drawn.
TEST_F(Preview, Event7PaintsThePreviewOverThePicture) {
  RECT all{0, 0, width_, height_};
  PictureDrawnEventArgs args{control_, width_, height_, dc_, &all, 0};
  UcfRegisterWindowHooks(nullptr);
  EXPECT_EQ(WatermarkEventHook(context_.get(), kModuleEventPictureDrawn, &args, nullptr), 1);
  EXPECT_LT(Inked().right, 0);
  UcfWindowHooks hooks = {};
  WatermarkWindowHooksFill(&hooks);
  UcfRegisterWindowHooks(&hooks);
  EXPECT_EQ(WatermarkEventHook(context_.get(), kModuleEventPictureDrawn, &args, nullptr), 1);
  UcfRegisterWindowHooks(nullptr);
  EXPECT_GE(Inked().right, 0);
  EXPECT_EQ(WatermarkEventHook(context_.get(), 8, &args, nullptr), 0);
}

}  // namespace
