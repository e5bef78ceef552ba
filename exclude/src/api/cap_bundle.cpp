// The capability bundle: capability 0x80000001 fetches nearly every
// capability of a handle into one record, 0x80000002 releases it. The
// record lives below 2 GB so that its address travels in the int result.
#include "api/cap_bundle.h"

#include <cstddef>
#include <cstring>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_table.h"
#include "services/memory.h"
#include "settings/context.h"
#include "zwin/files.h"
#include "zwin/kernel.h"

// One row per field of the record, in record order.
const DrvBundleRow g_drvBundleRows[kDrvBundleRowCount] = {
    {0x000, 8, 0, kBundleBitmap, 0, 0, 0},
    {0x008, 4, 1, kBundleResult, 1, 0, 0},
    {0x00C, 4, 2, kBundleCount, 2, 0, 0},
    {0x010, 8, 2, kBundleList, 2, 0, 4},
    {0x018, 4, 3, kBundleCount, 2, 0, 0},
    {0x01C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x020, 8, 3, kBundleList, 2, 0, 24},
    {0x028, 4, 4, kBundleCount, 3, 0, 0},
    {0x02C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x030, 8, 4, kBundleList, 3, 0, 4},
    {0x038, 4, 5, kBundleCount, 3, 0, 0},
    {0x03C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x040, 8, 5, kBundleList, 3, 0, 64},
    {0x048, 4, 6, kBundleCount, 4, 0, 0},
    {0x04C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x050, 8, 6, kBundleList, 4, 0, 4},
    {0x058, 4, 7, kBundleCount, 4, 0, 0},
    {0x05C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x060, 8, 7, kBundleList, 4, 0, 64},
    {0x068, 4, 8, kBundleResult, 5, 0, 0},
    {0x06C, 4, 9, kBundleResult, 6, 0, 0},
    {0x070, 4, 10, kBundleCount, 7, 0, 0},
    {0x074, 4, 0, kBundleReserved, 0, 0, 0},
    {0x078, 8, 10, kBundleList, 7, 0, 4},
    {0x080, 4, 11, kBundleCount, 7, 0, 0},
    {0x084, 4, 0, kBundleReserved, 0, 0, 0},
    {0x088, 8, 11, kBundleList, 7, 0, 64},
    {0x090, 4, 12, kBundleCount, 7, 0, 0},
    {0x094, 4, 0, kBundleReserved, 0, 0, 0},
    {0x098, 8, 12, kBundleList, 7, 0, 8},
    {0x0A0, 2, 13, kBundlePair16First, 7, 0, 0},
    {0x0A2, 2, 13, kBundlePair16Second, 7, 0, 0},
    {0x0A4, 2, 14, kBundlePair16First, 7, 0, 0},
    {0x0A6, 2, 14, kBundlePair16Second, 7, 0, 0},
    {0x0A8, 4, 15, kBundleCount, 8, 0, 0},
    {0x0AC, 4, 0, kBundleReserved, 0, 0, 0},
    {0x0B0, 8, 15, kBundleList, 8, 0, 4},
    {0x0B8, 4, 16, kBundleCount, 8, 0, 0},
    {0x0BC, 4, 0, kBundleReserved, 0, 0, 0},
    {0x0C0, 8, 16, kBundleList, 8, 0, 64},
    {0x0C8, 4, 17, kBundleResult, 9, 0, 0},
    {0x0CC, 4, 18, kBundleCount, 10, 0, 0},
    {0x0D0, 8, 18, kBundleList, 10, 0, 4},
    {0x0D8, 4, 19, kBundleResult, 11, 0, 0},
    {0x0DC, 2, 20, kBundlePair16First, 11, 0, 0},
    {0x0DE, 2, 20, kBundlePair16Second, 11, 0, 0},
    {0x0E0, 2, 21, kBundlePair16First, 11, 0, 0},
    {0x0E2, 2, 21, kBundlePair16Second, 11, 0, 0},
    {0x0E4, 4, 22, kBundleResult, 12, 0, 0},
    {0x0E8, 4, 23, kBundleResult, 13, 0, 0},
    {0x0EC, 4, 24, kBundleResult, 14, 0, 0},
    {0x0F0, 4, 25, kBundleResult, 15, 0, 0},
    {0x0F4, 4, 26, kBundleResult, 15, 0, 0},
    {0x0F8, 4, 27, kBundleResult, 15, 0, 0},
    {0x0FC, 4, 28, kBundleResult, 15, 0, 0},
    {0x100, 4, 29, kBundleResult, 15, 0, 0},
    {0x104, 4, 30, kBundleCount, 16, 0, 0},
    {0x108, 8, 30, kBundleList, 16, 0, 4},
    {0x110, 4, 31, kBundleResult, 17, 0, 0},
    {0x114, 4, 32, kBundleCount, 17, kBundleGate31, 0},
    {0x118, 8, 32, kBundleList, 17, kBundleGate31, 4},
    {0x120, 4, 33, kBundleCount, 17, kBundleGate31, 0},
    {0x124, 4, 0, kBundleReserved, 0, 0, 0},
    {0x128, 8, 33, kBundleList, 17, kBundleGate31, 64},
    {0x130, 4, 34, kBundleResult, 18, 0, 0},
    {0x134, 4, 35, kBundleResult, 18, kBundleGate34, 0},
    {0x138, 4, 36, kBundleResult, 18, kBundleGate34, 0},
    {0x13C, 4, 37, kBundleResult, 18, kBundleGate34, 0},
    {0x140, 4, 38, kBundleResult, 18, kBundleGate34, 0},
    {0x144, 4, 39, kBundleCount, 19, 0, 0},
    {0x148, 8, 39, kBundleList, 19, 0, 4},
    {0x150, 4, 40, kBundleCount, 20, 0, 0},
    {0x154, 4, 0, kBundleReserved, 0, 0, 0},
    {0x158, 8, 40, kBundleList, 20, 0, 4},
    {0x160, 4, 41, kBundleCount, 21, 0, 0},
    {0x164, 4, 0, kBundleReserved, 0, 0, 0},
    {0x168, 8, 41, kBundleList, 21, 0, 4},
    {0x170, 4, 42, kBundleResult, 22, 0, 0},
    {0x174, 4, 43, kBundleResult, 23, 0, 0},
    {0x178, 4, 44, kBundleResult, 24, 0, 0},
    {0x17C, 4, 45, kBundleCount, 25, kBundleSlot37, 0},
    {0x180, 8, 45, kBundleList, 25, kBundleSlot37, 4},
    {0x188, 4, 46, kBundleResult, 26, 0, 0},
    {0x18C, 4, 47, kBundleCount, 27, 0, 0},
    {0x190, 8, 47, kBundleList, 27, 0, 4},
    {0x198, 4, 48, kBundleResult, 28, 0, 0},
    {0x19C, 4, 49, kBundleResult, 29, 0, 0},
    {0x1A0, 4, 50, kBundleResult, 30, 0, 0},
    {0x1A4, 4, 51, kBundleResult, 31, 0, 0},
    {0x1A8, 4, 52, kBundleResult, 32, 0, 0},
    {0x1AC, 4, 53, kBundleResult, 33, 0, 0},
    {0x1B0, 4, 54, kBundleCount, 34, 0, 0},
    {0x1B4, 4, 0, kBundleReserved, 0, 0, 0},
    {0x1B8, 8, 54, kBundleList, 34, 0, 4},
    {0x1C0, 4, 55, kBundleResult, 35, 0, 0},
    {0x1C4, 4, 56, kBundleCount, 13, 0, 0},
    {0x1C8, 8, 56, kBundleList, 13, 0, 4},
    {0x1D0, 4, 57, kBundleResult, 36, 0, 0},
    {0x1D4, 4, 66, kBundleCount, 20, kBundleLevel6, 0},
    {0x1D8, 8, 66, kBundleList, 20, kBundleLevel6, 4},
    {0x1E0, 4, 67, kBundleCount, 21, kBundleLevel6, 0},
    {0x1E4, 4, 0, kBundleReserved, 0, 0, 0},
    {0x1E8, 8, 67, kBundleList, 21, kBundleLevel6, 4},
    {0x1F0, 4, 60, kBundleResult, 38, kBundleLevel6, 0},
    {0x1F4, 4, 257, kBundleResult, 257, kBundleLevel6, 0},
    {0x1F8, 4, 61, kBundleCount, 39, kBundleLevel6, 0},
    {0x1FC, 4, 0, kBundleReserved, 0, 0, 0},
    {0x200, 8, 61, kBundleList, 39, kBundleLevel6, 4},
    {0x208, 4, 62, kBundleResult, 40, kBundleLevel6, 0},
    {0x20C, 4, 258, kBundleResult, 40, kBundleLevel6, 0},
    {0x210, 4, 259, kBundleResult, 40, kBundleLevel6, 0},
    {0x214, 4, 63, kBundleResult, 41, kBundleLevel6, 0},
    {0x218, 4, 260, kBundleResult, 41, kBundleLevel6, 0},
    {0x21C, 4, 261, kBundleResult, 41, kBundleLevel6, 0},
    {0x220, 4, 64, kBundleResult, 42, kBundleLevel6, 0},
    {0x224, 4, 262, kBundleResult, 42, kBundleLevel6, 0},
    {0x228, 4, 263, kBundleResult, 42, kBundleLevel6, 0},
    {0x22C, 4, 65, kBundleResult, 43, kBundleLevel6, 0},
    {0x230, 4, 264, kBundleResult, 43, kBundleLevel6, 0},
    {0x234, 4, 265, kBundleResult, 43, kBundleLevel6, 0},
    {0x238, 4, 266, kBundleCount, 259, kBundleLevel6, 0},
    {0x23C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x240, 8, 266, kBundleList, 259, kBundleLevel6, 4},
    {0x248, 4, 267, kBundleCount, 259, kBundleLevel6, 0},
    {0x24C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x250, 8, 267, kBundleList, 259, kBundleLevel6, 64},
    {0x258, 4, 268, kBundleCount, 260, kBundleLevel6, 0},
    {0x25C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x260, 8, 268, kBundleList, 260, kBundleLevel6, 4},
    {0x268, 4, 269, kBundleCount, 260, kBundleLevel6, 0},
    {0x26C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x270, 8, 269, kBundleList, 260, kBundleLevel6, 64},
    {0x278, 4, 270, kBundleResult, 258, kBundleLevel6, 0},
    {0x27C, 4, 271, kBundleCount, 261, kBundleLevel6, 0},
    {0x280, 8, 271, kBundleList, 261, kBundleLevel6, 4},
    {0x288, 4, 272, kBundleCount, 261, kBundleLevel6, 0},
    {0x28C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x290, 8, 272, kBundleList, 261, kBundleLevel6, 64},
    {0x298, 4, 69, kBundleResult, 45, kBundleLevel6, 0},
    {0x29C, 4, 273, kBundleResult, 263, kBundleLevel6, 0},
    {0x2A0, 4, 274, kBundleResult, 264, kBundleLevel6, 0},
    {0x2A4, 4, 275, kBundleCount, 264, kBundleLevel6, 0},
    {0x2A8, 8, 275, kBundleList, 264, kBundleLevel6, 4},
    {0x2B0, 4, 70, kBundleResult, 46, kBundleLevel6, 0},
    {0x2B4, 4, 71, kBundleResult, 47, kBundleLevel6, 0},
    {0x2B8, 4, 72, kBundleResult, 48, kBundleLevel6, 0},
    {0x2BC, 4, 73, kBundleResult, 49, kBundleLevel6, 0},
    {0x2C0, 4, 74, kBundleResult, 50, kBundleLevel6, 0},
    {0x2C4, 4, 75, kBundleCount, 51, kBundleLevel6, 0},
    {0x2C8, 8, 75, kBundleList, 51, kBundleLevel6, 4},
    {0x2D0, 4, 76, kBundleResult, 19, kBundleLevel6, 0},
    {0x2D4, 4, 77, kBundleCount, 16, kBundleLevel6, 0},
    {0x2D8, 8, 77, kBundleList, 16, kBundleLevel6, 4},
    {0x2E0, 4, 78, kBundleResult, 16, kBundleLevel6, 0},
    {0x2E4, 4, 79, kBundleResult, 47, kBundleLevel6, 0},
    {0x2E8, 4, 80, kBundleResult, 52, kBundleLevel6, 0},
    {0x2EC, 4, 81, kBundleResult, 53, kBundleLevel6, 0},
    {0x2F0, 4, 82, kBundleResult, 54, kBundleLevel6, 0},
    {0x2F4, 4, 83, kBundleResult, 10, kBundleLevel6, 0},
    {0x2F8, 4, 276, kBundleResult, 265, kBundleLevel6, 0},
    {0x2FC, 4, 277, kBundleCount, 266, kBundleLevel6, 0},
    {0x300, 8, 277, kBundleList, 266, kBundleLevel6, 4},
    {0x308, 4, 278, kBundleCount, 267, kBundleLevel6, 0},
    {0x30C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x310, 8, 278, kBundleList, 267, kBundleLevel6, 4},
    {0x318, 4, 279, kBundleCount, 267, kBundleLevel6, 0},
    {0x31C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x320, 8, 279, kBundleList, 267, kBundleLevel6, 64},
    {0x328, 4, 280, kBundleResult, 268, kBundleLevel6, 0},
    {0x32C, 4, 281, kBundleCount, 269, kBundleLevel6, 0},
    {0x330, 8, 281, kBundleList, 269, kBundleLevel6, 4},
    {0x338, 4, 282, kBundleCount, 269, kBundleLevel6, 0},
    {0x33C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x340, 8, 282, kBundleList, 269, kBundleLevel6, 64},
    {0x348, 4, 85, kBundleCount, 56, kBundleLevel6, 0},
    {0x34C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x350, 8, 85, kBundleList, 56, kBundleLevel6, 4},
    {0x358, 4, 86, kBundleCount, 56, kBundleLevel6, 0},
    {0x35C, 4, 0, kBundleReserved, 0, 0, 0},
    {0x360, 8, 86, kBundleList, 56, kBundleLevel6, 64},
    {0x368, 4, 84, kBundleResult, 55, kBundleLevel6, 0},
    {0x36C, 4, 87, kBundleResult, 57, kBundleLevel6, 0},
    {0x370, 4, 88, kBundleResult, 58, kBundleLevel6, 0},
    {0x374, 4, 89, kBundleResult, 59, kBundleLevel6, 0},
    {0x378, 4, 90, kBundleResult, 59, kBundleLevel6, 0},
    {0x37C, 4, 91, kBundleResult, 59, kBundleLevel6, 0},
    {0x380, 4, 92, kBundleCount, 60, kBundleLevel6, 0},
    {0x384, 4, 0, kBundleReserved, 0, 0, 0},
    {0x388, 8, 92, kBundleList, 60, kBundleLevel6, 4},
    {0x390, 4, 93, kBundleCount, 61, kBundleLevel6, 0},
    {0x394, 4, 0, kBundleReserved, 0, 0, 0},
    {0x398, 8, 93, kBundleList, 61, kBundleLevel6, 4},
    {0x3A0, 4, 94, kBundleResult, 62, kBundleLevel6, 0},
    {0x3A4, 4, 95, kBundleResult, 63, kBundleLevel6, 0},
    {0x3A8, 4, 96, kBundleResult, 64, kBundleLevel6, 0},
    {0x3AC, 4, 97, kBundleResult, 65, kBundleLevel6, 0},
    {0x3B0, 4, 98, kBundleResult, 66, kBundleLevel6, 0},
    {0x3B4, 4, 99, kBundleResult, 67, kBundleLevel6, 0},
    {0x3B8, 4, 100, kBundleResult, 67, kBundleLevel6, 0},
    {0x3BC, 4, 101, kBundleResult, 28, kBundleLevel6|kBundleLevel14, 0},
    {0x3C0, 4, 102, kBundleResult, 28, kBundleLevel6|kBundleLevel14, 0},
    {0x3C4, 4, 103, kBundleCount, 15, kBundleLevel6|kBundleLevel14, 0},
    {0x3C8, 8, 103, kBundleList, 15, kBundleLevel6|kBundleLevel14, 4},
    {0x3D0, 4, 104, kBundleCount, 15, kBundleLevel6|kBundleLevel14, 0},
    {0x3D4, 4, 0, kBundleReserved, 0, 0, 0},
    {0x3D8, 8, 104, kBundleList, 15, kBundleLevel6|kBundleLevel14, 4},
    {0x3E0, 4, 105, kBundleCount, 14, kBundleLevel6|kBundleLevel14, 0},
    {0x3E4, 4, 0, kBundleReserved, 0, 0, 0},
    {0x3E8, 8, 105, kBundleList, 14, kBundleLevel6|kBundleLevel14, 4},
    {0x3F0, 4, 106, kBundleCount, 14, kBundleLevel6|kBundleLevel14, 0},
    {0x3F4, 4, 0, kBundleReserved, 0, 0, 0},
    {0x3F8, 8, 106, kBundleList, 14, kBundleLevel6|kBundleLevel14, 4},
    {0x400, 4, 107, kBundleCount, 5, kBundleLevel6|kBundleLevel14, 0},
    {0x404, 4, 0, kBundleReserved, 0, 0, 0},
    {0x408, 8, 107, kBundleList, 5, kBundleLevel6|kBundleLevel14, 4},
    {0x410, 4, 108, kBundleResult, 68, kBundleLevel6, 0},
    {0x414, 4, 109, kBundleCount, 68, kBundleLevel6, 0},
    {0x418, 8, 109, kBundleList, 68, kBundleLevel6, 4},
    {0x420, 4, 110, kBundleResult, 69, kBundleLevel6, 0},
    {0x424, 4, 111, kBundleResult, 70, kBundleLevel6, 0},
    {0x428, 4, 112, kBundleResult, 71, kBundleLevel6, 0},
    {0x42C, 4, 113, kBundleResult, 71, kBundleLevel6|kBundleGate112, 0},
    {0x430, 4, 114, kBundleResult, 71, kBundleLevel6|kBundleGate112, 0},
    {0x434, 4, 115, kBundleResult, 71, kBundleLevel6|kBundleGate112, 0},
    {0x438, 4, 116, kBundleResult, 71, kBundleLevel6|kBundleGate112, 0},
    {0x43C, 4, 117, kBundleResult, 72, kBundleLevel6, 0},
    {0x440, 4, 118, kBundleResult, 73, kBundleLevel6, 0},
    {0x444, 4, 119, kBundleResult, 74, kBundleLevel6, 0},
    {0x448, 4, 120, kBundleResult, 75, kBundleLevel6, 0},
    {0x44C, 4, 121, kBundleResult, 76, kBundleLevel6, 0},
    {0x450, 4, 122, kBundleResult, 77, kBundleLevel6, 0},
    {0x454, 4, 123, kBundleResult, 78, kBundleLevel6, 0},
    {0x458, 4, 124, kBundlePair32First, 7, kBundleLevel6|kBundleLevel16, 0},
    {0x45C, 4, 124, kBundlePair32Second, 7, kBundleLevel6|kBundleLevel16, 0},
    {0x460, 4, 125, kBundlePair32First, 7, kBundleLevel6|kBundleLevel16, 0},
    {0x464, 4, 125, kBundlePair32Second, 7, kBundleLevel6|kBundleLevel16, 0},
    {0x468, 4, 126, kBundleResult, 79, kBundleLevel6, 0},
    {0x46C, 4, 127, kBundleCount, 3, kBundleLevel6|kBundleLevel16, 0},
    {0x470, 8, 127, kBundleList, 3, kBundleLevel6|kBundleLevel16, 260},
};

