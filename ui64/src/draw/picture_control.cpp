// The picture controls of the pages: the illustrations of a setting's
// options composed into one picture, with the image-quality sample's
// colour adjustment.
#include <algorithm>
#include <iterator>

#include "draw/draw_services.h"
#include "model/mdl_image.h"
#include "model/ui_tables.h"
#include "modules/ucf_modules.h"
#include "settings/allowed_values.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/module_events.h"

namespace {

constexpr DWORD kAdjustBit = 0x0002;
constexpr WORD kKindQualitySample = 1;
constexpr WORD kKindWatermark = 8;
constexpr WORD kNoAnswer = 0xFFFF;

const WORD* KindData(const ControlRecord* control, WORD tag) { return GetControlKindData(control, tag); }

// The page pictures a module may draw a preview over, by orientation.
constexpr WORD kPortraitPages[] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016, 6017, 6019, 6021,
                                   6023, 6025, 6027, 6029, 6031, 6033, 6037, 6040, 6043, 6046, 7414};
constexpr WORD kLandscapePages[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018,
                                    6020, 6022, 6024, 6026, 6028, 6030, 6032, 6034, 6035,
                                    6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415};

bool Listed(const WORD* first, const WORD* last, WORD id) { return std::find(first, last, id) != last; }

bool PagePictureSize(WORD picture, LONG* width, LONG* height) {
  if (Listed(std::begin(kPortraitPages), std::end(kPortraitPages), picture)) {
    *width = 50;
    *height = 69;
    return true;
  }
  if (Listed(std::begin(kLandscapePages), std::end(kLandscapePages), picture)) {
    *width = 68;
    *height = 50;
    return true;
  }
  return false;
}

// Event 7: a module may draw its preview over the page picture.
void NotifyPagePicture(SettingsContext* context, ControlRecord* control, WORD picture, LONG width, LONG height,
                       HDC dc, const RECT* rect) {
  RECT at{};
  if (dc && rect) at = RECT{0, 0, rect->right - rect->left, rect->bottom - rect->top};
  else if (control->window) GetClientRect(control->window, &at);
  const IllustrationLayoutRow* row = FindIllustrationLayoutRow(picture);
  PictureDrawnEventArgs args{control, width, height, dc, &at,
                             row ? static_cast<ULONG_PTR>(row - GetIllustrationLayoutTable(nullptr)) : 0};
  UcfNotifyModules(context, kModuleEventPictureDrawn, &args);
}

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
  bool previewSent = false;
  for (const void* entry = descriptor->values; entry; entry = MdlNextValueEntry(descriptor, entry)) {
    const ItemRuleEntry* rules = nullptr;
    WORD option = MdlGetValueEntryId(descriptor, entry, &rules);
    if (!option) break;
    if (single && option != current) continue;
    // A module may give the option's adjustment (the density sample): its
    // answer is the brightness, the other values stay neutral.
    PictureValueEventArgs value{control, option, kNoAnswer};
    UcfNotifyModules(context, kModuleEventPictureValue, &value);
    if (value.answer != kNoAnswer) {
      std::fill(work->adjustValues, work->adjustValues + 6, 50);
      work->adjustValues[0] = static_cast<LONG>(value.answer) + 50;
      flags |= kAdjustBit;
      work->moduleAdjust = 1;
    }
    if (rules && CondIsOptionHidden(descriptor, option, context)) continue;
    if (dc && rect) {
      // Into the given rectangle: a list row's picture lies where its row is
      // (only event 7 names the rectangle at the composition's origin).
      DrvDrawIllustration(context, page, control, nullptr, rect, option, flags, 1);
    } else {
      DrvDrawIllustration(context, page, control, control->window, nullptr, option, flags, 0);
    }
    LONG width = 0, height = 0;
    if (!previewSent && PagePictureSize(option, &width, &height)) {
      previewSent = true;
      NotifyPagePicture(context, control, option, width, height, dc, rect);
    }
    if (singleList) break;
    flags = kLayoutOverlay;
  }
  if (dc && rect) {
    EndComposite(context, nullptr, rect);
  } else {
    EndComposite(context, control->window, nullptr);
  }
  if (dc) work->drawDcOverride = nullptr;
  std::fill(work->adjustValues, work->adjustValues + 6, 50);
  work->backgroundColour = background;
}
