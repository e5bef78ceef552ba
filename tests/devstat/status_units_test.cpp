// Message records and layer sets inside the library, and the one text case
// no status of the tables reaches (a part without a name).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame.h"
#include "record_support.h"
#include "status_bitmap.h"
#include "status_select.h"
#include "status_text.h"
#include "support/machine_fixture.h"
#include "zwin/loader.h"

using namespace devstat;
using namespace devstat_test;

namespace {

// One expected message: the message number and the part it names, compared field by field through
// the defaulted operator== so whole lists can be checked with a single EXPECT_EQ.
struct Message {
  LONG message, part;
  bool operator==(const Message&) const = default;
};

// Walks the array with a cursor until NextRecord returns null, keeping the records' order so the
// mapping's order is what gets compared.
std::vector<Message> Messages(RecordArray* array) {
  std::vector<Message> out;
  RecordCursor cursor = StartRecords(array);
  while (auto* r = static_cast<const StatusMessageRecord*>(NextRecord(&cursor))) out.push_back({r->message, r->part});
  return out;
}

// Each case has a kind, one status code, the device options to add as list items, and the ordered
// message and part pairs it must map to, such as 42010 giving part 21 and then part 22.
TEST(StatusMessages, MapOneCode) {
  const struct {
    DWORD kind;
    LONG code;
    std::vector<WORD> options;
    std::vector<Message> messages;
  } cases[] = {
      {1, 46123, {}, {{46100, 6}}},
      {1, 41000, {}, {{1041000, 23}}},  // the exact row wins over "410yy"
      {1, 41005, {}, {{41000, 5}}},
      {1, 42010, {}, {{42010, 21}, {42010, 22}}},
      {1, 42000, {104}, {{42000, 20}, {42000, 5}}},
      {1, 30341, {38}, {{30341, 12}}},
      {1, -254, {}, {{-254, 0}}},
      {1, 12345, {}, {}},  // no rows: nothing, and no error
      {0x80000001u, 40010, {}, {{40010, 20}}},
      {0x80000001u, 40200, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // A fresh record per case keeps one case's options out of the next.
    PrnInfoEx* record = NewRecord();
    for (WORD option : c.options) {
      PrnInfoExAppend(record, "pDeviceInfo", NewPrnListItem(sizeof(SmallListItem), option));
    }
    RecordArray* messages = NewRecordArray(sizeof(StatusMessageRecord), kStatusGrowth, 0);
    // Every case returns 0, including the code with no rows, so an empty list is not an error.
    EXPECT_EQ(MapStatusMessages(c.kind, record, c.code, messages), 0u);
    EXPECT_EQ(Messages(messages), c.messages);
    FreeRecordArray(messages);
    FreeRecord(record);
  }
}

// Kind 0x8000 and kind 0xFFFF0001 both give NOT_FOUND, while kind 0x80000001 picks the record's
// one status into the array.
TEST(StatusMessages, PriorityTablesByKind) {
  PrnInfoEx* record = NewRecord();
  PrnInfoExAddStatus(record, 40010);
  RecordArray* codes = NewRecordArray(sizeof(LONG), kStatusGrowth, 0);
  EXPECT_EQ(SelectTopStatus(0x8000, record, codes), DEVSTAT_ERROR_NOT_FOUND);
  EXPECT_EQ(SelectTopStatus(0xFFFF0001u, record, codes), DEVSTAT_ERROR_NOT_FOUND);
  EXPECT_EQ(SelectTopStatus(0x80000001u, record, codes), 0u);
  EXPECT_EQ(RecordCount(codes), 1u);
  EXPECT_EQ(StatusPriority(46123), 160u);
  EXPECT_EQ(StatusPriority(-254), 1u);
  EXPECT_EQ(StatusPriority(40382), 0xFFFFu);
  // The pattern must match in length and in its fixed digits: 4612 is one digit short, and 46223
  // differs in its third digit.
  EXPECT_TRUE(MatchCodePattern("46123", "461yy"));
  EXPECT_FALSE(MatchCodePattern("4612", "461yy"));
  EXPECT_FALSE(MatchCodePattern("46223", "461yy"));
  FreeRecordArray(codes);
  FreeRecord(record);
}

// One built layer as drawn: its resource name, raster operation and key.
struct Drawn {
  std::string name;
  DWORD rop;
  int key;
  bool operator==(const Drawn&) const = default;
};

// Five layers survive the adds: TOP, EVEN at two places, ZERO and ODD. The build orders them by
// ascending key and leaves out key 0. Each even key becomes an AND of its "_B" mask followed by an
// OR of the image, and each odd key becomes a plain copy.
TEST(StatusLayers, SetsAndDrawingOrder) {
  RecordArray* set = NewLayerSet();
  // A 32-character name is refused and adds nothing, as the count of 5 shows.
  EXPECT_EQ(AddNamedLayer(set, std::string(32, 'A').c_str(), 0, 0, 3), DEVSTAT_ERROR_NOT_FOUND);
  EXPECT_EQ(AddNamedLayer(set, "TOP", 1, 1, 255), 0u);
  EXPECT_EQ(AddNamedLayer(set, "EVEN", 5, 6, 40), 0u);
  EXPECT_EQ(AddNamedLayer(set, "EVEN", 5, 6, 40), 0u);  // the same layer once
  EXPECT_EQ(AddNamedLayer(set, "EVEN", 5, 7, 40), 0u);  // another place: another layer
  EXPECT_EQ(AddNamedLayer(set, "ZERO", 0, 0, 0), 0u);   // key 0 is never drawn
  EXPECT_EQ(AddNamedLayer(set, "ODD", 0, 0, 3), 0u);
  EXPECT_EQ(RecordCount(set), 5u);
  // Moves the key-3 layer, ODD, to (-13, 2), which layers[0] then shows.
  MoveLayers(set, 3, -13, 2);
  DWORD count = 0;
  bool failed = true;
  StatusLayer* layers = BuildBitmapLayers(set, &count, &failed);
  ASSERT_FALSE(failed);
  ASSERT_NE(layers, nullptr);
  std::vector<Drawn> drawn;
  for (DWORD i = 0; i < count; ++i) drawn.push_back({layers[i].name, layers[i].rop, layers[i].key});
  EXPECT_EQ(drawn, (std::vector<Drawn>{{"ODD", STATUS_ROP_COPY, 3},
                                       {"EVEN_B", STATUS_ROP_AND, 40},
                                       {"EVEN", STATUS_ROP_OR, 40},
                                       {"EVEN_B", STATUS_ROP_AND, 40},
                                       {"EVEN", STATUS_ROP_OR, 40},
                                       {"TOP", STATUS_ROP_COPY, 255}}));
  EXPECT_EQ(layers[0].x, -13);
  EXPECT_EQ(layers[0].y, 2);
  GlobalFree(layers);
  // Both EVEN layers share key 40 and go together, so 5 layers become 3.
  RemoveLayers(set, 40);
  EXPECT_EQ(RecordCount(set), 3u);

  // A name of 30 characters on an even key leaves no room for "_B".
  EXPECT_EQ(AddNamedLayer(set, std::string(30, 'M').c_str(), 0, 0, 8), 0u);
  // The whole build fails, returning null with failed set, rather than skipping only the long
  // name.
  layers = BuildBitmapLayers(set, &count, &failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(layers, nullptr);
  FreeRecordArray(set);
}

// The library's texts read from the built module, through this program's own
// copy of the code pointed at it.
class StatusFormat : public zwin_test::MachineTest {
 protected:
  // Installs the built module under the system directory, loads it, and points the library's
  // resource reads at it through SetModuleHandle.
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(zwin::test::InstallBuiltModule("devstat64.dll", u"C:\\Windows\\System32\\devstat64.dll"));
    module_ = LoadLibraryW(u"devstat64.dll");
    ASSERT_NE(module_, nullptr);
    SetModuleHandle(module_);
  }
  void TearDown() override {
    // The handle is cleared before FreeLibrary, so the library is never left pointing at an
    // unloaded module.
    SetModuleHandle(nullptr);
    if (module_) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
    MachineTest::TearDown();
  }
  HMODULE module_ = nullptr;
};

TEST_F(StatusFormat, PartWithoutNameDropsThePartList) {
  // US English language id with Windows code page 1252.
  TextLanguage english{0x0409, 1252};
  RecordArray* messages = NewRecordArray(sizeof(StatusMessageRecord), kStatusGrowth, 0);
  StatusMessageRecord record{42000, 8, ""};
  ASSERT_TRUE(AppendRecord(messages, &record));
  char text[512];
  EXPECT_EQ(FormatStatusMessage(english, 1, messages, 2, text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "Open the indicated cover, and then remove any jammed paper.\n");
  // With a named part beside it the list is still refused as a whole.
  StatusMessageRecord lct{42000, 5, ""};
  ASSERT_TRUE(AppendRecord(messages, &lct));
  EXPECT_EQ(FormatStatusMessage(english, 1, messages, 2, text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "Open the indicated cover, and then remove any jammed paper.\n");
  ByteBuffer* list = NewByteBuffer(64, 0);
  EXPECT_EQ(BuildPartList(english, messages, list), DEVSTAT_ERROR_NOT_FOUND);
  FreeByteBuffer(list);
  FreeRecordArray(messages);

  // A short limit drops the "%s" that would not fit.
  messages = NewRecordArray(sizeof(StatusMessageRecord), kStatusGrowth, 0);
  ASSERT_TRUE(AppendRecord(messages, &lct));
  // The text is 60 bytes with its newline. "LCT" and the terminator would need 64, so with a limit
  // of 62 only the text is written.
  EXPECT_EQ(FormatStatusMessage(english, 1, messages, 2, text, 62), 0u);
  EXPECT_STREQ(text, "Open the indicated cover, and then remove any jammed paper.\n");
  EXPECT_EQ(FormatStatusMessage(english, 1, messages, 2, text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "Open the indicated cover, and then remove any jammed paper.\nLCT");
  FreeRecordArray(messages);
}

}  // namespace
