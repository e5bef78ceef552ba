/*
 * Checks the engine's surface objects: how EngCreateBitmap lays out, zeroes or adopts bits, device
 * surfaces without bits, association with a device, locking and deletion, erasing cut to the
 * surface, palette byte orders and palette errors, forced call failures, and PNG pictures.
 * Surfaces come either from the Bitmap and EngineDevice helpers or straight from Eng calls. Tests
 * lock them to read the SURFOBJ and its pixels, then unlock them before or after deleting the
 * handle. The failure switches in zwin::test stay set until StopFailingEngCalls, which
 * FailureHooks calls before each case and at its end.
 */
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "gdi_helpers.h"

namespace {

using gdi_test::Bitmap;
using gdi_test::EngineDevice;
using gdi_test::GdiTest;

class GdiSurfaceTest : public GdiTest {};

TEST_F(GdiSurfaceTest, BitmapLayoutsPerFormatAndOrientation) {
  struct Case {
    ULONG format;
    LONG cx, cy, lWidth;
    LONG scan;  // expected bytes per row
  };
  // With lWidth 0, a row is the pixels' bits rounded up to 4 bytes. For example, 10 one-bit pixels
  // need 2 bytes and get 4; 9 four-bit pixels need 5 and get 8; 5 24-bit pixels need 15 and get
  // 16. A non-zero lWidth at or above the need is kept, even when unaligned: 15 for five 24-bit
  // pixels, 5 for 33 one-bit pixels.
  const Case cases[] = {
      {BMF_1BPP, 10, 3, 0, 4},   {BMF_4BPP, 9, 3, 0, 8},     {BMF_8BPP, 5, 3, 0, 8},
      {BMF_16BPP, 3, 3, 0, 8},   {BMF_24BPP, 5, 3, 0, 16},   {BMF_32BPP, 3, 3, 0, 12},
      {BMF_24BPP, 5, 3, 15, 15}, {BMF_24BPP, 5, 3, 20, 20}, {BMF_1BPP, 33, 2, 5, 5},
  };
  for (const Case& c : cases) {
    for (FLONG fl : {FLONG{BMF_TOPDOWN}, FLONG{0}}) {
      SCOPED_TRACE(::testing::Message() << "format " << c.format << " cx " << c.cx << " lWidth " << c.lWidth
                                        << " flags " << fl);
      HBITMAP hbm = EngCreateBitmap(SIZEL{c.cx, c.cy}, c.lWidth, c.format, fl, nullptr);
      ASSERT_NE(hbm, nullptr);
      SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
      ASSERT_NE(so, nullptr);
      EXPECT_EQ(so->hsurf, reinterpret_cast<HSURF>(hbm));
      EXPECT_EQ(so->iType, STYPE_BITMAP);
      EXPECT_EQ(so->iBitmapFormat, c.format);
      EXPECT_EQ(so->sizlBitmap.cx, c.cx);
      EXPECT_EQ(so->sizlBitmap.cy, c.cy);
      EXPECT_EQ(so->cjBits, static_cast<ULONG>(c.scan * c.cy));
      BYTE* bits = static_cast<BYTE*>(so->pvBits);
      // Top-down rows run forward from pvBits. Bottom-up rows get a negative lDelta, with pvScan0
      // on the last row of the block, so rows are still counted from the top.
      if (fl & BMF_TOPDOWN) {
        EXPECT_EQ(so->lDelta, c.scan);
        EXPECT_EQ(so->pvScan0, so->pvBits);
      } else {
        EXPECT_EQ(so->lDelta, -c.scan);
        EXPECT_EQ(so->pvScan0, bits + c.scan * (c.cy - 1));
      }
      // New bits come zeroed unless BMF_NOZEROINIT is given.
      for (ULONG i = 0; i < so->cjBits; ++i) ASSERT_EQ(bits[i], 0) << "byte " << i;
      EngUnlockSurface(so);
      EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(hbm)));
    }
  }
}

