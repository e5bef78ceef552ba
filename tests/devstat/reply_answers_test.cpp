// A printer's PJL answers end to end: the library's query, the printer
// played by the reply generator, the answer tree as the monitor builds it,
// VokSetCentroDataTo, and the record that results.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "monitor_tree.h"
#include "pjl_answer.h"
#include "printer_sim.h"
#include "record_view.h"

using namespace devstat_test;

namespace {

using Record = std::unique_ptr<PrnInfoEx, RecordDeleter>;

// Query flag bits, as in the query builder cases: 0x4 asks INFO CONFIG, 0x8 the tray inquiries,
// 0x10 OUTBINSTATUS, and 0x2 adds the device-ID node.
constexpr DWORD kConfig = 0x4;
constexpr DWORD kTrays = 0x8;
constexpr DWORD kBins = 0x10;
constexpr DWORD kDeviceId = 0x2;

// A tray item reduced to its key, paper-size, level and media codes and its flags, compared field
// by field through the defaulted ==.
struct TrayState {
  WORD key;
  WORD size;
  WORD level;
  WORD media;
  DWORD flags;
  bool operator==(const TrayState&) const = default;
};

// Lets gtest print tray lists that differ in readable form.
std::ostream& operator<<(std::ostream& os, const TrayState& t) {
  return os << "{tray " << t.key << " size " << t.size << " level " << t.level << " media " << t.media << " flags "
            << t.flags << "}";
}

// Tray states in list order, so the expectations also check order.
std::vector<TrayState> Trays(const PrnInfoEx* record) {
  std::vector<TrayState> trays;
  for (const TrayInfoItem* t = record->pTrayInfo; t; t = t->next) {
    trays.push_back({t->key, t->paperSize, t->paperLevel, t->mediaType, t->flags});
  }
  return trays;
}

// A good round answers 1 with error 0; the printer's reply is printed if it does not.
void ExpectRound(const SimPrinter& printer, PrnInfoEx* record, DWORD flags) {
  RoundResult round = AskPrinter(printer, record, flags);
  EXPECT_EQ(round.ok, 1) << round.reply;
  EXPECT_EQ(round.error, 0u) << round.reply;
}

}  // namespace

TEST(ReplyAnswers, TrayListsGrowAndShrink) {
  SimPrinter printer;
  printer.trays = {{.number = 3, .size = "A4LONG", .media = "PLAIN", .level = "FULL", .locked = true},
                   {.number = 4, .size = "LETTERSRT", .media = "THICK2", .level = "2/5"}};
  Record record(MonitorRecord());
  // Each step changes the one printer, runs one round on the same record, and expects the tray
  // states and, after a config answer, the device options.
  const struct {
    const char* name;
    std::function<void(SimPrinter&)> change;
    DWORD flags;
    std::vector<TrayState> trays;
    std::vector<WORD> options;
  } steps[] = {
      {"configuration first", [](SimPrinter&) {}, kConfig, {{3, 0, 0, 0, 0}, {4, 0, 0, 0, 0}}, {}},
      {"then the trays it named", [](SimPrinter&) {}, kTrays, {{3, 8, 100, 1, 1}, {4, 23, 40, 17, 0}}, {}},
      {"tray 1 unlocked, tray 2 locked and emptied",
       [](SimPrinter& p) {
         // The lock flag follows each answer: it is cleared on tray 3 and set on tray 4, and END
         // makes the level 0.
         p.trays[0].locked = false;
         p.trays[1].locked = true;
         p.trays[1].level = "END";
       },
       kTrays,
       {{3, 8, 100, 1, 0}, {4, 23, 0, 17, 1}},
       {}},
      {"an LCT is added: the list is rebuilt",
       [](SimPrinter& p) { p.trays.push_back({.number = 11, .size = "A4SRT", .media = "RECYCLED", .level = "3/5"}); },
       kConfig | kTrays,
       {{3, 8, 100, 1, 0}, {4, 23, 0, 17, 1}, {11, 0, 0, 0, 0}},
       {104}},
      {"now the LCT is asked too",
       [](SimPrinter&) {},
       kTrays,
       {{3, 8, 100, 1, 0}, {4, 23, 0, 17, 1}, {11, 9, 60, 2, 0}},
       {104}},
      {"tray 2 taken out: the list shrinks",
       [](SimPrinter& p) { p.trays.erase(p.trays.begin() + 1); },
       kConfig,
       {{3, 0, 0, 0, 0}, {11, 0, 0, 0, 0}},
       {104}},
  };
  // The changes build on each other, because every step edits the same printer.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(printer);
    ExpectRound(printer, record.get(), step.flags);
    EXPECT_EQ(Trays(record.get()), step.trays);
    EXPECT_EQ(record->trayInfoCount, step.trays.size());
    // Options are checked only after rounds that asked the configuration.
    if (step.flags & kConfig) {
      EXPECT_EQ(Keys(record->pDeviceInfo), step.options);
    }
  }
}

