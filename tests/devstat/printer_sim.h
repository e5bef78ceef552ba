// A printer played from a small description: it answers the PJL text of a
// query the way the printer's PJL interpreter does (one block per asked
// line, each ended by a form feed) and gives its IEEE 1284 device ID.
// Uses only the public header: the module tests share it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devstat.h"
#include "monitor_tree.h"
#include "zwin/kernel.h"

namespace devstat_test {

struct SimTray {
  WORD number;                  // 3-6 (INTRAY1-4), 11 (LCT), 1 (bypass), 101 (inserter)
  std::string size = "A4LONG";  // PJL paper-size word
  std::string media = "PLAIN";
  std::string level = "FULL";  // END, 1/5 ... 4/5, FULL
  bool locked = false;
};

struct SimDeviceId {
  std::string maker = "Zelm";
  std::string model = "Zelm P7";
  std::string description;
  std::string commandSets = "ZELM,PCL";
  std::vector<LONG> statuses = {10001};
  int engineState = 1;
  std::string statusText = "Ready";
  std::string counter = "1200";
  std::vector<std::string> supplies;
};

struct SimPrinter {
  std::vector<SimTray> trays;
  // Tray words (TRAY1 ... LCT, BYPASS, INSERTER, NONE) of the three roles.
  std::string frontCoverTray = "NONE";
  std::string slipSheetTray = "NONE";
  std::string chapterTray = "NONE";
  std::vector<std::string> outTrays;                      // OUT TRAYS lines
  std::vector<std::pair<std::string, std::string>> bins;  // OUTBINSTATUS: word, READY/PAPEREXIST/FULL
  bool duplex = false;
  bool disk = false;
  std::string memory;                                         // MEMORY= bytes, "" no line
  std::vector<std::string> punch;                             // punch-unit names
  std::vector<std::pair<std::string, std::string>> versions;  // VERSION lines: name, version
  // Answer of @PJL INFO ZELM.
  std::string memoryUsage = "USER";
  std::string other = "HDD";
  std::string imageRotation = "POSSIBLE";
  SimDeviceId id;

  // Faults of a printer or a line.
  std::set<std::string> unanswered;           // categories whose block is left out
  std::map<std::string, std::string> blocks;  // category -> raw block sent instead
  std::string inTraysCount;                   // IN TRAYS count sent ("" the true one)
  std::string punchCount;                     // PUNCH count sent ("" the true one)
  std::string versionCount;                   // VERSION count sent ("" the true one)
  std::string trailer;                        // raw text after the last block
};

// The answer block of one category.
std::string AnswerBlock(const SimPrinter& printer, const std::string& command, const std::string& category);
// The whole reply to a query text.
std::string ReplyTo(const SimPrinter& printer, const std::string& queryText);
std::string DeviceIdText(const SimDeviceId& id);

// The exports a round needs: linked in, or looked up in a loaded module.
struct AnswerCalls {
  VokCreateQueryInfoProc createQueryInfo;
  VokSetCentroDataToProc setCentroDataTo;
};
AnswerCalls LinkedAnswerCalls();

struct RoundResult {
  int32_t ok;
  DWORD error;
  std::string reply;  // what the printer answered
};

// One round of the monitor: the library's query for `flags` (trays chosen by
// the record), the printer's answers and the query under one answer root,
// and VokSetCentroDataTo on the record.
RoundResult AskPrinter(const SimPrinter& printer, PrnInfoEx* record, DWORD flags,
                       const AnswerCalls& calls = LinkedAnswerCalls());

}  // namespace devstat_test
