// The band's image path: the fallback encoder row by row, and an image that
// cannot be written failing the job.
#include <cstring>
#include <vector>

#include "device_fixture.h"
#include "entry/ddi_entries.h"
#include "image/image_paths.h"
#include "state/state.h"
#include "records/job_format.h"

namespace gr_device_test {
namespace {

class ImagePathTest : public BareDevice {
 protected:
  // Joins each block's written part, from its data start to its cursor, in chain order.
  std::vector<BYTE> Pending() {
    std::vector<BYTE> out;
    for (GrStreamBlock* b = device_->stream.head; b != nullptr; b = b->next)
      out.insert(out.end(), GrBlockData(b), b->cursor);
    return out;
  }
};

TEST_F(ImagePathTest, RowByRowOneBitImageCarriesTheLeadBytesInItsHead) {
  // 3 rows of 32 pixels: 4 bytes a row.
  const BYTE bits[12] = {0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24, 0x31, 0x32, 0x33, 0x34};
  const BYTE palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
  // Trace: 3 rows of 4 bytes is 12 bytes of pixels, so the record is a 64-byte head plus 12 and
  // its length field at offset 4 holds 76. The 6 palette bytes sit at 56, and the first two pixel
  // bytes at 62 and 63 close the head. The body then holds the other 10 pixel bytes and 2 zero
  // bytes, keeping it at 12.
  ASSERT_NE(GrImageRecordByRows(&device_->stream, 5, 6, 32, 3, 0, 0, 32, 3, 0, bits, palette, FALSE), nullptr);
  std::vector<BYTE> record = Pending();
  ASSERT_EQ(record.size(), 64u + 12u);
  DWORD length;
  std::memcpy(&length, &record[4], 4);
  EXPECT_EQ(length, 76u);
  EXPECT_EQ(record[2], 0);  // kind 0 with a palette
  EXPECT_EQ(0, std::memcmp(&record[56], palette, 6));
  EXPECT_EQ(record[62], 0x11);
  EXPECT_EQ(record[63], 0x12);
  const BYTE rows[12] = {0x13, 0x14, 0x21, 0x22, 0x23, 0x24, 0x31, 0x32, 0x33, 0x34, 0, 0};
  EXPECT_EQ(0, std::memcmp(&record[64], rows, 12));
}

TEST_F(ImagePathTest, ARowThatCannotBeReservedLeavesNoHead) {
  std::vector<BYTE> bits(4000 * 8, 0x5A);
  GrStreamMark before;
  // Marks the stream so the record count can be compared after the failed call.
  GrMarkStream(&device_->stream, &before);
  zwin::test::FailAllocations(0);
  // 1000 pixels of kind 4: 3000-byte rows, the fourth needs a new block.
  EXPECT_EQ(GrImageRecordByRows(&device_->stream, 0, 0, 1000, 8, 0, 0, 1000, 8, 4, bits.data(), nullptr, FALSE),
            nullptr);
  zwin::test::StopFailingAllocations();
  EXPECT_TRUE(Pending().empty());
  EXPECT_EQ(device_->stream.recordCount, before.recordCount);
  EXPECT_EQ(device_->flags & GR_PDEV_WRITE_FAILED, 0u);
}

TEST_F(ImagePathTest, AnImageNeitherEncoderCanWriteFailsTheJob) {
  // Sent as grey in the split form: 40 rows of 1000 bytes need a new block.
  std::vector<BYTE> bits(3000 * 40, 0x5A);
  zwin::test::FailAllocations(0);
  // When no encoder can reserve space, the stream is left empty and the device is flagged, so the
  // job fails.
  EXPECT_FALSE(GrSendImage(device_, 0, 0, 1000, 40, 0, 0, 1000, 40, 4, bits.data(), nullptr, FALSE));
  zwin::test::StopFailingAllocations();
  EXPECT_TRUE(Pending().empty());
  EXPECT_NE(device_->flags & GR_PDEV_WRITE_FAILED, 0u);
}

}  // namespace
}  // namespace gr_device_test

namespace gr_device_test {
namespace {

class BandingTest : public BareDevice {};

// A 64-row printable page drawn in 32-row bands. StartBanding moves the origin to 0, then NextBand
// gives 32, 64 and -1. The band starting exactly at the page end at 64 is still reported, which
// makes three bands, and the page is closed afterwards.
TEST_F(BandingTest, AnExactMultipleOfTheBandHeightGivesOneMoreBand) {
  device_->rasterMode = 1;
  device_->pageWidthPixels = device_->printableWidth = 64;
  device_->pageHeightPixels = device_->printableLength = 64;
  device_->resolution = 600;
  ASSERT_NE(GrClipCacheCreate(device_), nullptr);
  HBITMAP bitmap = EngCreateBitmap({64, 32}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ* locked = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(locked, nullptr);
  SURFOBJ band = *locked;
  band.dhpdev = reinterpret_cast<DHPDEV>(device_);
  ASSERT_TRUE(DrvStartPage(&band));
  // Starts at 7,7 to show that StartBanding overwrites the origin.
  POINTL origin = {7, 7};
  ASSERT_TRUE(DrvStartBanding(&band, &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  std::vector<LONG> origins;
  // At most 4 calls, stopping at -1, so banding that never ends cannot hang the test.
  for (int i = 0; i < 4 && origin.y != -1; i++) {
    ASSERT_TRUE(DrvNextBand(&band, &origin));
    origins.push_back(origin.y);
  }
  EXPECT_EQ(origins, (std::vector<LONG>{32, 64, -1}));
  EXPECT_EQ(device_->bandCount, 3);
  EXPECT_EQ(device_->flags & GR_PDEV_PAGE_OPEN, 0u);
  EngUnlockSurface(locked);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
}

TEST_F(BandingTest, ABandThatCannotBeSentFailsThePage) {
  device_->rasterMode = 1;
  device_->pageWidthPixels = device_->printableWidth = 4000;
  device_->pageHeightPixels = device_->printableLength = 64;
  device_->resolution = 600;
  ASSERT_NE(GrClipCacheCreate(device_), nullptr);
  HBITMAP bitmap = EngCreateBitmap({4000, 32}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* locked = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(locked, nullptr);
  SURFOBJ band = *locked;
  band.dhpdev = reinterpret_cast<DHPDEV>(device_);
  ASSERT_TRUE(DrvStartPage(&band));
  POINTL origin = {};
  ASSERT_TRUE(DrvStartBanding(&band, &origin));
  // With allocations failing, NextBand cannot send the band's 24-bit image; the write-failed flag
  // then stays set and refuses the next page.
  zwin::test::FailAllocations(0);
  EXPECT_FALSE(DrvNextBand(&band, &origin));
  zwin::test::StopFailingAllocations();
  EXPECT_NE(device_->flags & GR_PDEV_WRITE_FAILED, 0u);
  // Later drawing and pages fail.
  EXPECT_FALSE(DrvStartPage(&band));
  EngUnlockSurface(locked);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
}

}  // namespace
}  // namespace gr_device_test
