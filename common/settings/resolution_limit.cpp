// The resolution limit: a page the device cannot image at the chosen
// resolution lowers it to 600 dpi. Also derived item 835 and the constraint
// pass, which enter it.
#include <zwin/devmode.h>

#include "settings/cond_eval.h"
#include "settings/build_switches.h"
#include "settings/binding_resolution.h"
#include "settings/capability_lists.h"
#include "settings/context.h"
#include "settings/derived_items.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/paper_geometry.h"

namespace {

// Reads the item as its low 32 bits taken as signed, so a stored 0xFFFFFFFF reads as -1 and
// negative values compare as negative.
LONG ItemSigned(SettingsContext* context, WORD item) {
  return static_cast<LONG>(static_cast<ULONG>(ItemGet(context, item, nullptr)));
}

// The context's item areas are read as its device mode, with no copy.
DriverDevmode* DevmodeOf(SettingsContext* context) { return reinterpret_cast<DriverDevmode*>(context->itemAreas); }

// Item 835 reads the limit, and the limit runs the geometry, whose paper
// checks evaluate programs that may read item 835 again. While the limit
// runs, item 835's in-progress mark of the dispatcher stays set, so such a
// nested read answers 0 and the chain ends.
class OverCheckMark {
 public:
  // A null context, the template context, or one sharing the template's work area or items takes
  // no mark, so the template's memo is never touched. The bit number is the item's offset among
  // derived items, giving word bit>>5 and mask 1<<(bit&31): bit 37 is word 1, mask 1<<5. An
  // already set bit belongs to an outer entry, and this one leaves it alone.
  explicit OverCheckMark(SettingsContext* context) {
    const SettingsContext* tmpl = GetTemplateContext();
    if (!context || context == tmpl || !context->workArea || context->workArea == tmpl->workArea ||
        context->items == tmpl->items) {
      return;
    }
    int bit = kResolutionOverCheckItem - kDerivedItemFirst;
    word_ = &context->workArea->memo.inProgress[bit >> 5];
    mask_ = 1u << (bit & 31);
    if (*word_ & mask_) word_ = nullptr;  // an outer entry owns the mark
    else *word_ |= mask_;
  }
  // Clears the bit only when this instance set it, so an inner entry never ends the outer entry's
  // mark early.
  ~OverCheckMark() {
    if (word_) *word_ &= ~mask_;
  }
  // Copies are not allowed, because a copy would clear the same bit a second time.
  OverCheckMark(const OverCheckMark&) = delete;
  OverCheckMark& operator=(const OverCheckMark&) = delete;

 private:
  // Null when this instance owns no mark.
  DWORD* word_ = nullptr;
  DWORD mask_ = 0;
};

// Resolutions up to 600 dpi pass at once. Above that, an item 227 of 2 or less uses the 32-bit dot
// limit: on the source paper when item 46 is 1024, on the destination paper otherwise. A larger
// item 227 needs both the destination paper and the scaled source paper within the full dot limit.
bool WithinLimits(SettingsContext* context) {
  if (ItemSigned(context, 14) <= 600) return true;
  ULONGLONG loadShare = ItemGet(context, 227, nullptr);
  if (loadShare <= 2) {
    return ItemGet(context, 46, nullptr) == 1024 ? IsSrcPaperWithinDotLimit32(context) != 0
                                                 : IsDstPaperWithinDotLimit32(context) != 0;
  }
  return IsDstPaperWithinDotLimit(context) && IsScaledPaperWithinDotLimit(context);
}

// The compare is unsigned, so a negative width or length reads as huge and fails.
bool BothWithin(SettingsContext* context, WORD width, WORD length, ULONG limit) {
  return static_cast<ULONG>(ItemGet(context, width, nullptr)) <= limit &&
         static_cast<ULONG>(ItemGet(context, length, nullptr)) <= limit;
}

}  // namespace

// Answers 0 for every context, so GetResolutionLimit always takes the limit from the geometry.
LONG GetLockedPrintQuality(SettingsContext*) { return 0; }

