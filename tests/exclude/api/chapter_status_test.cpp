// The chapter status (67) through the exports on the sample printer with a
// chapter table of eight entries: every call reloads the table from the
// settings ini, so what a call leaves there is what the next one sees.
#include <cstring>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "modules/chapter_table.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "zwin/profile.h"

namespace exc_api_test {
namespace {

// {version, switch, operation, count, entry, start, kind, tray, print, end}
struct Rec {
  int v[10] = {2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
};

class ChapterStatusTest : public InstanceTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // The table's size comes from the settings ini when the instance opens.
    handle_ = Open();
    SettingsContext* first = DrvApiContext(handle_);
    ASSERT_NE(first, nullptr);
    ini_ = UserIniPath(first);
    section_ = PrinterNameGet(first);
    ZELMDrvDisable(handle_);
    // The store loads the table's size under the item's value name when the
    // instance opens (the array is made then); every reload reads it again
    // under its key name.
    for (const char16_t* key : {u"ChapterMax", u"wdmChapterMax"}) WriteKey(key, u"8");
    for (const char16_t* key : {u"ChapterTrayMax", u"wdmChapterTrayMax"}) WriteKey(key, u"2");
    OpenInstance();
  }
  void WriteKey(const char16_t* key, const char16_t* value) {
    WritePrivateProfileStringW(section_.c_str(), key, value, ini_.c_str());
  }
  // With a changed-status bitmap, as applications call it: the report then
  // stores the table for the next call.
  int Set(Rec r) {
    unsigned char changed[64] = {};
    return ZELMDrvSetStatus(handle_, 67, r.v, changed, 0);
  }
  int Add(int start, int kind = 1, int tray = 1, int print = 0, int end = 0) {
    Rec r;
    r.v[2] = 1;
    r.v[5] = start;
    r.v[6] = kind;
    r.v[7] = tray;
    r.v[8] = print;
    r.v[9] = end;
    return Set(r);
  }
  int Op(int operation, int entry = 0, int on = 1) {
    Rec r;
    r.v[1] = on;
    r.v[2] = operation;
    r.v[4] = entry;
    return Set(r);
  }
  // A get of one entry (0: none), version 2; the record as it came back.
  std::vector<int> Get(int entry, int* result, int version = 2) {
    std::vector<int> r(10, -7);
    r[4] = entry;
    *result = ZELMDrvGetStatus(handle_, 67, r.data(), version);
    return r;
  }
  int Count() {
    int result = 0;
    const std::vector<int> r = Get(0, &result);
    EXPECT_EQ(result, 40);
    return r[3];
  }
  std::vector<int> Starts() {
    std::vector<int> starts;
    const int n = Count();
    for (int i = 1; i <= n; ++i) {
      int result = 0;
      starts.push_back(Get(i, &result)[5]);
    }
    return starts;
  }
  int Error() { return ZELMDrvGetLastError(handle_); }
  LONG Item(WORD item) { return static_cast<LONG>(ItemGet(ctx_, item, nullptr)); }

