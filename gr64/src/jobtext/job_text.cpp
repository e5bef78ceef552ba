/*
 * Produces the printer-language text for job start, page start and page end by running the model's
 * compiled command programs against the current item values. RunBlock picks a program's then or
 * else list by its condition. GrRunStatements walks that list, copying literal strings, formatting
 * items through GrFormatCommand, running nested conditionals and writing the device-font line.
 * GrFormatCommand tries the special codes of GrFormatSpecial first, then a formatter chosen by
 * descriptor type. All output goes through a GrTextWriter, which only counts bytes when it has no
 * buffer and copies them with an overflow check when it has one, so a caller can size the text
 * before filling it.
 */
#include "jobtext/job_text.h"

#include <cstdio>
#include <cstring>

#include "settings/cond_eval.h"
#include "model/mdl_cache.h"
#include "modules/chapter_table.h"
#include "services/memory.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "settings/font_lists.h"
#include "settings/item_access.h"
#include "text/charset.h"
#include "zwin/gdi/engine.h"
#include "zwin/spooler.h"

// Rows pair an option id with a string resource id and end at key 0; SpecialPageForm writes the
// loaded string instead of the option's command for the ids listed here.
EscapeStringRow EscapeTextTable[kEscapeTextRows + 1] = {
    {731, 15000, {}},
    {733, 15001, {}},
    {735, 15002, {}},
    {0, 0, {}},
};