TEST_F(GdiSurfaceTest, BadBitmapArgumentsFail) {
  struct Case {
    SIZEL size;
    LONG lWidth;
    ULONG format;
  };
  // Rejected, in order: format 0, an RLE format, zero width, negative height, negative lWidth,
  // lWidth 14 below the 15 bytes five 24-bit pixels need, and a size whose byte count cannot be
  // held.
  const Case cases[] = {
      {{4, 4}, 0, 0},          {{4, 4}, 0, BMF_8RLE}, {{0, 4}, 0, BMF_8BPP},       {{4, -1}, 0, BMF_8BPP},
      {{4, 4}, -8, BMF_8BPP},  {{5, 4}, 14, BMF_24BPP}, {{0x7FFFFFFF, 0x7FFFFFFF}, 0, BMF_32BPP},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(EngCreateBitmap(c.size, c.lWidth, c.format, BMF_TOPDOWN, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST_F(GdiSurfaceTest, BitsNotZeroedAndCallersBitsKept) {
  Bitmap raw(BMF_8BPP, 8, 2, BMF_TOPDOWN | BMF_NOZEROINIT);
  ASSERT_NE(raw.so, nullptr);
  EXPECT_NE(static_cast<BYTE*>(raw.so->pvBits)[0], 0) << "BMF_NOZEROINIT leaves the bits as they come";

  BYTE mine[2][8];
  std::memset(mine, 0x5A, sizeof(mine));
  // lWidth 8 equals one row of eight 8-bit pixels, so mine holds exactly the two rows.
  HBITMAP hbm = EngCreateBitmap(SIZEL{8, 2}, 8, BMF_8BPP, BMF_TOPDOWN, mine);
  ASSERT_NE(hbm, nullptr);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  EXPECT_EQ(so->pvBits, static_cast<void*>(mine));
  EXPECT_EQ(mine[1][7], 0x5A) << "the caller's bits are not cleared";
  // r covers only pixel (7, 1), which in top-down order is mine[1][7].
  RECTL r{7, 1, 8, 2};
  EXPECT_TRUE(EngEraseSurface(so, &r, 3));
  EXPECT_EQ(mine[1][7], 3);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(hbm)));
  // Deleting the surface leaves the caller's memory as it was.
  EXPECT_EQ(mine[0][0], 0x5A);
}

TEST_F(GdiSurfaceTest, BottomUpBitsStartAtTheBottomRow) {
  Bitmap bu(BMF_8BPP, 4, 3, 0);
  // In a 4 by 3 bottom-up bitmap, row 2 is stored first and row 0 last.
  bu.Set(0, 2, 0x77);
  bu.Set(1, 0, 0x11);
  const BYTE* low = static_cast<const BYTE*>(bu.so->pvBits);
  EXPECT_EQ(low[0], 0x77) << "pvBits is the bottom row";
  EXPECT_EQ(static_cast<const BYTE*>(bu.so->pvScan0)[1], 0x11) << "pvScan0 is the top row";
}

TEST_F(GdiSurfaceTest, DeviceSurfacesHaveNoBits) {
  // The DHSURF handed in comes back unchanged in the locked SURFOBJ.
  HSURF hs = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x77), SIZEL{100, 50}, BMF_24BPP);
  ASSERT_NE(hs, nullptr);
  SURFOBJ* so = EngLockSurface(hs);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(0x77));
  EXPECT_EQ(so->pvBits, nullptr);
  EXPECT_EQ(so->iBitmapFormat, static_cast<ULONG>(BMF_24BPP));
  // Drawing there is the driver's business: the engine refuses.
  RECTL r{0, 0, 10, 10};
  SetLastError(0);
  EXPECT_FALSE(EngEraseSurface(so, &r, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  BRUSHOBJ* black = zwin::gdi::CreateSolidBrushObj(0);
  EXPECT_FALSE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, black, nullptr, 0xF0F0));
  zwin::gdi::DeleteBrush(black);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(hs));
}

TEST_F(GdiSurfaceTest, AssociationTakesTheDevicesRecord) {
  EngineDevice dev(gdi_test::BgrPalette());
  HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
  ASSERT_NE(hs, nullptr);
  SetLastError(0);
  // A bogus surface handle and a bogus device handle each fail with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(EngAssociateSurface(reinterpret_cast<HSURF>(0x12345678), dev.hdev, HOOK_BITBLT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(EngAssociateSurface(hs, reinterpret_cast<HDEV>(0x12345678), HOOK_BITBLT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // The hook flags are stored exactly as given and read back through GetSurfaceState.
  ASSERT_TRUE(EngAssociateSurface(hs, dev.hdev, 0x24EB));
  EXPECT_TRUE(EngMarkBandingSurface(hs));
  zwin::gdi::SurfaceState state{};
  ASSERT_TRUE(zwin::gdi::GetSurfaceState(hs, &state));
  EXPECT_EQ(state.hdev, dev.hdev);
  EXPECT_EQ(state.hooks, 0x24EBu);
  EXPECT_TRUE(state.banding);
  SURFOBJ* so = EngLockSurface(hs);
  // dhpdev and hdev are filled in from the device the surface was associated with, not at
  // creation.
  EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(0x1234));
  EXPECT_EQ(so->hdev, dev.hdev);
  EngUnlockSurface(so);
  EXPECT_FALSE(EngMarkBandingSurface(reinterpret_cast<HSURF>(0x12345678)));
  EXPECT_TRUE(EngDeleteSurface(hs));
}

