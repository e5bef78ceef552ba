// Job settings at document start, as far as the document protocol needs
// them now: the merge of the job's device mode.
#include "doc/doc.h"
#include "settings/devmode_build.h"
#include "zwin/devmode.h"

int GrRefreshJobSettings(GrPdev* device, BYTE* devmode, DWORD mode, HANDLE, DWORD) {
  // seam: job settings at document start (collate rule, paper fit, item 561, job-field restore)
  return DmConvertFromInput(device->settings, reinterpret_cast<DEVMODEW*>(devmode), mode);
}

int GrRestorePaperGroup(GrPdev*, int) {
  // seam: job settings at document start (saved paper groups A and B)
  return 0;
}

int GrRefitPaperGroup(GrPdev*, int) {
  // seam: job settings at document start (saved paper groups A and B)
  return 0;
}
