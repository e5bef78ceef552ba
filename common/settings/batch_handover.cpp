// One-shot hand-over of batch-install values.
#include "settings/batch_handover.h"

#include "settings/settings_hooks.h"
#include "settings/setup_services.h"
#include "settings/context.h"
#include "settings/context_seams.h"
#include "zwin/spooler.h"

namespace {

struct JobFieldBit {
  DWORD bit;
  int item;
};

// The job-information value bits and their items.
constexpr JobFieldBit kJobFieldBits[] = {
    {0x1, 203},   {0x2, 204},   {0x4, 207},    {0x8, 202},    {0x10, 206},   {0x20, 231},
    {0x40, 232},  {0x80, 208},  {0x800, 1112}, {0x1000, 1113}, {0x2000, 1114},
};

int ReadUserCode(SettingsContext* context) {
  if (!context || !context->items || context->items->count < 203) return 0;
  return DrvReadItemByName(context->printerHandle, context, &context->items->rows[203 - 1]);
}

DWORD DeleteValue(HANDLE printer, const WCHAR* valueName) {
  return DeletePrinterDataW(printer, const_cast<LPWSTR>(valueName));
}

}  // namespace

const BatchHandOverOps g_batchHandOverOps = {
    up::JcLoadItemsFromPrinterData, up::JcStoreValues, ReadUserCode, SetDrvInstSet, DeleteValue,
};

const WCHAR* BatchHandOverValueName(DWORD bit) {
  for (const JobFieldBit& field : kJobFieldBits)
    if (field.bit == bit) return g_itemRows[field.item - 1].name;
  return nullptr;
}

DWORD BatchHandOverRun(SettingsContext* context, const PRINTER_INFO_2W* printerInfo, const BatchHandOverOps* ops) {
  if (!context || !ops) return 0;
  const WCHAR* section = PrinterNameGetFromInfo(context, printerInfo);
  const WCHAR* iniPath = BatchIniPath(context);
  if (!section || !section[0] || !iniPath || !GetDrvInstSet(iniPath, section)) return 0;

  // Only what was read is handed over, and only what was handed over may be
  // deleted afterwards.
  DWORD handedOver = 0;
  DWORD read = ops->loadItems(context, kBatchJobFieldMask) & kBatchJobFieldMask;
  if (read && ops->storeValues(context, read) == 0) handedOver |= read;
  if (ops->readUserCode(context) && ops->storeValues(context, kBatchUserCodeMask) == 0)
    handedOver |= kBatchUserCodeMask;

  // The marker goes even when the plug-in refused: the hand-over is one-shot.
  if (!ops->setDrvInstSet(iniPath, section, 0)) return 0;

  // The values (passwords among them) leave printer data once the plug-in
  // holds them; a failed delete leaves the creation alone.
  DWORD deleted = 0;
  for (const JobFieldBit& field : kJobFieldBits) {
    if (!(handedOver & field.bit)) continue;
    const WCHAR* name = BatchHandOverValueName(field.bit);
    if (name && ops->deleteValue(context->printerHandle, name) == ERROR_SUCCESS) deleted |= field.bit;
  }
  return deleted;
}