  std::u16string ini_;
  std::u16string section_;
};

TEST_F(ChapterStatusTest, SwitchOnAnEmptyTableStaysOff) {
  EXPECT_EQ(Op(0, 0, 1), 0);
  EXPECT_EQ(Item(69), 0);
  EXPECT_EQ(Count(), 0);
}

TEST_F(ChapterStatusTest, AddReadDeleteClear) {
  EXPECT_EQ(Add(5, 0, 1, 1), 0);
  EXPECT_EQ(Add(10, 1), 0);
  EXPECT_EQ(Add(20, 3, 3, 0, 25), 0);
  EXPECT_EQ(Starts(), (std::vector<int>{5, 10, 20}));
  int result = 0;
  std::vector<int> r = Get(1, &result);
  EXPECT_EQ(result, 40);
  EXPECT_EQ(r[1], 1);  // chapters on
  EXPECT_EQ(r[3], 3);
  EXPECT_EQ((std::vector<int>(r.begin() + 5, r.end())), (std::vector<int>{5, 0, 1, 1, 0}));
  r = Get(3, &result);
  EXPECT_EQ(r[6], 3);
  EXPECT_EQ(r[9], 25);
  // Entry 0 reads none: +20..+36 as they were.
  r = Get(0, &result);
  EXPECT_EQ(result, 40);
  EXPECT_EQ(r[5], -7);
  // Operation 0 on a filled table takes the switch.
  EXPECT_EQ(Op(0, 0, 0), 0);
  EXPECT_EQ(Item(69), 0);
  EXPECT_EQ(Op(0, 0, 1), 0);
  EXPECT_EQ(Item(69), 1);

  EXPECT_EQ(Op(2, 2), 0);
  EXPECT_EQ(Starts(), (std::vector<int>{5, 20}));
  EXPECT_EQ(Op(3), 0);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Item(69), 0);
  // Deleting the only entry switches chapters off.
  EXPECT_EQ(Add(7), 0);
  EXPECT_EQ(Op(2, 1), 0);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Item(69), 0);
}

TEST_F(ChapterStatusTest, RefusedOperationsChangeNothing) {
  EXPECT_EQ(Add(5, 0, 1, 0), 0);
  EXPECT_EQ(Add(20, 3, 1, 0, 25), 0);
  const std::string before = ReadFileText(ini_);
  struct Case {
    const char* what;
    Rec record;
    int error;
  };
  const auto add = [](int start, int kind, int print, int end) {
    Rec r;
    r.v[2] = 1;
    r.v[5] = start;
    r.v[6] = kind;
    r.v[7] = 1;
    r.v[8] = print;
    r.v[9] = end;
    return r;
  };
  const auto op = [](int operation, int entry) {
    Rec r;
    r.v[2] = operation;
    r.v[4] = entry;
    return r;
  };
  Rec badSwitch;
  badSwitch.v[1] = 2;
  const Case cases[] = {
      {"start 0", add(0, 1, 0, 0), ZELM_ERR_REFUSED},
      {"start 30001", add(30001, 1, 0, 0), ZELM_ERR_REFUSED},
      {"kind 2", add(9, 2, 0, 0), ZELM_ERR_REFUSED},
      {"end below start", add(30, 3, 0, 29), ZELM_ERR_REFUSED},
      {"print 2 without duplex", add(9, 0, 2, 0), ZELM_ERR_COMBINATION},
      {"overlapping range", add(21, 3, 0, 22), ZELM_ERR_COMBINATION},
      {"delete entry 0", op(2, 0), ZELM_ERR_REFUSED},
      {"delete entry n + 1", op(2, 3), ZELM_ERR_REFUSED},
      {"delete entry -4", op(2, -4), ZELM_ERR_REFUSED},
      {"operation 4", op(4, 0), ZELM_ERR_REFUSED},
      {"switch 2", badSwitch, ZELM_ERR_REFUSED},
  };
  ItemSet(ctx_, 58, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Set(c.record), -1);
    EXPECT_EQ(Error(), c.error);
    EXPECT_TRUE(ReadFileText(ini_) == before);
    EXPECT_EQ(Starts(), (std::vector<int>{5, 20}));
  }
  // Start 30000 and start 1 are pages.
  EXPECT_EQ(Add(30000), 0);
  EXPECT_EQ(Add(1), 0);
  EXPECT_EQ(Starts(), (std::vector<int>{1, 5, 20, 30000}));
}

TEST_F(ChapterStatusTest, FullTable) {
  for (int i = 1; i <= 8; ++i) ASSERT_EQ(Add(10 * i), 0) << i;
  const std::string before = ReadFileText(ini_);
  EXPECT_EQ(Add(95), -1);
  EXPECT_EQ(Error(), ZELM_ERR_COMBINATION);
  EXPECT_TRUE(ReadFileText(ini_) == before);
  EXPECT_EQ(Count(), 8);
}

