// Image records: the split form with its row pieces, the 1-bit palette
// shift, grey conversion and taking a record back when a piece fails.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "records/encoders.h"
#include "stream_fixture.h"

namespace gr_test {
namespace {

const BYTE kPalette[768] = {0, 0, 0, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6};

// The payloads of every 0xF5 block of a written job, joined.
std::vector<BYTE> Payloads(const std::vector<BYTE>& job) {
  std::vector<BYTE> out;
  size_t p = 0;
  while (p + 8 <= job.size()) {
    size_t length = BlockLengths(std::vector<BYTE>(job.begin() + p, job.begin() + p + 8))[0];
    out.insert(out.end(), job.begin() + p + 8, job.begin() + p + 8 + length);
    p += 8 + length;
  }
  return out;
}

int PoolEntries(GrPool* pool) {
  int n = 0;
  for (GrPoolEntry* e = pool->first; e != nullptr; e = e->next) n++;
  return n;
}

class ImageTest : public StreamTest {};

TEST_F(ImageTest, OneBitImageOfOneRowShiftsTwoBytesIntoTheHead) {
  const BYTE row[4] = {0xAB, 0xCD, 0xEF, 0x01};
  ASSERT_NE(GrImageCommand(stream(), 10, 20, 16, 1, 0, 0, 16, 1, 0, row, kPalette, FALSE), nullptr);
  EXPECT_EQ(stream()->recordCount, 2u);  // head and one piece
  std::vector<BYTE> job = Flush();
  EXPECT_EQ(ToHex(job), ToHex(Hex("f5000000 44000000"
                                  "20000000 44000000 0a000000 14000000 1a000000 15000000"
                                  "00000000 00000000 10000000 01000000"
                                  "0a000000 14000000 10000000 01000000"
                                  "000000ffffff abcd"  // palette, first two data bytes
                                  "ef010000")));        // the rest and two zero bytes
  EXPECT_EQ(Decode(job),
            "000000 F5 commands 68 bytes\n"
            "000008   20 image format 00.00.00 1bpp length 68 bounds (10,20)-(26,21)\n"
            "           source (0,0) 16x1 px, row 4 bytes, dest (10,20) 16x1\n"
            "           palette 000000 ffffff\n"
            "           rows 4 bytes fnv1a " +
                [&] {
                  char h[16];
                  snprintf(h, sizeof(h), "%08x", ZjChecksum(row, 4));
                  return std::string(h);
                }() +
                "\n"
                "end: 1 blocks, 1 records, 0 pages\n");
}

TEST_F(ImageTest, OneBitShiftRunsThroughPiecesOfOneRowEach) {
  // Rows over 1 MiB go one per piece; each piece ends with the first two
  // bytes of the next row and the last with two zero bytes.
  const LONG perRow = 8 * 1048580;
  std::vector<BYTE> rows(2 * 1048580);
  for (size_t i = 0; i < rows.size(); i++) rows[i] = static_cast<BYTE>(i * 13 + 1);
  ASSERT_NE(GrImageCommand(stream(), 0, 0, perRow, 2, 0, 0, perRow, 2, 0, rows.data(), kPalette,
                           FALSE),
            nullptr);
  EXPECT_EQ(stream()->recordCount, 1u);  // the second piece, after the 1 MiB flush
  std::vector<BYTE> job = TakeOutput();
  std::vector<BYTE> rest = Flush();
  EXPECT_EQ(BlockLengths(job), (std::vector<DWORD>{64, 1048580}));
  EXPECT_EQ(BlockLengths(rest), (std::vector<DWORD>{0, 1048580}));
  job.insert(job.end(), rest.begin(), rest.end());
  std::vector<BYTE> payload = Payloads(job);
  std::vector<BYTE> data(payload.begin() + 62, payload.end());
  std::vector<BYTE> expected = rows;
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_TRUE(data == expected);
  std::string text = Decode(job);
  EXPECT_NE(text.find("image data 2 bytes\n"), std::string::npos) << text;
  EXPECT_NE(text.find("image data 1048580 bytes continued\n"), std::string::npos) << text;
}

struct GreyCase {
  const char* name;
  DWORD machineTypeColor;
  DWORD color;
  DWORD format;
  DWORD apiUse;
  const char* expected;
};

TEST_F(ImageTest, TwentyFourBitImagesTurnGreyOnlyForMonochromeOutput) {
  // Pixels blue, green, red: red, green, blue / white, black, (10,20,30).
  const BYTE bits[24] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0xEE, 0xEE, 0xEE,
                         255, 255, 255, 0, 0, 0, 30, 20, 10, 0xEE, 0xEE, 0xEE};
  const std::string tail = " 00000000 00000000 03000000 02000000 00000000 00000000 03000000 02000000";
  const std::string colour = ToHex(bits, 24);
  const GreyCase cases[] = {
      {"monochrome printer", 0, 2, 4, 0,
       "20003200 40000000 00000000 00000000 03000000 02000000"},
      {"monochrome chosen", 1, 1, 4, 0, "20003200 40000000 00000000 00000000 03000000 02000000"},
      {"colour", 1, 2, 4, 0, "20002400 50000000 00000000 00000000 03000000 02000000"},
      {"format word not exactly 4", 0, 2, 0x84, 0,
       "2000a400 50000000 00000000 00000000 03000000 02000000"},
      {"one reservation", 0, 2, 4, 1, "20002400 50000000 00000000 00000000 03000000 02000000"},
  };
  for (const GreyCase& c : cases) {
    SCOPED_TRACE(c.name);
    device_->machineTypeColor = c.machineTypeColor;
    device_->color = c.color;
    device_->apiUse = c.apiUse;
    ASSERT_NE(GrImageCommand(stream(), 0, 0, 3, 2, 0, 0, 3, 2, c.format, bits, kPalette, FALSE),
              nullptr);
    std::vector<BYTE> job = Flush();
    bool grey = std::string(c.expected).substr(4, 2) == "32";
    std::string data = grey ? "4c951d00 ff001200" : colour;
    EXPECT_EQ(ToHex(job).substr(16), ToHex(Hex(c.expected + tail + data)));
    Decode(job);
  }
}

TEST_F(ImageTest, RowsGoInPiecesOfAtMostOneMegabyte) {
  struct PieceCase {
    const char* name;
    LONG perRow;  // 24-bit pixels
    LONG rows;
    std::vector<DWORD> blocks;
  };
  const PieceCase cases[] = {
      {"three rows of 300000 bytes per piece", 100000, 7, {56, 900000, 900000, 0, 300000}},
      {"rows over 1 MiB one per piece", 400000, 3, {56, 1200000, 0, 1200000, 0, 1200000}},
      {"all rows in one piece", 1000, 20, {56, 60000}},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.name);
    size_t rowBytes = (static_cast<size_t>(c.perRow) * 24 + 31) / 32 * 4;
    std::vector<BYTE> bits(rowBytes * c.rows);
    for (size_t i = 0; i < bits.size(); i++) bits[i] = static_cast<BYTE>(i % 251);
    ASSERT_NE(GrImageCommand(stream(), 0, 0, c.perRow, c.rows, 0, 0, c.perRow, c.rows, 4,
                             bits.data(), nullptr, FALSE),
              nullptr);
    std::vector<BYTE> job = TakeOutput();
    std::vector<BYTE> rest = Flush();
    job.insert(job.end(), rest.begin(), rest.end());
    EXPECT_EQ(BlockLengths(job), c.blocks);
    std::vector<BYTE> payload = Payloads(job);
    ASSERT_EQ(payload.size(), 56 + bits.size());
    EXPECT_TRUE(std::equal(bits.begin(), bits.end(), payload.begin() + 56));
    Decode(job);
  }
}

