// zelmexc.dll by name, every export through GetProcAddress.
#include <cstring>
#include <vector>

#include "module_fixture.h"

// Declared with C linkage because ApplicationRoad is compiled as C; a C++ declaration would look
// for a mangled name.
extern "C" int ApplicationRoad(ZELMDrvCheckAPIVerProc checkApiVer, ZELMDrvEnableProc enable, ZELMDrvInitProc init,
                               ZELMDrvGetCapsProc getCaps, ZELMDrvGetLastErrorProc getLastError,
                               ZELMDrvDisableProc disable, const char* printer);

namespace exc_module_test {
namespace {

// A nonzero answer is the number of the first step of the C road that went wrong.
TEST_F(ExcModule, AnApplicationInC) {
  EXPECT_EQ(ApplicationRoad(x.checkApiVer, x.enable, x.init, x.getCaps, x.getLastError, x.disable, "ZELM Sample"),
            0);
}

TEST_F(ExcModule, EveryExportAnswers) {
  EXPECT_EQ(x.checkApiVer("ZELM Sample"), 16);
  ZELMDRVHANDLE h = x.enable("ZELM Sample");
  ASSERT_NE(h, 0u);
  // Without ZELMDrvInit the level stays 3: no last error, 32-byte bitmap.
  EXPECT_EQ(x.getLastError(h), -1);
  EXPECT_EQ(x.getCaps(h, 0, nullptr), 32);
  // Size 8 and level 16; after this call cap 0 answers 64 instead of 32.
  ApiInitRecord record{8, 16};
  EXPECT_EQ(x.init(1, &record), 1);
  EXPECT_EQ(x.getCaps(h, 0, nullptr), 64);
  EXPECT_EQ(x.getCaps(h, 58, nullptr), 0);
  // Both status calls fail with -1 and leave last error 2.
  EXPECT_EQ(x.getStatus(h, 37, nullptr, 1), -1);
  EXPECT_EQ(x.getLastError(h), 2);
  ZelmStatusRecord status{};
  status.version = 1;
  EXPECT_EQ(x.setStatus(h, 44, &status, nullptr, 0), -1);
  EXPECT_EQ(x.getLastError(h), 2);
  EXPECT_EQ(x.disable(h), 1);
  // A second disable still answers 1, and any call on the disabled handle then answers -1.
  EXPECT_EQ(x.disable(h), 1);
  EXPECT_EQ(x.getCaps(h, 0, nullptr), -1);
  EXPECT_EQ(x.enable("No Such Printer"), 0u);
}

// One row per capability from the ZELM_CAP_SHAPES list, each expanded to its id, shape and element
// size.
struct CapShape {
  int id;
  int shape;
  int element;
};
#define ZELM_TEST_SHAPE_ROW(id, shape, element) {id, shape, element},
const CapShape kShapes[] = {ZELM_CAP_SHAPES(ZELM_TEST_SHAPE_ROW)};
#undef ZELM_TEST_SHAPE_ROW

TEST_F(ExcModule, EveryCapabilityAtLevelSixteen) {
  ZELMDRVHANDLE h = x.enable("ZELM Sample");
  ASSERT_NE(h, 0u);
  ApiInitRecord record{8, 16};
  ASSERT_EQ(x.init(1, &record), 1);
  int answered = 0;
  for (const CapShape& c : kShapes) {
    SCOPED_TRACE(c.id);
    const int first = x.getCaps(h, c.id, nullptr);
    if (c.shape == ZELM_SHAPE_RESERVED) {
      EXPECT_EQ(first, 0);
      continue;
    }
    if (first != 0) ++answered;
    if (c.shape == ZELM_SHAPE_PAIR16 || c.shape == ZELM_SHAPE_PAIR32) {
      // Exactly the pair's bytes: a wider write is caught.
      std::vector<char> pair(static_cast<size_t>(c.shape == ZELM_SHAPE_PAIR16 ? 4 : 8));
      EXPECT_EQ(x.getCaps(h, c.id, pair.data()), first);
      continue;
    }
    // Only the list, names and pairs shapes take a counted second call; the others stop after the
    // size call.
    if (c.shape != ZELM_SHAPE_LIST && c.shape != ZELM_SHAPE_NAMES && c.shape != ZELM_SHAPE_PAIRS) continue;
    if (first <= 0) continue;
    // The second call into a buffer of exactly the count told.
    std::vector<char> list(static_cast<size_t>(first) * static_cast<size_t>(c.element));
    EXPECT_EQ(x.getCaps(h, c.id, list.data()), first);
    if (c.shape != ZELM_SHAPE_NAMES) continue;
    for (int i = 0; i < first; ++i) {
      const char* slot = list.data() + static_cast<size_t>(i) * static_cast<size_t>(c.element);
      // Each name must end with a NUL inside its own slot of element bytes.
      EXPECT_LT(strnlen(slot, static_cast<size_t>(c.element)), static_cast<size_t>(c.element)) << i;
    }
  }
  EXPECT_GT(answered, 20);
  // Trays, papers and their names on the sample printer.
  EXPECT_GT(x.getCaps(h, 2, nullptr), 0);
  // Each count must equal the count of its partner capability: 3 equals 2, and 11 equals 10.
  EXPECT_EQ(x.getCaps(h, 3, nullptr), x.getCaps(h, 2, nullptr));
  EXPECT_GT(x.getCaps(h, 10, nullptr), 0);
  EXPECT_EQ(x.getCaps(h, 11, nullptr), x.getCaps(h, 10, nullptr));
  EXPECT_EQ(x.getCaps(h, 1, nullptr), 1);
  EXPECT_EQ(x.disable(h), 1);
}

}  // namespace
}  // namespace exc_module_test