TEST_F(ChapterStatusTest, EntryNumbersOfTheGet) {
  EXPECT_EQ(Add(5), 0);
  EXPECT_EQ(Add(9), 0);
  for (int entry : {3, -4, 9}) {
    SCOPED_TRACE(entry);
    int result = 0;
    std::vector<int> r = Get(entry, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Error(), ZELM_ERR_REFUSED);
    EXPECT_EQ(r[5], -7);
  }
  // A stored count above wdmChapterMax is cut to it by the load.
  WriteKey(u"wdmChapterNum", u"50");
  int result = 0;
  EXPECT_EQ(Get(0, &result)[3], 8);
  // A size raised after the instance made its array: entries past the
  // array are never read or deleted.
  WriteKey(u"wdmChapterMax", u"50");
  WriteKey(u"wdmChapterNum", u"50");
  std::vector<int> r = Get(0, &result);
  EXPECT_EQ(result, 40);
  EXPECT_EQ(r[3], 8);
  r = Get(20, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(Error(), ZELM_ERR_REFUSED);
  EXPECT_EQ(Op(2, 20), -1);
  EXPECT_EQ(Error(), ZELM_ERR_REFUSED);
  r = Get(2, &result);
  EXPECT_EQ(result, 40);
  EXPECT_EQ(r[5], 9);
}

TEST_F(ChapterStatusTest, VersionsAndLevels) {
  struct Case {
    int level, version, set, get;
  } const cases[] = {
      {12, 1, -1, -1}, {13, 1, 0, 36}, {14, 2, -1, -1}, {15, 2, 0, 40}, {15, 1, 0, 36}, {16, 2, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level * 10 + c.version);
    SetLevel(c.level);
    Rec r;
    r.v[0] = c.version;
    r.v[2] = 0;
    EXPECT_EQ(Set(r), c.set);
    // The record ends where its version ends.
    std::vector<BYTE> exact(c.version == 1 ? 36 : 40, 0);
    EXPECT_EQ(ZELMDrvGetStatus(handle_, 67, exact.data(), c.version), c.get);
    if (c.get == -1 && c.level >= 13) {
      EXPECT_EQ(Error(), ZELM_ERR_VERSION);
    }
  }
  // Kind 3 needs level 15.
  SetLevel(14);
  Rec range;
  range.v[0] = 1;
  range.v[2] = 1;
  range.v[5] = 4;
  range.v[6] = 3;
  range.v[7] = 1;
  EXPECT_EQ(Set(range), -1);
  SetLevel(16);
  EXPECT_EQ(Count(), 0);
  // A version-1 record of an add at the end of its buffer.
  std::vector<BYTE> exact(36, 0);
  const int fields[9] = {1, 1, 1, 0, 0, 6, 1, 1, 0};
  memcpy(exact.data(), fields, sizeof(fields));
  unsigned char changed[64] = {};
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 67, exact.data(), changed, 0), 0);
  EXPECT_EQ(Starts(), (std::vector<int>{6}));
  // Version 0 reads as version 1, a newer one as version 2.
  std::vector<BYTE> zero(36, 0);
  const int zeroFields[9] = {0, 1, 1, 0, 0, 8, 1, 1, 0};
  memcpy(zero.data(), zeroFields, sizeof(zeroFields));
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 67, zero.data(), changed, 0), 0);
  Rec three;
  three.v[0] = 3;
  three.v[2] = 1;
  three.v[5] = 12;
  three.v[6] = 3;
  three.v[7] = 1;
  three.v[9] = 14;
  EXPECT_EQ(Set(three), 2);
  int result = 0;
  EXPECT_EQ(Get(3, &result)[9], 14);
  EXPECT_EQ(Starts(), (std::vector<int>{6, 8, 12}));
}

}  // namespace
}  // namespace exc_api_test
