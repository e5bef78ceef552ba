// zelmapi: opens a printer of a machine root through the application API
// of zelmexc.dll and lists capabilities and statuses, reads one status or
// sets one.
//
//   zelmapi --root DIR [--printer NAME] [--level N] caps | statuses
//           | get ID [--version N] [NAME=VALUE...] | set ID VALUE [--at OFFSET=VALUE]...
//           | set ID NAME=VALUE... [--version N]
//
// Statuses with a field table print and take their fields by name; a text
// must fit its field with its terminator. Fields given to get are filled
// before the read (status 50: get 50 subId=256). Capabilities with a name
// print it.
//
// Exit 0 done, 1 an export failed (named with the instance's last error),
// 2 usage.
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "status_fields.h"
#include "zelmexc.h"
#include "zwin/codepage.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace {

// Entry points of zelmexc.dll looked up by name; main checks that every one is non-null before any
// is called.
struct Api {
  ZELMDrvCheckAPIVerProc checkApiVer;
  ZELMDrvEnableProc enable;
  ZELMDrvInitProc init;
  ZELMDrvDisableProc disable;
  ZELMDrvGetLastErrorProc lastError;
  ZELMDrvGetCapsProc caps;
  ZELMDrvGetStatusProc getStatus;
  ZELMDrvSetStatusProc setStatus;
};

// One capability: its id, how its answer is laid out, and the bytes per list entry (0 is read as 4
// by PrintCap).
struct Shape {
  int id;
  int shape;
  int element;
};
#define ZELMAPI_SHAPE_ROW(id, shape, element) {static_cast<int>(id), shape, element},
// Expands ZELM_CAP_SHAPES once with the row macro, which is removed again right after.
const Shape kShapes[] = {ZELM_CAP_SHAPES(ZELMAPI_SHAPE_ROW)};
#undef ZELMAPI_SHAPE_ROW

// Newest record version ReadRecord tries, and the upper bound of --version.
constexpr int kMaxVersion = 3;

// Names of capabilities that list more than one item's values.
struct CapName {
  int id;
  const char* name;
};
constexpr CapName kCapNames[] = {
    {18, "print methods"},       {30, "watermark kinds"},      {32, "watermark ids"},
    {33, "watermark names"},     {54, "resolutions"},          {56, "mark-paper types"},
    {61, "colour modes"},        {75, "folding units"},        {77, "watermark edit kinds"},
    {85, "preset indexes"},      {86, "preset names"},         {92, "authentication modes"},
    {93, "load-share values"},   {103, "duplex types"},        {104, "duplex type list"},
    {105, "N-up types"},         {106, "N-up types of all kinds"}, {271, "user macro values"},
    {272, "user macro names"},   {274, "toner-save page"},     {275, "toner-save values"},
    {281, "colour-matching modes"}, {282, "colour-matching mode names"},
};

// For example, 54 gives "54 (resolutions)", and an id without a name gives just the number.
std::string CapLabel(int id) {
  for (const CapName& c : kCapNames)
    if (c.id == id) return std::to_string(id) + " (" + c.name + ")";
  return std::to_string(id);
}

const char kUsage[] =
    "usage: zelmapi --root DIR [--printer NAME] [--level N] caps | statuses\n"
    "               | get ID [--version N] [NAME=VALUE...] | set ID VALUE [--at OFFSET=VALUE]...\n"
    "               | set ID NAME=VALUE... [--version N]\n";

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zelmapi: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

int Help() {
  std::fputs(kUsage, stdout);
  return 0;
}

// Without a handle there is no instance to ask, so -1 is printed as the last error.
int Failed(const Api& api, ZELMDRVHANDLE handle, const char* exported) {
  std::fprintf(stderr, "zelmapi: %s failed, last error %d\n", exported, handle ? api.lastError(handle) : -1);
  return 1;
}

