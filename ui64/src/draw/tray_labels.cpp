// Tray labels: the label controls and the tray slot each one shows.
#include "draw/draw_services.h"

// Control id and slot; a zero row ends the table.
// clang-format off
const TrayLabelRow g_trayLabelRows[kTrayLabelRowCount + 1] = {
    {2410, 0},
    {2412, 1},
    {2413, 2},
    {2411, 28},
    {2458, 0},
    {2459, 1},
    {2460, 2},
    {2461, 28},
    {2462, 0},
    {2463, 1},
    {2464, 2},
    {2465, 28},
    {2518, 0},
    {2519, 1},
    {2520, 2},
    {2521, 28},
    {2538, 3},
    {2539, 25},
    {2540, 27},
    {2541, 3},
    {2542, 25},
    {2543, 27},
    {2544, 3},
    {2545, 25},
    {2546, 27},
    {2547, 3},
    {2548, 25},
    {2549, 27},
    {2566, 25},
    {2567, 25},
    {2568, 25},
    {2569, 25},
    {2770, 4},
    {2768, 4},
    {2717, 4},
    {2809, 29},
    {2718, 4},
    {2810, 29},
    {2772, 0},
    {2782, 1},
    {2783, 2},
    {2786, 3},
    {2787, 25},
    {2784, 25},
    {2788, 27},
    {2785, 28},
    {2720, 4},
    {2812, 29},
    {2754, 0},
    {2760, 1},
    {2761, 2},
    {2764, 3},
    {2765, 25},
    {2762, 25},
    {2766, 27},
    {2763, 28},
    {2719, 4},
    {2811, 29},
    {0, 0},
};
// clang-format on

int TrayLabelSlot(WORD control) {
  for (const TrayLabelRow* row = g_trayLabelRows; row->control; ++row)
    if (row->control == control) return row->slot;
  return -1;
}
