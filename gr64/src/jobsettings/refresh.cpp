// GrRefreshJobSettings: at every document start the stored settings are
// reloaded and the job's device mode merged again, so a document starts
// from what the printer holds plus what the job asked for. The job fields an
// application set by escape survive the reload.
#include <cstring>

#include "doc/doc.h"
#include "jobcodes/job_codes.h"
#include "jobsettings/job_settings.h"
#include "modules/ucf_modules.h"
#include "settings/setup_services.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/devmode_public.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "store/device_cache.h"
#include "store/item_store.h"
#include "zwin/devmode.h"

const GrJobFieldRow g_grJobFields[kGrJobFieldCount] = {
    {202, 9},
    {203, 9},
    {207, 9},
    {208, 9},
    {204, 17},
    {206, 17},
    {231, 65},
    {1112, 129},
    {1113, 193},
    {1114, 33},
};

namespace {

constexpr WORD kItemTelLine = 232;
constexpr WORD kItemPreviewFlag = 561;
constexpr int kAllAreas = -1;
constexpr int kPrinterArea = 3;
constexpr int kLoadPlain = 0;
constexpr int kLoadMode2 = 2;
constexpr DWORD kFieldMax = 193;

// A job field as it stood before the reload.
struct KeptField {
  ItemRecord* record;
  BYTE text[kFieldMax];
  bool keep;
};

void KeepField(SettingsContext* settings, const GrJobFieldRow& row, KeptField* kept) {
  std::memset(kept, 0, sizeof(*kept));
  kept->record = ItemFind(settings, row.item);
  if (!kept->record) return;
  DWORD size = StorageSize(kept->record->storage);
  if (size > row.bytes) size = row.bytes;
  const BYTE* field = ItemValuePtr(settings, kept->record);
  if (!field || size == 0) return;
  // Only a text that ends inside its item, and is not empty, is put back.
  DWORD length = 0;
  while (length < size && field[length] != 0) ++length;
  if (length == 0 || length >= size) return;
  std::memcpy(kept->text, field, length);
  kept->keep = true;
}

}  // namespace

void GrWipe(void* bytes, SIZE_T count) {
  volatile BYTE* p = static_cast<volatile BYTE*>(bytes);
  while (count--) *p++ = 0;
}

int GrRefreshJobSettings(GrPdev* device, BYTE* devmode, DWORD mode, HANDLE printer, DWORD jobId) {
  SettingsContext* settings = device->settings;
  if (!settings || !settings->workArea) return 0;
  // A document without pages may have left a mark: its paper must not come
  // back on the next document's first page.
  GrSetPaperGroupASaved(settings, 0);
  GrSetPaperGroupBSaved(settings, 0);

  KeptField kept[kGrJobFieldCount];
  for (int i = 0; i < kGrJobFieldCount; ++i) KeepField(settings, g_grJobFields[i], &kept[i]);
  ULONGLONG telLine = ItemGet(settings, kItemTelLine, nullptr);

  DrvLoadAreaItems(printer, settings, kAllAreas, kLoadPlain);
  DrvLoadAreaItems(printer, settings, kPrinterArea, kLoadMode2);
  if (IsCachedBidiFlagSet(settings)) DrvRestoreCachedDeviceItems(settings);
  int merged = DmConvertFromInput(settings, reinterpret_cast<const DEVMODEW*>(devmode), mode);
  if (merged) {
    GrApplyJobPaperFit(settings);
    GrUpdateBidiActive(settings);
    for (KeptField& field : kept)
      if (field.keep) ItemValueWrite(settings, field.record, reinterpret_cast<ULONG_PTR>(field.text));
    ItemSet(settings, kItemTelLine, telLine);
  }
  GrWipe(kept, sizeof(kept));
  // A failed merge would print the job with the stored settings alone.
  if (!merged) return 0;
  GrRunJobCodeProvider(settings, printer, jobId);
  ItemSet(settings, kItemPreviewFlag, 1);
  return 1;
}

void GrApplyJobPaperFit(SettingsContext* settings) {
  constexpr WORD kItemSort = 61;
  constexpr WORD kItemFrontFunc = 348;
  constexpr UINT kEventPaperFitApplied = 37;
  constexpr short kCollateTrue = 1;
  auto* devmode = reinterpret_cast<const DEVMODEW*>(settings->itemAreas);
  if (devmode) {
    if ((devmode->dmFields & DM_COLLATE) == 0)
      ItemSet(settings, kItemSort, 0);
    else if (devmode->dmCollate == kCollateTrue)
      ItemSet(settings, kItemSort, 1);
  }
  DWORD front = static_cast<DWORD>(ItemGet(settings, kItemFrontFunc, nullptr));
  if (front & 0x8) GrFitPaperGroupA(settings);
  if (front & 0x20) GrFitPaperGroupB(settings);
  UcfNotifyModules(settings, kEventPaperFitApplied, nullptr);
}

void GrUpdateBidiActive(SettingsContext* settings) {
  int present = DmGetConnectionFlag(settings) == 1 || HasCachedBidiFlag(settings) == 0 ? IsBidiFlagSet(settings)
                                                                                       : IsCachedBidiFlagSet(settings);
  if (present)
    DmRaiseBidiActiveFlag(settings);
  else
    DmClearBidiActiveFlag(settings);
}
