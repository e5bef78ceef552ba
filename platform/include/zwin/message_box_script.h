// Interim message box: MessageBoxW answers from a queue the test fills. It
// records every call and shows nothing. The window manager's real box takes
// its place later; the queue and the records stay the test's interface.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zwin/window.h"

#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u

// Records the call and answers the next queued answer. With no answer queued
// the unanswered-box handler runs (the test fails) and the answer is IDOK for
// MB_OK, else IDCANCEL; without a handler the process ends with the text on
// stderr, so a missed box never passes unseen.
ZWINAPI int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

#ifdef __cplusplus
namespace zwin::test {

// Every box shown, in order.
struct MessageBoxRecord {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT style;
  int answer;
  bool unanswered;  // no answer was queued
};
ZWIN_CXX std::vector<MessageBoxRecord> MessageBoxes();
ZWIN_CXX void ClearMessageBoxes();
// Answers for the next boxes, taken in order.
ZWIN_CXX void QueueMessageBoxAnswer(int answer);
ZWIN_CXX size_t QueuedMessageBoxAnswers();
using UnansweredBoxHandler = void (*)(const MessageBoxRecord& box, void* context);
ZWIN_CXX void SetUnansweredBoxHandler(UnansweredBoxHandler handler, void* context);

}  // namespace zwin::test
#endif
