// Device-mode layout: sizes, header writers, identity tests.
#include "settings/devmode_layout.h"

#include <cstring>

#include "settings/os_checks.h"
#include "services/text_convert.h"

// memcpy reads fields that are not aligned, such as the private tag at byte 349.
WORD DmReadWord(const void* base, DWORD offset) {
  WORD value;
  std::memcpy(&value, static_cast<const BYTE*>(base) + offset, sizeof(value));
  return value;
}

DWORD DmReadDword(const void* base, DWORD offset) {
  DWORD value;
  std::memcpy(&value, static_cast<const BYTE*>(base) + offset, sizeof(value));
  return value;
}

void DmWriteWord(void* base, DWORD offset, WORD value) {
  std::memcpy(static_cast<BYTE*>(base) + offset, &value, sizeof(value));
}

void DmWriteDword(void* base, DWORD offset, DWORD value) {
  std::memcpy(static_cast<BYTE*>(base) + offset, &value, sizeof(value));
}

void* DmPointerSlotGet(const void* itemAreas, int index) {
  // The slot lies at 1584 + index times the pointer size. On 64-bit, index 2 is byte 1600. An
  // index outside 0-3 reads null and is ignored by the setter.
  if (!itemAreas || index < 0 || index >= kItemPointerSlotCount) return nullptr;
  void* value;
  std::memcpy(&value, static_cast<const BYTE*>(itemAreas) + kItemPointerSlotOffset + index * sizeof(void*),
              sizeof(value));
  return value;
}

void DmPointerSlotSet(void* itemAreas, int index, void* value) {
  if (!itemAreas || index < 0 || index >= kItemPointerSlotCount) return;
  std::memcpy(static_cast<BYTE*>(itemAreas) + kItemPointerSlotOffset + index * sizeof(void*), &value, sizeof(value));
}

BYTE* DmAreaFieldAddress(void* itemAreas, UINT area, UINT offset) {
  if (!itemAreas) return nullptr;
  DWORD word;
  switch (area) {
    case ITEM_AREA_DEVMODE: word = DM_OFF_AREA1; break;
    case ITEM_AREA_PRINTER: word = DM_OFF_AREA2; break;
    case ITEM_AREA_WORK: word = DM_OFF_AREA3; break;
    default: return nullptr;
  }
  // On 64-bit, area 2's offset word holds 1236, so field offset 10 of area 2 is byte 1246 of the
  // block.
  return static_cast<BYTE*>(itemAreas) + DmReadWord(itemAreas, word) + offset;
}

DWORD GetPublicDevmodeSize() { return IsWin9xPlatform() ? kPublicDevmodeSize9x : kPublicDevmodeSize; }
DWORD GetPrivateDevmodeSize() { return IsWin9xPlatform() ? kPrivateDevmodeSize9x : kPrivateDevmodeSize; }
DWORD GetTotalDevmodeSize() { return IsWin9xPlatform() ? kDriverDevmodeSize9x : kDriverDevmodeSize; }
DWORD GetPrinterAreaSize() { return kPrinterAreaSize; }
DWORD GetItemAreasSize() { return IsWin9xPlatform() ? kItemAreasBytes9x : kItemAreasBytes; }

void DmWriteHeader(void* devmode, const SettingsContext* context) {
  if (!devmode) return;
  const ModelProfile* profile =
      context && context->profile ? context->profile : GetTemplateContext()->profile;
  // The four signature bytes are written with no terminator.
  std::memcpy(static_cast<BYTE*>(devmode) + DM_OFF_SIGNATURE, "ZELM", 4);
  DmWriteDword(devmode, DM_OFF_ITEM704, 0);
  DmWriteDword(devmode, DM_OFF_PRIVATE_TAG, static_cast<DWORD>(profile->privateTag));
  DmWriteDword(devmode, DM_OFF_PRIVATE_SIZE, GetPrivateDevmodeSize());
  DmWriteDword(devmode, DM_OFF_VERSION, static_cast<DWORD>(profile->devmodeVersion));
  DmWriteAreaOffsets(devmode);
}

void DmWriteAreaOffsets(void* devmode) {
  if (!devmode) return;
  // On 64-bit the areas start at 0, 1236 and 1236 + 5264 = 6500. On 95/98/Me they start at 0, 1172
  // and 6436, and 6436 + 3580 ends at 10016.
  DWORD size = GetTotalDevmodeSize();
  DmWriteWord(devmode, DM_OFF_AREA1, 0);
  DmWriteWord(devmode, DM_OFF_AREA2, static_cast<WORD>(size));
  DmWriteWord(devmode, DM_OFF_AREA3, static_cast<WORD>(size + kPrinterAreaSize));
}

int DmIdentityCheck(const DEVMODEW* devmode, const ModelProfile* profile, int checkSize, int checkVersion) {
  if (!devmode || !profile) return 0;
  // Outside input: every byte read must lie inside the device mode.
  if (static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra < kDmIdentityBytes) return 0;
  if (DmReadDword(devmode, DM_OFF_PRIVATE_TAG) != static_cast<DWORD>(profile->privateTag)) return 0;
  if (checkSize && DmReadDword(devmode, DM_OFF_PRIVATE_SIZE) != kPrivateDevmodeSize) return 0;
  if (checkVersion && DmReadDword(devmode, DM_OFF_VERSION) != static_cast<DWORD>(profile->devmodeVersion))
    return 0;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
  // Only the low byte of the model code is compared.
  if (bytes[DM_OFF_MACHINE_ID] != static_cast<BYTE>(profile->modelCode)) return 0;
  // Sub-model: slot 0 wants byte 0, slot 1 byte 1, any other slot any byte.
  ULONG_PTR subModel = profile->subModelCode;
  if ((subModel == 0 || subModel == 1) && bytes[DM_OFF_DRIVER_TYPE] != subModel) return 0;
  return 1;
}

int DmHasPublicField(const DEVMODEW* devmode, DWORD offset, DWORD bytes) {
  // A field reaching past dmSize is absent. With dmSize 148, a 4-byte field at 148 gives 0.
  return devmode && offset + bytes <= devmode->dmSize ? 1 : 0;
}

int DmIsOwnDevmode(const DEVMODEW* devmode) {
  // Checks everything: tag, private size, version, model code and sub-model.
  return DmIdentityCheck(devmode, GetTemplateContext()->profile, 1, 1);
}
int DmIsOwnModelDevmode(const DEVMODEW* devmode) {
  // Accepts any private size and any version of the same model.
  return DmIdentityCheck(devmode, GetTemplateContext()->profile, 0, 0);
}
int DmIsOwnDevmodeAnyVersion(const DEVMODEW* devmode) {
  // Checks the private size but accepts any version, so an older own device mode can be found for
  // conversion.
  return DmIdentityCheck(devmode, GetTemplateContext()->profile, 1, 0);
}