// The record holds three trays; the printer names two, one of them the LCT.
TEST(ReplyAnswers, ConfigurationRebuildsTraysAndAddsTheLctOption) {
  // Three trays held against two named, with the counts differing, so the list is replaced in the
  // printer's order and the LCT brings option 104.
  Record record(MonitorRecord());
  SimPrinter three;
  three.trays = {{.number = 3}, {.number = 4}, {.number = 5}};
  ExpectRound(three, record.get(), kConfig);
  ASSERT_EQ(Keys(record->pTrayInfo), std::vector<WORD>({3, 4, 5}));
  SimPrinter two;
  two.trays = {{.number = 3}, {.number = 11}};
  ExpectRound(two, record.get(), kConfig);
  EXPECT_EQ(Keys(record->pTrayInfo), std::vector<WORD>({3, 11}));
  EXPECT_EQ(Keys(record->pDeviceInfo), std::vector<WORD>({104}));
  // The same number of trays keeps the list: new ones are added to it.
  SimPrinter same;
  // Two named against two held: items 3 and 11 stay, and tray 1, which the list lacked, is
  // appended.
  same.trays = {{.number = 3}, {.number = 1}};
  ExpectRound(same, record.get(), kConfig);
  EXPECT_EQ(Keys(record->pTrayInfo), std::vector<WORD>({3, 11, 1}));
}

TEST(ReplyAnswers, TrayWords) {
  const struct {
    std::string size, media, level;
    TrayState tray;
  } cases[] = {
      {"A4LONG", "PLAIN", "FULL", {3, 8, 100, 1, 0}},
      {"A3", "TRANSPARENCY", "1/5", {3, 5, 20, 3, 0}},
      {"CUSTOM", "SPECIAL6", "4/5", {3, 2, 80, 50, 0}},
      {"JPOSTDLONG", "THICKDUPLEXBACKSIDE3", "END", {3, 71, 0, 45, 0}},
      {"A0", "CLOTH", "HALF", {3, 0, 0, 0, 0}},      // words the tables do not know
      {"a4long", "plain", "full", {3, 0, 0, 0, 0}},  // case counts
  };
  // The configuration round puts tray 3 in the record, so the tray round asks INTRAY1. Level n/5
  // gives n × 20, so 1/5 is 20 and 4/5 is 80.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Record record(MonitorRecord());
    SimPrinter printer;
    printer.trays = {{.number = 3, .size = c.size, .media = c.media, .level = c.level}};
    ExpectRound(printer, record.get(), kConfig);
    ExpectRound(printer, record.get(), kTrays);
    EXPECT_EQ(Trays(record.get()), std::vector<TrayState>{c.tray});
  }
}

