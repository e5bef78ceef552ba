// Peripheral-management data into the status record: every group, the
// tables behind them, and data whose numbers and pointers are absent.
#include "pminfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pminfo_builder.h"
#include "prninfoex_lists.h"
#include "record_view.h"
#include "support/machine_fixture.h"
#include "zwin/machine.h"

using namespace devstat;
using namespace devstat_test;

namespace {

using Record = std::unique_ptr<PrnInfoEx, RecordDeleter>;

// kEngine goes with letter 'd' and kPeripheral with 'h'; the Arguments cases reject either kind
// paired with the other letter.
constexpr DWORD kEngine = DEVSTAT_KIND_ENGINE;
constexpr DWORD kPeripheral = DEVSTAT_KIND_PERIPHERAL;
// kAbsentNumber in a number field marks a value the monitor left out; the cases expect the
// matching record field to keep its old value.
constexpr DWORD kAbsentNumber = PMINFO_NUMBER_ABSENT;
// kBad is the error every rejected argument case expects in GetLastError.
const DWORD kBad = ERROR_INVALID_PARAMETER;

// A fresh record with something in every list and string the conversions
// may replace, to show what they keep.
Record FilledRecord() {
  // Each list gets one item keyed 999 and each string gets "old", so a later Keys(...) == {999} or
  // Str(...) == "old" shows that a conversion left that part alone.
  Record record(MonitorRecord());
  for (const char* list : {"pEngineStatus", "pLoadedEmul", "pLoadedFont", "pTrayInfo", "pOutBinInfo", "pDeviceInfo"}) {
    // The block size follows the item type of each list; pLoadedFont, pOutBinInfo and pDeviceInfo
    // all take SmallListItem.
    DWORD size = std::strcmp(list, "pEngineStatus") == 0 ? sizeof(EngineStatusItem)
                 : std::strcmp(list, "pLoadedEmul") == 0 ? sizeof(LoadedEmulItem)
                 : std::strcmp(list, "pTrayInfo") == 0   ? sizeof(TrayInfoItem)
                                                         : sizeof(SmallListItem);
    PrnInfoExAppend(record.get(), list, NewPrnListItem(size, 999));
  }
  for (const char* name :
       {"pModelName", "pMakerName", "pDescription", "pSYSVersion", "pMainProgVersion", "pQPSVersion"}) {
    PrnInfoExSetString(record.get(), name, "old");
  }
  // Nonzero scalars let the tests tell a reset (emulWord and trayWord become 0) from a kept value
  // (trayWord 5 and outBinWord 3 in AbsentListsKeepTheRecord).
  record->memoryKB = 7;
  record->emulWord = 9;
  record->trayWord = 5;
  record->outBinWord = 3;
  record->device2008 = 1;
  record->hasError = 1;
  return record;
}

class PmInfoTest : public ::testing::Test {
 protected:
  // A failed assertion in ItemsThatCannotBeMade can end that test before its own
  // StopFailingAllocations, so TearDown stops the failures here as well, and later tests are not
  // hit by them.
  void TearDown() override { zwin::test::StopFailingAllocations(); }
};

}  // namespace

