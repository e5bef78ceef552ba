// An instance on the sample printer whose context can be switched to a small
// model description written in the test, named by the model database's own
// identifier and value names. Handlers are called on the context with the
// instance's printer open, as the dispatch calls them.
#pragma once

#include <string>

#include "api/api_instance.h"
#include "api_fixture.h"
#include "common/image/image_support.h"
#include "model/mdl_serialise.h"
#include "model/model_db.h"

namespace exc_api_test {

// The first identifier name of an item, empty when it has none.
inline std::string IdentName(WORD item) {
  for (int i = 0; i < kIdentifierCount; ++i)
    if (g_identifierRows[i].item == item && g_identifierRows[i].name) return g_identifierRows[i].name;
  return {};
}

// The value or resource name of an item's shown value.
inline std::string OptionName(WORD item, WORD shown) {
  for (int i = 0; i < kValueNameCount; ++i)
    if (g_valueNameRows[i].item == item && static_cast<WORD>(g_valueNameRows[i].value) == shown)
      return g_valueNameRows[i].name;
  for (int i = 0; i < kResourceNameCount; ++i)
    if (g_resourceNameRows[i].item == item && static_cast<WORD>(g_resourceNameRows[i].value) == shown)
      return g_resourceNameRows[i].name;
  return {};
}

// A Boolean item block.
inline std::string BooleanItem(WORD item, bool on = false) {
  const std::string id = IdentName(item);
  return "*OpenUI *" + id + ": Boolean\n*" + id + " True: \"ON\"\n*" + id + " False: \"OFF\"\n*Default" + id +
         (on ? ": True\n" : ": False\n") + "*CloseUI: *" + id + "\n";
}

// A Numeric item block.
inline std::string NumericItem(WORD item, int minimum, int maximum) {
  const std::string id = IdentName(item);
  return "*OpenUI *" + id + ": Numeric\n*NumericValue: \"0 " + std::to_string(minimum) + " " + std::to_string(minimum) + " " +
         std::to_string(maximum) + " 0 0 0 0\"\n*CloseUI: *" + id + "\n";
}

// A PickOne item block over shown values (the first is the default).
inline std::string PickOneItem(WORD item, std::initializer_list<WORD> shown) {
  const std::string id = IdentName(item);
  std::string text = "*OpenUI *" + id + ": PickOne\n";
  for (WORD v : shown) text += "*" + id + " " + OptionName(item, v) + ": \"X\"\n";
  text += "*Default" + id + ": " + OptionName(item, *shown.begin()) + "\n*CloseUI: *" + id + "\n";
  return text;
}

constexpr char kModelHead[] =
    "*FileVersion: 9.00\n*UIResDLLName: \"zelmui_us.dll\"\n*ExcDepDLLName: \"zelmexc.dll\"\n"
    "*Judge 1=Yes: 1 == 1\n*Judge 2=No: 1 == 0\n";

class ModelTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    ASSERT_NE(ctx_, nullptr);
    sample_ = ctx_->modelImage;
    ASSERT_TRUE(DrvOpenSessionPrinter(ctx_, &session_));
  }
  void TearDown() override {
    DrvCloseSessionPrinter(ctx_, &session_);
    ctx_->modelImage = sample_;
    InstanceTest::TearDown();
  }
  // The context reads this model description until the test ends.
  void UseModel(const std::string& body) {
    image_ = img_test::Build(std::string(kModelHead) + body);
    ASSERT_NE(nullptr, image_);
    ASSERT_EQ(1, MdlRelocateImage(image_.get()));
    ctx_->modelImage = image_.get();
  }

  const ModelImage* sample_ = nullptr;
  DrvSessionPrinter session_{};
  img_test::ImagePtr image_;
};

}  // namespace exc_api_test
