// The flat record PrnInfo: every group, the tables' limits, and the bytes
// no group writes.
#include "flat_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "prninfoex_lists.h"
#include "record_view.h"
#include "support/machine_fixture.h"
#include "zwin/machine.h"

using namespace devstat;
using namespace devstat_test;

namespace {

using Record = std::unique_ptr<PrnInfoEx, RecordDeleter>;

void AddItems(PrnInfoEx* record, const char* list, DWORD size, const std::vector<WORD>& keys) {
  for (WORD key : keys) PrnInfoExAppend(record, list, NewPrnListItem(size, key));
}
void AddOptions(PrnInfoEx* record, const std::vector<WORD>& keys) {
  AddItems(record, "pDeviceInfo", sizeof(SmallListItem), keys);
}
void AddStatuses(PrnInfoEx* record, const std::vector<LONG>& codes) {
  for (LONG code : codes) PrnInfoExAddStatus(record, code);
}
std::vector<WORD> Range(WORD first, size_t n) {
  std::vector<WORD> keys;
  for (size_t i = 0; i < n; ++i) keys.push_back(static_cast<WORD>(first + i));
  return keys;
}

// The flat record of `record` for `flags`, in a block filled with 0xAA first.
std::unique_ptr<PrnInfo> Flatten(const PrnInfoEx* record, DWORD flags) {
  auto flat = std::make_unique<PrnInfo>();
  std::memset(flat.get(), 0xAA, sizeof(PrnInfo));
  SetLastError(0xDEAD);
  EXPECT_EQ(VokPrnInfoExToPrnInfo(record, flat.get(), flags), 1);
  EXPECT_EQ(GetLastError(), 0u);
  return flat;
}

// Bytes outside [from, to) are all zero, except the size word.
void ExpectZeroOutside(const PrnInfo* flat, const std::vector<std::pair<size_t, size_t>>& written) {
  const auto* bytes = reinterpret_cast<const BYTE*>(flat);
  for (size_t i = 0; i < sizeof(PrnInfo); ++i) {
    bool inside = i >= offsetof(PrnInfo, size) && i < offsetof(PrnInfo, size) + 4;
    for (const auto& [from, to] : written) inside = inside || (i >= from && i < to);
    if (!inside) {
      ASSERT_EQ(bytes[i], 0) << "byte 0x" << std::hex << i;
    }
  }
}

}  // namespace

TEST(FlatRecord, FlagsZeroWritesOnlyTheFixedFields) {
  Record record(MonitorRecord());
  AddStatuses(record.get(), {10001});
  AddItems(record.get(), "pTrayInfo", sizeof(TrayInfoItem), {3});
  PrnInfoExSetString(record.get(), "pModelName", "P7");
  record->memoryKB = 5;
  auto flat = Flatten(record.get(), 0);
  EXPECT_EQ(flat->size, 2400u);
  ExpectZeroOutside(flat.get(), {});

  AddOptions(record.get(), {3, 21, 6, 38, 1});
  flat = Flatten(record.get(), 0);
  EXPECT_EQ(flat->hardDisk, 0x10003u);
  EXPECT_EQ(flat->optionBits, 0x80u | 0x02u | 0x40u);
  EXPECT_EQ(flat->duplex, 0u);  // its group was not asked
  ExpectZeroOutside(flat.get(), {{offsetof(PrnInfo, hardDisk), offsetof(PrnInfo, hardDisk) + 4},
                                 {offsetof(PrnInfo, optionBits), offsetof(PrnInfo, optionBits) + 4}});
}

