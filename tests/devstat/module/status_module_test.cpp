// Status texts, help names, device names and pictures through the exports of
// devstat64 loaded by name, on status trees of 404-byte records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devstat.h"
#include "module_fixture.h"
#include "status_records.h"
#include "compose.h"
#include "support/surface_png.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/user.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

using namespace devstat_module_test;
using namespace devstat_test;

namespace {

// Kinds passed as the first argument of the text and picture calls. kFamily2 is kind 1 with the
// high bit set, and it gives different results from kKind1 for 50102 and 40200 below.
constexpr DWORD kKind1 = 1;
constexpr DWORD kFamily2 = 0x80000001u;
constexpr DWORD kNotFound = DEVSTAT_ERROR_NOT_FOUND;

// English detail templates. An expected detail is the template followed by the part list, the
// output tray list or the service code.
const std::string kMisfeedDetail = "Open the indicated cover, and then remove any jammed paper.\n";
const std::string kTonerDetail =
    "The toner has run out.\nOpen the indicated cover, and then replace the toner cartridge.\n";
const std::string kOutputFull = "The following paper output tray(s) is full: \n";
const std::string kServiceDetail =
    "Turn the main switch off, then on. \nIf this message appears again, please call your service center. \n";

// Outcome of one call: its BOOL, GetLastError read right after it, and the text only when the call
// succeeded.
struct TextResult {
  BOOL ok;
  DWORD error;
  std::string text;
};

class StatusTexts : public DevstatModule {
 protected:
  // Uses a 1024-byte buffer prefilled with '#' and sets the last error to 12345 first. A missing
  // terminator or an unset error then shows up. On success, the size written back must count the
  // text plus its zero.
  TextResult Get(DWORD kind, QueryInfo* tree, DWORD textKind) {
    char buffer[1024];
    std::memset(buffer, '#', sizeof(buffer));
    uint32_t size = sizeof(buffer);
    SetLastError(12345);
    BOOL ok = x.getStatusString(kind, tree, DEVSTAT_VERSION_STATUS, textKind, buffer, &size);
    TextResult r{ok, GetLastError(), ok ? std::string(buffer) : std::string()};
    if (ok) {
      EXPECT_EQ(size, r.text.size() + 1);
    }
    return r;
  }
  // Builds a fresh status case for each call, so a title call and a detail call never share a
  // tree.
  TextResult Title(const StatusShape& shape, DWORD kind = kKind1) {
    StatusCase c = MakeStatus(shape);
    return Get(kind, c.tree.get(), DEVSTAT_TEXT_TITLE);
  }
  TextResult Detail(const StatusShape& shape, DWORD kind = kKind1) {
    StatusCase c = MakeStatus(shape);
    return Get(kind, c.tree.get(), DEVSTAT_TEXT_DETAIL);
  }
  // Device-name call with a zeroed 300-byte buffer and the 12345 sentinel error. The text is read
  // only on success.
  TextResult Name(DWORD nameKind, const void* key, DWORD version) {
    char buffer[300] = {};
    uint32_t size = sizeof(buffer);
    SetLastError(12345);
    BOOL ok = x.getDeviceName(nameKind, key, version, buffer, &size);
    return TextResult{ok, GetLastError(), ok ? std::string(buffer) : std::string()};
  }
};

// The statuses shown and their texts, as a monitor gets them in English.
TEST_F(StatusTexts, SelectionAndEnglishTexts) {
  // Each case gives a label, the shape (codes, options, then fields for the no-response byte and
  // the status text), the kind, and the expected English title and detail. Part lists are joined
  // by "," as in "LCT,Front Cover".
  const struct {
    const char* what;
    StatusShape shape;
    DWORD kind;
    std::string title, detail;
  } cases[] = {
      {"10001 and 40010: 40010 alone", {{10001, 40010}}, kKind1, "No Toner", kTonerDetail + "Front Cover"},
      {"42000, 42008 with the LCT", {{42008, 42000}, {104}}, kKind1, "Paper Misfeed", kMisfeedDetail + "LCT,Front Cover"},
      {"42000 without the LCT", {{42000}}, kKind1, "Paper Misfeed", kMisfeedDetail + "Front Cover"},
      {"46123 by its pattern", {{46123}}, kKind1, "Paper Type Mismatch",
       "The paper type of the job does not match the paper in the indicated paper source tray.\n"
       "Load the right paper or change the paper type setting of the tray.\nBypass Tray"},
      {"41000: the exact row wins", {{41000}}, kKind1, "Cover Open", "Close the indicated cover.\nLCT Cover"},
      {"41005: the pattern row", {{41005}}, kKind1, "No Paper", "Load paper in the indicated paper source tray.\nLCT"},
      {"no response alone", {{}, {}, true, true}, kKind1, "No Response from Machine",
       "Check the cable, power cord, and main switch."},
      {"no response wins over 40800", {{40800}, {}, true, true}, kKind1, "No Response from Machine",
       "Check the cable, power cord, and main switch."},
      // Neither has a priority: both are selected, 30382 first.
      {"40382 with 30382", {{40382, 30382}}, kKind1, "Operational",
       "Paper remains on the finisher tray.\nRemove it when printing has finished."},
      {"40382 alone", {{40382}}, kKind1, "Paper on Finisher Tray",
       "Remove the paper left on the indicated finisher tray.\nFinisher Shift Tray 2"},
      {"30341 without the booklet finisher", {{30341}}, kKind1, "Operational", kOutputFull + "Finisher Shift Tray"},
      {"30341 with the booklet finisher", {{30341}, {38}}, kKind1, "Operational", kOutputFull + "Finisher Shift Tray 1"},
      {"family 2, 40010", {{40010}}, kFamily2, "No Toner", kTonerDetail + "Front Cover"},
      // 1500 and 2500 are empty entries of blocks that exist.
      {"family 2, 10001", {{10001}}, kFamily2, "", ""},
      {"no status at all", {{}}, kKind1, "", ""},
      {"40800 with SC542", {{40800}, {}, true, false, "E-123 SC100 x SC542"}, kKind1, "Call Service Center",
       kServiceDetail + "SC542"},
      {"40800 without SC", {{40800}, {}, true, false, "no code"}, kKind1, "Call Service Center", kServiceDetail},
  };
  // Title and detail are compared for every case with a status. The case with no status at all is
  // checked only for its failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the case with an empty code list and no no-response flag takes this branch. Its title
    // call must fail with kNotFound.
    if (c.shape.codes.empty() && !c.shape.noResponse) {
      // No status: no message record, so nothing to show.
      TextResult t = Title(c.shape, c.kind);
      EXPECT_FALSE(t.ok);
      EXPECT_EQ(t.error, kNotFound);
      continue;
    }
    TextResult title = Title(c.shape, c.kind);
    ASSERT_TRUE(title.ok) << title.error;
    // A successful call sets the last error to 0, overwriting the 12345 sentinel.
    EXPECT_EQ(title.error, 0u);
    EXPECT_EQ(title.text, c.title);
    // The detail is fetched on a new tree built from the same shape.
    TextResult detail = Detail(c.shape, c.kind);
    ASSERT_TRUE(detail.ok) << detail.error;
    EXPECT_EQ(detail.text, c.detail);
  }
}