namespace {

constexpr WORD kItemResolution = 38;
constexpr WORD kItemDuplex = 58;
constexpr WORD kItemShiftDir = 95;
constexpr WORD kItemChapterTrayMax = 995;
constexpr WORD kItemChapterNum = 996;
constexpr WORD kItemChapterTray = 1003;
constexpr WORD kItemFontTableNum = 10004;
constexpr WORD kItemFontTable = 10005;
constexpr WORD kItemDeviceFontNum = 10006;
constexpr WORD kItemDeviceFont = 10007;

constexpr DWORD kPathBytes = 260;
constexpr DWORD kFontNameBytes = 32;
constexpr BYTE kCharsetAnsi = 128;

constexpr char kQuote[] = "\"";
constexpr char kLineEnd[] = " \r\n";

// Writes the bytes of text without its terminating NUL and without value mapping.
void Append(GrTextWriter* out, const char* text) { GrTextAppend(out, text, static_cast<DWORD>(strlen(text))); }

// Counts UTF-16 units up to the first NUL or maxUnits, so the text need not be terminated inside
// that limit.
DWORD WideUnits(const WCHAR* text, DWORD maxUnits) {
  DWORD n = 0;
  while (n < maxUnits && text[n] != 0) ++n;
  return n;
}

// text (at most maxUnits units, stops at NUL) in the printer's byte code,
// cut to size bytes at a character boundary.
DWORD ToAnsi(BYTE* out, DWORD size, const WCHAR* text, DWORD maxUnits) {
  // A null text gives 0 bytes; the length passed on is in bytes, two per unit.
  if (!text) return 0;
  return GrWideToCharset(out, size, text, WideUnits(text, maxUnits) * 2, kCharsetAnsi);
}

// A formatted value: the item's prefix, the text, its suffix.
void WriteWrapped(GrTextWriter* out, const ItemDescriptor* d, const void* text, DWORD count, bool outside) {
  const OptionCommandPair* pair = d ? d->commands : nullptr;
  if (pair && pair->first) Append(out, pair->first);
  if (outside) {
    GrTextAppendValue(out, text, count);
  } else {
    GrTextAppend(out, text, count);
  }
  if (pair && pair->second) Append(out, pair->second);
}

void WriteWrappedText(GrTextWriter* out, const ItemDescriptor* d, const char* text) {
  WriteWrapped(out, d, text, static_cast<DWORD>(strlen(text)), false);
}

// Only descriptors with bit 0 of their type set carry an option list; the first entry whose low 16
// bits match those of value wins, and null comes back when none does.
const OptionEntry* FindEntry(const ItemDescriptor* d, ULONGLONG value) {
  if (!d || (d->type & 1) == 0) return nullptr;
  for (auto* e = static_cast<const OptionEntry*>(d->values); e; e = e->next) {
    if (static_cast<WORD>(e->optionId) == static_cast<WORD>(value)) return e;
  }
  return nullptr;
}

const NumericRange* NumericOf(const ItemDescriptor* d) {
  if (!d || MdlBaseType(d->type) != MDL_TYPE_NUMERIC) return nullptr;
  return static_cast<const NumericRange*>(d->values);
}
// Multiplier and divisor are fields 4 and 5 of the numeric range, cut to 16 bits.
WORD Multiplier(const NumericRange* r) { return static_cast<WORD>(r->fields[4]); }
WORD Divisor(const NumericRange* r) { return static_cast<WORD>(r->fields[5]); }

void WriteSigned(GrTextWriter* out, const ItemDescriptor* d, LONG number) {
  // 16 bytes hold any 32-bit value in decimal with its sign and NUL, for example -2147483648.
  char text[16];
  int n = snprintf(text, sizeof(text), "%ld", static_cast<long>(number));
  WriteWrapped(out, d, text, static_cast<DWORD>(n), false);
}

// ---------------------------------------------------------------------------
// Formatters by descriptor type.

typedef int (*Formatter)(SettingsContext*, const ItemRecord*, ULONGLONG, const ItemDescriptor*, GrTextWriter*);

// An unknown option, or one without a command, writes nothing; the result is always 0, so the
// statement walk goes on.
int FormatList(SettingsContext*, const ItemRecord*, ULONGLONG value, const ItemDescriptor* d, GrTextWriter* out) {
  const OptionEntry* e = FindEntry(d, value);
  if (e && e->command) WriteWrappedText(out, d, e->command);
  return 0;
}

int FormatBoolean(SettingsContext*, const ItemRecord*, ULONGLONG value, const ItemDescriptor* d,
                  GrTextWriter* out) {
  // d must not be null here; a null value table writes nothing.
  auto* b = static_cast<const BooleanValues*>(d->values);
  const char* text = b ? (value != 0 ? b->trueCommand : b->falseCommand) : nullptr;
  if (text) WriteWrappedText(out, d, text);
  return 0;
}

int FormatNumeric(SettingsContext*, const ItemRecord*, ULONGLONG value, const ItemDescriptor* d,
                  GrTextWriter* out) {
  const NumericRange* r = static_cast<const NumericRange*>(d->values);
  // A model without multiplier and divisor gives no number to write.
  if (!r || Divisor(r) == 0) return 0;
  // Example: value 300, multiplier 254 and divisor 100 give 300*254/100 = 762; the low 32 bits are
  // then written as a signed number.
  ULONGLONG scaled = value * Multiplier(r) / Divisor(r);
  WriteSigned(out, d, static_cast<LONG>(static_cast<DWORD>(scaled)));
  return 0;
}

int FormatString(SettingsContext*, const ItemRecord* record, ULONGLONG value, const ItemDescriptor* d,
                 GrTextWriter* out) {
  // The value is the address of the item's text; a zero address returns -1, which stops
  // GrRunStatements.
  if (value == 0) return -1;
  DWORD fieldBytes = StorageSize(record->storage);
  UINT code = StorageType(record->storage);
  // Storage types 11 and 13 are read as UTF-16 and converted; any other type is read as
  // single-byte text.
  if (code == 11 || code == 13) {
    auto* text = reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(value));
    DWORD units = WideUnits(text, fieldBytes / 2);
    if (units == 0) return 0;
    // Example: 5 units give an 11-byte buffer; the conversion's result n, not a terminator, limits
    // the bytes written, and an empty conversion writes nothing, not even prefix or suffix.
    DWORD size = units * 2 + 1;
    auto* ansi = static_cast<BYTE*>(MemAlloc(size));
    if (!ansi) return 0;
    DWORD n = GrWideToCharset(ansi, size, text, units * 2, kCharsetAnsi);
    if (n != 0) WriteWrapped(out, d, ansi, n, true);
    MemFree(ansi);
    return 0;
  }
  auto* text = reinterpret_cast<const char*>(static_cast<ULONG_PTR>(value));
  // The length is bounded by the storage size, so a text that fills its field without a NUL is
  // written in full.
  DWORD n = static_cast<DWORD>(strnlen(text, fieldBytes));
  if (n != 0) WriteWrapped(out, d, text, n, true);
  return 0;
}

