// Model database: resolution table ({id, x dpi, y dpi}, ended by id 0)
// Generated data: one row per line, no logic.

#include "model/model_db.h"

constinit const ResolutionRow g_resolutionRows[kResolutionRowCount] = {
    {6, 200, 200},
    {1, 300, 300},
    {2, 400, 400},
    {3, 600, 600},
    {4, 1200, 1200},
    {5, 2400, 2400},
    {17, 600, 600},
    {18, 600, 600},
    {19, 600, 600},
    {33, 150, 150},
    {34, 300, 300},
    {35, 300, 300},
    {36, 600, 600},
    {37, 1200, 1200},
    {20, 600, 600},
    {0, 0, 0},
};
