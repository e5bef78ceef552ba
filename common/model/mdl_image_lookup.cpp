// Descriptor lookup and model default over an image that is not attached to
// a context; the compiler reads the header under construction this way.
#include "model/mdl_image.h"

const ItemDescriptor* MdlImageFindDescriptor(WORD item, const ModelImage* image) {
  if (!image || item == 0) return nullptr;
  int slot = MdlSlotIndex(item);
  if (slot >= 0) return image->header.slots[slot];
  for (const ItemDescriptor* d = image->header.descriptors; d; d = d->next) {
    if (d->item == item) return d;
  }
  return nullptr;
}

LONG MdlImageGetDefaultValue(WORD item, const ModelImage* image) {
  const ItemDescriptor* d = MdlImageFindDescriptor(item, image);
  if (!d || !d->values) return 0;
  switch (d->type & 0xFF) {
    case MDL_TYPE_PICK_ONE: {
      const auto* entry = static_cast<const OptionEntry*>(d->values);
      for (WORD i = 0; entry && i < d->defaultValue; ++i) entry = entry->next;
      return entry ? static_cast<LONG>(static_cast<WORD>(entry->optionId)) : 0;
    }
    case MDL_TYPE_BOOLEAN:
      return static_cast<LONG>(static_cast<DWORD>(static_cast<const BooleanValues*>(d->values)->defaultValue));
    case MDL_TYPE_NUMERIC:
      return static_cast<const NumericRange*>(d->values)->defaultValue;
    case MDL_TYPE_STRING:
      return static_cast<const StringFormat*>(d->values)->defaultValue;
    default:
      return 0;
  }
}
