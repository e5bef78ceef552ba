// Peripheral-management data (PMInfo) into a PrnInfoEx, group by group.
#pragma once

#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat {

// 0 or the error of the first group that failed (87 bad arguments or a tray
// item that cannot be made, 8 any other item or string); the groups before
// it stay converted.
DWORD PmInfoToPrnInfoEx(DWORD kind, const PMInfo* info, DWORD letter, DWORD flags, PrnInfoEx* record);

// The paper-size code of a tray holding paper of width x height mm (either
// PMINFO_NUMBER_ABSENT when unknown), matched within 2 mm.
WORD PaperSizeForMillimetres(DWORD width, DWORD height);

}  // namespace devstat
