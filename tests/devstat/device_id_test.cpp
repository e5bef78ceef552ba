/*
 * Tests ParseDeviceId, which reads a device-ID text of KEY:value fields ended by semicolons into a
 * PrnInfoEx record. MFG, MDL and DES set the maker, model and description, and MDL also sets
 * modelIndex to 255. STS rebuilds the status list and sets the engine state and flags, and QIJ
 * rebuilds the counter list. CMD, unknown keys and lower-case keys change nothing. The file also
 * checks IsErrorStatusCode's ranges, how ReadDeviceIdField cuts over-long values, what is left
 * after failed allocations, and cuts under a double-byte system code page.
 */
#include "device_id.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "monitor_tree.h"
#include "record_view.h"
#include "support/machine_fixture.h"
#include "zwin/machine.h"

using namespace devstat;
using namespace devstat_test;

namespace {

using Record = std::unique_ptr<PrnInfoEx, RecordDeleter>;

// What a device-ID text leaves in a fresh record.
struct IdExpect {
  std::vector<LONG> statuses = {};
  std::string statusText = "";  // the text of every status item
  int engineState = 0;
  int notReady = 0;
  int hasError = 0;
  int modelIndex = 0;
  // "<null>" is what these fields are compared against when the parse left the string pointer
  // null.
  std::string maker = "<null>";
  std::string model = "<null>";
  std::string description = "<null>";
  std::vector<LONG> counters = {};
};

struct IdCase {
  const char* name;
  std::string text;
  IdExpect expect;
};

// STS reads codes split by '/', then the engine state after a comma and the text after another
// comma. The text keeps its commas and goes to every status item. QIJ keeps the counter before '/'
// and drops what follows. A field missing its comma or slash still ends at its semicolon. A state
// of 257 is stored as 1 yet marks the record not ready.
std::vector<IdCase> Cases() {
  // Values are cut at 255 characters, so a255 is the longest value kept whole.
  const std::string a255(255, 'A');
  return {
      {"maker and model", "MFG:Maker;MDL:Model X;", {.modelIndex = 255, .maker = "Maker", .model = "Model X"}},
      {"description", "DES:Colour laser;", {.description = "Colour laser"}},
      {"two statuses with a text",
       "STS:10001/40010,1,Toner empty;",
       {.statuses = {10001, 40010}, .statusText = "Toner empty", .engineState = 1, .hasError = 1}},
      {"not an error, not ready", "STS:40440,2;", {.statuses = {40440}, .engineState = 2, .notReady = 1}},
      {"an error after a non-error",
       "STS:40440/10002,1;",
       {.statuses = {40440, 10002}, .engineState = 1, .hasError = 1}},
      {"text keeps its commas",
       "STS:10001,1,Paper, jam;",
       {.statuses = {10001}, .statusText = "Paper, jam", .engineState = 1}},
      {"empty codes are skipped", "STS:/10001//,1;", {.statuses = {10001}, .engineState = 1}},
      {"codes at field width",
       "STS: -5/99999999999,257;",
       {.statuses = {-5, static_cast<LONG>(99999999999LL)}, .engineState = 1, .notReady = 1}},
      {"counter, supplies unknown", "QIJ:12345/50,60;", {.counters = {12345}}},
      {"status without its comma stops at its semicolon",
       "STS:10001;MFG:Maker;",
       {.statuses = {10001}, .notReady = 1, .maker = "Maker"}},
      {"counter without its slash stops at its semicolon",
       "QIJ:77;MDL:M;",
       {.modelIndex = 255, .model = "M", .counters = {77}}},
      {"last field without semicolon", "MFG:Maker", {.maker = "Maker"}},
      {"key without value changes nothing", "MFG", {}},
      {"unknown keys", "CLS:PRINTER;X:Y;:;;", {}},
      {"keys are case-sensitive", "mfg:Maker;Mfg:Maker;", {}},
      {"empty text", "", {}},
      {"command sets change nothing", "CMD:PCL,ZELM;", {}},
      // A value longer than 255 characters: cut, the next character skipped,
      // the rest read as the next key (here it swallows MDL's key).
      {"long value swallows the next key", "MFG:" + a255 + "AAAA;MDL:Model;", {.maker = a255}},
      {"long value then a key", "MFG:" + a255 + "ZMDL:Model;", {.modelIndex = 255, .maker = a255, .model = "Model"}},
  };
}

class DeviceIdTest : public ::testing::Test {
 protected:
  void TearDown() override { zwin::test::StopFailingAllocations(); }
};

}  // namespace

