// Answers, peripheral-management data and the flat record through the
// loaded library, with records of exactly 404 bytes and every block freed
// by the monitor.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devstat.h"
#include "module_fixture.h"
#include "monitor_tree.h"
#include "pminfo_builder.h"
#include "printer_sim.h"
#include "record_view.h"

using namespace devstat_module_test;
using namespace devstat_test;

namespace {

using Record = std::unique_ptr<PrnInfoEx, RecordDeleter>;

}  // namespace

TEST_F(DevstatModule, AMonitorsRounds) {
  const AnswerCalls calls{x.createQueryInfo, x.setCentroDataTo};
  SimPrinter printer;
  printer.trays = {{.number = 3, .size = "A4LONG", .locked = true}, {.number = 11, .size = "A3", .level = "1/5"}};
  printer.bins = {{"FINISHERSHIFT", "FULL"}};
  printer.memory = "4294967296";
  printer.punch = {"US2", "US3"};
  printer.duplex = true;
  printer.versions = {{"FIRMWARE", "1.05"}, {"VOXA", "2.10"}};
  printer.id.statuses = {10001, 40010};
  Record record(MonitorRecord());

  RoundResult first = AskPrinter(printer, record.get(), 0x2 | 0x4 | 0x10, calls);
  ASSERT_EQ(first.ok, 1) << first.error;
  EXPECT_EQ(first.error, 0u);
  EXPECT_EQ(Keys(record->pTrayInfo), std::vector<WORD>({3, 11}));
  EXPECT_EQ(Keys(record->pDeviceInfo), std::vector<WORD>({104, 1, 132}));
  EXPECT_EQ(record->memoryKB, 4194304u);
  EXPECT_EQ(Str(record->pSYSVersion), "1.05");
  EXPECT_EQ(StatusCodes(record.get()), std::vector<LONG>({10001, 40010}));

  RoundResult second = AskPrinter(printer, record.get(), 0x8, calls);
  ASSERT_EQ(second.ok, 1) << second.error;
  const TrayInfoItem* lct = FindTray(record.get(), 11);
  ASSERT_NE(lct, nullptr);
  EXPECT_EQ(lct->paperSize, 5);
  EXPECT_EQ(lct->paperLevel, 20);
  EXPECT_EQ(FindTray(record.get(), 3)->flags, 1u);

  printer.unanswered = {"INTRAYLCTMEDIA"};
  RoundResult missing = AskPrinter(printer, record.get(), 0x8, calls);
  EXPECT_EQ(missing.ok, 0);
  EXPECT_EQ(missing.error, DEVSTAT_ERROR_ANSWER_MISMATCH);

  PrnInfo flat;
  ASSERT_EQ(x.prnInfoExToPrnInfo(record.get(), &flat, 0xFFFFFFFF), 1);
  EXPECT_EQ(flat.size, 2400u);
  EXPECT_EQ(flat.trayCount, 2u);
  EXPECT_EQ(flat.trayLevelCount, 2u);
  EXPECT_EQ(flat.punch, 2u);
  EXPECT_EQ(flat.duplex, 1u);
  EXPECT_EQ(flat.statusCount, 2u);
  EXPECT_EQ(std::string(flat.makerName), "Zelm");

  Record small(MonitorRecord(403));
  Tree answer = BuildAnswer({.reply = "@PJL INFO CONFIG\r\nDUPLEX\r\n\f"});
  EXPECT_EQ(x.setCentroDataTo(answer.get(), 0, small.get(), 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(x.prnInfoExToPrnInfo(small.get(), &flat, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DevstatModule, PeripheralManagementData) {
  PmInfoBuilder engine;
  engine.Slot(PMINFO_SLOT_STATUS_WORD, engine.Number(0x08000080));
  engine.List(PMINFO_SLOT_ENGINE_STATUSES, {});
  Record record(MonitorRecord());
  ASSERT_EQ(x.pmInfoToPrnInfoEx(0x80000001, engine.info(), 'd', 0x3, record.get()), 1);
  EXPECT_EQ(StatusCodes(record.get()), std::vector<LONG>{-254});
  EXPECT_EQ(record->noResponse, 1);

  PmInfoBuilder peripheral;
  PMTrayItemA* tray = peripheral.TrayA("Tray 2", 211, 296);
  tray->flags = 0x1;
  tray->mediaBits = PMINFO_NUMBER_ABSENT;
  tray->secondMedia = static_cast<const uint32_t*>(PMINFO_ABSENT);
  peripheral.List(PMINFO_SLOT_TRAYS_A, {tray, nullptr});
  peripheral.Slot(PMINFO_SLOT_OUTBINS, PMINFO_ABSENT);
  ASSERT_EQ(x.pmInfoToPrnInfoEx(0x8000, peripheral.info(), 'h', 0xFFFFFFFF, record.get()), 1);
  ASSERT_NE(record->pTrayInfo, nullptr);
  EXPECT_EQ(record->pTrayInfo->key, 4);
  EXPECT_EQ(record->pTrayInfo->paperSize, 8);
  EXPECT_EQ(record->pTrayInfo->flags, 1u);
  EXPECT_EQ(x.pmInfoToPrnInfoEx(1, peripheral.info(), 'h', 0xFFFFFFFF, record.get()), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
