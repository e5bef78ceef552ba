// A context-like record built from the template: its own item rows in
// context form, a zeroed item-areas block with its area offsets, a loaded
// copy and a lock-default copy, a zeroed work area and the library's module
// rows. Pages and the shared tables are the template's.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "model/model_db.h"
#include "modules/ucf_modules.h"
#include "settings/context_test_hooks.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "support/machine_fixture.h"

namespace items_test {

class ItemContext {
 public:
  ItemContext() {
    const SettingsContext* tmpl = GetTemplateContext();
    context_ = *tmpl;
    const ItemTable* source = tmpl->items;
    rows_.resize(static_cast<size_t>(source->count));
    blocks_.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
      const ItemDbRecord& db = source->dbRows[i];
      ItemRecord& row = rows_[i];
      row.itemNumber = db.itemNumber;
      row.identifier = db.identifier;
      row.storage = db.storage;
      row.offset = db.offset;
      row.storageKind = db.storageKind;
      row.section = db.section;
      row.valueName = db.valueName;
      row.specialCode = db.specialCode;
      row.state = db.groupFlags & kItemStateMask;
      blocks_[i] = {db.valueMap, db.name};
      row.mapBlock = &blocks_[i];
      row.runtimeFlags = 0;
    }
    table_.count = source->count;
    table_.rows = rows_.data();
    context_.items = &table_;
    profile_ = *tmpl->profile;
    context_.profile = &profile_;
    live_ = std::make_unique<ItemAreas>();
    loaded_ = std::make_unique<ItemAreas>();
    lockDefault_ = std::make_unique<ItemAreas>();
    for (ItemAreas* block : {live_.get(), loaded_.get(), lockDefault_.get()}) {
      std::memset(block, 0, sizeof *block);
      DmWriteAreaOffsets(block);
    }
    context_.itemAreas = live_.get();
    work_ = std::make_unique<ContextWorkArea>();
    std::memset(static_cast<void*>(work_.get()), 0, sizeof(ContextWorkArea));
    work_->loadedCopy = loaded_.get();
    work_->lockDefaultCopy = lockDefault_.get();
    context_.workArea = work_.get();
    // The library's module rows, as every context has them.
    DWORD count = 0;
    const UcfModule* rows = GetUcfModuleTable(&count);
    zelm::test::SetContextModuleRows(&context_, rows, count);
  }
  ~ItemContext() { zelm::test::SetContextModuleRows(&context_, nullptr, 0); }
  ItemContext(const ItemContext&) = delete;
  ItemContext& operator=(const ItemContext&) = delete;

  SettingsContext* get() { return &context_; }
  ContextWorkArea* work() { return work_.get(); }
  BYTE* live() { return live_->bytes; }
  BYTE* loaded() { return loaded_->bytes; }
  BYTE* lockDefault() { return lockDefault_->bytes; }
  ItemRecord* row(WORD item) { return ItemFind(&context_, item); }

 private:
  SettingsContext context_{};
  ItemTable table_{};
  std::vector<ItemRecord> rows_;
  std::vector<ItemMapBlock> blocks_;
  ModelProfile profile_{};
  std::unique_ptr<ItemAreas> live_;
  std::unique_ptr<ItemAreas> loaded_;
  std::unique_ptr<ItemAreas> lockDefault_;
  std::unique_ptr<ContextWorkArea> work_;
};

// A fresh machine root per test and a context-like record.
class ItemsTest : public zwin_test::MachineTest {
 protected:
  SettingsContext* ctx() { return items_.get(); }
  ItemContext items_;
};

}  // namespace items_test
