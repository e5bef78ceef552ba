// Named fields of the status records zelmapi reads and writes by name.
#pragma once

struct StatusField {
  int status;
  int subId;    // status 50: the sub-id the field belongs to; -1 any
  const char* name;
  int offset;
  int width;    // 0: a 32-bit number; else a text field of that many bytes
  int version;  // lowest record version that has the field
};

extern const StatusField kStatusFields[];
extern const int kStatusFieldCount;

// 1 when the status has named fields.
int HasStatusFields(int status);
