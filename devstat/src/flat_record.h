// The flat status record PrnInfo of older monitors, filled from a PrnInfoEx.
#pragma once

#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat {

// Copies the groups `flags` ask for into `flat` (already zeroed), then the
// option fields written whatever the flags. Lists are walked, never counted
// by the record's count fields, and cut to their tables.
void FillPrnInfo(const PrnInfoEx* record, PrnInfo* flat, DWORD flags);

}  // namespace devstat
