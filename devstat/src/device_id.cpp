#include "device_id.h"

#include <cstring>

#include "prninfoex_lists.h"
#include "text_util.h"

namespace devstat {

namespace {

constexpr DWORD kKeySize = 257;    // keys of at most 256 characters
constexpr DWORD kValueSize = 256;  // values of at most 255 characters
constexpr DWORD kWordSize = 30;    // status codes and the engine state: 29 characters
constexpr BYTE kModelUnknown = 255;
constexpr WORD kDeviceIdCounter = 1;

bool IsDelimiter(char c, const char* delimiters) { return c && std::strchr(delimiters, c); }

// Past the value of a field the parser does not know.
const char* SkipField(const char* p) {
  while (*p && *p != ';') p += CharBytes(p);
  return *p ? p + 1 : p;
}

// STS:code/code/...,engine state,text;
const char* ReadStatus(const char* p, PrnInfoEx* record) {
  PrnInfoExClear(record, "pEngineStatus");
  char codes[kValueSize];
  DeviceIdField list = ReadDeviceIdField(p, codes, sizeof(codes), ",;");
  p = list.next;
  bool error = false;
  char word[kWordSize];
  for (const char* c = codes; *c;) {
    DeviceIdField code = ReadDeviceIdField(c, word, sizeof(word), "/");
    c = code.next;
    if (!word[0]) continue;
    auto value = static_cast<LONG>(ParseDecimal(word));
    PrnInfoExAddStatus(record, value);  // an item that cannot be made is left out
    error = error || IsErrorStatusCode(value);
  }
  // A status without its "," ends at its ";": the next field stays a field.
  char rest[kValueSize] = "";
  bool fieldEnded = list.end == FieldEnd::kText || (list.end == FieldEnd::kDelimiter && list.delimiter == ';');
  if (!fieldEnded) p = ReadDeviceIdField(p, rest, sizeof(rest), ";").next;
  DeviceIdField state = ReadDeviceIdField(rest, word, sizeof(word), ",");
  LONGLONG engine = ParseDecimal(word);
  record->engineState = static_cast<BYTE>(engine);
  record->notReady = engine != 1;
  record->hasError = error;
  if (*state.next) {
    for (EngineStatusItem* item = record->pEngineStatus; item; item = item->next) {
      CopyTextCut(item->text, sizeof(item->text), state.next);
    }
  }
  return p;
}

// QIJ:counter/supply,supply,...;
const char* ReadCounters(const char* p, PrnInfoEx* record) {
  PrnInfoExClear(record, "pCounterInfo");
  PrnInfoExClear(record, "pSupplyInfo");
  char value[kValueSize];
  DeviceIdField counter = ReadDeviceIdField(p, value, sizeof(value), "/;");
  p = counter.next;
  auto* item = reinterpret_cast<ValueListItem*>(NewPrnListItem(sizeof(ValueListItem), kDeviceIdCounter));
  if (item) {
    item->value = static_cast<LONG>(ParseDecimal(value));
    PrnInfoExAppend(record, "pCounterInfo", reinterpret_cast<PrnListItem*>(item));
  }
  // The supply values: the library knows no supply codes, so none is kept.
  bool fieldEnded = counter.end == FieldEnd::kText || (counter.end == FieldEnd::kDelimiter && counter.delimiter == ';');
  if (!fieldEnded) p = ReadDeviceIdField(p, value, sizeof(value), ";").next;
  return p;
}

}  // namespace

bool IsErrorStatusCode(LONG code) {
  if (code == 10002) return true;
  if (code < 40001 || code > 49999) return false;
  return code != 40342 && (code < 40440 || code > 40443);
}

DeviceIdField ReadDeviceIdField(const char* source, char* destination, DWORD size, const char* delimiters) {
  const char* p = source;
  size_t n = 0;
  DeviceIdField field{p, FieldEnd::kText, '\0'};
  for (;;) {
    if (!*p) break;
    if (IsDelimiter(*p, delimiters)) {
      field.end = FieldEnd::kDelimiter;
      field.delimiter = *p;
      break;
    }
    size_t step = CharBytes(p);
    if (n + step > size - 1) {
      field.end = FieldEnd::kCut;
      break;
    }
    std::memcpy(destination + n, p, step);
    n += step;
    p += step;
  }
  destination[n] = '\0';
  field.next = p + CharBytes(p);
  return field;
}

DWORD ParseDeviceId(const char* text, PrnInfoEx* record) {
  if (!text || !record) return ERROR_INVALID_PARAMETER;
  DWORD result = ERROR_SUCCESS;
  const char* p = text;
  char key[kKeySize];
  char value[kValueSize];
  while (*p && result == ERROR_SUCCESS) {
    DeviceIdField k = ReadDeviceIdField(p, key, sizeof(key), ":");
    p = k.next;
    // A key the text ends on has no value: it changes nothing.
    if (k.end == FieldEnd::kText) break;
    if (std::strcmp(key, "STS") == 0) {
      p = ReadStatus(p, record);
      continue;
    }
    if (std::strcmp(key, "QIJ") == 0) {
      p = ReadCounters(p, record);
      continue;
    }
    bool known = std::strcmp(key, "MFG") == 0 || std::strcmp(key, "MDL") == 0 || std::strcmp(key, "DES") == 0 ||
                 std::strcmp(key, "CMD") == 0;
    if (!known) {
      p = SkipField(p);
      continue;
    }
    // A value longer than its field is cut; what follows the cut is read
    // as the next key.
    p = ReadDeviceIdField(p, value, sizeof(value), ";").next;
    if (std::strcmp(key, "MFG") == 0) {
      if (!PrnInfoExSetString(record, "pMakerName", value)) result = ERROR_NOT_ENOUGH_MEMORY;
    } else if (std::strcmp(key, "DES") == 0) {
      if (!PrnInfoExSetString(record, "pDescription", value)) result = ERROR_NOT_ENOUGH_MEMORY;
    } else if (std::strcmp(key, "MDL") == 0) {
      // The library knows no model names: the index is "unknown" either way.
      PrnInfoExSetString(record, "pModelName", value);
      record->modelIndex = kModelUnknown;
    }
    // CMD: the library maps no command sets to emulations, so the loaded
    // emulations stay as they are.
  }
  return result;
}

}  // namespace devstat