TEST_F(ImageTest, PiecesCountedWithoutFlush) {
  // 3 rows of 300000 bytes fit under the flush limit: head + 1 piece + ...
  std::vector<BYTE> bits(300000 * 5);
  ASSERT_NE(GrImageCommand(stream(), 0, 0, 100000, 5, 0, 0, 100000, 5, 4, bits.data(), nullptr,
                           FALSE),
            nullptr);
  EXPECT_EQ(stream()->recordCount, 3u);  // head, 3 rows, 2 rows
  EXPECT_EQ(stream()->pendingBytes, 56u + 1500000u);
}

TEST_F(ImageTest, HeadFieldsPalettesAndRowOrder) {
  struct HeadCase {
    const char* name;
    DWORD format;
    WORD rasterMode;
    bool palette;
    BOOL bottomUp;
    const char* head;  // first 8 bytes
    size_t paletteBytes;
  };
  const HeadCase cases[] = {
      {"4 bits with palette", 1, 0, true, FALSE, "20000100 80000000", 48},
      {"8 bits with palette", 2, 0, true, FALSE, "20000200 50030000", 768},
      {"8 bits without palette", 2, 0, false, FALSE, "20002200 50000000", 0},
      {"raster mode", 2, 1, false, FALSE, "20002204 50000000", 0},
      {"caller's high bits", 0x20882, 0, false, FALSE, "2002a208 50000000", 0},
      {"bottom-up rows", 2, 0, false, TRUE, "20002200 50000000", 0},
  };
  // Three rows of 8 pixels, 8 bits each.
  BYTE rows[3][8] = {{1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3}};
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    device_->rasterMode = c.rasterMode;
    LONG perRow = (c.format & 0xF) == 1 ? 16 : 8;  // 4-bit rows of 8 bytes
    const BYTE* first = c.bottomUp ? rows[2] : rows[0];
    ASSERT_NE(GrImageCommand(stream(), 1, 2, 3, 4, 5, 6, perRow, 3, c.format, first,
                             c.palette ? kPalette : nullptr, c.bottomUp),
              nullptr);
    std::vector<BYTE> job = Flush();
    EXPECT_EQ(ToHex(job).substr(16, 16), ToHex(Hex(c.head)));
    EXPECT_EQ(ToHex(job).substr(32, 96),
              ToHex(Hex(std::string("01000000 02000000 04000000 06000000 05000000 06000000") +
                        (perRow == 16 ? "10000000" : "08000000") +
                        "03000000 01000000 02000000 03000000 04000000")));
    EXPECT_EQ(ToHex(job).substr(128, 2 * c.paletteBytes), ToHex(kPalette, c.paletteBytes));
    std::string data = ToHex(job).substr(128 + 2 * c.paletteBytes);
    std::string expected = c.bottomUp ? ToHex(rows[2], 8) + ToHex(rows[1], 8) + ToHex(rows[0], 8)
                                      : ToHex(&rows[0][0], 24);
    EXPECT_EQ(data, expected);
    Decode(job);
  }
  device_->rasterMode = 0;
}

