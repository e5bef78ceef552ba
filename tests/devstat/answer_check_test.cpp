// The answer check: which answer trees VokSetCentroDataTo takes, and the
// record left unchanged by every one it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor_tree.h"
#include "pjl_answer.h"
#include "printer_sim.h"
#include "record_view.h"

using namespace devstat;
using namespace devstat_test;

namespace {

using Record = std::unique_ptr<PrnInfoEx, RecordDeleter>;

// Expected last errors: kMismatch marks answers whose blocks do not match what the query copy
// asked for, such as a missing or empty block, reply or device ID. kBad marks malformed trees,
// such as a node text without its terminator or a wrong root, and bad arguments.
const DWORD kMismatch = DEVSTAT_ERROR_ANSWER_MISMATCH;
const DWORD kBad = ERROR_INVALID_PARAMETER;

// The simulated printer every case starts from: trays 3 and 4 with the second locked, one output
// bin UPPER reporting READY, and a memory size text. A case's prepare may change it before the
// reply is made from it.
SimPrinter Printer() {
  SimPrinter p;
  p.trays = {{.number = 3}, {.number = 4, .locked = true}};
  p.bins = {{"UPPER", "READY"}};
  p.memory = "16777216";
  return p;
}

// Answers the query as the simulated printer would, using only the first PJL text child of the
// query root. A query without one gets an empty reply.
std::string ReplyFor(const SimPrinter& printer, const QueryInfo* query) {
  for (const QueryInfo* node = query->firstChild; node; node = node->nextSibling) {
    if (node->type == QUERY_NODE_PJL_TEXT) return ReplyTo(printer, NodeData(node).c_str());
  }
  return "";
}

// Replaces the data of `node` (one of the root's children of `type`).
void ReplaceChild(QueryInfo* root, LONG type, const std::string& bytes) {
  // Walks the links rather than the nodes, so replacing the first child rewrites root->firstChild
  // itself. Only the first child of the type is replaced.
  for (QueryInfo** link = &root->firstChild; *link; link = &(*link)->nextSibling) {
    QueryInfo* old = *link;
    if (old->type != type) continue;
    // The new node takes the old one's place in the sibling chain and adopts its children, so the
    // tree stays whole once the old node is freed.
    QueryInfo* node = MonitorNode(type, bytes.data(), static_cast<DWORD>(bytes.size()));
    node->parent = root;
    node->nextSibling = old->nextSibling;
    node->firstChild = old->firstChild;
    node->lastChild = old->lastChild;
    // The children still point at the old node until they are re-parented here; after the
    // GlobalFree below those pointers would dangle.
    for (QueryInfo* c = node->firstChild; c; c = c->nextSibling) c->parent = node;
    // Keeps the root's tail pointer valid when the replaced child was the last one.
    if (root->lastChild == old) root->lastChild = node;
    *link = node;
    GlobalFree(old);
    return;
  }
  // FAIL returns from this function, so a tamper that names an absent child type fails the case
  // and leaves the tree as it was built.
  FAIL() << "no child of type " << type;
}

// Returns the first child of the given type, or null when the node has none.
QueryInfo* Child(QueryInfo* node, LONG type) {
  for (QueryInfo* c = node->firstChild; c; c = c->nextSibling) {
    if (c->type == type) return c;
  }
  return nullptr;
}

// One answer-tree case. prepare edits the shape and the printer before the reply and the tree are
// built, and tamper edits the finished tree. error is the last error expected, where 0 means the
// call succeeds.
struct TreeCase {
  const char* name;
  std::function<void(AnswerShape&, SimPrinter&)> prepare;  // before the tree is built
  std::function<void(QueryInfo*)> tamper;                 // after
  DWORD error;
};

// none and asIs are the do-nothing prepare and tamper, for cases that change only one side.
std::vector<TreeCase> TreeCases() {
  auto none = [](AnswerShape&, SimPrinter&) {};
  auto asIs = [](QueryInfo*) {};
  return {
      {"answered", none, asIs, 0},
      {"a block missing", [](AnswerShape&, SimPrinter& p) { p.unanswered = {"OUTBINSTATUS"}; }, asIs, kMismatch},
      {"no device ID", [](AnswerShape& s, SimPrinter&) { s.deviceId.reset(); }, asIs, kMismatch},
      {"empty device ID", [](AnswerShape&, SimPrinter&) {},
       [](QueryInfo* root) { ReplaceChild(root, QUERY_NODE_DEVICE_ID, ""); }, kMismatch},
      {"no reply", [](AnswerShape& s, SimPrinter&) { s.reply.reset(); }, asIs, kMismatch},
      {"empty reply", none, [](QueryInfo* root) { ReplaceChild(root, QUERY_NODE_PJL_TEXT, ""); }, kMismatch},
      {"reply without terminator", none,
       [](QueryInfo* root) {
         // Drops the last byte of the reply node's data, which the case name says is its
         // terminator. The call then refuses the tree as kBad rather than as a mismatch.
         std::string text = NodeData(Child(root, QUERY_NODE_PJL_TEXT));
         text.pop_back();
         ReplaceChild(root, QUERY_NODE_PJL_TEXT, text);
       },
       kBad},
      {"device ID without terminator", none,
       [](QueryInfo* root) { ReplaceChild(root, QUERY_NODE_DEVICE_ID, "MFG:Zelm;"); }, kBad},
      {"query copy without terminator", none,
       [](QueryInfo* root) {
         // The query copy is the answer root's QUERY_ROOT child, so its own PJL text child is
         // replaced under it and not under the answer root.
         QueryInfo* query = Child(root, QUERY_NODE_QUERY_ROOT);
         std::string text = NodeData(Child(query, QUERY_NODE_PJL_TEXT));
         text.pop_back();
         ReplaceChild(query, QUERY_NODE_PJL_TEXT, text);
       },
       kBad},
      {"query copy not PJL", none,
       [](QueryInfo* root) {
         QueryInfo* query = Child(root, QUERY_NODE_QUERY_ROOT);
         std::string text = NodeData(Child(query, QUERY_NODE_PJL_TEXT));
         // "@PJL INFO CONFIG" is 16 characters long, so the colon lands right after CONFIG. The
         // copy then reads "@PJL INFO CONFIG:", the line that the Categories test shows giving
         // ERROR_INVALID_DATA.
         text.insert(text.find("@PJL INFO CONFIG") + 16, ":");
         ReplaceChild(query, QUERY_NODE_PJL_TEXT, text);
       },
       ERROR_INVALID_DATA},
      {"query copy with an empty text", none,
       [](QueryInfo* root) { ReplaceChild(Child(root, QUERY_NODE_QUERY_ROOT), QUERY_NODE_PJL_TEXT, ""); }, 0},
      {"no query copy: nothing to check",
       [](AnswerShape& s, SimPrinter& p) {
         // With no query copy, the printer may leave both blocks unanswered and the call still
         // succeeds, since there is nothing to check the reply against.
         s.query = nullptr;
         p.unanswered = {"OUTBINSTATUS", "CONFIG"};
       },
       asIs, 0},
      {"emulation root with 15",
       [](AnswerShape& s, SimPrinter&) {
         // An emulation root carries a four-byte value. 15 is accepted, while 16, three bytes or
         // no data at all are refused with kBad.
         s.rootType = QUERY_NODE_EMUL_ROOT;
         s.rootData = std::string("\x0F\0\0\0", 4);
       },
       asIs, 0},
      {"emulation root with 16",
       [](AnswerShape& s, SimPrinter&) {
         s.rootType = QUERY_NODE_EMUL_ROOT;
         s.rootData = std::string("\x10\0\0\0", 4);
       },
       asIs, kBad},
      {"emulation root with 3 bytes",
       [](AnswerShape& s, SimPrinter&) {
         s.rootType = QUERY_NODE_EMUL_ROOT;
         s.rootData = std::string("\x0F\0\0", 3);
       },
       asIs, kBad},
      {"emulation root without data", [](AnswerShape& s, SimPrinter&) { s.rootType = QUERY_NODE_EMUL_ROOT; }, asIs,
       kBad},
      {"query root as answer root", [](AnswerShape& s, SimPrinter&) { s.rootType = QUERY_NODE_QUERY_ROOT; }, asIs, kBad},
      {"status root as answer root", [](AnswerShape& s, SimPrinter&) { s.rootType = QUERY_NODE_STATUS_ROOT; }, asIs,
       kBad},
      {"syntax error before an asked block",
       [](AnswerShape&, SimPrinter& p) { p.blocks["CONFIG"] = "@PJL INFO X:\r\n" + AnswerBlock(p, "INFO", "CONFIG"); },
       asIs, kMismatch},
      {"block without its form feed",
       [](AnswerShape&, SimPrinter& p) {
         // Dropping the last byte removes the block's closing form feed, so the reply no longer
         // counts as answering OUTBINSTATUS.
         std::string block = AnswerBlock(p, "INFO", "OUTBINSTATUS");
         block.pop_back();
         p.blocks["OUTBINSTATUS"] = block;
       },
       asIs, kMismatch},
  };
}

}  // namespace

