// Model database: option table of the installed options ({option id, item, value, second item, second value,
//   disable condition, requires one of, on list, off list, refresh, redraw}; option id 0 ends it)
// Generated data: one row per line, no logic.


#include "model/model_tables.h"

static constinit const OptionItemValue kOffList613[] = {{10013, 1}, {10012, 32}, {0, 0}};
static constinit const OptionMember kRequires811[] = {{10082, 13184}, {10083, 13183}, {0, 0}};
static constinit const OptionItemValue kOnList811[] = {{10049, 0}, {10047, 0}, {10066, 0}, {0, 0}};
static constinit const OptionMember kRequires13226[] = {{10084, 1}, {0, 0}};
static constinit const OptionItemValue kOnList13226[] = {{10072, 0}, {0, 0}};
static constinit const OptionItemValue kOffList13226[] = {{10072, 1}, {0, 0}};
static constinit const OptionMember kRequires860[] = {{10084, 1}, {0, 0}};
static constinit const OptionItemValue kOnList860[] = {{10291, 0}, {0, 0}};
static constinit const OptionItemValue kOffList860[] = {{10291, 1}, {0, 0}};

constinit const OptionRow g_optionRows[kOptionCount + 1] = {
    {613, 10013, 181, 10012, 613, nullptr, nullptr, nullptr, kOffList613, 0, 1},
    {274, 10018, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 1, 1},
    {811, 10085, 1, 0, 0, nullptr, kRequires811, kOnList811, nullptr, 1, 1},
    {13226, 10291, 1, 0, 0, nullptr, kRequires13226, kOnList13226, kOffList13226, 0, 1},
    {860, 10072, 1, 0, 0, nullptr, kRequires860, kOnList860, kOffList860, 0, 1},
    {809, 10084, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {145, 10070, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};