template <typename T>
T Proc(HMODULE module, const char* name) {
  // The cast goes through a plain function pointer type; a missing export stays null.
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Base 0 also accepts 0x hex and leading-0 octal; the whole text must be used up. Values from
// INT_MIN up to 0xFFFFFFFF pass and are then narrowed to int. Answers 0 and leaves *out unchanged
// on any failure.
int ParseInt(const char* text, int* out) {
  if (!text || !*text) return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  if (*end || value < -2147483647L - 1 || value > 0xFFFFFFFFL) return 0;
  *out = static_cast<int>(value);
  return 1;
}

void PrintCap(const Api& api, ZELMDRVHANDLE h, const Shape& s) {
  if (s.shape == ZELM_SHAPE_RESERVED) return;
  // Pair shapes are read in one call into 8 bytes: PAIR16 takes two 16-bit little-endian values
  // from the first 4 bytes without sign extension, and PAIR32 takes two 32-bit ints.
  if (s.shape == ZELM_SHAPE_PAIR16 || s.shape == ZELM_SHAPE_PAIR32) {
    unsigned char pair[8] = {};
    const int result = api.caps(h, s.id, pair);
    if (result == 0) return;
    int first = 0, second = 0;
    if (s.shape == ZELM_SHAPE_PAIR16) {
      first = pair[0] | pair[1] << 8;
      second = pair[2] | pair[3] << 8;
    } else {
      std::memcpy(&first, pair, 4);
      std::memcpy(&second, pair + 4, 4);
    }
    std::printf("cap %d: %d %d\n", s.id, first, second);
    return;
  }
  // The first call with no buffer gives the entry count, or the value itself for flags and values;
  // 0 prints nothing, and a negative answer is printed as a value.
  const int result = api.caps(h, s.id, nullptr);
  if (result == 0) return;
  if (s.shape == ZELM_SHAPE_FLAG || s.shape == ZELM_SHAPE_VALUE || result < 0) {
    std::printf("cap %s: %d\n", CapLabel(s.id).c_str(), result);
    return;
  }
  const int element = s.element ? s.element : 4;
  // The buffer has count times element bytes plus one.
  std::vector<unsigned char> buffer(static_cast<size_t>(result) * static_cast<size_t>(element) + 1);
  const int count = api.caps(h, s.id, buffer.data());
  std::printf("cap %s: %d entries", CapLabel(s.id).c_str(), count);
  // Bounded by both answers, so a second count larger than the first cannot read past the buffer.
  for (int i = 0; i < count && i < result; ++i) {
    const unsigned char* at = buffer.data() + static_cast<size_t>(i) * static_cast<size_t>(element);
    if (s.shape == ZELM_SHAPE_NAMES) {
      // Names are fixed-width slots; strnlen cuts an unterminated name at element bytes.
      std::string name(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), static_cast<size_t>(element)));
      std::printf(" \"%s\"", name.c_str());
    } else if (s.shape == ZELM_SHAPE_PAIRS) {
      int w = 0, l = 0;
      std::memcpy(&w, at, 4);
      std::memcpy(&l, at + 4, 4);
      std::printf(" %dx%d", w, l);
    } else {
      int v = 0;
      std::memcpy(&v, at, 4);
      std::printf(" %d", v);
    }
  }
  std::printf("\n");
}

// Declared ahead because ReadRecord fills input fields through it.
const char* PutField(int id, const std::string& word, std::vector<int>& record);

// The record of the status at the version asked (0: the newest the library
// answers); empty when none does. Input fields (NAME=VALUE: the tray of 63,
// the entry of 67) go into the record before the get; one that does not fit
// answers an empty record with *result -2.
std::vector<int> ReadRecord(const Api& api, ZELMDRVHANDLE h, int id, int* result, int asked = 0,
                            const std::vector<std::string>& inputs = {}) {
  // With asked 0, versions kMaxVersion down to 1 are tried and the first one answered wins; with
  // asked N, only N is tried, because the next turn breaks.
  for (int version = asked ? asked : kMaxVersion; version >= 1; --version) {
    if (asked && version != asked) break;
    const int size = api.getStatus(h, id, nullptr, version);
    // An answer below 4 bytes has no room for the version word, so that version is taken as not
    // answered.
    if (size < 4) continue;
    // Rounds up to whole ints: 13 bytes become 4 ints. record[0] tells the library which version
    // is meant.
    std::vector<int> record((static_cast<size_t>(size) + 3) / 4, 0);
    record[0] = version;
    for (const std::string& word : inputs) {
      // PutField's message is dropped here; the caller only sees -2.
      if (PutField(id, word, record)) {
        *result = -2;
        return {};
      }
    }
    *result = api.getStatus(h, id, record.data(), version);
    return record;
  }
  *result = -1;
  return {};
}

bool HasFields(int id) {
  for (const StatusField& f : kStatusFields)
    if (f.status == id) return true;
  return false;
}

