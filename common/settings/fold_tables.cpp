// Model database: the fold classes of the papers and the trays that feed the
// folding unit, by zdmMachineID
// Generated data: one row per line, no logic.

#include "settings/binding_resolution.h"

namespace {

// {paper, fold class, 0}
constinit const FoldClassRow kFoldClasses[] = {
    {8, 1, 0},
    {12, 1, 0},
    {3, 1, 0},
    {5, 1, 0},
    {9, 2, 0},
    {1, 2, 0},
    {6, 3, 0},
    {11, 3, 0},
    {13, 3, 0},
    {70, 3, 0},
    {88, 3, 0},
    {43, 3, 0},
    {82, 3, 0},
    {7, 3, 0},
    {514, 3, 0},
    {513, 3, 0},
    {14, 3, 0},
    {517, 3, 0},
    {93, 3, 0},
    {384, 3, 0},
    {385, 3, 0},
    {386, 3, 0},
    {387, 3, 0},
    {388, 3, 0},
    {389, 3, 0},
    {390, 3, 0},
    {391, 3, 0},
    {392, 3, 0},
    {393, 3, 0},
    {256, 3, 0},
    {448, 3, 0},
    {0, 0, 0},
};

constinit const FoldClassRow kFoldClasses162[] = {
    {8, 1, 0},
    {12, 1, 0},
    {3, 1, 0},
    {5, 1, 0},
    {9, 2, 0},
    {1, 2, 0},
    {6, 3, 0},
    {11, 3, 0},
    {13, 3, 0},
    {70, 3, 0},
    {88, 3, 0},
    {43, 3, 0},
    {82, 3, 0},
    {7, 3, 0},
    {514, 3, 0},
    {513, 3, 0},
    {14, 3, 0},
    {517, 3, 0},
    {93, 3, 0},
    {384, 3, 0},
    {385, 3, 0},
    {386, 3, 0},
    {387, 3, 0},
    {388, 3, 0},
    {389, 3, 0},
    {390, 3, 0},
    {391, 3, 0},
    {392, 3, 0},
    {393, 3, 0},
    {256, 3, 0},
    {448, 3, 0},
    {512, 3, 0},
    {0, 0, 0},
};

constinit const WORD kFoldTrays144[] = {1, 3, 2, 256, 261, 262, 263, 0};

constinit const WORD kFoldTrays158[] = {1, 3, 2, 256, 11, 0};

}  // namespace

// {machine, fold classes, fold trays}
constinit const FoldMachineRow g_foldMachineRows[] = {
    {144, kFoldClasses, kFoldTrays144},
    {158, kFoldClasses, kFoldTrays158},
    {162, kFoldClasses162, kFoldTrays158},
    {173, kFoldClasses, kFoldTrays158},
    {0, nullptr, nullptr},
};
