// The page pictures' PNG writer: each kind of surface in the smallest PNG
// form that holds it, decoding to the pixels the engine reads; a file that
// cannot be written is a failure with the system's reason.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi_helpers.h"
#include "surface_png_writer.h"
#include "zwin/gdi/objects.h"

namespace {

// Each test gets the GDI fixture, whose Root() folder holds the PNG files written here.
class PngWriterTest : public gdi_test::GdiTest {};

// Index 0 is white and index 1 is black. A 1-bit surface can still come out as 1-bit grey, as the
// "mono-inverted" case expects.
HPALETTE WhiteBlack() {
  ULONG wb[2] = {0xFFFFFF, 0x000000};
  return EngCreatePalette(PAL_INDEXED, 2, wb, 0, 0, 0);
}
// Two non-grey entries, so a 1-bit surface with this palette has to be written as 8-bit RGB.
HPALETTE RedBlue() {
  ULONG rb[2] = {0xFF0000, 0x0000FF};
  return EngCreatePalette(PAL_INDEXED, 2, rb, 0, 0, 0);
}
HPALETTE Colours256() {
  ULONG c[256];
  // Entry i is red i, green 255 - i, blue i / 2. For example, 200 gives (200, 55, 100), so the
  // entries are not grey and the 8-bit case expects RGB.
  for (ULONG i = 0; i < 256; ++i) c[i] = (i << 16) | ((255 - i) << 8) | (i / 2);
  return EngCreatePalette(PAL_INDEXED, 256, c, 0, 0, 0);
}

TEST_F(PngWriterTest, EachSurfaceInItsFormDecodesToItsPixels) {
  struct Case {
    const char* name;
    ULONG format;
    HPALETTE (*palette)();
    // depth and colourType are the values expected in the PNG header for this surface and palette.
    ULONG a, b;  // the two raw values drawn
    int depth, colourType;
  } const cases[] = {
      {"mono", BMF_1BPP, gdi_test::MonoPalette, 0, 1, 1, PNG_COLOR_TYPE_GRAY},
      {"mono-inverted", BMF_1BPP, WhiteBlack, 0, 1, 1, PNG_COLOR_TYPE_GRAY},
      {"two-colours", BMF_1BPP, RedBlue, 0, 1, 8, PNG_COLOR_TYPE_RGB},
      {"grey-8", BMF_8BPP, gdi_test::GreyRampPalette, 17, 200, 8, PNG_COLOR_TYPE_GRAY},
      {"colour-8", BMF_8BPP, Colours256, 17, 200, 8, PNG_COLOR_TYPE_RGB},
      {"grey-24", BMF_24BPP, gdi_test::BgrPalette, 0x404040, 0xC0C0C0, 8, PNG_COLOR_TYPE_GRAY},
      {"colour-24", BMF_24BPP, gdi_test::BgrPalette, 0x102030, 0xC0C0C0, 8, PNG_COLOR_TYPE_RGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gdi_test::EngineDevice dev(c.palette());
    // 19 wide: a 1-bit row ends inside a byte.
    gdi_test::Bitmap bitmap(c.format, 19, 5, BMF_TOPDOWN, dev.hdev);
    ASSERT_NE(bitmap.so, nullptr);
    bitmap.Fill(c.a);
    // Each row y gets one pixel of the second value, at x = 0, 7, 14, 2, 9 for y = 0..4.
    for (LONG y = 0; y < 5; ++y) bitmap.Set((y * 7) % 19, y, c.b);
    // x = 18 is the last pixel of the last row. In a 1-bit row of 19 pixels it lies in the third
    // byte, past the two full bytes.
    bitmap.Set(18, 4, c.b);
    std::string path = Root() + "/" + c.name + ".png";
    ASSERT_TRUE(zelm_png::WriteSurfacePng(bitmap.so, path));

    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Bytes 0-7 are the PNG signature, and 8-15 are IHDR's length and type. Width and height take
    // 16-23, so bit depth is byte 24 and colour type is byte 25.
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], c.depth) << "bit depth";
    EXPECT_EQ(bytes[25], c.colourType) << "colour type";

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Every form is decoded to 8-bit RGB, so all cases compare the same way.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, which is what the index arithmetic below
    // relies on.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 19u);
    ASSERT_EQ(image.height, 5u);
    std::vector<uint32_t> expected;
    ASSERT_TRUE(zwin::gdi::ReadSurfaceRgb(bitmap.so, &expected));
    for (size_t i = 0; i < expected.size(); ++i) {
      // The three decoded bytes are packed as 0xRRGGBB, the same packing the expected values are
      // compared in.
      uint32_t got = (uint32_t(pixels[3 * i]) << 16) | (uint32_t(pixels[3 * i + 1]) << 8) | pixels[3 * i + 2];
      // i % 19 is x and i / 19 is y, because the rows are 19 pixels wide.
      ASSERT_EQ(got, expected[i]) << "pixel " << i % 19 << "," << i / 19;
    }
  }
}

TEST_F(PngWriterTest, AFileThatCannotBeWrittenIsAFailureWithItsReason) {
  gdi_test::EngineDevice dev(gdi_test::MonoPalette());
  gdi_test::Bitmap bitmap(BMF_1BPP, 8, 2, BMF_TOPDOWN, dev.hdev);
  // Preparing the source separately means the failures below come only from WritePng.
  zelm_png::PngSource source;
  ASSERT_TRUE(zelm_png::PreparePng(bitmap.so, &source));
  std::string why;
  EXPECT_FALSE(zelm_png::WritePng(source, Root() + "/no-such-folder/page.png", &why));
  // The reason is the system's text for a missing folder, not a message of the writer's own.
  EXPECT_EQ(why, "No such file or directory");
  // /dev/full takes the open and refuses the bytes.
  why.clear();
  EXPECT_FALSE(zelm_png::WritePng(source, "/dev/full", &why));
  EXPECT_EQ(why, "No space left on device");
}

}  // namespace