const StatusField* FindField(int id, const std::string& name) {
  for (const StatusField& f : kStatusFields)
    if (f.status == id && name == f.name) return &f;
  return nullptr;
}

// Expects a non-empty record. Rows newer than record[0], or running past the record's bytes, are
// skipped; a text prints at most width bytes.
void PrintFields(int id, const std::vector<int>& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  const size_t size = record.size() * 4;
  std::printf("version: %d\n", record[0]);
  for (const StatusField& f : kStatusFields) {
    if (f.status != id || f.version > record[0] || static_cast<size_t>(f.offset + (f.width ? f.width : 4)) > size) continue;
    if (f.width) {
      const char* text = reinterpret_cast<const char*>(bytes + f.offset);
      std::printf("%s: \"%s\"\n", f.name, std::string(text, strnlen(text, static_cast<size_t>(f.width))).c_str());
    } else {
      int v = 0;
      std::memcpy(&v, bytes + f.offset, 4);
      std::printf("%s: %d\n", f.name, v);
    }
  }
}

// The number fields on one line after the status, " name=value" each.
void PrintFieldsInline(int id, const std::vector<int>& record) {
  // Text rows are skipped, so only numbers go on the line.
  const size_t size = record.size() * 4;
  for (const StatusField& f : kStatusFields) {
    if (f.status != id || f.width || f.version > record[0] || static_cast<size_t>(f.offset + 4) > size) continue;
    int v = 0;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(record.data()) + f.offset, 4);
    std::printf(" %s=%d", f.name, v);
  }
  std::printf("\n");
}

// Writes NAME=VALUE into the record; a usage message when it does not fit.
const char* PutField(int id, const std::string& word, std::vector<int>& record) {
  // Answers nullptr on success, otherwise a message for Usage.
  const size_t eq = word.find('=');
  if (eq == std::string::npos) return "fields are given as NAME=VALUE";
  const StatusField* f = FindField(id, word.substr(0, eq));
  if (!f) return "no field of that name in this status";
  if (f->version > record[0] || static_cast<size_t>(f->offset + (f->width ? f->width : 4)) > record.size() * 4)
    return "the field is not in this record version";
  auto* bytes = reinterpret_cast<unsigned char*>(record.data());
  const std::string value = word.substr(eq + 1);
  if (f->width) {
    // A text needs room for its terminator: a width of 9 takes at most 8 characters. The field is
    // zeroed first, so no older text stays behind.
    if (value.size() + 1 > static_cast<size_t>(f->width)) return "the text does not fit its field";
    std::memset(bytes + f->offset, 0, static_cast<size_t>(f->width));
    std::memcpy(bytes + f->offset, value.data(), value.size());
    return nullptr;
  }
  int v = 0;
  if (!ParseInt(value.c_str(), &v)) return "a number field takes a number";
  std::memcpy(bytes + f->offset, &v, 4);
  return nullptr;
}

std::vector<int> Supported(const Api& api, ZELMDRVHANDLE h) {
  std::vector<int> ids;
  // The first call gives the bitmap's byte count; each byte covers 8 status ids.
  const int bytes = api.caps(h, ZELM_CAP_STATUS_BITMAP, nullptr);
  if (bytes < 1) return ids;
  std::vector<unsigned char> bitmap(static_cast<size_t>(bytes));
  api.caps(h, ZELM_CAP_STATUS_BITMAP, bitmap.data());
  for (int id = 1; id <= bytes * 8; ++id)
    if (bitmap[static_cast<size_t>(id - 1) / 8] & (0x80 >> ((id - 1) % 8))) ids.push_back(id);
  return ids;
}

}  // namespace