// Each assertion ties a field of ZelmCapBundle to the offset its row in g_drvBundleRows carries.
// The fill loop, FetchList and FreeRecord write only through row offsets, never through member
// names, so a struct that drifts from the table fails to build instead of writing into the wrong
// field.
static_assert(offsetof(ZelmCapBundle, statusBitmap) == 0x000);
static_assert(offsetof(ZelmCapBundle, cap1) == 0x008);
static_assert(offsetof(ZelmCapBundle, cap2Count) == 0x00C);
static_assert(offsetof(ZelmCapBundle, cap2List) == 0x010);
static_assert(offsetof(ZelmCapBundle, cap3Count) == 0x018);
static_assert(offsetof(ZelmCapBundle, reserved01C) == 0x01C);
static_assert(offsetof(ZelmCapBundle, cap3List) == 0x020);
static_assert(offsetof(ZelmCapBundle, cap4Count) == 0x028);
static_assert(offsetof(ZelmCapBundle, reserved02C) == 0x02C);
static_assert(offsetof(ZelmCapBundle, cap4List) == 0x030);
static_assert(offsetof(ZelmCapBundle, cap5Count) == 0x038);
static_assert(offsetof(ZelmCapBundle, reserved03C) == 0x03C);
static_assert(offsetof(ZelmCapBundle, cap5List) == 0x040);
static_assert(offsetof(ZelmCapBundle, cap6Count) == 0x048);
static_assert(offsetof(ZelmCapBundle, reserved04C) == 0x04C);
static_assert(offsetof(ZelmCapBundle, cap6List) == 0x050);
static_assert(offsetof(ZelmCapBundle, cap7Count) == 0x058);
static_assert(offsetof(ZelmCapBundle, reserved05C) == 0x05C);
static_assert(offsetof(ZelmCapBundle, cap7List) == 0x060);
static_assert(offsetof(ZelmCapBundle, cap8) == 0x068);
static_assert(offsetof(ZelmCapBundle, cap9) == 0x06C);
static_assert(offsetof(ZelmCapBundle, cap10Count) == 0x070);
static_assert(offsetof(ZelmCapBundle, reserved074) == 0x074);
static_assert(offsetof(ZelmCapBundle, cap10List) == 0x078);
static_assert(offsetof(ZelmCapBundle, cap11Count) == 0x080);
static_assert(offsetof(ZelmCapBundle, reserved084) == 0x084);
static_assert(offsetof(ZelmCapBundle, cap11List) == 0x088);
static_assert(offsetof(ZelmCapBundle, cap12Count) == 0x090);
static_assert(offsetof(ZelmCapBundle, reserved094) == 0x094);
static_assert(offsetof(ZelmCapBundle, cap12List) == 0x098);
static_assert(offsetof(ZelmCapBundle, cap13First) == 0x0A0);
static_assert(offsetof(ZelmCapBundle, cap13Second) == 0x0A2);
static_assert(offsetof(ZelmCapBundle, cap14First) == 0x0A4);
static_assert(offsetof(ZelmCapBundle, cap14Second) == 0x0A6);
static_assert(offsetof(ZelmCapBundle, cap15Count) == 0x0A8);
static_assert(offsetof(ZelmCapBundle, reserved0AC) == 0x0AC);
static_assert(offsetof(ZelmCapBundle, cap15List) == 0x0B0);
static_assert(offsetof(ZelmCapBundle, cap16Count) == 0x0B8);
static_assert(offsetof(ZelmCapBundle, reserved0BC) == 0x0BC);
static_assert(offsetof(ZelmCapBundle, cap16List) == 0x0C0);
static_assert(offsetof(ZelmCapBundle, cap17) == 0x0C8);
static_assert(offsetof(ZelmCapBundle, cap18Count) == 0x0CC);
static_assert(offsetof(ZelmCapBundle, cap18List) == 0x0D0);
static_assert(offsetof(ZelmCapBundle, cap19) == 0x0D8);
static_assert(offsetof(ZelmCapBundle, cap20First) == 0x0DC);
static_assert(offsetof(ZelmCapBundle, cap20Second) == 0x0DE);
static_assert(offsetof(ZelmCapBundle, cap21First) == 0x0E0);
static_assert(offsetof(ZelmCapBundle, cap21Second) == 0x0E2);
static_assert(offsetof(ZelmCapBundle, cap22) == 0x0E4);
static_assert(offsetof(ZelmCapBundle, cap23) == 0x0E8);
static_assert(offsetof(ZelmCapBundle, cap24) == 0x0EC);
static_assert(offsetof(ZelmCapBundle, cap25) == 0x0F0);
static_assert(offsetof(ZelmCapBundle, cap26) == 0x0F4);
static_assert(offsetof(ZelmCapBundle, cap27) == 0x0F8);
static_assert(offsetof(ZelmCapBundle, cap28) == 0x0FC);
static_assert(offsetof(ZelmCapBundle, cap29) == 0x100);
static_assert(offsetof(ZelmCapBundle, cap30Count) == 0x104);
static_assert(offsetof(ZelmCapBundle, cap30List) == 0x108);
static_assert(offsetof(ZelmCapBundle, cap31) == 0x110);
static_assert(offsetof(ZelmCapBundle, cap32Count) == 0x114);
static_assert(offsetof(ZelmCapBundle, cap32List) == 0x118);
static_assert(offsetof(ZelmCapBundle, cap33Count) == 0x120);
static_assert(offsetof(ZelmCapBundle, reserved124) == 0x124);
static_assert(offsetof(ZelmCapBundle, cap33List) == 0x128);
static_assert(offsetof(ZelmCapBundle, cap34) == 0x130);
static_assert(offsetof(ZelmCapBundle, cap35) == 0x134);
static_assert(offsetof(ZelmCapBundle, cap36) == 0x138);
static_assert(offsetof(ZelmCapBundle, cap37) == 0x13C);
static_assert(offsetof(ZelmCapBundle, cap38) == 0x140);
static_assert(offsetof(ZelmCapBundle, cap39Count) == 0x144);
static_assert(offsetof(ZelmCapBundle, cap39List) == 0x148);
static_assert(offsetof(ZelmCapBundle, cap40Count) == 0x150);
static_assert(offsetof(ZelmCapBundle, reserved154) == 0x154);
static_assert(offsetof(ZelmCapBundle, cap40List) == 0x158);
static_assert(offsetof(ZelmCapBundle, cap41Count) == 0x160);
static_assert(offsetof(ZelmCapBundle, reserved164) == 0x164);
static_assert(offsetof(ZelmCapBundle, cap41List) == 0x168);
static_assert(offsetof(ZelmCapBundle, cap42) == 0x170);
static_assert(offsetof(ZelmCapBundle, cap43) == 0x174);
static_assert(offsetof(ZelmCapBundle, cap44) == 0x178);
static_assert(offsetof(ZelmCapBundle, cap45Count) == 0x17C);
static_assert(offsetof(ZelmCapBundle, cap45List) == 0x180);
static_assert(offsetof(ZelmCapBundle, cap46) == 0x188);
static_assert(offsetof(ZelmCapBundle, cap47Count) == 0x18C);
static_assert(offsetof(ZelmCapBundle, cap47List) == 0x190);
static_assert(offsetof(ZelmCapBundle, cap48) == 0x198);
static_assert(offsetof(ZelmCapBundle, cap49) == 0x19C);
static_assert(offsetof(ZelmCapBundle, cap50) == 0x1A0);
static_assert(offsetof(ZelmCapBundle, cap51) == 0x1A4);
static_assert(offsetof(ZelmCapBundle, cap52) == 0x1A8);
static_assert(offsetof(ZelmCapBundle, cap53) == 0x1AC);
static_assert(offsetof(ZelmCapBundle, cap54Count) == 0x1B0);
static_assert(offsetof(ZelmCapBundle, reserved1B4) == 0x1B4);
static_assert(offsetof(ZelmCapBundle, cap54List) == 0x1B8);
static_assert(offsetof(ZelmCapBundle, cap55) == 0x1C0);
static_assert(offsetof(ZelmCapBundle, cap56Count) == 0x1C4);
static_assert(offsetof(ZelmCapBundle, cap56List) == 0x1C8);
static_assert(offsetof(ZelmCapBundle, cap57) == 0x1D0);
// Fields follow table order, not capability number. Here 66 and 67 come before 60, and the offsets
// must match the table rows exactly.
static_assert(offsetof(ZelmCapBundle, cap66Count) == 0x1D4);
static_assert(offsetof(ZelmCapBundle, cap66List) == 0x1D8);
static_assert(offsetof(ZelmCapBundle, cap67Count) == 0x1E0);
static_assert(offsetof(ZelmCapBundle, reserved1E4) == 0x1E4);
static_assert(offsetof(ZelmCapBundle, cap67List) == 0x1E8);
static_assert(offsetof(ZelmCapBundle, cap60) == 0x1F0);
static_assert(offsetof(ZelmCapBundle, cap257) == 0x1F4);
static_assert(offsetof(ZelmCapBundle, cap61Count) == 0x1F8);
static_assert(offsetof(ZelmCapBundle, reserved1FC) == 0x1FC);
static_assert(offsetof(ZelmCapBundle, cap61List) == 0x200);
static_assert(offsetof(ZelmCapBundle, cap62) == 0x208);
static_assert(offsetof(ZelmCapBundle, cap258) == 0x20C);
static_assert(offsetof(ZelmCapBundle, cap259) == 0x210);
static_assert(offsetof(ZelmCapBundle, cap63) == 0x214);
static_assert(offsetof(ZelmCapBundle, cap260) == 0x218);
static_assert(offsetof(ZelmCapBundle, cap261) == 0x21C);
static_assert(offsetof(ZelmCapBundle, cap64) == 0x220);
static_assert(offsetof(ZelmCapBundle, cap262) == 0x224);
static_assert(offsetof(ZelmCapBundle, cap263) == 0x228);
static_assert(offsetof(ZelmCapBundle, cap65) == 0x22C);
static_assert(offsetof(ZelmCapBundle, cap264) == 0x230);
static_assert(offsetof(ZelmCapBundle, cap265) == 0x234);
static_assert(offsetof(ZelmCapBundle, cap266Count) == 0x238);
static_assert(offsetof(ZelmCapBundle, reserved23C) == 0x23C);
static_assert(offsetof(ZelmCapBundle, cap266List) == 0x240);
static_assert(offsetof(ZelmCapBundle, cap267Count) == 0x248);
static_assert(offsetof(ZelmCapBundle, reserved24C) == 0x24C);
static_assert(offsetof(ZelmCapBundle, cap267List) == 0x250);
static_assert(offsetof(ZelmCapBundle, cap268Count) == 0x258);
static_assert(offsetof(ZelmCapBundle, reserved25C) == 0x25C);
static_assert(offsetof(ZelmCapBundle, cap268List) == 0x260);
static_assert(offsetof(ZelmCapBundle, cap269Count) == 0x268);
static_assert(offsetof(ZelmCapBundle, reserved26C) == 0x26C);
static_assert(offsetof(ZelmCapBundle, cap269List) == 0x270);
static_assert(offsetof(ZelmCapBundle, cap270) == 0x278);
static_assert(offsetof(ZelmCapBundle, cap271Count) == 0x27C);
static_assert(offsetof(ZelmCapBundle, cap271List) == 0x280);
static_assert(offsetof(ZelmCapBundle, cap272Count) == 0x288);
static_assert(offsetof(ZelmCapBundle, reserved28C) == 0x28C);
static_assert(offsetof(ZelmCapBundle, cap272List) == 0x290);
static_assert(offsetof(ZelmCapBundle, cap69) == 0x298);
static_assert(offsetof(ZelmCapBundle, cap273) == 0x29C);
static_assert(offsetof(ZelmCapBundle, cap274) == 0x2A0);
static_assert(offsetof(ZelmCapBundle, cap275Count) == 0x2A4);
static_assert(offsetof(ZelmCapBundle, cap275List) == 0x2A8);
static_assert(offsetof(ZelmCapBundle, cap70) == 0x2B0);
static_assert(offsetof(ZelmCapBundle, cap71) == 0x2B4);
static_assert(offsetof(ZelmCapBundle, cap72) == 0x2B8);
static_assert(offsetof(ZelmCapBundle, cap73) == 0x2BC);
static_assert(offsetof(ZelmCapBundle, cap74) == 0x2C0);
static_assert(offsetof(ZelmCapBundle, cap75Count) == 0x2C4);
static_assert(offsetof(ZelmCapBundle, cap75List) == 0x2C8);
static_assert(offsetof(ZelmCapBundle, cap76) == 0x2D0);
static_assert(offsetof(ZelmCapBundle, cap77Count) == 0x2D4);
static_assert(offsetof(ZelmCapBundle, cap77List) == 0x2D8);
static_assert(offsetof(ZelmCapBundle, cap78) == 0x2E0);
static_assert(offsetof(ZelmCapBundle, cap79) == 0x2E4);
static_assert(offsetof(ZelmCapBundle, cap80) == 0x2E8);
static_assert(offsetof(ZelmCapBundle, cap81) == 0x2EC);
static_assert(offsetof(ZelmCapBundle, cap82) == 0x2F0);
static_assert(offsetof(ZelmCapBundle, cap83) == 0x2F4);
static_assert(offsetof(ZelmCapBundle, cap276) == 0x2F8);
static_assert(offsetof(ZelmCapBundle, cap277Count) == 0x2FC);
static_assert(offsetof(ZelmCapBundle, cap277List) == 0x300);
static_assert(offsetof(ZelmCapBundle, cap278Count) == 0x308);
static_assert(offsetof(ZelmCapBundle, reserved30C) == 0x30C);
static_assert(offsetof(ZelmCapBundle, cap278List) == 0x310);
static_assert(offsetof(ZelmCapBundle, cap279Count) == 0x318);
static_assert(offsetof(ZelmCapBundle, reserved31C) == 0x31C);
static_assert(offsetof(ZelmCapBundle, cap279List) == 0x320);
static_assert(offsetof(ZelmCapBundle, cap280) == 0x328);
static_assert(offsetof(ZelmCapBundle, cap281Count) == 0x32C);
static_assert(offsetof(ZelmCapBundle, cap281List) == 0x330);
static_assert(offsetof(ZelmCapBundle, cap282Count) == 0x338);
static_assert(offsetof(ZelmCapBundle, reserved33C) == 0x33C);
static_assert(offsetof(ZelmCapBundle, cap282List) == 0x340);
static_assert(offsetof(ZelmCapBundle, cap85Count) == 0x348);
static_assert(offsetof(ZelmCapBundle, reserved34C) == 0x34C);
static_assert(offsetof(ZelmCapBundle, cap85List) == 0x350);
static_assert(offsetof(ZelmCapBundle, cap86Count) == 0x358);
static_assert(offsetof(ZelmCapBundle, reserved35C) == 0x35C);
static_assert(offsetof(ZelmCapBundle, cap86List) == 0x360);
static_assert(offsetof(ZelmCapBundle, cap84) == 0x368);
static_assert(offsetof(ZelmCapBundle, cap87) == 0x36C);
static_assert(offsetof(ZelmCapBundle, cap88) == 0x370);
static_assert(offsetof(ZelmCapBundle, cap89) == 0x374);
static_assert(offsetof(ZelmCapBundle, cap90) == 0x378);
static_assert(offsetof(ZelmCapBundle, cap91) == 0x37C);
static_assert(offsetof(ZelmCapBundle, cap92Count) == 0x380);
static_assert(offsetof(ZelmCapBundle, reserved384) == 0x384);
static_assert(offsetof(ZelmCapBundle, cap92List) == 0x388);
static_assert(offsetof(ZelmCapBundle, cap93Count) == 0x390);
static_assert(offsetof(ZelmCapBundle, reserved394) == 0x394);
static_assert(offsetof(ZelmCapBundle, cap93List) == 0x398);
static_assert(offsetof(ZelmCapBundle, cap94) == 0x3A0);
static_assert(offsetof(ZelmCapBundle, cap95) == 0x3A4);
static_assert(offsetof(ZelmCapBundle, cap96) == 0x3A8);
static_assert(offsetof(ZelmCapBundle, cap97) == 0x3AC);
static_assert(offsetof(ZelmCapBundle, cap98) == 0x3B0);
static_assert(offsetof(ZelmCapBundle, cap99) == 0x3B4);
static_assert(offsetof(ZelmCapBundle, cap100) == 0x3B8);
static_assert(offsetof(ZelmCapBundle, cap101) == 0x3BC);
static_assert(offsetof(ZelmCapBundle, cap102) == 0x3C0);
static_assert(offsetof(ZelmCapBundle, cap103Count) == 0x3C4);
static_assert(offsetof(ZelmCapBundle, cap103List) == 0x3C8);
static_assert(offsetof(ZelmCapBundle, cap104Count) == 0x3D0);
static_assert(offsetof(ZelmCapBundle, reserved3D4) == 0x3D4);
static_assert(offsetof(ZelmCapBundle, cap104List) == 0x3D8);
static_assert(offsetof(ZelmCapBundle, cap105Count) == 0x3E0);
static_assert(offsetof(ZelmCapBundle, reserved3E4) == 0x3E4);
static_assert(offsetof(ZelmCapBundle, cap105List) == 0x3E8);
static_assert(offsetof(ZelmCapBundle, cap106Count) == 0x3F0);
static_assert(offsetof(ZelmCapBundle, reserved3F4) == 0x3F4);
static_assert(offsetof(ZelmCapBundle, cap106List) == 0x3F8);
static_assert(offsetof(ZelmCapBundle, cap107Count) == 0x400);
static_assert(offsetof(ZelmCapBundle, reserved404) == 0x404);
static_assert(offsetof(ZelmCapBundle, cap107List) == 0x408);
static_assert(offsetof(ZelmCapBundle, cap108) == 0x410);
static_assert(offsetof(ZelmCapBundle, cap109Count) == 0x414);
static_assert(offsetof(ZelmCapBundle, cap109List) == 0x418);
static_assert(offsetof(ZelmCapBundle, cap110) == 0x420);
static_assert(offsetof(ZelmCapBundle, cap111) == 0x424);
static_assert(offsetof(ZelmCapBundle, cap112) == 0x428);
static_assert(offsetof(ZelmCapBundle, cap113) == 0x42C);
static_assert(offsetof(ZelmCapBundle, cap114) == 0x430);
static_assert(offsetof(ZelmCapBundle, cap115) == 0x434);
static_assert(offsetof(ZelmCapBundle, cap116) == 0x438);
static_assert(offsetof(ZelmCapBundle, cap117) == 0x43C);
static_assert(offsetof(ZelmCapBundle, cap118) == 0x440);
static_assert(offsetof(ZelmCapBundle, cap119) == 0x444);
static_assert(offsetof(ZelmCapBundle, cap120) == 0x448);
static_assert(offsetof(ZelmCapBundle, cap121) == 0x44C);
static_assert(offsetof(ZelmCapBundle, cap122) == 0x450);
static_assert(offsetof(ZelmCapBundle, cap123) == 0x454);
// Each Pair32 field pair is filled by one 8-byte copy at the First offset, so First and Second
// must stay adjacent.
static_assert(offsetof(ZelmCapBundle, cap124First) == 0x458);
static_assert(offsetof(ZelmCapBundle, cap124Second) == 0x45C);
static_assert(offsetof(ZelmCapBundle, cap125First) == 0x460);
static_assert(offsetof(ZelmCapBundle, cap125Second) == 0x464);
static_assert(offsetof(ZelmCapBundle, cap126) == 0x468);
static_assert(offsetof(ZelmCapBundle, cap127Count) == 0x46C);
static_assert(offsetof(ZelmCapBundle, cap127List) == 0x470);