TEST(ReplyAnswers, TrayRoles) {
  const struct {
    const char* name;
    std::string front, slip, chapter;
    std::vector<TrayState> trays;
  } cases[] = {
      {"none", "NONE", "NONE", "NONE", {{3, 8, 100, 1, 1}, {4, 8, 100, 1, 0}}},
      {"front cover from tray 2", "TRAY2", "NONE", "NONE", {{3, 8, 100, 1, 1}, {4, 8, 100, 1, 4}}},
      {"all three on tray 1", "TRAY1", "TRAY1", "TRAY1", {{3, 8, 100, 1, 1 | 4 | 8 | 32}, {4, 8, 100, 1, 0}}},
      {"a role names a tray the list lacks",
       "NONE",
       "LCT",
       "NONE",
       {{3, 8, 100, 1, 1}, {4, 8, 100, 1, 0}, {11, 0, 0, 0, 8}}},
      {"unknown tray words do nothing", "TRAY9", "tray2", "", {{3, 8, 100, 1, 1}, {4, 8, 100, 1, 0}}},
  };
  // Tray 3 is locked, so its flags start at 1. The front cover adds 4, the slip sheet 8 and the
  // chapter 32, and all three on tray 1 make 1 | 4 | 8 | 32 = 45.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record record(MonitorRecord());
    SimPrinter printer;
    printer.trays = {{.number = 3, .locked = true}, {.number = 4}};
    printer.frontCoverTray = c.front;
    printer.slipSheetTray = c.slip;
    // An empty chapter word is sent as a pair of quotes, so the answer line still carries a value.
    printer.chapterTray = c.chapter.empty() ? "\"\"" : c.chapter;
    ExpectRound(printer, record.get(), kConfig);
    ExpectRound(printer, record.get(), kTrays);
    EXPECT_EQ(Trays(record.get()), c.trays);
  }
}

TEST(ReplyAnswers, Memory) {
  const struct {
    std::string memory;  // "" no MEMORY line
    DWORD kb;
  } cases[] = {
      {"16777216", 16384},
      {"4294967296", 4194304},  // 4 GB: computed in 64 bits
      {"17179869184", 16777216},
      {"1023", 0},
      {"2047", 1},
      {"\"268435456\"", 262144},
      {"", 77},  // no line: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.memory);
    Record record(MonitorRecord());
    // The record starts at 77, so an answer without a MEMORY line can be seen to leave the field
    // alone.
    record->memoryKB = 77;
    SimPrinter printer;
    printer.memory = c.memory;
    ExpectRound(printer, record.get(), kConfig);
    // Bytes are divided by 1024 and rounded down, so 2047 gives 1 and 1023 gives 0. 17179869184
    // bytes does not fit in 32 bits, but its 16777216 KB does; quotes around the number are
    // dropped.
    EXPECT_EQ(record->memoryKB, c.kb);
  }
}

TEST(ReplyAnswers, OptionsOfTheConfiguration) {
  SimPrinter printer;
  printer.trays = {{.number = 3}, {.number = 11}, {.number = 101}};
  printer.outTrays = {"OUTTRAYFINISH5400A", "OUTTRAYSTANDARD", "OUTTRAYBOOKLET", "OUTTRAYBOOKLETA", "OUTTRAYX"};
  printer.duplex = true;
  printer.disk = true;
  Record record(MonitorRecord());
  ExpectRound(printer, record.get(), kConfig);
  // Eight options in this order; the LCT gives 104, and duplex gives 1, as the duplex answer at
  // the end of this file also shows.
  EXPECT_EQ(Keys(record->pDeviceInfo), std::vector<WORD>({104, 41, 21, 6, 38, 22, 1, 3}));
  EXPECT_EQ(record->deviceInfoCount, 8u);
  EXPECT_EQ(Keys(record->pTrayInfo), std::vector<WORD>({3, 11, 101}));
  // A later answer rebuilds the options.
  printer.duplex = printer.disk = false;
  printer.outTrays.clear();
  printer.trays = {{.number = 3}};
  ExpectRound(printer, record.get(), kConfig);
  EXPECT_EQ(Keys(record->pDeviceInfo), std::vector<WORD>{});
}