TEST_F(GdiSurfaceTest, LockingGivesFreshUniqAndDeletionWaitsForTheLastUnlock) {
  HSURF hs = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* a = EngLockSurface(hs);
  ULONG first = a->iUniq;
  SURFOBJ* b = EngLockSurface(hs);
  // A second lock returns the same SURFOBJ but gives it a new iUniq.
  EXPECT_EQ(a, b);
  EXPECT_NE(b->iUniq, first);
  EngUnlockSurface(b);

  // a is still locked here. Deletion succeeds and the handle stops working at once, so a second
  // delete fails.
  EXPECT_TRUE(EngDeleteSurface(hs));
  EXPECT_EQ(EngLockSurface(hs), nullptr) << "the handle is gone";
  EXPECT_FALSE(EngDeleteSurface(hs));
  // The locked SURFOBJ stays usable until it is unlocked.
  RECTL r{0, 0, 4, 4};
  EXPECT_TRUE(EngEraseSurface(a, &r, 9));
  // Rows are 4 bytes here, so byte 5 is pixel (1, 1).
  EXPECT_EQ(static_cast<BYTE*>(a->pvScan0)[5], 9);
  EngUnlockSurface(a);
  EXPECT_EQ(EngLockSurface(nullptr), nullptr);
}

TEST_F(GdiSurfaceTest, EraseCutsToTheBand) {
  struct Case {
    ULONG format;
    RECTL rect;
    ULONG colour, stored;
    RECTL inside;  // what should be set
  };
  // The rectangle is cut to the 100 by 40 surface, and an inverted one is first put in order. The
  // colour is cut to the format's bits: 0xFFFFFFFF becomes 1 at 1bpp and 0xFF123456 becomes
  // 0x123456 at 24bpp. At x 99 only the last 4-bit pixel is set. A rectangle wholly past the right
  // edge sets nothing, yet the call still succeeds.
  const Case cases[] = {
      {BMF_1BPP, {-5, 10, 30, 50}, 0xFFFFFFFF, 1, {0, 10, 30, 40}},
      {BMF_24BPP, {30, 50, -5, 10}, 0xFF123456, 0x123456, {0, 10, 30, 40}},
      {BMF_4BPP, {99, 0, 200, 1}, 0xA, 0xA, {99, 0, 100, 1}},
      {BMF_8BPP, {100, 0, 120, 40}, 7, 7, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << c.format);
    Bitmap band(c.format, 100, 40);
    RECTL r = c.rect;
    ASSERT_TRUE(EngEraseSurface(band.so, &r, c.colour));
    for (LONG y = 0; y < band.cy(); ++y)
      for (LONG x = 0; x < band.cx(); ++x) {
        bool in = x >= c.inside.left && x < c.inside.right && y >= c.inside.top && y < c.inside.bottom;
        ASSERT_EQ(band.Get(x, y), in ? c.stored : 0u) << x << "," << y;
      }
  }
}

