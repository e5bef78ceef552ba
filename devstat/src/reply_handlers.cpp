#include "reply_handlers.h"

#include <cstring>
#include <iterator>

#include "prninfoex_lists.h"
#include "text_util.h"

namespace devstat {

namespace {

struct Token {
  DWORD result;
  DWORD type;
  char text[kAnswerWordSize];
};

bool Read(PjlScanner* scanner, Token* token) {
  token->result = NextPjlToken(scanner, token->text, sizeof(token->text), &token->type);
  return token->result == ERROR_SUCCESS;
}

enum class ListStep { kToken, kEnd, kError };

// Reads the next token of an enumerated answer line (its bracket words and
// its TAB-indented lines). Any other token (the next answer line, a form
// feed, the next command, the end) is put back for the dispatcher, so an
// enumeration whose count is too large never swallows the lines after it.
ListStep ReadListToken(PjlScanner* scanner, Token* token) {
  PjlScanner saved = *scanner;
  if (!Read(scanner, token)) return ListStep::kError;
  switch (token->type) {
    case kPjlLineEnd:
    case kPjlListWord:
    case kPjlTab:
    case kPjlIndentKey:
    case kPjlIndentValue:
      return ListStep::kToken;
    default:
      *scanner = saved;
      return ListStep::kEnd;
  }
}

// The answer of an INQUIRE: the end of the echoed line, then the value line.
DWORD ReadInquireAnswer(PjlScanner* scanner, Token* value) {
  if (!Read(scanner, value)) return value->result;
  if (value->type != kPjlLineEnd) return ERROR_INVALID_PARAMETER;
  if (!Read(scanner, value)) return value->result;
  return value->type == kPjlLineKey ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// The tray item with `key`, appended when the list has none.
TrayInfoItem* TrayItem(PrnInfoEx* record, WORD key) {
  PrnListItem* item = PrnInfoExFindItem(reinterpret_cast<PrnListItem*>(record->pTrayInfo), key);
  if (!item) {
    item = NewPrnListItem(sizeof(TrayInfoItem), key);
    if (!item) return nullptr;
    PrnInfoExAppend(record, "pTrayInfo", item);
  }
  return reinterpret_cast<TrayInfoItem*>(item);
}

DWORD TrayLock(PjlScanner* scanner, PrnInfoEx* record, DWORD value) {
  TrayInfoItem* tray = TrayItem(record, static_cast<WORD>(value));
  if (!tray) return ERROR_NOT_ENOUGH_MEMORY;
  Token answer;
  if (DWORD error = ReadInquireAnswer(scanner, &answer)) return error;
  if (std::strcmp(answer.text, "LOCKED") == 0) {
    tray->flags |= TRAY_FLAG_LOCKED;
  } else {
    tray->flags &= ~TRAY_FLAG_LOCKED;
  }
  return ERROR_SUCCESS;
}

// Paper size, paper level and media type: a tray word looked up in a table.
DWORD TrayWord(PjlScanner* scanner, PrnInfoEx* record, DWORD value, std::span<const WordCode> table,
               WORD TrayInfoItem::*field) {
  TrayInfoItem* tray = TrayItem(record, static_cast<WORD>(value));
  if (!tray) return ERROR_NOT_ENOUGH_MEMORY;
  Token answer;
  if (DWORD error = ReadInquireAnswer(scanner, &answer)) return error;
  tray->*field = static_cast<WORD>(WordToCode(table, answer.text, 0));
  return ERROR_SUCCESS;
}

DWORD TrayPaperSize(PjlScanner* scanner, PrnInfoEx* record, DWORD value) {
  return TrayWord(scanner, record, value, kPaperSizeWords, &TrayInfoItem::paperSize);
}

DWORD TrayPaperLevel(PjlScanner* scanner, PrnInfoEx* record, DWORD value) {
  return TrayWord(scanner, record, value, kPaperLevelWords, &TrayInfoItem::paperLevel);
}

DWORD TrayMediaType(PjlScanner* scanner, PrnInfoEx* record, DWORD value) {
  return TrayWord(scanner, record, value, kMediaTypeWords, &TrayInfoItem::mediaType);
}

DWORD TrayPresent(PjlScanner*, PrnInfoEx* record, DWORD value) {
  return TrayItem(record, static_cast<WORD>(value)) ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

// Which tray serves front covers, slip sheets or chapter sheets.
DWORD TrayRole(PjlScanner* scanner, PrnInfoEx* record, DWORD value) {
  Token answer;
  if (DWORD error = ReadInquireAnswer(scanner, &answer)) return error;
  LONG tray = WordToCode(kTrayWords, answer.text, 0);
  if (tray == 0) return ERROR_SUCCESS;
  TrayInfoItem* item = TrayItem(record, static_cast<WORD>(tray));
  if (!item) return ERROR_NOT_ENOUGH_MEMORY;
  item->flags |= value;
  return ERROR_SUCCESS;
}

DWORD OutputBin(PjlScanner* scanner, PrnInfoEx* record, DWORD value) {
  auto* bin = reinterpret_cast<SmallListItem*>(NewPrnListItem(sizeof(SmallListItem), static_cast<WORD>(value)));
  if (!bin) return ERROR_NOT_ENOUGH_MEMORY;
  Token state;
  bool read = Read(scanner, &state);
  if (read && state.type == kPjlLineValue) {
    if (std::strcmp(state.text, "PAPEREXIST") == 0) {
      bin->value = 1;
    } else if (std::strcmp(state.text, "FULL") == 0) {
      bin->value = 2;
    }
  }
  PrnInfoExAppend(record, "pOutBinInfo", reinterpret_cast<PrnListItem*>(bin));
  return state.result;
}

DWORD OptionPresent(PjlScanner*, PrnInfoEx* record, DWORD value) {
  PrnListItem* option = NewPrnListItem(sizeof(SmallListItem), static_cast<WORD>(value));
  if (!option) return ERROR_NOT_ENOUGH_MEMORY;
  PrnInfoExAppend(record, "pDeviceInfo", option);
  return ERROR_SUCCESS;
}

constexpr WORD kEmulationZelm = 15;

// The answer lines of @PJL INFO ZELM, up to the end of the block.
DWORD EmulUniqInfo(PjlScanner* scanner, PrnInfoEx* record, DWORD) {
  PrnListItem* found = PrnInfoExFindItem(reinterpret_cast<PrnListItem*>(record->pEmulUniqInfo), kEmulationZelm);
  if (!found) {
    found = NewPrnListItem(sizeof(EmulUniqItem), kEmulationZelm);
    if (!found) return ERROR_NOT_ENOUGH_MEMORY;
    PrnInfoExAppend(record, "pEmulUniqInfo", found);
  }
  auto* info = reinterpret_cast<EmulUniqItem*>(found);
  for (;;) {
    PjlScanner saved = *scanner;
    Token key;
    if (!Read(scanner, &key)) return key.result;
    if (key.type == kPjlFormFeed || key.type == kPjlEnd) return ERROR_SUCCESS;
    if (key.type == kPjlPrefix) {
      // A block without its form feed: the next command is the dispatcher's.
      *scanner = saved;
      return ERROR_SUCCESS;
    }
    if (key.type != kPjlLineKey) continue;
    // The token after a key is its value, whatever its type (a key without
    // "=" gives its line end) - except one that ends the block: taken as a
    // value it would let the loop run on into the next block's answers.
    saved = *scanner;
    Token value;
    if (!Read(scanner, &value)) return value.result;
    if (value.type == kPjlFormFeed || value.type == kPjlEnd) return ERROR_SUCCESS;
    if (value.type == kPjlPrefix) {
      *scanner = saved;
      return ERROR_SUCCESS;
    }
    if (std::strcmp(key.text, "MEMORYUSAGE") == 0) {
      info->memoryUsage = static_cast<DWORD>(WordToCode(kMemoryUsageWords, value.text, 0));
    } else if (std::strcmp(key.text, "OTHER") == 0) {
      CopyTextCut(info->other, sizeof(info->other), value.text);
    } else if (std::strcmp(key.text, "IMAGEROTATION") == 0) {
      info->imageRotation = static_cast<DWORD>(WordToCode(kImageRotationWords, value.text, 0));
    }
  }
}

DWORD OptionsCleared(PjlScanner*, PrnInfoEx* record, DWORD) {
  PrnInfoExClear(record, "pDeviceInfo");
  return ERROR_SUCCESS;
}

constexpr LONG kVersionSystem = -1;
constexpr LONG kEmulationMain = 1;
constexpr LONG kEmulationPostScript = 2;
constexpr DWORD kVersionChars = 15;

DWORD StoreVersion(PrnInfoEx* record, const char* name, const char* version) {
  LONG code = WordToCode(kVersionWords, name, 0);
  if (code == kVersionSystem) {
    return PrnInfoExSetString(record, "pSYSVersion", version) ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
  }
  auto* emul = reinterpret_cast<LoadedEmulItem*>(NewPrnListItem(sizeof(LoadedEmulItem), static_cast<WORD>(code)));
  if (!emul) return ERROR_NOT_ENOUGH_MEMORY;
  CopyTextCut(emul->version, kVersionChars + 1, version);
  PrnInfoExAppend(record, "pLoadedEmul", reinterpret_cast<PrnListItem*>(emul));
  const char* field = code == kEmulationMain         ? "pMainProgVersion"
                      : code == kEmulationPostScript ? "pQPSVersion"
                                                     : nullptr;
  if (field && !PrnInfoExSetString(record, field, version)) return ERROR_NOT_ENOUGH_MEMORY;
  return ERROR_SUCCESS;
}

// VERSION [n ENUMERATED] with n indented NAME=VERSION lines.
DWORD Versions(PjlScanner* scanner, PrnInfoEx* record, DWORD) {
  PrnInfoExClear(record, "pLoadedEmul");
  Token count;
  if (!Read(scanner, &count) || count.type != kPjlListCount) return count.result;
  LONGLONG expected = ParseDecimal(count.text);
  LONGLONG entries = 0;
  while (entries < expected) {
    Token key;
    ListStep step = ReadListToken(scanner, &key);
    if (step == ListStep::kError) return key.result;
    if (step == ListStep::kEnd) return ERROR_SUCCESS;
    if (key.type != kPjlIndentKey) continue;
    Token value;
    step = ReadListToken(scanner, &value);
    if (step == ListStep::kError) return value.result;
    if (step == ListStep::kEnd) return ERROR_SUCCESS;
    ++entries;
    if (value.type != kPjlIndentValue) continue;
    if (DWORD error = StoreVersion(record, key.text, value.text)) return error;
  }
  return ERROR_SUCCESS;
}

DWORD TrayCount(PjlScanner* scanner, PrnInfoEx* record, DWORD) {
  Token count;
  if (!Read(scanner, &count)) return count.result;
  if (count.type != kPjlListCount) return ERROR_INVALID_PARAMETER;
  if (ParseDecimal(count.text) != static_cast<LONGLONG>(record->trayInfoCount)) PrnInfoExClear(record, "pTrayInfo");
  return ERROR_SUCCESS;
}

DWORD Memory(PjlScanner* scanner, PrnInfoEx* record, DWORD) {
  Token bytes;
  if (!Read(scanner, &bytes)) return bytes.result;
  // Bytes in 64 bits first: memory of 4 GB and more still gives its KB.
  if (bytes.type == kPjlLineValue) record->memoryKB = static_cast<DWORD>(ParseDecimal(bytes.text) / 1024);
  return ERROR_SUCCESS;
}

constexpr size_t kPunchPlaces = 5;

bool PunchRowMatches(const PunchUnitRow& row, const char (*names)[kAnswerWordSize], size_t count) {
  for (size_t place = 0; place < kPunchPlaces; ++place) {
    const char* want = row.names[place];
    if (place >= count) {
      if (*want) return false;
      continue;
    }
    bool found = false;
    for (size_t i = 0; i < count && !found; ++i) found = std::strcmp(want, names[i]) == 0;
    if (!found) return false;
  }
  return true;
}

// PUNCH [n ENUMERATED] with the unit names indented; the set of names
// stands for one punch option.
DWORD PunchUnit(PjlScanner* scanner, PrnInfoEx* record, DWORD) {
  Token count;
  if (!Read(scanner, &count)) return count.result;
  if (count.type != kPjlListCount) return ERROR_INVALID_PARAMETER;
  LONGLONG expected = ParseDecimal(count.text);
  if (expected > static_cast<LONGLONG>(kPunchPlaces)) return ERROR_INVALID_PARAMETER;
  char names[kPunchPlaces][kAnswerWordSize];
  size_t collected = 0;
  while (static_cast<LONGLONG>(collected) < expected) {
    Token name;
    ListStep step = ReadListToken(scanner, &name);
    if (step == ListStep::kError) return name.result;
    if (step == ListStep::kEnd) break;
    if (name.type == kPjlIndentKey) std::memcpy(names[collected++], name.text, sizeof(name.text));
  }
  for (const PunchUnitRow& row : kPunchUnits) {
    if (PunchRowMatches(row, names, collected)) return OptionPresent(scanner, record, row.option);
  }
  return ERROR_SUCCESS;
}

constexpr DWORD kOutBinsRebuilt = 255;

DWORD OutBinsCleared(PjlScanner*, PrnInfoEx* record, DWORD) {
  PrnInfoExClear(record, "pOutBinInfo");
  record->outBinWord = kOutBinsRebuilt;
  return ERROR_SUCCESS;
}

using ReplyHandler = DWORD (*)(PjlScanner* scanner, PrnInfoEx* record, DWORD value);

// In the order of ReplyHandlerId.
const ReplyHandler kHandlers[] = {
    TrayLock,     TrayPaperSize,  TrayPaperLevel, TrayMediaType, TrayPresent, TrayRole,  OutputBin,      OptionPresent,
    EmulUniqInfo, OptionsCleared, Versions,       TrayCount,     Memory,      PunchUnit, OutBinsCleared,
};
static_assert(std::size(kHandlers) == static_cast<size_t>(ReplyHandlerId::kCount));

}  // namespace

DWORD RunReplyHandler(ReplyHandlerId id, PjlScanner* scanner, PrnInfoEx* record, DWORD value) {
  auto index = static_cast<size_t>(id);
  if (index >= std::size(kHandlers)) return ERROR_INVALID_PARAMETER;
  return kHandlers[index](scanner, record, value);
}

}  // namespace devstat
