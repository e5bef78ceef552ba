// The IEEE 1284 device-ID text of a printer: KEY:VALUE; fields, of which the
// maker, model, description, status and counter fields fill a PrnInfoEx.
#pragma once

#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat {

// Whether a status code counts as an error (the record's error flag):
// 10002, and 40001-49999 except 40342 and 40440-40443.
bool IsErrorStatusCode(LONG code);

// How a field read ended.
enum class FieldEnd { kText, kDelimiter, kCut };

struct DeviceIdField {
  const char* next;  // where reading goes on
  FieldEnd end;
  char delimiter;  // the delimiter met (kDelimiter)
};

// Copies whole characters from `source` into `destination` (`size` bytes,
// at least 1) until one of `delimiters`, the end of the text or size - 1
// bytes; terminates it. Reading goes on after the delimiter or, when the
// size cut the copy, after the first character that did not fit.
DeviceIdField ReadDeviceIdField(const char* source, char* destination, DWORD size, const char* delimiters);

// Reads the device-ID text into the record: 0, or 8 when the maker or the
// description cannot be stored (the fields before stay written).
DWORD ParseDeviceId(const char* text, PrnInfoEx* record);

}  // namespace devstat
