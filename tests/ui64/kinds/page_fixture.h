// A context of the installed sample printer with one page's records bound
// by the dialog engine, a popup window standing for the page, and controls
// the test makes over the page's records.
#pragma once

#include <gtest/gtest.h>

#include "engine/engine_services.h"
#include "kinds/control_kinds.h"
#include "settings/context.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/window.h"

namespace kinds_test {

class PageTest : public ui_test::UiTest {
 protected:
  explicit PageTest(WORD pageId) : pageId_(pageId) {}
  void SetUp() override {
    UiTest::SetUp();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    for (INT_PTR p = 0; p < context_->pages->count; ++p)
      if (context_->pages->rows[p].pageId == pageId_) page_ = &context_->pages->rows[p];
    ASSERT_NE(page_, nullptr);
    BindDialogTables(context_, page_);
    // A dialog window carrying the context as a page does.
    owner_ = CreateWindowExW(0, u"#32770", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(owner_, nullptr);
    SetWindowLongPtrW(owner_, DWLP_USER, reinterpret_cast<LONG_PTR>(context_));
    page_->window = owner_;
    context_->currentPage = pageId_;
  }
  void TearDown() override {
    if (page_) {
      for (WORD i = 0; i < page_->controlCount; ++i) page_->controls[i].window = nullptr;
      page_->window = nullptr;
    }
    if (owner_) DestroyWindow(owner_);
    if (context_) SettingsContextDestroy(context_, 1);
    UiTest::TearDown();
  }
  ControlRecord* Control(WORD id) { return PageFindControl(page_, id); }
  // A window of the class for the record, its child of the page.
  HWND Make(ControlRecord* control, const char16_t* cls, DWORD style, int height = 80) {
    control->window = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 160, height, owner_,
                                      reinterpret_cast<HMENU>(static_cast<LONG_PTR>(control->controlId)), nullptr,
                                      nullptr);
    return control->window;
  }

  const WORD pageId_;
  SettingsContext* context_ = nullptr;
  PageRecord* page_ = nullptr;
  HWND owner_ = nullptr;
};

}  // namespace kinds_test
