// Keyword, name and value tables of the answer dispatcher and the
// peripheral-management conversion. Generated data: keep the row order,
// lookups take the first match.
#include "answer_tables.h"

namespace devstat {

namespace {

// PJL paper-size words -> paper-size code.
const WordCode kPaperSizeWordRows[] = {
    {"A3", 5},
    {"A4SRT", 9},
    {"A4LONG", 8},
    {"A5SRT", 13},
    {"A5LONG", 12},
    {"A6", 17},
    {"JISB4", 7},
    {"JISB5SRT", 11},
    {"JISB5LONG", 10},
    {"JISB6", 15},
    {"LEDGER", 58},
    {"LEGAL", 21},
    {"LETTERSRT", 23},
    {"LETTERLONG", 22},
    {"HALFLETTERS", 27},
    {"HALFLETTERL", 26},
    {"EXECUTIVES", 25},
    {"EXECUTIVEL", 24},
    {"FGL", 60},
    {"FOOLSCAP", 62},
    {"FOLIO", 28},
    {"COM10LONG", 79},
    {"MONARCHLONG", 80},
    {"C5LONG", 81},
    {"C6LONG", 82},
    {"DLLONG", 83},
    {"K8", 64},
    {"K16SRT", 66},
    {"K16LONG", 65},
    {"A3WIDE", 69},
    {"JPOST", 34},
    {"JPOSTDSRT", 70},
    {"JPOSTDLONG", 71},
    {"CUSTOM", 2},
};

// PJL media-type words -> media-type code.
const WordCode kMediaTypeWordRows[] = {
    {"PLAIN", 1},
    {"RECYCLED", 2},
    {"SPECIAL", 5},
    {"THICK", 6},
    {"THICK2", 17},
    {"THIN", 20},
    {"TABSTOCK", 8},
    {"TRANSPARENCY", 3},
    {"COLOR", 9},
    {"LETTERHEAD", 10},
    {"PREPRINTED", 11},
    {"PREPUNCHED", 12},
    {"LABELS", 13},
    {"BOND", 14},
    {"CARDSTOCK", 15},
    {"THICKDUPLEXBACKSIDE", 19},
    {"PLAINDUPLEXBACKSIDE", 18},
    {"USED", 35},
    {"USERCOLOR1", 22},
    {"USERCOLOR2", 23},
    {"JPOST", 24},
    {"JPOSTDUPLEXBACKSIDE", 25},
    {"YELLOW", 26},
    {"GREEN", 27},
    {"BLUE", 28},
    {"PURPLE", 29},
    {"IVORY", 30},
    {"ORANGE", 31},
    {"PINK", 32},
    {"RED", 33},
    {"GRAY", 34},
    {"TRANSLUCENT", 4},
    {"GLOSSY", 21},
    {"FILM", 7},
    {"ENVELOPE", 36},
    {"INKJETJPOST", 37},
    {"HGPLAIN", 38},
    {"THICK3", 39},
    {"SPECIAL2", 40},
    {"SPECIAL3", 41},
    {"MIDDLETHICK", 42},
    {"COATED", 43},
    {"THICKDUPLEXBACKSIDE2", 44},
    {"THICKDUPLEXBACKSIDE3", 45},
    {"PLAIN2", 46},
    {"THICKGLOSSY", 47},
    {"SPECIAL4", 48},
    {"SPECIAL5", 49},
    {"SPECIAL6", 50},
};

// PJL paper-level words -> percent.
const WordCode kPaperLevelWordRows[] = {
    {"END", 0},
    {"1/5", 20},
    {"2/5", 40},
    {"3/5", 60},
    {"4/5", 80},
    {"FULL", 100},
};

// PJL tray words of the cover, slip-sheet and chapter answers -> tray number.
const WordCode kTrayWordRows[] = {
    {"TRAY1", 3},
    {"TRAY2", 4},
    {"TRAY3", 5},
    {"TRAY4", 6},
    {"LCT", 11},
    {"BYPASS", 1},
    {"INSERTER", 101},
    {"NONE", 0},
};

// PJL version names -> emulation number; -1 is the system (firmware) version.
const WordCode kVersionWordRows[] = {
    {"FIRMWARE", -1},
    {"ZELM", 15},
    {"POSTSCRIPT", 2},
    {"VOXA", 1},
    {"Q16", 4},
    {"Q55", 7},
    {"Q98", 3},
    {"QTIFF", 13},
    {"PCL", 16},
    {"PCLXL", 17},
};

// Emulation-unique MEMORYUSAGE values.
const WordCode kMemoryUsageWordRows[] = {
    {"USER", 2},
    {"PAGE", 1},
};

// Emulation-unique IMAGEROTATION values.
const WordCode kImageRotationWordRows[] = {
    {"POSSIBLE", 1},
    {"IMPOSSIBLE", 2},
};

// Sets of punch-unit names -> option number.
const PunchUnitRow kPunchUnitRows[] = {
    {{"JP2", "", "", "", ""}, 12},
    {{"JP1", "", "", "", ""}, 145},
    {{"US2", "US3", "", "", ""}, 132},
    {{"JP2", "EU4", "", "", ""}, 133},
    {{"NEU4", "", "", "", ""}, 134},
    {{"US2", "", "", "", ""}, 137},
    {{"US3", "", "", "", ""}, 138},
    {{"EU4", "", "", "", ""}, 142},
};

// Peripheral-management tray names -> tray number, name string id.
const NamedNumber kPmTrayNameRows[] = {
    {"Tray 1", 3, 5000},
    {"Tray 2", 4, 5001},
    {"Tray 3", 5, 5002},
    {"Tray 4", 6, 5003},
    {"Bypass Tray", 1, 5004},
    {"LCT", 11, 5005},
    {"Interposer Tray", 101, 5006},
};

// Peripheral-management output-bin names -> bin number, name string id.
const NamedNumber kPmBinNameRows[] = {
    {"Finisher Upper Tray", 5, 5007},
    {"Finisher Shift Tray", 4, 5008},
    {"Finisher Shift Tray 1", 4, 5009},
    {"Finisher Shift Tray 2", 27, 5010},
    {"External Tray", 3, 5011},
    {"Booklet Processor Tray", 22, 5012},
};

// Peripheral-management emulation names -> emulation number.
const WordCode kPmEmulationNameRows[] = {
    {"VOXA", 1},
    {"ZELM", 15},
    {"Adobe PostScript 3", 2},
    {"PCL5c", 18},
    {"VX-GL/2", 12},
    {"ESC/P", 4},
    {"IBM5577", 7},
    {"PC-PR201H", 3},
    {"TIFF", 13},
    {"PCL 5e Emulation", 16},
    {"PCL 6 Emulation", 17},
    {"PCL XL Emulation", 17},
    {"PCL 5c Emulation", 18},
};

// Peripheral-management option codes -> option number.
const ValueCode kPmOptionCodeRows[] = {
    {697, 16},
    {698, 104},
    {699, 41},
    {700, 1},
    {701, 21},
    {702, 12},
    {703, 145},
    {706, 0},
    {707, 0},
    {708, 3},
    {746, 22},
    {747, 38},
    {748, 6},
    {749, 132},
    {750, 133},
    {751, 134},
    {752, 137},
    {753, 138},
    {754, 142},
};

// Media bits (the whole value) -> media-type code.
const ValueCode kPmMediaBits1Rows[] = {
    {0x1, 1},
    {0x2, 2},
    {0x4, 5},
    {0x8, 9},
    {0x10, 10},
    {0x20, 11},
    {0x40, 12},
    {0x80, 13},
    {0x100, 14},
    {0x200, 15},
    {0x400, 8},
    {0x800, 3},
    {0x1000, 6},
    {0x2000, 18},
    {0x4000, 19},
    {0x8000, 20},
    {0x10000, 21},
    {0x20000, 4},
    {0x40000, 35},
    {0x80000, 22},
    {0x100000, 23},
    {0x200000, 24},
    {0x400000, 25},
};

// Second media value (the whole value) -> media-type code.
const ValueCode kPmMediaBits2Rows[] = {
    {0x2, 26},
    {0x4, 27},
    {0x8, 28},
    {0x10, 29},
    {0x20, 30},
    {0x40, 31},
    {0x80, 32},
    {0x100, 33},
    {0x200, 34},
    {0x400, 17},
    {0x800, 7},
    {0x1000, 36},
    {0x2000, 37},
    {0x4000, 38},
    {0x8000, 39},
    {0x10000, 40},
    {0x20000, 41},
    {0x40000, 42},
    {0x80000, 48},
    {0x100000, 43},
    {0x200000, 44},
    {0x400000, 45},
    {0x800000, 1},
    {0x1000000, 46},
    {0x8000000, 49},
    {0x10000000, 50},
    {0x20000000, 47},
};

// Status-word bits -> status code; some are not reported for the second message family.
const EngineBitRow kPmEngineBitRows[] = {
    {1, 0x08000000, -254, false},
    {1, 0x00000080, 10003, true},
    {1, 0x00400000, 10023, true},
};

// Paper sizes in millimetres (width, height; -1 unknown) -> paper-size code.
const PaperSizeMmRow kPmPaperSizeRows[] = {
    {1189, 841, 90},
    {841, 594, 91},
    {594, 841, 88},
    {594, 420, 72},
    {420, 594, 86},
    {420, 297, 5},
    {297, 420, 4},
    {1030, 728, 92},
    {728, 515, 93},
    {515, 728, 89},
    {515, 364, 73},
    {364, 515, 87},
    {364, 257, 7},
    {257, 364, 6},
    {297, 210, 9},
    {210, 297, 8},
    {257, 182, 11},
    {182, 257, 10},
    {210, 148, 13},
    {148, 210, 12},
    {148, 105, 17},
    {105, 148, 16},
    {182, 128, 15},
    {128, 182, 14},
    {148, 100, 34},
    {431, 279, 58},
    {279, 431, 57},
    {355, 215, 21},
    {215, 355, 20},
    {279, 215, 23},
    {215, 279, 22},
    {215, 139, 27},
    {139, 215, 26},
    {266, 184, 25},
    {184, 266, 24},
    {330, 203, 60},
    {330, 215, 62},
    {215, 330, 61},
    {330, 209, 28},
    {241, 104, 53},
    {104, 241, 79},
    {190, 98, 52},
    {98, 190, 80},
    {229, 162, 31},
    {162, 229, 81},
    {162, 114, 33},
    {114, 162, 82},
    {220, 110, 32},
    {110, 220, 83},
    {390, 267, 64},
    {267, 195, 66},
    {195, 267, 65},
    {304, 228, 103},
    {228, 304, 116},
    {457, 304, 69},
    {304, 457, 76},
    {609, 457, 104},
    {457, 609, 105},
    {533, 762, 119},
    {863, 558, 106},
    {558, 863, 107},
    {914, 609, 108},
    {609, 914, 109},
    {1066, 762, 110},
    {1117, 863, 111},
    {1219, 914, 112},
    {148, 100, 34},
    {148, 200, 71},
    {200, 148, 70},
    {558, 431, 75},
    {431, 558, 74},
    {235, 120, 100},
    {205, 90, 101},
    {332, 240, 115},
    {120, 235, 117},
    {235, 105, 102},
    {-1, 841, 257},
    {-1, 594, 258},
    {-1, 420, 259},
    {-1, 297, 260},
    {-1, 210, 261},
    {-1, 728, 270},
    {-1, 515, 271},
    {-1, 364, 272},
    {-1, 257, 273},
    {-1, 215, 274},
    {-1, 228, 275},
    {-1, 279, 276},
    {-1, 304, 277},
    {-1, 431, 278},
    {-1, 457, 279},
    {-1, 558, 280},
    {-1, 609, 281},
    {-1, 762, 282},
    {-1, 863, 283},
    {-1, 914, 284},
};

// Answer paths (command, category, line key, indented key, indented value)
// with the handler called there and the number it is given.
const ReplyPathRow kSpecificReplyPathRows[] = {
    {{"INQUIRE", "INTRAY1", "", "", ""}, ReplyHandlerId::kTrayLock, 3},
    {{"INQUIRE", "INTRAY2", "", "", ""}, ReplyHandlerId::kTrayLock, 4},
    {{"INQUIRE", "INTRAY3", "", "", ""}, ReplyHandlerId::kTrayLock, 5},
    {{"INQUIRE", "INTRAY4", "", "", ""}, ReplyHandlerId::kTrayLock, 6},
    {{"INQUIRE", "INTRAYLCT", "", "", ""}, ReplyHandlerId::kTrayLock, 11},
    {{"INQUIRE", "INTRAYMULTI", "", "", ""}, ReplyHandlerId::kTrayLock, 1},
    {{"INQUIRE", "INTRAYINSERTER", "", "", ""}, ReplyHandlerId::kTrayLock, 101},
    {{"INQUIRE", "INTRAY1SIZE", "", "", ""}, ReplyHandlerId::kTrayPaperSize, 3},
    {{"INQUIRE", "INTRAY2SIZE", "", "", ""}, ReplyHandlerId::kTrayPaperSize, 4},
    {{"INQUIRE", "INTRAY3SIZE", "", "", ""}, ReplyHandlerId::kTrayPaperSize, 5},
    {{"INQUIRE", "INTRAY4SIZE", "", "", ""}, ReplyHandlerId::kTrayPaperSize, 6},
    {{"INQUIRE", "INTRAYLCTSIZE", "", "", ""}, ReplyHandlerId::kTrayPaperSize, 11},
    {{"INQUIRE", "INTRAYMSIZE", "", "", ""}, ReplyHandlerId::kTrayPaperSize, 1},
    {{"INQUIRE", "INTRAYINSERTERSIZE", "", "", ""}, ReplyHandlerId::kTrayPaperSize, 101},
    {{"INQUIRE", "INTRAY1QUANT", "", "", ""}, ReplyHandlerId::kTrayPaperLevel, 3},
    {{"INQUIRE", "INTRAY2QUANT", "", "", ""}, ReplyHandlerId::kTrayPaperLevel, 4},
    {{"INQUIRE", "INTRAY3QUANT", "", "", ""}, ReplyHandlerId::kTrayPaperLevel, 5},
    {{"INQUIRE", "INTRAY4QUANT", "", "", ""}, ReplyHandlerId::kTrayPaperLevel, 6},
    {{"INQUIRE", "INTRAYLCTQUANT", "", "", ""}, ReplyHandlerId::kTrayPaperLevel, 11},
    {{"INQUIRE", "INTRAY1MEDIA", "", "", ""}, ReplyHandlerId::kTrayMediaType, 3},
    {{"INQUIRE", "INTRAY2MEDIA", "", "", ""}, ReplyHandlerId::kTrayMediaType, 4},
    {{"INQUIRE", "INTRAY3MEDIA", "", "", ""}, ReplyHandlerId::kTrayMediaType, 5},
    {{"INQUIRE", "INTRAY4MEDIA", "", "", ""}, ReplyHandlerId::kTrayMediaType, 6},
    {{"INQUIRE", "INTRAYLCTMEDIA", "", "", ""}, ReplyHandlerId::kTrayMediaType, 11},
    {{"INQUIRE", "INTRAYMMEDIA", "", "", ""}, ReplyHandlerId::kTrayMediaType, 1},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAY1", ""}, ReplyHandlerId::kTrayPresent, 3},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAY2", ""}, ReplyHandlerId::kTrayPresent, 4},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAY3", ""}, ReplyHandlerId::kTrayPresent, 5},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAY4", ""}, ReplyHandlerId::kTrayPresent, 6},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAYLCT", ""}, ReplyHandlerId::kTrayPresent, 11},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAYMANUAL", ""}, ReplyHandlerId::kTrayPresent, 1},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAYINSERTER", ""}, ReplyHandlerId::kTrayPresent, 101},
    {{"INQUIRE", "FRONTCOVERPRINTTRAY", "", "", ""}, ReplyHandlerId::kTrayRole, 4},
    {{"INQUIRE", "SLIPSHEETPRINTTRAY", "", "", ""}, ReplyHandlerId::kTrayRole, 8},
    {{"INQUIRE", "CHAPTERPRINTTRAY1", "", "", ""}, ReplyHandlerId::kTrayRole, 32},
    {{"INFO", "OUTBINSTATUS", "FINISHERPROOF", "", ""}, ReplyHandlerId::kOutputBin, 5},
    {{"INFO", "OUTBINSTATUS", "FINISHERSHIFT", "", ""}, ReplyHandlerId::kOutputBin, 4},
    {{"INFO", "OUTBINSTATUS", "FINISHERBOOKLET", "", ""}, ReplyHandlerId::kOutputBin, 27},
    {{"INFO", "OUTBINSTATUS", "UPPER", "", ""}, ReplyHandlerId::kOutputBin, 3},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAYLCT", ""}, ReplyHandlerId::kOptionPresent, 104},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAYINSERTER", ""}, ReplyHandlerId::kOptionPresent, 41},
    {{"INFO", "CONFIG", "OUT TRAYS", "OUTTRAYFINISH5400A", ""}, ReplyHandlerId::kOptionPresent, 21},
    {{"INFO", "CONFIG", "OUT TRAYS", "OUTTRAYSTANDARD", ""}, ReplyHandlerId::kOptionPresent, 6},
    {{"INFO", "CONFIG", "OUT TRAYS", "OUTTRAYBOOKLET", ""}, ReplyHandlerId::kOptionPresent, 38},
    {{"INFO", "CONFIG", "OUT TRAYS", "OUTTRAYBOOKLETA", ""}, ReplyHandlerId::kOptionPresent, 22},
    {{"INFO", "CONFIG", "DUPLEX", "", ""}, ReplyHandlerId::kOptionPresent, 1},
    {{"INFO", "CONFIG", "DISK", "", ""}, ReplyHandlerId::kOptionPresent, 3},
};

