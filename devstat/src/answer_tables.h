// The constant tables behind the answer dispatcher (answer paths, PJL
// keywords) and the peripheral-management conversion (names, codes, media
// bits, paper sizes in millimetres). The rows live in answer_tables.cpp.
#pragma once

#include <span>

#include "zwin/kernel.h"

namespace devstat {

// A word (exact, case-sensitive) and its code.
struct WordCode {
  const char* word;
  LONG code;
};

// A device name, its number and the string id of its display name.
struct NamedNumber {
  const char* name;
  WORD number;
  WORD stringId;
};

// A whole 32-bit value and its code.
struct ValueCode {
  DWORD value;
  WORD code;
};

// Up to five punch-unit names ("" for an unused place) and the option number
// the set stands for.
struct PunchUnitRow {
  const char* names[5];
  WORD option;
};

struct EngineBitRow {
  DWORD group;
  DWORD bit;
  LONG code;
  bool skipSecondFamily;  // not reported for a negative (second-family) kind
};

// -1 in width or height: unknown, matched only by -1.
struct PaperSizeMmRow {
  LONG width;
  LONG height;
  WORD code;
};

enum class ReplyHandlerId : BYTE {
  kTrayLock,
  kTrayPaperSize,
  kTrayPaperLevel,
  kTrayMediaType,
  kTrayPresent,
  kTrayRole,
  kOutputBin,
  kOptionPresent,
  kEmulUniqInfo,
  kOptionsCleared,
  kVersions,
  kTrayCount,
  kMemory,
  kPunchUnit,
  kOutBinsCleared,
  kCount
};

// An answer path (command, category, line key, indented key, indented value;
// "" matches only an empty path word), the handler run there and its number.
struct ReplyPathRow {
  const char* path[5];
  ReplyHandlerId handler;
  DWORD value;
};

// PJL answers.
extern const std::span<const WordCode> kPaperSizeWords;      // other: 0
extern const std::span<const WordCode> kMediaTypeWords;      // other: 0
extern const std::span<const WordCode> kPaperLevelWords;     // other: 0
extern const std::span<const WordCode> kTrayWords;           // other: 0 (as "NONE")
extern const std::span<const WordCode> kVersionWords;        // other: 0; -1 the system version
extern const std::span<const WordCode> kMemoryUsageWords;    // other: 0
extern const std::span<const WordCode> kImageRotationWords;  // other: 0
extern const std::span<const PunchUnitRow> kPunchUnits;
extern const std::span<const ReplyPathRow> kSpecificReplyPaths;
extern const std::span<const ReplyPathRow> kGeneralReplyPaths;

// Peripheral-management data.
extern const std::span<const NamedNumber> kPmTrayNames;    // other: 0
extern const std::span<const NamedNumber> kPmBinNames;     // other: 255
extern const std::span<const WordCode> kPmEmulationNames;  // other: 0
extern const std::span<const ValueCode> kPmOptionCodes;    // other: 0
extern const std::span<const ValueCode> kPmMediaBits1;     // other: 0
extern const std::span<const ValueCode> kPmMediaBits2;     // other: 0
extern const std::span<const EngineBitRow> kPmEngineBits;
extern const std::span<const PaperSizeMmRow> kPmPaperSizes;  // no match: kPaperSizeCustom
constexpr WORD kPaperSizeCustom = 2;

// The code of `word` in `table`, or `other`.
LONG WordToCode(std::span<const WordCode> table, const char* word, LONG other);
// The number of `name` in `table`, or `other`.
WORD NameToNumber(std::span<const NamedNumber> table, const char* name, WORD other);
// The code of the whole `value` in `table`, or `other`.
WORD ValueToCode(std::span<const ValueCode> table, DWORD value, WORD other);

}  // namespace devstat