TEST_F(StatusTexts, MissingMessagesAndWrongArguments) {
  // Family 2 has no row for 40200: no message record.
  TextResult r = Title({{40200}}, kFamily2);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kNotFound);
  // Kind 0x8000 has no priority table: the selection fails, the text call
  // answers 8 as it does for every failure there.
  Record record = StatusRecord({{40010}});
  // The same record serves both nodes, so the failure comes from the kind, not the record.
  Tree peripheral = StatusTree({{STATUS_NODE_COMMON, record.get()}, {8, record.get()}}, 8);
  EXPECT_FALSE(Get(DEVSTAT_KIND_PERIPHERAL, peripheral.get(), DEVSTAT_TEXT_TITLE).ok);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // Text kind 3.
  StatusCase c = MakeStatus({{40010}});
  r = Get(kKind1, c.tree.get(), 3);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kNotFound);
  // Only the low byte of the text kind counts.
  r = Get(kKind1, c.tree.get(), 0x101);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, "No Toner");

  // Version 2, kind 2, a null size pointer and a null tree each fail with 87
  // (ERROR_INVALID_PARAMETER). Version 3 with kind 1 succeeds later in SizesAndNullBuffers.
  char buffer[64];
  uint32_t size = sizeof(buffer);
  EXPECT_FALSE(x.getStatusString(kKind1, c.tree.get(), 2, 1, buffer, &size));
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_FALSE(x.getStatusString(2, c.tree.get(), 3, 1, buffer, &size));
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_FALSE(x.getStatusString(kKind1, c.tree.get(), 3, 1, buffer, nullptr));
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_FALSE(x.getStatusString(kKind1, nullptr, 3, 1, buffer, &size));
  EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(StatusTexts, TreeShapes) {
  Record good = StatusRecord({{40010}});
  // One byte short of PRNINFOEX_MIN_SIZE; WorkingRecordSources shows that a record of exactly that
  // size is accepted.
  Record short403 = StatusRecord({{40010}}, PRNINFOEX_MIN_SIZE - 1);
  const PrnInfoEx* null = nullptr;
  // The common node is built with 4 as its last argument, while the engine node gets 8.
  Tree fourByte(MonitorNode(QUERY_NODE_STATUS_ROOT));
  AddChild(fourByte.get(), MonitorNode(STATUS_NODE_COMMON, &good, 4));
  AddChild(fourByte.get(), MonitorNode(STATUS_NODE_ENGINE, &good, 8));
  // The root has type 2 instead of QUERY_NODE_STATUS_ROOT, with an otherwise valid common child.
  Tree wrongRoot(MonitorNode(2));
  AddChild(wrongRoot.get(), MonitorNode(STATUS_NODE_COMMON, &good, 8));
  const struct {
    const char* what;
    QueryInfo* tree;
  } cases[] = {
      {"4-byte type-2 node", fourByte.get()},
      {"root of type 2", wrongRoot.get()},
  };
  // Text kind 1 is the title. Both malformed trees make it fail with 87.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Get(kKind1, c.tree, 1).ok);
    EXPECT_EQ(GetLastError(), 87u);
  }
  // Each shape lacks a usable common or kind record. Both the text call and the picture call must
  // refuse it with 87.
  const struct {
    const char* what;
    std::vector<StatusNode> nodes;
  } shapes[] = {
      {"null record", {{STATUS_NODE_COMMON, null}, {STATUS_NODE_ENGINE, good.get()}}},
      {"403-byte common record", {{STATUS_NODE_COMMON, short403.get()}, {STATUS_NODE_ENGINE, good.get()}}},
      {"403-byte kind record", {{STATUS_NODE_COMMON, good.get()}, {STATUS_NODE_ENGINE, short403.get()}}},
      {"no kind node", {{STATUS_NODE_COMMON, good.get()}}},
      {"no common node", {{STATUS_NODE_ENGINE, good.get()}}},
  };
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.what);
    Tree tree = StatusTree(s.nodes);
    EXPECT_FALSE(Get(kKind1, tree.get(), 1).ok);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(x.createBitmapInfo(kKind1, tree.get(), 3), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
  }
  // Only the first node of each type counts.
  Record other = StatusRecord({{42000}});
  // The second common node reports 42000 but is ignored, so the title stays that of 40010, "No
  // Toner".
  Tree twice = StatusTree({{STATUS_NODE_COMMON, good.get()}, {STATUS_NODE_COMMON, other.get()},
                           {STATUS_NODE_ENGINE, good.get()}});
  EXPECT_EQ(Get(kKind1, twice.get(), 1).text, "No Toner");
}

