// Small tables of the item rules: the control that shows an item, the
// character-set codes, the tray items.
// Generated data: one row per line, no logic.

#include "settings/item_rules.h"

constinit const ItemPageControlRow g_itemPageControlRows[kItemPageControlCount] = {
    {13, 1002, 2007},
    {54, 1002, 2064},
    {53, 1002, 2066},
    {8, 1002, 2017},
    {46, 1002, 2053},
    {209, 1002, 2041},
    {65, 1042, 2071},
    {64, 1042, 2073},
    {128, 1038, 2633},
    {129, 1038, 2635},
    {37, 1001, 2001},
};

constinit const CharsetCodeRow g_charsetCodeRows[kCharsetCodeCount] = {
    {128, 1},
    {0, 2},
    {238, 3},
    {161, 4},
    {204, 5},
    {162, 6},
    {186, 7},
    {134, 8},
    {136, 9},
    {177, 10},
    {178, 11},
    {222, 12},
    {130, 13},
    {129, 13},
};

constinit const WORD g_trayAliasItems[kTrayAliasItemCount] = {
    13,
    123,
    125,
    127,
    342,
    346,
    408,
    918,
    923,
    997,
    998,
    999,
    1003,
    1005,
    1006,
    1007,
    1008,
    1009,
    1120,
    1124,
    1128,
    1132,
    1136,
    1140,
    1144,
    1148,
    1152,
    1156,
    10276,
    10277,
    10278,
    10279,
    10280,
    10288,
};
