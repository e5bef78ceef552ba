// The PJL and device-ID queries of a printer.
#pragma once

#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat {

// Adds the query nodes that `flags` ask for under `root`: the device-ID
// request first, then the PJL text (type 1000) when a PJL category was
// asked. 0, 87 (record below 404 bytes) or 8 (a node or the text could not
// be allocated; the caller frees the tree).
DWORD BuildPjlQuery(const PrnInfoEx* record, DWORD flags, QueryInfo* root);

}  // namespace devstat