// Where each field of the working record comes from: the common record's
// lists when it has them, else the kind record's.
TEST_F(StatusTexts, WorkingRecordSources) {
  // Both records are exactly PRNINFOEX_MIN_SIZE bytes, the shortest accepted here.
  Record common = StatusRecord({{42000}}, PRNINFOEX_MIN_SIZE);
  Record engine = StatusRecord({{40010}, {104}}, PRNINFOEX_MIN_SIZE);
  // Statuses from the common record (42000), options from the engine record
  // (the common record has none): the LCT is named.
  Tree tree = StatusTree(common.get(), engine.get());
  EXPECT_EQ(Get(kKind1, tree.get(), 2).text, kMisfeedDetail + "LCT,Front Cover");
  // A common record without statuses leaves the engine record's.
  Record empty = StatusRecord({{}}, PRNINFOEX_MIN_SIZE);
  // The engine record's 40010 is used, giving the "No Toner" title.
  Tree tree2 = StatusTree(empty.get(), engine.get());
  EXPECT_EQ(Get(kKind1, tree2.get(), 1).text, "No Toner");
  // The no-response byte is the kind record's.
  common->noResponse = 1;
  // The tree keeps pointing at the records, so editing a record after building the tree changes
  // what the next call sees. Only the engine record's byte switches the title.
  EXPECT_EQ(Get(kKind1, tree.get(), 1).text, "Paper Misfeed");
  engine->noResponse = 1;
  EXPECT_EQ(Get(kKind1, tree.get(), 1).text, "No Response from Machine");
}

TEST_F(StatusTexts, ServiceCodeFromTheStatusField) {
  // A text filling all 260 bytes without a terminator ends at the field's end.
  std::string full(260 - 5, 'x');
  // 255 'x' bytes plus "SC999" fill the field's 260 bytes exactly.
  full += "SC999";
  TextResult r = Detail({{40800}, {}, true, false, full});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, kServiceDetail + "SC999");
  // The last "SC" counts, also when it is the end of the field.
  r = Detail({{40800}, {}, true, false, std::string(258, 'y') + "SC"});
  EXPECT_EQ(r.text, kServiceDetail + "SC");
  // Only the first item reporting 40800 is read.
  StatusCase c = MakeStatus({{}});
  AddStatus(c.record.get(), 40800, "first SC1");
  AddStatus(c.record.get(), 40800, "second SC2");
  EXPECT_EQ(Get(kKind1, c.tree.get(), 2).text, kServiceDetail + "SC1");
}

