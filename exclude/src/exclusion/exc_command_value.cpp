// The values a command answers, printer options and printer values.
#include <cstring>

#include "exclusion/exc_text.h"
#include "exclusion/exc_trial.h"
#include "exclusion/exc_values.h"

int ExcGetCommandValue(ExclusionHandle* handle, const char*, int, int, char*, int* sizeOut) {
  if (!handle) return -1;
  if (sizeOut) *sizeOut = 0;
  return 0;
}

int ExcGetPrinterOption(ExclusionHandle* handle, const char*, int, char*, int* sizeOut) {
  if (!handle) return -1;
  if (sizeOut) *sizeOut = 0;
  return 0;
}

int ExcGetPrinterValue(ExclusionHandle* handle, const char*, int, char*, int* sizeOut) {
  if (!handle) return -1;
  if (sizeOut) *sizeOut = 0;
  return 0;
}

int PjlOfferedValueNames(SettingsContext*, WORD, int, char*, int* sizeOut) {
  if (sizeOut) *sizeOut = 0;
  return 0;
}
