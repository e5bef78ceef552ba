// A new command list against the base: the change list and the new base.
#include <cstring>

#include "exclusion/exc_text.h"

int ExcDiffCommandLists(TextBuffer* buffer, const char* base, const char* list, const char* issued) {
  if (!buffer || !base || !list) return 0;
  char name[kExcWordChars];
  char value[kExcWordChars];
  char baseValue[kExcWordChars];
  char issuedValue[kExcWordChars];
  for (;;) {
    int used = ExcParseSetLine(list, name, value);
    if (used <= 0) break;
    list += used;
    if (!ExcFindLineValue(base, name, baseValue)) continue;
    bool named = issued && ExcFindLineValue(issued, name, issuedValue);
    if (std::strcmp(value, baseValue) != 0) {
      // The value the application issued and got: not a change to report.
      if (named && std::strcmp(issuedValue, value) == 0) continue;
      ExcAppendSetLine(buffer, name, value);
    } else if (named && std::strcmp(issuedValue, value) != 0) {
      // The issued value did not hold.
      ExcAppendSetLine(buffer, name, value);
    }
  }
  return 0;
}

int ExcMergeChange(TextBuffer* buffer, ExclusionHandle* handle, const char* base, const char* list,
                   const char* issued) {
  if (!buffer || !base) return 0;
  char name[kExcWordChars];
  char value[kExcWordChars];
  char other[kExcWordChars];
  for (;;) {
    int used = ExcParseSetLine(base, name, value);
    if (used <= 0) break;
    base += used;
    if (list && ExcFindLineValue(list, name, other)) {
      ExcAppendSetLine(buffer, name, other);
    } else if (issued && ExcFindCommand(handle, name, kExcUseCommand)) {
      ExcAppendSetLine(buffer, name, ExcFindLineValue(issued, name, other) ? other : value);
    }
    // Any other line is dropped: the new base never gains a line.
  }
  return 0;
}
