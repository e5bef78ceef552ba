// The buffer convention every text-answering export shares.
#include "exclusion/exclusion_handle.h"

#include <cstring>

int ExcCopyAnswer(const char* text, int length, int size, char* buffer, int* sizeOut) {
  if (length < 0) length = 0;
  if (sizeOut) *sizeOut = length;
  if (length == 0) return 0;
  // A null buffer is never written through, whatever size comes with it.
  if (!buffer || !text || size < length) return 1;
  std::memcpy(buffer, text, static_cast<size_t>(length));
  return 0;
}
