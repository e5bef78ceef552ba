// The field tables, one block per status group, one row per field.
#include "status_fields.h"

#include <iterator>

// The rows of one status sit together, so a scan by status meets them in table order.
const StatusField kStatusFields[] = {
    // Header and footer, copy protection, driver information, preset and
    // authentication (47, 50, 55, 56, 59, 60).
    {47, -1, "elements", 4, 0, 1},
    {47, -1, "fontName", 8, 32, 1},
    {47, -1, "fontPoint", 40, 0, 1},
    {47, -1, "datePosition", 44, 0, 1},
    {47, -1, "dateForm", 48, 0, 1},
    {47, -1, "pagePosition", 52, 0, 1},
    {47, -1, "pageForm", 56, 0, 1},
    {47, -1, "textPosition", 60, 0, 1},
    {47, -1, "textForm", 64, 0, 1},
    {47, -1, "text", 68, 33, 1},
    {47, -1, "order", 104, 0, 2},
    {50, -1, "subId", 4, 0, 1},
    {50, 0, "driverVersion", 8, 32, 1},
    {50, 0, "coreVersion", 40, 260, 1},
    {50, 246, "enabled", 24, 0, 1},
    {50, 246, "userCode", 40, 9, 1},
    {50, 247, "watermarkId", 24, 0, 1},
    {50, 248, "mode", 24, 0, 1},
    {50, 248, "size", 28, 0, 1},
    {50, 249, "value", 24, 0, 1},
    {50, 250, "value", 24, 0, 1},
    {50, 251, "value", 24, 0, 1},
    {50, 252, "value", 24, 0, 1},
    {50, 253, "value", 24, 0, 1},
    {50, 254, "value", 24, 0, 1},
    {50, 256, "trackingId", 40, 21, 1},
    {55, -1, "mode", 4, 0, 1},
    {55, -1, "color", 8, 0, 1},
    {55, -1, "density", 12, 0, 1},
    {55, -1, "maskPattern", 16, 0, 1},
    {55, -1, "switchPattern", 20, 0, 1},
    {55, -1, "text", 24, 65, 1},
    {55, -1, "fontName", 89, 32, 1},
    {55, -1, "fontPoint", 124, 0, 1},
    {55, -1, "fontStyle", 128, 0, 1},
    {55, -1, "angle", 132, 0, 1},
    {55, -1, "position", 136, 0, 1},
    {55, -1, "linePitch", 140, 0, 1},
    {55, -1, "reverse", 144, 0, 1},
    {55, -1, "outline", 148, 0, 1},
    {56, -1, "name", 264, 37, 2},
    {56, -1, "comment", 301, 513, 2},
    {56, -1, "number", 816, 0, 2},
    {59, -1, "mode", 4, 0, 1},
    {59, -1, "userName", 8, 257, 1},
    {59, -1, "password", 265, 259, 1},
    {60, -1, "mode", 4, 0, 1},
    {60, -1, "networkKey", 8, 33, 1},
};
// Derived from the array, so it follows any added or removed rows.
const int kStatusFieldCount = static_cast<int>(std::size(kStatusFields));

// Scans the table linearly, answers 1 at the first row whose status matches, and 0 when none does.
int HasStatusFields(int status) {
  for (const StatusField& f : kStatusFields)
    if (f.status == status) return 1;
  return 0;
}
