// A context-like record with an evaluator stack, an optional model image
// built from text, and recording hooks for the module rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/image/image_support.h"
#include "common/items/items_fixture.h"
#include "settings/cond_eval.h"
#include "model/mdl_cache.h"
#include "model/mdl_serialise.h"
#include "modules/ucf_modules.h"
#include "settings/context_test_hooks.h"

namespace rules_test {

class RulesTest : public items_test::ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    ASSERT_EQ(0, CondStackAlloc(ctx()));
  }
  void TearDown() override {
    zelm::test::SetTestDerivation(nullptr);
    ctx()->modelImage = nullptr;
    CondStackFree(ctx());
    ItemsTest::TearDown();
  }
  // Compiles, serialises and relocates the text into the context's image.
  void UseImage(const std::string& text) {
    image_ = img_test::Build(text);
    ASSERT_NE(nullptr, image_);
    ASSERT_EQ(1, MdlRelocateImage(image_.get()));
    ctx()->modelImage = image_.get();
  }
  WORD Depth() { return ctx()->workArea->evaluatorDepth; }
  DWORD Nesting() { return ctx()->workArea->evaluatorNesting; }

  img_test::ImagePtr image_;
};

}  // namespace rules_test
