// The capability dispatch with swapped handlers: errors around the handler,
// levels, gates, nested calls and the global mutex.
#include <atomic>
#include <thread>

#include "api/cap_table.h"
#include "api_fixture.h"
#include "services/process_locks.h"
#include "settings/context.h"
#include "settings/private_fields.h"

namespace exc_api_test {
namespace {

std::atomic<int> g_calls{0};
int g_answer = 0;
int g_ownError = 0;
ZELMDRVHANDLE g_handle = 0;

int Answer(SettingsContext*, int, void*) {
  ++g_calls;
  if (g_ownError) DrvSetLastErrorCode(g_handle, g_ownError);
  return g_answer;
}

DrvCapRow SwappedRow(int id, DrvCapHandler handler) {
  DrvCapRow row = *DrvFindCapRowAt(id, 16);
  row.handler = handler;
  return row;
}

class DispatchTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    g_calls = 0;
    g_answer = 0;
    g_ownError = 0;
    g_handle = Open();
    SetLevel(16);
  }
  void TearDown() override {
    ZELMDrvDisable(g_handle);
    ApiTest::TearDown();
  }
  static void SetError(int code) { DrvApiStateOf(DrvApiContext(g_handle))->lastError = code; }
};

TEST_F(DispatchTest, LastErrorAroundTheHandler) {
  DrvCapRow row = SwappedRow(1, Answer);
  DrvTestSwapCapRow(&row);
  struct Case {
    int answer, own, before;
    int result, after;
  } const cases[] = {
      {-1, 0, 7, -1, 100},  // failure leaves the internal error
      {5, 0, 7, 5, 7},      // success puts the earlier error back
      {0, 0, 11, 0, 11},
      {-1, 3, 7, -1, 3},    // the handler's own code stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    g_answer = c.answer;
    g_ownError = c.own;
    SetError(c.before);
    EXPECT_EQ(ZELMDrvGetCaps(g_handle, 1, nullptr), c.result);
    EXPECT_EQ(ZELMDrvGetLastError(g_handle), c.after);
  }
  // At level 8 nothing is stored.
  SetLevel(8);
  g_answer = -1;
  g_ownError = 0;
  SetError(7);
  EXPECT_EQ(ZELMDrvGetCaps(g_handle, 1, nullptr), -1);
  EXPECT_EQ(DrvPeekLastError(g_handle), 7);
}

TEST_F(DispatchTest, IdsExistFromTheirLevel) {
  g_answer = 9;
  DrvCapRow row56 = SwappedRow(56, Answer);
  DrvTestSwapCapRow(&row56);
  SetLevel(1);
  EXPECT_EQ(ZELMDrvGetCaps(g_handle, 56, nullptr), 0);
  SetLevel(2);
  EXPECT_EQ(ZELMDrvGetCaps(g_handle, 56, nullptr), 9);

  DrvCapRow keyed = DrvCapTableKeyed[0];
  keyed.handler = Answer;
  DrvTestSwapCapRow(&keyed);
  for (int level = 0; level <= 16; ++level) {
    SetLevel(level);
    EXPECT_EQ(ZELMDrvGetCaps(g_handle, 0x30000, nullptr), 9) << level;
  }
  SetLevel(16);
  // Reserved and never-offered ids answer 0 without a handler or an error.
  SetError(5);
  for (int id : {58, 59, 68, 273, 128, 256, 283, 512, 513, -2})
    EXPECT_EQ(ZELMDrvGetCaps(g_handle, id, nullptr), 0) << id;
  EXPECT_EQ(ZELMDrvGetLastError(g_handle), 5);
  EXPECT_EQ(ZELMDrvGetCaps(g_handle, static_cast<int>(ZELM_CAP_BUNDLE_FREE), nullptr), 1);
  EXPECT_EQ(ZELMDrvGetCaps(0, 1, nullptr), -1);
}

TEST_F(DispatchTest, UnopenablePrinterFailsWithInternalError) {
  DrvCapRow row = SwappedRow(1, Answer);
  DrvTestSwapCapRow(&row);
  ContextWorkArea* work = DrvApiContext(g_handle)->workArea;
  const std::u16string name = work->printerName;
  std::u16string gone = u"Gone Printer";
  gone.copy(work->printerName, gone.size());
  work->printerName[gone.size()] = 0;
  EXPECT_EQ(ZELMDrvGetCaps(g_handle, 1, nullptr), -1);
  EXPECT_EQ(ZELMDrvGetLastError(g_handle), 100);
  EXPECT_EQ(g_calls, 0);
  name.copy(work->printerName, name.size());
  work->printerName[name.size()] = 0;
}

TEST_F(DispatchTest, GatesSkipTheHandler) {
  g_answer = 1;
  // Item 140 is not described by the sample model: the gate closes.
  DrvCapRow gated = SwappedRow(64, Answer);
  DrvTestSwapCapRow(&gated);
  EXPECT_EQ(ZELMDrvGetCaps(g_handle, 64, nullptr), 0);
  EXPECT_EQ(g_calls, 0);
  // The job-binder capability on a terminal-server client's device mode.
  DrvCapRow binder = SwappedRow(49, Answer);
  DrvTestSwapCapRow(&binder);
  EXPECT_EQ(ZELMDrvGetCaps(g_handle, 49, nullptr), 1);
  DmSetTerminalServerFlag(DrvApiContext(g_handle), 1);
  EXPECT_EQ(ZELMDrvGetCaps(g_handle, 49, nullptr), 0);
  EXPECT_EQ(g_calls, 1);
}

// Capability 277 asks 276 as its handler does; the outer printer handle must
// outlive the inner call.
int g_innerAnswer = 0;
int Inner(SettingsContext* context, int, void*) {
  g_innerAnswer = context->printerHandle != nullptr;
  return 1;
}
int Outer(SettingsContext* context, int, void*) {
  HANDLE before = context->printerHandle;
  DrvCallCapHandler(g_handle, 276, nullptr);
  DWORD needed = 0;
  GetPrinterW(context->printerHandle, 2, nullptr, 0, &needed);
  return context->printerHandle == before && needed > 0 ? 1 : -1;
}

TEST_F(DispatchTest, NestedCallsKeepTheOuterPrinterOpen) {
  // The swap takes one row; the inner id's handler is reached through the
  // outer row's id being different, so swap the outer and call the inner's
  // shipped row (a seam answering 0) inside.
  DrvCapRow outer = SwappedRow(277, Outer);
  DrvTestSwapCapRow(&outer);
  EXPECT_EQ(ZELMDrvGetCaps(g_handle, 277, nullptr), 1);
  EXPECT_EQ(DrvApiContext(g_handle)->printerHandle, nullptr);
  DrvCapRow inner = SwappedRow(276, Inner);
  DrvTestSwapCapRow(&inner);
  EXPECT_EQ(ZELMDrvGetCaps(g_handle, 276, nullptr), 1);
  EXPECT_EQ(g_innerAnswer, 1);
}

TEST_F(DispatchTest, GetCapsWaitsForTheGlobalMutex) {
  std::atomic<int> held{0}, release{0}, done{0};
  std::thread holder([&] {
    EXPECT_EQ(LockGlobalMutex(nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    held = 1;
    while (!release) std::this_thread::yield();
    UnlockGlobalMutex(nullptr);
  });
  while (!held) std::this_thread::yield();
  std::thread caller([&] {
    EXPECT_EQ(ZELMDrvGetCaps(g_handle, 0, nullptr), 64);
    done = 1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(done, 0);
  release = 1;
  holder.join();
  caller.join();
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace exc_api_test
