// The status pictures as the built library holds them: every image against
// its mask, and every layer the picture tables and the fixed adjustments can
// give, read from the module's bitmap resources.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "frame.h"
#include "record_support.h"
#include "status_bitmap.h"
#include "status_tables.h"
#include "support/machine_fixture.h"
#include "zwin/gdi/user.h"
#include "zwin/loader.h"

using namespace devstat;
using namespace devstat_test;

namespace {

constexpr uint32_t kBlackPixel = 0x000000, kWhitePixel = 0xFFFFFF;

// A bitmap's pixels as 0xRRGGBB, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

const char* const kMaskedPictures[] = {
    "BM_CAUTION", "BM_EXTER",    "BM_FIN1A",    "BM_FIN1B",    "BM_FIN2A",    "BM_FIN2B",    "BM_INSER",
    "BM_LCT",     "BM_POINT_1",  "BM_POINT_2",  "BM_POINT_3",  "BM_POINT_4",  "BM_POINT_5",  "BM_POINT_6",
    "BM_POINT_7", "BM_POINT_8",  "BM_POINT_9",  "BM_POINT_10", "BM_POINT_11", "BM_POINT_12", "BM_POINT_13",
    "BM_POINT_14", "BM_POINT_15", "BM_POINT_16", "BM_POINT_17", "BM_POINT_18", "BM_POWEROFF", "BM_SERVICE"};
const char* const kOverlays[] = {"BM_CAUTION", "BM_SERVICE", "BM_POWEROFF"};
const char* const kFinishers[] = {"BM_FIN1A", "BM_FIN1B", "BM_FIN2A", "BM_FIN2B"};
constexpr int kInterposerShift = 13;

bool IsMarker(const std::string& name) { return name.rfind("BM_POINT_", 0) == 0; }

// The library's pictures through its own loader, pointed at the built module.
class StatusArt : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(zwin::test::InstallBuiltModule("devstat64.dll", u"C:\\Windows\\System32\\devstat64.dll"));
    module_ = LoadLibraryW(u"devstat64.dll");
    ASSERT_NE(module_, nullptr);
    SetModuleHandle(module_);
  }
  void TearDown() override {
    SetModuleHandle(nullptr);
    if (module_) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
    MachineTest::TearDown();
  }

  // The packed DIB of a bitmap resource: 24-bit, uncompressed, bottom-up.
  const Picture* Get(const std::string& name) {
    auto found = pictures_.find(name);
    if (found != pictures_.end()) return &found->second;
    auto* header = static_cast<const BITMAPINFOHEADER*>(VokLoadDIBitmap(name.c_str()));
    if (!header || header->biSize != 40 || header->biBitCount != 24 || header->biCompression != BI_RGB ||
        header->biWidth <= 0 || header->biHeight <= 0) {
      return nullptr;
    }
    Picture p;
    p.width = header->biWidth;
    p.height = header->biHeight;
    const size_t stride = (size_t(p.width) * 3 + 3) & ~size_t{3};
    const auto* bits = reinterpret_cast<const BYTE*>(header) + header->biSize;
    for (int y = 0; y < p.height; ++y) {
      const BYTE* row = bits + stride * size_t(p.height - 1 - y);
      for (int x = 0; x < p.width; ++x) {
        p.pixels.push_back(uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16);
      }
    }
    return &pictures_.emplace(name, std::move(p)).first->second;
  }

  HMODULE module_ = nullptr;
  std::map<std::string, Picture> pictures_;
};