struct FormatterRow {
  WORD type;
  Formatter format;
};

// The list ends at type 0; all pick kinds share FormatList, and the font-table kind also gets a
// substitution line in GrFormatCommand.
const FormatterRow kFormatters[] = {
    {MDL_TYPE_PICK_ONE, FormatList},    {MDL_TYPE_BOOLEAN, FormatBoolean},   {MDL_TYPE_NUMERIC, FormatNumeric},
    {MDL_TYPE_STRING, FormatString},    {MDL_TYPE_PICK_PAGE, FormatList},    {MDL_TYPE_PICK_SLOT, FormatList},
    {MDL_TYPE_FONT_TABLE, FormatList},  {0, nullptr},
};

// Null for any type not listed, which GrFormatCommand treats as nothing to write.
Formatter FormatterOf(WORD type) {
  for (const FormatterRow* row = kFormatters; row->type != 0; ++row) {
    if (row->type == type) return row->format;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Font lines.

// "@PJL SET " key " = \"" ... "\" \r\n", items separated by "/".
struct ListLine {
  GrTextWriter* out;
  // Stays false until the first item, so the separator goes only between items.
  bool any;
};

// Writes a slash before each item but the first, then a, joint and b; a and b are value-mapped,
// joint is not. Example: items (5, NameA) and (7, NameB) give 5+NameA/7+NameB.
void ListItem(ListLine* line, const BYTE* a, DWORD na, const char* joint, const BYTE* b, DWORD nb) {
  if (line->any) Append(line->out, "/");
  line->any = true;
  GrTextAppendValue(line->out, a, na);
  Append(line->out, joint);
  GrTextAppendValue(line->out, b, nb);
}

void WriteDeviceFontLine(SettingsContext* context, GrTextWriter* out) {
  // Count and table come from items 10006 and 10007; nothing is written when the table is missing
  // or the count is not positive.
  LONG count = static_cast<LONG>(ItemGet(context, kItemDeviceFontNum, nullptr));
  auto* table = reinterpret_cast<const DeviceFontEntry*>(static_cast<ULONG_PTR>(ItemGet(context, kItemDeviceFont, nullptr)));
  if (!table || count <= 0) return;
  Append(out, "@PJL SET DEVFONTID = \"");
  ListLine line = {out, false};
  for (LONG i = 0; i < count; ++i) {
    const DeviceFontEntry& font = table[i];
    // Entries whose low 16 id bits are all ones are skipped; if every entry is skipped, the line
    // is still written with empty quotes.
    if ((font.fontId & 0xFFFF) == 0xFFFF) continue;
    char id[12];
    int n = snprintf(id, sizeof(id), "%u", static_cast<unsigned>(font.fontId & 0xFFFF));
    BYTE name[kFontNameBytes];
    // Each font name is converted to at most 32 bytes.
    DWORD nn = ToAnsi(name, sizeof(name), font.name, kFontNameChars);
    ListItem(&line, reinterpret_cast<const BYTE*>(id), static_cast<DWORD>(n), "+", name, nn);
  }
  Append(out, kQuote);
  Append(out, kLineEnd);
}

void WriteSubstitutionLine(SettingsContext* context, ULONGLONG value, const ItemDescriptor* d, GrTextWriter* out) {
  // The selected option's entry is read as a font-table entry; only one with at least one pair
  // leads to the line, and then every row of the table from item 10005 is written, none skipped.
  auto* entry = reinterpret_cast<const FontTableEntry*>(FindEntry(d, value));
  if (!entry || entry->pairCount < 1) return;
  LONG count = static_cast<LONG>(ItemGet(context, kItemFontTableNum, nullptr));
  auto* table = reinterpret_cast<const FontSubstEntry*>(static_cast<ULONG_PTR>(ItemGet(context, kItemFontTable, nullptr)));
  if (!table || count <= 0) return;
  Append(out, "@PJL SET SUBFONTTABLE = \"");
  ListLine line = {out, false};
  for (LONG i = 0; i < count; ++i) {
    BYTE face[kFontNameBytes], device[kFontNameBytes];
    DWORD nf = ToAnsi(face, sizeof(face), table[i].trueTypeFace, kFontNameChars);
    DWORD nd = ToAnsi(device, sizeof(device), table[i].deviceFont, kFontNameChars);
    ListItem(&line, face, nf, "+", device, nd);
  }
  Append(out, kQuote);
  Append(out, kLineEnd);
}

// ---------------------------------------------------------------------------
// Special kinds.

void WriteQuotedValue(GrTextWriter* out, const ItemDescriptor* d, const BYTE* text, DWORD count) {
  // Like WriteWrapped with mapping, but the value sits in double quotes between the prefix and
  // suffix.
  const OptionCommandPair* pair = d ? d->commands : nullptr;
  if (pair && pair->first) Append(out, pair->first);
  Append(out, kQuote);
  GrTextAppendValue(out, text, count);
  Append(out, kQuote);
  if (pair && pair->second) Append(out, pair->second);
}

void SpecialTime(GrTextWriter* out, const ItemDescriptor* d) {
  ENG_TIME_FIELDS t = {};
  // The date goes out as its own DATE line in quotes; the time, also quoted, is wrapped in the
  // descriptor's prefix and suffix. The modulo steps keep each field within its printed width, so
  // each text fits its 32 bytes.
  EngQueryLocalTime(&t);
  char text[32];
  snprintf(text, sizeof(text), "\"%04u/%02u/%02u\"", t.usYear % 10000u, t.usMonth % 100u, t.usDay % 100u);
  GrSetCommandLine("DATE", text, out);
  EngQueryLocalTime(&t);
  int n = snprintf(text, sizeof(text), "\"%02u:%02u:%02u\"", t.usHour % 100u, t.usMinute % 100u, t.usSecond % 100u);
  WriteWrapped(out, d, text, static_cast<DWORD>(n), false);
}

void SpecialOffset(SettingsContext* context, ULONGLONG value, const ItemDescriptor* d, bool negate,
                   GrTextWriter* out) {
  const NumericRange* r = NumericOf(d);
  if (!r || Divisor(r) == 0) return;
  DWORD resolution = static_cast<DWORD>(ItemGet(context, kItemResolution, nullptr));
  // The value is scaled by the model's factor and the resolution item, over 1200. Example: value
  // 10, multiplier 1, divisor 1 and resolution 600 give 10*600/1200 = 5, or -5 when negated.
  ULONGLONG product = value * Multiplier(r) * resolution;
  DWORD divisor = static_cast<DWORD>(Divisor(r)) * 1200u;
  DWORD quotient = static_cast<DWORD>(product / divisor);
  // Negation is two's complement on the 32-bit quotient.
  if (negate) quotient = 0u - quotient;
  WriteSigned(out, d, static_cast<LONG>(quotient));
}

void SpecialNames(SettingsContext* context, const ItemDescriptor* d, GrTextWriter* out) {
  // 521 bytes, twice kPathBytes plus one, for a name of up to 260 units.
  BYTE text[2 * kPathBytes + 1];
  // The driver name is written as a fixed PJL line of its own; the printer name then goes through
  // the descriptor's prefix and suffix in quotes. Either is skipped when missing or empty after
  // conversion.
  if (const WCHAR* driver = DriverNameGet(context)) {
    DWORD n = ToAnsi(text, sizeof(text), driver, kPathBytes);
    if (n != 0) {
      Append(out, "@PJL SET ZELMDRIVERNAME = \"");
      GrTextAppendValue(out, text, n);
      Append(out, kQuote);
      Append(out, kLineEnd);
    }
  }
  if (const WCHAR* printer = PrinterNameGet(context)) {
    DWORD n = ToAnsi(text, sizeof(text), printer, kPathBytes);
    if (n != 0) WriteQuotedValue(out, d, text, n);
  }
}

void SpecialPath(const WCHAR* path, const ItemDescriptor* d, bool driverFile, GrTextWriter* out) {
  BYTE text[kPathBytes];
  DWORD n = ToAnsi(text, sizeof(text), path, kPathBytes);
  // For the driver file the last three bytes of the converted path become DLL, so a name ending in
  // .LOG is written ending in .DLL; paths of 3 bytes or fewer are left as they are.
  if (driverFile && n > 3) memcpy(text + n - 3, "DLL", 3);
  if (n != 0) WriteWrapped(out, d, text, n, true);
}

void SpecialLogFile(SettingsContext* context, const ItemDescriptor* d, bool driverFile, GrTextWriter* out) {
  // A buffer of 131 units filled with a byte size of 260, so its last unit stays zero; a failed
  // read leaves it empty and nothing is written.
  WCHAR name[kPathBytes / 2 + 1] = {};
  GrReadLogFileName(name, kPathBytes, context);
  name[kPathBytes / 2] = 0;
  SpecialPath(name, d, driverFile, out);
}

void SpecialPageForm(SettingsContext* context, ULONGLONG value, const ItemDescriptor* d, GrTextWriter* out) {
  const OptionEntry* e = FindEntry(d, value);
  if (!e || !e->command) return;
  const EscapeStringRow* row = EscapeTextTable;
  while (row->key != 0 && row->key != static_cast<WORD>(e->optionId)) ++row;
  if (row->key == 0) {
    WriteWrappedText(out, d, e->command);
    return;
  }
  // The walk's own buffer: two devices may format at once.
  WCHAR wide[kPathBytes + 1] = {};
  // The resource string is loaded into at most 261 units and converted to at most 260 bytes; an
  // empty result still writes the prefix and suffix.
  DrvLoadString(context, row->stringId, wide, kPathBytes + 1, FALSE);
  BYTE text[kPathBytes];
  DWORD n = ToAnsi(text, sizeof(text), wide, kPathBytes);
  WriteWrapped(out, d, text, n, false);
}

// The chapter lines.
struct ChapterTray {
  // One row per distinct tray, holding the last non-zero print value of the entries on that tray.
  SHORT tray;
  BYTE print;
};

LONG RangeNumber(const WCHAR* text, DWORD units) {
  DWORD i = 0;
  bool negative = false;
  // An optional sign, then decimal digits until the first other unit or the unit limit; no digits
  // gives 0. Example: 12-15 is split at the dash into 12 and 15.
  if (i < units && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  LONG n = 0;
  for (; i < units && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
  return negative ? -n : n;
}

bool TrayText(SettingsContext* context, SHORT tray, char* text, DWORD size) {
  ItemRecord* record = ItemFind(context, kItemChapterTray);
  const ItemDescriptor* d = MdlGetDescriptor(kItemChapterTray, context);
  if (!record || !d) return false;
  const char* found = nullptr;
  if ((d->type & 1) != 0) {
    for (auto* e = static_cast<const OptionEntry*>(d->values); e; e = e->next) {
      // For list descriptors each option id is turned into its raw value and compared with tray as
      // a signed 16-bit number; for a boolean descriptor any non-zero tray picks the true command.
      if (static_cast<SHORT>(ItemUiToRaw(context, record, static_cast<WORD>(e->optionId))) == tray) {
        found = e->command;
        break;
      }
    }
  } else if (MdlBaseType(d->type) == MDL_TYPE_BOOLEAN) {
    auto* b = static_cast<const BooleanValues*>(d->values);
    if (b) found = tray != 0 ? b->trueCommand : b->falseCommand;
  }
  if (!found) return false;
  // The found command is copied, cut to size bytes with a terminating NUL.
  snprintf(text, size, "%s", found);
  return true;
}

void NumberedLine(const char* word, UINT number, const char* value, GrTextWriter* out) {
  char name[40];
  // Example: CHAPTERPAGE and 3 give the key CHAPTERPAGE3.
  snprintf(name, sizeof(name), "%s%u", word, number);
  GrSetCommandLine(name, value, out);
}

void SpecialChapters(SettingsContext* context, ULONGLONG value, const ItemDescriptor* d, GrTextWriter* out) {
  // The item's own boolean command is written first; with the item off nothing else follows.
  FormatBoolean(context, nullptr, value, d, out);
  if (value == 0) return;
  int n = static_cast<WORD>(ItemGet(context, kItemChapterNum, nullptr));
  int trayMax = static_cast<WORD>(ItemGet(context, kItemChapterTrayMax, nullptr));
  // Without entries from item 996, or with a zero tray limit from item 995, only the boolean
  // command is written.
  if (n == 0 || trayMax == 0) return;
  auto* trays = static_cast<ChapterTray*>(MemAlloc(trayMax * sizeof(ChapterTray)));
  if (!trays) return;
  memset(trays, 0, trayMax * sizeof(ChapterTray));
  int trayCount = 0;
  for (int i = 0; i < n; ++i) {
    const ChapterEntry* entry = ChapterEntryAt(context, i);
    if (!entry) break;
    // Only entries of kind 0 and 3 name a tray; others are skipped while collecting trays.
    if (entry->kind != 0 && entry->kind != 3) continue;
    int j = 0;
    while (j < trayCount && trays[j].tray != entry->tray) ++j;
    if (j < trayCount) {
      if (entry->print != 0) trays[j].print = entry->print;
    } else if (trayCount < trayMax) {  // trays beyond the model's count are left out
      trays[trayCount++] = {entry->tray, entry->print};
    }
  }
  bool duplex = ItemGet(context, kItemDuplex, nullptr) != 0;
  char text[512];
  for (int j = 0; j < trayCount; ++j) {
    if (!TrayText(context, trays[j].tray, text, sizeof(text))) continue;
    NumberedLine("CHAPTERPRINTTRAY", j + 1, text, out);
    // Numbering follows each tray's place in the list, so a tray without text leaves a gap; duplex
    // is ON only with item 58 set and the tray's print value 1.
    NumberedLine("CHAPTERPRINTDUPLEX", j + 1, duplex && trays[j].print == 1 ? "ON" : "OFF", out);
  }
  for (int i = 0; i < n; ++i) {
    const ChapterEntry* entry = ChapterEntryAt(context, i);
    if (!entry) break;
    UINT number = static_cast<UINT>(i + 1);
    char value[32];
    // Kind 3 entries give a start and end page instead of a page number.
    if (entry->kind != 3) {
      snprintf(value, sizeof(value), "%d", entry->startPage);
      NumberedLine("CHAPTERPAGENUMBER", number, value, out);
    }
    if (entry->kind == 3) {
      const WCHAR* range = entry->pageRange;
      DWORD units = WideUnits(range, 16);
      // The range text is read up to 16 units and split at its first dash; without a dash the end
      // equals the start, so 7 gives 7 and 7.
      DWORD dash = 0;
      while (dash < units && range[dash] != '-') ++dash;
      LONG start = RangeNumber(range, dash);
      LONG end = dash < units ? RangeNumber(range + dash + 1, units - dash - 1) : start;
      snprintf(value, sizeof(value), "%ld", static_cast<long>(start));
      NumberedLine("CHAPTERPAGESTART", number, value, out);
      snprintf(value, sizeof(value), "%ld", static_cast<long>(end));
      NumberedLine("CHAPTERPAGEEND", number, value, out);
    } else if (entry->kind == 0) {
      // Kind 0 writes COPY for print values 1 and 2 and BLANK otherwise; every kind other than 0
      // and 3 writes BREAK.
      NumberedLine("CHAPTERPAGE", number, entry->print == 1 || entry->print == 2 ? "COPY" : "BLANK", out);
    } else {
      NumberedLine("CHAPTERPAGE", number, "BREAK", out);
    }
    if (entry->kind == 0 || entry->kind == 3) {
      int k = 0;
      while (k < trayCount && trays[k].tray != entry->tray) ++k;
      snprintf(value, sizeof(value), "CHAPTERPRINTTRAY%d", k + 1);
      NumberedLine("CHAPTERPAGETRAY", number, value, out);
    }
  }
  MemFree(trays);
}

int RunBlock(SettingsContext* context, const CommandProgram* block, GrTextWriter* out) {
  if (!block) return 0;
  const CommandStatement* first = block->thenList;
  // With no condition, or a non-zero result, the then list runs, else the else list; a null block
  // yields 0.
  if (block->condition.ptr && CondEvaluate(block->condition.ptr, context) == 0) first = block->elseList;
  return GrRunStatements(context, first, out);
}

const CommandProgram* ProgramOf(SettingsContext* context, int which) {
  const ModelImage* image = context ? context->modelImage : nullptr;
  if (!image) return nullptr;
  // Any event other than job start and page start selects the page-end program.
  switch (which) {
    case MDL_EVENT_JOB_START: return image->header.jobStart;
    case MDL_EVENT_PAGE_START: return image->header.pageStart;
    default: return image->header.pageEnd;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void GrTextAppend(GrTextWriter* out, const void* bytes, DWORD count) {
  // With no buffer only position grows, giving the size a later fill needs; once overflow is set
  // every later append is dropped and position stays at the end of the last text that fit.
  if (out->buffer) {
    // Comparing count with limit minus position avoids an overflowing sum.
    if (out->overflow || count > out->limit - out->position) {
      out->overflow = 1;
      return;
    }
    memcpy(out->buffer + out->position, bytes, count);
  }
  out->position += count;
}

void GrTextAppendValue(GrTextWriter* out, const void* bytes, DWORD count) {
  DWORD start = out->position;
  GrTextAppend(out, bytes, count);
  // Mapping is done in place on the bytes just written, and only when they were written.
  if (!out->buffer || out->overflow) return;
  for (DWORD i = 0; i < count; ++i) out->buffer[start + i] = GrPjlValueByte(out->buffer[start + i]);
}

void GrSetCommandLine(const char* name, const char* value, GrTextWriter* out) {
  // A null name or value writes nothing; the value is copied without mapping.
  if (!name || !value) return;
  Append(out, "@PJL SET ");
  Append(out, name);
  Append(out, " = ");
  Append(out, value);
  Append(out, kLineEnd);
}

int GrFormatSpecial(SettingsContext* context, const ItemRecord* record, ULONGLONG value,
                    const ItemDescriptor* descriptor, GrTextWriter* out) {
  // Returns 1 for each handled code, which keeps GrFormatCommand from using the type formatter; 0
  // for any other code.
  switch (record->specialCode) {
    case 1: SpecialTime(out, descriptor); return 1;
    case 2: SpecialOffset(context, value, descriptor, false, out); return 1;
    case 3: SpecialNames(context, descriptor, out); return 1;
    case 5: SpecialPath(UserIniPath(context), descriptor, false, out); return 1;
    case 6: SpecialLogFile(context, descriptor, false, out); return 1;
    case 7: SpecialLogFile(context, descriptor, true, out); return 1;
    case 9:
    case 10: {
      ULONGLONG dir = ItemGet(context, kItemShiftDir, nullptr);
      // Code 9 negates for shift direction 2 or 4, code 10 for 3 or 4, so direction 4 negates
      // both.
      bool negate = record->specialCode == 9 ? (dir == 2 || dir == 4) : (dir == 3 || dir == 4);
      SpecialOffset(context, value, descriptor, negate, out);
      return 1;
    }
    case 11: SpecialChapters(context, value, descriptor, out); return 1;
    case 12: SpecialPath(DriverDirGet(context), descriptor, false, out); return 1;
    case 13: SpecialPageForm(context, value, descriptor, out); return 1;
    default: return 0;
  }
}

int GrFormatCommand(SettingsContext* context, const CommandGroupStatement* statement, GrTextWriter* out) {
  ItemRecord* record = ItemFindByIdentifier(context, statement->identifier);
  const ItemDescriptor* d =
      MdlFindCompiledDescriptor(statement->identifier, static_cast<WORD>(statement->variant), context);
  // A missing item or descriptor returns -1, which ends the whole statement walk.
  if (!record || !d) return -1;
  ULONGLONG value = ItemValueReadUi(context, record);
  if (GrFormatSpecial(context, record, value, d, out)) return 0;
  // Descriptors marked unknown write nothing and return 0; the identity bit is removed before the
  // formatter lookup.
  if ((d->type & MDL_TYPE_UNKNOWN) != 0) return 0;
  WORD type = static_cast<WORD>(d->type & ~MDL_TYPE_IDENTITY);
  Formatter format = FormatterOf(type);
  if (!format) return 0;
  int result = format(context, record, value, d, out);
  // The font-table kind also writes its substitution line after the option's command; the
  // formatter's result is kept.
  if (type == MDL_TYPE_FONT_TABLE) WriteSubstitutionLine(context, value, d, out);
  return result;
}

int GrRunStatements(SettingsContext* context, const CommandStatement* first, GrTextWriter* out) {
  // The result is that of the last group, conditional or font statement; literal strings leave it
  // unchanged, and -1 from any statement stops the walk.
  int result = 0;
  for (const CommandStatement* s = first; s; s = s->next) {
    switch (s->kind) {
      case COMMAND_GROUP_TYPE:
        result = GrFormatCommand(context, reinterpret_cast<const CommandGroupStatement*>(s), out);
        break;
      case COMMAND_STRING_TYPE: {
        auto* literal = reinterpret_cast<const CommandStringStatement*>(s);
        // The stored length counts a terminator, which is left out; a length of 1 or less writes
        // nothing.
        if (literal->string && literal->length > 1)
          GrTextAppend(out, literal->string, static_cast<DWORD>(literal->length - 1));
        break;
      }
      case COMMAND_CONDITIONAL:
        result = RunBlock(context, reinterpret_cast<const CommandCondStatement*>(s)->program, out);
        break;
      case COMMAND_FONT_TYPE:
        WriteDeviceFontLine(context, out);
        result = 0;
        break;
      // An unknown statement kind ends the walk with -1.
      default: result = -1; break;
    }
    if (result == -1) return -1;
  }
  return result;
}

int GrRunCommandGroup(SettingsContext* context, const CommandProgram* program, DWORD length, BYTE* buffer,
                      DWORD* outLength) {
  // A null buffer or zero length runs in counting mode: outLength receives the bytes needed, and
  // the result is 1 when there is text and 0 when there is none.
  bool fill = buffer != nullptr && length != 0;
  GrTextWriter out = {fill ? buffer : nullptr, 0, length, 0};
  int result = RunBlock(context, program, &out);
  if (outLength) *outLength = out.position;
  // Errors and overflow return -1; outLength still receives the position, which after an overflow
  // covers only what fit. A successful fill returns 0.
  if (result < 0 || out.overflow) return -1;
  if (fill) return 0;
  return out.position != 0 ? 1 : 0;
}

int GrJobStartText(SettingsContext* context, DWORD length, BYTE* buffer, DWORD* outLength) {
  // The same call without a buffer gives the size to pass with one in a second call.
  return GrRunCommandGroup(context, ProgramOf(context, MDL_EVENT_JOB_START), length, buffer, outLength);
}

int GrPageStartText(SettingsContext* context, DWORD length, BYTE* buffer, DWORD* outLength) {
  return GrRunCommandGroup(context, ProgramOf(context, MDL_EVENT_PAGE_START), length, buffer, outLength);
}

int GrPageEndText(SettingsContext* context, DWORD length, BYTE* buffer, DWORD* outLength) {
  return GrRunCommandGroup(context, ProgramOf(context, MDL_EVENT_PAGE_END), length, buffer, outLength);
}

int GrReadLogFileName(WCHAR* buffer, DWORD size, SettingsContext* context) {
  if (!buffer || size == 0 || !context) return 0;
  DWORD type = 0, needed = 0;
  // The size is in bytes and the value is not terminated here; SpecialLogFile adds the terminator.
  // Only ERROR_SUCCESS gives 1.
  WCHAR name[] = u"LogFileName";
  return GetPrinterDataW(context->printerHandle, name, &type, reinterpret_cast<BYTE*>(buffer), size, &needed) ==
                 ERROR_SUCCESS
             ? 1
             : 0;
}

int GrIsOptionOffered(SettingsContext* context, WORD item, WORD option) {
  // 1 only when the model defines the item, its descriptor is found and the option is not hidden
  // by the descriptor's conditions.
  if (!context || !MdlIsItemDefined(context, item)) return 0;
  const ItemDescriptor* d = MdlGetDescriptor(item, context);
  return d && CondIsOptionHidden(d, option, context) == 0 ? 1 : 0;
}
