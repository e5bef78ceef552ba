// Paper statuses through the exports on the sample printer: standard codes,
// custom sizes in millimetres and inches (stored portrait, public fields in
// 0.1 mm), whole-value range checks, the public-field limit and the output
// paper's versions.
#include <cstring>

#include "api/status_handlers.h"
#include "model_fixture.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "status/status_paper.h"

namespace exc_api_test {
namespace {

using StatusPaperTest = ModelTest;

// Returns a reference into the context's own item-area bytes, read as the driver's device mode.
// Writes made by a handler are therefore visible through it right after the call.
DEVMODEW& Pub(SettingsContext* c) { return reinterpret_cast<DriverDevmode*>(GetItemAreas(c)->bytes)->pub; }

// Eight ints make 32 bytes, the size the get answers for statuses 7 and 8. Word 0 is the version,
// word 1 the paper code, and words 2 and 3 the width and length. The remaining words stay zero.
struct Rec {
  int v[8] = {};
  Rec(int version, int code, int width = 0, int length = 0) {
    v[0] = version;
    v[1] = code;
    v[2] = width;
    v[3] = length;
  }
};

// The current standard code sets DM_PAPERSIZE alone among the three paper bits. An unknown code
// such as 0x7123 is refused through the export as ZELM_ERR_REFUSED.
TEST_F(StatusPaperTest, StandardCodeSetsPaperSizeField) {
  const LONG code = Pub(ctx_).dmPaperSize;
  Rec r(1, code);
  ASSERT_EQ(ZELMDrvSetStatus(handle_, 7, r.v, nullptr, 0), 0);
  EXPECT_EQ(Pub(ctx_).dmFields & (DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH), static_cast<DWORD>(DM_PAPERSIZE));
  Rec bad(1, 0x7123);
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 7, bad.v, nullptr, 0), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), ZELM_ERR_REFUSED);
  // The caller's version word of 0 is answered as version 1, so word 0 reads 1 after the get.
  Rec out(0, 0);
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 7, out.v, 0), 32);
  EXPECT_EQ(out.v[0], 1);
  EXPECT_EQ(out.v[1], code);
}

TEST_F(StatusPaperTest, CustomSizeInDisplayUnits) {
  struct Case {
    LONG unit;  // item 171: 0 millimetre, 1 inch
    int width, length;
    int answer;
    SHORT pubWidth, pubLength;
    int backWidth, backLength;
  } const cases[] = {
      {0, 2970, 2100, 1, 2100, 2970, 2100, 2970},  // swapped into portrait
      {1, 850, 1100, 1, 2159, 2794, 850, 1100},    // 8.5 x 11 inches
      {0, 67636, 2970, -1, 0, 0, 0, 0},            // 67636 is 2100 in 16 bits: refused whole
      {0, 0, 2970, -1, 0, 0, 0, 0},
      {1, 1300, 1100, -1, 0, 0, 0, 0},  // 13 inches is wider than 305.1 mm
  };
  // Item 171 chooses the display unit before each set with code 256 (custom). Example for the inch
  // row: 850 × 1100 is 8.5 × 11 inches, which is 215.9 × 279.4 mm, stored as 2159 × 2794 in 0.1
  // mm.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ItemSet(ctx_, 171, static_cast<ULONG>(c.unit));
    Rec r(1, 256, c.width, c.length);
    // The width is taken before the call so a refused case can show that the device mode kept it.
    const SHORT before = Pub(ctx_).dmPaperWidth;
    // The export answers 0 or -1. The test maps this to the 1/-1 form used in the table.
    const int answer = ZELMDrvSetStatus(handle_, 7, r.v, nullptr, 0) == 0 ? 1 : -1;
    EXPECT_EQ(answer, c.answer);
    if (c.answer != 1) {
      EXPECT_EQ(Pub(ctx_).dmPaperWidth, before);
      continue;
    }
    // The handler writes the stored size back into the caller's record in display units and in
    // portrait order. So the 2970 × 2100 millimetre case comes back as 2100 × 2970.
    EXPECT_EQ(r.v[2], c.backWidth);
    EXPECT_EQ(r.v[3], c.backLength);
    EXPECT_EQ(Pub(ctx_).dmPaperWidth, c.pubWidth);
    EXPECT_EQ(Pub(ctx_).dmPaperLength, c.pubLength);
    // An accepted custom size sets the width and length bits and clears DM_PAPERSIZE.
    EXPECT_EQ(Pub(ctx_).dmFields & (DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH),
              static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH));
    EXPECT_EQ(Item(ctx_, 85), 0);
    Rec out(1, 0);
    // Reading back with version 1 gives code 256 and the same display-unit values that were
    // written back.
    EXPECT_EQ(ZELMDrvGetStatus(handle_, 7, out.v, 1), 32);
    EXPECT_EQ(out.v[1], 256);
    EXPECT_EQ(out.v[2], c.backWidth);
    EXPECT_EQ(out.v[3], c.backLength);
  }
}