TEST_F(StatusTexts, SizesAndNullBuffers) {
  StatusCase c = MakeStatus({{40010}});
  uint32_t size = 0;
  // A null buffer with size 0 fails with 122 (ERROR_INSUFFICIENT_BUFFER) and writes back the size
  // needed.
  EXPECT_FALSE(x.getStatusString(kKind1, c.tree.get(), 3, 1, nullptr, &size));
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(size, 9u);  // "No Toner" and its zero
  char buffer[16];
  std::memset(buffer, '#', sizeof(buffer));
  size = 8;
  // A buffer one byte too small is refused whole, and size is set to 9. The retry below reuses
  // that size and succeeds.
  EXPECT_FALSE(x.getStatusString(kKind1, c.tree.get(), 3, 1, buffer, &size));
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(buffer[0], '#');  // nothing copied
  EXPECT_TRUE(x.getStatusString(kKind1, c.tree.get(), 3, 1, buffer, &size));
  EXPECT_STREQ(buffer, "No Toner");

  // Device and help names take a null buffer the same way.
  size = 100;
  // "LCT" needs 4 bytes with its zero.
  EXPECT_FALSE(x.getDeviceName(DEVSTAT_NAME_TRAY, "LCT", 0x97, nullptr, &size));
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(size, 4u);
  size = 100;
  // The help name is empty, so the size needed is 1, just the zero.
  EXPECT_FALSE(x.getStatusHelpFileName(kKind1, c.record.get(), 0, nullptr, &size));
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(size, 1u);
}

TEST_F(StatusTexts, DeviceNames) {
  // Option codes are passed by address as the key. 700 has no name, so it fails with kNotFound
  // rather than 87.
  const int32_t finisher = 701, unknown = 700, booklet = 747;
  const struct {
    DWORD kind;
    const void* key;
    DWORD version;
    BOOL ok;
    DWORD error;
    std::string text;
  } cases[] = {
      {DEVSTAT_NAME_TRAY, "LCT", 0x97, TRUE, 0, "LCT"},
      {DEVSTAT_NAME_TRAY, "Tray 4", 0x197, TRUE, 0, "Tray 4"},  // only the low byte counts
      {DEVSTAT_NAME_TRAY, "lct", 0x97, FALSE, 87, ""},           // compared exactly
      {DEVSTAT_NAME_TRAY, "External Tray", 0x97, FALSE, 87, ""}, // a bin, not a tray
      {DEVSTAT_NAME_BIN, "External Tray", 0x97, TRUE, 0, "External Tray"},
      {DEVSTAT_NAME_BIN, "Booklet Processor Tray", 0x97, TRUE, 0, "Booklet Processor Tray"},
      {DEVSTAT_NAME_OPTION, &finisher, 0x96, TRUE, 0, "Finisher 5400QT"},
      {DEVSTAT_NAME_OPTION, &booklet, 0x96, TRUE, 0, "Booklet Finisher"},
      {DEVSTAT_NAME_OPTION, &unknown, 0x96, FALSE, kNotFound, ""},
      {DEVSTAT_NAME_OPTION, &finisher, 0x97, FALSE, 87, ""},
      {DEVSTAT_NAME_TRAY, "LCT", 0x96, FALSE, 87, ""},
      {4, "LCT", 0x97, FALSE, 87, ""},
      {DEVSTAT_NAME_TRAY, nullptr, 0x97, FALSE, 87, ""},
  };
  // An unknown option fails with kNotFound. A wrong kind, a wrong version, a null key, or a tray
  // name that is unknown or belongs to a bin fails with 87. Trays and bins take version 0x97 and
  // options 0x96.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.version);
    TextResult r = Name(c.kind, c.key, c.version);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.text, c.text);
  }
}

TEST_F(StatusTexts, HelpFileName) {
  Record record = StatusRecord({{40010, 10001}});
  // Eight bytes prefilled with '#', so the empty result is seen to overwrite them with a lone
  // zero.
  char buffer[8] = "#######";
  uint32_t size = sizeof(buffer);
  EXPECT_TRUE(x.getStatusHelpFileName(kKind1, record.get(), 0, buffer, &size));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(size, 1u);
  EXPECT_STREQ(buffer, "");
  // A size of 0 fails with 122 and reports 1, the size of the empty name.
  size = 0;
  EXPECT_FALSE(x.getStatusHelpFileName(kKind1, record.get(), 0, buffer, &size));
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(size, 1u);
  size = 8;
  // The size is reset to 8, so only the kind can cause this failure: the peripheral kind gives
  // kNotFound, while a short record, a null record and a null size pointer give 87.
  EXPECT_FALSE(x.getStatusHelpFileName(DEVSTAT_KIND_PERIPHERAL, record.get(), 0, buffer, &size));
  EXPECT_EQ(GetLastError(), kNotFound);
  Record short403 = StatusRecord({{40010}}, PRNINFOEX_MIN_SIZE - 1);
  EXPECT_FALSE(x.getStatusHelpFileName(kKind1, short403.get(), 0, buffer, &size));
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_FALSE(x.getStatusHelpFileName(kKind1, nullptr, 0, buffer, &size));
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_FALSE(x.getStatusHelpFileName(kKind1, record.get(), 0, buffer, nullptr));
  EXPECT_EQ(GetLastError(), 87u);
}

