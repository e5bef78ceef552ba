// zelmbidi stand-in: answers the driver's device queries from a scenario ini
// beside the library (its own file name with ".ini"), one section per
// printer name, and logs every call to the file name with ".log".
//
//   Open=0             BidiOpen fails (last error 21)
//   Ready=0            BidiOpen succeeds but reports the printer not ready
//   Model=<text>       the device's model name (more than 33 characters fill
//                      the buffer without a terminator)
//   RequestError=<n>   BidiRequest fails with last error n (102 counts as
//                      success for the driver); Request2Error likewise
//   Item<id>=<answer>  an item's answer: "1,2,3" 32-bit entries, "s:a|b"
//                      texts each ended by a zero, "s!a" without one
//   Size<id>=<n>       the size reported for the item (default: its bytes)
//   Count<id>=<n>      what the filling call returns (default: entries)
//   FailItem<id>=1     the filling call returns -1 (last error 31)
//   Sub<id>=, SubSize<id>=, FailSub<id>=1, SubSizeError<id>=<n> (the size
//   query fails with that last error but still reports the size)
//   FailModel=1        BidiGetModelName fails
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zelm/bidi_api.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/profile.h"

#define BIDI_API extern "C" __attribute__((visibility("default")))

namespace {

// Set by DllMain at process attach; SelfPath uses it so the ini and log names come from this
// library's own file.
HINSTANCE g_self = nullptr;

// One per successful BidiOpen, kept on the heap. The caller's channel handle and every request
// handle made from it are this same pointer, so Close ends both.
struct Channel {
  std::u16string printer;
  std::u16string ini;
  std::u16string log;
};

// The zero-filled buffer makes the returned string stop at the path's first zero.
std::u16string SelfPath() {
  WCHAR path[520] = {};
  GetModuleFileNameW(g_self, path, 520);
  return path;
}

// Cuts at the last dot anywhere in the path, or appends when there is none: "C:\p\zelmbidi.dll"
// with ".ini" gives "C:\p\zelmbidi.ini".
std::u16string WithExtension(const std::u16string& path, const char16_t* extension) {
  const size_t dot = path.rfind(u'.');
  return (dot == std::u16string::npos ? path : path.substr(0, dot)) + extension;
}

// Characters at or above 0x80 become '?', so a model name read through Value loses them too.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A null channel logs beside the library, for calls made before any channel exists. The file is
// opened without sharing for each line, so a line is dropped whenever the log cannot be opened.
void Log(const Channel* channel, const std::string& line) {
  const std::u16string log = channel ? channel->log : WithExtension(SelfPath(), u".log");
  HANDLE file = CreateFileW(log.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);
  const std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

// The section is the printer name as given, so each printer has its own scenario; an absent key
// yields the fallback.
std::string Value(const Channel* channel, const std::string& key, const char* fallback = "") {
  WCHAR buffer[4096] = {};
  const std::u16string wideKey = Wide(key);
  const std::u16string wideFallback = Wide(fallback);
  GetPrivateProfileStringW(channel->printer.c_str(), wideKey.c_str(), wideFallback.c_str(), buffer, 4096,
                           channel->ini.c_str());
  return Narrow(buffer);
}


// Base 0 takes "0x66" as hex and "010" as octal. An empty value, as for an unset key, yields the
// fallback, while non-numeric text yields 0.
long Number(const Channel* channel, const std::string& key, long fallback) {
  const std::string text = Value(channel, key);
  return text.empty() ? fallback : std::strtol(text.c_str(), nullptr, 0);
}

struct Data {
  std::vector<BYTE> bytes;
  DWORD entries = 0;
};

// "s:a|b" gives bytes a,0,b,0 and 2 entries; "s!a" gives the single byte a and 1 entry. Otherwise
// each comma-separated number adds 4 bytes in host order: "1,2,3" gives 12 bytes and 3 entries,
// and an empty text gives no bytes and no entries.
Data Parse(const std::string& text) {
  Data data;
  if (text.rfind("s:", 0) == 0 || text.rfind("s!", 0) == 0) {
    const bool terminated = text[1] == ':';
    std::string body = text.substr(2);
    for (char c : body) data.bytes.push_back(c == '|' ? 0 : static_cast<BYTE>(c));
    if (terminated) data.bytes.push_back(0);
    data.entries = 1;
    for (char c : body)
      if (c == '|') ++data.entries;
    return data;
  }
  size_t at = 0;
  while (at < text.size()) {
    const size_t comma = text.find(',', at);
    const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    const unsigned long value = std::strtoul(part.c_str(), nullptr, 0);
    const DWORD word = static_cast<DWORD>(value);
    const BYTE* b = reinterpret_cast<const BYTE*>(&word);
    data.bytes.insert(data.bytes.end(), b, b + 4);
    ++data.entries;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return data;
}

BOOL Open(const WCHAR* printerName, HANDLE* channel, DWORD* ok) {
  auto* c = new Channel;
  c->printer = printerName ? printerName : u"";
  c->ini = WithExtension(SelfPath(), u".ini");
  c->log = WithExtension(SelfPath(), u".log");
  // Both settings default to 1, so a printer without a section opens and is ready.
  const bool opens = Number(c, "Open", 1) != 0;
  const bool ready = Number(c, "Ready", 1) != 0;
  Log(c, "BidiOpen " + Narrow(c->printer) + (opens ? (ready ? " ready" : " not-ready") : " failed"));
  // A refused open frees the channel at once, so no handle is left for Close.
  if (!opens) {
    delete c;
    if (channel) *channel = nullptr;
    SetLastError(21);
    return FALSE;
  }
  if (channel) *channel = c;
  if (ok) *ok = ready ? 1 : 0;
  return TRUE;
}

BOOL Close(HANDLE channel) {
  auto* c = static_cast<Channel*>(channel);
  Log(c, "BidiClose");
  delete c;
  return TRUE;
}

// The request handle is the channel itself, and it is handed out even when the call then fails.
BOOL Request(HANDLE channel, HANDLE* request, DWORD mask, DWORD*) {
  auto* c = static_cast<Channel*>(channel);
  char line[64];
  std::snprintf(line, sizeof line, "BidiRequest 0x%X", mask);
  Log(c, line);
  if (request) *request = c;
  const long error = Number(c, "RequestError", 0);
  if (error) {
    SetLastError(static_cast<DWORD>(error));
    return FALSE;
  }
  return TRUE;
}

BOOL Request2(HANDLE channel, HANDLE* request, WORD group, DWORD one) {
  auto* c = static_cast<Channel*>(channel);
  Log(c, "BidiRequest2 " + std::to_string(group) + " " + std::to_string(one));
  // An existing request handle is kept; only a null one is replaced with the channel.
  if (request && !*request) *request = c;
  const long error = Number(c, "Request2Error", 0);
  if (error) {
    SetLastError(static_cast<DWORD>(error));
    return FALSE;
  }
  return TRUE;
}

BOOL ModelName(HANDLE channel, DWORD, WCHAR* buffer, DWORD chars) {
  auto* c = static_cast<Channel*>(channel);
  Log(c, "BidiGetModelName " + std::to_string(chars));
  if (Number(c, "FailModel", 0)) {
    SetLastError(31);
    return FALSE;
  }
  const std::u16string model = Wide(Value(c, "Model"));
  // Exactly chars entries are written, padded with zeros. A model of chars or more characters
  // leaves no terminator, e.g. 40 characters into 33.
  for (DWORD i = 0; i < chars; ++i) buffer[i] = i < model.size() ? model[i] : 0;
  return TRUE;
}

// One item's answer: size query or fill.
LONG Answer(Channel* c, DWORD id, void* buffer, DWORD size, DWORD* needed, bool sub) {
  // With Item3="1,2,3", a size query sets needed to 12 and returns 3. A fill with size 8 copies 8
  // bytes, sets needed to 8 and returns Count3, or 3 when that is unset.
  const Data data = Parse(Value(c, (sub ? "Sub" : "Item") + std::to_string(id)));
  const DWORD reported = static_cast<DWORD>(
      Number(c, (sub ? "SubSize" : "Size") + std::to_string(id), static_cast<long>(data.bytes.size())));
  Log(c, std::string(sub ? "BidiGetSubItem " : "BidiGetItem ") + std::to_string(id) + (buffer ? " fill " : " size ") +
             std::to_string(size));
  if (!buffer) {
    // needed is set before the SubSizeError check, so a failed sub size query still reports the
    // size.
    if (needed) *needed = reported;
    if (sub) {
      const long error = Number(c, "SubSizeError" + std::to_string(id), 0);
      if (error) {
        SetLastError(static_cast<DWORD>(error));
        return FALSE;
      }
    }
    return sub ? TRUE : static_cast<LONG>(data.entries);
  }
  if (Number(c, (sub ? "FailSub" : "FailItem") + std::to_string(id), 0)) {
    SetLastError(31);
    return sub ? FALSE : -1;
  }
  const DWORD n = static_cast<DWORD>(data.bytes.size()) < size ? static_cast<DWORD>(data.bytes.size()) : size;
  if (n) std::memcpy(buffer, data.bytes.data(), n);
  if (needed) *needed = n;
  if (sub) return TRUE;
  // An item with no entries answers 1 by default rather than 0.
  return static_cast<LONG>(Number(c, "Count" + std::to_string(id), data.entries ? static_cast<long>(data.entries) : 1));
}

LONG GetItem(HANDLE request, DWORD item, void* buffer, DWORD size, DWORD* needed) {
  return Answer(static_cast<Channel*>(request), item, buffer, size, needed, false);
}

BOOL GetSubItem(HANDLE request, WORD group, DWORD sub, void* buffer, DWORD size, DWORD* needed) {
  auto* c = static_cast<Channel*>(request);
  // Other groups fail without logging or setting a last error.
  if (group != kBidiGroupExtra) return FALSE;
  return Answer(c, sub, buffer, size, needed, true);
}

}  // namespace

BIDI_API BOOL QueltInitializeBidiApiV2W(BidiApiTable* table) {
  Log(nullptr, "QueltInitializeBidiApiV2W");
  // The caller's size field must cover the whole table; a smaller table is left untouched.
  if (!table || table->size < sizeof(BidiApiTable)) return FALSE;
  table->bidiOpen = Open;
  table->bidiClose = Close;
  table->bidiRequest = Request;
  table->bidiRequest2 = Request2;
  table->bidiGetModelName = ModelName;
  table->reserved = nullptr;
  table->bidiGetItem = GetItem;
  table->bidiGetSubItem = GetSubItem;
  return TRUE;
}

BIDI_API BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}