// Each case gets a fresh record and query, so nothing one case does to the record reaches the
// next.
TEST(AnswerCheck, AnswerTrees) {
  for (const TreeCase& c : TreeCases()) {
    SCOPED_TRACE(c.name);
    Record record(MonitorRecord());
    record->trayInfoCount = 0;
    Tree query(VokCreateQueryInfo(record.get(), 2, 0x2 | 0x4 | 0x10));
    ASSERT_NE(query, nullptr);
    SimPrinter printer = Printer();
    AnswerShape shape;
    shape.query = query.get();
    shape.deviceId = DeviceIdText(printer.id);
    // Setting the optional here only marks that a reply is wanted, and a prepare that resets it
    // removes the reply. The real text is made after prepare, so the case's printer changes reach
    // it.
    shape.reply = "";  // the printer's reply, unless the case takes it away
    c.prepare(shape, printer);
    if (shape.reply) shape.reply = ReplyFor(printer, query.get());
    Tree answer = BuildAnswer(shape);
    c.tamper(answer.get());

    // Takes a snapshot of the record's first PRNINFOEX_MIN_SIZE bytes, which is compared below
    // when the call is refused.
    std::vector<BYTE> before(reinterpret_cast<BYTE*>(record.get()),
                             reinterpret_cast<BYTE*>(record.get()) + PRNINFOEX_MIN_SIZE);
    // Sets a last error that no case expects, so a success must clear it to 0 and a refusal must
    // overwrite it.
    SetLastError(0xDEAD);
    int32_t ok = VokSetCentroDataTo(answer.get(), 0, record.get(), 2);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(ok, c.error == 0 ? 1 : 0);
    if (c.error != 0 && c.error != kBad) {
      // Refused by the check: nothing of the answer was read.
      EXPECT_EQ(std::memcmp(before.data(), record.get(), PRNINFOEX_MIN_SIZE), 0);
    }
    // A successful call also parsed the device ID, and the simulated printer's ID gives the maker
    // Zelm.
    if (c.error == 0 && shape.deviceId) {
      EXPECT_EQ(Str(record->pMakerName), "Zelm");
    }
  }
}

