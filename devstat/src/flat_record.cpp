/*
 * Flattens the linked lists of a PrnInfoEx into the fixed arrays of a PrnInfo.
 * VokPrnInfoExToPrnInfo checks the record size, zeroes the flat record and stamps its size, and
 * then FillPrnInfo copies each group only when its flag bit is set. The option and punch fields
 * are filled whatever the flags. Lists are copied in order and stop at their array's length, and
 * strings are cut to their field size.
 */
#include "flat_record.h"

#include <cstring>
#include <iterator>

#include "frame.h"
#include "prninfoex_lists.h"
#include "text_util.h"

namespace devstat {

namespace {

constexpr DWORD kStatusSummaryTag = 0x6B;
constexpr DWORD kHardDiskInstalled = 0x10003;
constexpr WORD kOptionDuplex = 1;
constexpr WORD kOptionHardDisk = 3;

struct OptionBit {
  WORD option;
  DWORD bit;
};
const OptionBit kOptionBits[] = {{21, 0x80}, {6, 0x02}, {38, 0x40}};

const WORD kPunchOptions2[] = {12, 132, 133, 134, 137, 138, 142};
constexpr WORD kPunchOption8 = 145;

void Statuses(const PrnInfoEx* record, PrnInfo* flat) {
  const EngineStatusItem* first = record->pEngineStatus;
  // A single status passes its key through as the summary. Otherwise the summary is the low 16
  // bits of the sum of the copied codes, shifted into the high half, plus the tag. For example,
  // codes 40001 and 10002 sum to 50003 (0xC353), giving 0xC353006B. No statuses give count 0 and a
  // summary of 0x6B.
  if (first && !first->next) {
    flat->statusSummary = first->key;
    flat->statusCount = 1;
  } else {
    DWORD n = 0;
    DWORD sum = 0;
    for (const EngineStatusItem* item = first; item && n < std::size(flat->statusCodes); item = item->next) {
      flat->statusCodes[n++] = item->code;
      sum += static_cast<DWORD>(item->code);
    }
    flat->statusCount = n;
    flat->statusSummary = ((sum & 0xFFFF) << 16) + kStatusSummaryTag;
  }
  flat->hasError = record->hasError;
}

void Trays(const PrnInfoEx* record, PrnInfo* flat) {
  flat->trayWord = record->trayWord;
  DWORD n = 0;
  // n advances in the loop header, so trayCount ends up as the number of trays copied. The size
  // and media arrays share that count.
  for (const TrayInfoItem* tray = record->pTrayInfo; tray && n < std::size(flat->traySizes); tray = tray->next, ++n) {
    flat->traySizes[n] = {tray->key, tray->paperSize};
    flat->trayMedia[n] = {tray->key, tray->mediaType};
    // The level table has room for 16 trays only; it keeps its own count.
    if (n < std::size(flat->trayLevels)) {
      flat->trayLevels[n] = {tray->key, tray->paperLevel};
      flat->trayLevelCount = n + 1;
    }
  }
  flat->trayCount = n;
}

template <typename Item, size_t N>
DWORD Keys(const Item* first, uint32_t (&keys)[N]) {
  DWORD n = 0;
  // Copies keys in list order until the list or the array runs out, and returns how many were
  // copied.
  for (const Item* item = first; item && n < N; item = item->next) keys[n++] = item->key;
  return n;
}

void OutBins(const PrnInfoEx* record, PrnInfo* flat) {
  DWORD n = 0;
  for (const SmallListItem* bin = record->pOutBinInfo; bin && n < std::size(flat->outBins); bin = bin->next) {
    flat->outBins[n++] = {bin->key, bin->value};
  }
  flat->outBinCount = n;
  flat->outBinWord = record->outBinWord;
}

void Options(const PrnInfoEx* record, PrnInfo* flat) {
  flat->hardDisk = PrnInfoExHasDevice(record, kOptionHardDisk) ? kHardDiskInstalled : 0;
  flat->optionBits = 0;
  for (const OptionBit& row : kOptionBits) {
    if (PrnInfoExHasDevice(record, row.option)) flat->optionBits |= row.bit;
  }
  flat->zero6AC = 0;
  // Any option from the first set wins over option 145.
  if (PrnInfoExAnyDevice(record, kPunchOptions2, std::size(kPunchOptions2))) {
    flat->punch = 2;
  } else if (PrnInfoExHasDevice(record, kPunchOption8)) {
    flat->punch = 8;
  } else {
    flat->punch = 0;
  }
}

}  // namespace

void FillPrnInfo(const PrnInfoEx* record, PrnInfo* flat, DWORD flags) {
  if (flags & PRNINFO_STATUSES) Statuses(record, flat);
  if (flags & PRNINFO_ENGINE) {
    flat->engineState = record->engineState;
    flat->notReady = record->notReady;
    flat->statusBit22 = record->statusBit22;
    flat->noResponse = record->noResponse;
  }
  if (flags & PRNINFO_TRAYS) Trays(record, flat);
  if (flags & PRNINFO_MEMORY) {
    flat->memoryKB = record->memoryKB;
    CopyTextCut(flat->sysVersion, sizeof(flat->sysVersion), record->pSYSVersion);
  }
  if (flags & PRNINFO_EMULATIONS) {
    CopyTextCut(flat->mainProgVersion, sizeof(flat->mainProgVersion), record->pMainProgVersion);
    CopyTextCut(flat->qpsVersion, sizeof(flat->qpsVersion), record->pQPSVersion);
    flat->emulWord = record->emulWord;
    flat->emulCount = Keys(record->pLoadedEmul, flat->emulKeys);
  }
  if (flags & PRNINFO_FONTS) flat->fontCount = Keys(record->pLoadedFont, flat->fontKeys);
  if (flags & PRNINFO_DEVICE) {
    CopyTextCut(flat->modelName, sizeof(flat->modelName), record->pModelName);
    CopyTextCut(flat->makerName, sizeof(flat->makerName), record->pMakerName);
    CopyTextCut(flat->description, sizeof(flat->description), record->pDescription);
    flat->modelIndex = record->modelIndex;
  }
  if (flags & PRNINFO_OUTBINS) OutBins(record, flat);
  if (flags & PRNINFO_DUPLEX) flat->duplex = PrnInfoExHasDevice(record, kOptionDuplex) ? 1 : 0;
  // This runs for every call, whatever the flags.
  Options(record, flat);
}

}  // namespace devstat

using namespace devstat;

extern "C" DEVSTAT_API int32_t VokPrnInfoExToPrnInfo(const PrnInfoEx* record, PrnInfo* flat, uint32_t flags) {
  if (!record || !flat || !PrnInfoExSizeOk(record)) return Fail(ERROR_INVALID_PARAMETER);
  // Zeroing first leaves every group whose flag is clear at 0.
  std::memset(flat, 0, sizeof(PrnInfo));
  flat->size = PRNINFO_SIZE;
  FillPrnInfo(record, flat, flags);
  return Succeed();
}