TEST_F(DeviceIdTest, FieldsFillTheRecord) {
  for (const IdCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Record record(MonitorRecord());
    // ParseDeviceId returns 0 when it completes and an error code otherwise.
    EXPECT_EQ(ParseDeviceId(c.text.c_str(), record.get()), 0u);
    const IdExpect& e = c.expect;
    EXPECT_EQ(StatusCodes(record.get()), e.statuses);
    EXPECT_EQ(record->engineStatusCount, e.statuses.size());
    for (const EngineStatusItem* item = record->pEngineStatus; item; item = item->next) {
      // Each status item's key is the low 16 bits of its code, and every item carries the same
      // status text.
      EXPECT_EQ(item->key, static_cast<WORD>(item->code & 0xFFFF));
      EXPECT_EQ(item->size, sizeof(EngineStatusItem));
      EXPECT_STREQ(item->text, e.statusText.c_str());
    }
    EXPECT_EQ(record->engineState, e.engineState);
    EXPECT_EQ(record->notReady, e.notReady);
    EXPECT_EQ(record->hasError, e.hasError);
    EXPECT_EQ(record->modelIndex, e.modelIndex);
    EXPECT_EQ(Str(record->pMakerName), e.maker);
    EXPECT_EQ(Str(record->pModelName), e.model);
    EXPECT_EQ(Str(record->pDescription), e.description);
    std::vector<LONG> counters;
    for (const ValueListItem* item = record->pCounterInfo; item; item = item->next) {
      // All counter items have key 1, and the supplies after the slash never reach the record.
      EXPECT_EQ(item->key, 1);
      counters.push_back(item->value);
    }
    EXPECT_EQ(counters, e.counters);
    EXPECT_EQ(record->pSupplyInfo, nullptr);
  }
}

// The error codes are 10002 and 40001 to 49999, except 40342 and 40440 to 40443. Codes 10001,
// 10003, 40000 and 50000, zero and negative codes are not errors.
TEST_F(DeviceIdTest, ErrorStatusBoundaries) {
  const struct {
    LONG code;
    bool error;
  } cases[] = {
      {10001, false}, {10002, true}, {10003, false}, {40000, false}, {40001, true},   {40341, true},
      {40342, false}, {40343, true}, {40439, true},  {40440, false}, {40441, false},  {40442, false},
      {40443, false}, {40444, true}, {49999, true},  {50000, false}, {-40010, false}, {0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsErrorStatusCode(c.code), c.error) << c.code;
    // The same through a status field.
    Record record(MonitorRecord());
    // Checks that hasError follows IsErrorStatusCode for a single status given in a field.
    std::string text = "STS:" + std::to_string(c.code) + ",1;";
    ASSERT_EQ(ParseDeviceId(text.c_str(), record.get()), 0u);
    EXPECT_EQ(record->hasError, c.error ? 1 : 0) << c.code;
  }
}

// Lists the text names are rebuilt; the others keep their items.
TEST_F(DeviceIdTest, StatusAndCounterListsAreRebuilt) {
  Record record(MonitorRecord());
  ASSERT_EQ(ParseDeviceId("STS:1/2/3,1;QIJ:5/1;CMD:X;", record.get()), 0u);
  // Adds an emulation item by hand, so the second parse can be seen leaving it and its count
  // alone.
  auto* emul = static_cast<LoadedEmulItem*>(GlobalAlloc(GPTR, sizeof(LoadedEmulItem)));
  emul->size = sizeof(LoadedEmulItem);
  emul->key = 15;
  record->pLoadedEmul = emul;
  record->loadedEmulCount = 1;
  // Sets hasError by hand so the rebuild can be seen clearing it, since 10001 is not an error
  // code.
  record->hasError = 1;
  ASSERT_EQ(ParseDeviceId("STS:10001,1;QIJ:6/;CMD:PCL;", record.get()), 0u);
  EXPECT_EQ(StatusCodes(record.get()), std::vector<LONG>{10001});
  EXPECT_EQ(record->engineStatusCount, 1u);
  EXPECT_EQ(record->hasError, 0);
  ASSERT_NE(record->pCounterInfo, nullptr);
  // "6/" with nothing after the slash still gives a counter, which replaces the 5.
  EXPECT_EQ(record->pCounterInfo->value, 6);
  EXPECT_EQ(record->counterInfoCount, 1u);
  EXPECT_EQ(record->pLoadedEmul, emul);  // CMD leaves the emulations
  EXPECT_EQ(record->loadedEmulCount, 1u);
}