TEST(AnswerCheck, ArgumentsOfTheExport) {
  Record record(MonitorRecord());
  Record small(MonitorRecord(403));
  // Builds a tree holding only a reply: a CONFIG block that lists DUPLEX.
  Tree answer = BuildAnswer({.reply = "@PJL INFO CONFIG\r\nDUPLEX\r\n\f"});
  const struct {
    const char* name;
    QueryInfo* tree;
    PrnInfoEx* record;
    DWORD version;
    int32_t ok;
    DWORD error;
  } cases[] = {
      {"good", answer.get(), record.get(), 2, 1, 0},
      {"only the low byte counts", answer.get(), record.get(), 0xAB02, 1, 0},
      {"version 3", answer.get(), record.get(), 3, 0, kBad},
      {"no tree", nullptr, record.get(), 2, 0, kBad},
      {"no record", answer.get(), nullptr, 2, 0, kBad},
      {"record of 403 bytes", answer.get(), small.get(), 2, 0, kBad},
  };
  // All cases share one record, so each good call runs on a record already filled by the one
  // before. Only the low byte of the version is checked, so 0xAB02 passes as 2 while 3 is refused.
  for (const auto& c : cases) {
    SetLastError(0xDEAD);
    EXPECT_EQ(VokSetCentroDataTo(c.tree, 0x12345, c.record, c.version), c.ok) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // The refused 403-byte record got no options list.
  EXPECT_EQ(small->pDeviceInfo, nullptr);
  // Each good call rebuilt the options from the CONFIG answer.
  EXPECT_EQ(Keys(record->pDeviceInfo), std::vector<WORD>({1}));
}

// CheckPjlCategories requires that every category the query names appears in the reply as its own
// "@PJL INFO <category>" block closed by a form feed. The blocks may come in any order, and a
// category asked twice needs only one block. A line that is not valid PJL hides a block that
// follows it, but not one whose form feed came first. A query line that is not valid PJL gives
// ERROR_INVALID_DATA unless an earlier category in the query is already missing.
TEST(AnswerCheck, Categories) {
  const std::string config = "@PJL INFO CONFIG\r\nDUPLEX\r\n\f";
  const std::string bins = "@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\n\f";
  // The colon after X makes this line one the check treats as a syntax error, as the cases below
  // show.
  const std::string broken = "@PJL INFO X:\r\n";
  const struct {
    const char* name;
    std::string query;
    std::string reply;
    DWORD result;
  } cases[] = {
      {"answered", "@PJL INFO CONFIG\r\n", config, 0},
      {"asked twice, answered once", "@PJL INFO CONFIG\r\n@PJL INFO CONFIG\r\n", config, 0},
      {"answered in another order", "@PJL INFO CONFIG\r\n@PJL INFO OUTBINSTATUS\r\n", bins + config, 0},
      {"no categories asked", "\x1B%-12345X@PJL\r\n", "", 0},
      {"not answered", "@PJL INFO OUTBINSTATUS\r\n", config, kMismatch},
      {"no form feed after it", "@PJL INFO CONFIG\r\n", "@PJL INFO CONFIG\r\nDUPLEX\r\n", kMismatch},
      {"only as an indented key", "@PJL INQUIRE INTRAY1\r\n",
       "@PJL INFO CONFIG\r\nIN TRAYS [1 ENUMERATED]\r\n\tINTRAY1\r\n\f", kMismatch},
      {"only as a command word", "@PJL INFO CONFIG\r\n", "@PJL CONFIG\r\n\f", kMismatch},
      {"syntax error before it", "@PJL INFO CONFIG\r\n", broken + config, kMismatch},
      {"syntax error after its form feed", "@PJL INFO CONFIG\r\n", config + broken, 0},
      {"query not PJL", "@PJL INFO CONFIG:\r\n", config, ERROR_INVALID_DATA},
      {"missing category before the query's syntax error", "@PJL INFO OUTBINSTATUS\r\n@PJL INFO CONFIG:\r\n", config,
       kMismatch},
      {"query's syntax error before a missing category", "@PJL INFO CONFIG:\r\n@PJL INFO OUTBINSTATUS\r\n", config,
       ERROR_INVALID_DATA},
  };
  for (const auto& c : cases) {
    // Query texts end as the library's do, with the universal exit.
    std::string query = c.query + "\x1B%-12345X";
    EXPECT_EQ(CheckPjlCategories(query.c_str(), c.reply.c_str()), c.result) << c.name;
  }
}

// QueryNodeText returns the node's text only when a zero byte lies inside its data. "ab\0cd" gives
// "ab", while the three bytes "abc" with no zero give null, as do a node without data and a null
// node.
TEST(AnswerCheck, NodeTextStaysInsideItsData) {
  Tree good(MonitorText(QUERY_NODE_PJL_TEXT, "abc"));
  Tree inner(MonitorNode(QUERY_NODE_PJL_TEXT, "ab\0cd", 5));
  Tree open(MonitorNode(QUERY_NODE_PJL_TEXT, "abc", 3));
  Tree empty(MonitorNode(QUERY_NODE_PJL_TEXT));
  EXPECT_STREQ(QueryNodeText(good.get()), "abc");
  EXPECT_STREQ(QueryNodeText(inner.get()), "ab");
  EXPECT_EQ(QueryNodeText(open.get()), nullptr);
  EXPECT_EQ(QueryNodeText(empty.get()), nullptr);
  EXPECT_EQ(QueryNodeText(nullptr), nullptr);
}

// The device-ID parser's error ends the call; the reply before it counts.
TEST(AnswerCheck, DeviceIdErrorEndsTheCall) {
  std::unique_ptr<PrnInfoEx, RecordDeleter> record(MonitorRecord());
  Tree answer = BuildAnswer({.reply = "@PJL INFO OUTBINSTATUS\r\nUPPER=FULL\r\n\f", .deviceId = "MFG:Zelm;"});
  // The reply needs one allocation (its bin); the maker's copy fails.
  zwin::test::FailAllocations(1);
  int32_t ok = VokSetCentroDataTo(answer.get(), 0, record.get(), 2);
  // Reads the error right after the call, before the allocation hook is reset.
  DWORD error = GetLastError();
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // The bin item from the reply was stored before the device ID failed, and the maker name stays
  // null.
  EXPECT_EQ(Keys(record->pOutBinInfo), std::vector<WORD>{3});
  EXPECT_EQ(record->pMakerName, nullptr);
}
