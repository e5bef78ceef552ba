// Model database: the tray hot spots of the printer picture ({tag, left, top, right,
//   bottom, condition item, select value, second condition item, required value,
//   shifts}); rectangles in the picture's client coordinates (147 x 123).
//   The mirrored picture (3203) is measured from its right edge, so x is
//   negative there: its rows carry the spot's x edges negated (left = -l,
//   right = -r, hit while right <= x < left) and shifts that move the other
//   way; they follow the plain rows.
// Data: one row per line, no logic. Items: 10018 zdmSourceOptionTypeLCT1,
//   10110 zdm1StepOptionNum, 10084 zdmOutputOption2TypeFin160,
//   10085 zdmOutputOption2TypeCvrFeeder. Values: the shown values of items 13
//   (source tray) and 53 (output tray).

#include "model/ui_tables.h"

namespace {

// The cover feeder sits where the finisher's trays begin: they move left.
constinit const HotSpotShift kFinisherBesideCoverFeeder[] = {
    {10085, -8, 0},
    {0, 0, 0},
};
constinit const HotSpotShift kFinisherBesideCoverFeederMirrored[] = {
    {10085, 8, 0},
    {0, 0, 0},
};

constinit const HotSpotRow kInputTrayHotSpots[] = {
    {165, 28, 60, 119, 72, 0, 2, 0, 0, nullptr},            // IDS_SOURCE_TRAY1
    {165, 28, 76, 119, 88, 0, 3, 10110, 3, nullptr},        // IDS_SOURCE_TRAY2, three cassettes
    {165, 28, 92, 119, 104, 0, 5, 10110, 3, nullptr},       // IDS_SOURCE_TRAY3, three cassettes
    {165, 28, 108, 119, 120, 0, 6, 10110, 3, nullptr},      // IDS_SOURCE_TRAY4, three cassettes
    {165, 28, 76, 119, 88, 0, 3, 10110, 2, nullptr},        // IDS_SOURCE_TRAY2, two cassettes
    {165, 28, 92, 119, 104, 0, 5, 10110, 2, nullptr},       // IDS_SOURCE_TRAY3, two cassettes
    {165, 0, 60, 20, 120, 10018, 7, 10110, 3, nullptr},     // IDS_SOURCE_TRAY5, large tray beside three
    {165, 0, 60, 20, 104, 10018, 7, 10110, 2, nullptr},     // IDS_SOURCE_TRAY5, large tray beside two
    {165, 0, 60, 20, 88, 10018, 7, 0, 0, nullptr},          // IDS_SOURCE_TRAY5, large tray alone
    {165, 127, 44, 145, 56, 0, 4, 0, 0, nullptr},           // IDS_SOURCE_MANUAL, bypass
    {165, -28, 60, -119, 72, 0, 2, 0, 0, nullptr},            // IDS_SOURCE_TRAY1, mirrored
    {165, -28, 76, -119, 88, 0, 3, 10110, 3, nullptr},        // IDS_SOURCE_TRAY2, three cassettes, mirrored
    {165, -28, 92, -119, 104, 0, 5, 10110, 3, nullptr},       // IDS_SOURCE_TRAY3, three cassettes, mirrored
    {165, -28, 108, -119, 120, 0, 6, 10110, 3, nullptr},      // IDS_SOURCE_TRAY4, three cassettes, mirrored
    {165, -28, 76, -119, 88, 0, 3, 10110, 2, nullptr},        // IDS_SOURCE_TRAY2, two cassettes, mirrored
    {165, -28, 92, -119, 104, 0, 5, 10110, 2, nullptr},       // IDS_SOURCE_TRAY3, two cassettes, mirrored
    {165, 0, 60, -20, 120, 10018, 7, 10110, 3, nullptr},      // IDS_SOURCE_TRAY5, large tray beside three, mirrored
    {165, 0, 60, -20, 104, 10018, 7, 10110, 2, nullptr},      // IDS_SOURCE_TRAY5, large tray beside two, mirrored
    {165, 0, 60, -20, 88, 10018, 7, 0, 0, nullptr},           // IDS_SOURCE_TRAY5, large tray alone, mirrored
    {165, -127, 44, -145, 56, 0, 4, 0, 0, nullptr},           // IDS_SOURCE_MANUAL, bypass, mirrored
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
};

constinit const HotSpotRow kOutputTrayHotSpots[] = {
    {165, 127, 8, 145, 20, 10084, 27, 0, 0, kFinisherBesideCoverFeeder},   // IDS_OUTPUT_FINISHERPROOF
    {165, 127, 22, 145, 34, 10084, 26, 0, 0, kFinisherBesideCoverFeeder},  // IDS_OUTPUT_FINISHERSHIFT
    {165, -127, 8, -145, 20, 10084, 27, 0, 0, kFinisherBesideCoverFeederMirrored},  // IDS_OUTPUT_FINISHERPROOF, mirrored
    {165, -127, 22, -145, 34, 10084, 26, 0, 0, kFinisherBesideCoverFeederMirrored},  // IDS_OUTPUT_FINISHERSHIFT, mirrored
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
};

}  // namespace

const HotSpotRow* GetInputTrayHotSpotTable() { return kInputTrayHotSpots; }
const HotSpotRow* GetOutputTrayHotSpotTable() { return kOutputTrayHotSpots; }