TEST(ReplyAnswers, PunchUnits) {
  const struct {
    std::vector<std::string> units;
    std::string count;  // "" the true count
    std::vector<WORD> options;
  } cases[] = {
      {{"US3", "US2"}, "", {132}},
      {{"US2", "US3"}, "", {132}},
      {{"JP2", "US2"}, "", {}},
      {{"JP2"}, "", {12}},
      {{"JP1"}, "", {145}},
      {{"EU4", "JP2"}, "", {133}},
      {{"NEU4"}, "", {134}},
      {{"US2"}, "", {137}},
      {{"US3"}, "", {138}},
      {{"EU4"}, "", {142}},
      {{"US2", "US2"}, "", {}},
      {{"US2", "US3", "JP2"}, "", {}},
      {{}, "0", {}},
      {{"US2", "US3", "JP2", "EU4", "JP1", "NEU4"}, "", {}},  // more than five: refused
      {{"US2", "US3"}, "9", {}},                              // refused
      {{"US2", "US3"}, "3", {132}},                           // a count too large stops at the end of the list
      {{"US2", "US3"}, "1", {137}},                           // a count too small takes the first ones
  };
  // US2 with US3 in either order gives 132, and EU4 with JP2 gives 133; single units give their
  // own keys. Repeated units, three units, JP2 with US2, or a count of 0 give no option. Six units
  // or a count of 9 are refused. A count of 3 over two lines stops at the list's end, and a count
  // of 1 reads only US2, which gives 137.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.units) + " count " + c.count);
    Record record(MonitorRecord());
    SimPrinter printer;
    printer.punch = c.units;
    printer.punchCount = c.count;
    printer.versions = {{"FIRMWARE", "1.00"}};  // the line after PUNCH still counts
    ExpectRound(printer, record.get(), kConfig);
    EXPECT_EQ(Keys(record->pDeviceInfo), c.options);
    // FIRMWARE fills pSYSVersion even when the PUNCH block before it is refused.
    EXPECT_EQ(Str(record->pSYSVersion), "1.00");
  }
}

TEST(ReplyAnswers, Versions) {
  SimPrinter printer;
  printer.trays = {{.number = 3, .locked = true}};
  printer.versions = {{"FIRMWARE", "1.05"},   {"VOXA", "2.10"},   {"POSTSCRIPT", "3.0"},          {"ZELM", "ZL-4.00"},
                      {"PCLXL", "\"V 5.1\""}, {"OTHERLANG", "9"}, {"Q16", "1234567890ABCDEFGHIJ"}};
  Record record(MonitorRecord());
  ExpectRound(printer, record.get(), kConfig);
  EXPECT_EQ(Str(record->pSYSVersion), "1.05");
  EXPECT_EQ(Str(record->pMainProgVersion), "2.10");
  EXPECT_EQ(Str(record->pQPSVersion), "3.0");
  std::vector<std::pair<WORD, std::string>> emulations;
  for (const LoadedEmulItem* e = record->pLoadedEmul; e; e = e->next) emulations.emplace_back(e->key, e->version);
  // FIRMWARE fills pSYSVersion only and gives no emulation. VOXA and POSTSCRIPT fill the two other
  // version strings and also give emulations 1 and 2. ZELM gives 15 and PCLXL 17 with its quotes
  // dropped. OTHERLANG gives key 0, and Q16 gives key 4 with its version cut to 15 characters.
  const std::vector<std::pair<WORD, std::string>> expected = {{1, "2.10"},   {2, "3.0"}, {15, "ZL-4.00"},
                                                              {17, "V 5.1"}, {0, "9"},   {4, "1234567890ABCDE"}};
  EXPECT_EQ(emulations, expected);
  EXPECT_EQ(record->loadedEmulCount, 6u);

  // The list is rebuilt by the next answer; a count larger than the lines
  // ends with the enumeration, and the next block still counts.
  printer.versions = {{"ZELM", "ZL-4.01"}};
  // The answer claims five version lines but holds one; the list becomes just 15, and the tray
  // block after it still clears the lock.
  printer.versionCount = "5";
  printer.trays[0].locked = false;
  ExpectRound(printer, record.get(), kConfig | kTrays);
  EXPECT_EQ(Keys(record->pLoadedEmul), std::vector<WORD>{15});
  EXPECT_EQ(Trays(record.get()), std::vector<TrayState>({{3, 8, 100, 1, 0}}));
  EXPECT_EQ(Str(record->pMainProgVersion), "2.10");  // kept: not in this answer
}

