/*
 * Simulates a printer that answers a query tree. AskPrinter asks the given create call for a
 * query, answers each PJL text node through ReplyTo, which answers each "@PJL INFO" or "@PJL
 * INQUIRE" line with an AnswerBlock, and answers each device-id node with DeviceIdText. It then
 * builds an answer tree and passes it to the given set call, recording its result and error.
 * SimPrinter fields shape every answer: blocks replace a whole answer, unanswered drops
 * categories, and the trailer always follows. kTrayWords ties tray numbers to the words each
 * command uses.
 */
#include "printer_sim.h"

namespace devstat_test {

namespace {

const char kFormFeed[] = "\f";

struct TrayWords {
  WORD number;
  const char* inquire;  // INQUIRE prefix of SIZE, QUANT and MEDIA
  const char* lock;     // INQUIRE word of the lock state
  const char* config;   // IN TRAYS word
  const char* role;     // tray word of the role answers
};

// The bypass tray (number 1) is the only one whose inquire, lock and config words differ.
const TrayWords kTrayWords[] = {
    {3, "INTRAY1", "INTRAY1", "INTRAY1", "TRAY1"},
    {4, "INTRAY2", "INTRAY2", "INTRAY2", "TRAY2"},
    {5, "INTRAY3", "INTRAY3", "INTRAY3", "TRAY3"},
    {6, "INTRAY4", "INTRAY4", "INTRAY4", "TRAY4"},
    {11, "INTRAYLCT", "INTRAYLCT", "INTRAYLCT", "LCT"},
    {1, "INTRAYM", "INTRAYMULTI", "INTRAYMANUAL", "BYPASS"},
    {101, "INTRAYINSERTER", "INTRAYINSERTER", "INTRAYINSERTER", "INSERTER"},
};

// A linear search that returns null for an unlisted number; such trays are left out of the config
// answer and of inquiries.
const TrayWords* WordsOf(WORD number) {
  for (const TrayWords& w : kTrayWords) {
    if (w.number == number) return &w;
  }
  return nullptr;
}

std::string Line(const std::string& text) { return text + "\r\n"; }

// Produces a header "KEY [count ENUMERATED]" and then each item on its own tab-indented line.
std::string Enumerated(const std::string& key, const std::string& count, const std::vector<std::string>& lines) {
  std::string out = Line(key + " [" + count + " ENUMERATED]");
  for (const std::string& line : lines) out += Line("\t" + line);
  return out;
}

std::string ConfigLines(const SimPrinter& p) {
  std::vector<std::string> trays;
  for (const SimTray& tray : p.trays) {
    if (const TrayWords* w = WordsOf(tray.number)) trays.push_back(w->config);
  }
  // A non-empty inTraysCount replaces the real count, so a test can send a count that does not
  // match the lines.
  std::string count = p.inTraysCount.empty() ? std::to_string(trays.size()) : p.inTraysCount;
  std::string out = Enumerated("IN TRAYS", count, trays);
  if (!p.outTrays.empty()) out += Enumerated("OUT TRAYS", std::to_string(p.outTrays.size()), p.outTrays);
  if (p.duplex) out += Line("DUPLEX");
  if (p.disk) out += Line("DISK");
  if (!p.memory.empty()) out += Line("MEMORY=" + p.memory);
  // The block is sent when either the lines or the count is given, so a count can arrive with no
  // lines.
  if (!p.punch.empty() || !p.punchCount.empty()) {
    out += Enumerated("PUNCH", p.punchCount.empty() ? std::to_string(p.punch.size()) : p.punchCount, p.punch);
  }
  if (!p.versions.empty() || !p.versionCount.empty()) {
    std::vector<std::string> lines;
    for (const auto& [name, version] : p.versions) lines.push_back(name + "=" + version);
    out += Enumerated("VERSION", p.versionCount.empty() ? std::to_string(lines.size()) : p.versionCount, lines);
  }
  return out;
}

// The value line of an INQUIRE answer; "?" for what the printer lacks.
std::string InquireValue(const SimPrinter& p, const std::string& category) {
  if (category == "FRONTCOVERPRINTTRAY") return p.frontCoverTray;
  if (category == "SLIPSHEETPRINTTRAY") return p.slipSheetTray;
  if (category == "CHAPTERPRINTTRAY1") return p.chapterTray;
  for (const SimTray& tray : p.trays) {
    const TrayWords* w = WordsOf(tray.number);
    if (!w) continue;
    std::string prefix = w->inquire;
    // The lock word is tested before the SIZE, QUANT and MEDIA forms of the prefix; a tray with no
    // match falls through to the next tray.
    if (category == w->lock) return tray.locked ? "LOCKED" : "UNLOCKED";
    if (category == prefix + "SIZE") return tray.size;
    if (category == prefix + "QUANT") return tray.level;
    if (category == prefix + "MEDIA") return tray.media;
  }
  return "?";
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

}  // namespace

std::string AnswerBlock(const SimPrinter& p, const std::string& command, const std::string& category) {
  // A raw block is looked up by category alone, so it replaces the answer to INFO and to INQUIRE
  // alike.
  auto raw = p.blocks.find(category);
  if (raw != p.blocks.end()) return raw->second;
  // Every answer echoes the command line, then its body, then ends with a form feed.
  std::string out = Line("@PJL " + command + " " + category);
  if (command == "INQUIRE") return out + Line(InquireValue(p, category)) + kFormFeed;
  if (category == "CONFIG") return out + ConfigLines(p) + kFormFeed;
  if (category == "OUTBINSTATUS") {
    if (p.bins.empty()) return out + Line("?") + kFormFeed;
    for (const auto& [bin, state] : p.bins) out += Line(bin + "=" + state);
    return out + kFormFeed;
  }
  if (category == "ZELM") {
    return out + Line("MEMORYUSAGE=" + p.memoryUsage) + Line("OTHER=" + p.other) +
           Line("IMAGEROTATION=" + p.imageRotation) + kFormFeed;
  }
  return out + Line("?") + kFormFeed;
}

// Splits the query on CRLF; a last line without CRLF is ignored. Lines are answered in order,
// unanswered categories are skipped, and the trailer is added even when nothing was answered.
std::string ReplyTo(const SimPrinter& p, const std::string& queryText) {
  std::string reply;
  size_t start = 0;
  while (start < queryText.size()) {
    size_t end = queryText.find("\r\n", start);
    if (end == std::string::npos) break;
    std::string line = queryText.substr(start, end - start);
    start = end + 2;
    for (const char* command : {"INFO", "INQUIRE"}) {
      std::string prefix = std::string("@PJL ") + command + " ";
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      std::string category = line.substr(prefix.size());
      if (!p.unanswered.count(category)) reply += AnswerBlock(p, command, category);
    }
  }
  return reply + p.trailer;
}

std::string DeviceIdText(const SimDeviceId& id) {
  std::vector<std::string> codes;
  for (LONG code : id.statuses) codes.push_back(std::to_string(code));
  std::string text = "MFG:" + id.maker + ";CMD:" + id.commandSets + ";MDL:" + id.model + ";";
  // The DES field appears only when the description is not empty; status codes are joined with
  // '/'.
  if (!id.description.empty()) text += "DES:" + id.description + ";";
  text += "STS:" + Join(codes, "/") + "," + std::to_string(id.engineState) + "," + id.statusText + ";";
  text += "QIJ:" + id.counter + "/" + Join(id.supplies, ",") + ";";
  return text;
}

// Binds the real library calls, so AskPrinter can also run against other implementations.
AnswerCalls LinkedAnswerCalls() { return AnswerCalls{VokCreateQueryInfo, VokSetCentroDataTo}; }

RoundResult AskPrinter(const SimPrinter& printer, PrnInfoEx* record, DWORD flags, const AnswerCalls& calls) {
  Tree query(calls.createQueryInfo(record, DEVSTAT_VERSION_QUERY, flags));
  // When no query is made, the round reports the create call's error with an empty reply.
  if (!query) return RoundResult{0, GetLastError(), ""};
  AnswerShape shape;
  shape.query = query.get();
  RoundResult result{};
  for (const QueryInfo* node = query->firstChild; node; node = node->nextSibling) {
    if (node->type == QUERY_NODE_PJL_TEXT) {
      std::string text = NodeData(node);
      // NodeData includes the node's terminating byte, which must go before the text is split into
      // lines.
      text.pop_back();  // its terminator
      result.reply = ReplyTo(printer, text);
      shape.reply = result.reply;
    } else if (node->type == QUERY_NODE_DEVICE_ID) {
      shape.deviceId = DeviceIdText(printer.id);
    }
  }
  Tree answer = BuildAnswer(shape);
  // The sentinel ensures the recorded error comes from the set call itself.
  SetLastError(0xDEAD);
  result.ok = calls.setCentroDataTo(answer.get(), 0, record, DEVSTAT_VERSION_QUERY);
  result.error = GetLastError();
  return result;
}

}  // namespace devstat_test