// Each image and its mask: the same size, the mask pure black and white, the
// image black wherever the mask lets the picture below through, so AND then
// OR puts exactly the drawing on it. Canvas-sized ones match the base.
TEST_F(StatusArt, ImagesAndMasks) {
  const Picture* base = Get("BM_BASE");
  ASSERT_NE(base, nullptr);
  const Picture* base2 = Get("BM_BASE2");
  ASSERT_NE(base2, nullptr);
  EXPECT_EQ(base2->width, base->width);
  EXPECT_EQ(base2->height, base->height);
  EXPECT_EQ(Get("BM_BASE_B"), nullptr);  // the base pictures are copied

  for (const char* name : kMaskedPictures) {
    SCOPED_TRACE(name);
    const Picture* image = Get(name);
    const Picture* mask = Get(std::string(name) + "_B");
    ASSERT_TRUE(image && mask);
    ASSERT_EQ(image->width, mask->width);
    ASSERT_EQ(image->height, mask->height);
    if (!IsMarker(name)) {
      EXPECT_EQ(image->width, base->width);
      EXPECT_EQ(image->height, base->height);
    }
    int drawn = 0, wrong = 0;
    for (size_t i = 0; i < mask->pixels.size(); ++i) {
      const uint32_t m = mask->pixels[i];
      if (m != kBlackPixel && m != kWhitePixel) ++wrong;
      if (m == kWhitePixel && image->pixels[i] != kBlackPixel) ++wrong;
      if (m == kBlackPixel) ++drawn;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(drawn, 0);  // something to see
  }

  // The interposer moves the finishers 13 columns left: nothing may be there.
  for (const char* name : kFinishers) {
    SCOPED_TRACE(name);
    const Picture* mask = Get(std::string(name) + "_B");
    ASSERT_NE(mask, nullptr);
    int drawn = 0;
    for (int y = 0; y < mask->height; ++y)
      for (int x = 0; x < kInterposerShift; ++x) drawn += mask->At(x, y) != kWhitePixel;
    EXPECT_EQ(drawn, 0);
  }
}

// Every row of every picture table, with and without tray 4 and the
// interposer, in both families: every layer exists, every marker lies
// wholly on the canvas, a canvas-sized layer moved left loses nothing, and
// no caution, service or power-off symbol covers a marker.
TEST_F(StatusArt, EveryLayerPosition) {
  const Picture* base = Get("BM_BASE");
  ASSERT_NE(base, nullptr);
  struct Placed {
    std::string name;
    LONG x, y;
    bool operator<(const Placed& o) const { return std::tie(name, x, y) < std::tie(o.name, o.x, o.y); }
  };
  std::map<Placed, std::string> markers;  // where each marker was seen first

  for (const LayerTable& table : kLayerTables) {
    for (const LayerRow& row : table.rows) {
      for (bool tray4 : {true, false}) {
        for (bool interposer : {false, true}) {
          for (DWORD kind : {1u, 0x80000001u}) {
            const std::string what = std::to_string(table.option) + " " + row.pattern + (tray4 ? " tray 4" : "") +
                                     (interposer ? " interposer" : "") + (kind == 1 ? " family 1" : " family 2");
            SCOPED_TRACE(what);
            PrnInfoEx* record = NewRecord();
            if (tray4) AddTrays(record, {6});
            if (interposer) PrnInfoExAppend(record, "pDeviceInfo", NewPrnListItem(sizeof(SmallListItem), 41));
            RecordArray* set = NewLayerSet();
            for (const TableLayer& l : row.layers) {
              if (!l.name) break;
              ASSERT_EQ(AddNamedLayer(set, l.name, l.x, l.y, l.key), 0u);
            }
            ASSERT_EQ(AdjustStatusLayers(kind, record, set), 0u);
            DWORD count = 0;
            bool failed = true;
            StatusLayer* layers = BuildBitmapLayers(set, &count, &failed);
            ASSERT_FALSE(failed);
            for (DWORD i = 0; i < count; ++i) {
              const StatusLayer& l = layers[i];
              SCOPED_TRACE(l.name);
              const Picture* p = Get(l.name);
              ASSERT_NE(p, nullptr);
              if (IsMarker(l.name)) {
                const bool inside =
                    l.x >= 0 && l.y >= 0 && l.x + p->width <= base->width && l.y + p->height <= base->height;
                EXPECT_TRUE(inside) << l.x << "," << l.y;
                if (inside && l.rop == STATUS_ROP_OR) markers.emplace(Placed{l.name, l.x, l.y}, what);
              } else {
                // Drawn from the corner; moved left only as far as it is empty.
                EXPECT_EQ(l.y, 0);
                EXPECT_TRUE(l.x == 0 || l.x == -kInterposerShift) << l.x;
                EXPECT_EQ(p->width, base->width);
                EXPECT_EQ(p->height, base->height);
                if (l.rop == STATUS_ROP_AND) {
                  int cut = 0;
                  for (int y = 0; y < p->height; ++y)
                    for (int x = 0; x < -l.x && x < p->width; ++x) cut += p->At(x, y) != kWhitePixel;
                  EXPECT_EQ(cut, 0);
                }
              }
            }
            if (layers) GlobalFree(layers);
            FreeRecordArray(set);
            FreeRecord(record);
          }
        }
      }
    }
  }
  ASSERT_FALSE(markers.empty());

  for (const char* overlay : kOverlays) {
    const Picture* symbol = Get(std::string(overlay) + "_B");
    ASSERT_NE(symbol, nullptr);
    for (const auto& [at, what] : markers) {
      SCOPED_TRACE(std::string(overlay) + " over " + at.name + " of " + what);
      const Picture* mask = Get(at.name + "_B");
      ASSERT_NE(mask, nullptr);
      int hidden = 0;
      for (int y = 0; y < mask->height; ++y)
        for (int x = 0; x < mask->width; ++x)
          hidden += mask->At(x, y) == kBlackPixel && symbol->At(at.x + x, at.y + y) == kBlackPixel;
      EXPECT_EQ(hidden, 0);
    }
  }
}

}  // namespace
