// The picture controls of the pages: the illustrations of a setting's
// options composed into one picture, with the image-quality sample's
// colour adjustment.
#include <algorithm>

#include "draw/draw_services.h"
#include "model/mdl_image.h"
#include "model/ui_tables.h"
#include "settings/allowed_values.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/item_access.h"

namespace {

constexpr DWORD kAdjustBit = 0x0002;
constexpr WORD kKindQualitySample = 1;
constexpr WORD kKindWatermark = 8;

const WORD* KindData(const ControlRecord* control, WORD tag) { return GetControlKindData(control, tag); }

}  // namespace

void PaintPictureControl(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc,
                         const RECT* rect) {
  ContextWorkArea* work = DrawState(context);
  if (!work || !control) return;
  COLORREF background = work->backgroundColour;
  const ItemDescriptor* descriptor = control->optionNode;
  if (!descriptor || !descriptor->values) return;
  bool singleList = (descriptor->type & 0xFF) == 1;
  bool single = singleList && !control->linkedControl;
  WORD current = control->item ? static_cast<WORD>(ItemValueReadUi(context, control->item)) : 0;
  DWORD flags = 0;
  if (const WORD* sample = KindData(control, kKindQualitySample)) {
    // Entries 3 to 8: brightness, contrast, saturation, red, green, blue.
    for (int i = 0; i < 6; ++i)
      work->adjustValues[i] = static_cast<LONG>(ItemGetUi(context, sample[3 + i], nullptr)) + 50;
    flags |= kAdjustBit;
  }
  if (dc) work->drawDcOverride = dc;
  else if (KindData(control, kKindWatermark)) work->backgroundColour = RGB(255, 255, 255);
  BeginComposite(context);
  for (const void* entry = descriptor->values; entry; entry = MdlNextValueEntry(descriptor, entry)) {
    const ItemRuleEntry* rules = nullptr;
    WORD option = MdlGetValueEntryId(descriptor, entry, &rules);
    if (!option) break;
    if (single && option != current) continue;
    if (rules && CondIsOptionHidden(descriptor, option, context)) continue;
    // Events 7 and 56 go to the setting modules; until they answer, the
    // pictures carry no previews and the sample's items decide the adjustment.
    if (dc && rect) {
      RECT at{0, 0, rect->right - rect->left, rect->bottom - rect->top};
      DrvDrawIllustration(context, page, control, nullptr, &at, option, flags, 1);
    } else {
      DrvDrawIllustration(context, page, control, control->window, nullptr, option, flags, 0);
    }
    if (singleList) break;
    flags = kLayoutOverlay;
  }
  if (dc && rect) {
    RECT at{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    EndComposite(context, nullptr, &at);
  } else {
    EndComposite(context, control->window, nullptr);
  }
  if (dc) work->drawDcOverride = nullptr;
  std::fill(work->adjustValues, work->adjustValues + 6, 50);
  work->backgroundColour = background;
}
