// The preset-list refresh in the application-API library: it asks nothing
// and refreshes as after OK.
#include "../setup/refresh_fixture.h"
#include "setup/preset_refresh.h"
#include "zwin/dialogs.h"

namespace {

using batch_test::Refresh;

TEST_F(Refresh, TheApplicationApiRefreshesWithoutAsking) {
  // No answer is queued: a message box would find none.
  EXPECT_EQ(1, PresetListRefresh(context_.get(), 1));
  EXPECT_TRUE(zwin::test::MessageBoxes().empty());
  EXPECT_EQ(List(), u"Other;Preset 2;");
}

}  // namespace