// Every allocation of a text call in turn fails: the call fails with 8 and
// leaks nothing, or it succeeds with the whole text.
TEST_F(StatusTexts, AllocationFailures) {
  StatusCase c = MakeStatus({{42000, 42008}, {104}});
  const std::string expected = kMisfeedDetail + "LCT,Front Cover";
  // n selects which allocation of the call fails. The loop ends at the first n where the call
  // completes, and that call must give the whole text. 200 bounds the allocations the call may
  // make.
  for (unsigned long n = 0; n < 200; ++n) {
    char buffer[600];
    uint32_t size = sizeof(buffer);
    zwin::test::FailAllocations(n, true);
    BOOL ok = x.getStatusString(kKind1, c.tree.get(), 3, 2, buffer, &size);
    // Read at once, before anything else can change the last error.
    DWORD error = GetLastError();
    // Stopped right after the call, so the checks below and the next pass start with allocations
    // working.
    zwin::test::StopFailingAllocations();
    if (ok) {
      EXPECT_EQ(std::string(buffer), expected) << n;
      break;
    }
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << n;
  }
}

// ---- Pictures -----------------------------------------------------------------

struct Layer {
  // One layer as the tests compare it: bitmap name, position, raster op and key. The defaulted ==
  // lets EXPECT_EQ compare whole vectors.
  std::string name;
  int x, y;
  DWORD rop;
  int key;
  bool operator==(const Layer&) const = default;
};
// Prints a layer in gtest failure messages, with the rop in hex.
std::ostream& operator<<(std::ostream& out, const Layer& l) {
  return out << l.name << "(" << l.x << "," << l.y << ") rop " << std::hex << l.rop << std::dec << " key " << l.key;
}

// The base is copied, a mask is ANDed and its picture ORed; ComposedPicture checks that this order
// gives (under & mask) | picture.
const DWORD kCopy = STATUS_ROP_COPY, kAnd = STATUS_ROP_AND, kOr = STATUS_ROP_OR;

// An even-key layer as drawn: its mask, then itself.
std::vector<Layer> Masked(const std::string& name, int x, int y, int key) {
  // The mask layer, named with "_B", comes first, then the picture itself at the same place and
  // key.
  return {{name + "_B", x, y, kAnd, key}, {name, x, y, kOr, key}};
}
// Concatenates layer lists in the order given, which is the order the layers are expected in.
std::vector<Layer> Join(std::initializer_list<std::vector<Layer>> parts) {
  std::vector<Layer> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class StatusPictures : public DevstatModule {
 protected:
  // Creates a picture description (version 3) and flattens its single entry. It first checks the
  // magic values and sizes (24-byte entry, 48-byte layer), then disposes of the info so each case
  // frees what it made.
  std::vector<Layer> Layers(const StatusShape& shape, DWORD kind = kKind1) {
    StatusCase c = MakeStatus(shape);
    BitmapInfo* info = x.createBitmapInfo(kind, c.tree.get(), 3);
    EXPECT_NE(info, nullptr) << GetLastError();
    if (!info) return {};
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(info->magic, BITMAP_INFO_MAGIC);
    EXPECT_EQ(info->entryCount, 1u);
    EXPECT_EQ(info->entrySize, 24u);
    const BitmapInfoEntry& entry = info->entries[0];
    EXPECT_EQ(entry.magic, BITMAP_INFO_ENTRY_MAGIC);
    EXPECT_EQ(entry.layerSize, 48u);
    std::vector<Layer> layers;
    for (DWORD i = 0; i < entry.layerCount; ++i) {
      const StatusLayer& l = entry.layers[i];
      layers.push_back({l.name, l.x, l.y, l.rop, l.key});
    }
    EXPECT_TRUE(x.disposeBitmapInfo(info));
    return layers;
  }
};

TEST_F(StatusPictures, LayersOfStatuses) {
  // The shape's third field chooses the background: at its default the list starts with BM_BASE,
  // set false it starts with BM_BASE2. The case labels tie this to tray 4.
  const std::vector<Layer> base = {{"BM_BASE", 0, 0, kCopy, 1}};
  const std::vector<Layer> base2 = {{"BM_BASE2", 0, 0, kCopy, 1}};
  const struct {
    const char* what;
    StatusShape shape;
    DWORD kind;
    std::vector<Layer> layers;
  } cases[] = {
      {"40992 with tray 4", {{40992}}, kKind1, Join({base, Masked("BM_POINT_1", 125, 114, 110)})},
      {"40992 without tray 4", {{40992}, {}, false}, kKind1, Join({base2, Masked("BM_POINT_13", 125, 114, 112)})},
      {"40993 without tray 4 moves down", {{40993}, {}, false}, kKind1,
       Join({base2, Masked("BM_POINT_2", 125, 146, 120)})},
      {"42010 with interposer and finisher", {{42010}, {41, 21}}, kKind1,
       Join({base, Masked("BM_INSER", 0, 0, 20), Masked("BM_FIN1A", -13, 0, 30), Masked("BM_POINT_8", 105, 28, 190),
             Masked("BM_POINT_12", 47, 64, 210)})},
      {"42005 with finisher, no interposer", {{42005}, {21}}, kKind1,
       Join({base, Masked("BM_FIN1A", 0, 0, 30), Masked("BM_POINT_6", 60, 62, 150)})},
      {"50102 family 1", {{50102}}, kKind1, base},
      {"50102 family 2", {{50102}}, kFamily2, Join({base, Masked("BM_CAUTION", 0, 0, 248)})},
      {"BM_BASE given twice", {{42000, 42008}}, kKind1, Join({base, Masked("BM_POINT_3", 125, 64, 50)})},
      {"no response", {{}, {}, true, true}, kKind1, Join({base, Masked("BM_POWEROFF", 0, 0, 250)})},
      {"no status, tray 4", {{}}, kKind1, {}},
      {"no status, no tray 4", {{}, {}, false}, kKind1, base2},
      {"41005 pattern in the LCT table", {{41005}, {104}}, kKind1,
       Join({base, Masked("BM_LCT", 0, 0, 10), Masked("BM_POINT_5", 227, 105, 90)})},
  };
  // In every case the expected keys ascend, for example 1, 20, 30, 190, 210 for 42010. With the
  // interposer option 41, BM_FIN1A sits at x -13 instead of 0, and a doubled BM_BASE still appears
  // once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Layers(c.shape, c.kind), c.layers);
  }
}

