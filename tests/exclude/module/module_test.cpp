// zelmexc.dll by name, every export through GetProcAddress.
#include "module_fixture.h"

extern "C" int ApplicationRoad(ZELMDrvCheckAPIVerProc checkApiVer, ZELMDrvEnableProc enable, ZELMDrvInitProc init,
                               ZELMDrvGetCapsProc getCaps, ZELMDrvGetLastErrorProc getLastError,
                               ZELMDrvDisableProc disable, const char* printer);

namespace exc_module_test {
namespace {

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
  ApiInitRecord record{8, 16};
  EXPECT_EQ(x.init(1, &record), 1);
  EXPECT_EQ(x.getCaps(h, 0, nullptr), 64);
  EXPECT_EQ(x.getCaps(h, 58, nullptr), 0);
  EXPECT_EQ(x.getStatus(h, 37, nullptr, 1), -1);
  EXPECT_EQ(x.getLastError(h), 2);
  ZelmStatusRecord status{};
  status.version = 1;
  EXPECT_EQ(x.setStatus(h, 44, &status, nullptr, 0), -1);
  EXPECT_EQ(x.getLastError(h), 2);
  EXPECT_EQ(x.disable(h), 1);
  EXPECT_EQ(x.disable(h), 1);
  EXPECT_EQ(x.getCaps(h, 0, nullptr), -1);
  EXPECT_EQ(x.enable("No Such Printer"), 0u);
}

}  // namespace
}  // namespace exc_module_test