TEST_F(ImageTest, BadImagesWriteNothing) {
  const BYTE bits[64] = {};
  struct BadCase {
    const char* name;
    LONG perRow;
    LONG rows;
    const BYTE* bits;
  };
  const BadCase cases[] = {{"no pixels per row", 0, 1, bits},
                           {"negative rows", 8, -1, bits},
                           {"no rows", 8, 0, bits},
                           {"no bits", 8, 1, nullptr},
                           {"over the reservation limit", 0x7FFFFFFF, 0x7FFFFFFF, bits}};
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (DWORD apiUse : {0u, 1u}) {
      device_->apiUse = apiUse;
      EXPECT_EQ(GrImageCommand(stream(), 0, 0, 1, 1, 0, 0, c.perRow, c.rows, 4, c.bits, nullptr,
                               FALSE),
                nullptr);
      EXPECT_EQ(stream()->recordCount, 0u);
    }
  }
}

TEST_F(ImageTest, OneReservationFormIsOneRecord) {
  const BYTE row[4] = {0xAB, 0xCD, 0xEF, 0x01};
  device_->printMethod7 = 1;
  ASSERT_NE(GrImageCommand(stream(), 10, 20, 16, 1, 0, 0, 16, 1, 0, row, kPalette, FALSE), nullptr);
  EXPECT_EQ(stream()->recordCount, 1u);
  std::vector<BYTE> job = Flush();
  EXPECT_EQ(ToHex(job).substr(16 + 112), "000000ffffffabcdef010000");
  Decode(job);
}

// A piece that cannot be reserved takes the whole record back, so no head
// claims rows that never follow.
TEST_F(ImageTest, FailedPieceRollsBackTheHeadInTheEmbeddedBlock) {
  ASSERT_NE(GrEmitPageBegin(stream(), 10, 10, 600, 600), nullptr);
  std::vector<BYTE> bits(20000 * 2);
  int entries = PoolEntries(pool_);
  zwin::test::FailAllocations(0);
  EXPECT_EQ(GrImageCommand(stream(), 0, 0, 1, 1, 0, 0, 20000, 2, 2, bits.data(), nullptr, FALSE),
            nullptr);
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(device_->flags & GR_PDEV_WRITE_FAILED, 0u);  // the job goes on
  EXPECT_EQ(stream()->recordCount, 1u);
  EXPECT_EQ(stream()->pendingBytes, 16u);
  EXPECT_EQ(stream()->first.cursor, stream()->firstData + 16);
  EXPECT_EQ(PoolEntries(pool_), entries);
  ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
  EXPECT_EQ(Decode(Flush()),
            "000000 F5 commands 20 bytes\n"
            "000008   60 page-begin 10x10 dots 600x600 dpi\n"
            "000018   61 page-end\n"
            "end: 1 blocks, 2 records, 0 pages\n");
}