// DrvApplyCustomPaperSize follows the same rule as the set. A 40000 × 50000 size is out of range,
// so the public width and length become 0 and only DM_PAPERSIZE stays set. A valid inch size
// converts exactly as it does in the set.
TEST_F(StatusPaperTest, ChangeReportAppliesTheSetsRule) {
  ItemSet(ctx_, 171, 0);
  Rec wide(1, 256, 40000, 50000);
  DrvApplyCustomPaperSize(ctx_, wide.v);
  EXPECT_EQ(Pub(ctx_).dmPaperWidth, 0);
  EXPECT_EQ(Pub(ctx_).dmPaperLength, 0);
  EXPECT_EQ(Pub(ctx_).dmFields & (DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH), static_cast<DWORD>(DM_PAPERSIZE));
  ItemSet(ctx_, 171, 1);
  Rec letter(1, 256, 850, 1100);
  DrvApplyCustomPaperSize(ctx_, letter.v);
  EXPECT_EQ(Pub(ctx_).dmPaperWidth, 2159);
  EXPECT_EQ(Pub(ctx_).dmPaperLength, 2794);
}

// Status 8 works on item 46. The same-size case is checked only when the sample accepts 1024. The
// direct handler calls below answer 1/-1, whereas the export answers 0/-1.
TEST_F(StatusPaperTest, OutputPaperVersions) {
  Rec same(1, 1024);
  if (ZELMDrvSetStatus(handle_, 8, same.v, nullptr, 0) == 0) {
    EXPECT_EQ(Item(ctx_, 46), 1024);
    Rec out(2, 0);
    EXPECT_EQ(ZELMDrvGetStatus(handle_, 8, out.v, 2), 32);
    EXPECT_EQ(out.v[1], 1024);
  }
  // A custom output size needs a version-2 record; version 0 reads as 1.
  for (int version : {0, 1}) {
    Rec custom(version, 448, 2100, 2970);
    EXPECT_EQ(DrvSetStatusOutPaperSize(ctx_, 8, custom.v, nullptr, 0), -1) << version;
  }
  // A get with version 1 while 448 is stored is error 6.
  ItemSet(ctx_, 46, 448);
  Rec out(1, 0);
  // Item 46 now holds 448, which a version-1 record cannot describe. The get is therefore refused
  // with ZELM_ERR_VERSION rather than returning a partial answer.
  EXPECT_EQ(DrvGetStatusOutPaperSize(ctx_, 8, out.v, 1), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), ZELM_ERR_VERSION);
  // Version 2 needs level 10.
  SetLevel(9);
  // At level 9 a version-2 record is refused for both get and set, even with a standard code.
  EXPECT_EQ(DrvGetStatusOutPaperSize(ctx_, 8, out.v, 2), -1);
  Rec v2(2, 1024);
  EXPECT_EQ(DrvSetStatusOutPaperSize(ctx_, 8, v2.v, nullptr, 0), -1);
}

}  // namespace
}  // namespace exc_api_test