// Answers 0 when no lowering is due, else kResolutionLimitDpi. Which 0 works on item 14 and which
// 1 on item 38; mode 0 is the set form and mode 1 the check form. A null context, or one without
// item areas, answers 0.
WORD GetResolutionLimit(SettingsContext* context, int which, int mode) {
  if (!context || !context->itemAreas) return 0;
  OverCheckMark mark(context);
  DriverDevmode* devmode = DevmodeOf(context);
  WORD item = which == 0 ? 14 : 38;
  bool lock = false;
  LONG previous = 0;
  LONG lockedX = 0;
  // With capability 2 on and a resolution lock whose row is found, the item takes the row's x dpi
  // for the checks. Its earlier value is kept for the comparison at the end.
  if (IsCapabilityOn(context, 2) && IsResolutionLocked(context)) {
    const ResolutionRow* row = ResolutionFindById(static_cast<WORD>(ItemGet(context, 10434, nullptr)));
    if (row) {
      lock = true;
      previous = ItemSigned(context, item);
      lockedX = row->xDpi;
      ItemSet(context, item, static_cast<ULONG>(lockedX));
    }
  }
  LONG limit = which == 0 ? GetLockedPrintQuality(context) : 0;
  if (limit != 0) {
    if (lock && lockedX < limit) limit = lockedX;
  } else {
    if (which == 1) {
      SyncResolutionItems(devmode, context);
    } else {
      SetResolutionItemsFromPrintQuality(devmode, context);
    }
    DWORD both = DM_PAPERLENGTH | DM_PAPERWIDTH;
    // The source paper comes from the public fields only for which 0, and only when both paper
    // length and paper width are flagged in dmFields; otherwise it comes from paper item 8.
    if (which == 0 && (devmode->pub.dmFields & both) == both) {
      SetSrcPaperGeometryFromPublic(devmode, context);
    } else {
      SetSrcPaperGeometry(ItemSigned(context, 8), 8, context, devmode);
    }
    SetDstPaperGeometry(ItemSigned(context, 46), 46, context, devmode);
    limit = WithinLimits(context) ? 0 : kResolutionLimitDpi;
  }
  // Under a lock, the check form drops a limit the earlier value already meets, and the set form
  // drops only one it equals. Earlier 300 with limit 600 gives 0 to check but 600 to set; earlier
  // 600 gives 0 in both forms.
  if (lock && (mode == 1 ? previous <= limit : previous == limit)) limit = 0;
  return static_cast<WORD>(limit);
}

WORD GetResolutionLimitToSet(SettingsContext* context, int which) { return GetResolutionLimit(context, which, 0); }

WORD GetResolutionLimitToCheck(SettingsContext* context, int which) { return GetResolutionLimit(context, which, 1); }

int DeriveResolutionOverCheck(SettingsContext* context, int which) {
  return GetResolutionLimitToCheck(context, which) == 0 ? 1 : 0;
}

int IsDstPaperWithinDotLimit(SettingsContext* context) { return BothWithin(context, 48, 47, kDotLimit) ? 1 : 0; }

int IsDstPaperWithinDotLimit32(SettingsContext* context) { return BothWithin(context, 48, 47, kDotLimit32) ? 1 : 0; }

int IsSrcPaperWithinDotLimit32(SettingsContext* context) { return BothWithin(context, 41, 40, kDotLimit32) ? 1 : 0; }

int IsScaledPaperWithinDotLimit(SettingsContext* context) {
  // 64 bits: the items may hold any value before the checks clamp them.
  LONGLONG width = ItemSigned(context, 41);
  LONGLONG length = ItemSigned(context, 40);
  ULONGLONG scaleType = ItemGet(context, 87, nullptr);
  // With item 55 at 1 and a scale type other than 2, width scales by the horizontal percent.
  // Length scales by the horizontal percent for type 1, else by the vertical one. Width 5000 at
  // 150 gives 7500.
  if (ItemGet(context, 55, nullptr) == 1 && scaleType != 2) {
    LONGLONG scaleH = static_cast<SHORT>(ItemGet(context, 89, nullptr));
    LONGLONG scaleV = static_cast<SHORT>(ItemGet(context, 90, nullptr));
    width = width * scaleH / 100;
    length = length * (scaleType == 1 ? scaleH : scaleV) / 100;
  } else if (ItemGet(context, 56, nullptr) == 1 && ItemGet(context, 91, nullptr) == 9) {
    ULONGLONG type = ItemGet(context, 92, nullptr);
    if (type == 32769) {
      if (width < length) width *= 2;
      else length *= 2;
    } else if (type > 32769) {
      LONGLONG factor = static_cast<LONGLONG>(type) - 32768;
      width *= factor;
      length *= factor;
    }
  }
  return width <= static_cast<LONGLONG>(kDotLimit) && length <= static_cast<LONGLONG>(kDotLimit) ? 1 : 0;
}

// Lowers item 14 to the limit when one is due and flags print quality in dmFields. It then
// recomputes the resolution items and both paper geometries, and runs every item action. It always
// answers 0; without a context or item areas nothing happens.
int ApplyConstraintPass(SettingsContext* context) {
  if (!context || !context->itemAreas) return 0;
  DriverDevmode* devmode = DevmodeOf(context);
  WORD limit = GetResolutionLimitToSet(context, 0);
  if (limit != 0) ItemSet(context, 14, limit);
  devmode->pub.dmFields |= DM_PRINTQUALITY;
  SetResolutionItemsFromPrintQuality(devmode, context);
  SetSrcPaperGeometry(ItemSigned(context, 8), 8, context, devmode);
  SetDstPaperGeometry(ItemSigned(context, 46), 46, context, devmode);
  RuleRunAllItemActions(context);
  return 0;
}
