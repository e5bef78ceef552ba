// LoadBitmap and DeleteObject on the bitmap resources of a test module.
#include <gtest/gtest.h>

#include "loader_fixture.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/user.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"

namespace zwin_test {
namespace {

// Installs both test modules and keeps zlt_basic loaded in module_ for each test; TearDown frees
// it before LoaderTest::TearDown checks that no module is still loaded.
class BitmapTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
    Install("zlt_plain.dll", u"C:\\Drivers\\zlt_plain.dll");
    module_ = LoadLibraryW(u"C:\\Drivers\\zlt_basic.dll");
    // If this assertion fails, module_ stays null and TearDown skips FreeLibrary.
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
    LoaderTest::TearDown();
  }
  // Locks the bitmap as an engine surface and reads one 32-bit value; each unlock pairs with the
  // lock.
  static ULONG Pixel(HBITMAP bitmap, LONG x, LONG y) {
    SURFOBJ* s = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    // lDelta is the byte step between rows, so row y starts at pvScan0 + lDelta * y, and x then
    // counts ULONGs within that row.
    ULONG p = reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(s->pvScan0) + s->lDelta * y)[x];
    EngUnlockSurface(s);
    return p;
  }
  HMODULE module_ = nullptr;
};

TEST_F(BitmapTest, DecodesIntoEngineBitmaps) {
  HBITMAP red = LoadBitmapA(module_, "BM_TEST");  // 1 x 1, 32 bits
  ASSERT_NE(red, nullptr) << GetLastError();
  EXPECT_EQ(Pixel(red, 0, 0), 0xFF0000u);
  EXPECT_TRUE(DeleteObject(red));
  // Deleted once only.
  EXPECT_FALSE(DeleteObject(red));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Each 1-bit pixel is expected to come out as 0xFFFFFF or 0x000000; top-down means row 0 of the
  // resource is y = 0.
  HBITMAP mono = LoadBitmapW(module_, u"BM_MONO");  // 2 x 2, top-down, 1 bit
  ASSERT_NE(mono, nullptr) << GetLastError();
  EXPECT_EQ(Pixel(mono, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Pixel(mono, 1, 0), 0x000000u);
  EXPECT_EQ(Pixel(mono, 0, 1), 0x000000u);
  EXPECT_EQ(Pixel(mono, 1, 1), 0xFFFFFFu);
  EXPECT_TRUE(DeleteObject(mono));
}

TEST_F(BitmapTest, Failures) {
  const struct {
    const char* name;
    DWORD error;
  } cases[] = {
      {"BM_SHORT", ERROR_INVALID_DATA},  // never read past the resource
      {"BM_RLE", ERROR_INVALID_DATA},
      {"BM_NONE", ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(LoadBitmapA(module_, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  HMODULE plain = LoadLibraryW(u"C:\\Drivers\\zlt_plain.dll");
  ASSERT_NE(plain, nullptr);
  // zlt_plain has no such bitmap; only a nonzero error is required, not a particular code.
  EXPECT_EQ(LoadBitmapA(plain, "BM_TEST"), nullptr);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_TRUE(FreeLibrary(plain));
  // Null and the address of a plain int are not bitmaps, so both deletes must fail.
  EXPECT_FALSE(DeleteObject(nullptr));
  int local = 0;
  EXPECT_FALSE(DeleteObject(&local));
}

}  // namespace
}  // namespace zwin_test