TEST_F(GdiSurfaceTest, PaletteByteOrders) {
  // PAL_BGR: a device colour is 0x00RRGGBB, stored blue, green, red.
  EngineDevice bgr(gdi_test::BgrPalette());
  Bitmap b24(BMF_24BPP, 2, 1, BMF_TOPDOWN, bgr.hdev);
  b24.Set(0, 0, 0x00112233);
  const BYTE* bytes = static_cast<const BYTE*>(b24.so->pvScan0);
  EXPECT_EQ(bytes[0], 0x33);
  EXPECT_EQ(bytes[1], 0x22);
  EXPECT_EQ(bytes[2], 0x11);
  std::vector<uint32_t> rgb;
  ASSERT_TRUE(zwin::gdi::ReadSurfaceRgb(b24.so, &rgb));
  EXPECT_EQ(rgb[0], 0x112233u) << "red 0x11, green 0x22, blue 0x33";

  EngineDevice rgbDev(EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0));
  Bitmap r24(BMF_24BPP, 1, 1, BMF_TOPDOWN, rgbDev.hdev);
  r24.Set(0, 0, 0x00112233);
  ASSERT_TRUE(zwin::gdi::ReadSurfaceRgb(r24.so, &rgb));
  EXPECT_EQ(rgb[0], 0x332211u) << "PAL_RGB has red in the low byte";

  // Indexed entries are PALETTEENTRY values: red in the low byte.
  ULONG entries[2] = {0x000000FF, 0x00FF0000};
  EngineDevice idx(EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0));
  Bitmap b1(BMF_1BPP, 2, 1, BMF_TOPDOWN, idx.hdev);
  b1.Set(1, 0, 1);
  ASSERT_TRUE(zwin::gdi::ReadSurfaceRgb(b1.so, &rgb));
  // Pixel 0 has index 0, whose entry 0x000000FF is red, so it reads back as 0xFF0000.
  EXPECT_EQ(rgb[0], 0xFF0000u);
  EXPECT_EQ(rgb[1], 0x0000FFu);

  // GDI's translation into a PAL_BGR device gives 0x00RRGGBB entries.
  XLATEOBJ* xlo = zwin::gdi::CreateXlate(idx.hpal, bgr.hpal);
  ASSERT_NE(xlo, nullptr);
  ASSERT_EQ(xlo->cEntries, 2u);
  // The entries come out in PAL_BGR order: index 0, red, becomes 0x00FF0000.
  EXPECT_EQ(xlo->pulXlate[0], 0x00FF0000u);
  EXPECT_EQ(xlo->pulXlate[1], 0x000000FFu);
  EXPECT_TRUE(xlo->flXlate & XO_TABLE);
  zwin::gdi::DeleteXlate(xlo);
}

