// The interim scripted MessageBoxW (zwin/message_box_script.h).
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "zwin/message_box_script.h"

namespace {

// State shared by all scripted boxes: answers used first in, first out, a record of every box
// shown, and the handler for boxes with no answer queued.
struct BoxScript {
  std::mutex lock;
  std::deque<int> answers;
  std::vector<zwin::test::MessageBoxRecord> boxes;
  zwin::test::UnansweredBoxHandler handler = nullptr;
  void* handlerContext = nullptr;
};

BoxScript& Script() {
  static BoxScript* script = new BoxScript;  // lives to process exit
  return *script;
}

std::u16string TextOf(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

ZWINAPI int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  BoxScript& script = Script();
  // Every call is recorded, answered or not.
  zwin::test::MessageBoxRecord box{hWnd, TextOf(lpText), TextOf(lpCaption), uType, 0, false};
  zwin::test::UnansweredBoxHandler handler = nullptr;
  void* handlerContext = nullptr;
  {
    std::lock_guard<std::mutex> guard(script.lock);
    if (!script.answers.empty()) {
      box.answer = script.answers.front();
      script.answers.pop_front();
    } else {
      box.unanswered = true;
      // With no answer queued, an OK-only box gets IDOK and any other type gets IDCANCEL.
      box.answer = ((uType & MB_TYPEMASK) == MB_OK) ? IDOK : IDCANCEL;
      handler = script.handler;
      handlerContext = script.handlerContext;
    }
    script.boxes.push_back(box);
  }
  // The handler is copied out under the lock and called after the lock is released, so it may call
  // the functions below without deadlocking on the non-recursive mutex.
  if (box.unanswered) {
    if (handler == nullptr) {
      std::fprintf(stderr, "message box without a queued answer: ");
      // Non-ASCII characters print as '?'.
      for (char16_t c : box.text) std::fputc(c < 0x80 ? static_cast<int>(c) : '?', stderr);
      std::fputc('\n', stderr);
      std::abort();
    }
    handler(box, handlerContext);
  }
  return box.answer;
}

namespace zwin::test {

ZWIN_CXX std::vector<MessageBoxRecord> MessageBoxes() {
  std::lock_guard<std::mutex> guard(Script().lock);
  return Script().boxes;
}

// Clears the records and the queued answers; the handler stays set.
ZWIN_CXX void ClearMessageBoxes() {
  std::lock_guard<std::mutex> guard(Script().lock);
  Script().boxes.clear();
  Script().answers.clear();
}

ZWIN_CXX void QueueMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> guard(Script().lock);
  Script().answers.push_back(answer);
}

ZWIN_CXX size_t QueuedMessageBoxAnswers() {
  std::lock_guard<std::mutex> guard(Script().lock);
  return Script().answers.size();
}

ZWIN_CXX void SetUnansweredBoxHandler(UnansweredBoxHandler handler, void* context) {
  std::lock_guard<std::mutex> guard(Script().lock);
  Script().handler = handler;
  Script().handlerContext = context;
}

}  // namespace zwin::test