TEST(ReplyAnswers, OutputBins) {
  SimPrinter printer;
  printer.bins = {{"FINISHERSHIFT", "FULL"},
                  {"UPPER", "PAPEREXIST"},
                  {"FINISHERPROOF", "READY"},
                  {"FINISHERBOOKLET", "JAMMED"},
                  {"LOWER", "FULL"}};
  Record record(MonitorRecord());
  ExpectRound(printer, record.get(), kBins);
  std::vector<std::pair<WORD, WORD>> bins;
  for (const SmallListItem* b = record->pOutBinInfo; b; b = b->next) bins.emplace_back(b->key, b->value);
  // FINISHERSHIFT FULL gives {4, 2}, UPPER PAPEREXIST gives {3, 1}, FINISHERPROOF READY gives {5,
  // 0}, and FINISHERBOOKLET with the status JAMMED gives {27, 0}. LOWER gives no item.
  EXPECT_EQ(bins, (std::vector<std::pair<WORD, WORD>>{{4, 2}, {3, 1}, {5, 0}, {27, 0}}));
  EXPECT_EQ(record->outBinWord, 255u);
  // The next answer replaces the whole bin list and its count.
  printer.bins = {{"UPPER", "READY"}};
  ExpectRound(printer, record.get(), kBins);
  EXPECT_EQ(Keys(record->pOutBinInfo), std::vector<WORD>{3});
  EXPECT_EQ(record->outBinInfoCount, 1u);
}

TEST(ReplyAnswers, DeviceIdInTheSameRound) {
  SimPrinter printer;
  printer.id.statuses = {10001, 40010};
  printer.id.statusText = "Toner low";
  Record record(MonitorRecord());
  // The device-ID node and the PJL text are answered in the same round. The ID gives the maker and
  // model, modelIndex 255, both status codes in order with the status text on the first item,
  // hasError 1, and a counter of 1200.
  ExpectRound(printer, record.get(), kDeviceId | kBins);
  EXPECT_EQ(Str(record->pMakerName), "Zelm");
  EXPECT_EQ(Str(record->pModelName), "Zelm P7");
  EXPECT_EQ(record->modelIndex, 255);
  EXPECT_EQ(StatusCodes(record.get()), std::vector<LONG>({10001, 40010}));
  EXPECT_STREQ(record->pEngineStatus->text, "Toner low");
  EXPECT_EQ(record->hasError, 1);
  ASSERT_NE(record->pCounterInfo, nullptr);
  EXPECT_EQ(record->pCounterInfo->value, 1200);
}

TEST(ReplyAnswers, AMissingBlockChangesNothing) {
  SimPrinter printer;
  printer.trays = {{.number = 3}, {.number = 4}};
  Record record(MonitorRecord());
  ExpectRound(printer, record.get(), kConfig);
  printer.unanswered = {"INTRAY2QUANT"};
  printer.trays[0].locked = true;
  // One tray block left out fails the whole round with DEVSTAT_ERROR_ANSWER_MISMATCH. The trays
  // keep their zeros, the lock is not taken, and outBinWord stays 0 even though the bins block was
  // present.
  RoundResult round = AskPrinter(printer, record.get(), kTrays | kBins);
  EXPECT_EQ(round.ok, 0);
  EXPECT_EQ(round.error, DEVSTAT_ERROR_ANSWER_MISMATCH);
  EXPECT_EQ(Trays(record.get()), std::vector<TrayState>({{3, 0, 0, 0, 0}, {4, 0, 0, 0, 0}}));
  EXPECT_EQ(record->outBinWord, 0u);
}

