// Lookup tables of the application API and the marking of the load-share
// options an instance's model offers.
#include "tables/lookup_tables.h"

#include "api/api_instance.h"
#include "flags/api_flags.h"

constinit const DWORD DrvWatermarkKinds[kDrvWatermarkKindCount] = {1, 2, 3, 128};

constinit const DrvLoadShareRow DrvLoadShareOptions[kDrvLoadShareRowCount] = {
    {0, 0, 2669},
    {0, 16, 2672},
    {1, 1, 2670},
    {1, 17, 2673},
    {2, 2, 2671},
    {3, 18, 2674},
};

constinit const WORD DrvTraySlots[kDrvTraySlotCount] = {
    1, 3, 2, 256, 261, 262, 263, 0, 0, 0, 0, 0, 0, 298, 295, 296,
    287, 288, 289, 290, 0, 0, 0, 0, 0, 11, 0, 4, 4, 286, 0, 0,
};

namespace {
constexpr WORD kItemLoadShare = 227;
}  // namespace

// The flags are the instance's own: a second printer of another model in
// the same process is offered only what its own model offers.
void DrvMarkLoadShareOptions(SettingsContext* context) {
  DrvApiState* state = DrvApiStateOf(context);
  if (!state) return;
  for (int i = 0; i < kDrvLoadShareRowCount; ++i)
    state->loadShareOffered[i] = DrvIsItemOptionHidden(kItemLoadShare, DrvLoadShareOptions[i].option, context) == 0;
}

int DrvIsLoadShareRowOffered(SettingsContext* context, int row) {
  DrvApiState* state = DrvApiStateOf(context);
  if (!state || row < 0 || row >= kDrvLoadShareRowCount) return 0;
  return state->loadShareOffered[row] != 0 ? 1 : 0;
}