TEST_F(StatusPictures, PeripheralKindAndArguments) {
  Record record = StatusRecord({{40992}});
  // A peripheral tree: a common node plus a node of type 8, both on the same record.
  Tree tree = StatusTree({{STATUS_NODE_COMMON, record.get()}, {8, record.get()}}, 8);
  BitmapInfo* info = x.createBitmapInfo(DEVSTAT_KIND_PERIPHERAL, tree.get(), 3);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  // The peripheral kind succeeds with one entry that holds no layers.
  EXPECT_EQ(info->entries[0].layerCount, 0u);
  EXPECT_TRUE(x.disposeBitmapInfo(info));

  StatusCase c = MakeStatus({{40992}});
  // Version 2, kind 3 and a null tree each fail with 87.
  EXPECT_EQ(x.createBitmapInfo(kKind1, c.tree.get(), 2), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(x.createBitmapInfo(3, c.tree.get(), 3), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(x.createBitmapInfo(kKind1, nullptr, 3), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(StatusPictures, Dispose) {
  StatusCase c = MakeStatus({{40992}});
  // One entry alone: its layers and the entry go, the monitor frees the rest.
  BitmapInfo* info = x.createBitmapInfo(kKind1, c.tree.get(), 3);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(x.disposeBitmapInfo(info->entries));
  GlobalFree(info);
  // A bad entry: refused with nothing freed, so handing it back after the
  // repair frees everything once.
  info = x.createBitmapInfo(kKind1, c.tree.get(), 3);
  ASSERT_NE(info, nullptr);
  // Any value other than BITMAP_INFO_ENTRY_MAGIC makes the whole dispose fail with 87.
  info->entries[0].magic = 7;
  EXPECT_FALSE(x.disposeBitmapInfo(info));
  EXPECT_EQ(GetLastError(), 87u);
  info->entries[0].magic = BITMAP_INFO_ENTRY_MAGIC;
  EXPECT_TRUE(x.disposeBitmapInfo(info));
  EXPECT_EQ(GetLastError(), 0u);
  // Neither record.
  BYTE other[24] = {199};
  EXPECT_FALSE(x.disposeBitmapInfo(other));
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_FALSE(x.disposeBitmapInfo(nullptr));
  EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(StatusPictures, AllocationFailures) {
  // 42010 with options 41 and 21 gives nine layers: the base plus four mask-and-picture pairs, the
  // largest list in LayersOfStatuses.
  StatusCase c = MakeStatus({{42010}, {41, 21}});
  for (unsigned long n = 0; n < 200; ++n) {
    zwin::test::FailAllocations(n, true);
    BitmapInfo* info = x.createBitmapInfo(kKind1, c.tree.get(), 3);
    DWORD error = GetLastError();
    zwin::test::StopFailingAllocations();
    if (info) {
      // A call that survives must still produce all nine layers, never a shortened list.
      EXPECT_EQ(info->entries[0].layerCount, 9u) << n;
      EXPECT_TRUE(x.disposeBitmapInfo(info));
      break;
    }
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << n;
  }
}

// The 58 bitmaps of the library through both loaders.
TEST_F(StatusPictures, BitmapResources) {
  // 2 bases, plus 10 names with their masks (20), plus 18 markers with their masks (36), gives 58.
  std::vector<std::string> names = {"BM_BASE", "BM_BASE2"};
  for (std::string name : {"BM_CAUTION", "BM_EXTER", "BM_FIN1A", "BM_FIN1B", "BM_FIN2A", "BM_FIN2B", "BM_INSER",
                           "BM_LCT", "BM_POWEROFF", "BM_SERVICE"}) {
    names.push_back(name);
    names.push_back(name + "_B");
  }
  for (int n = 1; n <= 18; ++n) {
    names.push_back("BM_POINT_" + std::to_string(n));
    names.push_back("BM_POINT_" + std::to_string(n) + "_B");
  }
  ASSERT_EQ(names.size(), 58u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    SetLastError(12345);
    auto* dib = static_cast<const BITMAPINFOHEADER*>(x.loadDIBitmap(name.c_str()));
    ASSERT_NE(dib, nullptr) << GetLastError();
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(dib->biSize, 40u);
    EXPECT_EQ(dib->biBitCount, 24);
    EXPECT_EQ(dib->biCompression, BI_RGB);
    // Markers are 16 x 16; every other bitmap, masks included, is 256 x 192.
    bool marker = name.rfind("BM_POINT_", 0) == 0;
    EXPECT_EQ(dib->biWidth, marker ? 16 : 256);
    EXPECT_EQ(dib->biHeight, marker ? 16 : 192);
    SetLastError(12345);
    auto bitmap = static_cast<HBITMAP>(x.loadBitmap(name.c_str()));
    ASSERT_NE(bitmap, nullptr) << GetLastError();
    EXPECT_EQ(GetLastError(), 0u);
    // The bitmap from loadBitmap is a 32-bit-per-pixel surface, even though its DIB is 24-bit.
    SURFOBJ* surface = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->sizlBitmap.cx, dib->biWidth);
    EXPECT_EQ(surface->iBitmapFormat, static_cast<ULONG>(BMF_32BPP));
    // A mask is pure black and white.
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "_B") == 0) {
      for (LONG y = 0; y < surface->sizlBitmap.cy; ++y) {
        // Rows are addressed through lDelta, not width times 4.
        auto* row = reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(surface->pvScan0) + surface->lDelta * y);
        for (LONG i = 0; i < surface->sizlBitmap.cx; ++i) {
          ASSERT_TRUE(row[i] == 0 || row[i] == 0xFFFFFF) << i << "," << y;
        }
      }
    }
    EngUnlockSurface(surface);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  // An unknown name keeps the system's error; a null name is 87.
  EXPECT_EQ(x.loadBitmap("BM_NONE"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(x.loadDIBitmap("BM_NONE"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(x.loadBitmap(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(x.loadDIBitmap(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
}

// A picture drawn as a monitor draws it: the marker of 40992 sits at
// (125, 114) over the base picture, the base showing through its mask and
// all around it.
TEST_F(StatusPictures, ComposedPicture) {
  StatusCase c = MakeStatus({{40992}});
  BitmapInfo* info = x.createBitmapInfo(kKind1, c.tree.get(), 3);
  ASSERT_NE(info, nullptr);
  // DrawLayers composes the info's layers onto the new canvas, loading each bitmap by name through
  // the module's loadBitmap.
  HBITMAP canvas = statuspic::NewCanvas();
  ASSERT_NE(canvas, nullptr);
  std::string error;
  EXPECT_TRUE(statuspic::DrawLayers(x.loadBitmap, info, canvas, &error)) << error;
  EXPECT_TRUE(x.disposeBitmapInfo(info));

  HBITMAP marker = static_cast<HBITMAP>(x.loadBitmap("BM_POINT_1"));
  HBITMAP mask = static_cast<HBITMAP>(x.loadBitmap("BM_POINT_1_B"));
  HBITMAP base = static_cast<HBITMAP>(x.loadBitmap("BM_BASE"));
  SURFOBJ* drawn = EngLockSurface(reinterpret_cast<HSURF>(canvas));
  SURFOBJ* m = EngLockSurface(reinterpret_cast<HSURF>(marker));
  SURFOBJ* mb = EngLockSurface(reinterpret_cast<HSURF>(mask));
  SURFOBJ* b = EngLockSurface(reinterpret_cast<HSURF>(base));
  ASSERT_TRUE(drawn && m && mb && b);
  // Reads the 32-bit pixel at (px, py) of a locked surface.
  auto pixel = [](const SURFOBJ* s, LONG px, LONG py) {
    return reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(s->pvScan0) + s->lDelta * py)[px];
  };
  int wrong = 0;
  for (LONG py = 0; py < drawn->sizlBitmap.cy; ++py) {
    for (LONG px = 0; px < drawn->sizlBitmap.cx; ++px) {
      // The marker is 16 x 16 at (125, 114), as in the 40992 layer list. For example, canvas pixel
      // (130, 120) is checked against marker and mask pixel (5, 6).
      bool inMarker = px >= 125 && px < 125 + 16 && py >= 114 && py < 114 + 16;
      // Inside the marker, the base is kept where the mask is white and cleared where it is black,
      // then the marker is ORed in.
      ULONG expected = inMarker ? (pixel(b, px, py) & pixel(mb, px - 125, py - 114)) | pixel(m, px - 125, py - 114)
                                : pixel(b, px, py);
      if (pixel(drawn, px, py) != expected) ++wrong;
    }
  }
  // SaveSurfacePicture runs only when the check fails, because gtest evaluates the streamed
  // message only then.
  EXPECT_EQ(wrong, 0) << zwin_test::SaveSurfacePicture(drawn, "devstat_40992");
  EngUnlockSurface(b);
  EngUnlockSurface(mb);
  EngUnlockSurface(m);
  EngUnlockSurface(drawn);
  DeleteObject(base);
  DeleteObject(mask);
  DeleteObject(marker);
  EngDeleteSurface(reinterpret_cast<HSURF>(canvas));
}

// ---- Languages --------------------------------------------------------------------

// The build with small German and Japanese tables beside the English.
class StatusLanguages : public StatusTexts {
 protected:
  // Loads devstat64-languages.dll as other_ and points x at its exports. module_ stays loaded, and
  // TearDown frees both.
  void SetUp() override {
    StatusTexts::SetUp();
    ASSERT_TRUE(Install("devstat64-languages.dll", "devstat64-languages.dll"));
    other_ = LoadLibraryW(u"devstat64-languages.dll");
    ASSERT_NE(other_, nullptr) << GetLastError();
    ASSERT_TRUE(Resolve(other_, &x));
  }
  // Changes the machine profile's locale, which decides the texts until setLocale is called (see
  // ProfileLocaleUntilSetLocale).
  void SetProfileLocale(LCID locale) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.locale = locale;
    zwin::SetMachineProfile(profile);
  }
};

TEST_F(StatusLanguages, GermanAndJapanese) {
  StatusShape misfeed{{42000}, {104}};
  ASSERT_TRUE(x.setLocale("DE"));
  EXPECT_EQ(Title(misfeed).text, "Papierstau");
  // 1252: "Ö" and "ß" are one byte each.
  EXPECT_EQ(Detail(misfeed).text, "\xD6" "ffnen Sie die angezeigte Abdeckung.\nGro\xDF" "raumfach,Vordere Abdeckung");
  // A block German lacks is missing, not English; an id it lacks in a block
  // it has is empty.
  EXPECT_EQ(Title({{10001}}).error, kNotFound);
  TextResult empty = Title({{40010}});
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.text, "");

  ASSERT_TRUE(x.setLocale("JP"));
  TextResult detail = Detail(misfeed);
  ASSERT_TRUE(detail.ok) << detail.error;
  // The Japanese separator in 932.
  EXPECT_NE(detail.text.find("\x81\x45"), std::string::npos);
  EXPECT_EQ(detail.text.find("\xE3"), std::string::npos);  // not UTF-8
  // Japanese has 1500, and no family-2 details.
  TextResult title = Title({{10001}}, kFamily2);
  ASSERT_TRUE(title.ok);
  EXPECT_EQ(title.text, "\x89\x9E\x93\x9A\x82\xC8\x82\xB5");  // 応答なし
  detail = Detail({{10001}}, kFamily2);
  EXPECT_FALSE(detail.ok);
  EXPECT_EQ(detail.error, kNotFound);
}

// The service code goes in only as far as it fits below 512 bytes, cut
// between whole characters of the status language's code page.
TEST_F(StatusLanguages, LongServiceCodeCutOn932) {
  ASSERT_TRUE(x.setLocale("JP"));
  std::string code = "SC";
  // 120 two-byte characters, so 240 bytes follow "SC".
  for (int i = 0; i < 120; ++i) code += "\x82\xA0";  // あ
  TextResult r = Detail({{40800}, {}, true, false, code});
  ASSERT_TRUE(r.ok) << r.error;
  // 302 bytes of template, "SC", then 103 whole characters: 510 bytes.
  EXPECT_EQ(r.text.size(), 510u);
  // The template ends with "\nx" at bytes 300-301, so "SC" starts at byte 302.
  EXPECT_EQ(r.text.substr(300, 4), "\nxSC");
  // The last two bytes form one whole character.
  EXPECT_EQ(r.text.substr(508), "\x82\xA0");
}

TEST_F(StatusLanguages, ProfileLocaleUntilSetLocale) {
  StatusShape misfeed{{42000}};
  // 0x0407 is German, one of the eleven, so the profile alone selects German texts.
  SetProfileLocale(0x0407);
  EXPECT_EQ(Title(misfeed).text, "Papierstau");
  // A locale outside the eleven has no texts until VokSetLocale.
  SetProfileLocale(0x0416);
  TextResult r = Title(misfeed);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kNotFound);
  // setLocale also accepts a lowercase code.
  ASSERT_TRUE(x.setLocale("en"));
  EXPECT_EQ(Title(misfeed).text, "Paper Misfeed");
}

}  // namespace