TEST(FlatRecord, Statuses) {
  const struct {
    const char* name;
    std::vector<LONG> codes;
    DWORD countField;  // what the record's count says (walked, never trusted)
    DWORD summary;
    std::vector<LONG> stored;
    DWORD count;
  } cases[] = {
      {"none", {}, 0, 0x6B, {}, 0},
      {"count 1 with an empty list", {}, 1, 0x6B, {}, 0},
      {"one status", {40010}, 1, 40010, {}, 1},
      {"one status, count 0", {75537}, 0, 10001, {}, 1},
      {"two statuses", {10001, 40010}, 2, ((50011u & 0xFFFF) << 16) + 0x6B, {10001, 40010}, 2},
      {"negative codes", {-254, 10001}, 2, ((static_cast<DWORD>(9747) & 0xFFFF) << 16) + 0x6B, {-254, 10001}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record record(MonitorRecord());
    AddStatuses(record.get(), c.codes);
    record->engineStatusCount = c.countField;
    record->hasError = 1;
    auto flat = Flatten(record.get(), PRNINFO_STATUSES);
    EXPECT_EQ(flat->statusSummary, c.summary);
    EXPECT_EQ(flat->statusCount, c.count);
    EXPECT_EQ(std::vector<LONG>(flat->statusCodes, flat->statusCodes + c.stored.size()), c.stored);
    for (size_t i = c.stored.size(); i < 32; ++i) EXPECT_EQ(flat->statusCodes[i], 0);
    EXPECT_EQ(flat->hasError, 1);
  }
  // More than 32: the first 32 are taken and summed.
  Record record(MonitorRecord());
  std::vector<LONG> many;
  DWORD sum = 0;
  for (LONG i = 0; i < 40; ++i) {
    many.push_back(40000 + i);
    if (i < 32) sum += 40000 + i;
  }
  AddStatuses(record.get(), many);
  auto flat = Flatten(record.get(), PRNINFO_STATUSES);
  EXPECT_EQ(flat->statusCount, 32u);
  EXPECT_EQ(flat->statusCodes[31], 40031);
  EXPECT_EQ(flat->statusSummary, ((sum & 0xFFFF) << 16) + 0x6B);
}

TEST(FlatRecord, TraysBeyondTheTables) {
  for (size_t trays : {0u, 3u, 16u, 17u, 64u, 70u}) {
    SCOPED_TRACE(trays);
    Record record(MonitorRecord());
    WORD key = 1;
    for (size_t i = 0; i < trays; ++i, ++key) {
      auto* tray = reinterpret_cast<TrayInfoItem*>(NewPrnListItem(sizeof(TrayInfoItem), key));
      tray->paperSize = static_cast<WORD>(100 + i);
      tray->paperLevel = static_cast<WORD>(i % 101);
      tray->mediaType = static_cast<WORD>(200 + i);
      PrnInfoExAppend(record.get(), "pTrayInfo", reinterpret_cast<PrnListItem*>(tray));
    }
    record->trayWord = 0x1234;
    auto flat = Flatten(record.get(), PRNINFO_TRAYS);
    size_t stored = std::min<size_t>(trays, 64);
    size_t levels = std::min<size_t>(trays, 16);
    EXPECT_EQ(flat->trayCount, stored);
    EXPECT_EQ(flat->trayLevelCount, levels);  // may differ from trayCount
    EXPECT_EQ(flat->trayWord, 0x1234u);
    for (size_t i = 0; i < stored; ++i) {
      EXPECT_EQ(flat->traySizes[i].key, i + 1);
      EXPECT_EQ(flat->traySizes[i].value, 100 + i);
      EXPECT_EQ(flat->trayMedia[i].key, i + 1);
      EXPECT_EQ(flat->trayMedia[i].value, 200 + i);
    }
    for (size_t i = 0; i < levels; ++i) {
      EXPECT_EQ(flat->trayLevels[i].key, i + 1);
      EXPECT_EQ(flat->trayLevels[i].value, i % 101);
    }
    // Nothing of the group lands on the bins after the level table.
    ExpectZeroOutside(flat.get(), {{offsetof(PrnInfo, trayWord), offsetof(PrnInfo, trayWord) + 4},
                                   {offsetof(PrnInfo, traySizes), offsetof(PrnInfo, modelName)},
                                   {offsetof(PrnInfo, trayLevels), offsetof(PrnInfo, outBins)},
                                   {offsetof(PrnInfo, trayMedia), offsetof(PrnInfo, unused948)}});
  }
}

TEST(FlatRecord, ListsAndStrings) {
  Record record(MonitorRecord());
  AddItems(record.get(), "pLoadedEmul", sizeof(LoadedEmulItem), Range(1, 40));
  AddItems(record.get(), "pLoadedFont", sizeof(SmallListItem), Range(100, 3));
  for (WORD key : Range(1, 20)) {
    auto* bin = reinterpret_cast<SmallListItem*>(NewPrnListItem(sizeof(SmallListItem), key));
    bin->value = key % 3;
    PrnInfoExAppend(record.get(), "pOutBinInfo", reinterpret_cast<PrnListItem*>(bin));
  }
  AddOptions(record.get(), {1});
  const std::string model(300, 'M');
  PrnInfoExSetString(record.get(), "pModelName", model.c_str());
  PrnInfoExSetString(record.get(), "pMakerName", "A maker of twenty chars");
  PrnInfoExSetString(record.get(), "pSYSVersion", "1.05");
  PrnInfoExSetString(record.get(), "pMainProgVersion", "2.10");
  record->memoryKB = 262144;
  record->emulWord = 6;
  record->outBinWord = 255;
  record->modelIndex = 255;
  record->engineState = 1;
  record->notReady = 1;
  record->statusBit22 = 1;
  record->noResponse = 1;
  auto flat = Flatten(record.get(), 0xFFFFFFFF);
  EXPECT_EQ(flat->emulCount, 32u);
  EXPECT_EQ(flat->emulKeys[31], 32u);
  EXPECT_EQ(flat->emulWord, 6u);
  EXPECT_EQ(flat->fontCount, 3u);
  EXPECT_EQ(flat->fontKeys[2], 102u);
  EXPECT_EQ(flat->outBinCount, 16u);
  EXPECT_EQ(flat->outBins[15].key, 16u);
  EXPECT_EQ(flat->outBins[15].value, 1u);
  EXPECT_EQ(flat->outBinWord, 255u);
  EXPECT_EQ(std::string(flat->modelName), std::string(255, 'M'));
  EXPECT_EQ(std::string(flat->makerName), "A maker of twen");
  EXPECT_EQ(std::string(flat->description), "");
  EXPECT_EQ(std::string(flat->sysVersion), "1.05");
  EXPECT_EQ(std::string(flat->mainProgVersion), "2.10");
  EXPECT_EQ(std::string(flat->qpsVersion), "");
  EXPECT_EQ(flat->memoryKB, 262144u);
  EXPECT_EQ(flat->modelIndex, 255);
  EXPECT_EQ(flat->engineState, 1u);
  EXPECT_EQ(flat->notReady, 1);
  EXPECT_EQ(flat->statusBit22, 1);
  EXPECT_EQ(flat->noResponse, 1u);
  EXPECT_EQ(flat->duplex, 1u);
  EXPECT_EQ(flat->unused00C, 0u);
  EXPECT_EQ(flat->unused73C, 0u);
  EXPECT_EQ(flat->unused744, 0u);
}

TEST(FlatRecord, PunchWord) {
  const struct {
    std::vector<WORD> options;
    DWORD punch;
  } cases[] = {
      {{}, 0},    {{12}, 2},  {{132}, 2}, {{133}, 2},      {{134}, 2},      {{137}, 2},
      {{138}, 2}, {{142}, 2}, {{145}, 8}, {{132, 145}, 2}, {{145, 142}, 2}, {{1, 3}, 0},
  };
  for (const auto& c : cases) {
    Record record(MonitorRecord());
    AddOptions(record.get(), c.options);
    EXPECT_EQ(Flatten(record.get(), 0)->punch, c.punch) << ::testing::PrintToString(c.options);
  }
}

TEST(FlatRecord, Arguments) {
  Record record(MonitorRecord());
  Record small(MonitorRecord(403));
  PrnInfo flat;
  std::memset(&flat, 0xAA, sizeof(flat));
  for (const auto& [r, f] :
       {std::pair<const PrnInfoEx*, PrnInfo*>{nullptr, &flat}, {record.get(), nullptr}, {small.get(), &flat}}) {
    SetLastError(0xDEAD);
    EXPECT_EQ(VokPrnInfoExToPrnInfo(r, f, 0xFFFFFFFF), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(flat.size, 0xAAAAAAAAu);  // untouched
}

class FlatRecordDoubleByte : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.ansiCodePage = 932;
    zwin::SetMachineProfile(profile);
  }
};

TEST_F(FlatRecordDoubleByte, StringsAreCutBetweenCharacters) {
  Record record(MonitorRecord());
  std::string maker;
  for (int i = 0; i < 8; ++i) maker += "\x82\xA0";  // 16 bytes: the 8th character does not fit
  PrnInfoExSetString(record.get(), "pMakerName", ("x" + maker).c_str());
  auto flat = Flatten(record.get(), PRNINFO_DEVICE);
  EXPECT_EQ(std::string(flat->makerName), "x" + maker.substr(0, 14));
}
