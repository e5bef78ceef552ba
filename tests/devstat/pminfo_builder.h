// Peripheral-management data as a monitor hands it over: a PMInfo row of
// slots, lists of item pointers, items, texts and numbers, every block of
// exactly its size (so a read past one fails under AddressSanitizer) and
// owned by the builder. Uses only the public header.
#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devstat.h"

namespace devstat_test {

class PmInfoBuilder {
 public:
  PmInfoBuilder() : info_(Block<PMInfo>()) {}

  PMInfo* info() { return info_; }

  // A zero-filled block of exactly sizeof(T) bytes.
  template <typename T>
  T* Block() {
    blocks_.push_back(std::make_unique<unsigned char[]>(sizeof(T)));
    return reinterpret_cast<T*>(blocks_.back().get());
  }
  template <typename T>
  T* Item() {
    return Block<T>();
  }
  const char* Text(const std::string& text) {
    blocks_.push_back(std::make_unique<unsigned char[]>(text.size() + 1));
    std::memcpy(blocks_.back().get(), text.c_str(), text.size() + 1);
    return reinterpret_cast<const char*>(blocks_.back().get());
  }
  const uint32_t* Number(uint32_t value) {
    auto* n = Block<uint32_t>();
    *n = value;
    return n;
  }
  // A list of exactly these item pointers in `slot`; its count is their
  // number unless `count` says otherwise.
  PMInfoList* List(int slot, const std::vector<const void*>& items, std::optional<uint32_t> count = std::nullopt) {
    auto* list = Block<PMInfoList>();
    list->count = count.value_or(static_cast<uint32_t>(items.size()));
    if (!items.empty()) {
      blocks_.push_back(std::make_unique<unsigned char[]>(items.size() * sizeof(void*)));
      list->items = reinterpret_cast<void**>(blocks_.back().get());
      for (size_t i = 0; i < items.size(); ++i) list->items[i] = const_cast<void*>(items[i]);
    }
    info_->slot[slot] = list;
    return list;
  }
  void Slot(int slot, const void* p) { info_->slot[slot] = const_cast<void*>(p); }

  PMTrayItemA* TrayA(const char* name, uint32_t width, uint32_t height) {
    auto* t = Item<PMTrayItemA>();
    t->name = name ? Text(name) : nullptr;
    t->width = width;
    t->height = height;
    return t;
  }
  PMTrayItemB* TrayB(const char* name, uint32_t width, uint32_t height) {
    auto* t = Item<PMTrayItemB>();
    t->name = name ? Text(name) : nullptr;
    t->width = width;
    t->height = height;
    return t;
  }

 private:
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  PMInfo* info_;
};

// An absent pointer of either spelling.
inline const char* AbsentText() { return static_cast<const char*>(PMINFO_ABSENT); }

}  // namespace devstat_test
