// Field layouts of the status value records zelmapi prints and builds by
// name, one row per field: status, the first record version that carries it,
// name, byte offset, text width (0: a 32-bit number). Rows of a status stay
// together; the header's records assert the same offsets.
#pragma once

struct StatusField {
  int status;
  int version;
  const char* name;
  int offset;
  int width;
};

inline constexpr StatusField kStatusFields[] = {
    // Single values, paper, print method, user ID, paper rotation.
    {2, 1, "value", 4, 0},
    {3, 1, "value", 4, 0},
    {4, 1, "value", 4, 0},
    {5, 1, "value", 4, 0},
    {6, 1, "value", 4, 0},
    {7, 1, "paperSize", 4, 0},
    {7, 1, "width", 8, 0},
    {7, 1, "length", 12, 0},
    {7, 2, "orientation", 16, 0},
    {8, 1, "paperSize", 4, 0},
    {8, 2, "width", 8, 0},
    {8, 2, "length", 12, 0},
    {8, 3, "orientation", 16, 0},
    {9, 1, "value", 4, 0},
    {10, 1, "method", 4, 0},
    {10, 1, "flags", 8, 0},
    {10, 1, "userId", 12, 9},
    {10, 1, "jobPassword", 21, 5},
    {10, 1, "storedPassword", 26, 5},
    {10, 1, "ownerName", 31, 17},
    {10, 1, "documentName", 48, 17},
    {10, 1, "mergeFileName", 65, 65},
    {10, 1, "overlayPath", 130, 260},
    {10, 2, "jobPassword8", 390, 9},
    {10, 2, "storedPassword8", 399, 9},
    {10, 3, "documentName8", 408, 17},
    {10, 3, "documentName9", 425, 17},
    {10, 3, "storedPassword9", 442, 9},
    {10, 3, "documentName10", 451, 17},
    {10, 3, "storedPassword10", 468, 9},
    {10, 3, "sharedPrintData", 480, 0},
    {22, 1, "value", 4, 0},
    {23, 1, "value", 4, 0},
    {24, 1, "value", 4, 0},
    {25, 1, "value", 4, 0},
    {26, 1, "flags", 8, 0},
    {26, 1, "userId", 12, 9},
    {27, 1, "value", 4, 0},
    {28, 1, "rotation", 4, 0},
    {28, 2, "rotationMode", 8, 0},
    {28, 3, "nupLayout", 12, 0},
    {28, 3, "bookLayout", 16, 0},
    {29, 1, "value", 4, 0},
    {30, 1, "value", 4, 0},
    {31, 1, "value", 4, 0},
    {32, 1, "value", 4, 0},
    {33, 1, "value", 4, 0},
};