TEST_F(ImageTest, FailedPieceRollsBackTheHeadsOwnBlock) {
  // Fill the embedded block so the head needs a block of its own.
  for (int i = 0; i < 2555; i++) ASSERT_NE(GrEmitClipReset(stream()), nullptr);
  std::vector<BYTE> bits(20000 * 2);
  int entries = PoolEntries(pool_);
  zwin::test::FailAllocations(1, true);  // the head's block, not the piece's
  EXPECT_EQ(GrImageCommand(stream(), 0, 0, 1, 1, 0, 0, 20000, 2, 2, bits.data(), nullptr, FALSE),
            nullptr);
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(device_->flags & GR_PDEV_WRITE_FAILED, 0u);
  EXPECT_EQ(stream()->tail, &stream()->first);
  EXPECT_EQ(stream()->first.next, nullptr);
  EXPECT_EQ(stream()->recordCount, 2555u);
  EXPECT_EQ(PoolEntries(pool_), entries);  // the head's block went back too
  // The stream goes on normally.
  ASSERT_NE(GrImageCommand(stream(), 0, 0, 1, 1, 0, 0, 20000, 2, 2, bits.data(), nullptr, FALSE),
            nullptr);
  EXPECT_EQ(BlockLengths(Flush()), (std::vector<DWORD>{10220, 56, 40000}));
}

TEST_F(ImageTest, FailedPieceAfterAFlushMadeByTheHeadItselfStillRollsBack) {
  // Ten records that fill blocks of eleven units exactly leave more than
  // 1 MiB pending and no free byte, so the head's own reservation writes the
  // chain out before it. The head was not written: a failed piece takes the
  // record back without failing the job.
  int entries = PoolEntries(pool_);
  const DWORD big = 11 * 10240;
  for (int i = 0; i < 10; i++) {
    BYTE* filler = GrReserveCommand(stream(), big);
    ASSERT_NE(filler, nullptr);
    for (DWORD k = 0; k < big; k += 4) std::memcpy(filler + k, "\x37\0\0\0", 4);
  }
  std::vector<BYTE> bits(20000 * 2);
  zwin::test::FailAllocations(1, true);  // the head's block succeeds, the piece's fails
  EXPECT_EQ(GrImageCommand(stream(), 0, 0, 1, 1, 0, 0, 20000, 2, 2, bits.data(), nullptr, FALSE),
            nullptr);
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(device_->flags & GR_PDEV_WRITE_FAILED, 0u);
  std::vector<DWORD> flushed = {0};
  for (int i = 0; i < 10; i++) flushed.push_back(big);
  EXPECT_EQ(BlockLengths(TakeOutput()), flushed);
  EXPECT_EQ(stream()->tail, &stream()->first);
  EXPECT_EQ(stream()->first.next, nullptr);
  EXPECT_EQ(stream()->pendingBytes, 0u);
  EXPECT_EQ(stream()->recordCount, 0u);
  EXPECT_EQ(PoolEntries(pool_), entries);
  // Sent again, the image goes out whole.
  ASSERT_NE(GrImageCommand(stream(), 0, 0, 1, 1, 0, 0, 20000, 2, 2, bits.data(), nullptr, FALSE),
            nullptr);
  std::vector<BYTE> job = Flush();
  EXPECT_EQ(BlockLengths(job), (std::vector<DWORD>{56, 40000}));
  Decode(job);
}

TEST_F(ImageTest, FailedPieceAfterTheHeadWasWrittenFailsTheJob) {
  // 8 rows of 300000 bytes: pieces of 3, 3 and 2 rows; the third piece
  // finds more than 1 MiB pending and writes the head out first.
  std::vector<BYTE> bits(300000 * 8);
  zwin::test::FailAllocations(2);
  EXPECT_EQ(GrImageCommand(stream(), 0, 0, 1, 1, 0, 0, 100000, 8, 4, bits.data(), nullptr, FALSE),
            nullptr);
  zwin::test::StopFailingAllocations();
  EXPECT_NE(device_->flags & GR_PDEV_WRITE_FAILED, 0u);
  std::vector<BYTE> job = TakeOutput();
  EXPECT_EQ(BlockLengths(job), (std::vector<DWORD>{56, 900000, 900000}));
  // What did go out is reported as an image without its last rows.
  ZjResult result;
  ZjDecode(job.data(), job.size(), 0, nullptr, &result);
  EXPECT_EQ(result.ok, 0);
  EXPECT_EQ(result.errorOffset, job.size());
}

}  // namespace
}  // namespace gr_test