TEST_F(PmInfoTest, Arguments) {
  PmInfoBuilder pm;
  Record record = FilledRecord();
  // small is the record the "small record" case must reject.
  Record small(MonitorRecord(403));
  const struct {
    const char* name;
    DWORD kind;
    const PMInfo* info;
    DWORD letter;
    PrnInfoEx* record;
    DWORD error;
  } cases[] = {
      {"no data", kEngine, nullptr, 'd', record.get(), kBad},
      {"no record", kEngine, pm.info(), 'd', nullptr, kBad},
      {"small record", kEngine, pm.info(), 'd', small.get(), kBad},
      {"kind 2", 2, pm.info(), 'd', record.get(), kBad},
      {"kind 0x8001", 0x8001, pm.info(), 'd', record.get(), kBad},
      {"'h' with kind 1", kEngine, pm.info(), 'h', record.get(), kBad},
      {"'d' with kind 0x8000", kPeripheral, pm.info(), 'd', record.get(), kBad},
  };
  for (const auto& c : cases) {
    // The sentinel shows that the call itself set the expected error and did not inherit one.
    SetLastError(0xDEAD);
    // Flags 0xFFFFFFFF ask for every group, so the rejection has to come before any conversion;
    // the checks below confirm that the record is unchanged.
    EXPECT_EQ(VokPMInfoToPrnInfoEx(c.kind, c.info, c.letter, 0xFFFFFFFF, c.record), 0) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // Nothing changed.
  EXPECT_EQ(Keys(record->pEngineStatus), std::vector<WORD>{999});
  EXPECT_EQ(Keys(record->pTrayInfo), std::vector<WORD>{999});
  EXPECT_EQ(Str(record->pDescription), "old");
  // Only the low byte of the letter counts, and the second family passes.
  EXPECT_EQ(VokPMInfoToPrnInfoEx(0x80000001, pm.info(), 0x7700 | 'd', 0, record.get()), 1);
  EXPECT_EQ(VokPMInfoToPrnInfoEx(0xFFFF8000, pm.info(), 'h', 0, record.get()), 1);
  // The last loop case left kBad, so a 0 here shows that a successful call clears the error. Flags
  // 0 ask for no group.
  EXPECT_EQ(GetLastError(), 0u);
}

// Each record starts with 9 in the four fields, so an expected 9 means the field was not written.
// Traced from the table: bit 0 sets engineState and clears notReady; 0x08000000 adds code -254 and
// sets noResponse; bit 7 adds 10003 and bit 22 adds 10023, but only for kind 1.
TEST_F(PmInfoTest, StatusWord) {
  const struct {
    const char* name;
    DWORD kind;
    bool present;
    DWORD word;
    std::vector<LONG> statuses;
    int engineState, notReady, noResponse, bit22;
  } cases[] = {
      {"ready", kEngine, true, 0x1, {}, 1, 0, 0, 0},
      {"not ready", kEngine, true, 0x0, {}, 0, 1, 0, 0},
      {"no response and bit 7", kEngine, true, 0x08000080, {-254, 10003}, 0, 1, 1, 0},
      {"second family: bit 7 not reported", 0x80000001, true, 0x08000080, {-254}, 0, 1, 1, 0},
      {"bit 22", kEngine, true, 0x00400001, {10023}, 1, 0, 0, 1},
      {"second family: bit 22 not reported", 0x80000001, true, 0x00400001, {}, 1, 0, 0, 1},
      {"word absent", kEngine, true, kAbsentNumber, {}, 9, 9, 9, 9},
      {"pointer absent", kEngine, false, 0, {}, 9, 9, 9, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PmInfoBuilder pm;
    // The "pointer absent" case puts PMINFO_ABSENT in the slot in place of a number block.
    pm.Slot(PMINFO_SLOT_STATUS_WORD, c.present ? pm.Number(c.word) : PMINFO_ABSENT);
    Record record = FilledRecord();
    record->engineState = record->notReady = record->noResponse = record->statusBit22 = 9;
    ASSERT_EQ(VokPMInfoToPrnInfoEx(c.kind, pm.info(), 'd', PMINFO_ENGINE_STATUS_WORD, record.get()), 1);
    EXPECT_EQ(StatusCodes(record.get()), c.statuses);  // the old list is cleared
    EXPECT_EQ(record->engineState, c.engineState);
    EXPECT_EQ(record->notReady, c.notReady);
    EXPECT_EQ(record->noResponse, c.noResponse);
    EXPECT_EQ(record->statusBit22, c.bit22);
  }
}

TEST_F(PmInfoTest, EngineStatuses) {
  PmInfoBuilder pm;
  // Items live in pm's blocks, so the returned pointers stay valid until pm is destroyed.
  auto status = [&](LONG code, int severity, const char* text) {
    auto* item = pm.Item<PMEngineStatusItem>();
    item->code = code;
    item->severity = severity;
    item->text = text;
    return item;
  };
  const std::string longText(300, 'x');
  // The list mixes real items with an absent and a null pointer; only four statuses come out, so
  // both kinds of pointer are skipped.
  pm.List(PMINFO_SLOT_ENGINE_STATUSES, {status(10001, 0, pm.Text("Ready")), PMINFO_ABSENT, status(40010, 3, nullptr),
                                        nullptr, status(75537, 1, pm.Text(longText)), status(-254, -1, AbsentText())});
  Record record = FilledRecord();
  ASSERT_EQ(VokPMInfoToPrnInfoEx(kEngine, pm.info(), 'd', PMINFO_ENGINE_STATUSES, record.get()), 1);
  EXPECT_EQ(StatusCodes(record.get()), std::vector<LONG>({10001, 40010, 75537, -254}));
  // Keys are the codes cut to 16 bits: 75537 & 0xFFFF = 10001, and -254 becomes 0xFF02.
  EXPECT_EQ(Keys(record->pEngineStatus), std::vector<WORD>({10001, 40010, 10001, 0xFF02}));
  EXPECT_EQ(record->engineStatusCount, 4u);
  std::vector<std::string> texts;
  for (const EngineStatusItem* s = record->pEngineStatus; s; s = s->next) texts.push_back(s->text);
  // A null or absent text becomes "", and the 300-character text keeps only its first 259
  // characters.
  EXPECT_EQ(texts, std::vector<std::string>({"Ready", "", std::string(259, 'x'), ""}));
  // Compare the empty cases below, where hasError becomes 0.
  EXPECT_EQ(record->hasError, 1);

  // No statuses at all: the printer is ready.
  const struct {
    const char* name;
    std::function<void(PmInfoBuilder&)> list;
  } empties[] = {
      {"count 0", [](PmInfoBuilder& b) { b.List(PMINFO_SLOT_ENGINE_STATUSES, {}); }},
      {"slot null", [](PmInfoBuilder&) {}},
      {"slot -1", [](PmInfoBuilder& b) { b.Slot(PMINFO_SLOT_ENGINE_STATUSES, PMINFO_ABSENT); }},
      {"count -1",
       [](PmInfoBuilder& b) { b.List(PMINFO_SLOT_ENGINE_STATUSES, {b.Item<PMEngineStatusItem>()}, kAbsentNumber); }},
      {"array -1",
       [](PmInfoBuilder& b) {
         // List builds an item array only when it is given items, so the absent array pointer is
         // written after the call.
         b.List(PMINFO_SLOT_ENGINE_STATUSES, {}, 3)->items = static_cast<void**>(PMINFO_ABSENT);
       }},
      {"array null", [](PmInfoBuilder& b) { b.List(PMINFO_SLOT_ENGINE_STATUSES, {}, 3); }},
  };
  for (const auto& e : empties) {
    SCOPED_TRACE(e.name);
    // A fresh builder per case starts with all slots zero-filled, which is what the "slot null"
    // case relies on.
    PmInfoBuilder b;
    e.list(b);
    Record r = FilledRecord();
    ASSERT_EQ(VokPMInfoToPrnInfoEx(kEngine, b.info(), 'd', PMINFO_ENGINE_STATUSES, r.get()), 1);
    // Every kind of empty list gives the single code 10001, the same code the "Ready" item carried
    // above.
    EXPECT_EQ(StatusCodes(r.get()), std::vector<LONG>{10001});
    EXPECT_EQ(r->hasError, 0);
  }
  // With the status word in the same call its statuses come first.
  PmInfoBuilder both;
  // On its own the empty list would give 10001; with the word present only the word's -254
  // remains.
  both.Slot(PMINFO_SLOT_STATUS_WORD, both.Number(0x08000000));
  both.List(PMINFO_SLOT_ENGINE_STATUSES, {});
  Record r = FilledRecord();
  ASSERT_EQ(VokPMInfoToPrnInfoEx(kEngine, both.info(), 'd', 0x3, r.get()), 1);
  EXPECT_EQ(StatusCodes(r.get()), std::vector<LONG>{-254});
}

TEST_F(PmInfoTest, EmulationsAndFonts) {
  PmInfoBuilder pm;
  // A missing name stays null and a missing version becomes the absent pointer, so both spellings
  // reach the conversion.
  auto emul = [&](const char* name, const char* version) {
    auto* item = pm.Item<PMEmulItem>();
    item->name = name ? pm.Text(name) : nullptr;
    item->version = version ? pm.Text(version) : AbsentText();
    return item;
  };
  pm.List(PMINFO_SLOT_EMULATIONS,
          {emul("VOXA", "V2.10"), emul("Adobe PostScript 3", "3011"), emul("PCL XL Emulation", "123456789012345678901"),
           emul(nullptr, "1.0"), emul("ZELM", nullptr), emul("Unknown", "x"), nullptr});
  pm.List(PMINFO_SLOT_FONTS, {pm.Item<PMFontItem>(), PMINFO_ABSENT, pm.Item<PMFontItem>()});
  Record record = FilledRecord();
  ASSERT_EQ(VokPMInfoToPrnInfoEx(kEngine, pm.info(), 'd', PMINFO_ENGINE_EMULATIONS | PMINFO_ENGINE_FONTS, record.get()),
            1);
  std::vector<std::pair<WORD, std::string>> emulations;
  for (const LoadedEmulItem* e = record->pLoadedEmul; e; e = e->next) emulations.emplace_back(e->key, e->version);
  // Traced keys: "VOXA" 1, "Adobe PostScript 3" 2, "PCL XL Emulation" 17, "ZELM" 15, and 0 for the
  // null and unknown names. The 21-character version keeps 17 characters, and the absent version
  // becomes "". The trailing null item adds no entry.
  EXPECT_EQ(emulations, (std::vector<std::pair<WORD, std::string>>{
                            {1, "V2.10"}, {2, "3011"}, {17, "12345678901234567"}, {0, "1.0"}, {15, ""}, {0, "x"}}));
  // The versions of the entries keyed 1 and 2 also replace the two "old" version strings.
  EXPECT_EQ(Str(record->pMainProgVersion), "V2.10");
  EXPECT_EQ(Str(record->pQPSVersion), "3011");
  EXPECT_EQ(record->emulWord, 0u);
  // Font items are zero-filled, so both give key 0; the absent pointer between them is skipped,
  // giving a count of 2.
  EXPECT_EQ(Keys(record->pLoadedFont), std::vector<WORD>({0, 0}));
  EXPECT_EQ(record->loadedFontCount, 2u);
  EXPECT_EQ(Keys(record->pEngineStatus), std::vector<WORD>{999});  // not asked: kept
}

TEST_F(PmInfoTest, DeviceRecord) {
  const struct {
    const char* name;
    const char* model;
    // Traced memory: 0x10000000 bytes / 1024 = 262144 KB and 0xFFFFFC00 / 1024 = 4194303 KB; an
    // absent number keeps the old 7.
    const char* version;
    DWORD memory;
    const char* maker;
    std::string expectModel, expectVersion, expectMaker;
    DWORD kb;
    int index;
  } cases[] = {
      {"all present", "P7", "1.05", 0x10000000, "Zelm", "P7", "1.05", "Zelm", 262144, 255},
      {"largest memory", "P7", "1.05", 0xFFFFFC00, "Zelm", "P7", "1.05", "Zelm", 4194303, 255},
      {"absent pointers and number", nullptr, nullptr, kAbsentNumber, nullptr, "old", "old", "old", 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PmInfoBuilder pm;
    auto* device = pm.Item<PMDeviceRecord>();
    // Model and maker fall back to the absent pointer and the version to null, so both spellings
    // are shown to keep "old".
    device->modelName = c.model ? pm.Text(c.model) : AbsentText();
    device->sysVersion = c.version ? pm.Text(c.version) : nullptr;
    device->memoryBytes = c.memory;
    device->makerName = c.maker ? pm.Text(c.maker) : AbsentText();
    pm.Slot(PMINFO_SLOT_DEVICE, device);
    Record record = FilledRecord();
    ASSERT_EQ(VokPMInfoToPrnInfoEx(kPeripheral, pm.info(), 'h', PMINFO_PERIPHERAL_DEVICE, record.get()), 1);
    EXPECT_EQ(Str(record->pModelName), c.expectModel);
    EXPECT_EQ(Str(record->pSYSVersion), c.expectVersion);
    EXPECT_EQ(Str(record->pMakerName), c.expectMaker);
    EXPECT_EQ(record->pDescription, nullptr);  // always emptied
    EXPECT_EQ(record->memoryKB, c.kb);
    EXPECT_EQ(record->modelIndex, c.index);
  }
}

// Traced matches: 211x296 and 212x299 still give the code of 210x297, but 213 or 300 do not, and a
// swapped 297x210 gives another code. An absent width is matched by height alone (420 and 422
// match, 423 does not). 2 is what the unmatched, zero and fully absent sizes get.
TEST_F(PmInfoTest, PaperSizesByMillimetre) {
  const struct {
    DWORD width, height;
    WORD code;
  } cases[] = {
      {210, 297, 8},
      {211, 296, 8},
      {212, 299, 8},
      {213, 297, 2},
      {210, 300, 2},
      {297, 210, 9},
      {1189, 841, 90},
      {148, 100, 34},
      {235, 105, 102},
      {kAbsentNumber, 420, 259},
      {kAbsentNumber, 914, 284},
      {kAbsentNumber, 422, 259},
      {kAbsentNumber, 423, 2},
      {0, 0, 2},
      {0xFFFFFFFE, 297, 2},
      {kAbsentNumber, kAbsentNumber, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PaperSizeForMillimetres(c.width, c.height), c.code) << c.width << " x " << c.height;
  }
}

TEST_F(PmInfoTest, Trays) {
  PmInfoBuilder pm;
  const uint32_t* second = pm.Number(0x400);
  struct Row {
    const char* name;
    DWORD width, height, state, media, flags;
    const uint32_t* secondMedia;
  };
  // Traced levels: state 0 or absent gives 100, 0x2 gives 0, 0x100 gives 10, 0x200 gives 25, 0x400
  // gives 50 and 0x800 gives 75. 0x10 together with 0x100 gives 0.
  const Row formA[] = {
      {"Tray 1", 210, 297, 0, 0x1, 0x1, nullptr},
      {"Tray 2", 211, 296, 0x2, 0x800, 0x101, nullptr},  // custom flag: size 2, flag cleared
      {"LCT", kAbsentNumber, 420, 0x100, 0x800000, kAbsentNumber, second},
      {"Bypass Tray", 210, kAbsentNumber, 0x200, 0x800001, 0, nullptr},  // second media absent
      {nullptr, 213, 297, 0x400, 0x3, 0, nullptr},                       // 0x3 is no single media bit
      {"Tray 9", 100, 100, 0x800, kAbsentNumber, 0, nullptr},
      {"Interposer Tray", 297, 420, kAbsentNumber, 0x400000, 0, nullptr},
      {"tray 1", 297, 420, 0x10 | 0x100, 0x20000, 0, nullptr},
  };
  std::vector<const void*> items;
  for (const Row& r : formA) {
    PMTrayItemA* t = pm.TrayA(r.name, r.width, r.height);
    t->state = r.state;
    t->mediaBits = r.media;
    t->flags = r.flags;
    t->secondMedia = r.secondMedia;
    // The media name is absent in every row, so only the media bits and the second media decide
    // the media code.
    t->mediaName = AbsentText();
    items.push_back(t);
  }
  // The trailing absent pointer produces no tray.
  items.push_back(PMINFO_ABSENT);
  pm.List(PMINFO_SLOT_TRAYS_A, items);
  PMTrayItemB* b = pm.TrayB("Tray 3", 182, 257);
  b->mediaBits = 0x800000;  // form B has no second media: first table
  b->flags = 0x101;         // custom size, flags kept as they are
  b->state = 0x800;
  PMTrayItemB* b2 = pm.TrayB("Tray 4", 257, 364);
  b2->mediaBits = 0x20000;
  b2->flags = kAbsentNumber;
  // Form B trays follow all form A trays in the result.
  pm.List(PMINFO_SLOT_TRAYS_B, {b, b2});
  Record record = FilledRecord();
  ASSERT_EQ(VokPMInfoToPrnInfoEx(kPeripheral, pm.info(), 'h', PMINFO_PERIPHERAL_TRAYS_A | PMINFO_PERIPHERAL_TRAYS_B,
                                 record.get()),
            1);
  struct Tray {
    WORD key, size, level, media;
    DWORD flags;
    // The defaulted comparison needs C++20.
    bool operator==(const Tray&) const = default;
  };
  std::vector<Tray> trays;
  for (const TrayInfoItem* t = record->pTrayInfo; t; t = t->next) {
    trays.push_back({t->key, t->paperSize, t->paperLevel, t->mediaType, t->flags});
  }
  // Traced keys: "Tray 1" 3, "Tray 2" 4, "LCT" 11, "Bypass Tray" 1, "Interposer Tray" 101, "Tray
  // 3" 5, "Tray 4" 6. A null name, "Tray 9" and the lowercase "tray 1" all give 0, so names are
  // matched case-sensitively. Absent flags stay kAbsentNumber.
  const std::vector<Tray> expected = {
      {3, 8, 100, 1, 0x1},
      {4, 2, 0, 3, 0x1},
      {11, 259, 10, 17, kAbsentNumber},
      {1, 41, 25, 0, 0},
      {0, 2, 50, 0, 0},
      {0, 2, 75, 0, 0},
      {101, 4, 100, 25, 0},
      {0, 4, 0, 4, 0},
      {5, 2, 75, 0, 0x101},
      {6, 6, 100, 4, kAbsentNumber},
  };
  ASSERT_EQ(trays.size(), expected.size());
  for (size_t i = 0; i < trays.size(); ++i) {
    EXPECT_TRUE(trays[i] == expected[i]) << i << ": tray " << trays[i].key << " size " << trays[i].size << " level "
                                         << trays[i].level << " media " << trays[i].media << " flags "
                                         << trays[i].flags;
  }
  EXPECT_EQ(record->trayInfoCount, expected.size());
  // trayWord goes from the filled 5 to 0 when trays are converted.
  EXPECT_EQ(record->trayWord, 0u);
}

TEST_F(PmInfoTest, BinsOptionsAndFlags) {
  PmInfoBuilder pm;
  // A missing name becomes the absent pointer and gets key 255, like the unknown "Lower".
  auto bin = [&](const char* name, DWORD state) {
    auto* item = pm.Item<PMOutBinItem>();
    item->name = name ? pm.Text(name) : AbsentText();
    item->state = state;
    return item;
  };
  pm.List(PMINFO_SLOT_OUTBINS, {bin("Finisher Shift Tray 2", 1), bin("Finisher Upper Tray", 2),
                                bin("Booklet Processor Tray", kAbsentNumber), bin(nullptr, 1), bin("Lower", 0)});
  std::vector<const void*> options;
  // Traced option keys: 700 gives 1, 698 gives 104, 754 gives 142, and 706, 999 and an absent code
  // give 0.
  for (DWORD code : {700u, 698u, 706u, 999u, kAbsentNumber, 754u}) {
    auto* item = pm.Item<PMOptionItem>();
    item->code = code;
    options.push_back(item);
  }
  pm.List(PMINFO_SLOT_OPTIONS, options);
  auto flag = [&](DWORD code) {
    auto* item = pm.Item<PMFlagItem>();
    item->code = code;
    return item;
  };
  pm.List(PMINFO_SLOT_FLAGS, {flag(1), flag(2008)});
  Record record = FilledRecord();
  // Clearing the flag first means a 1 afterwards can only come from the 2008 flag item.
  record->device2008 = 0;
  ASSERT_EQ(VokPMInfoToPrnInfoEx(kPeripheral, pm.info(), 'h',
                                 PMINFO_PERIPHERAL_OUTBINS | PMINFO_PERIPHERAL_OPTIONS | PMINFO_PERIPHERAL_FLAGS,
                                 record.get()),
            1);
  std::vector<std::pair<WORD, WORD>> bins;
  for (const SmallListItem* b = record->pOutBinInfo; b; b = b->next) bins.emplace_back(b->key, b->value);
  // Traced values: state 1 gives 2, while 2, 0 and an absent state give 0.
  EXPECT_EQ(bins, (std::vector<std::pair<WORD, WORD>>{{27, 2}, {5, 0}, {22, 0}, {255, 2}, {255, 0}}));
  EXPECT_EQ(record->outBinWord, 255u);
  EXPECT_EQ(Keys(record->pDeviceInfo), std::vector<WORD>({1, 104, 0, 0, 0, 142}));
  EXPECT_EQ(record->device2008, 1);
  EXPECT_EQ(Keys(record->pTrayInfo), std::vector<WORD>{999});  // not asked: kept

  // The flag list ends at its first absent item, whatever its count.
  const struct {
    const char* name;
    std::vector<const void*> items;
    std::optional<uint32_t> count;
    int expected;
  } flagCases[] = {
      {"2008 after an absent item", {flag(1), nullptr, flag(2008)}, std::nullopt, 0},
      {"2008 after a -1 item", {flag(1), PMINFO_ABSENT, flag(2008)}, std::nullopt, 0},
      {"no 2008", {flag(2007)}, std::nullopt, 0},
      {"count -1: untouched", {flag(2008)}, kAbsentNumber, 7},
      {"count shorter than the array", {flag(1), flag(2008)}, 1u, 0},
  };
  for (const auto& c : flagCases) {
    PmInfoBuilder f;
    f.List(PMINFO_SLOT_FLAGS, c.items, c.count);
    // A plain record is enough here; 7 is the sentinel the absent count must leave.
    Record r(MonitorRecord());
    r->device2008 = 7;
    ASSERT_EQ(VokPMInfoToPrnInfoEx(kPeripheral, f.info(), 'h', PMINFO_PERIPHERAL_FLAGS, r.get()), 1) << c.name;
    EXPECT_EQ(r->device2008, c.expected) << c.name;
  }
}

// Absent lists leave their lists alone (trays are cleared whenever asked).
TEST_F(PmInfoTest, AbsentListsKeepTheRecord) {
  PmInfoBuilder pm;
  // Bins and options are absent and the flag list has an absent count; the device and tray slots
  // stay null.
  for (int slot : {PMINFO_SLOT_OUTBINS, PMINFO_SLOT_OPTIONS}) pm.Slot(slot, PMINFO_ABSENT);
  pm.List(PMINFO_SLOT_FLAGS, {}, kAbsentNumber);
  Record record = FilledRecord();
  // Flags 0xFFFFFFFF ask for every peripheral group.
  ASSERT_EQ(VokPMInfoToPrnInfoEx(kPeripheral, pm.info(), 'h', 0xFFFFFFFF, record.get()), 1);
  EXPECT_EQ(Keys(record->pOutBinInfo), std::vector<WORD>{999});
  EXPECT_EQ(record->outBinWord, 3u);
  EXPECT_EQ(Keys(record->pDeviceInfo), std::vector<WORD>{999});
  EXPECT_EQ(record->device2008, 1);
  EXPECT_EQ(record->pTrayInfo, nullptr);
  // Trays are emptied, but trayWord keeps 5.
  EXPECT_EQ(record->trayWord, 5u);
  EXPECT_EQ(Str(record->pModelName), "old");
  EXPECT_EQ(Str(record->pDescription), "old");  // no device record: not emptied
}

// Each case asks for a group that converts without allocating, then one that allocates items, with
// allocations failing during the call.
TEST_F(PmInfoTest, ItemsThatCannotBeMade) {
  const struct {
    const char* name;
    DWORD kind;
    DWORD letter;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {"tray", kPeripheral, 'h', PMINFO_PERIPHERAL_DEVICE | PMINFO_PERIPHERAL_TRAYS_A, kBad},
      {"bin", kPeripheral, 'h', PMINFO_PERIPHERAL_DEVICE | PMINFO_PERIPHERAL_OUTBINS, ERROR_NOT_ENOUGH_MEMORY},
      {"option", kPeripheral, 'h', PMINFO_PERIPHERAL_DEVICE | PMINFO_PERIPHERAL_OPTIONS, ERROR_NOT_ENOUGH_MEMORY},
      {"emulation", kEngine, 'd', PMINFO_ENGINE_STATUS_WORD | PMINFO_ENGINE_EMULATIONS, ERROR_NOT_ENOUGH_MEMORY},
      {"font", kEngine, 'd', PMINFO_ENGINE_STATUS_WORD | PMINFO_ENGINE_FONTS, ERROR_NOT_ENOUGH_MEMORY},
      {"status", kEngine, 'd', PMINFO_ENGINE_STATUS_WORD | PMINFO_ENGINE_STATUSES, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PmInfoBuilder pm;
    if (c.kind == kPeripheral) {
      auto* device = pm.Item<PMDeviceRecord>();
      device->memoryBytes = 4096;
      pm.Slot(PMINFO_SLOT_DEVICE, device);
      pm.List(PMINFO_SLOT_TRAYS_A, {pm.TrayA("Tray 1", 210, 297)});
      pm.List(PMINFO_SLOT_OUTBINS, {pm.Item<PMOutBinItem>()});
      pm.List(PMINFO_SLOT_OPTIONS, {pm.Item<PMOptionItem>()});
    } else {
      pm.Slot(PMINFO_SLOT_STATUS_WORD, pm.Number(1));
      pm.List(PMINFO_SLOT_EMULATIONS, {pm.Item<PMEmulItem>()});
      pm.List(PMINFO_SLOT_FONTS, {pm.Item<PMFontItem>()});
      pm.List(PMINFO_SLOT_ENGINE_STATUSES, {pm.Item<PMEngineStatusItem>()});
    }
    Record record = FilledRecord();
    zwin::test::FailAllocations(0);
    // The call fails as a whole, yet the earlier group has already been written, as checked below.
    EXPECT_EQ(VokPMInfoToPrnInfoEx(c.kind, pm.info(), c.letter, c.flags, record.get()), 0);
    EXPECT_EQ(GetLastError(), c.error);
    zwin::test::StopFailingAllocations();
    // The group before the failing one was converted.
    if (c.kind == kPeripheral) {
      // The 4096 bytes of the device record become 4096 / 1024 = 4 KB.
      EXPECT_EQ(record->memoryKB, 4u);
    } else {
      EXPECT_EQ(record->engineState, 1);
    }
  }
}

// Texts from the data are cut to their fields between characters.
class PmInfoDoubleByte : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    // 932 is a double-byte code page, so a lead byte and the byte after it form one character that
    // must not be split.
    profile.ansiCodePage = 932;
    zwin::SetMachineProfile(profile);
  }
};

TEST_F(PmInfoDoubleByte, TextsAreCutBetweenCharacters) {
  PmInfoBuilder pm;
  // Emulation versions keep 17 bytes. This character would take bytes 17 and 18, so it is dropped
  // whole and 16 bytes remain.
  const std::string version = std::string(16, '1') + "\x82\xA0";  // the character at bytes 17-18 does not fit
  const std::string fits = std::string(15, '2') + "\x82\xA0";     // ends at byte 17
  auto* e1 = pm.Item<PMEmulItem>();
  e1->version = pm.Text(version);
  auto* e2 = pm.Item<PMEmulItem>();
  e2->version = pm.Text(fits);
  pm.List(PMINFO_SLOT_EMULATIONS, {e1, e2});
  auto* s = pm.Item<PMEngineStatusItem>();
  s->code = 10001;
  // Status texts keep 259 bytes. The character would take bytes 259 and 260, so the text ends
  // after the 258 'a's and "tail" is lost.
  s->text = pm.Text(std::string(258, 'a') + "\x82\xA0" + "tail");
  pm.List(PMINFO_SLOT_ENGINE_STATUSES, {s});
  Record record(MonitorRecord());
  ASSERT_EQ(
      VokPMInfoToPrnInfoEx(kEngine, pm.info(), 'd', PMINFO_ENGINE_EMULATIONS | PMINFO_ENGINE_STATUSES, record.get()),
      1);
  ASSERT_NE(record->pLoadedEmul, nullptr);
  EXPECT_EQ(std::string(record->pLoadedEmul->version), std::string(16, '1'));
  EXPECT_EQ(std::string(record->pLoadedEmul->next->version), fits);
  EXPECT_EQ(std::string(record->pEngineStatus->text), std::string(258, 'a'));
}
