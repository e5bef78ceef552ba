// Model database: the custom-size index/paper table
// Generated data: one row per line, no logic.

#include "settings/free_size.h"

// {index, paper code}
constinit const FreeSizePaperRow g_freeSizePaperRows[kFreeSizePaperCount] = {
    {0, 384},
    {1, 385},
    {2, 386},
    {3, 387},
    {4, 388},
    {5, 389},
    {6, 390},
    {7, 391},
    {8, 392},
    {9, 393},
    {10, 256},
    {11, 448},
};
