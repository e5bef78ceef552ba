// What the control kinds share: module events, kind data blocks, the walk
// over a descriptor's offered options, and the control under a point.
#include "kinds/control_kinds.h"

#include <cstring>

#include "model/mdl_image.h"
#include "modules/ucf_modules.h"
#include "settings/allowed_values.h"
#include "settings/cond_eval.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Kind data blocks are at most this many words (the database's empty block).
constexpr int kKindBlockWords = 32;

}  // namespace

// Fields b and answered start at 0; the record returned holds whatever the modules wrote into it.
ControlEventRecord SendControlEvent(SettingsContext* context, UINT event, ControlRecord* control, LONG_PTR a) {
  ControlEventRecord record{control, a, 0, 0};
  UcfNotifyModules(context, event, &record);
  return record;
}

const WORD* KindBlock(const ControlRecord* control, WORD tag) {
  // A block counts only while kControlHasKindData is set; its first word must equal the tag asked
  // for.
  if (!control || !control->kindData || !(control->flags & kControlHasKindData)) return nullptr;
  const WORD* block = static_cast<const WORD*>(control->kindData);
  return block[0] == tag ? block : nullptr;
}

int ReadRefuseBlock(const ControlRecord* control, RefuseBlock* out) {
  const WORD* block = KindBlock(control, 4);
  if (!block) return 0;
  // 16-bit tag, 32-bit switch, 16-bit icon id: packed words.
  DWORD refuse = 0;
  // The switch DWORD starts at word 1, so it is copied out rather than read in place; the icon id
  // is word 3, after the tag word and the two words of the switch.
  std::memcpy(&refuse, block + 1, sizeof refuse);
  out->refuseWithMessage = refuse;
  out->icon = block[3];
  return 1;
}

int CheckListItemCount(const ControlRecord* control) {
  if (!control || !control->kindData || !(control->flags & kControlHasKindData)) return 0;
  const WORD* items = static_cast<const WORD*>(control->kindData);
  int n = 0;
  while (n < kKindBlockWords && items[n]) ++n;
  return n;
}

WORD CheckListRowItem(const ControlRecord* control, int row) {
  // A row beyond the array names no item.
  if (row < 0 || row >= CheckListItemCount(control)) return 0;
  return static_cast<const WORD*>(control->kindData)[row];
}

int ForEachVisibleOption(SettingsContext* context, const ControlRecord* control, int (*visit)(WORD option, void* data),
                         void* data) {
  const ItemDescriptor* descriptor = control ? control->optionNode : nullptr;
  if (!descriptor || !descriptor->values) return 0;
  int count = 0;
  // The walk ends at the end of the entries or at the first entry with option id 0; an option is
  // skipped only when it has rules and those rules hide it.
  for (const void* entry = descriptor->values; entry; entry = MdlNextValueEntry(descriptor, entry)) {
    const ItemRuleEntry* rules = nullptr;
    WORD option = MdlGetValueEntryId(descriptor, entry, &rules);
    if (!option) break;
    if (rules && CondIsOptionHidden(descriptor, option, context)) continue;
    // The option is counted before visit runs, so the count includes the option at which visit
    // stopped the walk.
    ++count;
    if (!visit(option, data)) break;
  }
  return count;
}

ControlRecord* ControlAtPoint(PageRecord* page, int x, int y) {
  if (!page || !page->controls) return nullptr;
  // Controls are tried from last to first, so where windows overlap the later control wins;
  // controls with either of state bits 0-1 set are skipped.
  for (int i = page->controlCount - 1; i >= 0; --i) {
    ControlRecord* control = &page->controls[i];
    if (!control->window || (control->state & 3)) continue;
    RECT r{};
    if (!GetWindowRect(control->window, &r)) continue;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return control;
  }
  return nullptr;
}

int ReadNumericRecord(const ControlRecord* control, NumericRecordView* out) {
  const ItemDescriptor* descriptor = control ? control->optionNode : nullptr;
  if (!descriptor || !descriptor->values || MdlBaseType(descriptor->type) != MDL_TYPE_NUMERIC) return 0;
  const NumericRange* range = static_cast<const NumericRange*>(descriptor->values);
  // The four leading fields are cut to 16 bits; the minimum and maximum keep their full width.
  out->unit = static_cast<WORD>(range->fields[0]);
  out->maxChars = static_cast<WORD>(range->fields[1]);
  out->divisor = static_cast<WORD>(range->fields[2]);
  out->pageStep = static_cast<WORD>(range->fields[3]);
  out->minimum = range->minimum;
  out->maximum = range->maximum;
  return 1;
}
