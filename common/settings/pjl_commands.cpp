// Model database: the PJL command table (48 commands with their values), the lock map
// and the option range map.
// Generated data: one row per line, no logic.

#include "settings/allowed_values.h"

namespace {

// Condition and extra lists: {next, flags, item, value}
constinit const PjlCondition kCollate0Extra[1] = {
    {nullptr, 0, 61, 1},
};
// The SORT, ROTATEALL and SHIFT rows each point at their own one-element extra list requiring item
// 61 = 1. Equal content lives in separate arrays, so editing one row's condition leaves the others
// alone.
constinit const PjlCondition kCollate1Extra[1] = {
    {nullptr, 0, 61, 1},
};
// Only ROTATEALL and SHIFT carry an offer list. SORT and OFF have none, so only these two collate
// values depend on item 10084 = 1.
constinit const PjlCondition kCollate1Offer[1] = {
    {nullptr, 0, 10084, 1},
};
constinit const PjlCondition kCollate2Extra[1] = {
    {nullptr, 0, 61, 1},
};
constinit const PjlCondition kCollate2Offer[1] = {
    {nullptr, 0, 10084, 1},
};
// OFF's extra asks item 61 = 0, the opposite of the other three collate rows; its value row
// carries flag 0x1.
constinit const PjlCondition kCollate3Extra[1] = {
    {nullptr, 0, 61, 0},
};
// Both finisher output bins offer on item 10084 = 1. MANUAL has no list at all.
constinit const PjlCondition kOutbin0Offer[1] = {
    {nullptr, 0, 10084, 1},
};
constinit const PjlCondition kOutbin1Offer[1] = {
    {nullptr, 0, 10084, 1},
};
// LCT (raw 11) is the only tray value with a condition: item 10018 = 1.
constinit const PjlCondition kTray5Offer[1] = {
    {nullptr, 0, 10018, 1},
};
// Staple rows 0-7 each pair an extra list requiring item 63 = 1 with an offer list requiring item
// 10084 = 1; each row has its own copy of both.
constinit const PjlCondition kStaple0Extra[1] = {
    {nullptr, 0, 63, 1},
};
constinit const PjlCondition kStaple0Offer[1] = {
    {nullptr, 0, 10084, 1},
};
constinit const PjlCondition kStaple1Extra[1] = {
    {nullptr, 0, 63, 1},
};
constinit const PjlCondition kStaple1Offer[1] = {
    {nullptr, 0, 10084, 1},
};
constinit const PjlCondition kStaple2Extra[1] = {
    {nullptr, 0, 63, 1},
};
constinit const PjlCondition kStaple2Offer[1] = {
    {nullptr, 0, 10084, 1},
};
constinit const PjlCondition kStaple3Extra[1] = {
    {nullptr, 0, 63, 1},
};
constinit const PjlCondition kStaple3Offer[1] = {
    {nullptr, 0, 10084, 1},
};
constinit const PjlCondition kStaple4Extra[1] = {
    {nullptr, 0, 63, 1},
};
constinit const PjlCondition kStaple4Offer[1] = {
    {nullptr, 0, 10084, 1},
};
constinit const PjlCondition kStaple5Extra[1] = {
    {nullptr, 0, 63, 1},
};
constinit const PjlCondition kStaple5Offer[1] = {
    {nullptr, 0, 10084, 1},
};
constinit const PjlCondition kStaple6Extra[1] = {
    {nullptr, 0, 63, 1},
};
constinit const PjlCondition kStaple6Offer[1] = {
    {nullptr, 0, 10084, 1},
};
constinit const PjlCondition kStaple7Extra[1] = {
    {nullptr, 0, 63, 1},
};
constinit const PjlCondition kStaple7Offer[1] = {
    {nullptr, 0, 10084, 1},
};
// OFF asks item 63 = 0 and has no offer list, the same pattern as collate OFF.
constinit const PjlCondition kStaple8Extra[1] = {
    {nullptr, 0, 63, 0},
};
// TOP, RIGHT, LEFT and LEFTTOP require item 62 = 1; OFF (kPunch4Extra) requires 0.
constinit const PjlCondition kPunch0Extra[1] = {
    {nullptr, 0, 62, 1},
};
constinit const PjlCondition kPunch1Extra[1] = {
    {nullptr, 0, 62, 1},
};
constinit const PjlCondition kPunch2Extra[1] = {
    {nullptr, 0, 62, 1},
};
// A two-element chain: the first element's next points at element [1], and nullptr ends it. The
// first element has flags 1; the Nup and resolution chains have 0 there. Its content matches
// kPunchhole0Offer element for element.
constinit const PjlCondition kPunch2Offer[2] = {
    {&kPunch2Offer[1], 1, 10084, 1},
    {nullptr, 0, 10072, 1},
};
constinit const PjlCondition kPunch3Extra[1] = {
    {nullptr, 0, 62, 1},
};
// Differs from kPunch2Offer only in the second item (10291 instead of 10072) and matches
// kPunchhole1Offer.
constinit const PjlCondition kPunch3Offer[2] = {
    {&kPunch3Offer[1], 1, 10084, 1},
    {nullptr, 0, 10291, 1},
};
constinit const PjlCondition kPunch4Extra[1] = {
    {nullptr, 0, 62, 0},
};
// PAPERDEFSCALE and PAPERSCALE require item 55 = 1; OFF (kScaletype2Extra) requires 0.
constinit const PjlCondition kScaletype0Extra[1] = {
    {nullptr, 0, 55, 1},
};
constinit const PjlCondition kScaletype1Extra[1] = {
    {nullptr, 0, 55, 1},
};
constinit const PjlCondition kScaletype2Extra[1] = {
    {nullptr, 0, 55, 0},
};
// All nine BINDING offers ask item 58 = 1, the raw value of ON in the DUPLEX command (item 58).
// Duplex therefore has to be on before any binding is offered.
constinit const PjlCondition kBinding0Offer[1] = {
    {nullptr, 0, 58, 1},
};
constinit const PjlCondition kBinding1Offer[1] = {
    {nullptr, 0, 58, 1},
};
constinit const PjlCondition kBinding2Offer[1] = {
    {nullptr, 0, 58, 1},
};
constinit const PjlCondition kBinding3Offer[1] = {
    {nullptr, 0, 58, 1},
};
constinit const PjlCondition kBinding4Offer[1] = {
    {nullptr, 0, 58, 1},
};
constinit const PjlCondition kBinding5Offer[1] = {
    {nullptr, 0, 58, 1},
};
constinit const PjlCondition kBinding6Offer[1] = {
    {nullptr, 0, 58, 1},
};
constinit const PjlCondition kBinding7Offer[1] = {
    {nullptr, 0, 58, 1},
};
constinit const PjlCondition kBinding8Offer[1] = {
    {nullptr, 0, 58, 1},
};
// Each N-up chain asks item 91 and then item 56 = 1. Across the list, the item 91 value is the
// row's raw value / 32 + 1: raw 1 gives 0 + 1 = 1 here, and raw 97 gives 3 + 1 = 4.
constinit const PjlCondition kNup0Extra[2] = {
    {&kNup0Extra[1], 0, 91, 1},
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNup1Extra[2] = {
    {&kNup1Extra[1], 0, 91, 1},
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNup2Extra[2] = {
    {&kNup2Extra[1], 0, 91, 1},
    {nullptr, 0, 56, 1},
};
// The 4IN1 rows start here: raw 33 / 32 = 1, so item 91 must be 2.
constinit const PjlCondition kNup3Extra[2] = {
    {&kNup3Extra[1], 0, 91, 2},
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNup4Extra[2] = {
    {&kNup4Extra[1], 0, 91, 2},
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNup5Extra[2] = {
    {&kNup5Extra[1], 0, 91, 2},
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNup6Extra[2] = {
    {&kNup6Extra[1], 0, 91, 2},
    {nullptr, 0, 56, 1},
};
// The 9IN1 rows: raw 65 / 32 = 2, so item 91 must be 3.
constinit const PjlCondition kNup7Extra[2] = {
    {&kNup7Extra[1], 0, 91, 3},
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNup8Extra[2] = {
    {&kNup8Extra[1], 0, 91, 3},
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNup9Extra[2] = {
    {&kNup9Extra[1], 0, 91, 3},
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNup10Extra[2] = {
    {&kNup10Extra[1], 0, 91, 3},
    {nullptr, 0, 56, 1},
};
// The 16IN1 rows: raw 97 / 32 = 3, so item 91 must be 4.
constinit const PjlCondition kNup11Extra[2] = {
    {&kNup11Extra[1], 0, 91, 4},
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNup12Extra[2] = {
    {&kNup12Extra[1], 0, 91, 4},
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNup13Extra[2] = {
    {&kNup13Extra[1], 0, 91, 4},
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNup14Extra[2] = {
    {&kNup14Extra[1], 0, 91, 4},
    {nullptr, 0, 56, 1},
};
// OFF drops the item 91 condition and asks item 56 = 0.
constinit const PjlCondition kNup15Extra[1] = {
    {nullptr, 0, 56, 0},
};
// Both enclosure rows, OFF included, are offered only when item 56 = 1, the value every N-up row
// except OFF requires.
constinit const PjlCondition kNupenclosure0Offer[1] = {
    {nullptr, 0, 56, 1},
};
constinit const PjlCondition kNupenclosure1Offer[1] = {
    {nullptr, 0, 56, 1},
};
// The 600 row asks item 178 = 17 and the 1200 row item 178 = 18, both with item 176 = 0.
// ApplySelectedQualityFile acts only when item 176 is 1, so the two never apply together.
constinit const PjlCondition kSharedResolution0Extra[2] = {
    {&kSharedResolution0Extra[1], 0, 178, 17},
    {nullptr, 0, 176, 0},
};
constinit const PjlCondition kSharedResolution1Extra[2] = {
    {&kSharedResolution1Extra[1], 0, 178, 18},
    {nullptr, 0, 176, 0},
};
// Every simplex binding offer asks item 58 = 0, the DUPLEX OFF raw value, the opposite of the
// BINDING offers.
constinit const PjlCondition kSimplexbinding0Offer[1] = {
    {nullptr, 0, 58, 0},
};
constinit const PjlCondition kSimplexbinding1Offer[1] = {
    {nullptr, 0, 58, 0},
};
constinit const PjlCondition kSimplexbinding2Offer[1] = {
    {nullptr, 0, 58, 0},
};
constinit const PjlCondition kSimplexbinding3Offer[1] = {
    {nullptr, 0, 58, 0},
};
// Same chains as kPunch2Offer and kPunch3Offer, held as separate arrays for the PUNCHHOLE command
// (item 723).
constinit const PjlCondition kPunchhole0Offer[2] = {
    {&kPunchhole0Offer[1], 1, 10084, 1},
    {nullptr, 0, 10072, 1},
};
constinit const PjlCondition kPunchhole1Offer[2] = {
    {&kPunchhole1Offer[1], 1, 10084, 1},
    {nullptr, 0, 10291, 1},
};
// BOOKLETF and BOOKLETC are offered only with item 58 = 1; the OFF row has no offer list.
constinit const PjlCondition kBooklet0Offer[1] = {
    {nullptr, 0, 58, 1},
};
constinit const PjlCondition kBooklet1Offer[1] = {
    {nullptr, 0, 58, 1},
};

// Value rows: {flags, raw value, VALUE name, second name, extra list, offer list, extra lines}
constinit const PjlCommandValue kCollateValues[4] = {
    {0x0, 1, "SORT", 0, kCollate0Extra, nullptr, 0},
    {0x0, 6, "ROTATEALL", 0, kCollate1Extra, kCollate1Offer, 0},
    {0x0, 4, "SHIFT", 0, kCollate2Extra, kCollate2Offer, 0},
    {0x1, 0, "OFF", 0, kCollate3Extra, nullptr, 0},
};
// MANUAL carries flag 0x10 without repeating an earlier name, unlike the other 0x10 rows of these
// tables.
constinit const PjlCommandValue kOutbinValues[3] = {
    {0x0, 44, "FINISHERPROOF", 0, nullptr, kOutbin0Offer, 0},
    {0x0, 45, "FINISHERSHIFT", 0, nullptr, kOutbin1Offer, 0},
    {0x10, 0, "MANUAL", 0, nullptr, nullptr, 0},
};
// Raw values do not follow name order (TRAY2 is 3, TRAY3 is 2), so lookups must go by raw value.
// The list serves item 13, the item GetCustomPaperTray writes in mode 1.
constinit const PjlCommandValue kTrayValues[7] = {
    {0x0, 7, "ALL", 0, nullptr, nullptr, 0},
    {0x0, 1, "TRAY1", 0, nullptr, nullptr, 0},
    {0x0, 3, "TRAY2", 0, nullptr, nullptr, 0},
    {0x0, 2, "TRAY3", 0, nullptr, nullptr, 0},
    {0x0, 256, "TRAY4", 0, nullptr, nullptr, 0},
    {0x0, 11, "LCT", 0, nullptr, kTray5Offer, 0},
    {0x0, 4, "MANUAL", 0, nullptr, nullptr, 0},
};
// OFF here has neither flag 0x1 nor an extra list. SetPublicDuplex reports simplex when item 58
// holds this raw 0.
constinit const PjlCommandValue kDuplexValues[2] = {
    {0x0, 1, "ON", 0, nullptr, nullptr, 0},
    {0x0, 0, "OFF", 0, nullptr, nullptr, 0},
};
// OFF is the last of nine rows and the only one flagged 0x1.
constinit const PjlCommandValue kStapleValues[9] = {
    {0x0, 34, "LEFTTOPSLANT", 0, kStaple0Extra, kStaple0Offer, 0},
    {0x0, 33, "RIGHTTOPSLANT", 0, kStaple1Extra, kStaple1Offer, 0},
    {0x0, 65, "TOP2", 0, kStaple2Extra, kStaple2Offer, 0},
    {0x0, 67, "LEFT2", 0, kStaple3Extra, kStaple3Offer, 0},
    {0x0, 66, "RIGHT2", 0, kStaple4Extra, kStaple4Offer, 0},
    {0x0, 68, "BOOKLET", 0, kStaple5Extra, kStaple5Offer, 0},
    {0x0, 50, "LEFTTOP", 0, kStaple6Extra, kStaple6Offer, 0},
    {0x0, 49, "RIGHTTOP", 0, kStaple7Extra, kStaple7Offer, 0},
    {0x1, 0, "OFF", 0, kStaple8Extra, nullptr, 0},
};
// Only LEFT and LEFTTOP carry offer lists; TOP and RIGHT depend on their extra list alone.
constinit const PjlCommandValue kPunchValues[5] = {
    {0x0, 1, "TOP", 0, kPunch0Extra, nullptr, 0},
    {0x0, 2, "RIGHT", 0, kPunch1Extra, nullptr, 0},
    {0x0, 3, "LEFT", 0, kPunch2Extra, kPunch2Offer, 0},
    {0x0, 66, "LEFTTOP", 0, kPunch3Extra, kPunch3Offer, 0},
    {0x1, 0, "OFF", 0, kPunch4Extra, nullptr, 0},
};
// NONE (raw 0) leads the list. CUSTOM is 256, one of the two codes for which RefreshedEntry and
// GetCustomPaperTray rebuild the custom entry from the user paper. Six tray-paper commands share
// this list.
constinit const PjlCommandValue kSharedPaperValues[14] = {
    {0x0, 0, "NONE", 0, nullptr, nullptr, 0},
    {0x0, 8, "A3", 0, nullptr, nullptr, 0},
    {0x0, 9, "A4", 0, nullptr, nullptr, 0},
    {0x0, 11, "A5", 0, nullptr, nullptr, 0},
    {0x0, 70, "A6", 0, nullptr, nullptr, 0},
    {0x0, 43, "JPOST", 0, nullptr, nullptr, 0},
    {0x0, 12, "JISB4", 0, nullptr, nullptr, 0},
    {0x0, 13, "JISB5", 0, nullptr, nullptr, 0},
    {0x0, 88, "JISB6", 0, nullptr, nullptr, 0},
    {0x0, 1, "LETTER", 0, nullptr, nullptr, 0},
    {0x0, 5, "LEGAL", 0, nullptr, nullptr, 0},
    {0x0, 6, "HALFLETTER", 0, nullptr, nullptr, 0},
    {0x0, 3, "LEDGER", 0, nullptr, nullptr, 0},
    {0x0, 256, "CUSTOM", 0, nullptr, nullptr, 0},
};
// PORTRAIT 0 and LANDSCAPE 1 here, but 1 and 2 in kAplpagelayoutValues, so the two orientation
// lists cannot replace each other.
constinit const PjlCommandValue kSharedOrientationValues[2] = {
    {0x0, 0, "PORTRAIT", 0, nullptr, nullptr, 0},
    {0x0, 1, "LANDSCAPE", 0, nullptr, nullptr, 0},
};
// Shared by six tray-media commands and MEDIATYPE (item 54). SetPublicMediaType copies item 54
// unchanged, so dmMediaType receives these raw values, e.g. 263 for TRANSLUCENT.
constinit const PjlCommandValue kSharedMediaValues[12] = {
    {0x0, 300, "PLAINORRECYCLED", 0, nullptr, nullptr, 0},
    {0x0, 1, "PLAIN", 0, nullptr, nullptr, 0},
    {0x0, 260, "RECYCLED", 0, nullptr, nullptr, 0},
    {0x0, 264, "USERCOLOR1", 0, nullptr, nullptr, 0},
    {0x0, 279, "USERCOLOR2", 0, nullptr, nullptr, 0},
    {0x0, 258, "SPECIAL", 0, nullptr, nullptr, 0},
    {0x0, 2, "TRANSPARENCY", 0, nullptr, nullptr, 0},
    {0x0, 257, "THICK", 0, nullptr, nullptr, 0},
    {0x0, 265, "LETTERHEAD", 0, nullptr, nullptr, 0},
    {0x0, 262, "LABELS", 0, nullptr, nullptr, 0},
    {0x0, 272, "TABSTOCK", 0, nullptr, nullptr, 0},
    {0x0, 263, "TRANSLUCENT", 0, nullptr, nullptr, 0},
};
// The rows of kSharedPaperValues without NONE, for APLPAGESIZE (item 8). Item 8's value map is
// also the one the geometry code falls back to.
constinit const PjlCommandValue kSharedPaperNoNoneValues[13] = {
    {0x0, 8, "A3", 0, nullptr, nullptr, 0},
    {0x0, 9, "A4", 0, nullptr, nullptr, 0},
    {0x0, 11, "A5", 0, nullptr, nullptr, 0},
    {0x0, 70, "A6", 0, nullptr, nullptr, 0},
    {0x0, 43, "JPOST", 0, nullptr, nullptr, 0},
    {0x0, 12, "JISB4", 0, nullptr, nullptr, 0},
    {0x0, 13, "JISB5", 0, nullptr, nullptr, 0},
    {0x0, 88, "JISB6", 0, nullptr, nullptr, 0},
    {0x0, 1, "LETTER", 0, nullptr, nullptr, 0},
    {0x0, 5, "LEGAL", 0, nullptr, nullptr, 0},
    {0x0, 6, "HALFLETTER", 0, nullptr, nullptr, 0},
    {0x0, 3, "LEDGER", 0, nullptr, nullptr, 0},
    {0x0, 256, "CUSTOM", 0, nullptr, nullptr, 0},
};
constinit const PjlCommandValue kAplpagelayoutValues[2] = {
    {0x0, 1, "PORTRAIT", 0, nullptr, nullptr, 0},
    {0x0, 2, "LANDSCAPE", 0, nullptr, nullptr, 0},
};
// 24 rows: SAME (1024, the code ComputeDstPaperGeometry replaces with dmPaperSize), twelve
// standard papers, CUSTOM 448, and ten more CUSTOM rows 384-393 flagged 0x10 because they repeat
// that name.
constinit const PjlCommandValue kPaperValues[24] = {
    {0x0, 1024, "SAME", 0, nullptr, nullptr, 0},
    {0x0, 8, "A3", 0, nullptr, nullptr, 0},
    {0x0, 9, "A4", 0, nullptr, nullptr, 0},
    {0x0, 11, "A5", 0, nullptr, nullptr, 0},
    {0x0, 70, "A6", 0, nullptr, nullptr, 0},
    {0x0, 43, "JPOST", 0, nullptr, nullptr, 0},
    {0x0, 12, "JISB4", 0, nullptr, nullptr, 0},
    {0x0, 13, "JISB5", 0, nullptr, nullptr, 0},
    {0x0, 88, "JISB6", 0, nullptr, nullptr, 0},
    {0x0, 1, "LETTER", 0, nullptr, nullptr, 0},
    {0x0, 5, "LEGAL", 0, nullptr, nullptr, 0},
    {0x0, 6, "HALFLETTER", 0, nullptr, nullptr, 0},
    {0x0, 3, "LEDGER", 0, nullptr, nullptr, 0},
    {0x0, 448, "CUSTOM", 0, nullptr, nullptr, 0},
    {0x10, 384, "CUSTOM", 0, nullptr, nullptr, 0},
    {0x10, 385, "CUSTOM", 0, nullptr, nullptr, 0},
    {0x10, 386, "CUSTOM", 0, nullptr, nullptr, 0},
    {0x10, 387, "CUSTOM", 0, nullptr, nullptr, 0},
    {0x10, 388, "CUSTOM", 0, nullptr, nullptr, 0},
    {0x10, 389, "CUSTOM", 0, nullptr, nullptr, 0},
    {0x10, 390, "CUSTOM", 0, nullptr, nullptr, 0},
    {0x10, 391, "CUSTOM", 0, nullptr, nullptr, 0},
    {0x10, 392, "CUSTOM", 0, nullptr, nullptr, 0},
    {0x10, 393, "CUSTOM", 0, nullptr, nullptr, 0},
};
// PAPERSCALE's raw 1 is the item 87 value that kPaperScaleSpec's condition requires.
constinit const PjlCommandValue kScaletypeValues[3] = {
    {0x0, 2, "PAPERDEFSCALE", 0, kScaletype0Extra, nullptr, 0},
    {0x0, 1, "PAPERSCALE", 0, kScaletype1Extra, nullptr, 0},
    {0x1, 0, "OFF", 0, kScaletype2Extra, nullptr, 0},
};
// LEFT, RIGHT and TOP occur three times each (e.g. LEFT as 3, 19 and 22). The first set is
// unflagged and each repeat carries 0x10.
constinit const PjlCommandValue kBindingValues[9] = {
    {0x0, 3, "LEFT", 0, nullptr, kBinding0Offer, 0},
    {0x0, 2, "RIGHT", 0, nullptr, kBinding1Offer, 0},
    {0x0, 1, "TOP", 0, nullptr, kBinding2Offer, 0},
    {0x10, 19, "LEFT", 0, nullptr, kBinding3Offer, 0},
    {0x10, 18, "RIGHT", 0, nullptr, kBinding4Offer, 0},
    {0x10, 17, "TOP", 0, nullptr, kBinding5Offer, 0},
    {0x10, 22, "LEFT", 0, nullptr, kBinding6Offer, 0},
    {0x10, 21, "RIGHT", 0, nullptr, kBinding7Offer, 0},
    {0x10, 20, "TOP", 0, nullptr, kBinding8Offer, 0},
};
// Sixteen rows. 2IN1P1 appears twice, as raw 1 and as raw 3; the second occurrence carries 0x10.
constinit const PjlCommandValue kNupValues[16] = {
    {0x0, 1, "2IN1P1", 0, kNup0Extra, nullptr, 0},
    {0x0, 2, "2IN1P2", 0, kNup1Extra, nullptr, 0},
    {0x10, 3, "2IN1P1", 0, kNup2Extra, nullptr, 0},
    {0x0, 33, "4IN1P1", 0, kNup3Extra, nullptr, 0},
    {0x0, 37, "4IN1P2", 0, kNup4Extra, nullptr, 0},
    {0x0, 34, "4IN1P3", 0, kNup5Extra, nullptr, 0},
    {0x0, 38, "4IN1P4", 0, kNup6Extra, nullptr, 0},
    {0x0, 65, "9IN1P1", 0, kNup7Extra, nullptr, 0},
    {0x0, 69, "9IN1P2", 0, kNup8Extra, nullptr, 0},
    {0x0, 66, "9IN1P3", 0, kNup9Extra, nullptr, 0},
    {0x0, 70, "9IN1P4", 0, kNup10Extra, nullptr, 0},
    {0x0, 97, "16IN1P1", 0, kNup11Extra, nullptr, 0},
    {0x0, 101, "16IN1P2", 0, kNup12Extra, nullptr, 0},
    {0x0, 98, "16IN1P3", 0, kNup13Extra, nullptr, 0},
    {0x0, 102, "16IN1P4", 0, kNup14Extra, nullptr, 0},
    {0x1, 0, "OFF", 0, kNup15Extra, nullptr, 0},
};
// OFF still has an offer list, so with item 56 = 0 neither enclosure value is offered.
constinit const PjlCommandValue kNupenclosureValues[2] = {
    {0x0, 1, "CHAINSTITCH", 0, nullptr, kNupenclosure0Offer, 0},
    {0x0, 0, "OFF", 0, nullptr, kNupenclosure1Offer, 0},
};
// Each name is its raw value written as text. The list is shared by items 39, 38, 17 and 14, which
// SyncResolutionItems sets to one value from item 38.
constinit const PjlCommandValue kSharedResolutionValues[2] = {
    {0x0, 600, "600", 0, kSharedResolution0Extra, nullptr, 0},
    {0x0, 1200, "1200", 0, kSharedResolution1Extra, nullptr, 0},
};
// A single row: COLORSELECT offers MONO (raw 1) only.
constinit const PjlCommandValue kColorselectValues[1] = {
    {0x0, 1, "MONO", 0, nullptr, nullptr, 0},
};
// BOTTOM (raw 4) exists here but not in kBindingValues.
constinit const PjlCommandValue kSimplexbindingValues[4] = {
    {0x0, 3, "LEFT", 0, nullptr, kSimplexbinding0Offer, 0},
    {0x0, 2, "RIGHT", 0, nullptr, kSimplexbinding1Offer, 0},
    {0x0, 1, "TOP", 0, nullptr, kSimplexbinding2Offer, 0},
    {0x0, 4, "BOTTOM", 0, nullptr, kSimplexbinding3Offer, 0},
};
// The raw values are not in name order: JP2 is 1 and JP1 is 6.
constinit const PjlCommandValue kPunchholeValues[2] = {
    {0x0, 1, "JP2", 0, nullptr, kPunchhole0Offer, 0},
    {0x0, 6, "JP1", 0, nullptr, kPunchhole1Offer, 0},
};
// OFF is the only booklet row without an offer list.
constinit const PjlCommandValue kBookletValues[3] = {
    {0x0, 2, "BOOKLETF", 0, nullptr, kBooklet0Offer, 0},
    {0x0, 1, "BOOKLETC", 0, nullptr, kBooklet1Offer, 0},
    {0x0, 0, "OFF", 0, nullptr, nullptr, 0},
};

// Value lists: {count, rows}
constinit const PjlValueList kCollateList = {4, kCollateValues};
// Each count must equal its array's size (3 rows here). g_pjlValueListLengths repeats the same
// counts and has to be kept in step.
constinit const PjlValueList kOutbinList = {3, kOutbinValues};
constinit const PjlValueList kTrayList = {7, kTrayValues};
constinit const PjlValueList kDuplexList = {2, kDuplexValues};
constinit const PjlValueList kStapleList = {9, kStapleValues};
constinit const PjlValueList kPunchList = {5, kPunchValues};
// One list object is shared by six commands, so a change to it changes all six.
constinit const PjlValueList kSharedPaperList = {14, kSharedPaperValues};
constinit const PjlValueList kSharedOrientationList = {2, kSharedOrientationValues};
constinit const PjlValueList kSharedMediaList = {12, kSharedMediaValues};
constinit const PjlValueList kSharedPaperNoNoneList = {13, kSharedPaperNoNoneValues};
constinit const PjlValueList kAplpagelayoutList = {2, kAplpagelayoutValues};
// The 24 rows of kPaperValues, counted as in the comment on that array.
constinit const PjlValueList kPaperList = {24, kPaperValues};
constinit const PjlValueList kScaletypeList = {3, kScaletypeValues};
constinit const PjlValueList kBindingList = {9, kBindingValues};
constinit const PjlValueList kNupList = {16, kNupValues};
constinit const PjlValueList kNupenclosureList = {2, kNupenclosureValues};
// Referenced by four resolution commands.
constinit const PjlValueList kSharedResolutionList = {2, kSharedResolutionValues};
constinit const PjlValueList kColorselectList = {1, kColorselectValues};
constinit const PjlValueList kSimplexbindingList = {4, kSimplexbindingValues};
constinit const PjlValueList kPunchholeList = {2, kPunchholeValues};
constinit const PjlValueList kBookletList = {3, kBookletValues};

// Numeric specs: {maximum, minimum, third, text factor, item factor, 0, conditions}
constinit const PjlCondition kPaperScaleConditions[1] = {
    {nullptr, 0, 87, 1},
};
// Every numeric field is 0. The only content is the condition item 87 = 1, shared by PAPERSCALEH
// (item 90) and PAPERSCALEW (item 89).
constinit const PjlNumericSpec kPaperScaleSpec = {0, 0, 0, 0, 0, 0, kPaperScaleConditions};

// Command extras
constinit const PjlCondition kUsercodeCommandExtra[1] = {
    {nullptr, 0, 10002, 1},
};

}  // namespace

// {item, sub-id, flags, usage, kind, NAME, extra, values or numeric spec, availability}
constinit const PjlCommandDef g_pjlCommandRows[kPjlCommandCount] = {
    {119, 0, 0x1, 3, 1, "COLLATE", nullptr, &kCollateList, nullptr},
    {53, 0, 0x1, 3, 1, "OUTBIN", nullptr, &kOutbinList, nullptr},
    {13, 0, 0x1, 3, 1, "TRAY", nullptr, &kTrayList, nullptr},
    {58, 0, 0x1, 3, 1, "DUPLEX", nullptr, &kDuplexList, nullptr},
    {121, 0, 0x1, 3, 1, "STAPLE", nullptr, &kStapleList, nullptr},
    {120, 0, 0x10201, 3, 1, "PUNCH", nullptr, &kPunchList, nullptr},
    {10012, 0, 0x2, 4, 1, "MEMORYSIZE", nullptr, nullptr, nullptr},
    {10003, 0, 0x2, 4, 16, "USERCODE", kUsercodeCommandExtra, nullptr, nullptr},
    {10175, 0, 0x1, 4, 1, "TRAYPAPER1", nullptr, &kSharedPaperList, nullptr},
    {10176, 0, 0x1, 4, 1, "TRAYPAPER2", nullptr, &kSharedPaperList, nullptr},
    {10177, 0, 0x1, 4, 1, "TRAYPAPER3", nullptr, &kSharedPaperList, nullptr},
    {10178, 0, 0x1, 4, 1, "TRAYPAPER4", nullptr, &kSharedPaperList, nullptr},
    {10200, 0, 0x1, 4, 1, "LCTPAPER1", nullptr, &kSharedPaperList, nullptr},
    {10202, 0, 0x1, 4, 1, "MANUALPAPER", nullptr, &kSharedPaperList, nullptr},
    {10143, 0, 0x1, 4, 1, "TRAYPAPERORIENT1", nullptr, &kSharedOrientationList, nullptr},
    {10144, 0, 0x1, 4, 1, "TRAYPAPERORIENT2", nullptr, &kSharedOrientationList, nullptr},
    {10145, 0, 0x1, 4, 1, "TRAYPAPERORIENT3", nullptr, &kSharedOrientationList, nullptr},
    {10146, 0, 0x1, 4, 1, "TRAYPAPERORIENT4", nullptr, &kSharedOrientationList, nullptr},
    {10168, 0, 0x1, 4, 1, "LCTPAPERORIENT1", nullptr, &kSharedOrientationList, nullptr},
    {10170, 0, 0x1, 4, 1, "MANUALPAPERORIENT", nullptr, &kSharedOrientationList, nullptr},
    {10207, 0, 0x1, 4, 1, "TRAYPAPERMEDIA1", nullptr, &kSharedMediaList, nullptr},
    {10208, 0, 0x1, 4, 1, "TRAYPAPERMEDIA2", nullptr, &kSharedMediaList, nullptr},
    {10209, 0, 0x1, 4, 1, "TRAYPAPERMEDIA3", nullptr, &kSharedMediaList, nullptr},
    {10210, 0, 0x1, 4, 1, "TRAYPAPERMEDIA4", nullptr, &kSharedMediaList, nullptr},
    {10232, 0, 0x1, 4, 1, "LCTPAPERMEDIA1", nullptr, &kSharedMediaList, nullptr},
    {10234, 0, 0x1, 4, 1, "MANUALPAPERMEDIA", nullptr, &kSharedMediaList, nullptr},
    {8, 0, 0x1, 1, 1, "APLPAGESIZE", nullptr, &kSharedPaperNoNoneList, nullptr},
    {7, 0, 0x1, 1, 1, "APLPAGELAYOUT", nullptr, &kAplpagelayoutList, nullptr},
    {46, 0, 0x1, 3, 1, "PAPER", nullptr, &kPaperList, nullptr},
    {12, 0, 0x2, 1, 8, "COPIES", nullptr, nullptr, nullptr},
    {87, 0, 0x1, 1, 1, "SCALETYPE", nullptr, &kScaletypeList, nullptr},
    {90, 0, 0x2, 1, 8, "PAPERSCALEH", nullptr, &kPaperScaleSpec, nullptr},
    {89, 0, 0x2, 1, 8, "PAPERSCALEW", nullptr, &kPaperScaleSpec, nullptr},
    {94, 0, 0x10801, 1, 1, "BINDING", nullptr, &kBindingList, nullptr},
    {98, 0, 0x2, 1, 8, "MARGINODD", nullptr, nullptr, nullptr},
    {99, 0, 0x2, 1, 8, "MARGINEVEN", nullptr, nullptr, nullptr},
    {92, 0, 0x1, 1, 1, "NUP", nullptr, &kNupList, nullptr},
    {93, 0, 0x1, 1, 1, "NUPENCLOSURE", nullptr, &kNupenclosureList, nullptr},
    {54, 0, 0x1, 1, 1, "MEDIATYPE", nullptr, &kSharedMediaList, nullptr},
    {39, 0, 0x1, 1, 1, "DSTRESOLUTIONH", nullptr, &kSharedResolutionList, nullptr},
    {38, 0, 0x1, 1, 1, "DSTRESOLUTIONW", nullptr, &kSharedResolutionList, nullptr},
    {17, 0, 0x1, 1, 1, "SRCRESOLUTIONH", nullptr, &kSharedResolutionList, nullptr},
    {14, 0, 0x1, 1, 1, "SRCRESOLUTIONW", nullptr, &kSharedResolutionList, nullptr},
    {15, 0, 0x1, 1, 1, "COLORSELECT", nullptr, &kColorselectList, nullptr},
    {95, 0, 0x1, 1, 1, "SIMPLEXBINDING", nullptr, &kSimplexbindingList, nullptr},
    {0, 0, 0x10100, 1, 1, "FORCEFEED", nullptr, nullptr, nullptr},
    {723, 0, 0x10401, 3, 1, "PUNCHHOLE", nullptr, &kPunchholeList, nullptr},
    {724, 0, 0x11001, 1, 1, "BOOKLET", nullptr, &kBookletList, nullptr},
};

// The value lists of the table, each once: {list, count}
constinit const PjlValueListLength g_pjlValueListLengths[22] = {
    {&kCollateList, 4},
    {&kOutbinList, 3},
    {&kTrayList, 7},
    {&kDuplexList, 2},
    {&kStapleList, 9},
    {&kPunchList, 5},
    {&kSharedPaperList, 14},
    {&kSharedOrientationList, 2},
    {&kSharedMediaList, 12},
    {&kSharedPaperNoNoneList, 13},
    {&kAplpagelayoutList, 2},
    {&kPaperList, 24},
    {&kScaletypeList, 3},
    {&kBindingList, 9},
    {&kNupList, 16},
    {&kNupenclosureList, 2},
    {&kSharedResolutionList, 2},
    {&kColorselectList, 1},
    {&kSimplexbindingList, 4},
    {&kPunchholeList, 2},
    {&kBookletList, 3},
    {nullptr, 0},
};

// {locked item, lock-bit item, lock-value item, 0}
constinit const LockMapRow g_lockMapRows[kLockMapCount] = {
    {13, 10419, 1202, 0},
    {54, 10420, 1203, 0},
    {91, 10421, 1204, 0},
    {0, 10422, 1205, 0},
    {58, 10423, 1206, 0},
    {689, 10424, 1207, 0},
    {10434, 10425, 1208, 0},
    {15, 10426, 1209, 0},
};

// {base, target}: items base to base + 31 read target + (item - base); a base of 0 ends the map
constinit const OptionRangeRow g_optionRangeRows[kOptionRangeCount + 1] = {
    {10014, 244},
    {10046, 276},
    {10078, 308},
    {10290, 412},
    {10322, 479},
    {0, 0},
};
