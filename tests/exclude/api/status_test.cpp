// The get pipeline with swapped handlers, the shared after-set checks, the
// walk and the bidirectional error store.
#include <cstring>
#include <vector>

#include "api/bidi_error.h"
#include "api/status_table.h"
#include "api_fixture.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "setup/setup_hooks.h"

namespace exc_api_test {
namespace {

// The version the swapped get received. -99 means it was not called.
int g_seenVersion = -99;
// The value the swapped get returns: a positive size or -1.
int g_answer = 32;
// When nonzero, the swapped get records this code itself before answering.
int g_ownError = 0;
ZELMDRVHANDLE g_handle = 0;

// Writes 77 into word 1 only when it has a record and answers a size. The tests use that word to
// see whether a handler touched the record.
int Get(SettingsContext*, int, void* record, int version) {
  g_seenVersion = version;
  if (g_ownError) DrvSetLastErrorCode(g_handle, g_ownError);
  if (record && g_answer > 0) static_cast<int*>(record)[1] = 77;
  return g_answer;
}

// Opens a handle at level 12 and puts Get in place of row 7's get for every test. TearDown
// disables the handle.
class StatusTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    g_seenVersion = -99;
    g_answer = 32;
    g_ownError = 0;
    g_handle = Open();
    SetLevel(12);
    row_ = *DrvFindStatusRowAt(7, 16);  // PaperSize, value version 2
    row_.get = Get;
    DrvTestSwapStatusRow(&row_);
  }
  void TearDown() override {
    ZELMDrvDisable(g_handle);
    ApiTest::TearDown();
  }
  // Writes the last error directly, so each case can tell whether the pipeline overwrote it.
  static void SetError(int code) { DrvApiStateOf(DrvApiContext(g_handle))->lastError = code; }
  DrvStatusRow row_;
};

// Example: a caller version of 0 reaches the handler as 1 and word 0 becomes 1. Success keeps the
// preset error 9. Version 3 is above row 7's version 2, so the call is refused with error 6 before
// the handler runs. A handler failure still writes the version and sets error 100.
TEST_F(StatusTest, CallerVersions) {
  struct Case {
    int version;
    int answer;
    int result, seen, word, error;  // word -1: record untouched
  } const cases[] = {
      {2, 32, 32, 2, 2, 9},     // own version
      {1, 32, 32, 1, 1, 9},     // older
      {0, 32, 32, 1, 1, 9},     // 0 answered as version 1
      {3, 32, -1, -99, -1, 6},  // too new
      {-1, 32, -1, -99, -1, 6}, // negative
      {2, -1, -1, 2, 2, 100},   // failure still writes the version
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    g_seenVersion = -99;
    g_answer = c.answer;
    SetError(9);
    // The -7 filler shows whether any word was written.
    std::vector<int> record(8, -7);
    EXPECT_EQ(ZELMDrvGetStatus(g_handle, 7, record.data(), c.version), c.result);
    EXPECT_EQ(g_seenVersion, c.seen);
    EXPECT_EQ(record[0], c.word == -1 ? -7 : c.word);
    if (c.word == -1) {
      EXPECT_EQ(record[1], -7);
    }
    EXPECT_EQ(ZELMDrvGetLastError(g_handle), c.error);
  }
  // Without a record: the size, nothing written anywhere.
  g_answer = 32;
  // With no record, the handler is still called with version 1 and the size comes back.
  EXPECT_EQ(ZELMDrvGetStatus(g_handle, 7, nullptr, 0), 32);
  EXPECT_EQ(g_seenVersion, 1);
}