namespace {

// This size is used both to reserve the region and to zero it before filling.
constexpr size_t kRecordBytes = sizeof(ZelmCapBundle);
// Where the search for a free low region starts and ends.
constexpr uintptr_t kLowFirst = 0x10000000u;
// Candidate start addresses stay below this bound, so every record address is positive when cast
// to int. For example, 0x7FFE0000 is the last start tried before wrapping.
constexpr uintptr_t kLowEnd = 0x7FFF0000u;
// Candidates are spaced 64 KB apart, so each one sits on a 64 KB boundary.
constexpr uintptr_t kLowStep = 0x10000u;

// Records handed out and not yet released.
constexpr int kLiveMax = 256;
// Null slots are free. At most 256 records can be outstanding, and every handed-out address stays
// here until FreeRecord clears it.
void* g_live[kLiveMax];
// Next address to try. It advances one step past each success, so the next search starts beyond
// the region just taken.
uintptr_t g_cursor = kLowFirst;

// A linear scan over all slots. The live && test keeps a null record from matching an empty slot.
int IsLive(void* record) {
  for (void* live : g_live)
    if (live && live == record) return 1;
  return 0;
}

// Claims a free live slot before touching memory, so a full table fails without allocating. It
// then tries fixed addresses from the cursor upward, wrapping to kLowFirst, until an allocation
// succeeds or the walk arrives back at its start.
void* AllocLowRecord() {
  int slot = -1;
  for (int i = 0; i < kLiveMax && slot < 0; ++i)
    if (!g_live[i]) slot = i;
  // All 256 slots are held. The caller reports ZELM_ERR_INTERNAL.
  if (slot < 0) return nullptr;
  const uintptr_t start = g_cursor;
  uintptr_t at = start;
  do {
    // A non-null address asks for the region at exactly that spot. The call fails when that range
    // is already in use.
    void* record = VirtualAlloc(reinterpret_cast<void*>(at), kRecordBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (record) {
      // Example: a success at 0x10000000 leaves the cursor at 0x10010000.
      g_cursor = at + kLowStep < kLowEnd ? at + kLowStep : kLowFirst;
      g_live[slot] = record;
      return record;
    }
    // Out of memory is no reason to try the next address.
    if (GetLastError() != ERROR_INVALID_ADDRESS) return nullptr;
    // Example: from 0x7FFE0000 the next step, 0x7FFF0000, is not below kLowEnd, so the walk wraps
    // to 0x10000000.
    at = at + kLowStep < kLowEnd ? at + kLowStep : kLowFirst;
  } while (at != start);
  // Every candidate in the whole range was refused as an address.
  return nullptr;
}

// Reads each block address held by a list or bitmap row and hands it to MemFree, including slots
// still null from the zeroing in DrvGetAllCaps. The live slot is cleared and the region released
// only afterwards, because the block addresses are stored inside the region.
void FreeRecord(void* record) {
  auto* bundle = static_cast<BYTE*>(record);
  for (const DrvBundleRow& row : g_drvBundleRows) {
    if (row.kind != kBundleList && row.kind != kBundleBitmap) continue;
    void* block = nullptr;
    // Copies the pointer bytes out of the raw record instead of dereferencing a cast pointer.
    memcpy(&block, bundle + row.offset, sizeof(block));
    MemFree(block);
  }
  for (void*& live : g_live)
    if (live == record) live = nullptr;
  // MEM_RELEASE takes size 0 and frees the whole reservation. After this, the record pointer must
  // not be used.
  VirtualFree(record, 0, MEM_RELEASE);
}

// Returns 1 only when every condition bit that is set is met. A row with no bits always holds.
// Example: kBundleLevel6|kBundleLevel14 at level 10 fails on the level-14 test. The gate flags
// come from Result rows for capabilities 31, 34 and 112, which sit earlier in the table than the
// rows gated on them, so table order matters.
int Holds(int conditions, int level, int gate31, int gate34, int gate112) {
  if ((conditions & kBundleLevel6) && level < 6) return 0;
  if ((conditions & kBundleLevel14) && level < 14) return 0;
  if ((conditions & kBundleLevel16) && level < 16) return 0;
  if ((conditions & kBundleGate31) && !gate31) return 0;
  if ((conditions & kBundleGate34) && !gate34) return 0;
  if ((conditions & kBundleGate112) && !gate112) return 0;
  return 1;
}

// Writes a 4-byte int at a byte offset; memcpy sidesteps alignment and type concerns.
void Put32(BYTE* bundle, DWORD offset, int value) { memcpy(bundle + offset, &value, sizeof(value)); }

// A list: its count row, then (after any reserved row) its address row.
int FetchList(ZELMDRVHANDLE handle, SettingsContext* context, BYTE* bundle, const DrvBundleRow& count,
              const DrvBundleRow* list) {
  // Capability numbers come from the count row. The list row supplies the address offset and the
  // per-entry size.
  const int cap = count.capability;
  // A null buffer asks only for the entry count.
  int n = DrvGetCapsCore(handle, cap, nullptr);
  // A zero count is a successful empty list, and the field keeps the 0 written at zeroing. For
  // capabilities 32 and 33, zero instead falls through to the n < 1 test and fails the whole
  // bundle.
  if (n == 0 && cap != 32 && cap != 33) return 1;
  // A negative count is tolerated only for rows flagged kBundleSlot37 when the profile's sub-model
  // code is 1; the list is then left empty. The context is non-null here because DrvGetAllCaps
  // checked it.
  if (n < 0 && (count.conditions & kBundleSlot37) && context->profile && context->profile->subModelCode == 1) return 1;
  // Any other non-positive count, or a count row with no list row near it, aborts the bundle.
  if (n < 1 || !list) return 0;
  // Example: 5 entries at 24 bytes each (capability 3) allocate 120 bytes.
  void* block = MemAlloc(static_cast<SIZE_T>(n) * list->entryBytes);
  if (!block) return 0;
  // The address is stored before the second fetch, so FreeRecord can find the block later.
  memcpy(bundle + list->offset, &block, sizeof(block));
  const int got = DrvGetCapsCore(handle, cap, block);
  if (got < 1) {
    MemFree(block);
    // Clearing the slot after freeing keeps FreeRecord from freeing the block a second time.
    memset(bundle + list->offset, 0, sizeof(block));
    return 0;
  }
  // The stored count is what the filling call returned, which may differ from the earlier size
  // query.
  Put32(bundle, count.offset, got);
  return 1;
}

}  // namespace

// Builds a capability bundle for a handle. It takes a low region, zeroes it, fetches the status
// bitmap, then walks the rows in order and fills each one whose status bit is set and whose
// conditions hold. The first list failure stops the walk and releases everything. On success the
// record's address is returned as an int for the caller to pass later to DrvFreeAllCaps. The
// second parameter is not used.
int DrvGetAllCaps(ZELMDRVHANDLE handle, void*) {
  SettingsContext* context = DrvApiContext(handle);
  // Without a settings context, it returns 0 and sets no error code.
  if (!context) return 0;
  auto* bundle = static_cast<BYTE*>(AllocLowRecord());
  if (!bundle) {
    // No low region: never hand out an address the int would cut.
    DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
    return 0;
  }
  // Every field starts at zero. Skipped rows therefore read as 0, and FreeRecord finds null in
  // list slots that were never filled.
  memset(bundle, 0, kRecordBytes);
  int ok = 1;
  // The first call gets the bitmap size in bytes; the second call fills it.
  const int bitmapBytes = DrvGetCapsCore(handle, ZELM_CAP_STATUS_BITMAP, nullptr);
  BYTE* bitmap = bitmapBytes >= 1 ? static_cast<BYTE*>(MemAlloc(static_cast<SIZE_T>(bitmapBytes))) : nullptr;
  // A size below 1, a failed allocation or a failed fill sets ok to 0. The loop is then skipped
  // and the record is released below. Any block that was allocated is freed here because it was
  // never stored.
  if (!bitmap || DrvGetCapsCore(handle, ZELM_CAP_STATUS_BITMAP, bitmap) < 1) {
    MemFree(bitmap);
    ok = 0;
  } else {
    // The bitmap's address goes in the first 8 bytes, matching the kBundleBitmap row, so
    // FreeRecord frees it with the lists.
    memcpy(bundle, &bitmap, sizeof(bitmap));
  }
  const int level = DrvCurrentApiLevel();
  // All gates start closed and open only when their capability is fetched with a non-zero result.
  int gate31 = 0, gate34 = 0, gate112 = 0;
  // The loop stops at the first row that sets ok to 0. Rows before it stay filled until
  // FreeRecord.
  for (int i = 0; ok && i < kDrvBundleRowCount; ++i) {
    const DrvBundleRow& row = g_drvBundleRows[i];
    // List rows are filled from their count row. Reserved rows are padding, and the bitmap is
    // already in place.
    if (row.kind == kBundleBitmap || row.kind == kBundleReserved || row.kind == kBundleList) continue;
    // Second halves are written by the 4- or 8-byte copy made for their First row.
    if (row.kind == kBundlePair16Second || row.kind == kBundlePair32Second) continue;
    // Status bits run from 1 to bitmapBytes × 8. Example: a 4-byte bitmap covers bits 1 to 32, so
    // a row with bit 257 is skipped unless the bitmap has at least 33 bytes.
    if (row.statusBit < 1 || row.statusBit > bitmapBytes * 8 || !DrvBitmapHas(bitmap, row.statusBit)) continue;
    if (!Holds(row.conditions, level, gate31, gate34, gate112)) continue;
    switch (row.kind) {
      case kBundleResult: {
        // The call's return value itself is the field's value, negative results included.
        const int result = DrvGetCapsCore(handle, row.capability, nullptr);
        Put32(bundle, row.offset, result);
        // These flags open rows gated on capabilities 31, 34 and 112 further down the table.
        if (row.capability == 31) gate31 = result != 0;
        if (row.capability == 34) gate34 = result != 0;
        if (row.capability == 112) gate112 = result != 0;
        break;
      }
      case kBundleCount: {
        const DrvBundleRow* list = nullptr;
        // The list row is either next or one row further when a reserved row comes between.
        // Example: count row 0x018 for capability 3, reserved row 0x01C, list row 0x020 at i + 2.
        for (int j = i + 1; j < kDrvBundleRowCount && j <= i + 2; ++j)
          if (g_drvBundleRows[j].kind == kBundleList && g_drvBundleRows[j].capability == row.capability)
            list = &g_drvBundleRows[j];
        ok = FetchList(handle, context, bundle, row, list);
        break;
      }
      case kBundlePair16First: {
        // The temporary's values go in whatever the result.
        WORD pair[2] = {0, 0};
        // The return value is ignored, so a failed call leaves zeros from the temporary.
        DrvGetCapsCore(handle, row.capability, pair);
        // Four bytes fill both the First and Second fields, for example 0x0A0 and 0x0A2.
        memcpy(bundle + row.offset, pair, sizeof(pair));
        break;
      }
      case kBundlePair32First: {
        int pair[2] = {0, 0};
        DrvGetCapsCore(handle, row.capability, pair);
        // Eight bytes fill both halves, for example 0x458 and 0x45C.
        memcpy(bundle + row.offset, pair, sizeof(pair));
        break;
      }
      default:
        break;
    }
  }
  if (!ok) {
    // Frees any lists and the bitmap already stored, clears the live slot and releases the region
    // before reporting the error.
    FreeRecord(bundle);
    DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
    return 0;
  }
  // The address is below kLowEnd, so the cast keeps all of it.
  return static_cast<int>(reinterpret_cast<uintptr_t>(bundle));
}

// Releases a record returned by DrvGetAllCaps. A null record counts as success. Any address not in
// the live table returns 0 untouched, including a record already released, since FreeRecord
// cleared its slot.
int DrvFreeAllCaps(ZELMDRVHANDLE, void* record) {
  if (!record) return 1;
  // Only a live bundle of this library is released.
  if (!IsLive(record)) return 0;
  FreeRecord(record);
  return 1;
}