// A block its handler cannot read, a block that breaks the grammar: each is
// skipped, the blocks around it still count.
TEST(ReplyAnswers, MalformedBlocksAmongGoodOnes) {
  SimPrinter printer;
  printer.trays = {{.number = 3, .size = "A3"}, {.number = 4, .size = "A5SRT", .locked = true}};
  printer.bins = {{"UPPER", "FULL"}};
  printer.punch = {"JP1", "JP2", "US2", "US3", "EU4", "NEU4"};  // six units: refused
  printer.versions = {{"FIRMWARE", "2.00"}};
  Record record(MonitorRecord());
  ExpectRound(printer, record.get(), kConfig);
  // The size of tray 2 answered with "=" on the command line; after the last
  // block a broken one and a good one nobody asked for.
  printer.blocks["INTRAY2SIZE"] = "@PJL INQUIRE INTRAY2SIZE=A4\r\nA4LONG\r\n\f";
  printer.trailer = "@PJL INQUIRE INTRAY1\r\n\tLOCKED\r\n\f@PJL INQUIRE INTRAY1\r\nLOCKED\r\n\f";
  // A3 gives tray 3 size 5. Tray 4's size block carries "=" and is skipped, so its size stays 0.
  // The unasked INTRAY1 block after the broken tab-indented one sets tray 3's lock flag. The six
  // punch units leave no options, and FIRMWARE and the UPPER bin still count.
  ExpectRound(printer, record.get(), kConfig | kTrays | kBins);
  EXPECT_EQ(Trays(record.get()), std::vector<TrayState>({{3, 5, 100, 1, 1}, {4, 0, 100, 1, 1}}));
  EXPECT_EQ(Keys(record->pDeviceInfo), std::vector<WORD>{});
  EXPECT_EQ(Str(record->pSYSVersion), "2.00");
  EXPECT_EQ(Keys(record->pOutBinInfo), std::vector<WORD>{3});

  // Without a query copy nothing is checked: a broken block in the middle
  // is skipped and the ones after it still count.
  Record other(MonitorRecord());
  // Without a query the config block gives trays 3 and 4 at zero, the garbage block is passed
  // over, and the INTRAY2 block still locks tray 4.
  std::string reply =
      AnswerBlock(printer, "INFO", "CONFIG") + "@PJL INFO X:\r\nGARBAGE\r\n\f" + "@PJL INQUIRE INTRAY2\r\nLOCKED\r\n\f";
  Tree answer = BuildAnswer({.reply = reply});
  ASSERT_EQ(VokSetCentroDataTo(answer.get(), 0, other.get(), 2), 1);
  EXPECT_EQ(Trays(other.get()), std::vector<TrayState>({{3, 0, 0, 0, 0}, {4, 0, 0, 0, 1}}));
  // Sent straight to DispatchPjlReply through the specific reply paths, the same text answers
  // ERROR_INVALID_DATA.
  EXPECT_EQ(devstat::DispatchPjlReply(other.get(), devstat::kSpecificReplyPaths, reply.c_str()),
            static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST(ReplyAnswers, EmulationUniqueAnswer) {
  int any = 0;
  Tree query(VokCreateEmulUniqQueryInfo(&any, 2, 15, 0));
  ASSERT_NE(query, nullptr);
  const struct {
    std::string usage, other, rotation;
    DWORD usageCode, rotationCode;
    std::string otherStored;
  } cases[] = {
      {"USER", "HDD", "POSSIBLE", 2, 1, "HDD"},
      {"PAGE", "\"RAM DISK\"", "IMPOSSIBLE", 1, 2, "RAM DISK"},
      {"BOTH", std::string(40, 'x'), "SOMETIMES", 0, 0, std::string(32, 'x')},
  };
  Record record(MonitorRecord());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.usage);
    SimPrinter printer;
    printer.memoryUsage = c.usage;
    printer.other = c.other;
    printer.imageRotation = c.rotation;
    std::string text = NodeData(query->firstChild);
    // The answer root is typed as an emulation root and carries the emulation number 15 as four
    // bytes.
    Tree answer = BuildAnswer({.rootType = QUERY_NODE_EMUL_ROOT,
                               .rootData = std::string("\x0F\0\0\0", 4),
                               .query = query.get(),
                               .reply = ReplyTo(printer, text.c_str())});
    ASSERT_EQ(VokSetCentroDataTo(answer.get(), 0, record.get(), 2), 1) << GetLastError();
    // The three cases run on one record: the single item for emulation 15 is updated, not appended
    // again. USER gives 2, PAGE 1 and BOTH 0; POSSIBLE gives 1, IMPOSSIBLE 2 and SOMETIMES 0.
    // OTHER drops its quotes and is cut to 32 characters.
    ASSERT_EQ(record->emulUniqInfoCount, 1u);  // one item, updated
    const EmulUniqItem* item = record->pEmulUniqInfo;
    EXPECT_EQ(item->key, 15);
    EXPECT_EQ(item->memoryUsage, c.usageCode);
    EXPECT_EQ(item->other, c.otherStored);
    EXPECT_EQ(item->imageRotation, c.rotationCode);
  }
  // A block without its form feed leaves the next block to the dispatcher.
  Record next(MonitorRecord());
  // The ZELM block has no form feed, so the INFO CONFIG line starts a new block, and its DUPLEX
  // gives option 1.
  Tree answer = BuildAnswer({.reply = "@PJL INFO ZELM\r\nMEMORYUSAGE=PAGE\r\n@PJL INFO CONFIG\r\nDUPLEX\r\n\f"});
  ASSERT_EQ(VokSetCentroDataTo(answer.get(), 0, next.get(), 2), 1);
  EXPECT_EQ(next->pEmulUniqInfo->memoryUsage, 1u);
  EXPECT_EQ(Keys(next->pDeviceInfo), std::vector<WORD>{1});

  // The token after a key is its value whatever its type; one that ends the
  // block keeps the field and leaves the next block to the dispatcher.
  const std::string set = "@PJL INFO ZELM\r\nMEMORYUSAGE=PAGE\r\nOTHER=HDD\r\nIMAGEROTATION=POSSIBLE\r\n";
  const struct {
    const char* name;
    std::string reply;
    DWORD usageCode, rotationCode;
    std::string other;
    std::vector<WORD> options;
  } bare[] = {
      {"key without value", set + "MEMORYUSAGE\r\nOTHER\r\n\f", 0, 1, "\n", {}},
      {"key before the form feed", set + "IMAGEROTATION\f@PJL INFO CONFIG\r\nDUPLEX\r\n\f", 1, 1, "HDD", {1}},
      {"key at the end", set + "OTHER", 1, 1, "HDD", {}},
  };
  for (const auto& c : bare) {
    SCOPED_TRACE(c.name);
    Record r(MonitorRecord());
    Tree a = BuildAnswer({.reply = c.reply});
    ASSERT_EQ(VokSetCentroDataTo(a.get(), 0, r.get(), 2), 1);
    ASSERT_NE(r->pEmulUniqInfo, nullptr);
    EXPECT_EQ(r->pEmulUniqInfo->memoryUsage, c.usageCode);
    EXPECT_EQ(r->pEmulUniqInfo->imageRotation, c.rotationCode);
    EXPECT_EQ(r->pEmulUniqInfo->other, c.other);
    EXPECT_EQ(Keys(r->pDeviceInfo), c.options);
  }
}
