// The build switches.
#include <gtest/gtest.h>

#include "settings/build_switches.h"
#include "settings/context.h"

namespace {

TEST(BuildSwitches, Capabilities) {
  // Capability ids 0 through 5 must read as on even with a null context.
  for (WORD id = 0; id <= 5; ++id) EXPECT_EQ(1, IsCapabilityOn(nullptr, id)) << id;
  // Ids just past that range, and the WORD maximum 65535, must read as off.
  for (WORD id : {6, 7, 100, 65535}) EXPECT_EQ(0, IsCapabilityOn(nullptr, static_cast<WORD>(id))) << id;
}

TEST(BuildSwitches, FeatureBits) {
  // Of bits 0 to 199, only bits 7 and 23 may read as on.
  for (UINT bit = 0; bit < 200; ++bit) EXPECT_EQ(bit == 7 || bit == 23 ? 1 : 0, IsFeatureBitOn(bit)) << bit;
}

TEST(BuildSwitches, DriverVariantFlags) {
  ContextWorkArea work = {};
  // The template is copied, so pointing the copy at a local work area leaves the template itself
  // unchanged.
  SettingsContext context = *GetTemplateContext();
  context.workArea = &work;
  work.driverVariantFlags = 0x5;
  EXPECT_EQ(1, IsDriverVariantFlagSet(&context, 1));
  EXPECT_EQ(1, IsDriverVariantFlagSet(&context, 6));
  EXPECT_EQ(0, IsDriverVariantFlagSet(&context, 2));
  // A null context reads as unset for every id.
  EXPECT_EQ(0, IsDriverVariantFlagSet(nullptr, 1));
  EXPECT_EQ(0, IsDriverVariantFlagSet(GetTemplateContext(), 1));
}

}  // namespace
