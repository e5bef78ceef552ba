// Builds each code page's tables from glibc iconv once, on first use. After
// that no conversion touches iconv: it is slow and its descriptors are not
// safe to share between threads.
#include "text/codepage_table.h"

#include <iconv.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "text/casemap.h"
#include "zwin/machine.h"

namespace zwin_text {
namespace {

struct Override {
  BYTE byte;
  char16_t unit;
};

struct PageDef {
  UINT codePage;
  const char* iconvName;
  BYTE leadRanges[8];  // first, last pairs; 0, 0 ends
  char16_t unicodeDefault;
  const Override* overrides;  // single bytes Windows defines and iconv does not
  int overrideCount;
};

// Windows passes the five undefined bytes of 1252 through as C1 controls.
const Override k1252[] = {{0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D}};
// Windows gives the single bytes 0x80, 0xA0 and 0xFD-0xFF of 932 fixed units.
const Override k932[] = {{0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

const PageDef kPages[] = {
    {437, "CP437", {}, u'?', nullptr, 0},
    {737, "CP737", {}, u'?', nullptr, 0},
    {775, "CP775", {}, u'?', nullptr, 0},
    {850, "CP850", {}, u'?', nullptr, 0},
    {852, "CP852", {}, u'?', nullptr, 0},
    {855, "CP855", {}, u'?', nullptr, 0},
    {857, "CP857", {}, u'?', nullptr, 0},
    {860, "CP860", {}, u'?', nullptr, 0},
    {861, "CP861", {}, u'?', nullptr, 0},
    {862, "CP862", {}, u'?', nullptr, 0},
    {863, "CP863", {}, u'?', nullptr, 0},
    {864, "CP864", {}, u'?', nullptr, 0},
    {865, "CP865", {}, u'?', nullptr, 0},
    {866, "CP866", {}, u'?', nullptr, 0},
    {869, "CP869", {}, u'?', nullptr, 0},
    {874, "CP874", {}, u'?', nullptr, 0},
    {932, "CP932", {0x81, 0x9F, 0xE0, 0xFC}, 0x30FB, k932, 5},
    {936, "CP936", {0x81, 0xFE}, u'?', nullptr, 0},
    {949, "CP949", {0x81, 0xFE}, u'?', nullptr, 0},
    {950, "CP950", {0x81, 0xFE}, u'?', nullptr, 0},
    {1250, "CP1250", {}, u'?', nullptr, 0},
    {1251, "CP1251", {}, u'?', nullptr, 0},
    {1252, "CP1252", {}, u'?', k1252, 5},
    {1253, "CP1253", {}, u'?', nullptr, 0},
    {1254, "CP1254", {}, u'?', nullptr, 0},
    {1255, "CP1255", {}, u'?', nullptr, 0},
    {1256, "CP1256", {}, u'?', nullptr, 0},
    {1257, "CP1257", {}, u'?', nullptr, 0},
    {1258, "CP1258", {}, u'?', nullptr, 0},
    {28591, "ISO-8859-1", {}, u'?', nullptr, 0},
};
constexpr int kPageCount = sizeof(kPages) / sizeof(kPages[0]);

std::once_flag g_once[kPageCount];
std::atomic<const CodePageTable*> g_tables[kPageCount];

// Decodes one byte sequence; kNoChar unless it is exactly one UTF-16 unit.
char16_t DecodeOne(iconv_t cd, const BYTE* bytes, size_t count) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2];
  std::memcpy(in, bytes, count);
  char out[16];
  char* inp = in;
  size_t inLeft = count;
  char* outp = out;
  size_t outLeft = sizeof(out);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return kNoChar;
  // Pages that compose (1255, 1258) hold a base character back until flushed.
  if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1)) return kNoChar;
  if (sizeof(out) - outLeft != 2) return kNoChar;
  char16_t unit = static_cast<char16_t>(static_cast<BYTE>(out[0]) | (static_cast<BYTE>(out[1]) << 8));
  if (unit >= 0xD800 && unit < 0xE000) return kNoChar;
  return unit;
}

// iconv's choice of bytes for a unit that several byte sequences decode to.
uint16_t EncodeOne(iconv_t cd, char16_t unit) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  char out[8];
  char* inp = in;
  size_t inLeft = 2;
  char* outp = out;
  size_t outLeft = sizeof(out);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return 0;
  iconv(cd, nullptr, nullptr, &outp, &outLeft);
  size_t n = sizeof(out) - outLeft;
  if (n == 1) return static_cast<BYTE>(out[0]);
  if (n == 2) return static_cast<uint16_t>((static_cast<BYTE>(out[0]) << 8) | static_cast<BYTE>(out[1]));
  return 0;
}