TEST_F(GdiSurfaceTest, BadPalettesFail) {
  ULONG one = 0;
  struct Case {
    ULONG mode, count;
    ULONG* colours;
    FLONG r, g, b;
    DWORD error;
  };
  // Rejected, in order: an indexed count of 0 or above 256, or null colours; a mask whose bits are
  // not contiguous (0x5); masks sharing bit 0x0800; a zero red mask; CMYK, which is reported as
  // unsupported; and mode 0x40.
  const Case cases[] = {
      {PAL_INDEXED, 0, &one, 0, 0, 0, ERROR_INVALID_PARAMETER},
      {PAL_INDEXED, 257, &one, 0, 0, 0, ERROR_INVALID_PARAMETER},
      {PAL_INDEXED, 1, nullptr, 0, 0, 0, ERROR_INVALID_PARAMETER},
      {PAL_BITFIELDS, 0, nullptr, 0x5, 0x10, 0x20, ERROR_INVALID_PARAMETER},
      {PAL_BITFIELDS, 0, nullptr, 0xF800, 0x0FE0, 0x001F, ERROR_INVALID_PARAMETER},
      {PAL_BITFIELDS, 0, nullptr, 0, 0x07E0, 0x001F, ERROR_INVALID_PARAMETER},
      {PAL_CMYK, 0, nullptr, 0, 0, 0, ERROR_NOT_SUPPORTED},
      {0x40, 0, nullptr, 0, 0, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(EngCreatePalette(c.mode, c.count, c.colours, c.r, c.g, c.b), nullptr) << c.mode;
    EXPECT_EQ(GetLastError(), c.error) << c.mode;
  }
  // 5-6-5 masks are accepted. A palette can be deleted only once.
  HPALETTE ok = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(EngDeletePalette(ok));
  EXPECT_FALSE(EngDeletePalette(ok));
}

TEST_F(GdiSurfaceTest, FailureHooks) {
  using zwin::test::EngCall;
  Bitmap dst(BMF_8BPP, 4, 4);
  Bitmap src(BMF_8BPP, 4, 4);
  src.Fill(5);
  // spare is shared by the associate and lock cases and deleted at the end.
  HSURF spare = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{2, 2}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr));
  EngineDevice dev(gdi_test::BgrPalette());
  RECTL all{0, 0, 4, 4};
  POINTL zero{0, 0};
  struct Hooked {
    EngCall call;
    std::function<bool()> run;  // true when the call succeeded
  };
  // Each run cleans up what it made and reports whether the hooked call succeeded.
  const Hooked calls[] = {
      {EngCall::CreateBitmap,
       [] {
         HBITMAP h = EngCreateBitmap(SIZEL{2, 2}, 0, BMF_1BPP, 0, nullptr);
         if (h) EngDeleteSurface(reinterpret_cast<HSURF>(h));
         return h != nullptr;
       }},
      {EngCall::AssociateSurface, [&] { return EngAssociateSurface(spare, dev.hdev, 0) != FALSE; }},
      {EngCall::CreatePalette,
       [] {
         HPALETTE p = gdi_test::BgrPalette();
         if (p) EngDeletePalette(p);
         return p != nullptr;
       }},
      {EngCall::LockSurface,
       [&] {
         SURFOBJ* so = EngLockSurface(spare);
         if (so) EngUnlockSurface(so);
         return so != nullptr;
       }},
      {EngCall::BitBlt,
       [&] { return EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &all, &zero, nullptr, nullptr, nullptr, 0xCCCC) != FALSE; }},
      {EngCall::StretchBlt,
       [&] { return EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &all, &all, nullptr, COLORONCOLOR) != FALSE; }},
      {EngCall::StretchBltROP,
       [&] {
         return EngStretchBltROP(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &all, &all, nullptr,
                                 COLORONCOLOR, nullptr, 0xCCCC) != FALSE;
       }},
      {EngCall::CopyBits, [&] { return EngCopyBits(dst.so, src.so, nullptr, nullptr, &all, &zero) != FALSE; }},
  };
  for (const Hooked& h : calls) {
    SCOPED_TRACE(static_cast<int>(h.call));
    // Switches left by the previous case are cleared, and dst is zeroed, so a stray draw would
    // show.
    zwin::test::StopFailingEngCalls();
    dst.Fill(0);
    // With FailEngCall every call fails, and both runs set ERROR_NOT_ENOUGH_MEMORY. The count
    // reads 2, covering only this case's two runs.
    zwin::test::FailEngCall(h.call);
    SetLastError(0);
    EXPECT_FALSE(h.run());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_FALSE(h.run());
    EXPECT_EQ(dst.Get(1, 1), 0u) << "a failed call draws nothing";
    EXPECT_EQ(zwin::test::EngCallCount(h.call), 2u);

    zwin::test::StopFailingEngCalls();
    // Only the first two calls fail; the next two succeed.
    zwin::test::FailEngCallFirst(h.call, 2);
    EXPECT_FALSE(h.run());
    EXPECT_FALSE(h.run());
    EXPECT_TRUE(h.run());
    EXPECT_TRUE(h.run());
  }
  zwin::test::StopFailingEngCalls();
  // The copying cases last ran with success, filling dst from the source's 5.
  EXPECT_EQ(dst.Get(1, 1), 5u);

  // The size form: bitmaps above the limit fail, smaller ones are made.
  zwin::test::FailEngCreateBitmapAbove(1000);
  // The 32 by 32 bitmap lies above the 1000 limit and is refused. The 16 by 16 one lies below it
  // and is made.
  EXPECT_EQ(EngCreateBitmap(SIZEL{32, 32}, 0, BMF_24BPP, 0, nullptr), nullptr);
  HBITMAP small = EngCreateBitmap(SIZEL{16, 16}, 0, BMF_24BPP, 0, nullptr);
  EXPECT_NE(small, nullptr);
  EngDeleteSurface(reinterpret_cast<HSURF>(small));
  EngDeleteSurface(spare);
}

TEST_F(GdiSurfaceTest, PicturesOfSurfaces) {
  EngineDevice dev(gdi_test::MonoPalette());
  Bitmap b(BMF_1BPP, 3, 2, 0, dev.hdev);
  b.Set(2, 1, 1);
  std::string path = Root() + "/b.png";
  ASSERT_TRUE(zwin_test::WriteSurfacePng(b.so, path));
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 8 signature bytes, then IHDR's 4-byte length, 4-byte type, 13 data bytes and 4-byte CRC make
  // 33. The big-endian width ends at byte 19 and the height at byte 23.
  ASSERT_GT(bytes.size(), 33u);
  const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::memcmp(bytes.data(), head, 8), 0);
  EXPECT_EQ(bytes[19], 3) << "width";
  EXPECT_EQ(bytes[23], 2) << "height";
  SURFOBJ none{};
  // A zero-initialised SURFOBJ has null pvBits, so writing it fails.
  EXPECT_FALSE(zwin_test::WriteSurfacePng(&none, path)) << "no bits, no picture";
}

}  // namespace
