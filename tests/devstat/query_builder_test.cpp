/*
 * Checks that VokCreateQueryInfo builds a query tree with the exact PJL bytes expected for each
 * flag set and tray list, then checks argument refusals, the emulation-unique query, and cleanup
 * when an allocation fails. The expected texts are built from the same pieces the queries use: a
 * UEL and an "@PJL" line, the three tray-role inquiries, four inquiries for each tray, the
 * manual-feed and inserter inquiries, and a closing UEL. A root has an optional device-ID child
 * with no data, then an optional PJL text child whose data is the text plus a terminating zero.
 * Nothing else may follow them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query_builder.h"
#include "query_tree.h"
#include "record_support.h"

using namespace devstat;
using namespace devstat_test;

namespace {

// The PJL Universal Exit Language sequence, which opens and closes every query text.
const std::string kUel = "\x1B%-12345X";
const std::string kStart = kUel + "@PJL\r\n";
const std::string kRoles =
    "@PJL INQUIRE FRONTCOVERPRINTTRAY\r\n"
    "@PJL INQUIRE SLIPSHEETPRINTTRAY\r\n"
    "@PJL INQUIRE CHAPTERPRINTTRAY1\r\n";

// Four inquiries for a tray, in this order: size, quantity, media and the tray word alone, which
// carries the lock state.
std::string TrayBlock(const std::string& tray) {
  return "@PJL INQUIRE " + tray + "SIZE\r\n@PJL INQUIRE " + tray + "QUANT\r\n@PJL INQUIRE " + tray +
         "MEDIA\r\n@PJL INQUIRE " + tray + "\r\n";
}
// The manual-feed tray gets three inquiries and no quantity.
const std::string kManual = "@PJL INQUIRE INTRAYMSIZE\r\n@PJL INQUIRE INTRAYMMEDIA\r\n@PJL INQUIRE INTRAYMULTI\r\n";
const std::string kInserter = "@PJL INQUIRE INTRAYINSERTERSIZE\r\n";

struct QueryCase {
  const char* name;
  DWORD flags;
  std::vector<WORD> trays;
  bool deviceId;
  std::string text;  // empty: no PJL text node
};

// With no trays in the record, the default text asks INTRAY1 to INTRAY4 and the manual tray. The
// repeated case lists the LCT 40 times. Each LCT block is 28 + 29 + 29 + 24 = 110 bytes, so the
// text holds 4400 bytes of tray inquiries, and every list entry is asked again, duplicates
// included.
std::vector<QueryCase> Cases() {
  const std::string defaults =
      TrayBlock("INTRAY1") + TrayBlock("INTRAY2") + TrayBlock("INTRAY3") + TrayBlock("INTRAY4") + kManual;
  std::string many;
  std::vector<WORD> repeated;
  for (int i = 0; i < 40; ++i) {
    repeated.push_back(11);
    many += TrayBlock("INTRAYLCT");
  }
  // Flags 0x2, 0x400 and 0x80000 each add only the device-ID node, and 0x4, 0x100 and 0x20000 each
  // add INFO CONFIG. Record trays 3 and 4 become INTRAY1 and INTRAY2, 11 becomes the LCT, 101 the
  // inserter size and 1 the manual block, while 7 and 0 ask nothing. Tray inquiries follow list
  // order.
  return {
      {"none", 0, {}, false, ""},
      {"device id only", 0x2, {}, true, ""},
      {"device id 0x400", 0x400, {}, true, ""},
      {"device id 0x80000", 0x80000, {}, true, ""},
      {"config 0x4", 0x4, {}, false, kStart + "@PJL INFO CONFIG\r\n" + kUel},
      {"config 0x100", 0x100, {}, false, kStart + "@PJL INFO CONFIG\r\n" + kUel},
      {"config 0x20000", 0x20000, {}, false, kStart + "@PJL INFO CONFIG\r\n" + kUel},
      {"outbins alone", 0x10, {}, false, kStart + "@PJL INFO OUTBINSTATUS\r\n" + kUel},
      {"default trays", 0x8, {}, false, kStart + kRoles + defaults + kUel},
      {"tray list LCT first", 0x8, {11, 3}, false, kStart + kRoles + TrayBlock("INTRAYLCT") + TrayBlock("INTRAY1") + kUel},
      {"unknown trays ask nothing", 0x8, {7, 101, 0, 1}, false, kStart + kRoles + kInserter + kManual + kUel},
      {"everything", 0x2 | 0x4 | 0x8 | 0x10, {4}, true,
       kStart + "@PJL INFO CONFIG\r\n" + kRoles + TrayBlock("INTRAY2") + "@PJL INFO OUTBINSTATUS\r\n" + kUel},
      {"repeated trays outgrow 1024 bytes", 0x8, repeated, false, kStart + kRoles + many + kUel},
  };
}

class QueryBuilderTest : public ::testing::Test {
 protected:
  void TearDown() override { zwin::test::StopFailingAllocations(); }
};

}  // namespace

// SetLastError(12345) before the call shows that a successful build resets the last error to 0.
TEST_F(QueryBuilderTest, ByteExactQueryTexts) {
  for (const QueryCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    PrnInfoEx* record = NewRecord();
    AddTrays(record, c.trays);
    SetLastError(12345);
    QueryInfo* root = VokCreateQueryInfo(record, 0x302, c.flags);  // only the low byte counts
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(root->type, QUERY_NODE_QUERY_ROOT);
    EXPECT_EQ(root->dataSize, 0u);
    EXPECT_EQ(root->parent, nullptr);

    // The device-ID node, when present, comes before the text node.
    QueryInfo* node = FirstQueryChild(root);
    if (c.deviceId) {
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->type, QUERY_NODE_DEVICE_ID);
      EXPECT_EQ(node->dataSize, 0u);
      node = NextQuerySibling(node);
    }
    if (!c.text.empty()) {
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->type, QUERY_NODE_PJL_TEXT);
      // The data size counts the terminating zero, so it is one more than the text length.
      ASSERT_EQ(node->dataSize, c.text.size() + 1);
      const char* data = static_cast<const char*>(QUERY_INFO_DATA(node));
      EXPECT_EQ(std::string(data, node->dataSize - 1), c.text);
      EXPECT_EQ(data[node->dataSize - 1], '\0');
      node = NextQuerySibling(node);
    }
    EXPECT_EQ(node, nullptr);
    FreeQueryTree(root);
    FreeRecord(record);
  }
}

// The refusals are a null record, versions whose low byte is not 2, and a record of 403 bytes, one
// less than the minimum; each gives null with ERROR_INVALID_PARAMETER.
TEST_F(QueryBuilderTest, ArgumentChecks) {
  PrnInfoEx* record = NewRecord();
  PrnInfoEx* small = NewRecord(403);
  struct {
    const PrnInfoEx* record;
    DWORD version;
  } refused[] = {{nullptr, 2}, {record, 3}, {record, 0x203}, {small, 2}};
  for (const auto& r : refused) {
    SetLastError(0);
    EXPECT_EQ(VokCreateQueryInfo(r.record, r.version, 0x1F), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  // BuildPjlQuery refuses the short record itself and adds no child to the root.
  QueryInfo* root = NewQueryNode(nullptr, 1, nullptr, 0);
  EXPECT_EQ(BuildPjlQuery(small, 0x10, root), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(root->firstChild, nullptr);
  FreeQueryTree(root);
  // The short record has no lists or strings, so a plain GlobalFree releases it.
  GlobalFree(small);
  FreeRecord(record);
}

// The first argument is only checked for null and the last is not checked, so an arbitrary value
// is used. Version 2 with emulation 15 yields a single text node asking INFO ZELM.
TEST_F(QueryBuilderTest, EmulationUniqueQuery) {
  int anything = 0;
  QueryInfo* root = VokCreateEmulUniqQueryInfo(&anything, 2, 15, 0xDEADBEEF);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(root->type, QUERY_NODE_QUERY_ROOT);
  QueryInfo* text = FirstQueryChild(root);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->type, QUERY_NODE_PJL_TEXT);
  EXPECT_EQ(NextQuerySibling(text), nullptr);
  const std::string expected = kUel + "@PJL\r\n@PJL INFO ZELM\r\n" + kUel;
  ASSERT_EQ(text->dataSize, expected.size() + 1);
  EXPECT_STREQ(static_cast<const char*>(QUERY_INFO_DATA(text)), expected.c_str());
  FreeQueryTree(root);

  struct {
    const void* any;
    DWORD version;
    WORD emulation;
  } refused[] = {{nullptr, 2, 15}, {&anything, 3, 15}, {&anything, 2, 14}, {&anything, 2, 0}};
  for (const auto& r : refused) {
    SetLastError(0);
    EXPECT_EQ(VokCreateEmulUniqQueryInfo(r.any, r.version, r.emulation, 0), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
}

// Every allocation of a query in turn fails: the call then answers null with
// 8 and leaves nothing allocated behind (LeakSanitizer), never a tree with a
// node missing.
TEST_F(QueryBuilderTest, AllocationFailureFreesTheTree) {
  PrnInfoEx* record = NewRecord();
  // Twelve LCT entries make a text of 1320 bytes of tray inquiries alone, so building it needs
  // more than one allocation.
  AddTrays(record, {11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11});  // text grows past one step
  int anything = 0;
  // Pass 0 builds the full query with flags 0x1E (device ID, config, trays, out bins), and pass 1
  // the emulation-unique query.
  for (int which = 0; which < 2; ++which) {
    bool succeeded = false;
    // n moves the failing allocation one step later each try, until it lies past the last
    // allocation and the call succeeds; the cap of 100 stops the loop if it never does.
    for (unsigned long n = 0; !succeeded && n < 100; ++n) {
      SCOPED_TRACE(n);
      zwin::test::FailAllocations(n, true);
      QueryInfo* root = which == 0 ? VokCreateQueryInfo(record, 2, 0x1E) : VokCreateEmulUniqQueryInfo(&anything, 2, 15, 0);
      // The last error is read before StopFailingAllocations, so nothing runs between the call and
      // the read.
      DWORD error = GetLastError();
      zwin::test::StopFailingAllocations();
      if (root) {
        succeeded = true;
        EXPECT_EQ(error, 0u);
        // In the full query the text is the second child, after the device-ID node; in the
        // emulation query it is the only child.
        QueryInfo* last = which == 0 ? NextQuerySibling(FirstQueryChild(root)) : FirstQueryChild(root);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->type, QUERY_NODE_PJL_TEXT);
        FreeQueryTree(root);
      } else {
        EXPECT_EQ(error, (DWORD)ERROR_NOT_ENOUGH_MEMORY);
      }
    }
    EXPECT_TRUE(succeeded);
  }
  FreeRecord(record);
}
