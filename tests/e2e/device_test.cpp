// The device configuration end to end: zelmprint query against the
// packaged bidi stand-in.
#include "e2e_fixture.h"
#include "zwin/profile.h"

namespace e2e_test {
namespace {

class DeviceTest : public E2eTest {};

TEST_F(DeviceTest, QueryShowsTheDeviceItems) {
  std::string output;
  ASSERT_EQ(Run("install --root " + Root(), &output), 0) << output;
  ASSERT_EQ(Run("query --root " + Root(), &output), 0) << output;
  for (const char* line : {"query: 1", "zdmTrayField0 = 1", "zdmSourceOptionTypeDuplex = 1",
                           "zdmPrinterMemory = 256", "zdmSystemVersion = \"SYS 2.10\"", "printer data BidiFlag: 1",
                           "device mode bidi active: 1", "device mode BidiFunc: 0x1", "device cache section: 0"})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  // A device that does not answer: the query fails.
  const std::u16string scenario = zwin::setup::DriverDirectory() + u"zelmbidi64.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZELM Sample", u"Ready", u"0", scenario.c_str()));
  EXPECT_EQ(Run("query --root " + Root(), &output), 1) << output;
  EXPECT_NE(output.find("query failed: the device query failed"), std::string::npos) << output;
  EXPECT_EQ(Run("query", &output), 2);
}

}  // namespace
}  // namespace e2e_test
