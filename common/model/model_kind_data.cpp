// Model database: the kind-data blocks of the controls that carry one; each
// begins with its tag (kind 49's check list is a plain array of items).
// Generated data: one block per line, no logic.

#include "model/model_db.h"
#include "model/ui_tables.h"

// Tag 4: refuse a constrained row with a message (32-bit switch), no icon.
constinit const WORD g_kindDataRefusingCombo[4] = {4, 1, 0, 0};
// Tag 4 on a text edit: the text is kept by a setting module.
constinit const WORD g_kindDataModuleEdit[4] = {4, 0, 0, 0};
// Tag 3: line step 1, page step 10, plain track.
constinit const WORD g_kindDataSlider[4] = {3, 1, 10, 0};
// Tag 1: words 3-8 the picture's items by control id (0: the default item).
constinit const WORD g_kindDataColourPicture[9] = {1, 0, 0, 2263, 2266, 2269, 2272, 2274, 2276};
// Tag 8: words 1-14 the watermark items by identifier (word 2 set at binding).
constinit const WORD g_kindDataWatermarkPreview[15] = {8, 1120, 65, 1124, 1126, 1128, 1130, 1136, 1133, 1153, 1155, 1111, 1112, 1113, 1114};
// Tag 5: the colour-balance edits stepped down and up.
constinit const StepButtonRow g_stepRowsDown[3] = {{2273, -1}, {2275, -1}, {2277, -1}};
constinit const StepButtonRow g_stepRowsUp[3] = {{2273, 1}, {2275, 1}, {2277, 1}};
constinit const StepKindData g_kindDataStepDown = {5, 3, g_stepRowsDown};
constinit const StepKindData g_kindDataStepUp = {5, 3, g_stepRowsUp};
// Kind 49: the hidden functions check list, zdmHiddenFunc0-31, then the rest.
constinit const WORD g_kindDataHiddenFunctions[33] = {349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359, 360, 361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378, 379, 380, 0};