// A failing handler that set its own error 9 keeps it rather than getting 100.
TEST_F(StatusTest, HandlersOwnErrorAndMissingHandlers) {
  g_answer = -1;
  g_ownError = 9;
  SetError(0);
  int record[8] = {};
  EXPECT_EQ(ZELMDrvGetStatus(g_handle, 7, record, 1), -1);
  EXPECT_EQ(ZELMDrvGetLastError(g_handle), 9);
  // Status 36 is offered but has no handlers: -1 and no error.
  SetError(4);
  // Status 36 has no handlers. It answers -1 and leaves the preset error 4.
  EXPECT_EQ(ZELMDrvGetStatus(g_handle, 36, record, 1), -1);
  EXPECT_EQ(ZELMDrvGetLastError(g_handle), 4);
  // Never offered: error 2.
  for (int id : {37, 44, 80, 263, 0, 600}) {
    SetError(0);
    EXPECT_EQ(ZELMDrvGetStatus(g_handle, id, record, 1), -1) << id;
    EXPECT_EQ(ZELMDrvGetLastError(g_handle), 2) << id;
  }
  // In the bitmap (built at the maximum level) but above the current one:
  // no row, internal error.
  SetLevel(9);
  SetError(0);
  EXPECT_EQ(ZELMDrvGetStatus(g_handle, 50, record, 1), -1);
  EXPECT_EQ(ZELMDrvGetLastError(g_handle), 100);
  EXPECT_EQ(ZELMDrvGetStatus(0, 7, record, 1), -1);
}

// The feature check compares record.on with the status's switch item. For 15, on 1 with the item
// at 0 is refused. For 18, on 5 with the item at 1 passes. Status 16 has no switch, and a null
// record is refused.
TEST_F(StatusTest, SharedAfterSetChecks) {
  SettingsContext* context = DrvApiContext(g_handle);
  ZelmStatusRecord record{};
  EXPECT_EQ(DrvCheckSetStatusAlways(context, 16, nullptr, nullptr, 0), 1);
  struct Case {
    int status, on;
    ULONGLONG item;
    int result;
  } const cases[] = {
      {15, 0, 0, 1},  {15, 1, 1, 1}, {15, 1, 0, -1}, {18, 5, 1, 1},
      {16, 0, 0, -1},  // no switch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The switch lookup answers 0 when the status has none, so nothing is set for 16.
    const WORD item = DrvFindStatusSwitch(c.status, nullptr);
    if (item) ItemSet(context, item, c.item);
    record.on = c.on;
    EXPECT_EQ(DrvCheckSetStatusFeature(context, c.status, &record, nullptr, 0), c.result);
  }
  EXPECT_EQ(DrvCheckSetStatusFeature(context, 15, nullptr, nullptr, 0), -1);
}

TEST_F(StatusTest, WalkSkipsMissingAndUnsupportedRows) {
  // The real table row is put back so the walk sees the table as it is.
  DrvTestSwapStatusRow(nullptr);
  struct Case {
    int level, count, last;
  } const cases[] = {{3, 35, 35}, {6, 43 + 8, 264}, {16, 90, 269}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SetLevel(c.level);
    int count = 0, last = 0;
    // The walk starts from 0 and ends when it answers 0. Ids 37 and 44 must never appear, and
    // level 0 yields none.
    for (int id = DrvStatusWalkNext(0); id; id = DrvStatusWalkNext(id)) {
      EXPECT_NE(id, 37);
      EXPECT_NE(id, 44);
      ++count;
      last = id;
    }
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(last, c.last);
  }
}

TEST_F(StatusTest, BidiErrorsReachTheInstanceAtEveryLevel) {
  SettingsContext* context = DrvApiContext(g_handle);
  ASSERT_NE(g_setupHooks.drvBidiRecordError, nullptr);
  SetLevel(3);
  // At level 3, code 14 through the setup hook sets last error 201. Code 102 through the API entry
  // leaves 0.
  g_setupHooks.drvBidiRecordError(context, 14);
  EXPECT_EQ(DrvPeekLastError(g_handle), 201);
  DrvBidiRecordErrorApi(context, 102);
  EXPECT_EQ(DrvPeekLastError(g_handle), 0);
  // A context without API state is left alone.
  DrvApiState* state = DrvApiStateOf(context);
  // With the context's API state cleared, and with a null context, recording an error must change
  // nothing. The state is restored afterwards.
  context->workArea->apiState = nullptr;
  DrvBidiRecordErrorApi(context, 2);
  DrvBidiRecordErrorApi(nullptr, 2);
  context->workArea->apiState = state;
  EXPECT_EQ(DrvPeekLastError(g_handle), 0);
}

}  // namespace
}  // namespace exc_api_test
