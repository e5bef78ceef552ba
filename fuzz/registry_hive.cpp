// Fuzz target: the key-tree file of the registry hives and of the spooler,
// as the stand-in reads it from the machine root. Whatever parses must come
// back unchanged from its own file form and be findable by name.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "registry/hive.h"

namespace {

using zwin_internal::hive::Key;

void Walk(const Key& key, size_t* keys) {
  ++*keys;
  for (const zwin_internal::hive::Value& v : key.values)
    if (zwin_internal::hive::FindValue(key, v.name) == nullptr) std::abort();
  for (const Key& sub : key.subkeys) {
    if (zwin_internal::hive::FindSubkey(key, sub.name) != &sub) std::abort();
    Walk(sub, keys);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Key root;
  if (!zwin_internal::hive::Parse(data, size, &root)) return 0;
  size_t keys = 0;
  Walk(root, &keys);
  std::vector<BYTE> once = zwin_internal::hive::Serialise(root, 7);
  Key again;
  if (!zwin_internal::hive::Parse(once.data(), once.size(), &again)) std::abort();
  if (zwin_internal::hive::Serialise(again, 7) != once) std::abort();
  return 0;
}
