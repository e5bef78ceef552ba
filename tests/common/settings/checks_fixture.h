// A context-like record with a small model image compiled from text, for the
// value checks, the paper geometry and the resolution limit.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/image/image_support.h"
#include "common/items/items_fixture.h"
#include "settings/cond_eval.h"
#include "model/mdl_cache.h"
#include "model/mdl_compile.h"
#include "settings/devmode_layout.h"

namespace checks_test {

// Item 704 is 0 in a fresh context: "! ZVX_zdmJobBinder" always holds.
inline const char kAlways[] = "*Judge 1=On: ! ZVX_zdmJobBinder\n";

class ModelContextTest : public zwin_test::MachineTest {
 protected:
  void TearDown() override {
    if (image_) {
      ctx()->modelImage = nullptr;
      CondStackFree(ctx());
    }
    zwin_test::MachineTest::TearDown();
  }

  // Compiles the text and binds the image to the context.
  void Attach(const std::string& text) {
    image_ = img_test::Build(text);
    ASSERT_NE(image_, nullptr);
    ASSERT_EQ(1, MdlRelocateImage(image_.get()));
    ASSERT_EQ(0, CondStackAlloc(ctx()));
    ctx()->modelImage = image_.get();
  }

  SettingsContext* ctx() { return items_.get(); }
  ContextWorkArea* work() { return items_.work(); }
  DriverDevmode* devmode() { return reinterpret_cast<DriverDevmode*>(ctx()->itemAreas); }
  LONG Get(WORD item) { return static_cast<LONG>(static_cast<ULONG>(ItemGet(ctx(), item, nullptr))); }
  void Set(WORD item, LONG value) { ItemSet(ctx(), item, static_cast<ULONG>(value)); }

  items_test::ItemContext items_;
  img_test::ImagePtr image_;
};

}  // namespace checks_test
