// Simplest answers of the functions context creation needs from later work.
// Each body is replaced by the work that builds it; see docs/seams.md.
#include "settings/context_seams.h"

#include "services/memory.h"
#include "services/spooler_query.h"
#include "settings/context.h"
#include "zwin/files.h"

ItemAreas* DmCreateDefault(SettingsContext* context, int) {
  // seam: DmCreateDefault of the device-mode build fills the model defaults
  auto* areas = static_cast<ItemAreas*>(MemAlloc(sizeof(ItemAreas)));
  if (areas) DmWriteHeader(areas, context);
  return areas;
}
