// The stored watermarks as PJL SET command lines.
#include "exclusion/exc_watermark.h"

#include <cstring>

#include "exclusion/exc_interface.h"
#include "exclusion/exc_live.h"
#include "exclusion/exc_text.h"
#include "exclusion/exc_trial.h"
#include "exclusion/exc_values.h"
#include "services/ini_text.h"
#include "services/memory.h"
#include "settings/names.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "store/user_stamps_sizes.h"

// {kind, skip, value kind, item or fixed-text index}
constinit const ExcWatermarkLine ExcWatermarkLines[kExcWatermarkLineCount] = {
    {0, 0, 16, 929},
    {1, 0, 16, 930},
    {16, 2, 4, 941},
    {16, 0, 8, 942},
    {16, 0, 8, 943},
    {16, 0, 256, 0},
    {16, 0, 1, 939},
    {16, 0, 4, 935},
    {0, 0, 8, 937},
    {1, 0, 8, 952},
    {0, 0, 1, 938},
    {0, 0, 8, 944},
    {0, 0, 16, 945},
    {0, 0, 8, 946},
    {0, 0, 1, 951},
    {0, 0, 8, 948},
    {0, 0, 8, 949},
    {0, 0, 8, 950},
};

constinit const char* const ExcFixedTexts[kExcFixedTextCount] = {"WMKORDER", "PAPER"};

namespace {

constexpr WORD kItemWmKind = 117;
constexpr int kItemWmPage = 941;
constexpr int kValueKindFixed = 256;
constexpr int kBothKinds = 0xF0;

// The item's value text appended; its length (0: none).
int AppendValueText(TextBuffer* out, SettingsContext* context, const ItemDescriptor* d, ULONGLONG value, int kind) {
  int need = ExcValueToText(context, d, value, static_cast<ULONGLONG>(kind), 0, nullptr);
  if (need <= 1) return 0;
  char local[512];
  char* text = need <= static_cast<int>(sizeof local) ? local : static_cast<char*>(MemAlloc(static_cast<SIZE_T>(need)));
  if (!text) return 0;
  int written = ExcValueToText(context, d, value, static_cast<ULONGLONG>(kind), need, text) == need &&
                        TextBufferAppend(out, text, need - 1) == 0
                    ? need - 1
                    : 0;
  if (text != local) MemFree(text);
  return written;
}

void AppendTrimmed(TextBuffer* out, const char* text, bool dropLastQuote) {
  size_t length = std::strlen(text);
  if (length > 0 && dropLastQuote && text[length - 1] == '"') --length;
  if (length > 0 && !dropLastQuote && text[0] == '"') {
    ++text;
    --length;
  }
  TextBufferAppend(out, text, static_cast<int>(length));
}

void AppendBlock(TextBuffer* out, SettingsContext* context, int kind) {
  int start = out->length;
  for (int r = 0; r < kExcWatermarkLineCount; ++r) {
    const ExcWatermarkLine& row = ExcWatermarkLines[r];
    if (row.kind != kind && (row.kind & kBothKinds) == 0) continue;
    ULONGLONG value = 0;
    if (row.valueKind == kValueKindFixed) {
      // The NAME and, after it, the VALUE.
      if (row.item < 0 || row.item + 1 >= kExcFixedTextCount) continue;
      const char* name = ExcFixedTexts[row.item];
      const char* text = ExcFixedTexts[row.item + 1];
      if (!name || !text) continue;
      ExcAppendSetLine(out, name, text);
    } else {
      const ItemDescriptor* d = ExcFindDescriptor(context, row.item, 0);
      if (!d || !d->commands || !d->commands->first || !d->commands->second) continue;
      int mark = out->length;
      AppendTrimmed(out, d->commands->first, true);
      value = ItemGetUi(context, static_cast<WORD>(row.item), nullptr);
      if (AppendValueText(out, context, d, value, row.valueKind) == 0) {
        TextBufferCut(out, mark);
        continue;
      }
      AppendTrimmed(out, d->commands->second, false);
    }
    // Start and end page only while the watermark is limited to pages.
    if (row.skip && !(row.valueKind != kValueKindFixed && row.item == kItemWmPage && value != 0)) r += row.skip;
  }
  if (out->length > start) TextBufferAppend(out, "", 1);
}

}  // namespace

int ExcGetWaterMarkList(ExclusionHandle* handle, int kind, int size, char* buffer, int* sizeOut) {
  ExcCall call(handle);
  if (!call.live || !handle->context) return -1;
  SettingsContext* context = handle->context;
  if (sizeOut) *sizeOut = 0;
  if (!context->itemAreas) return -1;
  TextBuffer out;
  if (TextBufferInit(&out) != 0) return -1;
  // The walk loads every entry into the items: all of them are put back,
  // so a second call answers as the first.
  ExcTrialKeep keep;
  if (ExcTrialSave(context, &keep) != 0) {
    TextBufferFree(&out);
    return -1;
  }
  const LONG loadStatus = GetSettingsLoadStatus(context);
  // The entries' sections as the settings ini has them now: a missing one is
  // passed over, not loaded as the previous entry's values.
  char* ini = IniTextLoad(UserIniPath(context));
  // The count comes from the settings ini: a damaged one walks at most the
  // entries there can be.
  int count = StampCountGet(context);
  if (count > kStampWalkLimit) count = kStampWalkLimit;
  for (int i = 0; ini && i < count; ++i) {
    WCHAR section[kListSectionChars];
    if (!IniTextFindSection(StampSectionFormat(section, i, 0, context), ini)) continue;
    // An entry whose section is refused does not count either. The load's
    // own result reports keys the section lacks, which keep their values.
    SetSettingsLoadStatus(context, 0);
    StampLoadByIndex(context, i);
    if (GetSettingsLoadStatus(context) != 0) continue;
    ULONGLONG stored = ItemGet(context, kItemWmKind, nullptr);
    if ((stored == 1 && kind == 0) || (stored == 2 && kind != 0)) AppendBlock(&out, context, kind);
  }
  IniTextFree(ini);
  SetSettingsLoadStatus(context, loadStatus);
  ExcTrialRestore(context, &keep);
  int result = 0;
  if (out.length > 0 && TextBufferAppend(&out, "", 1) != 0) result = -1;
  if (result == 0) result = ExcCopyAnswer(out.data, out.length, size, buffer, sizeOut);
  TextBufferFree(&out);
  return result;
}