const CodePageTable* Build(const PageDef& def) {
  iconv_t dec = iconv_open("UTF-16LE", def.iconvName);
  if (dec == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto* t = new CodePageTable{};
  t->codePage = def.codePage;
  t->unicodeDefault = def.unicodeDefault;
  for (int i = 0; i + 1 < 8 && def.leadRanges[i]; i += 2)
    for (int b = def.leadRanges[i]; b <= def.leadRanges[i + 1]; ++b) t->lead[b] = true;
  t->maxCharSize = def.leadRanges[0] ? 2 : 1;

  for (int b = 0; b < 256; ++b) {
    BYTE byte = static_cast<BYTE>(b);
    t->single[b] = t->lead[b] ? kNoChar : DecodeOne(dec, &byte, 1);
  }
  for (int i = 0; i < def.overrideCount; ++i) t->single[def.overrides[i].byte] = def.overrides[i].unit;

  std::vector<char16_t*> pairs;
  for (int l = 0; l < 256; ++l) {
    if (!t->lead[l]) continue;
    auto* row = new char16_t[256];
    for (int tr = 0; tr < 256; ++tr) {
      BYTE two[2] = {static_cast<BYTE>(l), static_cast<BYTE>(tr)};
      row[tr] = tr == 0 ? kNoChar : DecodeOne(dec, two, 2);
    }
    t->pair[l] = row;
  }
  iconv_close(dec);

  // Reverse map from the forward one; where several sequences give one unit,
  // iconv's encoder (following the page's own table) picks.
  auto* rev = new uint16_t[65536]();
  std::vector<bool> seen(65536, false);
  iconv_t enc = reinterpret_cast<iconv_t>(-1);
  bool encOpened = false;
  auto add = [&](char16_t unit, uint16_t code) {
    if (!seen[unit]) {
      seen[unit] = true;
      rev[unit] = code;
      return;
    }
    if (!encOpened) {
      enc = iconv_open(def.iconvName, "UTF-16LE");
      encOpened = true;
    }
    if (EncodeOne(enc, unit) == code) rev[unit] = code;
  };
  for (int b = 0; b < 256; ++b)
    if (t->single[b] != kNoChar) add(t->single[b], static_cast<uint16_t>(b));
  for (int l = 0; l < 256; ++l) {
    if (!t->pair[l]) continue;
    for (int tr = 1; tr < 256; ++tr)
      if (t->pair[l][tr] != kNoChar) add(t->pair[l][tr], static_cast<uint16_t>((l << 8) | tr));
  }
  if (encOpened && enc != reinterpret_cast<iconv_t>(-1)) iconv_close(enc);
  t->fromUnicode = rev;

  t->asciiIdentity = true;
  for (int b = 0; b < 0x80; ++b)
    if (t->lead[b] || t->single[b] != b || rev[b] != b) t->asciiIdentity = false;

  for (int b = 0; b < 256; ++b) {
    t->upper[b] = t->lower[b] = static_cast<BYTE>(b);
    char16_t u = t->single[b];
    if (u == kNoChar) continue;
    char16_t up = UpperUnit(u), lo = LowerUnit(u);
    if (up != u && rev[up] != 0 && rev[up] < 0x100) t->upper[b] = static_cast<BYTE>(rev[up]);
    if (lo != u && rev[lo] != 0 && rev[lo] < 0x100) t->lower[b] = static_cast<BYTE>(rev[lo]);
  }
  return t;
}

int IndexOf(UINT codePage) {
  for (int i = 0; i < kPageCount; ++i)
    if (kPages[i].codePage == codePage) return i;
  return -1;
}

// The ANSI and OEM pages, kept until this process changes root or profile:
// generation in the high half, ANSI page, OEM page in 16 bits each.
std::atomic<uint64_t> g_pages{0};

uint64_t CurrentPages() {
  uint64_t gen = zwin::MachineProfileGeneration() & 0xFFFFFFFFu;
  uint64_t packed = g_pages.load(std::memory_order_acquire);
  if (packed != 0 && (packed >> 32) == gen) return packed;
  zwin::MachineProfile p = zwin::GetMachineProfile();
  UINT acp = p.ansiCodePage, oem = p.oemCodePage;
  if (acp > 0xFFFF) acp = 0;  // no such page: conversions refuse it
  if (oem > 0xFFFF) oem = 0;
  packed = (gen << 32) | (static_cast<uint64_t>(acp) << 16) | oem;
  g_pages.store(packed, std::memory_order_release);
  return packed;
}

}  // namespace

UINT ResolveCodePage(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
      return static_cast<UINT>((CurrentPages() >> 16) & 0xFFFF);
    case CP_OEMCP:
      return static_cast<UINT>(CurrentPages() & 0xFFFF);
    default:
      return codePage;
  }
}

const CodePageTable* TableOf(UINT codePage) {
  // Nearly every call asks for the ANSI page: the last table found answers
  // without a walk of the page list.
  static std::atomic<const CodePageTable*> last{nullptr};
  const CodePageTable* seen = last.load(std::memory_order_acquire);
  if (seen && seen->codePage == codePage) return seen;
  int i = IndexOf(codePage);
  if (i < 0) return nullptr;
  std::call_once(g_once[i], [i] { g_tables[i].store(Build(kPages[i]), std::memory_order_release); });
  const CodePageTable* t = g_tables[i].load(std::memory_order_acquire);
  if (t) last.store(t, std::memory_order_release);
  return t;
}

const CodePageTable* AnsiTable() { return TableOf(ResolveCodePage(CP_ACP)); }

bool IsKnownCodePage(UINT codePage) { return codePage == CP_UTF8 || TableOf(codePage) != nullptr; }

}  // namespace zwin_text

ZWINAPI UINT GetACP(void) { return zwin_text::ResolveCodePage(CP_ACP); }

ZWINAPI UINT GetOEMCP(void) { return zwin_text::ResolveCodePage(CP_OEMCP); }