// Rows fill the path only up to the category or line key and leave the later keys empty; every
// handler here is given 0.
const ReplyPathRow kGeneralReplyPathRows[] = {
    {{"INFO", "ZELM", "", "", ""}, ReplyHandlerId::kEmulUniqInfo, 0},
    {{"INFO", "CONFIG", "", "", ""}, ReplyHandlerId::kOptionsCleared, 0},
    {{"INFO", "CONFIG", "VERSION", "", ""}, ReplyHandlerId::kVersions, 0},
    {{"INFO", "CONFIG", "IN TRAYS", "", ""}, ReplyHandlerId::kTrayCount, 0},
    {{"INFO", "CONFIG", "MEMORY", "", ""}, ReplyHandlerId::kMemory, 0},
    {{"INFO", "CONFIG", "PUNCH", "", ""}, ReplyHandlerId::kPunchUnit, 0},
    {{"INFO", "OUTBINSTATUS", "", "", ""}, ReplyHandlerId::kOutBinsCleared, 0},
};

}  // namespace

// Each public span views a whole file-local array with its length taken from the array, so rows
// can be added without a separate count. Words match exactly and by case: "A4SRT" gives 9, "a4srt"
// gives the caller's fallback. Codes agree with kPmPaperSizes, where 297 x 210 mm also gives 9 and
// 210 x 297 gives 8, the code of "A4LONG".
const std::span<const WordCode> kPaperSizeWords{kPaperSizeWordRows};
// Media codes are shared with both media-bit tables: "PLAIN" is 1, as are bit 0x1 of the first
// value and 0x800000 of the second, and "THICK2" is 17, as is 0x400 of the second.
const std::span<const WordCode> kMediaTypeWords{kMediaTypeWordRows};
// "END" maps to 0, a real level, so a caller must pass a fallback other than 0 to tell an empty
// tray from an unlisted word such as "1/4". "3/5" gives 60.
const std::span<const WordCode> kPaperLevelWords{kPaperLevelWordRows};
// Tray numbers are the same as in kPmTrayNames and the tray rows of kSpecificReplyPaths: "TRAY1"
// is 3, "BYPASS" 1, "LCT" 11, "INSERTER" 101. "NONE" maps to 0, which no tray uses.
const std::span<const WordCode> kTrayWords{kTrayWordRows};
// Codes are LONG, so "FIRMWARE" can map to -1, which no emulation number here uses. "PCL" gives 16
// and "PCLXL" 17, the same numbers that kPmEmulationNames gives for "PCL 5e Emulation" and "PCL 6
// Emulation".
const std::span<const WordCode> kVersionWords{kVersionWordRows};
// Only these two words are listed; any other MEMORYUSAGE value falls back.
const std::span<const WordCode> kMemoryUsageWords{kMemoryUsageWordRows};
// Two words only; anything else falls back.
const std::span<const WordCode> kImageRotationWords{kImageRotationWordRows};
// Each row holds five name slots padded with empty strings. Row order matters under first match:
// "US2" together with "US3" gives 132, and "US2" alone gives 137. "JP2" alone gives 12, and "JP2"
// with "EU4" gives 133. Numbers 132 to 142 are also reached from codes 749 to 754 in
// kPmOptionCodes.
const std::span<const PunchUnitRow> kPunchUnits{kPunchUnitRows};
// NameToNumber returns the tray number and never reads the string id column. Names match exactly,
// spaces included: "Tray 1" gives 3, but "Tray1" falls back.
const std::span<const NamedNumber> kPmTrayNames{kPmTrayNameRows};
// strcmp compares whole names, so "Finisher Shift Tray 1" does not stop at the shorter "Finisher
// Shift Tray" row, although both give 4. "Finisher Shift Tray 2" gives 27. Bins 5, 4, 27 and 3 are
// the numbers the OUTBINSTATUS rows of kSpecificReplyPaths pass.
const std::span<const NamedNumber> kPmBinNames{kPmBinNameRows};
// Several names share one number: "PCL 6 Emulation" and "PCL XL Emulation" both give 17, and
// "PCL5c" and "PCL 5c Emulation" both give 18.
const std::span<const WordCode> kPmEmulationNames{kPmEmulationNameRows};
// Codes 706 and 707 both map to 0, so a caller whose fallback is also 0 cannot tell them from an
// unlisted code. The targets 104, 41, 21, 22, 38, 6, 1 and 3 are the numbers passed by the
// kOptionPresent rows of kSpecificReplyPaths.
const std::span<const ValueCode> kPmOptionCodes{kPmOptionCodeRows};
// ValueToCode compares whole values, so only a value with exactly one listed bit set resolves.
// 0x800 gives 3, while 0x801 matches nothing and falls back.
const std::span<const ValueCode> kPmMediaBits1{kPmMediaBits1Rows};
// Bits 0x1, 0x2000000 and 0x4000000 have no row, so a value holding only one of them falls back.
// 0x800000 maps to 1, the same code as bit 0x1 of the first media value.
const std::span<const ValueCode> kPmMediaBits2{kPmMediaBits2Rows};
// Each row pairs a status-word bit with a status code, which can be negative (-254). The final
// flag is false only on the 0x08000000 row, which by the table comment is the bit not reported for
// the second message family.
const std::span<const EngineBitRow> kPmEngineBits{kPmEngineBitRows};
// Width and height are in millimetres, and orientation picks the code: 210 x 297 gives 8 and 297 x
// 210 gives 9. The closing rows with width -1 cover a known height with an unknown width, so
// height 297 alone gives 260.
const std::span<const PaperSizeMmRow> kPmPaperSizes{kPmPaperSizeRows};
// The number passed is a tray number for tray handlers (INTRAY1 gives 3, the same number "TRAY1"
// has in kTrayWords). It is 4, 8 or 32 for kTrayRole, a bin number for kOutputBin, and an option
// number for kOptionPresent. The IN TRAYS paths for INTRAYLCT and INTRAYINSERTER each appear
// twice: once for kTrayPresent with tray 11 or 101, and once for kOptionPresent with option 104 or
// 41.
const std::span<const ReplyPathRow> kSpecificReplyPaths{kSpecificReplyPathRows};
// These rows stop at shallower keys than the specific ones. INFO CONFIG and INFO CONFIG VERSION,
// for example, are separate rows with different handlers.
const std::span<const ReplyPathRow> kGeneralReplyPaths{kGeneralReplyPathRows};

}  // namespace devstat