// size counts the terminator, so a size of 4 copies three characters. The character that does not
// fit is skipped and next points after it. Any one of the given delimiters ends the field and is
// consumed.
TEST_F(DeviceIdTest, ReadFieldCutsAndSkips) {
  const struct {
    const char* source;
    DWORD size;
    const char* delimiters;
    const char* copied;
    const char* rest;
    FieldEnd end;
  } cases[] = {
      {"abc;def", 10, ";", "abc", "def", FieldEnd::kDelimiter},
      {"abc", 10, ";", "abc", "", FieldEnd::kText},
      {"abcdef;g", 4, ";", "abc", "ef;g", FieldEnd::kCut},  // "d" did not fit and is skipped
      {"abc;g", 4, ";", "abc", "g", FieldEnd::kDelimiter},
      {"a/b,c", 10, ",/", "a", "b,c", FieldEnd::kDelimiter},
      {"", 10, ";", "", "", FieldEnd::kText},
      {"xyz", 1, ";", "", "yz", FieldEnd::kCut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::string source = c.source;
    // Filling the output with 'X' makes a missing terminator show up in the comparison.
    std::vector<char> out(c.size, 'X');
    DeviceIdField field = ReadDeviceIdField(source.c_str(), out.data(), c.size, c.delimiters);
    EXPECT_STREQ(out.data(), c.copied);
    EXPECT_STREQ(field.next, c.rest);
    EXPECT_EQ(field.end, c.end);
  }
}

TEST_F(DeviceIdTest, StringsThatCannotBeStored) {
  for (const char* text : {"MFG:Maker;MDL:M;", "DES:Text;MDL:M;"}) {
    SCOPED_TRACE(text);
    Record record(MonitorRecord());
    // Every allocation fails, so the first string copy, MFG's or DES's, gives
    // ERROR_NOT_ENOUGH_MEMORY and the parse ends there.
    zwin::test::FailAllocations(0);
    EXPECT_EQ(ParseDeviceId(text, record.get()), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    zwin::test::StopFailingAllocations();
    EXPECT_EQ(record->pModelName, nullptr);  // the parse stopped at the failing field
  }
  // Status and counter items that cannot be made are left out.
  Record record(MonitorRecord());
  zwin::test::FailAllocations(0);
  // A status or counter item that cannot be made is dropped without an error, but the flags and
  // modelIndex still follow the text.
  EXPECT_EQ(ParseDeviceId("STS:40010,1,x;QIJ:5/;MDL:M;", record.get()), 0u);
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(record->pEngineStatus, nullptr);
  EXPECT_EQ(record->pCounterInfo, nullptr);
  EXPECT_EQ(record->hasError, 1);
  EXPECT_EQ(record->modelIndex, 255);
}

// Cuts fall between characters of the system code page.
class DeviceIdDoubleByte : public zwin_test::MachineTest {
 protected:
  // Switches the machine profile's ANSI code page to 932, a double-byte code page, so that cuts
  // have to fall between characters.
  void SetUp() override {
    MachineTest::SetUp();
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.ansiCodePage = 932;
    zwin::SetMachineProfile(profile);
  }
};

TEST_F(DeviceIdDoubleByte, LongValueIsCutBeforeADoubleByteCharacter) {
  const std::string a254(254, 'A');
  Record record(MonitorRecord());
  // The double-byte character at bytes 255-256 does not fit: it is the
  // character after the cut, skipped whole, and MDL stays a key.
  std::string text = "MFG:" + a254 + "\x82\xA0" + "MDL:M;";
  ASSERT_EQ(ParseDeviceId(text.c_str(), record.get()), 0u);
  // Only 254 bytes are kept, one fewer than a single-byte value keeps, because keeping the 255th
  // byte would split the character.
  EXPECT_EQ(Str(record->pMakerName), a254);
  EXPECT_EQ(Str(record->pModelName), "M");
}
