// samples/zelmexc-base.txt is the sample printer's command base: the
// command list of a fresh printer's defaults, with the FORCEFEED line its
// binding edge gives. ZELM_UPDATE_SAMPLE_BASE=1 rewrites it.
#include <cstdlib>
#include <fstream>

#include "exclusion_fixture.h"
#include "settings/private_fields.h"

namespace exc_test {
namespace {

using SampleBaseTest = ExclusionTest;

void FillSlot(ExclusionHandle* handle, SettingsContext* context, ULONGLONG item) {
  if (item < 1 || item > static_cast<ULONGLONG>(kExcLastContextSlot)) return;
  handle->present[item - 1] = 1;
  handle->values[item - 1] = static_cast<int>(ItemGet(context, static_cast<WORD>(item), nullptr));
}

TEST_F(SampleBaseTest, IsTheDefaultCommandListOfTheSamplePrinter) {
  // Every command of a list, and every item their values set with them.
  for (int i = 0; i < kPjlCommandCount; ++i) {
    const PjlCommandDef& row = g_pjlCommandRows[i];
    if (!(row.usage & kExcUseCommand)) continue;
    FillSlot(handle_, context_, row.item);
    const PjlValueList* list = PjlCommandValues(&row);
    for (ULONGLONG v = 0; list && v < list->count; ++v) {
      for (const PjlCondition* e = list->rows[v].extra; e; e = e->next) FillSlot(handle_, context_, e->item);
    }
  }
  Slot(kExcSlotPunchHole, 1);
  Slot(kExcSlotBooklet, 0);
  SetBase(Line("FORCEFEED", "ALL"));
  TextBuffer buffer;
  ASSERT_EQ(0, TextBufferInit(&buffer));
  ASSERT_EQ(0, ExcBuildCommandList(&buffer, handle_));
  ExcForceFeedLine(&buffer, handle_, nullptr, 1);
  std::string base(buffer.data);  // without the list's NUL
  TextBufferFree(&buffer);
  for (const char* name : {"APLPAGESIZE", "APLPAGELAYOUT", "PAPER", "TRAY", "COPIES", "FORCEFEED"}) {
    char value[kExcWordChars];
    EXPECT_EQ(1, ExcFindLineValue(base.c_str(), name, value)) << name;
  }
  if (const char* update = std::getenv("ZELM_UPDATE_SAMPLE_BASE"); update && update[0] == '1') {
    std::ofstream(std::string(ZELM_SAMPLES_DIR) + "/zelmexc-base.txt", std::ios::binary) << base;
  }
  EXPECT_EQ(SampleBase(), base);
}

}  // namespace
}  // namespace exc_test