int main(int argc, char** argv) {
  // The libraries' words (why the global mutex waits or fails) on the error
  // stream, when the program was started with one.
  if (::fcntl(2, F_GETFD) >= 0) zwin::SetDebugOutputSink([](const char* text) { std::fputs(text, stderr); });
  std::string root, printer, command;
  int level = -1;
  std::vector<std::string> args;
  // Options may come anywhere; every other word goes into args in order, with the command first.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return Help();
    // Checked before argv[++i], so a trailing option cannot read past argv.
    if ((a == "--root" || a == "--printer" || a == "--level") && i + 1 >= argc) return Usage("an option needs a value");
    if (a == "--root") root = argv[++i];
    else if (a == "--printer") printer = argv[++i];
    else if (a == "--level") {
      // A level of -1 means not given; Init then gets the level that CheckAPIVer answers.
      if (!ParseInt(argv[++i], &level) || level < 0 || level > ZELM_API_LEVEL_MAX) return Usage("--level takes 0 to 16");
    } else args.push_back(a);
  }
  if (root.empty() || args.empty()) return Usage(root.empty() ? "--root is required" : "a command is required");
  command = args[0];
  int id = 0, value = 0, version = 0;
  std::vector<std::pair<int, int>> at;
  std::vector<std::string> named;
  // Only the first --version after the command is taken, and it is removed with its value so the
  // positional checks below do not see it.
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] != "--version") continue;
    if (!ParseInt(args[i + 1].c_str(), &version) || version < 1 || version > kMaxVersion)
      return Usage("--version takes 1 to 3");
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    break;
  }
  if (command == "caps" || command == "statuses") {
    if (args.size() != 1) return Usage("too many arguments");
  } else if (command == "get") {
    if (args.size() < 2 || !ParseInt(args[1].c_str(), &id)) return Usage("get takes one status id");
    if (args.size() > 2 && !HasFields(id)) return Usage("get takes input fields only for a status with a field table");
    named.assign(args.begin() + 2, args.end());
  } else if (command == "set" && args.size() >= 3 && args[2].find('=') != std::string::npos) {
    if (!ParseInt(args[1].c_str(), &id) || !HasFields(id)) return Usage("set by name takes a status with a field table");
    named.assign(args.begin() + 2, args.end());
  } else if (command == "set") {
    if (args.size() < 3 || !ParseInt(args[1].c_str(), &id) || !ParseInt(args[2].c_str(), &value))
      return Usage("set takes a status id and a value");
    for (size_t i = 3; i < args.size(); ++i) {
      // A word not following --at, or a trailing --at, becomes empty and fails with the usage
      // message.
      const std::string& word = args[i] == "--at" && i + 1 < args.size() ? args[++i] : std::string();
      const size_t eq = word.find('=');
      int offset = 0, v = 0;
      // The offset must be a non-negative multiple of 4, since it indexes the record's ints.
      if (eq == std::string::npos || !ParseInt(word.substr(0, eq).c_str(), &offset) ||
          !ParseInt(word.substr(eq + 1).c_str(), &v) || offset < 0 || offset % 4)
        return Usage("--at takes OFFSET=VALUE with a multiple of 4");
      at.emplace_back(offset, v);
    }
  } else {
    return Usage("unknown command");
  }

  if (zwin::SetMachineRoot(root) != ERROR_SUCCESS) {
    std::fprintf(stderr, "zelmapi: cannot use %s as the machine root\n", root.c_str());
    return 2;
  }
  std::vector<std::u16string> names;
  std::string why;
  if (zwin::setup::PrinterNames(&names, &why) != ERROR_SUCCESS) {
    std::fprintf(stderr, "zelmapi: %s\n", why.c_str());
    return 1;
  }
  // Without --printer, the first printer of the root is used, converted to the ANSI code page.
  if (printer.empty()) {
    if (names.empty()) {
      std::fprintf(stderr, "zelmapi: the machine root has no printer\n");
      return 1;
    }
    char name[520] = {};
    WideCharToMultiByte(CP_ACP, 0, names[0].c_str(), -1, name, sizeof(name), nullptr, nullptr);
    printer = name;
  }
  // PATH is replaced, not extended, by the driver directory before zelmexc.dll is loaded by its
  // bare name.
  SetEnvironmentVariableW(u"PATH", zwin::setup::DriverDirectory().c_str());
  HMODULE module = LoadLibraryW(u"zelmexc.dll");
  if (!module) {
    std::fprintf(stderr, "zelmapi: LoadLibrary zelmexc.dll failed, error %u\n", static_cast<unsigned>(GetLastError()));
    return 1;
  }
  Api api{Proc<ZELMDrvCheckAPIVerProc>(module, "ZELMDrvCheckAPIVer"), Proc<ZELMDrvEnableProc>(module, "ZELMDrvEnable"),
          Proc<ZELMDrvInitProc>(module, "ZELMDrvInit"),           Proc<ZELMDrvDisableProc>(module, "ZELMDrvDisable"),
          Proc<ZELMDrvGetLastErrorProc>(module, "ZELMDrvGetLastError"), Proc<ZELMDrvGetCapsProc>(module, "ZELMDrvGetCaps"),
          Proc<ZELMDrvGetStatusProc>(module, "ZELMDrvGetStatus"), Proc<ZELMDrvSetStatusProc>(module, "ZELMDrvSetStatus")};
  if (!api.checkApiVer || !api.enable || !api.init || !api.disable || !api.lastError || !api.caps || !api.getStatus ||
      !api.setStatus) {
    std::fprintf(stderr, "zelmapi: zelmexc.dll lacks an export of the application API\n");
    FreeLibrary(module);
    return 1;
  }
  int code = 0;
  // The level the library answers for this printer, used when --level is absent.
  const int maximum = api.checkApiVer(printer.c_str());
  const ZELMDRVHANDLE h = api.enable(printer.c_str());
  // The record's size comes first, then the level.
  ApiInitRecord init{static_cast<int32_t>(sizeof(ApiInitRecord)), level < 0 ? maximum : level};
  if (!h) {
    code = Failed(api, 0, "ZELMDrvEnable");
  } else if (!api.init(1, &init)) {
    code = Failed(api, h, "ZELMDrvInit");
  } else if (command == "caps") {
    for (const Shape& s : kShapes) PrintCap(api, h, s);
  } else if (command == "statuses") {
    for (int status : Supported(api, h)) {
      int result = 0;
      // Tray information needs a tray: the first one the printer offers.
      std::vector<std::string> inputs;
      if (status == 63) {
        // The count query gets at least one slot, so trays[0] exists; if the list call answers
        // nothing, the status is read without a tray.
        std::vector<int> trays(static_cast<size_t>(std::max(api.caps(h, 2, nullptr), 1)));
        if (api.caps(h, 2, trays.data()) > 0) inputs.push_back("tray=" + std::to_string(trays[0]));
      }
      const std::vector<int> record = ReadRecord(api, h, status, &result, 0, inputs);
      // A record under 2 ints has no value word to print.
      if (result < 0 || record.size() < 2) {
        std::printf("status %d: failed, last error %d\n", status, api.lastError(h));
      } else if (HasFields(status)) {
        std::printf("status %d: size %d", status, result);
        PrintFieldsInline(status, record);
      } else {
        std::printf("status %d: size %d value %d\n", status, result, record[1]);
      }
    }
  } else {
    int result = 0;
    // set also reads the current record first, so the fields it does not name keep their current
    // values; input fields go only to get.
    std::vector<int> record = ReadRecord(api, h, id, &result, version, command == "get" ? named : std::vector<std::string>{});
    if (result == -2) {
      code = Usage("an input field does not fit the record");
    } else if (result < 0 || record.empty()) {
      code = Failed(api, h, "ZELMDrvGetStatus");
    } else if (command == "get" && HasFields(id)) {
      PrintFields(id, record);
    } else if (command == "get") {
      for (size_t i = 0; i < record.size(); ++i) std::printf("+%zu: %d\n", i * 4, record[i]);
    } else {
      // The number form writes its value into the word at offset 4.
      if (named.empty()) record[1] = value;
      for (const std::string& word : named) {
        if (const char* why = PutField(id, word, record)) {
          code = Usage(why);
          break;
        }
      }
      // --at runs after the value, so --at 4=N overrides it.
      for (const auto& [offset, v] : at) {
        if (static_cast<size_t>(offset) / 4 >= record.size()) {
          code = Usage("--at lies past the record");
          break;
        }
        record[static_cast<size_t>(offset) / 4] = v;
      }
      unsigned char changed[64] = {};
      // Skipped after a usage error. changed receives 64 bytes covering statuses 1 to 512, highest
      // bit first, as in Supported.
      const int set = code ? 0 : api.setStatus(h, id, record.data(), changed, 1);
      if (code) {
      } else if (set < 0) {
        code = Failed(api, h, "ZELMDrvSetStatus");
      } else {
        std::printf("result %d\nchanged:", set);
        // Status s is bit (s-1)%8 from the top of byte (s-1)/8.
        for (int s = 1; s <= 512; ++s)
          if (changed[(s - 1) / 8] & (0x80 >> ((s - 1) % 8))) std::printf(" %d", s);
        std::printf("\n");
      }
    }
  }
  // The library is freed on every path after a successful load.
  if (h) api.disable(h);
  FreeLibrary(module);
  return code;
}
